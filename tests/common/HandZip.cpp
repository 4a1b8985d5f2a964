/*
 * Builds zip archives in memory byte by byte, so a test can make an entry's declared uncompressed
 * size differ from its data and can hold huge runs of zeros in little space. The entry makers fill
 * an Entry with its stored bytes, method, checksum and declared size. archive lays the entries out
 * as local records with their data, then a central directory that points back to each record's
 * offset, then the end record. write saves that result to a file, and every multi-byte field goes
 * out little-endian through put16 and put32.
 */
#include "HandZip.h"

#include <QFile>

#include <zlib.h>

namespace handzip {

namespace {

// Low byte first: 0x1234 appends 0x34 then 0x12, and any bits above the low 16 are dropped.
void put16(QByteArray& out, quint32 v)
{
    out.append(char(v & 0xff));
    out.append(char((v >> 8) & 0xff));
}

// Low half first, so 0x00010002 appends the bytes 02 00 01 00.
void put32(QByteArray& out, quint32 v)
{
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

// Raw deflate of the bytes ending with a full flush: a run of blocks on a byte boundary that
// refers to nothing before it, so that copies of it may follow one another.
QByteArray flushedDeflate(const QByteArray& bytes, int flush)
{
    z_stream z{};
    // Negative window bits give raw deflate with no zlib header or trailer, the form a zip entry
    // stores.
    deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    // deflateBound plus some slack sizes the buffer for the whole output, so the single deflate
    // call below can finish in one pass; the unused tail is cut off after it.
    QByteArray out(int(deflateBound(&z, uLong(bytes.size())) + 64), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    z.avail_in = uInt(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    // Z_FINISH ends the stream with a final block; Z_FULL_FLUSH leaves it open on a byte boundary
    // with the dictionary reset, so another run can follow.
    deflate(&z, flush);
    out.resize(out.size() - int(z.avail_out));
    deflateEnd(&z);
    return out;
}

quint32 crcOf(const QByteArray& bytes)
{
    return quint32(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.constData()),
                         uInt(bytes.size())));
}

} // namespace

Entry zeros(const QByteArray& name, qint64 size)
{
    constexpr qint64 kPiece = 1 << 20;
    const QByteArray piece(kPiece, '\0');
    // With the full flush each copy decodes on its own: 2.5 MiB of zeros becomes two copies of
    // this, the 0.5 MiB rest deflated once, then the empty final block.
    const QByteArray pieceDeflated = flushedDeflate(piece, Z_FULL_FLUSH);
    const quint32 pieceCrc = crcOf(piece);
    Entry e;
    e.name = name;
    e.size = quint32(size);
    // The checksum of no bytes, which crc32_combine extends by each piece's checksum and length in
    // turn.
    e.crc = quint32(crc32(0, nullptr, 0));
    for (qint64 left = size / kPiece; left > 0; --left) {
        e.data += pieceDeflated;
        e.crc = quint32(crc32_combine(e.crc, pieceCrc, kPiece));
    }
    const QByteArray rest(int(size % kPiece), '\0');
    if (!rest.isEmpty()) {
        e.data += flushedDeflate(rest, Z_FULL_FLUSH);
        e.crc = quint32(crc32_combine(e.crc, crcOf(rest), z_off_t(rest.size())));
    }
    // The last block, empty.
    e.data += flushedDeflate(QByteArray(), Z_FINISH);
    return e;
}

Entry deflated(const QByteArray& name, const QByteArray& bytes)
{
    return Entry{name, flushedDeflate(bytes, Z_FINISH), 8, crcOf(bytes), quint32(bytes.size())};
}

Entry stored(const QByteArray& name, const QByteArray& bytes)
{
    return Entry{name, bytes, 0, crcOf(bytes), quint32(bytes.size())};
}

QByteArray archive(const std::vector<Entry>& entries)
{
    constexpr quint32 kTime = 0;
    constexpr quint32 kDate = ((2024 - 1980) << 9) | (1 << 5) | 1;
    QByteArray out;
    QByteArray central;
    // The fields from "version needed" to the length of the name, alike in both records.
    const auto shared = [](QByteArray& record, const Entry& e) {
        put16(record, 20);
        put16(record, 0);
        put16(record, e.method);
        put16(record, kTime);
        put16(record, kDate);
        put32(record, e.crc);
        // The compressed size is the data's real length, but the uncompressed size is e.size as
        // given, so an entry changed after it was made declares what its data does not hold.
        put32(record, quint32(e.data.size()));
        put32(record, e.size);
        put16(record, quint32(e.name.size()));
    };
    for (const Entry& e : entries) {
        // Taken before the local record is written, so the central record can point at where it
        // starts.
        const quint32 offset = quint32(out.size());
        put32(out, 0x04034b50);
        shared(out, e);
        // The local record has no extra field.
        put16(out, 0);
        out += e.name;
        out += e.data;

        put32(central, 0x02014b50);
        put16(central, 20); // made on MS-DOS
        shared(central, e);
        // The extra, comment, disk and internal-attribute fields, all zero.
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        // A name ending with '/' gets the folder bit of the MS-DOS attributes.
        put32(central, e.name.endsWith('/') ? 0x10 : 0);
        put32(central, offset);
        central += e.name;
    }
    const quint32 centralOffset = quint32(out.size());
    out += central;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    // The count on this disk and the total are the same, as the archive has one disk.
    put16(out, quint32(entries.size()));
    put16(out, quint32(entries.size()));
    put32(out, quint32(central.size()));
    put32(out, centralOffset);
    put16(out, 0);
    return out;
}

bool write(const QString& path, const std::vector<Entry>& entries)
{
    QFile f(path);
    const QByteArray bytes = archive(entries);
    // False when the file cannot be opened or takes fewer bytes than the archive holds.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace handzip
