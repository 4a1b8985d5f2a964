/*
 * Finds the central directory by searching the archive's last bytes backwards for an end record,
 * and reads the Zip64 end record instead when a locator sits right before it.
 */
#include "ZipRecords.h"

namespace zipinternal {

std::optional<std::pair<qint64, qint64>>
centralDirectoryPlace(const QByteArray& tail, qint64 tailStart, DirectoryFacts* facts)
{
    const char* data = tail.constData();
    // Scanning from the last possible start means the end record nearest the file's end wins; a
    // signature whose comment would run past the tail is skipped.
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
            // When the locator's offset misses the tail or the signature, the Zip64 record is
            // assumed to end at the locator, 56 bytes before it.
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
        // The directory must fit before its end records: a size of 100 with end records at 60
        // gives none.
        if (size < 0 || size > endOfDirectory || size > kCentralLimit)
            return std::nullopt;
        if (facts)
            *facts = found;
        return std::make_pair(endOfDirectory - size, size);
    }
    return std::nullopt;
}

} // namespace zipinternal
