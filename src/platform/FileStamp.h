#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QCryptographicHash>
#include <QString>

// What a file held when this program last read or wrote it, so that a later save can tell
// whether another program has written it since (a second designer on the same project, a
// configurator started by hand on a node file of the designer's): whether it was there, its size
// and a digest of its bytes. Times are left out on purpose: a memory stick keeps them in whole
// seconds, a network share may set them itself when the file is closed, so they tell for sure
// neither way; and a file that still holds the same bytes loses nothing when it is replaced.
class FileStamp
{
public:
    // No file was there.
    FileStamp() = default;

    // The file as it is now: none when nothing (or a folder) is there. A file that cannot be read
    // gets a stamp that no file matches.
    static FileStamp ofFile(const QString& path);
    // The bytes of a file as they were written.
    static FileStamp ofBytes(QByteArrayView bytes);

    // Whether the file at the path holds something else than this stamp says: a file where there
    // was none, another size, other bytes, or a file that cannot be read. A file removed since is
    // no change: nothing of it can be lost.
    bool changedOnDisk(const QString& path) const;

    bool exists() const { return m_exists; }
    friend bool operator==(const FileStamp&, const FileStamp&) = default;

    // Makes the stamp of a file while it is written, a piece at a time.
    class Builder
    {
    public:
        Builder();
        void add(QByteArrayView bytes);
        FileStamp stamp() const;

    private:
        QCryptographicHash m_hash;
        qint64 m_size = 0;
    };

private:
    bool m_exists = false;
    qint64 m_size = 0;
    // Empty for a file that could not be read.
    QByteArray m_digest;
};
