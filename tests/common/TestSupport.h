#pragma once

// Helpers shared by every test suite.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <csignal>

class ScriptedPrompts;

// Set where the build has AddressSanitizer (gcc says so with __SANITIZE_ADDRESS__, clang through
// __has_feature): tests that a sanitizer cannot run as written skip those cases and say why.
#if defined(__SANITIZE_ADDRESS__)
#define NODI_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NODI_SANITIZED 1
#endif
#endif

namespace testsupport {

// tests/data of this repository.
inline QString dataDir()
{
    return QStringLiteral(TEST_DATA_DIR);
}
inline QString dataFile(const QString& name)
{
    return dataDir() + QLatin1Char('/') + name;
}

// Reads and writes whole files.
QByteArray readFile(const QString& path);
bool writeFile(const QString& path, const QByteArray& bytes);
// Text written in code page 1251 with CRLF line ends ("\n" in the text becomes "\r\n").
bool writeCp1251(const QString& path, const QString& text);
// Copies a folder with everything in it, hidden files included, into a folder made for it.
bool copyTree(const QString& from, const QString& to);
// Sets a file's modification time an hour ahead of now, its bytes untouched.
bool touchAnHourLater(const QString& path);

// The same bytes of noise in every run, without a '[' (so without anything an INI reader could
// take for a section).
QByteArray noiseBytes(int size);

// What a user may name in place of a node parameter file that holds no section at all: an empty
// file, noise and a text without sections.
struct NamedContent
{
    const char* what;
    QByteArray bytes;
};
QList<NamedContent> contentsWithoutSections();

// Whether the prompts' first records are the flash of the task-bar button and then the error box
// with the text (as every error box gives it): what a failure the user did not watch for shows.
::testing::AssertionResult flashedThenShown(const ScriptedPrompts& prompts, const QString& text);

// Runs a program in a folder and waits for it (up to a minute); gives its exit code, -1 when it
// could not run or did not end. The output (standard output and error together) on request.
int runProgram(const QString& program, const QStringList& args, const QString& workDir,
               QByteArray* output = nullptr);

// An X display number that no server on this machine uses (no socket, no lock file, no TCP port
// listened on), as ":N"; a program given it as DISPLAY finds no server behind it.
QString unusedXDisplay();

// An X display that accepts connections and never answers them, as a broken "ssh -X" session
// leaves one: a port on the loopback whose connections are taken and never served. display() is
// "127.0.0.1:N"; empty when no port was free.
class SilentXDisplay
{
public:
    SilentXDisplay();
    ~SilentXDisplay();
    SilentXDisplay(const SilentXDisplay&) = delete;
    SilentXDisplay& operator=(const SilentXDisplay&) = delete;
    QString display() const { return m_display; }

private:
    int m_fd = -1;
    QString m_display;
};

// xmllint's judgement of a file with the options given ("--valid": against its document type from
// the local catalogue; "--html": read as HTML), never from the network. Empty when it passes
// (ends with 0 without a word), else what xmllint said.
QString xmllint(const QString& file, const QStringList& options);

// The system's reason for an error number as the programs word it: Qt's words, in Russian where
// Qt's Russian texts are there for a program to install (a full disk: "No space left on device"
// or its Russian form).
QString programErrorText(int code);

// Limits the size of every file this process writes (RLIMIT_FSIZE) while it lives, so a test can
// make a write fail part-way, as on a full disk, also when it runs as root. Counted: the writes
// that the limit refused are counted (refusedWrites()), so that a test sees whether anything
// tried to write past the limit, also where the writer went on another way after the refusal.
// Only for this process then: a program started meanwhile would die of the signal.
class ScopedFileSizeLimit
{
public:
    enum class Refusals
    {
        Ignored,
        Counted
    };
    explicit ScopedFileSizeLimit(qint64 bytes, Refusals refusals = Refusals::Ignored);
    ~ScopedFileSizeLimit();
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;
    int refusedWrites() const;

private:
    qint64 m_oldSoft = -1;
    struct sigaction m_oldAction = {};
    int m_refusedBefore = 0;
};

// Removes a folder and everything in it by the bytes of the names, so also what other tools
// named in another encoding than the locale's (bsdtar writes code page 1251 names as they are)
// and folders left without write permission; symbolic links are removed, never followed. True
// when nothing of it is left.
bool removeTree(const QString& path);

// A temporary folder whose path holds blanks and Cyrillic letters, removed at the end of the
// test with all it holds (see removeTree). Tests run in it so that no path handling relies on
// plain ASCII paths.
class TempDirTest : public ::testing::Test
{
protected:
    ~TempDirTest() override;
    void SetUp() override;
    // The folder with a trailing '/'.
    QString dir() const { return m_path; }
    QString path(const QString& name) const { return m_path + name; }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

// Finds a child of the given type by objectName; on a miss the test fails with the names the
// parent has.
QObject* findChildNamed(QObject* parent, const QString& name);
template <typename T> T* findChild(QObject* parent, const QString& name)
{
    QObject* o = findChildNamed(parent, name);
    T* t = qobject_cast<T*>(o);
    if (o && !t)
        ADD_FAILURE() << "child " << name.toStdString() << " has class "
                      << o->metaObject()->className();
    return t;
}
QStringList childNames(QObject* parent);

} // namespace testsupport

// Lets gtest print QStrings in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QByteArray& b, std::ostream* os)
{
    *os << '"' << b.toStdString() << '"';
}
QT_END_NAMESPACE
