#include "SafeWrite.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

QString systemErrorText(int code)
{
    return qt_error_string(code);
}

bool writeWhole(QFileDevice& file, const char* data, qint64 size)
{
    while (size > 0) {
        const qint64 n = file.write(data, size);
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

namespace {

// What cannot be synced at all (not a disk file) passes.
bool syncDescriptor(int fd, QString* why)
{
    int rc;
    do {
        rc = ::fsync(fd);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0 || errno == EINVAL || errno == ENOTSUP)
        return true;
    if (why)
        *why = systemErrorText(errno);
    return false;
}

} // namespace

bool syncWritten(QFileDevice& file, QString* why)
{
    const int fd = file.handle();
    return fd < 0 || syncDescriptor(fd, why);
}

namespace {

// The one way a whole file is written: `write` fills the open QSaveFile (false with the reason),
// then the file is synced, given its permissions and renamed over the old one.
bool writeThrough(const QString& path, const std::function<bool(QSaveFile&, QString&)>& write,
                  QString* error, QFileDevice::Permissions permissions)
{
    QSaveFile f(path);
    QString why;
    // Unbuffered, so a short write (a full disk) is seen here, before the rename.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        why = f.errorString();
    } else if (!write(f, why) || !syncWritten(f, &why)) {
        f.cancelWriting();
    } else if (permissions && !f.setPermissions(permissions)) {
        why = f.errorString();
        f.cancelWriting();
    } else if (!f.commit()) {
        why = f.errorString();
    } else {
        return true;
    }
    if (error)
        *error = QStringLiteral("Не удалось записать файл \"%1\": %2")
                     .arg(QFileInfo(path).absoluteFilePath(), why);
    return false;
}

} // namespace

bool writeFileAtomic(const QString& path, const QByteArray& bytes, QString* error,
                     QFileDevice::Permissions permissions)
{
    return writeThrough(
        path,
        [&bytes](QSaveFile& f, QString& why) {
            if (writeWhole(f, bytes))
                return true;
            why = f.errorString();
            return false;
        },
        error, permissions);
}

bool writeFileAtomic(const QString& path, QIODevice& source, QString* error,
                     QFileDevice::Permissions permissions)
{
    return writeThrough(
        path,
        [&source](QSaveFile& f, QString& why) {
            while (!source.atEnd()) {
                const QByteArray piece = source.read(1 << 20);
                if (piece.isEmpty()) {
                    why = source.errorString();
                    return false;
                }
                if (!writeWhole(f, piece)) {
                    why = f.errorString();
                    return false;
                }
            }
            return true;
        },
        error, permissions);
}

void PendingSyncs::add(const QString& path)
{
    m_files << QFileInfo(path).absoluteFilePath();
}

bool PendingSyncs::sync(QString* error)
{
    QString first;
    auto failed = [&first](const QString& path, const QString& why) {
        if (first.isEmpty())
            first = QStringLiteral("Не удалось записать файл \"%1\": %2").arg(path, why);
    };
    QStringList folders;
    const auto addFolder = [&folders](const QString& folder) {
        if (!folders.contains(folder))
            folders << folder;
    };
    for (const QString& path : std::as_const(m_files)) {
        const QFileInfo info(path);
        // A copy removed again since (its node could not be made) is nothing to sync.
        if (!info.exists())
            continue;
        if (info.isDir()) {
            addFolder(path);
            addFolder(info.absolutePath());
            continue;
        }
        QFile file(path);
        QString why;
        if (!file.open(QIODevice::ReadOnly))
            failed(path, file.errorString());
        else if (!syncWritten(file, &why))
            failed(path, why);
        addFolder(info.absolutePath());
    }
    for (const QString& folder : std::as_const(folders)) {
        const int fd = ::open(QFile::encodeName(QDir::toNativeSeparators(folder)).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            failed(folder, systemErrorText(errno));
            continue;
        }
        QString why;
        if (!syncDescriptor(fd, &why))
            failed(folder, why);
        ::close(fd);
    }
    m_files.clear();
    if (!first.isEmpty() && error)
        *error = first;
    return first.isEmpty();
}
