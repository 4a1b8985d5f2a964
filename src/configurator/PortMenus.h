#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QAction;
class QActionGroup;
class QMainWindow;
class QMenu;
class QMenuBar;
class QToolBar;
class QToolButton;
class SerialPort;

namespace nodiconf {

// The configurator main window's choice of the serial port and its rate: the "Связь" menu with
// its port and rate submenus (mnuMain_SelectPort, mnuMain_Baudrate), the tool bar tlbComPort
// with the port and rate buttons (tlbtnComPort, tlbtnBaudrate) and their pop-ups (pumComPort,
// pumBaudrate). Every part is the window's child, found by its object name. A choice goes into
// the document's port at once.
//
// The port items are the ports present, listed again whenever a menu that shows them opens; the
// rate items are PortChoice::BaudRates(), 115200 chosen at the start.
class TPortMenus : public QObject
{
    Q_OBJECT

public:
    explicit TPortMenus(QMainWindow* window);

    // The "Связь" menu at the end of the menu bar; the rate items, with their pop-up.
    void AddMenu(QMenuBar* bar);
    // The tool bar, after the window's other tool bars.
    void AddToolBar();
    // The port the choices go into (not owned; none: the choices only show).
    void SetPort(SerialPort* port) { m_port = port; }

    // Lists the ports present in the port menus; the device name stays when it is listed, else
    // the first port is chosen. Without a port: the item "COM-порты отсутствуют", the button
    // "---", no device, and NoPorts.
    void Fill();
    // The captions of the port items.
    QStringList PortNames() const;
    // Chooses the port and the rate items of these captions; an empty caption, or one not
    // listed, changes nothing.
    void Choose(const QString& port, const QString& rate);
    // "-hideport": the menu, the bar and its buttons are hidden and disabled.
    void Hide();

signals:
    // Fill found no port.
    void NoPorts(const QString& text);

private:
    void portItemClick(QAction* item);
    void baudrateItemClick(QAction* item);

    QMainWindow* m_window;
    SerialPort* m_port = nullptr;
    QToolBar* tlbComPort = nullptr;
    QToolButton* tlbtnComPort = nullptr;
    QToolButton* tlbtnBaudrate = nullptr;
    QMenu* mnuMain_Connection = nullptr;
    QMenu* mnuMain_SelectPort = nullptr;
    QMenu* mnuMain_Baudrate = nullptr;
    QMenu* pumComPort = nullptr;
    QMenu* pumBaudrate = nullptr;
    QActionGroup* m_portGroup = nullptr;
    QActionGroup* m_portPopupGroup = nullptr;
};

} // namespace nodiconf
