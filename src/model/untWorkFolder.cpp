#include "untWorkFolder.h"

#include "Clock.h"
#include "Paths.h"
#include "SafeWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace nodiplan {

namespace {

// A full path in native form without a trailing separator (lstat of "link/" would follow the
// link).
QString nativeNoSlash(const QString& path)
{
    QString p = Paths::toNative(path);
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p;
}

QString errnoText(int code)
{
    return systemErrorText(code);
}

// Deletes the contents of a real (not linked) folder; failures of single entries are left for
// the caller to see in the folder that remains.
void deleteContents(const QString& folder)
{
    QDir dir(folder);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QString path = entry.filePath();
        if (entry.isSymLink()) {
            // The link goes, whatever it points to stays.
            QFile::remove(path);
        } else if (entry.isDir()) {
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            deleteContents(path);
            dir.rmdir(entry.fileName());
        } else {
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
            QFile::remove(path);
        }
    }
}

} // namespace

QString NewTimeStamp()
{
    const QDateTime now = Clock::instance().nextStampTime();
    const QDate d = now.date();
    const QTime t = now.time();
    QString s;
    for (int part : {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec()})
        s += QString::number(part);
    return s;
}

QString CreateBranchFolder(QString* error)
{
    const QString work = Paths::programFolder() + QLatin1String(WorkFolderName);
    for (int attempt = 0; attempt < StampAttempts; ++attempt) {
        const QString name = QStringLiteral("System_") + NewTimeStamp();
        const QString path = work + QLatin1Char('/') + name;
        if (::mkdir(QFile::encodeName(path).constData(), 0777) == 0)
            return name + QLatin1Char('\\');
        const int code = errno;
        if (code == EEXIST)
            continue; // the stamp repeated an earlier one: take the next
        if (error)
            *error =
                QStringLiteral("Не удалось создать папку \"%1\": %2").arg(path, errnoText(code));
        return QString();
    }
    if (error)
        *error = QStringLiteral("Не удалось создать папку ветви в \"%1\": все %2 имён заняты")
                     .arg(work)
                     .arg(StampAttempts);
    return QString();
}

bool EnsureFolder(const QString& folder)
{
    const QString path = nativeNoSlash(folder);
    if (QFileInfo(path).isDir())
        return true;
    return ::mkdir(QFile::encodeName(path).constData(), 0777) == 0;
}

bool DeleteFolderTree(const QString& folder)
{
    const QString path = nativeNoSlash(folder);
    const QFileInfo info(path);
    if (info.isSymLink()) {
        // A link standing for the folder: delete the link, never what it points to.
        if (!info.exists())
            return false;
        return QFile::remove(path);
    }
    if (!info.isDir())
        return false;
    deleteContents(path);
    QDir().rmdir(path);
    // Single failures are not reported one by one, but a folder that is still there is no success.
    return !QFileInfo::exists(path);
}

bool copyFileExclusive(const QString& source, const QString& target, QString* error,
                       bool* targetExisted, PendingSyncs* syncs)
{
    if (targetExisted)
        *targetExisted = false;
    auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    // A pipe or a device would hold the open or the read until something writes to it.
    if (const QFileInfo info(source); info.exists() && !info.isFile())
        return fail(QStringLiteral("Не удалось открыть файл \"%1\": не является обычным файлом")
                        .arg(source));
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return fail(
            QStringLiteral("Не удалось открыть файл \"%1\": %2").arg(source, in.errorString()));
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError)
        return fail(
            QStringLiteral("Не удалось прочитать файл \"%1\": %2").arg(source, in.errorString()));

    // Written in full under a temporary name, then given the target's name only where there is
    // none: an existing file is never overwritten, and a kill leaves no half copy under it.
    const QString out = QFileInfo(Paths::toNative(target)).absoluteFilePath();
    QString why;
    bool existed = false;
    bool created = false;
    if (writeNewFile(out, bytes, &why, &existed, syncs, &created))
        return true;
    if (targetExisted)
        *targetExisted = existed;
    return fail(fileWriteError(out, why, created));
}

QString copyToNewStampName(const QString& source, const QString& folder, const QString& suffix,
                           QString* error, PendingSyncs* syncs)
{
    const QString dir = nativeNoSlash(folder) + QLatin1Char('/');
    for (int attempt = 0; attempt < StampAttempts; ++attempt) {
        const QString name = NewTimeStamp() + suffix;
        bool existed = false;
        if (copyFileExclusive(source, dir + name, error, &existed, syncs))
            return name;
        if (!existed)
            return QString();
    }
    if (error)
        *error = QStringLiteral("Не удалось скопировать файл \"%1\" в \"%2\": все %3 имён заняты")
                     .arg(source, dir)
                     .arg(StampAttempts);
    return QString();
}

QString createNewStampFile(const QString& folder, const QString& suffix, QString* error)
{
    const QString dir = nativeNoSlash(folder) + QLatin1Char('/');
    for (int attempt = 0; attempt < StampAttempts; ++attempt) {
        const QString name = NewTimeStamp() + suffix;
        QFile out(dir + name);
        if (out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return name;
        if (QFileInfo::exists(out.fileName()) || QFileInfo(out.fileName()).isSymLink())
            continue;
        if (error)
            *error = QStringLiteral("Не удалось создать файл \"%1\": %2")
                         .arg(out.fileName(), out.errorString());
        return QString();
    }
    if (error)
        *error = QStringLiteral("Не удалось создать файл в \"%1\": все %2 имён заняты")
                     .arg(dir)
                     .arg(StampAttempts);
    return QString();
}

QString FileExtension(const QString& path)
{
    const QString name = QFileInfo(Paths::toNative(path)).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
}

QString replaceStampCopy(const QString& source, const QString& folder, const QString& present,
                         QString* error, bool keepPresent)
{
    const QString dir = nativeNoSlash(folder) + QLatin1Char('/');
    if (Paths::isPlainName(present)) {
        const QString current = QFileInfo(dir + present).canonicalFilePath();
        if (!current.isEmpty() && current == QFileInfo(Paths::toNative(source)).canonicalFilePath())
            return present;
    }
    const QString name =
        copyToNewStampName(Paths::toNative(source), dir, FileExtension(source), error);
    if (name.isEmpty())
        return QString();
    if (!keepPresent)
        deleteFolderCopy(dir, present);
    return name;
}

bool deleteFolderCopy(const QString& folder, const QString& name)
{
    if (!Paths::isPlainName(name))
        return false;
    const QString path = nativeNoSlash(folder) + QLatin1Char('/') + name;
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return true;
    if (info.isSymLink())
        return QFile::remove(path); // the link goes, never what it points to
    if (info.isDir())
        return false;
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return QFile::remove(path);
}

} // namespace nodiplan
