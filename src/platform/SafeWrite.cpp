#include "SafeWrite.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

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

// Makes a rename in a folder durable: the file's own sync covers its bytes, not the entry that
// gives it its name, which a power cut soon after could otherwise take back to the old file.
bool syncFolderOf(const QByteArray& file, QString* why)
{
    QByteArray folder = file.left(file.lastIndexOf('/'));
    if (folder.isEmpty())
        folder = file.startsWith('/') ? QByteArray("/") : QByteArray(".");
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        if (why)
            *why = systemErrorText(errno);
        return false;
    }
    const bool synced = syncDescriptor(fd, why);
    ::close(fd);
    return synced;
}

} // namespace

bool syncWritten(QFileDevice& file, QString* why)
{
    const int fd = file.handle();
    return fd < 0 || syncDescriptor(fd, why);
}

QString fileWriteError(const QString& path, const QString& why, bool created)
{
    return (created ? QStringLiteral("Не удалось записать файл \"%1\": %2")
                    : QStringLiteral("Не удалось создать файл \"%1\": %2"))
        .arg(QFileInfo(path).absoluteFilePath(), why);
}

namespace {

// Why the written file could not take its name (`code`: errno as commit() left it). Over an
// existing file, Qt gives the new one a name of its own beside it first and renames that over
// the target; where the folder cannot take that name (a full disk whose folder needs another
// block) commit() fails without a reason, which would read "Unknown error", while the system's
// reason is still in errno.
QString commitFailure(const QSaveFile& f, int code)
{
    if (f.error() == QFileDevice::UnspecifiedError && code != 0)
        return systemErrorText(code);
    return f.errorString();
}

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
    } else {
        errno = 0;
        if (!f.commit())
            why = commitFailure(f, errno);
        else if (syncFolderOf(QFile::encodeName(QFileInfo(path).absoluteFilePath()), &why))
            return true;
    }
    if (error)
        *error = fileWriteError(path, why);
    return false;
}

// A new file beside the target, named as QSaveFile names its own (the target's name and
// ".XXXXXX"), created exclusively with the mode given (less the umask); -1 with errno.
int openTemporary(const QByteArray& target, mode_t mode, QByteArray& temp)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = target + '.';
        for (int i = 0; i < 6; ++i)
            temp += letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)];
        const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Gives the whole temporary file the target's name only where there is none yet (false with
// EEXIST otherwise).
bool renameNew(const QByteArray& temp, const QByteArray& target)
{
    if (::renameat2(AT_FDCWD, temp.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) ==
        0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the exclusive rename: a new link fails on an existing name too.
    if (::link(temp.constData(), target.constData()) != 0)
        return false;
    ::unlink(temp.constData());
    return true;
}

// The bytes go in full into a temporary file beside the target (synced when asked), which then
// takes the target's name only where there is none (*existed tells when there was one). A new
// file gets the permissions a new file gets (0666 less the umask). Nothing is left of the
// temporary file when anything fails. False with the system's reason.
bool writeByRename(const QString& target, const QByteArray& bytes, bool sync, QString& why,
                   bool* existed, bool* created)
{
    const QByteArray name = QFile::encodeName(target);
    struct stat present;
    if (::lstat(name.constData(), &present) == 0) {
        if (existed)
            *existed = true;
        why = systemErrorText(EEXIST);
        return false;
    }
    QByteArray temp;
    const int fd = openTemporary(name, 0666, temp);
    if (fd < 0) {
        why = systemErrorText(errno);
        return false;
    }
    if (created)
        *created = true;
    QFile f;
    if (!f.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        why = f.errorString();
        ::close(fd);
    } else if (!writeWhole(f, bytes)) {
        why = f.errorString();
    } else if (sync) {
        syncWritten(f, &why);
    }
    f.close();
    if (why.isEmpty() && !renameNew(temp, name)) {
        // The name taken meanwhile: the file could not be made under it.
        if (errno == EEXIST) {
            if (existed)
                *existed = true;
            if (created)
                *created = false;
        }
        why = systemErrorText(errno);
    }
    if (why.isEmpty())
        return !sync || syncFolderOf(name, &why);
    ::unlink(temp.constData());
    return false;
}

} // namespace

bool writeNewFile(const QString& path, const QByteArray& bytes, QString* why, bool* existed,
                  PendingSyncs* syncs, bool* created)
{
    if (existed)
        *existed = false;
    if (created)
        *created = false;
    const QString target = QFileInfo(path).absoluteFilePath();
    QString reason;
    if (!writeByRename(target, bytes, !syncs, reason, existed, created)) {
        if (why)
            *why = reason;
        return false;
    }
    if (syncs)
        syncs->add(target);
    return true;
}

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

PendingSyncs::~PendingSyncs()
{
    waitForWriteAhead();
    if (m_first >= 0)
        ::close(m_first);
}

void PendingSyncs::add(const QString& path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    m_files << absolute;
    if (m_first >= 0)
        return;
    m_first = ::open(QFile::encodeName(absolute).constData(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (m_first >= 0 && ::fstat(m_first, &st) == 0) {
        m_firstDevice = quint64(st.st_dev);
    } else if (m_first >= 0) {
        ::close(m_first);
        m_first = -1;
    }
}

void PendingSyncs::waitForWriteAhead()
{
    if (m_ahead.joinable())
        m_ahead.join();
}

void PendingSyncs::writeAhead()
{
    if (m_first < 0 || !m_aheadDone)
        return;
    waitForWriteAhead();
    // A descriptor of its own: what its sync sees of a failure, the sync at the end still tells.
    const int fd = ::open(QFile::encodeName(m_files.first()).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    m_aheadDone = false;
    try {
        m_ahead = std::thread([fd, this] {
            ::syncfs(fd);
            ::close(fd);
            m_aheadDone = true;
        });
    } catch (const std::system_error&) {
        ::close(fd);
        m_aheadDone = true;
    }
}

bool PendingSyncs::sync(QString* error)
{
    waitForWriteAhead();
    QString first;
    auto failed = [&first](const QString& path, const QString& why) {
        if (first.isEmpty())
            first = fileWriteError(path, why);
    };
    // One pending file or folder for each file system that holds any: the system is synced
    // through it (through the descriptor opened at the first file on its system).
    std::vector<std::pair<dev_t, QString>> systems;
    for (const QString& path : std::as_const(m_files)) {
        struct stat st;
        // A copy removed again since (its node could not be made) is nothing to sync.
        if (::stat(QFile::encodeName(path).constData(), &st) != 0)
            continue;
        if (std::none_of(systems.begin(), systems.end(),
                         [&st](const auto& system) { return system.first == st.st_dev; }))
            systems.emplace_back(st.st_dev, path);
    }
    for (const auto& system : systems) {
        const QString& path = system.second;
        const bool early = m_first >= 0 && quint64(system.first) == m_firstDevice;
        const int fd =
            early ? m_first : ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            failed(path, systemErrorText(errno));
            continue;
        }
        int rc;
        do {
            rc = ::syncfs(fd);
        } while (rc != 0 && errno == EINTR);
        if (rc != 0)
            failed(path, systemErrorText(errno));
        if (!early)
            ::close(fd);
    }
    m_files.clear();
    if (m_first >= 0) {
        ::close(m_first);
        m_first = -1;
    }
    if (!first.isEmpty() && error)
        *error = first;
    return first.isEmpty();
}
