#include "SafeWrite.h"

#include <QFileInfo>
#include <QSaveFile>

bool writeFileAtomic(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile f(path);
    // Unbuffered, so a short write (a full disk) is seen here, before the rename.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || f.write(bytes) != bytes.size() ||
        !f.commit()) {
        if (error)
            *error = QStringLiteral("Не удалось записать файл \"%1\": %2")
                         .arg(QFileInfo(path).absoluteFilePath(), f.errorString());
        return false;
    }
    return true;
}
