#include "ZipArchive.h"

#include "CodePage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <QStringDecoder>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <locale.h>
#include <optional>
#include <sys/stat.h> // futimens
#include <unistd.h>

namespace {

const qsizetype kChunk = 64 * 1024;

// libarchive decides the UTF-8 flag of a written name, and how a flagged name is given back when
// reading, from the character set of the calling thread's locale. Names are handed over as bytes
// that we encode ourselves, so the thread's locale is pinned for the call: UTF-8 where a flagged
// name is meant, plain "C" (no flag, bytes as they are) otherwise. The process locale is untouched.
class ThreadCodeset
{
public:
    explicit ThreadCodeset(bool utf8)
    {
        static const locale_t utf8Locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
        static const locale_t plainLocale = newlocale(LC_CTYPE_MASK, "C", locale_t(nullptr));
        const locale_t wanted = utf8 && utf8Locale ? utf8Locale : plainLocale;
        m_old = wanted ? uselocale(wanted) : locale_t(nullptr);
    }
    ~ThreadCodeset()
    {
        if (m_old)
            uselocale(m_old);
    }
    ThreadCodeset(const ThreadCodeset&) = delete;
    ThreadCodeset& operator=(const ThreadCodeset&) = delete;

private:
    locale_t m_old = locale_t(nullptr);
};

// The program's own locale again while a handler of the caller runs (a password window, a
// progress window) in the middle of an archive operation.
class CallerLocale
{
public:
    CallerLocale() : m_pinned(uselocale(LC_GLOBAL_LOCALE)) {}
    ~CallerLocale() { uselocale(m_pinned); }
    CallerLocale(const CallerLocale&) = delete;
    CallerLocale& operator=(const CallerLocale&) = delete;

private:
    locale_t m_pinned;
};

QString archiveText(archive* a)
{
    const char* s = archive_error_string(a);
    return s ? QString::fromLocal8Bit(s) : QStringLiteral("неизвестная ошибка");
}

// The relative path of an entry inside the base folder with '/' separators ("" for the base
// folder itself, as in "./"), or nothing when the name must not be extracted: absolute, with a
// drive letter, or climbing out with "..". Both separators count, since older Windows zip code
// may store '\'.
std::optional<QString> safeRelativePath(const QString& name)
{
    QString n = name;
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (n.isEmpty() || n.startsWith(QLatin1Char('/')))
        return std::nullopt;
    if (n.size() >= 2 && n.at(1) == QLatin1Char(':') && n.at(0).isLetter())
        return std::nullopt;
    QStringList parts;
    for (const QString& p : n.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (p == QLatin1String(".."))
            return std::nullopt;
        if (p != QLatin1String("."))
            parts << p;
    }
    return parts.join(QLatin1Char('/'));
}

// The byte forms of a password to try: code page 1251 (what older Windows zip code uses), then
// UTF-8 when it differs (what Info-ZIP on Linux takes from a UTF-8 terminal).
QList<QByteArray> passwordForms(const QString& password)
{
    QList<QByteArray> forms;
    if (CodePage::canEncode(password))
        forms << CodePage::encode(password);
    const QByteArray utf8 = password.toUtf8();
    if (!forms.contains(utf8))
        forms << utf8;
    return forms;
}

struct ArchiveReader
{
    archive* a = archive_read_new();
    ~ArchiveReader() { archive_read_free(a); }
};

struct ArchiveWriter
{
    archive* a = archive_write_new();
    ~ArchiveWriter() { archive_write_free(a); }
};

struct ArchiveEntry
{
    archive_entry* e = archive_entry_new();
    ~ArchiveEntry() { archive_entry_free(e); }
};

// Opens a zip archive with the reader that works from the central directory, so an archive
// whose end is missing fails here, before anything is unpacked.
bool openReader(archive* a, const QString& path)
{
    archive_read_support_format_zip_seekable(a);
    return archive_read_open_filename(a, QFile::encodeName(path).constData(), size_t(kChunk)) ==
           ARCHIVE_OK;
}

struct PackItem
{
    QString relative; // '/' separators, no trailing '/'
    QString absolute;
    bool isDir = false;
};

void collectItems(const QString& folder, const QString& prefix, QList<PackItem>& items)
{
    const QFileInfoList list = QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                              QDir::Hidden | QDir::System,
                                                          QDir::Name | QDir::DirsFirst);
    for (const QFileInfo& fi : list) {
        if (fi.isSymLink())
            continue; // never followed: it could lead out of the folder
        const QString rel = prefix + fi.fileName();
        if (fi.isDir()) {
            items.append({rel, fi.filePath(), true});
            collectItems(fi.filePath(), rel + QLatin1Char('/'), items);
        } else if (fi.isFile()) {
            items.append({rel, fi.filePath(), false});
        }
    }
}

// The compression method of the entry whose header was read last, as the reader names it in the
// entry's format name ("ZIP 2.0 (deflation)"); empty when it gives none.
QString entryMethod(archive* a)
{
    const char* format = archive_format_name(a);
    const QByteArray name(format ? format : "");
    const qsizetype open = name.lastIndexOf('(');
    if (open < 0 || !name.endsWith(')'))
        return QString();
    return QString::fromLatin1(name.mid(open + 1, name.size() - open - 2));
}

// Project archives hold stored and deflated entries only: what the designer and common zip tools
// write. Other methods are refused before any decoder is set up for them, since some (LZMA, PPMd,
// XZ) take the size of their dictionary from the archive and allocate it whole, gigabytes for a
// hostile entry of a hundred bytes. WinZip AES is refused too: it hides the entry's real method.
bool isAcceptedMethod(const QString& method)
{
    return method == QLatin1String("uncompressed") || method == QLatin1String("deflation");
}

bool isAscii(const QByteArray& bytes)
{
    for (char c : bytes)
        if (uchar(c) >= 0x80)
            return false;
    return true;
}

// One unpacked file, written through a descriptor opened with O_NOFOLLOW, so that a link that is
// already in the base folder is replaced by the file, never written through. A file that is not
// finished is removed.
class OutputFile
{
public:
    OutputFile() = default;
    ~OutputFile() { discard(); }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool open(const QByteArray& path, QString* error)
    {
        m_path = path;
        const int flags = O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC;
        m_fd = ::open(path.constData(), flags, 0644);
        if (m_fd < 0 && errno == ELOOP && ::unlink(path.constData()) == 0)
            m_fd = ::open(path.constData(), flags, 0644);
        if (m_fd < 0)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return m_fd >= 0;
    }
    bool write(const char* data, qint64 size, QString* error)
    {
        while (size > 0) {
            const ssize_t n = ::write(m_fd, data, size_t(size));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                *error = QString::fromLocal8Bit(std::strerror(n < 0 ? errno : ENOSPC));
                discard();
                return false;
            }
            data += n;
            size -= n;
        }
        return true;
    }
    // Sets the modification time (unless negative) and closes the file.
    bool finish(qint64 mtime, QString* error)
    {
        if (mtime >= 0) {
            const timespec times[2] = {{0, UTIME_OMIT}, {time_t(mtime), 0}};
            ::futimens(m_fd, times);
        }
        const int rc = ::close(m_fd);
        m_fd = -1;
        if (rc != 0) {
            *error = QString::fromLocal8Bit(std::strerror(errno));
            ::unlink(m_path.constData());
            return false;
        }
        return true;
    }
    void discard()
    {
        if (m_fd < 0)
            return;
        ::close(m_fd);
        m_fd = -1;
        ::unlink(m_path.constData());
    }

private:
    QByteArray m_path;
    int m_fd = -1;
};

// Where the archive library's output goes: the file, or, while the closing records are written,
// a buffer that is mended before it goes to the file.
struct PackOutput
{
    QSaveFile* file = nullptr;
    QByteArray* held = nullptr;
};

la_ssize_t writeToSaveFile(archive* a, void* client, const void* buffer, size_t length)
{
    auto* out = static_cast<PackOutput*>(client);
    if (out->held) {
        out->held->append(static_cast<const char*>(buffer), qsizetype(length));
        return la_ssize_t(length);
    }
    const qint64 written = out->file->write(static_cast<const char*>(buffer), qint64(length));
    if (written != qint64(length)) {
        archive_set_error(a, EIO, "%s", out->file->errorString().toLocal8Bit().constData());
        return -1;
    }
    return la_ssize_t(written);
}

// --- The central directory ---------------------------------------------------------------------
// The archive library does not tell the host system of an entry's "version made by", which
// decides how a name without the UTF-8 flag is meant, and writes every entry as made on Unix.
// Both are done here on the central directory itself: bounded reads of its fixed records.

quint16 le16(const char* p)
{
    return quint16(uchar(p[0]) | uchar(p[1]) << 8);
}

quint32 le32(const char* p)
{
    return quint32(le16(p)) | quint32(le16(p + 2)) << 16;
}

quint64 le64(const char* p)
{
    return quint64(le32(p)) | quint64(le32(p + 4)) << 32;
}

constexpr quint32 kCentralSignature = 0x02014b50;
constexpr quint32 kEndSignature = 0x06054b50;
constexpr quint32 kEnd64Signature = 0x06064b50;
constexpr quint32 kEnd64LocatorSignature = 0x07064b50;
constexpr qsizetype kCentralFixed = 46;
constexpr qsizetype kEndFixed = 22;
constexpr qsizetype kEnd64Fixed = 56;
constexpr qsizetype kEnd64LocatorSize = 20;
// The end record with the longest comment, and the Zip64 records before it.
constexpr qsizetype kTailSearched = kEndFixed + 0xFFFF + kEnd64LocatorSize + kEnd64Fixed;
// A central directory larger than this is not read (a million entries would not reach it).
constexpr qint64 kCentralLimit = 128 * 1024 * 1024;
constexpr quint16 kUtf8Flag = 0x800;

// The place (offset, size) of the central directory of an archive whose last bytes are `tail`,
// which starts at `tailStart` in the archive; none when no end record is found. The directory is
// taken to end where the end records begin, so bytes before the archive (a self-extractor) do
// not mislead.
std::optional<std::pair<qint64, qint64>> centralDirectoryPlace(const QByteArray& tail,
                                                               qint64 tailStart)
{
    const char* data = tail.constData();
    for (qsizetype pos = tail.size() - kEndFixed; pos >= 0; --pos) {
        const char* end = data + pos;
        if (le32(end) != kEndSignature || pos + kEndFixed + le16(end + 20) > tail.size())
            continue;
        qint64 size = le32(end + 12);
        qint64 endOfDirectory = tailStart + pos;
        const qsizetype locator = pos - kEnd64LocatorSize;
        if (locator >= 0 && le32(data + locator) == kEnd64LocatorSignature) {
            // Zip64: the sizes are in the Zip64 end record, found where the locator says or,
            // when the archive has bytes before it, right before the locator.
            qsizetype record = qsizetype(qint64(le64(data + locator + 8)) - tailStart);
            if (record < 0 || record + kEnd64Fixed > locator ||
                le32(data + record) != kEnd64Signature)
                record = locator - kEnd64Fixed;
            if (record < 0 || le32(data + record) != kEnd64Signature)
                return std::nullopt;
            size = qint64(le64(data + record + 40));
            endOfDirectory = tailStart + record;
        }
        if (size < 0 || size > endOfDirectory || size > kCentralLimit)
            return std::nullopt;
        return std::make_pair(endOfDirectory - size, size);
    }
    return std::nullopt;
}

// Calls f(record, name) for each whole record of a central directory, in order, until the bytes
// end or stop being records.
template <typename F> void forEachCentralRecord(QByteArray& directory, F f)
{
    char* data = directory.data();
    qsizetype pos = 0;
    while (pos + kCentralFixed <= directory.size() && le32(data + pos) == kCentralSignature) {
        char* record = data + pos;
        const qsizetype nameSize = le16(record + 28);
        const qsizetype next =
            pos + kCentralFixed + nameSize + le16(record + 30) + le16(record + 32);
        if (next > directory.size())
            return;
        f(record, QByteArrayView(record + kCentralFixed, nameSize));
        pos = next;
    }
}

// The host system of each entry name without the UTF-8 flag, as the archive library gives that
// name (its bytes); a name also stored with the flag, or by two hosts, maps to -1 (not known).
// Empty when the archive's central directory cannot be read: every name is then guessed.
QHash<QByteArray, int> entryHosts(const QString& path)
{
    QHash<QByteArray, int> hosts;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return hosts;
    const qint64 size = file.size();
    const qint64 tailStart = std::max<qint64>(0, size - kTailSearched);
    if (!file.seek(tailStart))
        return hosts;
    const QByteArray tail = file.read(size - tailStart);
    const auto place = centralDirectoryPlace(tail, tailStart);
    if (!place || !file.seek(place->first))
        return hosts;
    QByteArray directory = file.read(place->second);
    forEachCentralRecord(directory, [&](const char* record, QByteArrayView name) {
        const int host = (le16(record + 8) & kUtf8Flag) ? -1 : uchar(record[5]);
        const QByteArray key = name.toByteArray();
        const auto it = hosts.constFind(key);
        if (it == hosts.cend())
            hosts.insert(key, host);
        else if (*it != host)
            hosts.insert(key, -1);
    });
    return hosts;
}

// Marks every entry of the closing records of an archive (central directory and end records,
// after whatever entry data the library had not passed on yet) as made on MS-DOS, the host of
// older Windows zip code: a reader then takes a name without the UTF-8 flag as code page 1251
// (ours are), not as the UTF-8 that Info-ZIP on Unix writes without the flag. Folders get the
// MS-DOS folder attribute, which such readers look at instead of the Unix mode.
void markEntriesMadeOnDos(QByteArray& closing)
{
    const auto place = centralDirectoryPlace(closing, 0);
    if (!place)
        return;
    QByteArray directory = closing.mid(qsizetype(place->first), qsizetype(place->second));
    forEachCentralRecord(directory, [](char* record, QByteArrayView name) {
        record[5] = char(ZipArchive::HostMsDos);
        if (name.endsWith('/'))
            record[38] = char(uchar(record[38]) | 0x10);
    });
    closing.replace(qsizetype(place->first), directory.size(), directory);
}

} // namespace

ZipArchive::ZipArchive() = default;
ZipArchive::~ZipArchive() = default;

bool ZipArchive::fail(const QString& text)
{
    m_error = text;
    return false;
}

QString ZipArchive::unsupportedMethod(const QString& archivePath, archive_entry* e,
                                      const QString& method)
{
    const char* rawName = archive_entry_pathname(e);
    return QStringLiteral("Архив \"%1\" не поддерживается: запись \"%2\" сжата методом \"%3\" "
                          "(читаются только записи без сжатия и со сжатием Deflate)")
        .arg(QDir::toNativeSeparators(archivePath),
             decodeEntryName(QByteArray(rawName ? rawName : "")),
             method.isEmpty() ? QStringLiteral("?") : method);
}

bool ZipArchive::reportProgress(int done, int total)
{
    if (!m_progress)
        return true;
    const int percent = total > 0 ? int(qint64(done) * 100 / total) : 100;
    bool goOn;
    {
        CallerLocale locale;
        goOn = m_progress(percent);
    }
    if (!goOn) {
        m_aborted = true;
        return false;
    }
    return true;
}

QString ZipArchive::decodeEntryName(const QByteArray& raw, int host)
{
    if (isAscii(raw))
        return QString::fromLatin1(raw);
    if (host == HostMsDos || host == HostWindowsNtfs || host == HostNtfs || host == HostVfat)
        return CodePage::decode(raw);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(raw);
    if (!utf8.hasError())
        return text;
    return CodePage::decode(raw);
}

bool ZipArchive::open(const QString& archivePath)
{
    close();
    m_error.clear();
    ThreadCodeset codeset(true);
    ArchiveReader r;
    if (!openReader(r.a, archivePath))
        return fail(QStringLiteral("Не удалось открыть архив \"%1\": %2")
                        .arg(QDir::toNativeSeparators(archivePath), archiveText(r.a)));
    int count = 0;
    archive_entry* e = nullptr;
    for (;;) {
        const int rc = archive_read_next_header(r.a, &e);
        if (rc == ARCHIVE_EOF)
            break;
        if (rc < ARCHIVE_WARN)
            return fail(QStringLiteral("Архив \"%1\" повреждён: %2")
                            .arg(QDir::toNativeSeparators(archivePath), archiveText(r.a)));
        const QString method = entryMethod(r.a);
        if (!isAcceptedMethod(method))
            return fail(unsupportedMethod(archivePath, e, method));
        ++count;
    }
    m_fileName = archivePath;
    m_entryCount = count;
    m_open = true;
    return true;
}

void ZipArchive::close()
{
    m_open = false;
    m_fileName.clear();
    m_entryCount = 0;
}

const char* ZipArchive::passphraseCallback(archive*, void* self)
{
    return static_cast<ZipArchive*>(self)->nextPassphrase();
}

const char* ZipArchive::nextPassphrase()
{
    if (!m_pendingForms.isEmpty()) {
        m_offered = m_pendingForms.takeFirst();
        return m_offered.constData();
    }
    if (m_aborted || m_exhausted)
        return nullptr;
    if (!m_needPassword || m_asked >= m_passwordRetries) {
        m_exhausted = true;
        return nullptr;
    }
    ++m_asked;
    QString answer;
    bool given;
    {
        CallerLocale locale;
        given = m_needPassword(&answer);
    }
    if (!given) {
        m_aborted = true;
        return nullptr;
    }
    m_password = answer;
    m_keyConfirmed = false;
    m_pendingForms = unrejectedForms(answer);
    if (m_pendingForms.isEmpty()) // the same wrong password again: ask once more
        return nextPassphrase();
    m_offered = m_pendingForms.takeFirst();
    return m_offered.constData();
}

QList<QByteArray> ZipArchive::unrejectedForms(const QString& password) const
{
    QList<QByteArray> forms;
    for (const QByteArray& form : passwordForms(password))
        if (!m_rejectedForms.contains(form))
            forms << form;
    return forms;
}

bool ZipArchive::extractAll()
{
    m_error.clear();
    m_refused.clear();
    m_aborted = false;
    m_exhausted = false;
    m_asked = 0;
    m_pendingForms.clear();
    m_rejectedForms.clear();
    if (!m_open)
        return fail(QStringLiteral("Архив не открыт"));
    if (m_baseFolder.isEmpty() || !QDir().mkpath(m_baseFolder))
        return fail(QStringLiteral("Не удалось создать папку \"%1\"")
                        .arg(QDir::toNativeSeparators(m_baseFolder)));
    // A key that passed the one-byte check of the first encrypted entry can still be wrong
    // (one in 256); the entry's checksum then fails. The extraction starts over and asks again,
    // never offering that key a second time.
    for (;;) {
        m_keyConfirmed = false;
        const ExtractResult result = extractPass();
        if (result == ExtractResult::Done)
            return m_refused.isEmpty() ? true
                                       : fail(QStringLiteral("Записи архива \"%1\" не распакованы: "
                                                             "недопустимые имена или ссылки: %2")
                                                  .arg(QDir::toNativeSeparators(m_fileName),
                                                       m_refused.join(QStringLiteral(", "))));
        if (result != ExtractResult::WrongKey)
            return false;
        m_refused.clear();
        m_pendingForms.clear();
    }
}

ZipArchive::ExtractResult ZipArchive::extractPass()
{
    const QString archiveName = QDir::toNativeSeparators(m_fileName);
    ThreadCodeset codeset(true);
    ArchiveReader r;
    archive_read_set_passphrase_callback(r.a, this, &ZipArchive::passphraseCallback);
    if (!m_password.isEmpty())
        for (const QByteArray& form : unrejectedForms(m_password))
            archive_read_add_passphrase(r.a, form.constData());
    if (!openReader(r.a, m_fileName)) {
        fail(QStringLiteral("Не удалось открыть архив \"%1\": %2")
                 .arg(archiveName, archiveText(r.a)));
        return ExtractResult::Failed;
    }

    const QString base = QFileInfo(m_baseFolder).absoluteFilePath();
    // Makes the folders of an entry below the base. A component that is a link (it could lead
    // anywhere) or a file refuses the entry; folders found real once are not looked at again.
    QSet<QString> checkedFolders;
    enum class Folder
    {
        Ready,
        Refused,
        Failed
    };
    auto makeFolders = [&](const QString& relativeFolder, QString* failedPath) {
        QString sofar;
        for (const QString& part : relativeFolder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            sofar += (sofar.isEmpty() ? QString() : QStringLiteral("/")) + part;
            if (checkedFolders.contains(sofar))
                continue;
            const QString folder = base + QLatin1Char('/') + sofar;
            const QFileInfo fi(folder);
            if (fi.isSymLink() || (fi.exists() && !fi.isDir()))
                return Folder::Refused;
            if (!fi.exists() && !QDir().mkdir(folder)) {
                *failedPath = folder;
                return Folder::Failed;
            }
            checkedFolders.insert(sofar);
        }
        return Folder::Ready;
    };

    // The host system of each name without the UTF-8 flag decides its character set.
    const QHash<QByteArray, int> hosts = entryHosts(m_fileName);
    QByteArray buffer(kChunk, Qt::Uninitialized);
    int done = 0;
    archive_entry* e = nullptr;
    for (;;) {
        const int rc = archive_read_next_header(r.a, &e);
        if (rc == ARCHIVE_EOF)
            break;
        if (rc < ARCHIVE_WARN) {
            fail(QStringLiteral("Архив \"%1\" повреждён: %2").arg(archiveName, archiveText(r.a)));
            return ExtractResult::Failed;
        }
        const QString method = entryMethod(r.a);
        if (!isAcceptedMethod(method)) {
            fail(unsupportedMethod(m_fileName, e, method));
            return ExtractResult::Failed;
        }
        const char* rawName = archive_entry_pathname(e);
        const QByteArray rawBytes(rawName ? rawName : "");
        const QString name = decodeEntryName(rawBytes, hosts.value(rawBytes, -1));
        const auto type = archive_entry_filetype(e);
        const std::optional<QString> safe = safeRelativePath(name);
        const bool isDir = type == AE_IFDIR;
        auto refuse = [&] {
            m_refused << name;
            return reportProgress(++done, m_entryCount);
        };
        if (!safe || archive_entry_hardlink(e) || (type != AE_IFREG && !isDir)) {
            if (!refuse())
                return abortedByProgress();
            continue;
        }
        const QString rel = *safe;
        if (rel.isEmpty() && isDir) { // the base folder itself
            if (!reportProgress(++done, m_entryCount))
                return abortedByProgress();
            continue;
        }
        const int slash = rel.lastIndexOf(QLatin1Char('/'));
        const QString folder = isDir ? rel : (slash < 0 ? QString() : rel.left(slash));
        QString failedFolder;
        const Folder made = rel.isEmpty() ? Folder::Refused : makeFolders(folder, &failedFolder);
        if (made == Folder::Failed) {
            fail(QStringLiteral("Не удалось создать папку \"%1\"")
                     .arg(QDir::toNativeSeparators(failedFolder)));
            return ExtractResult::Failed;
        }
        if (made == Folder::Refused) {
            if (!refuse())
                return abortedByProgress();
            continue;
        }
        if (!isDir) {
            const QString target = base + QLatin1Char('/') + rel;
            auto writeFailed = [&](const QString& why) {
                fail(QStringLiteral("Не удалось записать файл \"%1\": %2")
                         .arg(QDir::toNativeSeparators(target), why));
                return ExtractResult::Failed;
            };
            OutputFile out;
            QString why;
            if (!out.open(QFile::encodeName(target), &why))
                return writeFailed(why);
            const bool encrypted = archive_entry_is_data_encrypted(e);
            for (;;) {
                const la_ssize_t n = archive_read_data(r.a, buffer.data(), size_t(buffer.size()));
                if (n == 0)
                    break;
                if (n < 0) {
                    out.discard();
                    if (m_aborted) {
                        fail(QStringLiteral("Распаковка архива \"%1\" отменена").arg(archiveName));
                        return ExtractResult::Failed;
                    }
                    if (m_exhausted) {
                        fail(QStringLiteral("Неверный пароль архива \"%1\"").arg(archiveName));
                        return ExtractResult::Failed;
                    }
                    if (encrypted && !m_keyConfirmed && !m_password.isEmpty()) {
                        // The forms are tried in order and a right key always passes the
                        // one-byte check, so the key that was used is the first form not yet
                        // rejected: reject just that one, and the other form (code page 1251
                        // or UTF-8) is tried next before the user is asked again. With every
                        // form rejected no key was tried: the entry failed for another reason
                        // (an encryption the reader does not try keys on), and starting over
                        // would fail the same way for ever.
                        const QList<QByteArray> forms = unrejectedForms(m_password);
                        if (!forms.isEmpty()) {
                            m_rejectedForms.insert(forms.first());
                            return ExtractResult::WrongKey;
                        }
                    }
                    fail(QStringLiteral("Архив \"%1\" повреждён: %2 (%3)")
                             .arg(archiveName, archiveText(r.a), name));
                    return ExtractResult::Failed;
                }
                if (!out.write(buffer.constData(), n, &why))
                    return writeFailed(why);
            }
            if (!out.finish(archive_entry_mtime_is_set(e) ? archive_entry_mtime(e) : -1, &why))
                return writeFailed(why);
            if (encrypted)
                m_keyConfirmed = true;
        }
        if (!reportProgress(++done, m_entryCount))
            return abortedByProgress();
    }
    return ExtractResult::Done;
}

ZipArchive::ExtractResult ZipArchive::abortedByProgress()
{
    fail(QStringLiteral("Распаковка архива \"%1\" прервана")
             .arg(QDir::toNativeSeparators(m_fileName)));
    return ExtractResult::Failed;
}

bool ZipArchive::packFolder(const QString& archivePath)
{
    m_error.clear();
    m_aborted = false;
    const QString archiveName = QDir::toNativeSeparators(archivePath);
    const QFileInfo baseInfo(m_baseFolder);
    if (m_baseFolder.isEmpty() || !baseInfo.isDir())
        return fail(
            QStringLiteral("Папка \"%1\" не найдена").arg(QDir::toNativeSeparators(m_baseFolder)));
    QByteArray key;
    if (!m_password.isEmpty()) {
        if (!CodePage::canEncode(m_password))
            return fail(QStringLiteral("Пароль архива содержит недопустимые символы"));
        key = CodePage::encode(m_password);
    }

    QList<PackItem> items;
    collectItems(baseInfo.absoluteFilePath(), QString(), items);

    QSaveFile out(archivePath);
    if (!out.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("Не удалось создать архив \"%1\": %2")
                        .arg(archiveName, out.errorString()));
    auto failWrite = [&](const QString& why) {
        out.cancelWriting();
        return fail(QStringLiteral("Не удалось записать архив \"%1\": %2").arg(archiveName, why));
    };

    // The output outlives the writer, which may still write through it when it is freed.
    PackOutput output{&out};
    QByteArray closing;
    ThreadCodeset plain(false);
    ArchiveWriter w;
    archive_write_set_format_zip(w.a);
    archive_write_set_bytes_in_last_block(w.a, 1);
    if (!key.isEmpty()) {
        if (archive_write_set_format_option(w.a, "zip", "encryption", "zipcrypt") != ARCHIVE_OK ||
            archive_write_set_passphrase(w.a, key.constData()) != ARCHIVE_OK)
            return failWrite(archiveText(w.a));
    }
    if (archive_write_open2(w.a, &output, nullptr, &writeToSaveFile, nullptr, nullptr) !=
        ARCHIVE_OK)
        return failWrite(archiveText(w.a));

    QByteArray buffer(kChunk, Qt::Uninitialized);
    int done = 0;
    for (const PackItem& item : std::as_const(items)) {
        const QString stored = item.isDir ? item.relative + QLatin1Char('/') : item.relative;
        const bool cp1251 = CodePage::canEncode(stored);
        const QByteArray rawName = cp1251 ? CodePage::encode(stored) : stored.toUtf8();
        const QFileInfo fi(item.absolute);
        ArchiveEntry entry;
        archive_entry_set_pathname(entry.e, rawName.constData());
        archive_entry_set_filetype(entry.e, item.isDir ? AE_IFDIR : AE_IFREG);
        archive_entry_set_perm(entry.e, item.isDir ? 0755 : 0644);
        archive_entry_set_mtime(entry.e, fi.lastModified().toSecsSinceEpoch(), 0);
        QFile in(item.absolute);
        if (!item.isDir) {
            if (!in.open(QIODevice::ReadOnly))
                return failWrite(
                    QStringLiteral("не удалось прочитать файл \"%1\": %2")
                        .arg(QDir::toNativeSeparators(item.absolute), in.errorString()));
            archive_entry_set_size(entry.e, in.size());
        } else {
            archive_entry_set_size(entry.e, 0);
        }
        int rc;
        {
            ThreadCodeset codeset(!cp1251);
            rc = archive_write_header(w.a, entry.e);
        }
        if (rc != ARCHIVE_OK)
            return failWrite(archiveText(w.a));
        if (!item.isDir) {
            qint64 total = 0;
            for (;;) {
                const qint64 n = in.read(buffer.data(), buffer.size());
                if (n < 0)
                    return failWrite(
                        QStringLiteral("не удалось прочитать файл \"%1\": %2")
                            .arg(QDir::toNativeSeparators(item.absolute), in.errorString()));
                if (n == 0)
                    break;
                if (archive_write_data(w.a, buffer.constData(), size_t(n)) != n)
                    return failWrite(archiveText(w.a));
                total += n;
            }
            if (total != archive_entry_size(entry.e))
                return failWrite(QStringLiteral("файл \"%1\" изменился во время записи")
                                     .arg(QDir::toNativeSeparators(item.absolute)));
        }
        if (archive_write_finish_entry(w.a) != ARCHIVE_OK)
            return failWrite(archiveText(w.a));
        if (!reportProgress(++done, int(items.size()))) {
            out.cancelWriting();
            return fail(QStringLiteral("Запись архива \"%1\" прервана").arg(archiveName));
        }
    }
    // The closing records are held back and marked before they go to the file.
    output.held = &closing;
    if (archive_write_close(w.a) != ARCHIVE_OK)
        return failWrite(archiveText(w.a));
    output.held = nullptr;
    markEntriesMadeOnDos(closing);
    if (out.write(closing) != closing.size())
        return failWrite(out.errorString());
    if (!out.commit())
        return fail(QStringLiteral("Не удалось записать архив \"%1\": %2")
                        .arg(archiveName, out.errorString()));
    return true;
}
