#pragma once

#include <QIcon>
#include <QString>

namespace nodiconf {

// A picture of the main window's own (drawn for it, in the configurator's resources).
inline QIcon MainWindowPicture(const char* name)
{
    return QIcon(QStringLiteral(":/configurator/icons/%1.svg").arg(QLatin1String(name)));
}

} // namespace nodiconf
