#include "ZipDirectUnpack.h"

#include "ZipArchive.h"
#include "ZipArchiveInternals.h"
#include "ZipRecords.h"

#include <QHash>
#include <QStringDecoder>

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>

using namespace zipinternal;

namespace {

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

} // namespace

namespace zipinternal {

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

} // namespace zipinternal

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
