#include "untRunLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nodiplan {

namespace {

// Opens and locks the file; -1 when another process holds it or it cannot be made. A file left by
// a crash is taken over (nobody holds its lock). The lock is checked to be on the file that the
// name still names: a program that has just ended may have removed the name under us.
int lockFile(const QByteArray& path)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            return -1;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return -1;
        }
        struct stat opened
        {
        };
        struct stat named
        {
        };
        if (::fstat(fd, &opened) == 0 && ::stat(path.constData(), &named) == 0 &&
            opened.st_dev == named.st_dev && opened.st_ino == named.st_ino) {
            // Always made anew: whatever an earlier run left in it goes.
            if (::ftruncate(fd, 0) != 0) {
                ::close(fd);
                return -1;
            }
            return fd;
        }
        ::close(fd);
    }
    return -1;
}

} // namespace

TRunLock::~TRunLock()
{
    Release();
}

QString TRunLock::RefusedText()
{
    return QStringLiteral("Из данной директории уже запущена другая копия программы, либо данная "
                          "директория защищена от записи");
}

bool TRunLock::Acquire(const QStringList& folders)
{
    Release();
    QStringList taken;
    for (const QString& folder : folders) {
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        const QString key = canonical.isEmpty() ? QDir::cleanPath(folder) : canonical;
        if (taken.contains(key))
            continue;
        taken << key;
        const QString path = QDir(key).filePath(QLatin1String(FileName));
        const int fd = lockFile(QFile::encodeName(path));
        if (fd < 0) {
            Release();
            return false;
        }
        m_locks.push_back({fd, path});
    }
    return true;
}

void TRunLock::Release()
{
    // The name goes while the lock is still held, so no other program can lock a file that is
    // about to disappear.
    for (const Lock& lock : m_locks) {
        ::unlink(QFile::encodeName(lock.path).constData());
        ::close(lock.fd);
    }
    m_locks.clear();
}

} // namespace nodiplan
