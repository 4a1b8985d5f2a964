#pragma once

#include <QString>

// The journal reader's event descriptions and grid styles as the build installs them.
inline QString installedLogFile(const QString& name)
{
    return QStringLiteral(NODI_INSTALLED_LOG_DIR "/") + name;
}
