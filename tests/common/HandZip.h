#pragma once

// Zip archives written byte by byte, so that the sizes their headers declare may differ from what
// their entries hold, and entries of gigabytes of zeros take a few megabytes.

#include <QByteArray>
#include <QString>

#include <vector>

namespace handzip {

struct Entry
{
    QByteArray name;
    // The entry's data as it is stored: raw deflate (method 8) or the bytes themselves (0).
    QByteArray data;
    quint16 method = 8;
    quint32 crc = 0;
    // The uncompressed size both headers declare.
    quint32 size = 0;
};

// A deflated entry of `size` zero bytes with its true size and checksum: one megabyte of zeros
// is deflated once and its bytes repeated, so the archive is about a thousandth of the size.
Entry zeros(const QByteArray& name, qint64 size);

// A deflated or stored entry of the bytes, true to them.
Entry deflated(const QByteArray& name, const QByteArray& bytes);
Entry stored(const QByteArray& name, const QByteArray& bytes);

// The archive: the entries in order, made on MS-DOS, one central directory and its end record.
QByteArray archive(const std::vector<Entry>& entries);
bool write(const QString& path, const std::vector<Entry>& entries);

} // namespace handzip
