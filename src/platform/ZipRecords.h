#pragma once

// The records of the zip format read and mended directly: the archive library does not give the
// host system of an entry's "version made by" and writes every entry as made on Unix. Bounded
// reads of the fixed records of the central directory and the end records. Not for use outside
// the archive.

#include <QByteArray>
#include <QByteArrayView>

#include <optional>
#include <utility>

namespace zipinternal {

inline quint16 le16(const char* p)
{
    return quint16(uchar(p[0]) | uchar(p[1]) << 8);
}

inline quint32 le32(const char* p)
{
    return quint32(le16(p)) | quint32(le16(p + 2)) << 16;
}

inline quint64 le64(const char* p)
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
centralDirectoryPlace(const QByteArray& tail, qint64 tailStart, DirectoryFacts* facts = nullptr);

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

} // namespace zipinternal
