// Saves and opens a project of about 13,000 node parameter files through the project (the
// designer's own model: catalogue, network, plans, alarm classes), and times Info-ZIP zip/unzip
// and bsdtar on the same working folder in the same run.
//   bench_project_archive save|open
// Prints "project-save: 1.9 s; peer zip 2.4 s; ratio 1.26" and the same for bsdtar
// (ratio = peer time / our time).
//
// The project is a new one from the demo installation's "templates.zip" beside this program, with
// 13 controllers of 8 bus units of 124 detectors each (13,013 node files) made by the catalogue.
// Save writes "project.ini", every "structure.ini" and packs the folder; open unpacks it and
// builds the whole tree from the node files again. "project-open-unpack" is the unpacking of the
// same archive alone, through the archive layer. The open figures are medians of five runs, and
// open fails (exit status 1) when it is slower than the faster of unzip and bsdtar.

#include "BenchProject.h"
#include "Clock.h"
#include "IniFile.h"
#include "Paths.h"
#include "ZipArchive.h"
#include "untEventMessages.h"
#include "untNetwork.h"
#include "untNodeKinds.h"
#include "untNodesClasses.h"
#include "untPlans.h"
#include "untProject.h"
#include "untProjectModel.h"
#include "untResLib.h"
#include "untWorkFolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace nodiplan;

namespace {

using namespace benchproject;

bool runTool(const QString& program, const QStringList& args, const QString& dir)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(program, args);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

void report(const char* name, double ours, const char* peer, double theirs)
{
    std::printf("%s: %.2f s; peer %s %.2f s; ratio %.2f\n", name, ours, peer, theirs,
                theirs / ours);
}

int failed(const char* name, const QString& why)
{
    std::fprintf(stderr, "%s failed: %s\n", name, qPrintable(why));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("save");
    const char* name = mode == QLatin1String("open") ? "project-open" : "project-save";
    QTemporaryDir tmp;
    const QString program = tmp.path() + QStringLiteral("/program/");
    QDir().mkpath(program);
    if (!QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/templates.zip"),
                     program + QStringLiteral("templates.zip")))
        return failed(name, QStringLiteral("no templates.zip beside the benchmark"));
    Paths::setProgramFolder(program);
    // Stamps follow one another without waiting for the system clock to move on.
    FixedClock clock(QDateTime(QDate(2026, 12, 12), QTime(14, 0)));
    ScopedClock useClock(&clock);

    Model m;
    TNodesClasses& classes = m.classes;
    TNetwork& network = m.network;
    TProject& project = m.project;
    QString error;
    if (!project.New(&error))
        return failed(name, error);

    if (!buildNetwork(classes, network, &error))
        return failed(name, error);
    const int nodes = countNodes(network);
    const QString work = TProject::WorkFolder();
    bool ok1 = false, ok2 = false, ok3 = false;

    if (mode != QLatin1String("open")) {
        const double ours =
            timed([&] { return project.Save(tmp.path() + "/ours.ndp", &error); }, &ok1);
        const double byZip = timed(
            [&] {
                return runTool("zip", {"-q", "-r", tmp.path() + "/zip.zip", "."}, work);
            },
            &ok2);
        const double byTar = timed(
            [&] {
                return runTool("bsdtar",
                               {"-c", "--format", "zip", "-f", tmp.path() + "/tar.zip", "."}, work);
            },
            &ok3);
        if (!ok1 || !ok2 || !ok3)
            return failed(name, error);
        report(name, ours, "zip", byZip);
        report(name, ours, "bsdtar", byTar);
        return 0;
    }

    // open: every tool unpacks the same archive (ours) into its own folder. Each figure is the
    // median of kRuns runs; what precedes a run (closing the project, a fresh empty target
    // folder) is outside the timing.
    const QString archive = tmp.path() + "/project.ndp";
    if (!project.Save(archive, &error))
        return failed(name, error);
    std::vector<double> oursRuns, unzipRuns, tarRuns, layerRuns;
    bool ok4 = true;
    QString layerError;
    for (int run = 0; run < kRuns; ++run) {
        project.Close();
        oursRuns.push_back(timed([&] { return project.Open(archive, &error); }, &ok1));
        if (!ok1)
            return failed(name, error);
        if (countNodes(network) != nodes)
            return failed(name,
                          QStringLiteral("the opened tree has %1 nodes").arg(countNodes(network)));
        const QString unzipDir = tmp.path() + QStringLiteral("/unzip%1").arg(run);
        const QString tarDir = tmp.path() + QStringLiteral("/bsdtar%1").arg(run);
        QDir().mkpath(unzipDir);
        QDir().mkpath(tarDir);
        unzipRuns.push_back(timed(
            [&] {
                return runTool("unzip", {"-q", archive, "-d", unzipDir}, tmp.path());
            },
            &ok2));
        tarRuns.push_back(timed(
            [&] {
                return runTool("bsdtar", {"-x", "-f", archive}, tarDir);
            },
            &ok3));
        // The unpacking alone, through the archive layer, to tell it from the building of the
        // tree.
        ZipArchive unpacker;
        unpacker.setBaseFolder(tmp.path() + QStringLiteral("/layer%1").arg(run));
        bool layerOk = false;
        layerRuns.push_back(
            timed([&] { return unpacker.open(archive) && unpacker.extractAll(); }, &layerOk));
        if (!layerOk) {
            ok4 = false;
            layerError = unpacker.errorString();
        }
        if (!ok2 || !ok3 || !ok4)
            return failed(name, ok4 ? QStringLiteral("a peer failed") : layerError);
        // The peers' copies go before the next run, so that every run finds the same disk.
        QDir(unzipDir).removeRecursively();
        QDir(tarDir).removeRecursively();
        QDir(tmp.path() + QStringLiteral("/layer%1").arg(run)).removeRecursively();
    }
    const double ours = median(oursRuns);
    const double byUnzip = median(unzipRuns);
    const double byTar = median(tarRuns);
    const double unpackOnly = median(layerRuns);
    report(name, ours, "unzip", byUnzip);
    report(name, ours, "bsdtar", byTar);
    report("project-open-unpack", unpackOnly, "unzip", byUnzip);
    report("project-open-unpack", unpackOnly, "bsdtar", byTar);
    const double target = std::min(byUnzip, byTar);
    if (ours > target) {
        std::fprintf(stderr, "project-open: %.2f s, slower than the faster peer (%.2f s)\n", ours,
                     target);
        return 1;
    }
    return 0;
}
