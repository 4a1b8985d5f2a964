#pragma once

// A companion that tells what it was started with: it writes its current folder and then each
// argument on a line of its own into "args.txt" of its current folder, and ends with exit code 3.

#include "TestSupport.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

namespace companiontest {

// `first` runs before the companion writes anything.
inline QByteArray echoScript(const QByteArray& first = {})
{
    return "#!/bin/sh\n" + first +
           "pwd > args.txt\n"
           "for a in \"$@\"; do printf '%s\\n' \"$a\" >> args.txt; done\n"
           "exit 3\n";
}

// Writes the script as the program file, executable.
inline bool writeCompanion(const QString& file, const QByteArray& script)
{
    return testsupport::writeFile(file, script) &&
           QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// What the echo companion started in `folder` was given: its current folder (canonical) and its
// arguments.
struct Echoed
{
    QString folder;
    QStringList arguments;
};
inline Echoed echoed(const QString& folder)
{
    QStringList lines = QString::fromUtf8(testsupport::readFile(folder + "args.txt"))
                            .split('\n', Qt::SkipEmptyParts);
    Echoed e;
    if (!lines.isEmpty())
        e.folder = QDir(lines.takeFirst()).canonicalPath();
    e.arguments = lines;
    return e;
}

} // namespace companiontest
