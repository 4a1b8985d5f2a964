#include "SafeWrite.h"

#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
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

bool syncWritten(QFileDevice& file, QString* why)
{
    const int fd = file.handle();
    if (fd < 0)
        return true;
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

bool writeFileAtomic(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile f(path);
    QString why;
    // Unbuffered, so a short write (a full disk) is seen here, before the rename.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || !writeWhole(f, bytes))
        why = f.errorString();
    else if (!syncWritten(f, &why))
        f.cancelWriting();
    else if (!f.commit())
        why = f.errorString();
    else
        return true;
    if (error)
        *error = QStringLiteral("Не удалось записать файл \"%1\": %2")
                     .arg(QFileInfo(path).absoluteFilePath(), why);
    return false;
}
