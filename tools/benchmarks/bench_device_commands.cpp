// The structure window's device commands against the device emulator on a line paced to 115200
// baud, each against the wire time of the frames it exchanged (10 bits a byte, both directions).
//   bench_device_commands batch      batch-nodes: the write, then the read, of a branch of 50 nodes
//                                    (a controller, a bus unit with its formulas, 48 detectors)
//                                    through the real configurator, one start per node; the time
//                                    per node beyond the wire time of its exchanges (process start,
//                                    catalogue open, file load and save). Target: under 50 ms.
//                                    Then where a node's time goes: one more write and read with
//                                    a stand-in for the configurator (bench_timed_companion) that
//                                    notes when each start begins and ends, against the emulator's
//                                    times of the exchanges: the configurator's start up to its
//                                    first request, its exchanges beyond their wire time, its
//                                    work after the last answer, and the designer's part between
//                                    two starts; and measured apart, the designer's reload of a
//                                    node, its windows' refresh after a read and a node file's
//                                    save as a batch read saves it.
//   bench_device_commands topology   topology-read: the topology read of a controller with 8 bus
//                                    units of 100 devices: its 74 requests through the designer's
//                                    request runner against their wire time (target: at most
//                                    1.1 x), with the time each exchange takes beyond its wire
//                                    time; and the whole command, the 808 nodes made included,
//                                    against its wire time (target: at most 1.3 x; the node files
//                                    are written whole without a sync each and synced together at
//                                    the end, and the devices of a bus unit are made while the
//                                    requests of the next one are on the line), split by the
//                                    emulator's times into the exchanges, the node making between
//                                    them and the end (the last nodes, the sync and the windows'
//                                    refresh); measured apart, the refresh, the write of a node
//                                    file as the read makes it and the sync at the end.
// Medians of three runs.

#include "BenchDocument.h"
#include "Clock.h"
#include "DevSim.h"
#include "ParameterMemory.h"
#include "Prompts.h"
#include "SafeWrite.h"
#include "SerialCapture.h"
#include "SerialPort.h"
#include "untDataTransfer.h"
#include "untDictionary.h"
#include "untInnerProgress.h"
#include "untMain.h"
#include "untProgress.h"
#include "untStructure.h"
#include "untStructureModels.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTreeView>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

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
    explicit Bench(DocumentModel& model)
    {
        mainForm.Attach(&model.document, nullptr, nullptr);
        progress.SetState(&model.document.Progress());
        context.Document = &model.document;
        deviceProgress.SetState(&model.document.DeviceProgress());
        window = new TfrmStructure(&mainForm, 1, context);
        window->resize(1000, 700);
        window->show();
        sim.setLog([this](const QByteArray& in, const QByteArray& out) {
            wireBytes += in.size() + out.size();
            if (!out.isEmpty()) {
                const std::lock_guard<std::mutex> lock(exchangesLock);
                exchangeBytes.push_back({in.size(), out.size()});
            }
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
    // The request's and the answer's bytes of each exchange answered, in order.
    std::mutex exchangesLock;
    std::vector<std::pair<qint64, qint64>> exchangeBytes;
    devsim::DevSim sim;
};

// The monotonic clock the emulator and the configurator's stand-in note their times on.
qint64 monotonicNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double wireNs(qint64 bytes)
{
    return double(bytes) * 10 / kBaud * 1e9;
}

// One start of the configurator as its stand-in saw it from outside, and the exchanges it made as
// the emulator saw them (nanoseconds of the monotonic clock).
struct NodeRun
{
    qint64 start = 0, end = 0;
    int code = 0;
    double firstRequestOut = 0; // the first request's first byte on the line
    double lastAnswerOut = 0;   // the last answer's last byte written
    double wire = 0;            // the wire time of all its exchanges
    int exchanges = 0;
};

// Pairs the configurator's starts with the exchanges that fall between their start and end.
std::vector<NodeRun> nodeRuns(const QString& stampsFile,
                              const std::vector<devsim::DevSim::AnswerTimes>& answers,
                              const std::vector<std::pair<qint64, qint64>>& bytes)
{
    std::vector<NodeRun> runs;
    QFile f(stampsFile);
    if (!f.open(QIODevice::ReadOnly))
        return runs;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        if (words.size() == 3)
            runs.push_back({words[0].toLongLong(), words[1].toLongLong(), words[2].toInt()});
    }
    for (size_t i = 0; i < answers.size() && i < bytes.size(); ++i) {
        const devsim::DevSim::AnswerTimes& a = answers[i];
        for (NodeRun& r : runs) {
            if (a.requestIn < r.start || a.requestIn > r.end)
                continue;
            // A request is written at once and a pseudo-terminal hands it over at once: the read
            // that completed it is when it was sent. The emulator's pacing then has it cross
            // the line before the answer starts, which the wire time counts.
            const double sent = double(a.requestIn);
            if (r.exchanges++ == 0)
                r.firstRequestOut = sent;
            r.lastAnswerOut = double(a.lastOut);
            r.wire += wireNs(bytes[i].first + bytes[i].second);
        }
    }
    return runs;
}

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
    auto model = std::make_unique<DocumentModel>();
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

    // Where a node's time goes: one more write and read with a stand-in for the configurator that
    // notes when each start began and ended, against the emulator's times of the exchanges.
    const QString stamps = dir.path() + QStringLiteral("/stamps");
    const QString real = Paths::programFolder() + QStringLiteral("NK.real");
    if (!QFile::rename(nk, real) ||
        !QFile::copy(QCoreApplication::applicationDirPath() +
                         QStringLiteral("/bench_timed_companion"),
                     nk) ||
        !QFile(nk).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return failed(name, QStringLiteral("no bench_timed_companion beside the benchmark"));
    qputenv("NODI_BENCH_COMPANION", QFile::encodeName(real));
    qputenv("NODI_BENCH_STAMPS", QFile::encodeName(stamps));
    for (const bool write : {true, false}) {
        QFile::remove(stamps);
        bench.sim.recordAnswerTimes(true);
        bench.sim.takeAnswerTimes();
        {
            const std::lock_guard<std::mutex> lock(bench.exchangesLock);
            bench.exchangeBytes.clear();
        }
        bench.focusController();
        const qint64 began = monotonicNs();
        const bool ok = write ? bench.window->WriteSystem() : bench.window->ReadSystem();
        const qint64 ended = monotonicNs();
        bench.deviceProgress.close();
        if (!ok)
            return failed(name, bench.deviceProgress.memLog()->toPlainText());
        std::vector<std::pair<qint64, qint64>> bytes;
        {
            const std::lock_guard<std::mutex> lock(bench.exchangesLock);
            bytes = bench.exchangeBytes;
        }
        const std::vector<NodeRun> runs = nodeRuns(stamps, bench.sim.takeAnswerTimes(), bytes);
        bench.sim.recordAnswerTimes(false);
        if (int(runs.size()) != nodes)
            return failed(name, QStringLiteral("%1 starts of the configurator noted for %2 nodes")
                                    .arg(runs.size())
                                    .arg(nodes));
        std::vector<double> toFirst, exchange, afterLast, between, whole;
        for (size_t i = 0; i < runs.size(); ++i) {
            const NodeRun& r = runs[i];
            if (r.exchanges == 0)
                return failed(name,
                              QStringLiteral("a start of the configurator without exchanges"));
            toFirst.push_back((r.firstRequestOut - double(r.start)) / 1e6);
            exchange.push_back((r.lastAnswerOut - r.firstRequestOut - r.wire) / 1e6);
            afterLast.push_back((double(r.end) - r.lastAnswerOut) / 1e6);
            whole.push_back(double(r.end - r.start) / 1e6);
            // The designer's part before this start: from the command's start, or from the end
            // of the start before.
            between.push_back(double(r.start - (i == 0 ? began : runs[i - 1].end)) / 1e6);
        }
        const double tail = double(ended - runs.back().end) / 1e6;
        std::printf("%s-%s: per node (medians) %.1f ms from the configurator's start to its first "
                    "request, %.1f ms of exchanges beyond their wire time, %.1f ms from the last "
                    "answer to its end (%.1f ms a whole start); the designer %.1f ms between two "
                    "starts, and %.1f ms after the last one\n",
                    name, write ? "write" : "read", median(toFirst), median(exchange),
                    median(afterLast), median(whole), median(between), tail);
    }
    // The designer's own work of a read measured apart on the same nodes: the reload of each node
    // from its file, and the refresh of the structure windows at the end of the run; and the save
    // of a node file as a batch read saves it.
    {
        std::vector<double> reloads, saves;
        std::vector<TAddrNode*> all{controller};
        auto* units = static_cast<TParentAddrNode*>(controller)->Children();
        for (int u = 0; u < units->Count(); ++u) {
            all.push_back(units->Item(u));
            auto* unit = static_cast<TParentAddrNode*>(units->Item(u));
            for (int d = 0; d < unit->Children()->Count(); ++d)
                all.push_back(unit->Children()->Item(d));
        }
        for (TAddrNode* node : all) {
            QElapsedTimer t;
            t.start();
            if (!node->LoadFromNodeFile())
                return failed(name, QStringLiteral("a node that does not reload"));
            reloads.push_back(t.nsecsElapsed() / 1e6);
            TDictionary sheet;
            QString error;
            if (!sheet.LoadFromFile(node->NodeFilePath(), &error))
                return failed(name, error);
            t.restart();
            if (!sheet.SaveToFile(node->NodeFilePath(), &error))
                return failed(name, error);
            saves.push_back(t.nsecsElapsed() / 1e6);
        }
        std::vector<double> refreshes;
        for (int run = 0; run < kRunsHere; ++run) {
            QElapsedTimer t;
            t.start();
            model->document.TellStructureChanged(true);
            QApplication::processEvents();
            refreshes.push_back(t.nsecsElapsed() / 1e6);
        }
        std::printf("%s-apart: a node's reload in the designer %.2f ms, the structure windows' "
                    "refresh after a read %.1f ms (once a run), a node file's save as a batch read "
                    "saves it %.2f ms\n",
                    name, median(reloads), median(refreshes), median(saves));
    }
    model->project.Close();
    if (perNode >= 50) {
        std::printf("%s: not under the 50 ms target\n", name);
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
    auto model = std::make_unique<DocumentModel>();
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
    // Where the command's time goes, from the emulator's times of its exchanges (seconds): before
    // the first request, the exchanges of the bus level and of each bus unit (from a run's first
    // request on the line to its last answer written) and their part beyond the wire time, the
    // gaps between the runs (the nodes made from the answers before, node files included), and
    // after the last answer (the last bus unit's nodes and the windows' refresh).
    struct Split
    {
        double before = 0, exchanges = 0, beyondWire = 0, between = 0, after = 0;
    };
    std::vector<Split> splits;
    auto read = [&](double* seconds, double* wire) {
        controller->Children()->Clear();
        model->document.TellStructureChanged(true);
        bench.focusController();
        bench.wireBytes = 0;
        bench.sim.recordAnswerTimes(true);
        bench.sim.takeAnswerTimes();
        {
            const std::lock_guard<std::mutex> lock(bench.exchangesLock);
            bench.exchangeBytes.clear();
        }
        const qint64 began = monotonicNs();
        QElapsedTimer t;
        t.start();
        bench.window->mnuStructure_ReadSimpleTopologyClick();
        *seconds = t.nsecsElapsed() / 1e9;
        const qint64 ended = monotonicNs();
        *wire = bench.wireSeconds();
        bench.deviceProgress.close();
        const std::vector<devsim::DevSim::AnswerTimes> answers = bench.sim.takeAnswerTimes();
        bench.sim.recordAnswerTimes(false);
        std::vector<std::pair<qint64, qint64>> bytes;
        {
            const std::lock_guard<std::mutex> lock(bench.exchangesLock);
            bytes = bench.exchangeBytes;
        }
        const size_t expected =
            TController::BusTopologyRequestCount + units * TController::DeviceTopologyRequestCount;
        if (answers.size() == expected && bytes.size() == expected) {
            Split split;
            double lastOut = double(began);
            size_t i = 0;
            for (int level = 0; level <= units; ++level) {
                const size_t count = level == 0 ? TController::BusTopologyRequestCount
                                                : TController::DeviceTopologyRequestCount;
                // The level's first request was sent when the emulator read it (see nodeRuns).
                const double first = double(answers[i].requestIn);
                (level == 0 ? split.before : split.between) += (first - lastOut) / 1e9;
                double levelWire = 0;
                for (size_t k = i; k < i + count; ++k)
                    levelWire += wireNs(bytes[k].first + bytes[k].second);
                lastOut = double(answers[i + count - 1].lastOut);
                split.exchanges += (lastOut - first) / 1e9;
                split.beyondWire += (lastOut - first - levelWire) / 1e9;
                i += count;
            }
            split.after = (double(ended) - lastOut) / 1e9;
            splits.push_back(split);
        }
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
    if (splits.empty())
        return failed(name, QStringLiteral("the exchanges of the read could not be told apart"));
    // Measured apart on the nodes of the last read: the windows' refresh at the command's end, the
    // write of a node file as the read makes each (whole, under its new name, not synced), and the
    // sync of a bus unit's worth of them together as the read syncs its files at its end.
    std::vector<double> refreshes, fileWrites, fileSyncs;
    for (int run = 0; run < kRunsHere; ++run) {
        QElapsedTimer t;
        t.start();
        model->document.TellStructureChanged(true);
        bench.window->UpdateDuplicateAddressInfo();
        QApplication::processEvents();
        refreshes.push_back(t.nsecsElapsed() / 1e6);
    }
    {
        TAddrNode* device =
            static_cast<TParentAddrNode*>(controller->Children()->Item(0))->Children()->Item(0);
        QFile file(device->NodeFilePath());
        if (!file.open(QIODevice::ReadOnly))
            return failed(name, QStringLiteral("no node file"));
        const QByteArray bytes = file.readAll();
        const QString folder = QFileInfo(device->NodeFilePath()).absolutePath();
        for (int run = 0; run < kRunsHere; ++run) {
            PendingSyncs syncs;
            QStringList paths;
            for (int k = 0; k < devices; ++k) {
                const QString path = folder + QStringLiteral("/bench-write-%1.ini").arg(k);
                QElapsedTimer t;
                t.start();
                if (!writeNewFile(path, bytes, &error, nullptr, &syncs))
                    return failed(name, error);
                fileWrites.push_back(t.nsecsElapsed() / 1e6);
                paths << path;
            }
            QElapsedTimer t;
            t.start();
            if (!syncs.sync(&error))
                return failed(name, error);
            fileSyncs.push_back(t.nsecsElapsed() / 1e6);
            for (const QString& path : paths)
                QFile::remove(path);
        }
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
    auto splitMedian = [&splits](double Split::*part) {
        std::vector<double> values;
        for (const Split& split : splits)
            values.push_back(split.*part);
        return median(values);
    };
    const double between = splitMedian(&Split::between);
    std::printf(
        "%s-split: %.3f s before the first request; %.3f s of exchanges (%.3f s beyond their "
        "wire time); %.3f s between them, where the nodes of each answer are made (%.2f ms "
        "a node, node files included) unless the next requests' waits took them; %.3f s after the "
        "last answer (the last bus unit's %d nodes, the sync and the windows' refresh)\n",
        name, splitMedian(&Split::before), splitMedian(&Split::exchanges),
        splitMedian(&Split::beyondWire), between, between / (made - devices) * 1000,
        splitMedian(&Split::after), devices);
    std::printf("%s-apart: the structure windows' refresh with the duplicate addresses %.1f ms; a "
                "node file's write %.2f ms (one a new node, not synced); the sync of %d of them "
                "together %.1f ms\n",
                name, median(refreshes), median(fileWrites), devices, median(fileSyncs));
    model->project.Close();
    int status = 0;
    if (ratio > 1.1) {
        std::printf("%s: above the 1.1 x limit\n", name);
        status = 1;
    }
    if (median(whole) / wire > 1.3) {
        std::printf("%s-command: above the 1.3 x target\n", name);
        status = 1;
    }
    return status;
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
