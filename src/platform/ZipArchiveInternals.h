#pragma once

// What the archive's files share (ZipArchive.cpp, the two unpackers and the packer): the thread's
// locale around the archive library, the library's reader and writer, the checks of entry names
// and methods, the file that an unpacking writes, the folders it makes and the bound it keeps to.
// Not for use outside the archive.

#include "CodePage.h"
#include "SafeWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <locale.h>
#include <optional>
#include <sys/stat.h> // futimens
#include <unistd.h>

namespace zipinternal {

constexpr qsizetype kChunk = 64 * 1024;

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

QString archiveText(archive* a);

// --- The bound of every unpacking ----------------------------------------------------------------
// The library's pass and the unpacking on several threads weigh what they write against it (see
// ZipArchive::extractAll()).

// A size as the messages give it.
QString sizeText(qint64 bytes);

// What an extraction leaves free on the disk of the base folder: a reserve of 64 MB, or half of
// what is free on a disk with less than 128 MB, so that the project's own files (its index, the
// temporary archive of the next save) and the rest of the system still find room, while a small
// project still opens on a nearly full disk.
constexpr qint64 kFreeSpaceReserve = 64 * 1024 * 1024;

// The bytes free for an unprivileged user on the disk of the folder; -1 when not known.
qint64 freeSpace(const QString& folder);

// The relative path of an entry inside the base folder with '/' separators ("" for the base
// folder itself, as in "./"), or nothing when the name must not be extracted: absolute, with a
// drive letter, climbing out with "..", or ending in a "." that names a folder without the
// closing '/' ("." or "Plans/./."). Both separators count, since older Windows zip code may store
// '\'.
std::optional<QString> safeRelativePath(const QString& name);

// The byte forms of a password to try: code page 1251 (what older Windows zip code uses), then
// UTF-8 when it differs (what Info-ZIP on Linux takes from a UTF-8 terminal).
QList<QByteArray> passwordForms(const QString& password);

struct ArchiveReader
{
    archive* a = archive_read_new();
    ~ArchiveReader() { archive_read_free(a); }
};

struct ArchiveWriter
{
    archive* a = archive_write_new();
    // A writer that failed part-way is closed before it is freed: after a fatal error the
    // library's free skips the close, which is what frees the writer's output buffer. Its output
    // refuses what the close would still write by then.
    ~ArchiveWriter()
    {
        archive_write_close(a);
        archive_write_free(a);
    }
};

struct ArchiveEntry
{
    archive_entry* e = archive_entry_new();
    ~ArchiveEntry() { archive_entry_free(e); }
};

// Opens a zip archive with the reader that works from the central directory, so an archive
// whose end is missing fails here, before anything is unpacked.
bool openReader(archive* a, const QString& path);
// What the open says when openReader() failed: the system's reason when the file cannot be
// read, else that it is damaged, as any other damaged archive (the reader recognises no zip
// archive without its end: a file cut short, or no archive at all).
QString openFailure(const QString& path);

// The compression method of the entry whose header was read last, as the reader names it in the
// entry's format name ("ZIP 2.0 (deflation)"); empty when it gives none.
QString entryMethod(archive* a);

// Project archives hold stored and deflated entries only: what the designer and common zip tools
// write. Other methods are refused before any decoder is set up for them, since some (LZMA, PPMd,
// XZ) take the size of their dictionary from the archive and allocate it whole, gigabytes for a
// hostile entry of a hundred bytes. WinZip AES is refused too: it hides the entry's real method.
bool isAcceptedMethod(const QString& method);

bool isAscii(const QByteArray& bytes);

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
    // A base folder given with a trailing '/' names its files with one '/' all the same.
    explicit FolderMaker(const QString& base) : m_base(QDir::cleanPath(base)) {}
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

} // namespace zipinternal
