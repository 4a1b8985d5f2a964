#pragma once

// An archive of plain entries (stored or deflated files and folders, ZipCrypto or no encryption,
// no Zip64 entry, nothing the archive library would refuse or read another way) is unpacked
// straight from its central directory: each entry is located, read with pread, decrypted,
// inflated with zlib and checked against its size and CRC on one of several threads, every
// thread into files of its own. Anything out of the ordinary, and any failure, leaves the
// archive to the archive library's single pass, which then decides and words the outcome.
// Not for use outside the archive.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <optional>
#include <vector>

namespace zipinternal {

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
std::optional<DirectPlan> planDirect(QFile& file, int expected);

// True when the local header of every entry agrees with its central record.
bool localHeadersAgree(int fd, const DirectPlan& plan);

} // namespace zipinternal
