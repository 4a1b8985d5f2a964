#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <QStringList>

#include <atomic>
#include <thread>

class PendingSyncs;

// The system's reason for an error number, worded as Qt words the errors of files ("No space
// left on device"; in Russian where the program has installed Qt's Russian texts), so that a full
// disk reads the same wherever it is found.
QString systemErrorText(int code);

// The text of a file that could not be written ("Не удалось записать файл ...") or, with
// `created` false, not even made ("Не удалось создать файл ..."), with the system's reason.
QString fileWriteError(const QString& path, const QString& why, bool created = true);

// Writes a whole file through QSaveFile (write, sync, rename, sync of the folder): a failed or
// interrupted write leaves the old file whole. False with an error text that names the file and the
// reason the system gives (a full disk: "No space left on device"). Permissions, when given, are
// the file's before it takes its name, so the file under its name is always whole and ready.
bool writeFileAtomic(const QString& path, const QByteArray& bytes, QString* error = nullptr,
                     QFileDevice::Permissions permissions = {});
// The same with the bytes of an open device, read to its end a piece at a time (a file too big
// to hold in memory twice).
bool writeFileAtomic(const QString& path, QIODevice& source, QString* error = nullptr,
                     QFileDevice::Permissions permissions = {});

// Writes a new file that must not exist yet, in full under a temporary name in its folder, then
// given its name only where there is none (so that a kill leaves no part of it under that name,
// and no other file is ever replaced). Synced before it takes its name and its folder after, or,
// with pending syncs given, left to them. False with the system's reason; `existed` tells whether
// the name was taken, `created` whether the file could be made at all (so that a caller names the
// failure of its making apart from that of its writing).
bool writeNewFile(const QString& path, const QByteArray& bytes, QString* why = nullptr,
                  bool* existed = nullptr, PendingSyncs* syncs = nullptr, bool* created = nullptr);

// Writes the bytes whole to a file opened without Qt's buffer (QIODevice::Unbuffered). Qt gives a
// write that the system cuts short (a disk filling up) no reason, so the rest is written again:
// when that fails, the file's errorString() holds the system's reason.
bool writeWhole(QFileDevice& file, const char* data, qint64 size);
inline bool writeWhole(QFileDevice& file, const QByteArray& bytes)
{
    return writeWhole(file, bytes.constData(), bytes.size());
}

// Makes what was written to the open file durable. False with the system's reason: some file
// systems (network ones, copy-on-write ones near full) tell of a full disk only here, and
// QSaveFile::commit() does not look at the outcome of its own sync. A file that cannot be synced
// at all (not a disk file) passes.
bool syncWritten(QFileDevice& file, QString* why);

// The files one command writes without syncing each as it goes (copies made one after another),
// synced together before the command reports its end, with the names of the folders that took
// them: the file system that holds them is synced once (syncfs), which costs one flush where a
// sync of each file costs one each. It also reports a failed write-back of any of them (a full
// disk, an I/O error). A file removed again since is left out.
class PendingSyncs
{
public:
    PendingSyncs() = default;
    // Waits for a write-ahead still running.
    ~PendingSyncs();
    PendingSyncs(const PendingSyncs&) = delete;
    PendingSyncs& operator=(const PendingSyncs&) = delete;

    // A file written, or a folder made (synced with the folder that holds it).
    void add(const QString& path);
    bool isEmpty() const { return m_files.isEmpty(); }
    // Starts writing what is pending to the disk on a thread of its own while the command goes on
    // (the node files made so far, while the next requests are on the line), so that the sync at
    // the end has less left to wait for. Only that sync makes the files durable and tells a
    // failure. Nothing when one is still running.
    void writeAhead();
    // False with the text of a file or folder on a file system that could not be synced ("Не
    // удалось записать файл ..." with the system's reason); the other file systems are still
    // synced. Nothing is pending afterwards, either way.
    bool sync(QString* error = nullptr);

private:
    void waitForWriteAhead();

    QStringList m_files;
    // A descriptor on the file system of the first file, opened when it was added: its sync at
    // the end tells every write-back that failed since, whoever else has seen the failure (a
    // write-ahead's own sync).
    int m_first = -1;
    quint64 m_firstDevice = 0;
    std::thread m_ahead;
    std::atomic<bool> m_aheadDone{true};
};
