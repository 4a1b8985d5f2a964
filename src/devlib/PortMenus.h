#pragma once

// A window's choice of the serial port and its rate, the same in every program: the port and rate
// submenus "&Порт" and "&Скорость" of one of its menus, the port and rate tool buttons tlbtnComPort
// and tlbtnBaudrate with their pop-ups pumComPort and pumBaudrate. Every part is the window's
// child, found by its object name. A choice goes into the window's port at once.
//
// The port items are the ports present (SerialPort::availablePorts), one radio item each in the
// submenu and the pop-up, with the port's position as their data; choosing one checks the item
// of that position in both, and its name becomes the port's device name and the button's caption.
// Filling the menus keeps the device name when it is listed, else chooses the first port; without
// a port both hold the item "COM-порты отсутствуют", the button shows "---", the device name is
// empty and NoPorts tells the window. The rate items are PortChoice::BaudRates(), one radio item
// each in the submenu and the pop-up, the starting rate checked; choosing one checks the rate in
// both, and it becomes the port's rate and the button's caption.

#include <QIcon>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QToolButton>

#include <functional>

class QAction;
class QActionGroup;
class QMenu;
class QToolBar;
class QWidget;
class SerialPort;

class TPortMenus : public QObject
{
    Q_OBJECT

public:
    // What differs between the windows that offer the choice.
    struct Look
    {
        // The names of the submenus, "<MenuPrefix>_SelectPort" and "<MenuPrefix>_Baudrate", and
        // of their rate items, "<MenuPrefix>_br<rate>".
        QString MenuPrefix;
        // The rate items of the pop-up: this prefix and the rate.
        QString PopupRatePrefix;
        // The port button's picture while ports are listed, and while none is.
        QIcon PortPicture;
        QIcon NoPortPicture;
        // The port submenu's picture; none: no picture.
        QIcon PortMenuPicture;
        // The rate button's picture; none: the button shows its caption alone.
        QIcon RatePicture;
        // A button's menu drops down on a click on the button itself either way; MenuButtonPopup
        // gives the menu an arrow of its own beside the caption.
        QToolButton::ToolButtonPopupMode PopupMode = QToolButton::MenuButtonPopup;
        // The ports are listed again each time the port pop-up opens.
        bool ListOnPopup = true;
        // How the port button shows a port's name, or "---"; none: the text as it is.
        std::function<void(QToolButton*, const QString&)> ShowPortName;
    };

    // The parts are made by AddMenus and AddButtons, as children of the window.
    TPortMenus(QWidget* window, Look look);

    // The port and rate submenus at the end of the menu.
    void AddMenus(QMenu* menu);
    // The port and rate buttons at the end of the tool bar.
    void AddButtons(QToolBar* bar);
    // The port the choices go into (not owned; none: the choices only show).
    void SetPort(SerialPort* port) { m_port = port; }

    // Lists the ports present in the port menus.
    void Fill();
    // The same with the names of the ports present given.
    void Fill(const QStringList& ports);
    // The captions of the port items.
    QStringList PortNames() const;
    // Chooses the port and the rate items of these captions; an empty caption, or one not
    // listed, changes nothing.
    void Choose(const QString& port, const QString& rate);
    // The menu that holds the submenus is hidden, and the buttons and their tool bar are hidden
    // and disabled.
    void Hide();

signals:
    // Fill found no port; the text is what the menus say.
    void NoPorts(const QString& text);

private:
    void showPortName(const QString& name);
    void portItemClick(QAction* item);
    void rateItemClick(const QString& rate);
    QAction* addRateItem(QMenu* menu, QActionGroup* group, const QString& name,
                         const QString& rate);

    QWidget* m_window;
    Look m_look;
    SerialPort* m_port = nullptr;
    QMenu* m_menu = nullptr;
    QToolBar* m_bar = nullptr;
    QMenu* m_portMenu = nullptr;
    QMenu* m_rateMenu = nullptr;
    QMenu* pumComPort = nullptr;
    QMenu* pumBaudrate = nullptr;
    QToolButton* tlbtnComPort = nullptr;
    QToolButton* tlbtnBaudrate = nullptr;
    QActionGroup* m_portGroup = nullptr;
    QActionGroup* m_portPopupGroup = nullptr;
};
