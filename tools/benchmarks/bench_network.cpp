// Loads and saves the structure of a network of 16 controllers with 8 bus units of 100 detectors
// each (about 13,000 node parameter files made from the demo installation's templates).
//   bench_network generate PROGRAMDIR     makes the network in PROGRAMDIR/tmpprjct, whose
//                                          Templates folder must hold the installation
//   bench_network load PROGRAMDIR RUNS    prints the median time of loading every branch (s)
//   bench_network save PROGRAMDIR RUNS    prints the median time of saving every branch (s)
//   bench_network report PROGRAMDIR RUNS  prints the median time of writing the HTML report of
//                                          every branch, one file each (s), and the bytes written
// Loading and saving leave the files as they are, so runs can follow one another.

#include "Clock.h"
#include "IniFile.h"
#include "Paths.h"
#include "untNetwork.h"
#include "untNodeKinds.h"
#include "untNodesClasses.h"
#include "untStructureReport.h"
#include "untWorkFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace nodiplan;

namespace {

constexpr int Controllers = 16;
constexpr int BusUnitsPerController = 8;
constexpr int DetectorsPerBusUnit = 100;

QString projectFile()
{
    return TAddrNode::WorkFolder() + QStringLiteral("project.ini");
}

// Lets every node of the network go of its file, so that destroying the network deletes
// nothing and the next run finds the same working folder.
void releaseFiles(TAddrNodeContainer* list)
{
    for (int i = 0; i < list->Count(); ++i) {
        TAddrNode* node = list->Item(i);
        if (auto* parent = dynamic_cast<TParentAddrNode*>(node))
            releaseFiles(parent->Children());
        node->ReleaseNodeFile();
    }
}

void discard(std::unique_ptr<TNetwork>& network)
{
    releaseFiles(network.get());
    network.reset();
}

bool add(const TNodeTypeData* type, quint8 address, TAddrNode* parent, TAddrNodeContainer* siblings,
         TAddrNode** made)
{
    QString error;
    std::unique_ptr<TAddrNode> node =
        type->CreateNode(address, parent, QString(), siblings, &error);
    if (!node) {
        std::fprintf(stderr, "cannot make a node: %s\n", qPrintable(error));
        return false;
    }
    *made = node.get();
    siblings->Insert(std::move(node));
    return true;
}

int generate()
{
    // Stamps from a clock that does not wait: 13,000 stamps each waiting for the system clock
    // to move on are not the point.
    FixedClock clock(QDateTime(QDate(2026, 12, 12), QTime(9, 0)));
    ScopedClock useClock(&clock);
    TNodesClasses catalogue;
    QString error;
    if (!catalogue.LoadTemplates(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const TNodeTypeData* controllerType = catalogue.ClassTypes(0)->Item(0);
    const TNodeTypeData* busType = catalogue.ClassTypes(1)->Item(0);
    const TNodeClassTypes* detectorTypes = catalogue.ClassTypes(2);

    // One branch is made through the model; the others are copies of its folder, as a branch
    // is a folder of node files that only name one another by file name.
    auto network = std::make_unique<TNetwork>();
    TAddrNode* controller = nullptr;
    if (!add(controllerType, 1, nullptr, network.get(), &controller))
        return 1;
    auto* buses = static_cast<TParentAddrNode*>(controller)->Children();
    for (int b = 0; b < BusUnitsPerController; ++b) {
        TAddrNode* bus = nullptr;
        if (!add(busType, quint8(b + 1), controller, buses, &bus))
            return 1;
        auto* detectors = static_cast<TParentAddrNode*>(bus)->Children();
        for (int d = 0; d < DetectorsPerBusUnit; ++d) {
            TAddrNode* detector = nullptr;
            const TNodeTypeData* type = detectorTypes->Item(d % detectorTypes->Count());
            if (!add(type, quint8(d + 1), bus, detectors, &detector))
                return 1;
        }
    }
    if (!network->SaveStructure(0, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const QString first = controller->FolderName();
    const QDir source(TAddrNode::WorkFolder() + Paths::toNative(first));
    IniFile project;
    project.rename(projectFile(), false);
    project.writeString(QStringLiteral("Network"), QStringLiteral("Name"), network->Name());
    project.writeString(QStringLiteral("Network"), QStringLiteral("Controller_1"), first);
    for (int c = 2; c <= Controllers; ++c) {
        const QString folder = CreateBranchFolder(&error);
        if (folder.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        const QString target = TAddrNode::WorkFolder() + Paths::toNative(folder);
        for (const QString& name : source.entryList(QDir::Files))
            if (!QFile::copy(source.filePath(name), target + name)) {
                std::fprintf(stderr, "cannot copy %s\n", qPrintable(name));
                return 1;
            }
        project.writeString(QStringLiteral("Network"), QStringLiteral("Controller_%1").arg(c),
                            folder);
    }
    if (!project.updateFile(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    discard(network);
    return 0;
}

QStringList branchFolders()
{
    const IniFile project(projectFile());
    QStringList folders;
    for (int n = 1;; ++n) {
        const QString key = QStringLiteral("Controller_%1").arg(n);
        if (!project.valueExists(QStringLiteral("Network"), key))
            break;
        folders << project.readString(QStringLiteral("Network"), key);
    }
    return folders;
}

// Loads every branch listed in "project.ini" into the network; false with a message on failure.
bool loadAll(TNetwork& network, const QStringList& folders)
{
    for (const QString& folder : folders) {
        QString error;
        if (!network.LoadController(folder, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return false;
        }
    }
    return true;
}

int countNodes(TAddrNodeContainer* list)
{
    int n = list->Count();
    for (int i = 0; i < list->Count(); ++i)
        if (auto* parent = dynamic_cast<TParentAddrNode*>(list->Item(i)))
            n += countNodes(parent->Children());
    return n;
}

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

int load(int runs)
{
    const QStringList folders = branchFolders();
    std::vector<double> times;
    for (int r = 0; r < runs; ++r) {
        auto network = std::make_unique<TNetwork>();
        QElapsedTimer t;
        t.start();
        const bool ok = loadAll(*network, folders);
        times.push_back(t.nsecsElapsed() / 1e9);
        const int nodes = countNodes(network.get());
        discard(network);
        if (!ok)
            return 1;
        if (nodes != Controllers * (1 + BusUnitsPerController * (1 + DetectorsPerBusUnit))) {
            std::fprintf(stderr, "loaded %d nodes\n", nodes);
            return 1;
        }
    }
    std::printf("%.3f\n", median(times));
    return 0;
}

int save(int runs)
{
    auto network = std::make_unique<TNetwork>();
    if (!loadAll(*network, branchFolders()))
        return 1;
    std::vector<double> times;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        for (int c = 0; c < network->Count(); ++c) {
            QString error;
            if (!network->SaveStructure(c, &error)) {
                std::fprintf(stderr, "%s\n", qPrintable(error));
                discard(network);
                return 1;
            }
        }
        times.push_back(t.nsecsElapsed() / 1e9);
    }
    discard(network);
    std::printf("%.3f\n", median(times));
    return 0;
}

int report(int runs)
{
    auto network = std::make_unique<TNetwork>();
    if (!loadAll(*network, branchFolders()))
        return 1;
    // The report's head, as a new project unpacks it.
    if (!QFileInfo::exists(TStructureReport::HeadFile())) {
        std::fprintf(stderr, "no report head in the working folder\n");
        discard(network);
        return 1;
    }
    const QString folder = Paths::programFolder() + QStringLiteral("reports/");
    QDir().mkpath(folder);
    // The browser is not part of the measure.
    const TStructureReport::Opener opener = [](const QString&) { return true; };
    std::vector<double> times;
    qint64 bytes = 0;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        for (int c = 0; c < network->Count(); ++c) {
            QString error;
            if (!TStructureReport::WriteReport(network->Item(c),
                                               folder + QStringLiteral("report_%1.html").arg(c),
                                               TStructureReport::Installation, opener, &error)) {
                std::fprintf(stderr, "%s\n", qPrintable(error));
                discard(network);
                return 1;
            }
        }
        times.push_back(t.nsecsElapsed() / 1e9);
    }
    for (int c = 0; c < network->Count(); ++c)
        bytes += QFileInfo(folder + QStringLiteral("report_%1.html").arg(c)).size();
    discard(network);
    std::printf("%.3f %lld\n", median(times), static_cast<long long>(bytes));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: bench_network generate|load|save|report PROGRAMDIR [RUNS]\n");
        return 2;
    }
    QString program = QFileInfo(args[2]).absoluteFilePath();
    if (!program.endsWith(QLatin1Char('/')))
        program += QLatin1Char('/');
    Paths::setProgramFolder(program);
    const int runs = args.size() > 3 ? std::max(1, args[3].toInt()) : 3;
    if (args[1] == QLatin1String("generate"))
        return generate();
    if (args[1] == QLatin1String("load"))
        return load(runs);
    if (args[1] == QLatin1String("save"))
        return save(runs);
    if (args[1] == QLatin1String("report"))
        return report(runs);
    std::fprintf(stderr, "unknown mode %s\n", qPrintable(args[1]));
    return 2;
}
