// Packs and unpacks a project working folder of about 13,000 node parameter files with our zip
// archive, and times Info-ZIP zip/unzip and bsdtar on the same folder in the same run.
//   bench_project_archive save|open
// Prints "project-save: 1.9 s; peer zip 2.4 s; ratio 1.26" and the same for bsdtar
// (ratio = peer time / our time).

#include "ZipArchive.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace {

const int kBranches = 13;
const int kNodesPerBranch = 1000;

// A node parameter file of a few KB in the data-sheet INI form.
QByteArray nodeFile(int branch, int node)
{
    QByteArray text;
    text += "[Main]\r\nName=Node " + QByteArray::number(branch) + "." + QByteArray::number(node) +
            "\r\nType=$21\r\n\r\n";
    for (int obj = 0; obj < 24; ++obj) {
        text += "[Object_" + QByteArray::number(0x3000 + obj, 16).toUpper() + "]\r\n";
        text += "Name=Parameter " + QByteArray::number(obj) + "\r\nDataType=$07\r\nAccess=rw\r\n";
        text += "Value=" + QByteArray::number((branch * 7919 + node * 104729 + obj * 31) % 65536) +
                "\r\nDefault=0\r\nLowLimit=0\r\nHighLimit=65535\r\n\r\n";
    }
    return text;
}

void makeWorkingFolder(const QString& root)
{
    QDir().mkpath(root + "/Plans");
    QDir().mkpath(root + "/Sounds");
    QDir().mkpath(root + "/Templates");
    QByteArray project = "[Network]\r\nName=Bench\r\n";
    for (int b = 0; b < kBranches; ++b) {
        const QString folder = QStringLiteral("System_2026121214%1").arg(b, 4, 10, QChar('0'));
        QDir().mkpath(root + "/" + folder);
        project += "Controller_" + QByteArray::number(b + 1) + "=" + folder.toLatin1() + "\\\r\n";
        QByteArray structure = "[Structure]\r\n";
        for (int n = 0; n < kNodesPerBranch; ++n) {
            const QString name = QStringLiteral("20261212%1%2.ini")
                                     .arg(b, 2, 10, QChar('0'))
                                     .arg(n, 6, 10, QChar('0'));
            QFile f(root + "/" + folder + "/" + name);
            f.open(QIODevice::WriteOnly);
            f.write(nodeFile(b, n));
            structure += "Node_" + QByteArray::number(n) + "=" + name.toLatin1() + "\r\n";
        }
        QFile s(root + "/" + folder + "/structure.ini");
        s.open(QIODevice::WriteOnly);
        s.write(structure);
    }
    QFile p(root + "/project.ini");
    p.open(QIODevice::WriteOnly);
    p.write(project);
}

double timed(const std::function<bool()>& work, bool* ok)
{
    QElapsedTimer t;
    t.start();
    *ok = work();
    return t.nsecsElapsed() / 1e9;
}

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

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("save");
    QTemporaryDir tmp;
    const QString work = tmp.path() + "/tmpprjct";
    makeWorkingFolder(work);
    bool ok1 = false, ok2 = false, ok3 = false;

    if (mode == QLatin1String("save")) {
        ZipArchive zip;
        zip.setBaseFolder(work);
        const double ours = timed([&] { return zip.packFolder(tmp.path() + "/ours.ndp"); }, &ok1);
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
        if (!ok1 || !ok2 || !ok3) {
            std::fprintf(stderr, "project-save failed: %s\n", qPrintable(zip.errorString()));
            return 1;
        }
        report("project-save", ours, "zip", byZip);
        report("project-save", ours, "bsdtar", byTar);
        return 0;
    }

    // open: every tool unpacks the same archive (ours) into its own folder.
    ZipArchive packer;
    packer.setBaseFolder(work);
    const QString archive = tmp.path() + "/project.ndp";
    if (!packer.packFolder(archive)) {
        std::fprintf(stderr, "project-open failed: %s\n", qPrintable(packer.errorString()));
        return 1;
    }
    ZipArchive zip;
    const double ours = timed(
        [&] {
            zip.setBaseFolder(tmp.path() + "/ours");
            return zip.open(archive) && zip.extractAll();
        },
        &ok1);
    QDir().mkpath(tmp.path() + "/unzip");
    QDir().mkpath(tmp.path() + "/bsdtar");
    const double byUnzip = timed(
        [&] {
            return runTool("unzip", {"-q", archive, "-d", tmp.path() + "/unzip"}, tmp.path());
        },
        &ok2);
    const double byTar = timed(
        [&] {
            return runTool("bsdtar", {"-x", "-f", archive}, tmp.path() + "/bsdtar");
        },
        &ok3);
    if (!ok1 || !ok2 || !ok3) {
        std::fprintf(stderr, "project-open failed: %s\n", qPrintable(zip.errorString()));
        return 1;
    }
    report("project-open", ours, "unzip", byUnzip);
    report("project-open", ours, "bsdtar", byTar);
    return 0;
}
