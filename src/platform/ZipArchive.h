#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class FileStamp;
struct archive;
struct archive_entry;

// A zip archive of a whole folder: read and unpacked into a base folder, or packed from it.
// Entries may be protected with the traditional PKWARE (ZipCrypto) password, the kind that older
// Windows zip code reads and writes. No exceptions: operations return success, and errorString()
// tells what failed.
//
// Names inside the archive use '/' separators. They are written in code page 1251 without the
// UTF-8 flag: the form older Windows zip code writes and reads, so archives go back and forth
// with it unchanged. Info-ZIP unzip extracts every entry of such an archive byte for byte, but
// makes its own file names from the code page 1251 bytes (it takes them for an MS-DOS code page).
// Info-ZIP's Unicode path field would mend those names, but unzip refuses ("possible zip bomb")
// archives whose entries carry both that field and data descriptors, as ours do, so it is not
// written. A name with a character that code page 1251 has no form for is written in UTF-8 with
// the language-encoding flag instead, so no name is ever lost. Every entry is written as made on
// MS-DOS (the host in "version made by"), as older Windows zip code writes them. When reading, a
// name with the flag is UTF-8; a name without it is code page 1251 when the entry was made on
// MS-DOS or Windows (hosts 0, 10, 11 and 14), even where its bytes happen to be valid UTF-8
// ("В№1.txt" is C2 B9 ...). From other hosts, Unix above all, it is UTF-8 when its bytes are
// valid UTF-8 with at least one byte beyond ASCII (Info-ZIP zip on Linux writes UTF-8 names
// without the flag), otherwise code page 1251. So names keep their bytes through an unpacking and
// a packing. Passwords are written in code page 1251 and tried in code page 1251 and in UTF-8
// when read.
//
// Unpacking never writes outside the base folder: entries with absolute names, drive letters or
// ".." components are refused, and no symbolic or hard link is ever created. Only stored and
// deflated entries are read (what the designer and common zip tools write); an archive with an
// entry compressed any other way (bzip2, LZMA, XZ, PPMd...) or encrypted with WinZip AES is refused
// by open(), naming the method, before any decoder sees it. A damaged or
// truncated archive is a failed extraction. So is an archive that would unpack into more bytes
// than the unpack limit allows or the base folder's disk has room for (see extractAll()): a
// deflated entry of zeros shrinks a thousandfold, so a file of a few megabytes may hold
// gigabytes. Packing writes a temporary file beside the target and
// renames it over the target only once it is complete, so a failure leaves the old archive whole.
class ZipArchive
{
public:
    // Called after each entry with the overall percentage (0..100); returning false aborts.
    using ProgressHandler = std::function<bool(int percent)>;
    // Called when an entry needs a password that the archive does not have yet, or when the one
    // it has was wrong (password() is then not empty). Returns false to cancel; otherwise sets
    // *password to the answer, which the archive keeps as its password.
    using PasswordHandler = std::function<bool(QString* password)>;

    ZipArchive();
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // Opens an existing archive for reading and counts its entries.
    bool open(const QString& archivePath);
    // Forgets the archive opened; keeps the base folder, password and handlers.
    void close();
    bool isOpen() const { return m_open; }
    QString fileName() const { return m_fileName; }
    // Number of entries (files and folders) of the open archive.
    int entryCount() const { return m_entryCount; }

    // The folder that entries are unpacked into and packed from (native path).
    void setBaseFolder(const QString& folder) { m_baseFolder = folder; }
    QString baseFolder() const { return m_baseFolder; }

    // The password for reading and writing; empty: none. Written in code page 1251.
    void setPassword(const QString& password) { m_password = password; }
    QString password() const { return m_password; }
    // How often one extraction asks for a password at most.
    void setPasswordRetries(int retries) { m_passwordRetries = retries; }
    int passwordRetries() const { return m_passwordRetries; }

    void setProgressHandler(ProgressHandler handler) { m_progress = std::move(handler); }
    void setPasswordHandler(PasswordHandler handler) { m_needPassword = std::move(handler); }

    // Unpacks every entry of the open archive into the base folder with its folder path,
    // replacing files of the same name. Entries that are refused (unsafe names, links, devices)
    // are left out and named in refusedEntries(); the extraction then fails after unpacking the
    // others. A wrong password is asked again up to passwordRetries() times.
    // The bytes written are bounded by the unpack limit and by the free space of the base
    // folder's disk less a reserve: an archive whose entries declare more fails before anything
    // is written, and one whose entries give more than they declare (an entry larger than its
    // size, or more than the bound in all) fails as soon as the bound is passed, the file being
    // written removed.
    bool extractAll();

    // The most bytes one extraction may write, all entries together. No project comes near the
    // default: its node and index files take kilobytes each (tens of megabytes for the largest
    // installations), its plan pictures are read only up to Qt's image allocation limit of
    // 256 MB each, and its sounds take megabytes. An archive asking for more is no project.
    static constexpr qint64 DefaultUnpackLimit = qint64(2) * 1024 * 1024 * 1024;
    void setUnpackLimit(qint64 bytes) { m_unpackLimit = bytes; }
    qint64 unpackLimit() const { return m_unpackLimit; }
    QStringList refusedEntries() const { return m_refused; }

    // Whether a file or folder under the base folder is packed, by its path relative to the
    // base folder ('/' separators, no trailing '/'); a folder left out is left out whole.
    using PackFilter = std::function<bool(const QString& relative, bool isFolder)>;
    // Packs every file and folder under the base folder (hidden ones included; symbolic links
    // are not followed and not stored) into a new archive at archivePath, entries named by their
    // path relative to the base folder, folders included; with a filter, only what it passes.
    // Protected when a password is set. `beforeReplace`, when given, is called once the archive
    // is complete and on the disk, just before it takes its name: false leaves whatever is there
    // as it was, and the pack fails with aborted() set and no error text. `written`, when given,
    // gets the stamp of the archive written, from its bytes as they went to the disk.
    bool packFolder(const QString& archivePath, const PackFilter& packs = {},
                    const std::function<bool()>& beforeReplace = {}, FileStamp* written = nullptr);

    // True when the last operation stopped because the password question was cancelled or the
    // progress handler asked to abort.
    bool aborted() const { return m_aborted; }
    QString errorString() const { return m_error; }

    // Host systems of an entry's "version made by" whose names without the UTF-8 flag are in
    // the Windows code page.
    enum Host
    {
        HostMsDos = 0,
        HostWindowsNtfs = 10,
        HostNtfs = 11, // as Info-ZIP numbers it
        HostVfat = 14,
        HostUnix = 3,
    };
    // The text of an entry name as the reader gives it (see above): the raw bytes of a name
    // without the UTF-8 flag and the host that made the entry (-1: not known, guessed as for
    // Unix).
    static QString decodeEntryName(const QByteArray& raw, int host = -1);

private:
    enum class ExtractResult
    {
        Done,
        Failed,
        WrongKey,
        Unusual // not for the direct unpacking: the library's pass decides
    };
    // Unpacks a plain archive on several threads (see ZipDirectUnpack.h).
    ExtractResult extractDirect();
    ExtractResult extractPass();
    ExtractResult abortedByProgress();
    // The bound of the extraction starting now (see extractAll()) and the refusal that names it.
    struct UnpackBound
    {
        qint64 bytes = 0;
        qint64 freeSpace = -1; // the disk's free space when it is what bounds, else -1
    };
    UnpackBound unpackBound() const;
    bool failOverBound(const UnpackBound& bound, qint64 declared);
    static const char* passphraseCallback(archive* a, void* self);
    const char* nextPassphrase();
    bool fail(const QString& text);
    static QString unsupportedMethod(const QString& archivePath, archive_entry* e,
                                     const QString& method);
    bool reportProgress(int done, int total);

    QString m_fileName;
    QString m_baseFolder;
    QString m_password;
    QString m_error;
    QStringList m_refused;
    ProgressHandler m_progress;
    PasswordHandler m_needPassword;
    int m_passwordRetries = 3;
    int m_entryCount = 0;
    qint64 m_declaredSize = 0;
    qint64 m_unpackLimit = DefaultUnpackLimit;
    UnpackBound m_bound; // of the extraction running
    int m_asked = 0;
    bool m_open = false;
    bool m_aborted = false;
    bool m_exhausted = false;
    // An encrypted entry has been read whole with the current password.
    bool m_keyConfirmed = false;
    QSet<QByteArray> m_rejectedForms; // byte forms of passwords proven wrong by a checksum
    QList<QByteArray> unrejectedForms(const QString& password) const;
    // Password forms still to offer to the reader before asking again (code page 1251 first,
    // then UTF-8, as Info-ZIP on Linux takes the password's bytes as typed).
    QList<QByteArray> m_pendingForms;
    QByteArray m_offered;
};
