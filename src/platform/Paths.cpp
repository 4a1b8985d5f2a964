/*
 * Converts between Windows-form stored paths and native ones by swapping separators, and finds or
 * names files relative to folders. withSlash() gives folders their trailing slash before names are
 * appended. The program folder is a settable override that falls back to the executable's folder
 * while it is empty.
 */
#include "Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace {

QString& programFolderOverride()
{
    static QString folder;
    return folder;
}

QString withSlash(QString folder)
{
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

} // namespace

namespace Paths {

QString toNative(const QString& storedPath)
{
    QString p = storedPath;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p;
}

QString toStored(const QString& nativePath)
{
    QString p = nativePath;
    p.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return p;
}

QString programFolder()
{
    if (!programFolderOverride().isEmpty())
        return programFolderOverride();
    return withSlash(QCoreApplication::applicationDirPath());
}

void setProgramFolder(const QString& folder)
{
    // An empty folder cleans to an empty text and stays empty, so programFolder() goes back to the
    // executable's folder.
    programFolderOverride() = withSlash(QDir::cleanPath(folder));
}

QString join(const QString& folder, const QString& relative)
{
    const QString rel = toNative(relative);
    if (folder.isEmpty())
        return rel;
    return withSlash(toNative(folder)) + rel;
}

QString findAsGivenOrInProgramFolder(const QString& name)
{
    if (name.isEmpty())
        return {};
    const QString native = toNative(name);
    if (QFileInfo(native).isFile())
        return native;
    if (QDir::isRelativePath(native)) {
        const QString there = programFolder() + native;
        if (QFileInfo(there).isFile())
            return there;
    }
    return {};
}

QString resolveNoCase(const QString& folder, const QString& relative)
{
    QString current = withSlash(toNative(folder));
    const QStringList parts = toNative(relative).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (int i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        QString found = part;
        // The directory is listed only when the exact name is missing. The first entry that
        // matches without regard to case, in the listing's order, is taken; otherwise the part is
        // kept as given.
        if (!QFileInfo::exists(current + part)) {
            const QDir dir(current);
            const QStringList entries = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                      QDir::Hidden | QDir::System);
            for (const QString& e : entries) {
                if (e.compare(part, Qt::CaseInsensitive) == 0) {
                    found = e;
                    break;
                }
            }
        }
        current += found;
        // Slashes go only between parts, so "a\b" in "/x" gives "/x/a/b". An empty relative path
        // gives the folder with its slash.
        if (i + 1 < parts.size())
            current += QLatin1Char('/');
    }
    return current;
}

bool isPlainName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QLatin1Char(':')) || name.contains(QChar(0)))
        return false;
    return true;
}

QString withDefaultExtension(const QString& fileName, const QString& extension)
{
    if (fileName.isEmpty() || extension.isEmpty())
        return fileName;
    const qsizetype nameStart =
        std::max(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\'))) +
        1;
    QString name = fileName;
    // Trailing dots are dropped, but one character of the name is kept: "journal." becomes
    // "journal", which then gets the extension.
    while (name.size() > nameStart + 1 && name.endsWith(QLatin1Char('.')))
        name.chop(1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // The dot must follow the component's start. "a.b/journal" has it in the folder and ".profile"
    // has it at its start, so both get the extension.
    if (dot > nameStart && dot < name.size() - 1)
        return name;
    // A path ending in a separator ("dir/") has no name to extend and is returned unchanged.
    if (name.size() == nameStart)
        return fileName;
    return name + QLatin1Char('.') + extension;
}

} // namespace Paths
