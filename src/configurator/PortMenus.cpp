/*
 * Builds the connection menu, its port and rate submenus, a tool bar with port and rate buttons
 * and their pop-ups, and keeps all of them in step with each other and with the serial port.
 * AddMenu must run before AddToolBar, because the buttons take the pop-ups it creates; the rate
 * pop-up's refresh and Fill then rely on the buttons existing. A port item carries its position in
 * the port list as data, and a choice checks every item with that data in both port menus. Each
 * menu has its own action group, so each shows one checked item.
 */
#include "PortMenus.h"

#include "MainWindowPictures.h"
#include "PortChoice.h"
#include "SerialPort.h"

#include <QAction>
#include <QActionGroup>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <tuple>

namespace nodiconf {

TPortMenus::TPortMenus(QMainWindow* window) : QObject(window), m_window(window) {}

void TPortMenus::AddMenu(QMenuBar* bar)
{
    mnuMain_Connection = bar->addMenu(QStringLiteral("Свя&зь"));
    mnuMain_Connection->setObjectName(QStringLiteral("mnuMain_Connection"));
    mnuMain_SelectPort = mnuMain_Connection->addMenu(QStringLiteral("&Порт"));
    mnuMain_SelectPort->setObjectName(QStringLiteral("mnuMain_SelectPort"));
    mnuMain_Baudrate = mnuMain_Connection->addMenu(QStringLiteral("&Скорость"));
    mnuMain_Baudrate->setObjectName(QStringLiteral("mnuMain_Baudrate"));

    pumComPort = new QMenu(m_window);
    pumComPort->setObjectName(QStringLiteral("pumComPort"));
    pumBaudrate = new QMenu(m_window);
    pumBaudrate->setObjectName(QStringLiteral("pumBaudrate"));
    m_portGroup = new QActionGroup(m_window);
    m_portPopupGroup = new QActionGroup(m_window);

    // Separate groups for the menu and the pop-up: one shared group would leave only one checked
    // item across both.
    auto* rateGroup = new QActionGroup(m_window);
    auto* ratePopupGroup = new QActionGroup(m_window);
    for (const QString& rate : PortChoice::BaudRates()) {
        // Each rate goes into both the submenu and the pop-up, named by prefix plus rate, for
        // example "mnuMain_br115200" and "pumBaudrate_br115200".
        for (auto [menu, group, prefix] :
             {std::tuple{mnuMain_Baudrate, rateGroup, "mnuMain_br"},
              std::tuple{pumBaudrate, ratePopupGroup, "pumBaudrate_br"}}) {
            QAction* item = menu->addAction(rate);
            item->setObjectName(QLatin1String(prefix) + rate);
            item->setCheckable(true);
            item->setActionGroup(group);
            item->setChecked(rate == QLatin1String("115200"));
            connect(item, &QAction::triggered, this, [this, item] { baudrateItemClick(item); });
        }
    }
    // baudrateItemClick only checks submenu items, so the pop-up's check is taken from the
    // button's text each time it opens.
    connect(pumBaudrate, &QMenu::aboutToShow, this, [this] {
        for (QAction* item : pumBaudrate->actions())
            item->setChecked(item->text() == tlbtnBaudrate->text());
    });
    // The port pop-up lists the ports again on every opening, so a port plugged in meanwhile shows
    // up.
    connect(pumComPort, &QMenu::aboutToShow, this, &TPortMenus::Fill);
}

void TPortMenus::AddToolBar()
{
    tlbComPort = m_window->addToolBar(QStringLiteral("tlbComPort"));
    tlbComPort->setObjectName(QStringLiteral("tlbComPort"));
    tlbtnComPort = new QToolButton(tlbComPort);
    tlbtnComPort->setObjectName(QStringLiteral("tlbtnComPort"));
    tlbtnComPort->setText(QStringLiteral("COM1"));
    tlbtnComPort->setToolTip(QStringLiteral("Порт подключения"));
    tlbtnComPort->setMenu(pumComPort);
    tlbtnComPort->setPopupMode(QToolButton::MenuButtonPopup);
    tlbtnComPort->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tlbtnComPort->setIcon(MainWindowPicture("port"));
    connect(tlbtnComPort, &QToolButton::clicked, tlbtnComPort, &QToolButton::showMenu);
    tlbComPort->addWidget(tlbtnComPort);
    tlbtnBaudrate = new QToolButton(tlbComPort);
    tlbtnBaudrate->setObjectName(QStringLiteral("tlbtnBaudrate"));
    tlbtnBaudrate->setText(QStringLiteral("115200"));
    tlbtnBaudrate->setToolTip(QStringLiteral("Скорость связи"));
    tlbtnBaudrate->setMenu(pumBaudrate);
    tlbtnBaudrate->setPopupMode(QToolButton::MenuButtonPopup);
    connect(tlbtnBaudrate, &QToolButton::clicked, tlbtnBaudrate, &QToolButton::showMenu);
    tlbComPort->addWidget(tlbtnBaudrate);
}

void TPortMenus::Fill()
{
    // The menus own their items: clearing them deletes the items.
    for (QMenu* menu : {mnuMain_SelectPort, pumComPort})
        menu->clear();
    const QStringList ports = SerialPort::availablePorts();
    if (ports.isEmpty()) {
        for (QMenu* menu : {mnuMain_SelectPort, pumComPort})
            menu->addAction(MainWindowPicture("noport"), PortChoice::NoPortsText());
        tlbtnComPort->setText(QStringLiteral("---"));
        tlbtnComPort->setIcon(MainWindowPicture("noport"));
        // With no port, the serial port's device name is cleared, so an earlier choice does not
        // stay in effect.
        if (m_port)
            m_port->setDeviceName(QString());
        emit NoPorts(PortChoice::NoPortsText());
        return;
    }
    // The position k, not the name, is the data that portItemClick uses to check the matching item
    // in the other menu.
    for (int k = 0; k < ports.size(); ++k) {
        for (auto [menu, group] : {std::pair{mnuMain_SelectPort, m_portGroup},
                                   std::pair{pumComPort, m_portPopupGroup}}) {
            QAction* item = menu->addAction(ports.at(k));
            item->setCheckable(true);
            item->setData(k);
            item->setActionGroup(group);
            connect(item, &QAction::triggered, this, [this, item] { portItemClick(item); });
        }
    }
    tlbtnComPort->setIcon(MainWindowPicture("port"));
    const QString device = m_port ? m_port->deviceName() : QString();
    // The device's port is kept when it is still listed, else the first one: with COM3 and COM5
    // listed, device COM5 picks COM5, device COM9 picks COM3. The list is not empty here, so
    // value(0) finds an item.
    QAction* chosen = mnuMain_SelectPort->actions().value(0);
    for (QAction* item : mnuMain_SelectPort->actions())
        if (item->text() == device) {
            chosen = item;
            break;
        }
    portItemClick(chosen);
}

QStringList TPortMenus::PortNames() const
{
    QStringList ports;
    // The no-ports item is not checkable, so it never counts as a port name.
    for (QAction* item : mnuMain_SelectPort->actions())
        if (item->isCheckable())
            ports << item->text();
    return ports;
}

void TPortMenus::Choose(const QString& port, const QString& rate)
{
    if (!port.isEmpty()) {
        // Only the submenu is searched; portItemClick then checks the pop-up's matching item too.
        for (QAction* item : mnuMain_SelectPort->actions())
            if (item->text() == port) {
                portItemClick(item);
                break;
            }
    }
    if (!rate.isEmpty()) {
        for (QAction* item : mnuMain_Baudrate->actions())
            if (item->text() == rate) {
                baudrateItemClick(item);
                break;
            }
    }
}

void TPortMenus::Hide()
{
    mnuMain_Connection->menuAction()->setVisible(false);
    for (QWidget* w : {static_cast<QWidget*>(tlbtnComPort), static_cast<QWidget*>(tlbtnBaudrate),
                       static_cast<QWidget*>(tlbComPort)}) {
        w->setVisible(false);
        w->setEnabled(false);
    }
}

void TPortMenus::portItemClick(QAction* item)
{
    if (!item)
        return;
    // The button and the checks change even when no port is set.
    if (m_port)
        m_port->setDeviceName(item->text());
    tlbtnComPort->setText(item->text());
    const QVariant tag = item->data();
    // Matching by data rather than by text checks the twin item in the other menu; its group then
    // unchecks the rest.
    for (QMenu* menu : {mnuMain_SelectPort, pumComPort})
        for (QAction* other : menu->actions())
            if (other->isCheckable() && other->data() == tag)
                other->setChecked(true);
}

void TPortMenus::baudrateItemClick(QAction* item)
{
    tlbtnBaudrate->setText(item->text());
    if (m_port)
        m_port->setBaudRate(item->text().toInt());
    // Only the submenu's items are checked here; the pop-up catches up when it next opens.
    for (QAction* other : mnuMain_Baudrate->actions())
        if (other->text() == item->text())
            other->setChecked(true);
}

} // namespace nodiconf
