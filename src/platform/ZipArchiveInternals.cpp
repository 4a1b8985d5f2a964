/*
 * Helpers shared by the archive code. They word library errors and sizes, measure a folder's free
 * space, and check entry names. They also give the byte forms of a password, tell why an open
 * failed, and name an entry's compression method from the reader's format name.
 */
#include "ZipArchiveInternals.h"

#include <QStringList>

#include <limits>
#include <sys/statvfs.h>

namespace zipinternal {

QString archiveText(archive* a)
{
    const char* s = archive_error_string(a);
    // The library may have no error text, in which case an "unknown error" text is given.
    return s ? QString::fromLocal8Bit(s) : QStringLiteral("неизвестная ошибка");
}

QString sizeText(qint64 bytes)
{
    constexpr qint64 KiB = 1024, MiB = KiB * 1024, GiB = MiB * 1024;
    if (bytes < KiB)
        return QStringLiteral("%1 байт").arg(bytes);
    if (bytes < MiB)
        return QStringLiteral("%1 КБ").arg((bytes + KiB - 1) / KiB);
    if (bytes < GiB)
        return QStringLiteral("%1 МБ").arg((bytes + MiB / 2) / MiB);
    return QStringLiteral("%1 ГБ").arg(QString::number(double(bytes) / double(GiB), 'f', 1)
                                           .replace(QLatin1Char('.'), QLatin1Char(',')));
}

qint64 freeSpace(const QString& folder)
{
    struct statvfs fs;
    if (::statvfs(QFile::encodeName(folder).constData(), &fs) != 0)
        return -1;
    // f_bavail counts only the blocks an unprivileged user may take, multiplied by the fragment
    // size. Product too large for qint64 is clamped.
    const quint64 bytes = quint64(fs.f_bavail) * quint64(fs.f_frsize);
    return bytes > quint64(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                               : qint64(bytes);
}

std::optional<QString> safeRelativePath(const QString& name)
{
    QString n = name;
    // Both separators count as '/', so "..\x" is refused like "../x".
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (n.isEmpty() || n.startsWith(QLatin1Char('/')))
        return std::nullopt;
    // "." or "Plans/./." names a folder without the '/' that a folder's name ends with: as a
    // file it would be written over that folder.
    if (n == QLatin1String(".") || n.endsWith(QLatin1String("/.")))
        return std::nullopt;
    // "C:..." with any letter is a drive path and is refused.
    if (n.size() >= 2 && n.at(1) == QLatin1Char(':') && n.at(0).isLetter())
        return std::nullopt;
    QStringList parts;
    // Empty and "." parts are dropped: "a//./b/" becomes "a/b", and "./" becomes "", the base
    // folder itself.
    for (const QString& p : n.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (p == QLatin1String(".."))
            return std::nullopt;
        if (p != QLatin1String("."))
            parts << p;
    }
    return parts.join(QLatin1Char('/'));
}

QList<QByteArray> passwordForms(const QString& password)
{
    QList<QByteArray> forms;
    // A password with a character that code page 1251 lacks gets only its UTF-8 form.
    if (CodePage::canEncode(password))
        forms << CodePage::encode(password);
    const QByteArray utf8 = password.toUtf8();
    // An ASCII password has the same bytes in both encodings, so it yields a single form.
    if (!forms.contains(utf8))
        forms << utf8;
    return forms;
}

QString openFailure(const QString& path)
{
    const QString name = QDir::toNativeSeparators(path);
    // The file is opened again only to tell an unreadable file from one that is not a complete zip
    // archive.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("Не удалось открыть архив \"%1\": %2").arg(name, file.errorString());
    return QStringLiteral("Архив \"%1\" повреждён: файл не является архивом ZIP или обрезан")
        .arg(name);
}

bool openReader(archive* a, const QString& path)
{
    archive_read_support_format_zip_seekable(a);
    return archive_read_open_filename(a, QFile::encodeName(path).constData(), size_t(kChunk)) ==
           ARCHIVE_OK;
}

QString entryMethod(archive* a)
{
    const char* format = archive_format_name(a);
    const QByteArray name(format ? format : "");
    // "ZIP 2.0 (deflation)" gives "deflation": the text between the last '(' and the closing ')'.
    // A name without that shape gives "".
    const qsizetype open = name.lastIndexOf('(');
    if (open < 0 || !name.endsWith(')'))
        return QString();
    return QString::fromLatin1(name.mid(open + 1, name.size() - open - 2));
}

bool isAcceptedMethod(const QString& method)
{
    return method == QLatin1String("uncompressed") || method == QLatin1String("deflation");
}

bool isAscii(const QByteArray& bytes)
{
    // An empty array counts as ASCII.
    for (char c : bytes)
        if (uchar(c) >= 0x80)
            return false;
    return true;
}

} // namespace zipinternal
