/*
 * Gives the fixed rate list, the starting rate taken from that list, and the no-port text that the
 * port menus and options share.
 */
#include "PortChoice.h"

namespace PortChoice {

QStringList BaudRates()
{
    return {"1200", "2400", "4800", "9600", "19200", "38400", "56000", "57600", "115200"};
}

QString DefaultBaudRate()
{
    return QStringLiteral("115200");
}

QString NoPortsText()
{
    return QStringLiteral("COM-порты отсутствуют");
}

} // namespace PortChoice
