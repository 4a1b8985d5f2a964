// The structure window's device commands against the device emulator on a line paced to 115200
// baud, each against the wire time of the frames it exchanged (10 bits a byte, both directions).
//   bench_device_commands batch      batch-nodes: the write, then the read, of a branch of 50 nodes
//                                    (a controller, a bus unit with its formulas, 48 detectors)
//                                    through the real configurator, one start per node; the time
//                                    per node beyond the wire time of its exchanges (process start,
//                                    catalogue open, file load and save). Target: under 150 ms.
//   bench_device_commands topology   topology-read: the topology read of a controller with 8 bus
//                                    units of 100 devices: its 74 requests through the designer's
//                                    request runner against their wire time (target: at most
//                                    1.1 x), with the time each exchange takes beyond its wire
//                                    time; and the whole command, the 808 nodes made included,
//                                    with the time each node's files take (every node file is
//                                    written through to the disk, a few milliseconds each here).
// Medians of three runs.

#include "BenchProject.h"
#include "Clock.h"
#include "DevSim.h"
#include "ParameterMemory.h"
#include "Prompts.h"
#include "SerialCapture.h"
#include "SerialPort.h"
#include "untDataTransfer.h"
#include "untInnerProgress.h"
#include "untMain.h"
#include "untProgress.h"
#include "untStructure.h"
#include "untStructureModels.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTreeView>

#include <atomic>
#include <cstdio>

using namespace benchproject;

namespace {

constexpr int kBaud = 115200;
constexpr int kRunsHere = 3;

int failed(const char* name, const QString& why)
{
    std::fprintf(stderr, "%s failed: %s\n", name, qPrintable(why));
    return 1;
}

// The designer with one structure window over the model, its device progress window and the
// emulator on a paced line; the bytes that cross the line are counted.
struct Bench
{
    explicit Bench(Model& model)
    {
        context.Network = &model.network;
        context.Classes = &model.classes;
        context.ResLib = &model.resLib;
        context.Plans = &model.plans;
        context.Progress = &progress;
        context.DeviceProgress = &deviceProgress;
        window = new TfrmStructure(&mainForm, 1, context);
        window->resize(1000, 700);
        window->show();
        sim.setLog([this](const QByteArray& in, const QByteArray& out) {
            wireBytes += in.size() + out.size();
        });
    }
    ~Bench() { delete window; }

    bool start(QString* error)
    {
        if (!sim.openPty(error))
            return false;
        sim.setBaud(kBaud);
        if (!sim.start(error))
            return false;
        window->Port()->setDeviceName(sim.path());
        window->Port()->setBaudRate(kBaud);
        // The configurator lists the emulator's line among its ports.
        qputenv("NODI_PORTS", sim.path().toLocal8Bit());
        QApplication::processEvents();
        return true;
    }
    // Focuses the controller, as the tree is rebuilt after every read.
    void focusController() const
    {
        window->vtvStructure()->setCurrentIndex(window->TreeModel()->IndexAt(1));
    }
    double wireSeconds() const { return double(wireBytes) * 10 / kBaud; }

    TfrmMain mainForm;
    TfrmInnerProgress progress{&mainForm};
    TfrmProgress deviceProgress{&mainForm};
    TStructureContext context;
    TfrmStructure* window = nullptr;
    std::atomic<qint64> wireBytes{0};
    devsim::DevSim sim;
};

// The devices of the branch hold the values of their node files; the bus unit its formulas as
// the configurator writes them.
bool describeBranch(devsim::Simulator& s, TAddrNode* controller, QString* error)
{
    const QString catalogue = TProject::WorkFolder() + QStringLiteral("Templates/ArgsBus.sqlite");
    auto load = [&](TAddrNode* node, devsim::Address at, const QString& argsBase) {
        return devsim::loadParameters(s.addDevice(at), node->NodeFilePath(), error, argsBase);
    };
    if (!load(controller, {1, 0, 0}, QString()))
        return false;
    auto* units = static_cast<TParentAddrNode*>(controller)->Children();
    for (int u = 0; u < units->Count(); ++u) {
        auto* unit = static_cast<TParentAddrNode*>(units->Item(u));
        if (!load(unit, {1, unit->Address(), 0x80}, catalogue))
            return false;
        for (int d = 0; d < unit->Children()->Count(); ++d) {
            TAddrNode* detector = unit->Children()->Item(d);
            if (!load(detector, {1, unit->Address(), detector->Address()}, QString()))
                return false;
        }
    }
    return true;
}

int batchNodes()
{
    const char* const name = "batch-nodes";
    QTemporaryDir dir;
    if (QString why; !setUpProgramFolder(dir.path(), &why))
        return failed(name, why);
    // The configurator beside the designer, as the designer writes it out.
    const QString nk = Paths::programFolder() + QStringLiteral("NK.exe");
    if (!QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/Nodiconf"), nk) ||
        !QFile(nk).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return failed(name, QStringLiteral("no configurator beside the benchmark"));
    ScriptedPrompts prompts;
    ScopedPrompts installed(&prompts);
    auto model = std::make_unique<Model>();
    if (!model->project.New() || !model->project.Opened())
        return failed(name, QStringLiteral("no new project"));
    QString error;
    constexpr int detectors = 48;
    if (!buildNetwork(model->classes, model->network, &error, 1, 1, detectors))
        return failed(name, error);
    const int nodes = countNodes(model->network);
    TAddrNode* controller = model->network.Item(0);

    Bench bench(*model);
    if (!bench.sim.with(
            [&](devsim::Simulator& s) { return describeBranch(s, controller, &error); }))
        return failed(name, error);
    if (!bench.start(&error))
        return failed(name, error);

    std::vector<double> writes, reads, beyond;
    double wire = 0;
    for (int run = 0; run < kRunsHere; ++run) {
        bench.focusController();
        bench.wireBytes = 0;
        QElapsedTimer t;
        t.start();
        const bool written = bench.window->WriteSystem();
        const double write = t.nsecsElapsed() / 1e9;
        bench.deviceProgress.close();
        bench.focusController();
        t.restart();
        const bool read = bench.window->ReadSystem();
        const double readTime = t.nsecsElapsed() / 1e9;
        bench.deviceProgress.close();
        if (!written || !read)
            return failed(name, bench.deviceProgress.memLog()->toPlainText());
        writes.push_back(write);
        reads.push_back(readTime);
        wire = bench.wireSeconds();
        beyond.push_back((write + readTime - wire) / (2 * nodes) * 1000);
    }
    const double perNode = median(beyond);
    std::printf("%s: %.0f ms per node beyond the wire time (write %.2f s, read %.2f s of %d nodes; "
                "%.2f s of wire at %d baud)\n",
                name, perNode, median(writes), median(reads), nodes, wire, kBaud);
    model->project.Close();
    if (perNode >= 150) {
        std::printf("%s: not under the 150 ms target\n", name);
        return 1;
    }
    return 0;
}

int topologyRead()
{
    const char* const name = "topology-read";
    constexpr int units = 8, devices = 100;
    QTemporaryDir dir;
    if (QString why; !setUpProgramFolder(dir.path(), &why))
        return failed(name, why);
    ScriptedPrompts prompts;
    ScopedPrompts installed(&prompts);
    auto model = std::make_unique<Model>();
    if (!model->project.New() || !model->project.Opened())
        return failed(name, QStringLiteral("no new project"));
    QString error;
    if (!buildNetwork(model->classes, model->network, &error, 1, 0, 0))
        return failed(name, error);
    auto* controller = static_cast<TParentAddrNode*>(model->network.Item(0));

    Bench bench(*model);
    // Bus units of the catalogue's first type; smoke and heat detectors in turn.
    QString description = QStringLiteral("[Device 01.00.00]\n");
    for (int u = 1; u <= units; ++u) {
        description += QStringLiteral("[Device 01.%1.80]\nType=01\n").arg(u, 2, 16, QChar('0'));
        for (int d = 1; d <= devices; ++d)
            description += QStringLiteral("[Device 01.%1.%2]\nType=%3\n")
                               .arg(u, 2, 16, QChar('0'))
                               .arg(d, 2, 16, QChar('0'))
                               .arg(d % 2 + 1, 2, 10, QChar('0'));
    }
    IniFile ini;
    ini.setText(description);
    if (!bench.sim.with([&](devsim::Simulator& s) { return s.load(ini, &error); }))
        return failed(name, error);
    if (!bench.start(&error))
        return failed(name, error);

    const int made = units * (1 + devices);
    auto read = [&](double* seconds, double* wire) {
        controller->Children()->Clear();
        bench.mainForm.RefreshStructureWindows(true);
        bench.focusController();
        bench.wireBytes = 0;
        QElapsedTimer t;
        t.start();
        bench.window->mnuStructure_ReadSimpleTopologyClick();
        *seconds = t.nsecsElapsed() / 1e9;
        *wire = bench.wireSeconds();
        bench.deviceProgress.close();
        return countNodes(*controller->Children()) == made;
    };
    std::vector<double> whole;
    double wire = 0;
    for (int run = 0; run < kRunsHere; ++run) {
        double seconds = 0;
        if (!read(&seconds, &wire))
            return failed(name, bench.deviceProgress.memLog()->toPlainText());
        whole.push_back(seconds);
    }

    // The same requests through the designer's request runner alone, a run per level and per bus
    // unit as the read makes them.
    constexpr int exchanges =
        TController::BusTopologyRequestCount + units * TController::DeviceTopologyRequestCount;
    std::vector<double> alone;
    double aloneWire = 0;
    {
        SerialPort port;
        port.setDeviceName(bench.sim.path());
        port.setBaudRate(kBaud);
        SerialCapture capture(&port);
        TDataTransfer transfer(&capture);
        transfer.Controller = 1;
        bool cancel = false;
        for (int run = 0; run < kRunsHere; ++run) {
            bench.wireBytes = 0;
            QElapsedTimer t;
            t.start();
            for (int level = 0; level <= units; ++level) {
                QStringList requests, answers;
                const bool bus = level == 0;
                for (int i = 1; i <= (bus ? TController::BusTopologyRequestCount
                                          : TController::DeviceTopologyRequestCount);
                     ++i)
                    transfer.AddReadRequest(
                        quint16(bus ? TController::BusTopologyRegister
                                    : TController::DeviceTopologyRegister + level),
                        quint8(i), requests,
                        quint8(bus ? TController::BusTopologyItemCount
                                   : TController::DeviceTopologyItemCount));
                if (!transfer.Exchange(requests, answers, &cancel))
                    return failed(name, QStringLiteral("the requests alone failed"));
            }
            alone.push_back(t.nsecsElapsed() / 1e9);
            aloneWire = bench.wireSeconds();
        }
    }

    const double ratio = median(alone) / aloneWire;
    std::printf("%s: %.2f x wire time (%.3f s for %.3f s of wire, %d exchanges at %d baud; %.2f ms "
                "per exchange beyond its wire time)\n",
                name, ratio, median(alone), aloneWire, exchanges, kBaud,
                (median(alone) - aloneWire) / exchanges * 1000);
    std::printf("%s-command: %.2f x wire time (%.3f s for %.3f s of wire, %d nodes made: %.1f ms "
                "per node beyond the exchanges)\n",
                name, median(whole) / wire, median(whole), wire, made,
                (median(whole) - median(alone)) / made * 1000);
    model->project.Close();
    if (ratio > 1.1) {
        std::printf("%s: above the 1.1 x limit\n", name);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    // The offscreen platform's warnings of this program and of every configurator it starts
    // (their output is forwarded) would bury the figures.
    qputenv("QT_LOGGING_RULES", "default.warning=false;qt.qpa.*.warning=false");
    QTemporaryDir runtime;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtime.isValid() &&
        QFile::setPermissions(runtime.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    QApplication app(argc, argv);
    const QString mode = app.arguments().value(1);
    if (mode == QLatin1String("batch"))
        return batchNodes();
    if (mode == QLatin1String("topology"))
        return topologyRead();
    std::fprintf(stderr, "usage: bench_device_commands batch | topology\n");
    return 2;
}
