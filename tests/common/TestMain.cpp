// The shared main of the test executables. Widget suites are built with NODI_TEST_GUI and get a
// QApplication (offscreen unless a display is asked for); suites that paint without windows are
// built with NODI_TEST_PAINTING and get a QGuiApplication (offscreen as well); headless suites get
// a QCoreApplication.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <cstdlib>
#include <cstring>
#include <optional>

#if defined(NODI_TEST_GUI)
#include <QApplication>
using TestApplication = QApplication;
#elif defined(NODI_TEST_PAINTING)
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

#ifdef NODI_SANITIZED
#include <QDir>
#include <QFile>
#include <cstdio>
#include <unistd.h>

namespace {

// A program that a test starts as a process (the configurator, the journal reader, the
// emulator...) ends with the sanitizer's exit code on a report, which a test that expects a
// failure of its own would take for one. So the programs this test executable starts write their
// reports into a folder of its own (under NODI_SANITIZER_LOGS, which tools/run-sanitized sets),
// and a report found there at the end fails the executable. The folder stays for the run's own
// check.
QString childReportDir()
{
    const char* logs = std::getenv("NODI_SANITIZER_LOGS");
    if (!logs || !*logs)
        return QString();
    const QString dir =
        QString::fromLocal8Bit(logs) + QStringLiteral("/children-of-%1").arg(::getpid());
    if (!QDir().mkpath(dir))
        return QString();
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
        QByteArray options = qgetenv(name);
        if (!options.isEmpty())
            options += ':';
        options += "log_path=" + QFile::encodeName(dir) + "/report";
        qputenv(name, options);
    }
    return dir;
}

int checkChildReports(const QString& dir)
{
    if (dir.isEmpty())
        return 0;
    const QStringList reports = QDir(dir).entryList(QDir::Files, QDir::Name);
    if (reports.isEmpty()) {
        QDir().rmdir(dir);
        return 0;
    }
    for (const QString& name : reports) {
        QFile report(dir + u'/' + name);
        const QByteArray text =
            report.open(QIODevice::ReadOnly) ? report.readAll() : "(unreadable)";
        std::fprintf(stderr, "Sanitizer report of a program this test started (%s):\n%s\n",
                     qPrintable(name), text.constData());
    }
    return 1;
}

} // namespace
#endif

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
#if defined(NODI_TEST_GUI) || defined(NODI_TEST_PAINTING)
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
#endif
#ifdef NODI_SANITIZED
    const QString childReports = childReportDir();
#endif
    // Without a session's runtime folder (no login, as in CI) Qt makes one of its own in the
    // temporary folder and leaves it there: this executable and the programs it starts get a
    // folder of their own instead, removed at the end.
    std::optional<QTemporaryDir> runtime;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        runtime.emplace(QDir::tempPath() + QStringLiteral("/nodi test runtime XXXXXX"));
        if (runtime->isValid() &&
            QFile::setPermissions(runtime->path(),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime->path()));
    }
    TestApplication app(argc, argv);
    int result = RUN_ALL_TESTS();
#ifdef NODI_SANITIZED
    if (checkChildReports(childReports) != 0)
        result = 1;
#endif
    return result;
}
