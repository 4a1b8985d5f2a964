/*
 * Builds and keeps in step the port and rate choices of one window. The constructor makes the two
 * tool-button pop-ups, AddMenus adds the two submenus, and AddButtons adds the buttons that own
 * the pop-ups. Fill lists the ports as radio items in both port menus, tagged by position. Every
 * choice, by click, by Fill or by Choose, goes through portItemClick or rateItemClick. These write
 * the device name or rate into the SerialPort set by SetPort, update the button caption, and check
 * the matching item in both menus. The submenus and buttons are optional, so every step tests for
 * null.
 */
#include "PortMenus.h"

#include "PortChoice.h"
#include "SerialPort.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QToolBar>

// The object is the window's child and is deleted with it. The pop-ups exist from here on, so
// Fill, PortNames and Choose can use pumComPort even before AddButtons runs.
TPortMenus::TPortMenus(QWidget* window, Look look)
    : QObject(window), m_window(window), m_look(std::move(look))
{
    pumComPort = new QMenu(m_window);
    pumComPort->setObjectName(QStringLiteral("pumComPort"));
    // The group is parented to the pop-up, so it survives the clear() in Fill, which deletes only
    // the items.
    m_portPopupGroup = new QActionGroup(pumComPort);
    // Refilling on every opening lists the ports plugged in since the last fill. Fill then
    // re-chooses the current device when it is still present.
    if (m_look.ListOnPopup)
        connect(pumComPort, &QMenu::aboutToShow, this, [this] { Fill(); });

    pumBaudrate = new QMenu(m_window);
    pumBaudrate->setObjectName(QStringLiteral("pumBaudrate"));
    auto* rates = new QActionGroup(pumBaudrate);
    for (const QString& rate : PortChoice::BaudRates())
        addRateItem(pumBaudrate, rates, m_look.PopupRatePrefix + rate, rate);
    // The pop-up shows the rate the button shows.
    connect(pumBaudrate, &QMenu::aboutToShow, this, [this] {
        // The pop-up item whose caption equals the button's caption is checked. Before AddButtons
        // has run, nothing changes.
        for (QAction* item : pumBaudrate->actions())
            if (tlbtnBaudrate && item->text() == tlbtnBaudrate->text())
                item->setChecked(true);
    });
}

// The rate is captured by value, so each item sets exactly its own rate. The name is only the
// object name, while the caption is the rate itself.
QAction* TPortMenus::addRateItem(QMenu* menu, QActionGroup* group, const QString& name,
                                 const QString& rate)
{
    QAction* item = menu->addAction(rate);
    item->setObjectName(name);
    item->setCheckable(true);
    item->setActionGroup(group);
    // Only the starting rate starts checked, and the exclusive group keeps the others unchecked.
    item->setChecked(rate == PortChoice::DefaultBaudRate());
    connect(item, &QAction::triggered, this, [this, rate] { rateItemClick(rate); });
    return item;
}

void TPortMenus::AddMenus(QMenu* menu)
{
    m_menu = menu;
    const QString port = QStringLiteral("&Порт");
    // An icon is passed only when one is set, so the submenu has no empty picture slot.
    m_portMenu = m_look.PortMenuPicture.isNull() ? menu->addMenu(port)
                                                 : menu->addMenu(m_look.PortMenuPicture, port);
    m_portMenu->setObjectName(m_look.MenuPrefix + QStringLiteral("_SelectPort"));
    // The submenu gets a group of its own, and Fill puts the port items into it.
    m_portGroup = new QActionGroup(m_portMenu);
    m_rateMenu = menu->addMenu(QStringLiteral("&Скорость"));
    m_rateMenu->setObjectName(m_look.MenuPrefix + QStringLiteral("_Baudrate"));
    auto* rates = new QActionGroup(m_rateMenu);
    for (const QString& rate : PortChoice::BaudRates())
        addRateItem(m_rateMenu, rates, m_look.MenuPrefix + QStringLiteral("_br") + rate, rate);
}

void TPortMenus::AddButtons(QToolBar* bar)
{
    m_bar = bar;
    const auto button = [this, bar](const char* name, const QString& hint, const QString& caption,
                                    QMenu* menu) {
        auto* b = new QToolButton(bar);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(hint);
        b->setText(caption);
        b->setMenu(menu);
        b->setPopupMode(m_look.PopupMode);
        // In this mode a click on the button body would only emit clicked, so showMenu is
        // connected to make the menu drop either way.
        if (m_look.PopupMode == QToolButton::MenuButtonPopup)
            connect(b, &QToolButton::clicked, b, &QToolButton::showMenu);
        bar->addWidget(b);
        return b;
    };
    // "COM1" shows only until the first Fill or choice replaces it.
    tlbtnComPort = button("tlbtnComPort", QStringLiteral("Порт подключения"),
                          QStringLiteral("COM1"), pumComPort);
    tlbtnComPort->setIcon(m_look.PortPicture);
    tlbtnComPort->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tlbtnBaudrate = button("tlbtnBaudrate", QStringLiteral("Скорость связи"),
                           PortChoice::DefaultBaudRate(), pumBaudrate);
    if (!m_look.RatePicture.isNull()) {
        tlbtnBaudrate->setIcon(m_look.RatePicture);
        tlbtnBaudrate->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
}

void TPortMenus::Fill()
{
    Fill(SerialPort::availablePorts());
}

void TPortMenus::Fill(const QStringList& ports)
{
    // m_portMenu is null until AddMenus runs, while pumComPort always exists.
    const std::pair<QMenu*, QActionGroup*> menus[] = {{m_portMenu, m_portGroup},
                                                      {pumComPort, m_portPopupGroup}};
    // The menus own their items: clearing them deletes the items.
    for (auto [menu, group] : menus)
        if (menu)
            menu->clear();
    // With no ports, no checkable items are added, so PortNames returns an empty list and Choose
    // finds nothing.
    if (ports.isEmpty()) {
        for (auto [menu, group] : menus)
            if (menu)
                menu->addAction(m_look.NoPortPicture, PortChoice::NoPortsText());
        showPortName(QStringLiteral("---"));
        if (tlbtnComPort)
            tlbtnComPort->setIcon(m_look.NoPortPicture);
        if (m_port)
            m_port->setDeviceName(QString());
        emit NoPorts(PortChoice::NoPortsText());
        return;
    }
    // The position k is the tag that ties a port's submenu item to its pop-up item, and
    // portItemClick checks both by it.
    for (int k = 0; k < ports.size(); ++k) {
        for (auto [menu, group] : menus) {
            if (!menu)
                continue;
            QAction* item = menu->addAction(ports.at(k));
            item->setCheckable(true);
            item->setData(k);
            item->setActionGroup(group);
            // The connection goes with the item when the next Fill clears the menu.
            connect(item, &QAction::triggered, this, [this, item] { portItemClick(item); });
        }
    }
    if (tlbtnComPort)
        tlbtnComPort->setIcon(m_look.PortPicture);
    // The current device is kept when it is listed. For example, device "COM3" with ports "COM1"
    // and "COM3" chooses "COM3". If "COM5" is gone, the first item, "COM1", is chosen. The list is
    // non-empty here, so value(0) always gives an item.
    const QString device = m_port ? m_port->deviceName() : QString();
    const QList<QAction*> items = pumComPort->actions();
    QAction* chosen = items.value(0);
    for (QAction* item : items)
        if (item->text() == device) {
            chosen = item;
            break;
        }
    // The choice also writes the device name back into the port and checks the matching item in
    // both menus.
    portItemClick(chosen);
}

QStringList TPortMenus::PortNames() const
{
    QStringList ports;
    for (QAction* item : pumComPort->actions())
        if (item->isCheckable())
            ports << item->text();
    return ports;
}

void TPortMenus::Choose(const QString& port, const QString& rate)
{
    if (!port.isEmpty())
        for (QAction* item : pumComPort->actions())
            if (item->isCheckable() && item->text() == port) {
                portItemClick(item);
                break;
            }
    // Only a rate from the list reaches rateItemClick, so an unknown rate never reaches the port.
    if (!rate.isEmpty() && PortChoice::BaudRates().contains(rate))
        rateItemClick(rate);
}

void TPortMenus::Hide()
{
    if (m_menu)
        m_menu->menuAction()->setVisible(false);
    // Any of the buttons or the bar may be null when AddButtons was never called.
    for (QWidget* w : {static_cast<QWidget*>(tlbtnComPort), static_cast<QWidget*>(tlbtnBaudrate),
                       static_cast<QWidget*>(m_bar)}) {
        if (!w)
            continue;
        w->setVisible(false);
        w->setEnabled(false);
    }
}

void TPortMenus::showPortName(const QString& name)
{
    if (!tlbtnComPort)
        return;
    // A ShowPortName callback in the Look replaces plain setText for both port names and "---".
    if (m_look.ShowPortName)
        m_look.ShowPortName(tlbtnComPort, name);
    else
        tlbtnComPort->setText(name);
}

// Items are checked by their position tag rather than their text. Clicking the pop-up item with
// data 2 also checks the submenu item with data 2.
void TPortMenus::portItemClick(QAction* item)
{
    if (!item)
        return;
    if (m_port)
        m_port->setDeviceName(item->text());
    showPortName(item->text());
    const QVariant tag = item->data();
    for (QMenu* menu : {m_portMenu, pumComPort})
        if (menu)
            for (QAction* other : menu->actions())
                if (other->isCheckable() && other->data() == tag)
                    other->setChecked(true);
}

void TPortMenus::rateItemClick(const QString& rate)
{
    if (tlbtnBaudrate)
        tlbtnBaudrate->setText(rate);
    if (m_port)
        m_port->setBaudRate(rate.toInt());
    for (QMenu* menu : {m_rateMenu, pumBaudrate})
        if (menu)
            for (QAction* item : menu->actions())
                if (item->text() == rate)
                    item->setChecked(true);
}
