#include "ZipArchive.h"

#include "CodePage.h"
#include "SafeWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <QStringDecoder>

#include <archive.h>
#include <archive_entry.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <limits>
#include <locale.h>
#include <mutex>
#include <optional>
#include <sys/stat.h> // futimens
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>
#include <vector>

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

// --- The bound of every unpacking ----------------------------------------------------------------
// The library's pass and the unpacking on several threads weigh what they write against it (see
// ZipArchive::extractAll()).

// A size as the messages give it.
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

// What an extraction leaves free on the disk of the base folder: a reserve of 64 MB, or half of
// what is free on a disk with less than 128 MB, so that the project's own files (its index, the
// temporary archive of the next save) and the rest of the system still find room, while a small
// project still opens on a nearly full disk.
constexpr qint64 kFreeSpaceReserve = 64 * 1024 * 1024;

// The bytes free for an unprivileged user on the disk of the folder; -1 when not known.
qint64 freeSpace(const QString& folder)
{
    struct statvfs fs;
    if (::statvfs(QFile::encodeName(folder).constData(), &fs) != 0)
        return -1;
    const quint64 bytes = quint64(fs.f_bavail) * quint64(fs.f_frsize);
    return bytes > quint64(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                               : qint64(bytes);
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
            *error = systemErrorText(errno);
        return m_fd >= 0;
    }
    bool write(const char* data, qint64 size, QString* error)
    {
        while (size > 0) {
            const ssize_t n = ::write(m_fd, data, size_t(size));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                *error = systemErrorText(n < 0 ? errno : ENOSPC);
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
            *error = systemErrorText(errno);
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
    if (!writeWhole(*out->file, static_cast<const char*>(buffer), qint64(length))) {
        archive_set_error(a, EIO, "%s", out->file->errorString().toLocal8Bit().constData());
        return -1;
    }
    return la_ssize_t(length);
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

// What the end records say besides the place of the directory: its offset as written (differs
// from the place found when bytes precede the archive) and its number of entries.
struct DirectoryFacts
{
    qint64 recordedOffset = -1;
    quint64 entries = 0;
    qint64 endRecord = -1; // where the end record starts, in the archive
    bool zip64 = false;
    bool oneDisk = false; // disk numbers 0, every entry on this disk
};

// The place (offset, size) of the central directory of an archive whose last bytes are `tail`,
// which starts at `tailStart` in the archive; none when no end record is found. The directory is
// taken to end where the end records begin, so bytes before the archive (a self-extractor) do
// not mislead.
std::optional<std::pair<qint64, qint64>>
centralDirectoryPlace(const QByteArray& tail, qint64 tailStart, DirectoryFacts* facts = nullptr)
{
    const char* data = tail.constData();
    for (qsizetype pos = tail.size() - kEndFixed; pos >= 0; --pos) {
        const char* end = data + pos;
        if (le32(end) != kEndSignature || pos + kEndFixed + le16(end + 20) > tail.size())
            continue;
        qint64 size = le32(end + 12);
        qint64 endOfDirectory = tailStart + pos;
        DirectoryFacts found{qint64(le32(end + 16)), le16(end + 10), tailStart + pos, false,
                             le16(end + 4) == 0 && le16(end + 6) == 0 &&
                                 le16(end + 8) == le16(end + 10)};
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
            found.recordedOffset = qint64(le64(data + record + 48));
            found.entries = le64(data + record + 32);
            found.zip64 = true;
        }
        if (size < 0 || size > endOfDirectory || size > kCentralLimit)
            return std::nullopt;
        if (facts)
            *facts = found;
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

// --- Unpacking on several threads ---------------------------------------------------------------
// An archive of plain entries (stored or deflated files and folders, ZipCrypto or no encryption,
// no Zip64 entry, nothing the archive library would refuse or read another way) is unpacked
// straight from its central directory: each entry is located, read with pread, decrypted,
// inflated with zlib and checked against its size and CRC on one of several threads, every
// thread into files of its own. Anything out of the ordinary, and any failure, leaves the
// archive to the archive library's single pass, which then decides and words the outcome.

constexpr qsizetype kLocalFixed = 30;
constexpr quint32 kLocalSignature = 0x04034b50;
constexpr quint16 kEncryptedFlag = 0x1;
constexpr quint16 kLengthAtEndFlag = 0x8;
constexpr quint16 kStrongEncryptionFlag = 0x40;
constexpr quint16 kMaskedHeadersFlag = 0x2000;
constexpr qsizetype kCryptHeader = 12;
constexpr quint32 kNoSize = 0xFFFFFFFF;

// Calls f(id, data, size) for each field of an extra block; false when a field claims more
// bytes than the block holds (the library refuses such an entry).
template <typename F> bool forEachExtraField(const char* p, qsizetype size, F f)
{
    qsizetype pos = 0;
    while (pos + 4 <= size) {
        const quint16 id = le16(p + pos);
        const qsizetype length = le16(p + pos + 2);
        pos += 4;
        if (pos + length > size)
            return false;
        if (!f(id, p + pos, length))
            return false;
        pos += length;
    }
    return true;
}

bool isTimeField(quint16 id)
{
    return id == 0x5455 || id == 0x5855 || id == 0x000a || id == 0x000d;
}

// Fields that make the library name, place or decode an entry otherwise than its plain header
// says: Zip64 sizes, Info-ZIP's Unicode path, the experimental "xl" attributes, WinZip AES.
bool isReshapingField(quint16 id)
{
    return id == 0x0001 || id == 0x7075 || id == 0x6c78 || id == 0x9901;
}

// The modification time of a DOS date and time, in local time as the library reads it.
qint64 dosTime(quint32 dos)
{
    tm t{};
    t.tm_year = int((dos >> 25) & 0x7f) + 80;
    t.tm_mon = int((dos >> 21) & 0x0f) - 1;
    t.tm_mday = int((dos >> 16) & 0x1f);
    t.tm_hour = int((dos >> 11) & 0x1f);
    t.tm_min = int((dos >> 5) & 0x3f);
    t.tm_sec = int((dos << 1) & 0x3e);
    t.tm_isdst = -1;
    return qint64(mktime(&t));
}

struct DirectEntry
{
    QByteArray rawName;
    QString name;
    QString relative;  // '/' separators, no trailing '/'
    QByteArray target; // the file's absolute path, encoded
    qint64 localOffset = 0;
    qint64 compressedSize = 0;
    qint64 size = 0;
    quint32 crc = 0;
    quint16 flags = 0;
    quint16 method = 0;
    bool isDir = false;
    quint32 dosTime = 0;
    bool centralTime = false; // the central record has a time field of its own
    bool centralUtSeen = false;
    std::optional<qint64> centralUt; // the modification time of its "UT" field
};

// What a plain archive is made of, in the order of the entries' data.
struct DirectPlan
{
    std::vector<DirectEntry> entries;
    qint64 dataEnd = 0; // where the central directory begins
    bool encrypted = false;
};

// The entries of the archive when every one of them is plain (see above) and they are exactly
// the `expected` entries that the library counted (-1: as many as the end record says); none
// otherwise.
std::optional<DirectPlan> planDirect(QFile& file, int expected)
{
    const qint64 size = file.size();
    const qint64 tailStart = std::max<qint64>(0, size - kTailSearched);
    if (!file.seek(tailStart))
        return std::nullopt;
    const QByteArray tail = file.read(size - tailStart);
    DirectoryFacts facts;
    const auto place = centralDirectoryPlace(tail, tailStart, &facts);
    // Bytes before the archive shift every offset: left to the library.
    // The end record as the library finds it: within the last 16 KiB, the last of its kind, on
    // one disk; Zip64 end records are left to it.
    constexpr qint64 kLibrarySearch = 16 * 1024;
    if (!place || facts.zip64 || !facts.oneDisk || facts.endRecord < size - kLibrarySearch ||
        tail.indexOf(QByteArrayView("PK\x05\x06", 4), facts.endRecord - tailStart + 4) >= 0)
        return std::nullopt;
    if (expected < 0 && facts.entries < quint64(std::numeric_limits<int>::max()))
        expected = int(facts.entries);
    if (!place || facts.recordedOffset != place->first || facts.entries != quint64(expected) ||
        !file.seek(place->first))
        return std::nullopt;
    QByteArray directory = file.read(place->second);
    // Each record takes its fixed part at least: a larger count is a lie.
    if (directory.size() != place->second ||
        quint64(expected) > quint64(directory.size()) / kCentralFixed)
        return std::nullopt;

    DirectPlan plan;
    plan.dataEnd = place->first;
    plan.entries.reserve(size_t(expected));
    bool plain = true;
    qsizetype parsed = 0;
    forEachCentralRecord(directory, [&](const char* record, QByteArrayView name) {
        const qsizetype extraSize = le16(record + 30);
        parsed += kCentralFixed + name.size() + extraSize + le16(record + 32);
        if (!plain)
            return;
        DirectEntry e;
        e.flags = le16(record + 8);
        e.method = le16(record + 10);
        e.crc = le32(record + 16);
        e.dosTime = le32(record + 12);
        const quint32 compressed = le32(record + 20);
        const quint32 unpacked = le32(record + 24);
        const quint32 local = le32(record + 42);
        if ((e.flags & (kStrongEncryptionFlag | kMaskedHeadersFlag)) ||
            (e.method != 0 && e.method != 8) || compressed == kNoSize || unpacked == kNoSize ||
            local == kNoSize) {
            plain = false;
            return;
        }
        e.compressedSize = compressed;
        e.size = unpacked;
        e.localOffset = local;
        if (!forEachExtraField(record + kCentralFixed + name.size(), extraSize,
                               [&](quint16 id, const char* data, qsizetype size) {
                                   e.centralTime = e.centralTime || isTimeField(id);
                                   if (id == 0x5455) {
                                       if (size == 0 || e.centralUtSeen)
                                           return false;
                                       e.centralUtSeen = true;
                                       if ((data[0] & 1) && size >= 5)
                                           e.centralUt = le32(data + 1);
                                   } else if (isTimeField(id) || isReshapingField(id)) {
                                       return false;
                                   }
                                   return true;
                               })) {
            plain = false;
            return;
        }
        e.rawName = name.toByteArray();
        // A name the library would cut at a zero byte, turn around ('\\'), take for the
        // metadata of a Mac file, or not read as its flag says, is left to it.
        const bool utf8 = e.flags & kUtf8Flag;
        if (e.rawName.isEmpty() || e.rawName.contains('\0') || e.rawName.contains('\\') ||
            e.rawName.startsWith("__MACOSX/")) {
            plain = false;
            return;
        }
        if (utf8) {
            QStringDecoder check(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            (void)check.decode(e.rawName);
            if (check.hasError()) {
                plain = false;
                return;
            }
        }
        // The kind of entry as the library takes it from the external attributes.
        const int host = uchar(record[5]);
        const quint32 external = le32(record + 38);
        quint32 type = 0;
        if (host == ZipArchive::HostUnix)
            type = (external >> 16) & 0170000;
        else if (host == ZipArchive::HostMsDos)
            type = (external & 0x10) ? 0040000 : 0100000;
        if (type == 0010000) // a pipe, as Info-ZIP stores what it read from one
            type = 0100000;
        const bool slash = e.rawName.endsWith('/');
        if (slash)
            type = 0040000;
        else if (type == 0)
            type = 0100000;
        if (type != 0100000 && !(type == 0040000 && slash)) {
            plain = false; // links, devices, folders without '/': refused or mended there
            return;
        }
        e.isDir = type == 0040000;
        e.name = ZipArchive::decodeEntryName(e.rawName, utf8 ? -1 : host);
        const std::optional<QString> safe = safeRelativePath(e.name);
        if (!safe || (safe->isEmpty() && !e.isDir)) {
            plain = false;
            return;
        }
        e.relative = *safe;
        plan.encrypted = plan.encrypted || (e.flags & kEncryptedFlag);
        plan.entries.push_back(std::move(e));
    });
    if (!plain || parsed != directory.size() || plan.entries.size() != size_t(expected))
        return std::nullopt;

    // Every name once, and no file where a folder is needed: then the order of the entries
    // decides nothing and they may come out in any order.
    QSet<QString> files;
    QSet<QString> folders;
    for (const DirectEntry& e : plan.entries) {
        if (e.relative.isEmpty())
            continue;
        QSet<QString>& own = e.isDir ? folders : files;
        if (files.contains(e.relative) || (!e.isDir && folders.contains(e.relative)))
            return std::nullopt;
        own.insert(e.relative);
        for (qsizetype slash = e.relative.indexOf(QLatin1Char('/')); slash > 0;
             slash = e.relative.indexOf(QLatin1Char('/'), slash + 1))
            folders.insert(e.relative.left(slash));
    }
    for (const QString& f : std::as_const(files))
        if (folders.contains(f))
            return std::nullopt;
    std::sort(
        plan.entries.begin(), plan.entries.end(),
        [](const DirectEntry& a, const DirectEntry& b) { return a.localOffset < b.localOffset; });
    // Two records of one local header: the library reads it once.
    for (size_t i = 1; i < plan.entries.size(); ++i)
        if (plan.entries[i].localOffset == plan.entries[i - 1].localOffset)
            return std::nullopt;
    return plan;
}

// The traditional PKWARE cipher.
class ZipCryptoKeys
{
public:
    explicit ZipCryptoKeys(const QByteArray& password)
    {
        for (char c : password)
            update(uchar(c));
    }
    void decrypt(char* data, qsizetype size)
    {
        for (qsizetype i = 0; i < size; ++i) {
            const quint32 t = m_keys[2] | 2;
            const uchar plain = uchar(data[i]) ^ uchar((t * (t ^ 1)) >> 8);
            data[i] = char(plain);
            update(plain);
        }
    }

private:
    void update(uchar c)
    {
        static const z_crc_t* table = get_crc_table();
        m_keys[0] = table[(m_keys[0] ^ c) & 0xff] ^ (m_keys[0] >> 8);
        m_keys[1] = (m_keys[1] + (m_keys[0] & 0xff)) * 134775813u + 1;
        m_keys[2] = table[(m_keys[2] ^ (m_keys[1] >> 24)) & 0xff] ^ (m_keys[2] >> 8);
    }
    quint32 m_keys[3] = {305419896u, 591751049u, 878082192u};
};

bool readAt(int fd, char* buffer, qint64 size, qint64 offset)
{
    while (size > 0) {
        const ssize_t n = ::pread(fd, buffer, size_t(size), off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        buffer += n;
        size -= n;
        offset += n;
    }
    return true;
}

// The local header of an entry, checked against its central record.
struct LocalHeader
{
    qint64 dataOffset = 0;
    qint64 mtime = -1;
    uchar checkByte = 0; // what the last byte of the decrypted encryption header must be
};

// Reads and checks the local header of `e`; `buffer` receives the header and as much of the
// data after it as it holds (*held bytes from the entry's start).
std::optional<LocalHeader> readLocalHeader(int fd, const DirectEntry& e, qint64 dataEnd,
                                           std::vector<char>& buffer, qint64* held)
{
    const qint64 available = dataEnd - e.localOffset;
    qint64 have = std::min<qint64>(
        {kLocalFixed + e.rawName.size() + 64 + e.compressedSize, available, qint64(buffer.size())});
    if (have < kLocalFixed + e.rawName.size() || !readAt(fd, buffer.data(), have, e.localOffset))
        return std::nullopt;
    // A longer extra block than guessed: read again, the header whole.
    const qint64 headerNeeded = kLocalFixed + le16(buffer.data() + 26) + le16(buffer.data() + 28);
    if (headerNeeded > have) {
        have =
            std::min<qint64>({headerNeeded + e.compressedSize, available, qint64(buffer.size())});
        if (have < headerNeeded || !readAt(fd, buffer.data(), have, e.localOffset))
            return std::nullopt;
    }
    const char* p = buffer.data();
    const qsizetype nameSize = le16(p + 26);
    const qsizetype extraSize = le16(p + 28);
    const quint16 flags = le16(p + 6);
    const qint64 headerSize = kLocalFixed + nameSize + extraSize;
    if (le32(p) != kLocalSignature || le16(p + 8) != e.method || nameSize != e.rawName.size() ||
        ((flags ^ e.flags) & (kEncryptedFlag | kLengthAtEndFlag | kUtf8Flag)) ||
        (flags & (kStrongEncryptionFlag | kMaskedHeadersFlag)) || headerSize > have ||
        QByteArrayView(p + kLocalFixed, nameSize) != e.rawName)
        return std::nullopt;
    // Sizes and checksum: as in the central record, or left out (data descriptor).
    const quint32 crc = le32(p + 14);
    const quint32 compressed = le32(p + 18);
    const quint32 unpacked = le32(p + 22);
    if ((crc != 0 && crc != e.crc) || (compressed != 0 && compressed != e.compressedSize) ||
        (unpacked != 0 && unpacked != e.size))
        return std::nullopt;
    LocalHeader h;
    h.dataOffset = e.localOffset + headerSize;
    if (h.dataOffset + e.compressedSize > dataEnd)
        return std::nullopt;
    h.checkByte = uchar(p[(flags & kLengthAtEndFlag) ? 11 : 17]);
    // The time: the "UT" field's when both records have the same, else the DOS time when both
    // records have the same and no time field.
    bool otherTime = false;
    bool utSeen = false;
    bool haveUt = false;
    const bool fieldsOk = forEachExtraField(p + kLocalFixed + nameSize, extraSize,
                                            [&](quint16 id, const char* data, qsizetype size) {
                                                if (isReshapingField(id))
                                                    return false;
                                                if (id == 0x5455) {
                                                    if (size == 0 || utSeen)
                                                        return false;
                                                    utSeen = true;
                                                    if ((data[0] & 1) && size >= 5) {
                                                        h.mtime = le32(data + 1);
                                                        haveUt = true;
                                                    }
                                                } else if (isTimeField(id)) {
                                                    otherTime = true;
                                                }
                                                return true;
                                            });
    // Both records give the same time, so no reading of the library's takes another; a time
    // before 1970 or after 2038 is read signed by some versions of it, unsigned by others.
    if (!fieldsOk || otherTime || le32(p + 10) != e.dosTime ||
        (haveUt ? e.centralUt != h.mtime || h.mtime > std::numeric_limits<qint32>::max()
                : e.centralTime))
        return std::nullopt;
    if (!haveUt)
        h.mtime = dosTime(le32(p + 10));
    *held = have;
    return h;
}

// True when the local header of every entry agrees with its central record.
bool localHeadersAgree(int fd, const DirectPlan& plan)
{
    std::vector<char> buffer(512);
    for (const DirectEntry& e : plan.entries) {
        qint64 held = 0;
        if (!readLocalHeader(fd, e, plan.dataEnd, buffer, &held))
            return false;
    }
    return true;
}

// The byte forms of passwords known to the reader, in the order it tries them.
using PasswordForms = QList<QByteArray>;

// The form among `forms` that passes the one-byte check of the entry's encryption header, or
// none.
std::optional<QByteArray> formPassingCheck(const PasswordForms& forms, const char* header,
                                           uchar checkByte)
{
    for (const QByteArray& form : forms) {
        char copy[kCryptHeader];
        std::memcpy(copy, header, kCryptHeader);
        ZipCryptoKeys keys(form);
        keys.decrypt(copy, kCryptHeader);
        if (uchar(copy[kCryptHeader - 1]) == checkByte)
            return form;
    }
    return std::nullopt;
}

// One thread's tools: its buffers and its inflater.
class EntryUnpacker
{
public:
    EntryUnpacker() : m_in(size_t(4 * kChunk)), m_out(size_t(kChunk))
    {
        m_ready = inflateInit2(&m_z, -MAX_WBITS) == Z_OK;
    }
    ~EntryUnpacker()
    {
        if (m_ready)
            inflateEnd(&m_z);
    }
    EntryUnpacker(const EntryUnpacker&) = delete;
    EntryUnpacker& operator=(const EntryUnpacker&) = delete;

    // Unpacks `e` into its file; false when anything is not as the records say, or the file
    // cannot be written (the file is then removed).
    bool unpack(int fd, const DirectEntry& e, qint64 dataEnd, const PasswordForms& forms)
    {
        if (!m_ready)
            return false;
        qint64 held = 0;
        const std::optional<LocalHeader> h = readLocalHeader(fd, e, dataEnd, m_in, &held);
        if (!h)
            return false;
        qint64 start = e.localOffset;               // where m_in begins in the file
        qint64 pos = h->dataOffset - e.localOffset; // in m_in
        qint64 left = e.compressedSize;             // compressed bytes not yet taken
        const qint64 end = h->dataOffset + e.compressedSize;
        std::optional<ZipCryptoKeys> keys;
        if (e.flags & kEncryptedFlag) {
            if (left < kCryptHeader || !fill(fd, &start, end, &pos, &held, kCryptHeader))
                return false;
            const std::optional<QByteArray> form =
                formPassingCheck(forms, m_in.data() + pos, h->checkByte);
            if (!form)
                return false;
            keys.emplace(*form);
            keys->decrypt(m_in.data() + pos, kCryptHeader);
            pos += kCryptHeader;
            left -= kCryptHeader;
        }
        if (e.method == 0 && left != e.size)
            return false;

        OutputFile out;
        QString why;
        if (!out.open(e.target, &why))
            return false;
        quint32 crc = quint32(crc32(0, nullptr, 0));
        qint64 written = 0;
        bool ended = e.method == 0 || left == 0;
        if (e.method == 8 && left > 0)
            inflateReset(&m_z);
        while (left > 0) {
            if (pos >= held && !fill(fd, &start, end, &pos, &held, 1))
                return false;
            const qint64 take = std::min(left, held - pos);
            char* data = m_in.data() + pos;
            if (keys)
                keys->decrypt(data, take);
            pos += take;
            left -= take;
            if (e.method == 0) {
                crc = quint32(crc32(crc, reinterpret_cast<const Bytef*>(data), uInt(take)));
                if (!out.write(data, take, &why))
                    return false;
                written += take;
                continue;
            }
            if (ended)
                return false; // bytes after the end of the deflated stream
            m_z.next_in = reinterpret_cast<Bytef*>(data);
            m_z.avail_in = uInt(take);
            do {
                m_z.next_out = reinterpret_cast<Bytef*>(m_out.data());
                m_z.avail_out = uInt(m_out.size());
                const int rc = inflate(&m_z, Z_NO_FLUSH);
                if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
                    return false;
                const qint64 n = qint64(m_out.size()) - m_z.avail_out;
                if (n > 0) {
                    written += n;
                    if (written > e.size)
                        return false;
                    crc =
                        quint32(crc32(crc, reinterpret_cast<const Bytef*>(m_out.data()), uInt(n)));
                    if (!out.write(m_out.data(), n, &why))
                        return false;
                }
                if (rc == Z_STREAM_END) {
                    ended = true;
                    if (m_z.avail_in != 0)
                        return false;
                    break;
                }
                if (rc == Z_BUF_ERROR && n == 0)
                    break;
            } while (m_z.avail_in > 0 || m_z.avail_out == 0);
        }
        if (!ended || written != e.size || crc != e.crc)
            return false;
        return out.finish(h->mtime, &why);
    }

private:
    // Makes at least `need` bytes available at *pos, reading on from the entry's data, never
    // beyond its end (`end`, an offset in the file). m_in starts at *start in the file.
    bool fill(int fd, qint64* start, qint64 end, qint64* pos, qint64* held, qint64 need)
    {
        if (*held - *pos >= need)
            return true;
        const qint64 keep = *held - *pos;
        std::memmove(m_in.data(), m_in.data() + *pos, size_t(keep));
        *start += *pos;
        *pos = 0;
        *held = keep;
        const qint64 n = std::min<qint64>(qint64(m_in.size()) - keep, end - (*start + keep));
        if (n < need - keep || !readAt(fd, m_in.data() + keep, n, *start + keep))
            return false;
        *held = keep + n;
        return true;
    }

    std::vector<char> m_in;
    std::vector<char> m_out;
    z_stream m_z{};
    bool m_ready = false;
};

// Makes the folders of entries below the base. A component that is a link (it could lead
// anywhere) or a file refuses the entry; folders found real once are not looked at again.
class FolderMaker
{
public:
    enum Result
    {
        Ready,
        Refused,
        Failed
    };
    explicit FolderMaker(QString base) : m_base(std::move(base)) {}
    const QString& base() const { return m_base; }

    Result make(const QString& relativeFolder, QString* failedPath)
    {
        QString sofar;
        for (const QString& part : relativeFolder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            sofar += (sofar.isEmpty() ? QString() : QStringLiteral("/")) + part;
            if (m_checked.contains(sofar))
                continue;
            const QString folder = m_base + QLatin1Char('/') + sofar;
            const QFileInfo fi(folder);
            if (fi.isSymLink() || (fi.exists() && !fi.isDir()))
                return Refused;
            if (!fi.exists()) {
                if (!QDir().mkdir(folder)) {
                    *failedPath = folder;
                    return Failed;
                }
                m_created << folder;
            }
            m_checked.insert(sofar);
        }
        return Ready;
    }

    // Removes the folders made here, deepest first, as far as they are empty.
    void removeMade()
    {
        for (qsizetype i = m_created.size() - 1; i >= 0; --i)
            QDir().rmdir(m_created[i]);
        m_created.clear();
        m_checked.clear();
    }

private:
    QString m_base;
    QSet<QString> m_checked;
    QStringList m_created;
};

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
    // A plain archive whose local headers all agree with its central directory is counted from
    // that directory; any other goes through the library, which checks and words what it finds.
    {
        QFile file(archivePath);
        const std::optional<DirectPlan> plan =
            file.open(QIODevice::ReadOnly) ? planDirect(file, -1) : std::nullopt;
        if (plan && localHeadersAgree(file.handle(), *plan)) {
            m_fileName = archivePath;
            m_entryCount = int(plan->entries.size());
            for (const DirectEntry& e : plan->entries)
                m_declaredSize += e.size;
            m_open = true;
            return true;
        }
    }
    ThreadCodeset codeset(true);
    ArchiveReader r;
    if (!openReader(r.a, archivePath))
        return fail(QStringLiteral("Не удалось открыть архив \"%1\": %2")
                        .arg(QDir::toNativeSeparators(archivePath), archiveText(r.a)));
    int count = 0;
    qint64 declared = 0;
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
        if (archive_entry_size_is_set(e) && archive_entry_size(e) > 0)
            declared = declared > std::numeric_limits<qint64>::max() - archive_entry_size(e)
                           ? std::numeric_limits<qint64>::max()
                           : declared + archive_entry_size(e);
    }
    m_fileName = archivePath;
    m_entryCount = count;
    m_declaredSize = declared;
    m_open = true;
    return true;
}

void ZipArchive::close()
{
    m_open = false;
    m_fileName.clear();
    m_entryCount = 0;
    m_declaredSize = 0;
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
    // What the entries declare is weighed before anything is written; each unpacking checks
    // again, entry by entry, what they declare and what they give.
    m_bound = unpackBound();
    if (m_declaredSize > m_bound.bytes)
        return failOverBound(m_bound, m_declaredSize);
    // A key that passed the one-byte check of the first encrypted entry can still be wrong
    // (one in 256); the entry's checksum then fails. The extraction starts over and asks again,
    // never offering that key a second time.
    for (;;) {
        m_keyConfirmed = false;
        ExtractResult result = extractDirect();
        if (result == ExtractResult::Unusual)
            result = extractPass();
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

    FolderMaker folders(QFileInfo(m_baseFolder).absoluteFilePath());
    const QString& base = folders.base();

    // The host system of each name without the UTF-8 flag decides its character set.
    const QHash<QByteArray, int> hosts = entryHosts(m_fileName);
    QByteArray buffer(kChunk, Qt::Uninitialized);
    int done = 0;
    // What the entries declare and what they give, against the bound.
    qint64 declared = 0;
    qint64 written = 0;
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
        const bool sizeDeclared = archive_entry_size_is_set(e);
        const qint64 entrySize = sizeDeclared ? std::max<qint64>(archive_entry_size(e), 0) : 0;
        if (entrySize > m_bound.bytes - declared) {
            failOverBound(m_bound, declared + entrySize);
            return ExtractResult::Failed;
        }
        declared += entrySize;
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
        const FolderMaker::Result made =
            rel.isEmpty() ? FolderMaker::Refused : folders.make(folder, &failedFolder);
        if (made == FolderMaker::Failed) {
            fail(QStringLiteral("Не удалось создать папку \"%1\"")
                     .arg(QDir::toNativeSeparators(failedFolder)));
            return ExtractResult::Failed;
        }
        if (made == FolderMaker::Refused) {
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
            qint64 entryWritten = 0;
            for (;;) {
                const la_ssize_t n = archive_read_data(r.a, buffer.data(), size_t(buffer.size()));
                if (n == 0)
                    break;
                // Checked before the bytes are written: an entry that gives more than it
                // declares stops here, with at most its size written, whatever the library
                // would say of it at its end (it compares only the lower 32 bits of sizes).
                if (n > 0 && sizeDeclared && n > entrySize - entryWritten) {
                    out.discard();
                    fail(QStringLiteral("Архив \"%1\" не распакован: запись \"%2\" занимает "
                                        "больше, чем указано в архиве (%3)")
                             .arg(archiveName, name, sizeText(entrySize)));
                    return ExtractResult::Failed;
                }
                if (n > 0 && n > m_bound.bytes - written) {
                    out.discard();
                    failOverBound(m_bound, -1);
                    return ExtractResult::Failed;
                }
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
                entryWritten += n;
                written += n;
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

ZipArchive::ExtractResult ZipArchive::extractDirect()
{
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly))
        return ExtractResult::Unusual;
    std::optional<DirectPlan> plan = planDirect(file, m_entryCount);
    if (!plan)
        return ExtractResult::Unusual;
    const int fd = file.handle();
    std::vector<DirectEntry>& entries = plan->entries;
    // Every entry is written up to its size at most (more fails it), so what they declare
    // bounds what is written; an archive declaring more than the bound is refused by the
    // library's pass.
    qint64 declared = 0;
    for (const DirectEntry& e : entries)
        declared += e.size;
    if (declared > m_bound.bytes)
        return ExtractResult::Unusual;

    // The password, found on the first encrypted entry as the library's pass finds it: the
    // forms of the one given beforehand, then each answer to the question.
    PasswordForms forms;
    if (plan->encrypted) {
        const auto first = std::find_if(entries.cbegin(), entries.cend(), [](const DirectEntry& e) {
            return (e.flags & kEncryptedFlag) != 0;
        });
        std::vector<char> buffer(size_t(4 * kChunk));
        qint64 held = 0;
        const std::optional<LocalHeader> h =
            readLocalHeader(fd, *first, plan->dataEnd, buffer, &held);
        const qint64 at = h ? h->dataOffset - first->localOffset : 0;
        if (!h || first->compressedSize < kCryptHeader || at + kCryptHeader > held)
            return ExtractResult::Unusual;
        const char* header = buffer.data() + at;
        if (!m_password.isEmpty())
            forms = unrejectedForms(m_password);
        std::optional<QByteArray> chosen = formPassingCheck(forms, header, h->checkByte);
        while (!chosen) {
            const char* offered = nextPassphrase();
            if (!offered) {
                const QString archiveName = QDir::toNativeSeparators(m_fileName);
                fail(m_aborted
                         ? QStringLiteral("Распаковка архива \"%1\" отменена").arg(archiveName)
                         : QStringLiteral("Неверный пароль архива \"%1\"").arg(archiveName));
                return ExtractResult::Failed;
            }
            const QByteArray form(offered);
            forms << form;
            chosen = formPassingCheck({form}, header, h->checkByte);
        }
        // The form that passed is tried first on the other entries.
        forms.removeOne(*chosen);
        forms.prepend(*chosen);
    }

    // The folders, on this thread, as the library's pass makes them. A folder entry's local
    // header is checked here (a file's by its thread): the library takes the local name.
    FolderMaker folders(QFileInfo(m_baseFolder).absoluteFilePath());
    std::vector<size_t> files;
    std::vector<char> header(512);
    for (size_t i = 0; i < entries.size(); ++i) {
        DirectEntry& e = entries[i];
        qint64 held = 0;
        if (e.isDir && !readLocalHeader(fd, e, plan->dataEnd, header, &held)) {
            folders.removeMade();
            return ExtractResult::Unusual;
        }
        if (e.relative.isEmpty())
            continue;
        const qsizetype slash = e.relative.lastIndexOf(QLatin1Char('/'));
        const QString folder =
            e.isDir ? e.relative : (slash < 0 ? QString() : e.relative.left(slash));
        QString failedFolder;
        if (folders.make(folder, &failedFolder) != FolderMaker::Ready) {
            folders.removeMade();
            return ExtractResult::Unusual;
        }
        if (!e.isDir) {
            e.target = QFile::encodeName(folders.base() + QLatin1Char('/') + e.relative);
            files.push_back(i);
        }
    }

    // The files, in runs of a few neighbours in one folder; the runs of different folders take
    // turns, so that the threads seldom wait for one another on one folder.
    constexpr size_t kRun = 16;
    std::vector<std::vector<std::vector<size_t>>> byFolder;
    QHash<QStringView, size_t> folderIndex;
    for (size_t i : files) {
        const QString& rel = entries[i].relative;
        const qsizetype slash = rel.lastIndexOf(QLatin1Char('/'));
        const QStringView folder = QStringView(rel).left(slash < 0 ? 0 : slash);
        auto it = folderIndex.constFind(folder);
        if (it == folderIndex.cend()) {
            it = folderIndex.insert(folder, byFolder.size());
            byFolder.emplace_back();
        }
        std::vector<std::vector<size_t>>& runs = byFolder[*it];
        if (runs.empty() || runs.back().size() == kRun)
            runs.emplace_back();
        runs.back().push_back(i);
    }
    std::vector<std::vector<size_t>> runs;
    for (size_t round = 0;; ++round) {
        bool any = false;
        for (auto& folderRuns : byFolder)
            if (round < folderRuns.size()) {
                runs.push_back(std::move(folderRuns[round]));
                any = true;
            }
        if (!any)
            break;
    }

    const int total = m_entryCount;
    const int made = total - int(files.size()); // folders: done already
    std::unique_ptr<std::atomic<bool>[]> finished(new std::atomic<bool>[entries.size()]);
    for (size_t i = 0; i < entries.size(); ++i)
        finished[i] = false;
    std::atomic<size_t> nextRun{0};
    std::atomic<int> done{0};
    std::atomic<bool> stop{false};
    std::atomic<bool> failed{false};
    std::mutex mutex;
    std::condition_variable wake;
    int running = 0;
    const auto unpackRuns = [&] {
        EntryUnpacker unpacker;
        for (size_t r = nextRun++; r < runs.size() && !stop; r = nextRun++)
            for (size_t i : runs[r]) {
                if (stop)
                    break;
                if (!unpacker.unpack(fd, entries[i], plan->dataEnd, forms)) {
                    failed = true;
                    stop = true;
                    break;
                }
                finished[i] = true;
                ++done;
            }
    };
    // Removes what this pass wrote before the library's pass starts over.
    const auto undo = [&] {
        for (size_t i : files)
            if (finished[i])
                ::unlink(entries[i].target.constData());
        folders.removeMade();
    };

    std::vector<std::thread> pool;
    const size_t threads =
        files.size() < 64 ? 0
                          : std::min<size_t>(std::max(2u, std::thread::hardware_concurrency()), 8);
    try {
        for (size_t t = 0; t < threads; ++t) {
            {
                const std::lock_guard<std::mutex> lock(mutex);
                ++running;
            }
            pool.emplace_back([&] {
                unpackRuns();
                const std::lock_guard<std::mutex> lock(mutex);
                --running;
                wake.notify_all();
            });
        }
    } catch (const std::system_error&) {
        // Fewer threads, or none: the others do the work, or this thread does it below.
        const std::lock_guard<std::mutex> lock(mutex);
        running = int(pool.size());
    }
    bool stopped = false; // by the progress handler
    if (pool.empty()) {
        // The entries in their order on this thread, each reported as the library's pass does.
        EntryUnpacker unpacker;
        int count = 0;
        for (size_t i = 0; i < entries.size(); ++i) {
            if (!entries[i].target.isEmpty()) {
                if (!unpacker.unpack(fd, entries[i], plan->dataEnd, forms)) {
                    failed = true;
                    break;
                }
                finished[i] = true;
            }
            if (!reportProgress(++count, total)) {
                stopped = true;
                break;
            }
        }
    } else {
        int reported = -1;
        std::unique_lock<std::mutex> lock(mutex);
        while (running > 0) {
            wake.wait_for(lock, std::chrono::milliseconds(20));
            const int now = done;
            if (now == reported || stopped)
                continue;
            reported = now;
            lock.unlock();
            if (!reportProgress(made + now, total)) {
                stopped = true;
                stop = true;
            }
            lock.lock();
        }
        lock.unlock();
        for (std::thread& t : pool)
            t.join();
    }
    if (stopped)
        return abortedByProgress();
    if (failed) {
        undo();
        return ExtractResult::Unusual;
    }
    if (!pool.empty() && !reportProgress(total, total))
        return abortedByProgress();
    if (plan->encrypted)
        m_keyConfirmed = true;
    return ExtractResult::Done;
}

ZipArchive::UnpackBound ZipArchive::unpackBound() const
{
    UnpackBound bound{std::max<qint64>(m_unpackLimit, 0), -1};
    const qint64 free = freeSpace(m_baseFolder);
    if (free >= 0) {
        const qint64 room = free - std::min(kFreeSpaceReserve, free / 2);
        if (room < bound.bytes)
            bound = {room, free};
    }
    return bound;
}

// `declared`: what the entries declare in all; -1 when what they gave passed the bound.
bool ZipArchive::failOverBound(const UnpackBound& bound, qint64 declared)
{
    QString text =
        QStringLiteral("Архив \"%1\" не распакован: ").arg(QDir::toNativeSeparators(m_fileName));
    const QString disk = QStringLiteral("на диске папки \"%1\" свободно %2, занять можно не "
                                        "больше %3")
                             .arg(QDir::toNativeSeparators(m_baseFolder), sizeText(bound.freeSpace),
                                  sizeText(bound.bytes));
    if (declared >= 0 && bound.freeSpace >= 0)
        text += QStringLiteral("его записи занимают %1, а %2").arg(sizeText(declared), disk);
    else if (declared >= 0)
        text += QStringLiteral("его записи занимают %1, а допустимо не больше %2")
                    .arg(sizeText(declared), sizeText(bound.bytes));
    else if (bound.freeSpace >= 0)
        text += QStringLiteral("его записи занимают больше, чем указано в нём, а %1").arg(disk);
    else
        text += QStringLiteral("его записи занимают больше, чем указано в нём, и больше "
                               "допустимых %1")
                    .arg(sizeText(bound.bytes));
    return fail(text);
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

    // Unbuffered: the library hands over blocks of its own, and a write cut short (a full disk)
    // is seen at once, with the system's reason.
    QSaveFile out(archivePath);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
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
    if (!writeWhole(out, closing))
        return failWrite(out.errorString());
    QString why;
    if (!syncWritten(out, &why))
        return failWrite(why);
    if (!out.commit())
        return fail(QStringLiteral("Не удалось записать архив \"%1\": %2")
                        .arg(archiveName, out.errorString()));
    return true;
}
