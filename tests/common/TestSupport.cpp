/*
 * Shared helpers for the tests: files written and read whole or as encoded text, folder trees
 * copied and removed by the bytes of their names, fixed noise and sample contents, child programs
 * run with a time limit, and X displays that are either free or bound but silent.
 * ScopedFileSizeLimit lowers the soft file size limit for its lifetime and counts the writes
 * refused meanwhile through a process-wide counter fed by a signal handler. TempDirTest gives each
 * test a fresh folder with a non-ASCII name, removed by removeTree when the fixture ends. The
 * remaining functions look up Qt children by name and check prompt records, reporting through
 * gtest failures.
 */
#include "TestSupport.h"

#include "CodePage.h"
#include "Prompts.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QStandardPaths>
#include <QTranslator>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace testsupport {

// A file that cannot be opened reads as an empty array, the same as an empty file.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // Truncate so that shorter content fully replaces what was there before.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

bool touchAnHourLater(const QString& path)
{
    QFile f(path);
    // Opening read-write creates the file when it is missing; the modification time is set to now
    // plus 3600 seconds.
    return f.open(QIODevice::ReadWrite) && f.setFileTime(QDateTime::currentDateTime().addSecs(3600),
                                                         QFileDevice::FileModificationTime);
}

bool writeCp1251(const QString& path, const QString& text)
{
    QString t = text;
    // Endings are first reduced to "\n" so existing pairs are not doubled: "a\r\nb\nc" becomes
    // "a\nb\nc", then "a\r\nb\r\nc".
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return writeFile(path, CodePage::encode(t));
}

bool copyTree(const QString& from, const QString& to)
{
    if (!QDir().mkpath(to))
        return false;
    // Hidden and system entries are copied too; the first failing copy stops the walk and returns
    // false.
    for (const QFileInfo& e : QDir(from).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                       QDir::Hidden | QDir::System)) {
        const QString target = to + QLatin1Char('/') + e.fileName();
        if (e.isDir() ? !copyTree(e.absoluteFilePath(), target)
                      : !QFile::copy(e.absoluteFilePath(), target))
            return false;
    }
    return true;
}

QByteArray noiseBytes(int size)
{
    // A fixed seed: the same bytes in every run.
    QRandomGenerator generator(21);
    QByteArray bytes(size, '\0');
    for (char& b : bytes) {
        b = char(generator.bounded(256));
        // Every '[' becomes '(', so the noise never holds that byte; contentsWithoutSections
        // relies on this for its random entry.
        if (b == '[')
            b = '(';
    }
    return bytes;
}

QList<NamedContent> contentsWithoutSections()
{
    // Three inputs: no bytes, 4096 noise bytes, and encoded text with CRLF lines and no bracket.
    return {{"empty", QByteArray()},
            {"random bytes", noiseBytes(4096)},
            {"text without sections", CodePage::encode(QStringLiteral("Узел 5: порог 50\r\n"
                                                                      "задержка=10\r\n"))}};
}

int runProgram(const QString& program, const QStringList& args, const QString& workDir,
               QByteArray* output)
{
    QProcess p;
    p.setWorkingDirectory(workDir);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    // Waits at most 60 seconds; a program that cannot start also lands here and returns -1.
    if (!p.waitForFinished(60000))
        return -1;
    if (output)
        *output = p.readAll();
    // A crash gives -1 rather than an exit code; stdout and stderr arrive merged in the output.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

QString unusedXDisplay()
{
    // A server listens on "/tmp/.X11-unix/XN" (on Linux also on the abstract socket of that
    // name) and keeps "/tmp/.XN-lock". Where the local socket is not there, the X library tries
    // the TCP port 6000 + N on this machine: a port taken there (a silent display of a test) is a
    // server too.
    QFile table(QStringLiteral("/proc/net/unix"));
    // Lines of this table end with the socket's path, so the search below adds "\n": "X19\n" does
    // not match a line ending in "X191", and an abstract name shown with a leading '@' still
    // matches.
    const QByteArray sockets = table.open(QIODevice::ReadOnly) ? table.readAll() : QByteArray();
    QSet<int> listening;
    for (const char* tcp : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile ports(QString::fromLatin1(tcp));
        if (!ports.open(QIODevice::ReadOnly))
            continue;
        // "sl local_address rem_address st ...": the local port in hex after ":", state 0A is
        // LISTEN.
        for (const QByteArray& line : ports.readAll().split('\n')) {
            // A line such as "0: 0100007F:17AF 00000000:0000 0A" gives port 0x17AF = 6063, display
            // 63; the header line has "st" as its fourth field and is skipped.
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() > 3 && fields[3] == "0A")
                listening.insert(fields[1].mid(fields[1].lastIndexOf(':') + 1).toInt(nullptr, 16));
        }
    }
    for (int n = 191; n < 1000; ++n) {
        const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(n);
        if (QFileInfo::exists(socket) ||
            QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)) ||
            sockets.contains((socket + QLatin1Char('\n')).toLatin1()) ||
            listening.contains(6000 + n))
            continue;
        // The first display from 191 upward that shows none of the four signs; an empty string
        // when every display up to 999 is taken.
        return QStringLiteral(":%1").arg(n);
    }
    return QString();
}

SilentXDisplay::SilentXDisplay()
{
    // Display N listens on TCP port 6000 + N.
    for (int n = 191; n < 1000 && m_display.isEmpty(); ++n) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Without a socket the display stays empty.
        if (fd < 0)
            return;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(quint16(6000 + n));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(fd, 16) == 0) {
            // The socket stays open until the destructor, and nothing here accepts on it, so
            // clients connect and get no answer.
            m_fd = fd;
            // Named by address so that the X library goes over TCP to this port.
            m_display = QStringLiteral("127.0.0.1:%1").arg(n);
        } else {
            ::close(fd);
        }
    }
}

SilentXDisplay::~SilentXDisplay()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QString programErrorText(int code)
{
    const QString text = qt_error_string(code);
    QTranslator russian;
    // Without the Russian qtbase translation the untranslated text is returned.
    if (!russian.load(QLocale(QLocale::Russian, QLocale::Russia), "qtbase", "_",
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return text;
    // Qt translates only the reasons it words itself; the others are the system's own.
    const QString translated = russian.translate("QIODevice", text.toUtf8().constData());
    // An empty translation means the text has no entry, so the original is kept.
    return translated.isEmpty() ? text : translated;
}

QString xmllint(const QString& file, const QStringList& options)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    if (program.isEmpty())
        return QStringLiteral("xmllint is missing (tools/install-deps installs it)");
    QByteArray output;
    // --nonet keeps xmllint off the network; extra options go before the file, and the run is in
    // the temporary folder.
    const int code = runProgram(program,
                                QStringList{QStringLiteral("--noout"), QStringLiteral("--nonet")} +
                                    options + QStringList{file},
                                QDir::tempPath(), &output);
    // The HTML reader ends with 0 after errors it recovered from: with --noout, anything said is a
    // complaint.
    if (code == 0 && output.trimmed().isEmpty())
        return QString();
    // An empty string means the file passed; otherwise the complaint text, or the exit code when
    // nothing was printed.
    return output.isEmpty() ? QStringLiteral("xmllint ended with %1").arg(code)
                            : QString::fromLocal8Bit(output);
}

namespace {

// Shared by every ScopedFileSizeLimit; atomic because the signal handler changes it.
std::atomic<int> refusedBySizeLimit{0};

// C linkage to serve as a signal handler; it only bumps the atomic counter.
extern "C" void countSizeLimitRefusal(int)
{
    ++refusedBySizeLimit;
}

} // namespace

ScopedFileSizeLimit::ScopedFileSizeLimit(qint64 bytes, Refusals refusals)
{
    rlimit r{};
    getrlimit(RLIMIT_FSIZE, &r);
    m_oldSoft = qint64(r.rlim_cur);
    // The refused write fails (EFBIG) whether the signal is ignored or caught.
    struct sigaction action = {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    action.sa_handler = refusals == Refusals::Counted ? countSizeLimitRefusal : SIG_IGN;
    // Installed before the limit drops, because the default action of SIGXFSZ ends the process at
    // the first refused write.
    sigaction(SIGXFSZ, &action, &m_oldAction);
    // The baseline that refusedWrites subtracts, so refusals before this object are not counted.
    m_refusedBefore = refusedBySizeLimit;
    // Only the soft limit changes; the hard limit read above is written back as it was.
    r.rlim_cur = rlim_t(bytes);
    setrlimit(RLIMIT_FSIZE, &r);
}

ScopedFileSizeLimit::~ScopedFileSizeLimit()
{
    rlimit r{};
    getrlimit(RLIMIT_FSIZE, &r);
    // The limit is restored before the old signal action, so no refused write can meet the default
    // action while the limit is still low.
    r.rlim_cur = rlim_t(m_oldSoft);
    setrlimit(RLIMIT_FSIZE, &r);
    sigaction(SIGXFSZ, &m_oldAction, nullptr);
}

int ScopedFileSizeLimit::refusedWrites() const
{
    return refusedBySizeLimit - m_refusedBefore;
}

namespace {

// Empties the folder open as `fd` (which it closes), entry by entry by the bytes of their names.
bool emptyFolder(int fd)
{
    // After fdopendir the stream owns the descriptor and closedir closes it; only on failure is it
    // closed here.
    DIR* folder = ::fdopendir(fd);
    if (!folder) {
        ::close(fd);
        return false;
    }
    bool ok = true;
    // Names are gathered before anything is removed, so unlinking does not disturb the directory
    // stream being read.
    std::vector<QByteArray> names;
    while (const dirent* entry = ::readdir(folder)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.push_back(name);
    }
    for (const QByteArray& name : names) {
        struct stat st = {};
        // Without following links, so a link to a folder is removed as a link and its target is
        // left alone.
        if (::fstatat(fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = false;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            // A folder left read-only (as Info-ZIP stored it) is opened up to be emptied.
            if ((st.st_mode & S_IRWXU) != S_IRWXU)
                ::fchmodat(fd, name.constData(), st.st_mode | S_IRWXU, 0);
            const int child =
                ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            // ok is placed last so that a failure earlier on does not skip emptying the rest.
            ok = child >= 0 && emptyFolder(child) && ok;
            ok = ::unlinkat(fd, name.constData(), AT_REMOVEDIR) == 0 && ok;
        } else {
            ok = ::unlinkat(fd, name.constData(), 0) == 0 && ok;
        }
    }
    ::closedir(folder);
    return ok;
}

} // namespace

bool removeTree(const QString& path)
{
    const QByteArray bytes = QFile::encodeName(path);
    struct stat st = {};
    if (::lstat(bytes.constData(), &st) != 0)
        return errno == ENOENT;
    // Anything but a folder, links included, is simply unlinked.
    if (!S_ISDIR(st.st_mode))
        return ::unlink(bytes.constData()) == 0;
    if ((st.st_mode & S_IRWXU) != S_IRWXU)
        ::chmod(bytes.constData(), st.st_mode | S_IRWXU);
    const int fd = ::open(bytes.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const bool emptied = fd >= 0 && emptyFolder(fd);
    // rmdir is tried even when emptying failed; true only when both succeed.
    return ::rmdir(bytes.constData()) == 0 && emptied;
}

TempDirTest::~TempDirTest()
{
    if (m_dir && m_dir->isValid()) {
        // A tree that cannot be removed fails the test, naming the path.
        EXPECT_TRUE(removeTree(m_dir->path())) << m_dir->path().toStdString();
    }
}

void TempDirTest::SetUp()
{
    // The Cyrillic part puts a non-ASCII name into every test's paths.
    m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() +
                                            QStringLiteral("/nodi test Проба XXXXXX"));
    ASSERT_TRUE(m_dir->isValid());
    // Removed by the bytes of the names in the end (QDir would miss names not in the locale's
    // encoding).
    m_dir->setAutoRemove(false);
    // Ends with '/', so a test appends bare file names to it.
    m_path = m_dir->path() + QLatin1Char('/');
}

QStringList childNames(QObject* parent)
{
    QStringList names;
    // Searches all descendants, not only direct children; unnamed objects are left out and the
    // list is sorted so failure messages are stable.
    for (QObject* o : parent->findChildren<QObject*>())
        if (!o->objectName().isEmpty())
            names << o->objectName();
    names.sort();
    return names;
}

QObject* findChildNamed(QObject* parent, const QString& name)
{
    if (!parent) {
        ADD_FAILURE() << "no parent to look for " << name.toStdString();
        return nullptr;
    }
    QObject* o = parent->findChild<QObject*>(name);
    if (!o)
        ADD_FAILURE() << "no child named " << name.toStdString() << "; the children are: "
                      << childNames(parent).join(QStringLiteral(", ")).toStdString();
    // Null with a gtest failure that lists the children's names, so a misspelt name shows what
    // exists.
    return o;
}

::testing::AssertionResult flashedThenShown(const ScriptedPrompts& prompts, const QString& text)
{
    // Passes when the first two records are an alert with empty text and then an error with
    // Prompts::errorText(text); later records are ignored, and fewer than two fail.
    QStringList records;
    for (const ScriptedPrompts::Record& r : prompts.records)
        records << r.kind + QLatin1Char(' ') + r.text;
    const QStringList expected{QStringLiteral("alert "),
                               QStringLiteral("error ") + Prompts::errorText(text)};
    if (records.mid(0, 2) == expected)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "records: " << records.join(QStringLiteral(" | ")).toStdString();
}

} // namespace testsupport
