/*
 * Turns the local path into a file URL and hands it to Qt's desktop services to open.
 */
#include "DesktopOpen.h"

#include <QDesktopServices>
#include <QUrl>

bool OpenWithDesktop(const QString& path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
