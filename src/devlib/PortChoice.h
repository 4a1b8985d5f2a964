#pragma once

// The choice of the serial port and its rate, as the three programs offer it: the rates of the
// rate menus (and of the "-baudrate" option), the rate a port starts at, and what the programs
// say when the system has no serial port.

#include <QString>
#include <QStringList>

namespace PortChoice {

// The line rates, in menu order: 1200 to 115200, 56000 among them.
QStringList BaudRates();
// The rate a port starts at, the one checked in the rate menus at first.
QString DefaultBaudRate();
// What the port menus and the journals say when the system has no serial port.
QString NoPortsText();

} // namespace PortChoice
