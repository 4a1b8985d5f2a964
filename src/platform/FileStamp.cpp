/*
 * Builds a BLAKE2b-256 digest and a byte count for a file or a stream of bytes, and compares that
 * stamp with the file on disk. ofBytes and ofFile both feed a Builder, which adds up size and hash
 * piece by piece. changedOnDisk settles existence and size from file metadata first, and hashes
 * the file again only when the sizes agree.
 */
#include "FileStamp.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Fast and without known collisions; the stamp tells changes apart, it guards nothing.
constexpr auto kAlgorithm = QCryptographicHash::Blake2b_256;
// The read buffer is 1 << 16 = 65536 bytes, so a large file is hashed without being held in memory
// at once.
constexpr qint64 kChunk = 1 << 16;

} // namespace

FileStamp::Builder::Builder() : m_hash(kAlgorithm) {}

void FileStamp::Builder::add(QByteArrayView bytes)
{
    m_hash.addData(bytes);
    m_size += bytes.size();
}

FileStamp FileStamp::Builder::stamp() const
{
    FileStamp s;
    s.m_exists = true;
    s.m_size = m_size;
    s.m_digest = m_hash.resultView().toByteArray();
    return s;
}

FileStamp FileStamp::ofBytes(QByteArrayView bytes)
{
    Builder b;
    b.add(bytes);
    return b.stamp();
}

FileStamp FileStamp::ofFile(const QString& path)
{
    const QFileInfo info(path);
    // The default stamp (m_exists false) stands for "nothing there", and a folder counts as
    // nothing.
    if (!info.exists() || info.isDir())
        return {};
    // This stamp has the size but an empty digest. changedOnDisk treats an empty digest as a
    // change, so the file always counts as changed.
    FileStamp unreadable;
    unreadable.m_exists = true;
    unreadable.m_size = info.size();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return unreadable;
    Builder b;
    QByteArray buffer(kChunk, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(buffer.data(), buffer.size());
        // A read error part-way drops the partial hash and returns the unreadable stamp.
        if (n < 0)
            return unreadable;
        if (n == 0)
            break;
        b.add(QByteArrayView(buffer.constData(), n));
    }
    return b.stamp();
}

bool FileStamp::changedOnDisk(const QString& path) const
{
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    // A size mismatch decides without reading the file. For example, a stamp of 100 bytes against
    // a file of 120 bytes gives true at once.
    if (!m_exists || m_digest.isEmpty() || info.isDir() || info.size() != m_size)
        return true;
    const FileStamp now = ofFile(path);
    // Two unreadable stamps of equal size would compare equal, so the empty digest of the new read
    // is tested on its own.
    return now.m_digest.isEmpty() || now != *this;
}
