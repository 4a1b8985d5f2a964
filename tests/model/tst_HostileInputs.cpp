// Every reader of outside data that hands files to a system library, run over the files that
// fuzzing those readers produced (tests/data/hostile): the picture loader over the
// metafiles, the archive layer over the archives, and each loader over the other kind too.
// Each file is loaded in a child process of the test with limits, so that a fault shows as a
// clear failure of this test and not as a test program killed by the system.

#include "TestSupport.h"
#include "ZipArchive.h"
#include "untPicture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace nodiplan;

using testsupport::TempDirTest;

namespace {

// What one child may use: processor time, address space above what it starts with, and the
// time the test waits for it.
constexpr int CpuSeconds = 1;
constexpr qint64 SpaceBytes = qint64(400) * 1024 * 1024;
constexpr int WaitSeconds = 20;

qint64 addressSpace()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    return statm.readAll().split(' ').value(0).toLongLong() * ::sysconf(_SC_PAGESIZE);
}

qint64 residentBytes()
{
    rusage self{};
    ::getrusage(RUSAGE_SELF, &self);
    return qint64(self.ru_maxrss) * 1024;
}

struct Outcome
{
    QString failure; // empty: the loader returned in the child within its limits
    QString report;  // what the loader said
};

// Runs `load` in a child under the limits above; the child writes the loader's report to a pipe.
Outcome runLimited(const std::function<QString()>& load)
{
    Outcome run;
    int fds[2];
    if (::pipe(fds) != 0) {
        run.failure = QStringLiteral("no pipe");
        return run;
    }
    const qint64 space = addressSpace();
    const qint64 residentBefore = residentBytes();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const rlimit cpu{rlim_t(CpuSeconds), rlim_t(CpuSeconds) + 1};
        ::setrlimit(RLIMIT_CPU, &cpu);
        const rlimit as{rlim_t(space + SpaceBytes), rlim_t(space + SpaceBytes)};
        ::setrlimit(RLIMIT_AS, &as);
        const rlimit core{0, 0};
        ::setrlimit(RLIMIT_CORE, &core);
        ::alarm(WaitSeconds);
        const QByteArray report = load().toUtf8();
        if (::write(fds[1], report.constData(), size_t(report.size())) < 0)
            ::_exit(3);
        ::_exit(0);
    }
    ::close(fds[1]);
    QByteArray report;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        report.append(buffer, n);
    }
    ::close(fds[0]);
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    run.report = QString::fromUtf8(report);
    if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        run.failure = sig == SIGXCPU || sig == SIGKILL
                          ? QStringLiteral("took more than %1 s of processor time").arg(CpuSeconds)
                      : sig == SIGALRM ? QStringLiteral("did not end within %1 s").arg(WaitSeconds)
                                       : QStringLiteral("crashed with signal %1 (%2)")
                                             .arg(sig)
                                             .arg(QString::fromLatin1(::strsignal(sig)));
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        run.failure = QStringLiteral("ended with exit code %1").arg(WEXITSTATUS(status));
    } else {
        // The peak of the child and of the helpers it waited for, above the test's own peak.
        const qint64 grown = qint64(usage.ru_maxrss) * 1024 - residentBefore;
        if (grown > SpaceBytes)
            run.failure = QStringLiteral("grew by %1 MB").arg(grown / (1024 * 1024));
    }
    return run;
}

QString loadPicture(const QString& file)
{
    QImage bitmap;
    QString error;
    const bool ok = LoadPictureByExtension(file, bitmap, &error);
    return ok ? QStringLiteral("loaded %1 x %2").arg(bitmap.width()).arg(bitmap.height()) : error;
}

QString unpack(const QString& file, const QString& base)
{
    ZipArchive zip;
    zip.setBaseFolder(base);
    const bool ok = zip.open(file) && zip.extractAll();
    return ok ? QStringLiteral("unpacked") : zip.errorString();
}

} // namespace

class HostileInputs : public TempDirTest
{
};

TEST_F(HostileInputs, AreRefusedWithinLimits)
{
    const QString folder = testsupport::dataFile(QStringLiteral("hostile"));
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    ASSERT_FALSE(files.isEmpty());

    // What the guard around the metafile players says when it had to stop one: every file of the
    // set must be refused by the checks made before a player sees it.
    const QStringList guardReasons{QStringLiteral("сбой при разборе"),
                                   QStringLiteral("не уложился"), QStringLiteral("не хватило")};
    int n = 0;
    for (const QString& file : std::as_const(files)) {
        const QByteArray bytes = testsupport::readFile(file);
        const QString name = QFileInfo(folder).dir().relativeFilePath(file);
        // The picture loader chooses by the extension: the file under each one it knows.
        for (const char* ext : {"emf", "wmf", "bmp", "jpg"}) {
            const QString copy = path(QStringLiteral("%1.%2").arg(n++).arg(QLatin1String(ext)));
            ASSERT_TRUE(testsupport::writeFile(copy, bytes));
            const Outcome r = runLimited([&] { return loadPicture(copy); });
            EXPECT_TRUE(r.failure.isEmpty())
                << name.toStdString() << " as ." << ext << ": " << r.failure.toStdString();
            for (const QString& reason : guardReasons)
                EXPECT_FALSE(r.report.contains(reason))
                    << name.toStdString() << " as ." << ext << ": " << r.report.toStdString();
        }
        const Outcome r =
            runLimited([&] { return unpack(file, path(QStringLiteral("out %1").arg(n++))); });
        EXPECT_TRUE(r.failure.isEmpty())
            << name.toStdString() << " as an archive: " << r.failure.toStdString();
        EXPECT_NE(r.report, QStringLiteral("unpacked")) << name.toStdString();
    }
}
