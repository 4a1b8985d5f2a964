// The designer's start, as a user starts it: from process start to the main window shown with a
// new project, and to the window shown with the 13,013-node project of the project benchmarks
// opened through the main window's Open command. The open through the windows is also timed
// inside the designer, between two clocks of its script around the Open command, less the same
// span around a harmless command (the script pauses after each command), so that the noise of a
// whole process start does not enter it. The model's own open of the same archive, without
// windows, is its peer: like the designer's, the first open of a process of its own (this program
// started again as "bench_designer_start model-open ARCHIVE FOLDER"), since a process's first open
// also pays for the memory and threads that later opens in the same process find ready. Target:
// the windows add at most 10 % (ratio at least 0.91).
//   bench_designer_start
// Prints
//   designer-start-new: 0.12 s
//   designer-start-open: 0.51 s
//   designer-open: 0.39 s; peer project-open 0.36 s; ratio 0.92
// Medians of nine rounds (NODI_BENCH_ROUNDS to change it), each a run of the four in turn.

#include "BenchProject.h"
#include "Clock.h"
#include "Paths.h"
#include "untEventMessages.h"
#include "untNetwork.h"
#include "untNodesClasses.h"
#include "untPlans.h"
#include "untProject.h"
#include "untProjectModel.h"
#include "untResLib.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

using namespace nodiplan;

using namespace benchproject;

namespace {

int failed(const QString& why)
{
    std::fprintf(stderr, "designer-start failed: %s\n", qPrintable(why));
    return 1;
}

// Starts the designer in its program folder with a script that logs a line once the window is
// up with its project; the seconds from the start to that line, or -1.
double timeDesigner(const QString& program, const QString& dir, const QStringList& script,
                    QByteArray* log = nullptr)
{
    // What the script reports goes to the designer's standard output.
    const QString logFile = dir + QStringLiteral("/script.log");
    QFile::remove(logFile);

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The project is closed without saving at the end.
    env.insert(QStringLiteral("NODI_TEST_SCRIPT"),
               (script + QStringList{QStringLiteral("log up"), QStringLiteral("answer ask no"),
                                     QStringLiteral("close")})
                   .join(QLatin1Char('\n')));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(program);
    p.setStandardOutputFile(logFile);
    p.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(program + QStringLiteral("Nodiplan"), {});
    double seconds = -1;
    while (t.elapsed() < 600000 && p.state() != QProcess::NotRunning) {
        QFile log(logFile);
        if (log.open(QIODevice::ReadOnly) && log.readAll().contains("log\tup")) {
            seconds = t.nsecsElapsed() / 1e9;
            break;
        }
        QThread::usleep(500);
    }
    if (!p.waitForFinished(600000)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    if (log) {
        QFile f(logFile);
        *log = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    return seconds;
}

// The nanoseconds of the script's "clock NAME" line in a designer's log; -1 without one.
qint64 clockOf(const QByteArray& log, const QByteArray& name)
{
    for (const QByteArray& line : log.split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() == 3 && fields[0] == "clock" && fields[1] == name)
            return fields[2].toLongLong();
    }
    return -1;
}

} // namespace

// The model's first open of the archive in this process, with the program folder given: prints
// the seconds; 1 when it fails.
int modelOpen(const QString& archive, const QString& folder)
{
    Paths::setProgramFolder(folder);
    Model m;
    QString error;
    bool ok = false;
    const double seconds = timed([&] { return m.project.Open(archive, &error); }, &ok);
    if (!ok || countNodes(m.network) != kNodes)
        return failed(QStringLiteral("the model's open: ") + error);
    std::printf("%.6f\n", seconds);
    m.project.Close();
    return 0;
}

int main(int argc, char** argv)
{
    const int asked = qEnvironmentVariableIntValue("NODI_BENCH_ROUNDS");
    const int rounds = asked > 0 ? asked : 9;
    QGuiApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "model-open")
        return modelOpen(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    QTemporaryDir tmp;
    const QString bin = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    const QString program = tmp.path() + QStringLiteral("/program/");
    const QString builder = tmp.path() + QStringLiteral("/builder/");
    for (const QString& folder : {program, builder})
        if (!QDir().mkpath(folder) ||
            !QFile::copy(bin + QStringLiteral("templates.zip"), folder + "templates.zip"))
            return failed(QStringLiteral("no templates.zip beside the benchmark"));
    // The designer as the build makes it, with the test hooks that its script needs.
    if (!QFile::copy(QStringLiteral(NODI_SCRIPTED_DESIGNER), program + QStringLiteral("Nodiplan")))
        return failed(QStringLiteral("no designer at " NODI_SCRIPTED_DESIGNER));
    QFile::setPermissions(program + QStringLiteral("Nodiplan"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // The archive, made by the model in a program folder of its own.
    const QString archive = tmp.path() + QStringLiteral("/project.ndp");
    std::vector<double> modelRuns;
    {
        Paths::setProgramFolder(builder);
        FixedClock clock(QDateTime(QDate(2026, 12, 12), QTime(14, 0)));
        ScopedClock useClock(&clock);
        Model m;
        TNodesClasses& classes = m.classes;
        TNetwork& network = m.network;
        TProject& project = m.project;
        QString error;
        if (!project.New(&error) || !buildNetwork(classes, network, &error) ||
            !project.Save(archive, &error))
            return failed(error);
        project.Close();
        Paths::setProgramFolder(QString());
    }
    // The four measures in turns, a round each: a machine whose speed drifts over seconds (a
    // virtual machine beside other work) drifts for all four alike, and each figure is the
    // median of its rounds.
    std::vector<double> newRuns, openRuns, insideRuns;
    for (int run = 0; run < rounds; ++run) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("model-open"), archive, builder});
        bool ok = false;
        const double seconds = p.waitForFinished(600000) && p.exitCode() == 0
                                   ? p.readAllStandardOutput().toDouble(&ok)
                                   : 0;
        if (!ok)
            return failed(QStringLiteral("the model's open in a process of its own"));
        modelRuns.push_back(seconds);
        const double n = timeDesigner(program, tmp.path(), {});
        // The open is timed inside the designer, apart from its start: the script pauses after
        // each command, so the span from the clock before the Open to the one after it is
        // taken less the span of a harmless command ("title") between two clocks just before.
        QByteArray log;
        const double timed =
            timeDesigner(program, tmp.path(),
                         {QStringLiteral("answer open ") + archive, QStringLiteral("clock a"),
                          QStringLiteral("title"), QStringLiteral("clock b"),
                          QStringLiteral("do mnuMain_Open"), QStringLiteral("clock c")},
                         &log);
        const qint64 a = clockOf(log, "a");
        const qint64 b = clockOf(log, "b");
        const qint64 c = clockOf(log, "c");
        // The start with the open as a user makes it, without the clocks' steps.
        const double o = timeDesigner(
            program, tmp.path(),
            {QStringLiteral("answer open ") + archive, QStringLiteral("do mnuMain_Open")});
        if (n < 0 || timed < 0 || o < 0)
            return failed(QStringLiteral("the designer did not show its window"));
        if (a < 0 || b < 0 || c < 0)
            return failed(QStringLiteral("the designer's script did not tell its clocks"));
        newRuns.push_back(n);
        openRuns.push_back(o);
        insideRuns.push_back(double((c - b) - (b - a)) / 1e9);
    }
    const double startNew = median(newRuns);
    const double startOpen = median(openRuns);
    const double modelOpen = median(modelRuns);
    const double windowsOpen = median(insideRuns);
    std::printf("designer-start-new: %.2f s\n", startNew);
    std::printf("designer-start-open: %.2f s\n", startOpen);
    std::printf("designer-open: %.2f s; peer project-open %.2f s; ratio %.2f\n", windowsOpen,
                modelOpen, modelOpen / windowsOpen);
    return 0;
}
