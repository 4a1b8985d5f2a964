// The designer's document alone, without any window: a new project in a program folder of its
// own, its device operations against the device emulator on a pseudo-terminal, the batch runs
// with the real configurator written out beside the program as the designer writes it.

#include "DesignerDocument.h"
#include "DevSim.h"
#include "IniFile.h"
#include "NodeBranch.h"
#include "Paths.h"
#include "SafeWrite.h"
#include "SerialCapture.h"
#include "SerialPort.h"
#include "TestSupport.h"
#include "untCompanions.h"
#include "untNetwork.h"
#include "untNodeKinds.h"
#include "untNodesBuffer.h"
#include "untNodesClasses.h"
#include "untPlans.h"
#include "untProject.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <functional>

#include <algorithm>
#include <cerrno>
#include <memory>

using namespace nodiplan;

namespace {

// Class indexes of the demo catalogue.
constexpr int Controllers = 0, BusUnits = 1, Detectors = 2;

// The emulator on a pseudo-terminal with the designer's port on its line.
struct Line
{
    devsim::DevSim sim;
    SerialPort port;
    SerialCapture capture{&port};
};

class DesignerDocumentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        program = folder.path() + QStringLiteral("/Программа/");
        ASSERT_TRUE(QDir().mkpath(program));
        ASSERT_TRUE(QFile::copy(QStringLiteral(NODI_PROGRAM_DIR "/templates.zip"),
                                program + QStringLiteral("templates.zip")));
        Paths::setProgramFolder(program);
        document = std::make_unique<TDesignerDocument>();
        QString error;
        ASSERT_TRUE(document->Project()->New(&error)) << error.toStdString();
        controller = add(Controllers, 1, nullptr, QStringLiteral("К1"));
    }
    void TearDown() override
    {
        line.reset();
        document.reset();
        qunsetenv("NODI_PORTS");
        qunsetenv("NODI_TEST_ANSWER_TIME");
        Paths::setProgramFolder(QString());
    }

    const TNodeTypeData* type(int classIndex) const
    {
        return document->NodesClasses()->ClassTypes(classIndex)->Item(0);
    }
    static TAddrNodeContainer* children(TAddrNode* node)
    {
        return static_cast<TParentAddrNode*>(node)->Children();
    }
    // A new node of the catalogue type at the end of the parent's children (a controller in the
    // network).
    TAddrNode* add(int classIndex, quint8 address, TAddrNode* parent, const QString& name)
    {
        TAddrNodeContainer* siblings = parent ? children(parent) : document->Network();
        QString error;
        std::unique_ptr<TAddrNode> node =
            type(classIndex)->CreateNode(address, parent, name, siblings, &error);
        EXPECT_NE(node, nullptr) << error.toStdString();
        TAddrNode* raw = node.get();
        if (node)
            siblings->Insert(std::move(node));
        return raw;
    }
    // A new emulator on a new line plays the description.
    ::testing::AssertionResult play(const QString& description)
    {
        line.reset();
        line = std::make_unique<Line>();
        const QString file = folder.path() + QStringLiteral("/sim.ini");
        if (!testsupport::writeCp1251(file, description))
            return ::testing::AssertionFailure() << "the description is not written";
        QString error;
        if (!line->sim.openPty(&error) ||
            !line->sim.with([&](devsim::Simulator& s) { return s.load(IniFile(file), &error); }) ||
            !line->sim.start(&error))
            return ::testing::AssertionFailure() << error.toStdString();
        line->port.setDeviceName(line->sim.path());
        return ::testing::AssertionSuccess();
    }
    static QStringList branch(TAddrNode* node) { return addressBranch(node); }
    // The device progress's log without the times of day.
    QStringList log() const
    {
        QStringList lines;
        for (const QString& l : document->DeviceProgress().Log())
            lines << l.mid(l.indexOf(QStringLiteral(" - ")));
        return lines;
    }

    // The node files below the folder, as full canonical paths.
    static QSet<QString> nodeFiles(const QString& work)
    {
        QSet<QString> files;
        QDirIterator it(work, {QStringLiteral("*.ini")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.insert(QFileInfo(it.next()).canonicalFilePath());
        return files;
    }

    QTemporaryDir folder;
    QString program;
    std::unique_ptr<TDesignerDocument> document;
    TAddrNode* controller = nullptr;
    std::unique_ptr<Line> line;
};

// The topology read through the document alone: it builds what the controller reports and says
// whether the whole topology was read. What it made before a failure stays.
TEST_F(DesignerDocumentTest, TheTopologyReadBuildsTheBranchAndSaysWhetherItWasReadWhole)
{
    const QString unit = QString::number(type(BusUnits)->Number, 16);
    const QString detector = QString::number(type(Detectors)->Number, 16);
    const QString unitName = type(BusUnits)->Name, detectorName = type(Detectors)->Name;
    const struct
    {
        const char* name;
        QString description;
        bool whole;
        QStringList branch;
        QString last;
        // A line the log holds before the last, when not empty.
        QString logged;
    } cases[] = {
        {"a bus unit with a detector",
         QStringLiteral("[Device 01.00.00]\r\n[Device 01.02.80]\r\nType=%1\r\n"
                        "[Device 01.02.05]\r\nType=%2\r\n")
             .arg(unit, detector),
         true,
         {QStringLiteral("2:%1 2").arg(unitName), QStringLiteral("  5:%1 5").arg(detectorName)},
         QStringLiteral(" - Чтение упрощенной топологии успешно завершено"),
         QString()},
        {"a silent controller",
         QStringLiteral("[Device 01.00.00]\r\nSilent=1\r\n"),
         false,
         {},
         QStringLiteral(" - Чтение упрощенной топологии завершено с ошибками"),
         QString()},
        // Level 2 read whole, a short answer at level 3: the bus unit stays.
        {"a short answer at level 3",
         QStringLiteral("[Device 01.00.00]\r\n2441.02=00\r\n[Device 01.01.80]\r\nType=%1\r\n")
             .arg(unit),
         false,
         {QStringLiteral("1:%1 1").arg(unitName)},
         QStringLiteral(" - Чтение упрощенной топологии завершено с ошибками"),
         QString()},
        // The first bus unit read whole, the second one's answer short: the devices of the
        // first are made although the read went on to the second before they were.
        {"a short answer of the second bus unit",
         QStringLiteral("[Device 01.00.00]\r\n2442.02=00\r\n[Device 01.01.80]\r\nType=%1\r\n"
                        "[Device 01.01.03]\r\nType=%2\r\n[Device 01.01.09]\r\nType=%2\r\n"
                        "[Device 01.02.80]\r\nType=%1\r\n[Device 01.02.04]\r\nType=%2\r\n")
             .arg(unit, detector),
         false,
         {QStringLiteral("1:%1 1").arg(unitName), QStringLiteral("  3:%1 3").arg(detectorName),
          QStringLiteral("  9:%1 9").arg(detectorName), QStringLiteral("2:%1 2").arg(unitName)},
         QStringLiteral(" - Чтение упрощенной топологии завершено с ошибками"),
         QStringLiteral(" - В элементе с адресом 1 распознано элементов: 2, не распознано: 0")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        while (children(controller)->Count() > 0)
            children(controller)->Remove(children(controller)->Item(0));
        ASSERT_TRUE(play(c.description));
        QSignalSpy changed(document.get(), &TDesignerDocument::StructureChanged);
        EXPECT_EQ(document->ReadTopology(controller, line->capture), c.whole);
        EXPECT_EQ(branch(controller), c.branch);
        // What was made is named by the branch's index on the disk before the end is told: a
        // crash right after the read loses none of it.
        const QString index = QString::fromLatin1(testsupport::readFile(
            QFileInfo(controller->NodeFilePath()).path() + QStringLiteral("/structure.ini")));
        const std::function<void(TAddrNode*)> expectNamed = [&](TAddrNode* node) {
            EXPECT_TRUE(index.contains(QFileInfo(node->NodeFilePath()).fileName()))
                << node->Name().toStdString();
            if (node->Level() < 3)
                for (int i = 0; i < children(node)->Count(); ++i)
                    expectNamed(children(node)->Item(i));
        };
        expectNamed(controller);
        EXPECT_EQ(log().last(), c.last);
        if (!c.logged.isEmpty()) {
            EXPECT_TRUE(log().contains(c.logged)) << log().join('\n').toStdString();
        }
        EXPECT_FALSE(document->DeviceRunning());
        EXPECT_FALSE(document->DeviceProgress().RunGoing());
        EXPECT_EQ(document->DeviceProgress().OperationCancelFlag(), nullptr);
        ASSERT_EQ(changed.size(), 1);
        EXPECT_TRUE(changed.at(0).at(0).toBool());
    }
}

// Cancel on the device progress stops the read at once: it is no whole read, and the bus units
// made before stay.
TEST_F(DesignerDocumentTest, ACancelledTopologyReadIsNoWholeRead)
{
    const QString unit = QString::number(type(BusUnits)->Number, 16);
    ASSERT_TRUE(play(QStringLiteral("[Device 01.00.00]\r\nDelayMs=100\r\n[Device 01.01.80]\r\n"
                                    "Type=%1\r\n[Device 01.02.80]\r\nType=%1\r\n")
                         .arg(unit)));
    TDesignerProgressState& progress = document->DeviceProgress();
    QObject::connect(&progress, &TDesignerProgressState::LogLineAdded, &progress,
                     [&progress](const QString& line) {
                         if (line.contains(QStringLiteral("уровня 3")))
                             progress.Cancel();
                     });
    EXPECT_FALSE(document->ReadTopology(controller, line->capture));
    EXPECT_EQ(log().last(),
              QStringLiteral(" - Чтение упрощенной топологии отменено пользователем"));
    EXPECT_EQ(children(controller)->Count(), 2);
}

TEST_F(DesignerDocumentTest, ATopologyReadIsRefusedForWhatItCannotRead)
{
    TAddrNode* unit = add(BusUnits, 1, controller, QStringLiteral("БУ1"));
    EXPECT_EQ(TDesignerDocument::TopologyRefusal(nullptr), QStringLiteral("Устройство не выбрано"));
    EXPECT_EQ(TDesignerDocument::TopologyRefusal(unit),
              QStringLiteral("Не возможно выполнить данную операцию для устройств этого типа"));
    EXPECT_TRUE(TDesignerDocument::TopologyRefusal(controller)
                    .startsWith(QStringLiteral("Устройство \"К1\" содержит дочерние элементы.")));
    children(controller)->Remove(unit);
    EXPECT_TRUE(TDesignerDocument::TopologyRefusal(controller).isEmpty());
}

// The batch read and write of a branch through the document alone: the real configurator started
// for each node against the emulator, without any window holding the designer's input.
TEST_F(DesignerDocumentTest, TheBatchRunsReadAndWriteABranchThroughTheConfigurator)
{
    QString error;
    ASSERT_TRUE(Companions::WriteOut(QStringLiteral(NODI_PROGRAM_DIR "/Nodiconf"),
                                     Companions::ConfiguratorFile, nullptr, &error))
        << error.toStdString();
    TAddrNode* unit = add(BusUnits, 1, controller, QStringLiteral("БУ1"));
    TAddrNode* d5 = add(Detectors, 5, unit, QStringLiteral("Д5"));
    // Each device plays a copy of its node file; the controller holds another name ("К2").
    QString description;
    const std::pair<TAddrNode*, const char*> devices[] = {
        {controller, "01.00.00"}, {unit, "01.01.80"}, {d5, "01.01.05"}};
    for (const auto& [node, address] : devices) {
        const QString copy =
            folder.path() +
            QStringLiteral("/dev-%1.ini").arg(node->Address() + node->Level() * 100);
        ASSERT_TRUE(QFile::copy(node->NodeFilePath(), copy));
        description +=
            QStringLiteral("[Device %1]\r\nParameters=%2\r\n").arg(QLatin1String(address), copy);
        if (node == unit)
            description += QStringLiteral("ArgsBase=") + TProject::WorkFolder() +
                           QStringLiteral("Templates/ArgsBus.sqlite\r\n");
        if (node == controller)
            description += QStringLiteral("3001.00=CA 32 00\r\n");
    }
    ASSERT_TRUE(play(description));
    SerialPort& port = line->port;
    port.setBaudRate(115200);
    // The configurator offers only the ports present; the emulator's line is one of them.
    qputenv("NODI_PORTS", line->sim.path().toLocal8Bit());
    qputenv("NODI_TEST_ANSWER_TIME", "200");

    QSignalSpy changed(document.get(), &TDesignerDocument::StructureChanged);
    const std::vector<TAddrNode*> nodes = TDesignerDocument::SystemNodes(controller);
    ASSERT_EQ(nodes, (std::vector<TAddrNode*>{controller, unit, d5}));
    EXPECT_TRUE(document->RunBatch(TDesignerProgressState::opReadSystem, nodes, port));
    EXPECT_EQ(log(), (QStringList{QStringLiteral(" - Начало чтения"),
                                  QStringLiteral(" - Чтение успешно завершено")}));
    EXPECT_EQ(document->DeviceProgress().Status(), QStringLiteral("Чтение завершено"));
    EXPECT_EQ(document->DeviceProgress().Position(), 3);
    // Read by the configurator into the node file, reloaded by the document, told to the windows.
    EXPECT_EQ(controller->Name(), QStringLiteral("К2"));
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(document->DeviceProgress().OperationCancelFlag(), nullptr);

    EXPECT_TRUE(document->RunBatch(TDesignerProgressState::opWriteSelected, {d5}, port));
    EXPECT_EQ(log(), (QStringList{QStringLiteral(" - Начало записи"),
                                  QStringLiteral(" - Запись успешно завершена")}));

    // No configurator to start: the run ends at once and says why.
    ASSERT_TRUE(Companions::Remove(Companions::ConfiguratorFile));
    EXPECT_FALSE(document->RunBatch(TDesignerProgressState::opWriteSystem, nodes, port));
    EXPECT_EQ(log(), (QStringList{QStringLiteral(" - Начало записи"),
                                  QStringLiteral(" - Не возможно создать процесс записи")}));
    EXPECT_FALSE(document->DeviceRunning());
}

// A port that cannot be opened: the batch run says so and starts nothing, the topology read
// tells the windows the port's text to show. A port that is there but held by another program
// is told as busy.
TEST_F(DesignerDocumentTest, APortThatCannotBeOpenedEndsTheRunsAndIsTold)
{
    SerialPort holder;
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held by another program" : "not there");
        QString name = folder.path() + QStringLiteral("/нет порта");
        QString said = QStringLiteral(" недоступен");
        if (held) {
            ASSERT_TRUE(play(QStringLiteral("[Device 01.00.00]\r\n")));
            name = line->sim.path();
            said = QStringLiteral(" занят другой программой");
            holder.setDeviceName(name);
            ASSERT_TRUE(holder.open());
        } else {
            line = std::make_unique<Line>();
        }
        SerialPort& port = line->port;
        port.setDeviceName(name);
        EXPECT_FALSE(document->RunBatch(TDesignerProgressState::opReadSystem,
                                        TDesignerDocument::SystemNodes(controller), port));
        EXPECT_EQ(log(), QStringList{QStringLiteral(" - Порт ") + name + said +
                                     QStringLiteral(". Операция чтения отменена")});

        QSignalSpy unavailable(document.get(), &TDesignerDocument::PortUnavailable);
        EXPECT_FALSE(document->ReadTopology(controller, line->capture));
        ASSERT_GE(unavailable.size(), 1);
        EXPECT_EQ(unavailable.at(0).at(0).toString(), QStringLiteral("Порт ") + name + said);
    }
    holder.close();
}

// Another program takes the port after the batch run has tried it: each node's configurator,
// which cannot open it, fails, and its line says that the port is busy, not that the line or the
// device failed. Without the other program the run goes through.
TEST_F(DesignerDocumentTest, APortTakenByAnotherProgramDuringABatchRunIsToldForEachNode)
{
    QString error;
    ASSERT_TRUE(Companions::WriteOut(QStringLiteral(NODI_PROGRAM_DIR "/Nodiconf"),
                                     Companions::ConfiguratorFile, nullptr, &error))
        << error.toStdString();
    TAddrNode* unit = add(BusUnits, 1, controller, QStringLiteral("БУ1"));
    const QString copy = folder.path() + QStringLiteral("/dev-controller.ini");
    ASSERT_TRUE(QFile::copy(controller->NodeFilePath(), copy));
    const QString unitCopy = folder.path() + QStringLiteral("/dev-unit.ini");
    ASSERT_TRUE(QFile::copy(unit->NodeFilePath(), unitCopy));
    ASSERT_TRUE(
        play(QStringLiteral("[Device 01.00.00]\r\nParameters=%1\r\n"
                            "[Device 01.01.80]\r\nParameters=%2\r\nArgsBase=%3\r\n")
                 .arg(copy, unitCopy,
                      TProject::WorkFolder() + QStringLiteral("Templates/ArgsBus.sqlite"))));
    SerialPort& port = line->port;
    qputenv("NODI_PORTS", line->sim.path().toLocal8Bit());
    qputenv("NODI_TEST_ANSWER_TIME", "200");
    SerialPort holder;
    holder.setDeviceName(port.deviceName());
    bool take = true;
    document->SetCompanionRunner(
        [&](const TCompanionCommand& command, quint32* exitCode, QByteArray* errorOutput) {
            if (take && !holder.isOpen() && !holder.open())
                return false;
            return Companions::RunToEnd(command, exitCode, nullptr, errorOutput);
        });
    const std::vector<TAddrNode*> nodes{controller, unit};
    EXPECT_FALSE(document->RunBatch(TDesignerProgressState::opReadSelected, nodes, port));
    EXPECT_EQ(log(), (QStringList{QStringLiteral(" - Начало чтения"),
                                  QStringLiteral(" - Порт занят другой программой. Узел: К1 (1)"),
                                  QStringLiteral(" - Порт занят другой программой. Узел: БУ1 (1)"),
                                  QStringLiteral(" - Чтение завершено с ошибками")}));
    holder.close();
    take = false;
    EXPECT_TRUE(document->RunBatch(TDesignerProgressState::opReadSelected, nodes, port));
    EXPECT_EQ(log(), (QStringList{QStringLiteral(" - Начало чтения"),
                                  QStringLiteral(" - Чтение успешно завершено")}));
    document->SetCompanionRunner({});
}

// A paste writes its node files, then syncs them all before it ends: a disk that fails only at
// the sync (tests/common/FullDisk.c, linked into this test) is told as the paste's failure, and a
// move whose copies cannot be synced leaves the node where it was. On a sound disk every file the
// paste made is whole, each the copy of its source.
TEST_F(DesignerDocumentTest, APasteSyncsTheNodeFilesItWroteBeforeItEnds)
{
    const QString work = QFileInfo(TProject::WorkFolder()).canonicalFilePath() + QLatin1Char('/');
    const QString noSpace = qt_error_string(ENOSPC);
    TAddrNode* other = add(Controllers, 2, nullptr, QStringLiteral("К2"));
    TAddrNode* unit = add(BusUnits, 1, controller, QStringLiteral("БУ1"));
    TAddrNode* d5 = add(Detectors, 5, unit, QStringLiteral("Д5"));
    ASSERT_TRUE(unit && d5 && other);
    // Whether the linked disk fails syncs at all, before anything is judged by it.
    {
        qputenv("NODI_FULL_DISK_PATH", work.toLocal8Bit());
        qputenv("NODI_FULL_DISK_AT_SYNC", "1");
        QFile probe(work + QStringLiteral("probe"));
        ASSERT_TRUE(probe.open(QIODevice::WriteOnly));
        QString why;
        ASSERT_FALSE(syncWritten(probe, &why)) << "the full disk is not linked in";
        EXPECT_EQ(why, noSpace);
        probe.remove();
    }
    struct Case
    {
        const char* name;
        quint8 mode;
        TAddrNodeContainer* source;
        TAddrNode* node;
        TAddrNodeContainer* target;
    };
    const Case cases[] = {
        {"a detector copied beside itself", TNodesBuffer::ModeCopy, children(unit), d5,
         children(unit)},
        {"a controller copied into a branch folder of its own", TNodesBuffer::ModeCopy,
         document->Network(), controller, document->Network()},
        {"a bus unit moved into another branch folder", TNodesBuffer::ModeCut, children(controller),
         unit, children(other)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool full : {true, false}) {
            SCOPED_TRACE(full ? "the disk fails at the sync" : "a sound disk");
            if (full) {
                qputenv("NODI_FULL_DISK_PATH", work.toLocal8Bit());
                qputenv("NODI_FULL_DISK_AT_SYNC", "1");
            } else {
                qunsetenv("NODI_FULL_DISK_PATH");
                qunsetenv("NODI_FULL_DISK_AT_SYNC");
            }
            const QSet<QString> before = nodeFiles(work);
            const QString sourceFile = c.node->NodeFilePath();
            const QByteArray sourceBytes = testsupport::readFile(sourceFile);
            TNodesBuffer* set = document->CopyPasteBuffer();
            TDesignerDocument::TakeNodes(set, c.mode, c.source, {c.node});
            const TDesignerDocument::TPaste paste = document->PasteNodes(set, c.target, nullptr);
            EXPECT_TRUE(paste.Notice.isEmpty()) << paste.Notice.toStdString();
            const QSet<QString> made = nodeFiles(work) - before;
            if (full) {
                ASSERT_EQ(paste.Failures.size(), 1);
                EXPECT_TRUE(paste.Failures[0].contains(noSpace)) << paste.Failures[0].toStdString();
                if (c.mode == TNodesBuffer::ModeCut) {
                    // Neither moved nor copied: its files are where they were.
                    EXPECT_EQ(c.node->Siblings(), c.source);
                    EXPECT_EQ(c.node->NodeFilePath(), sourceFile);
                    EXPECT_EQ(testsupport::readFile(sourceFile), sourceBytes);
                    EXPECT_TRUE(made.isEmpty()) << made.values().join(' ').toStdString();
                }
                continue;
            }
            EXPECT_TRUE(paste.Failures.isEmpty()) << paste.Failures.join('\n').toStdString();
            if (c.mode == TNodesBuffer::ModeCut) {
                EXPECT_EQ(c.node->Siblings(), c.target);
                EXPECT_EQ(testsupport::readFile(c.node->NodeFilePath()), sourceBytes);
                EXPECT_FALSE(QFileInfo::exists(sourceFile));
                continue;
            }
            // The copy of the node is the last of the target's; its file a whole copy.
            TAddrNode* copy = c.target->Item(c.target->Count() - 1);
            ASSERT_NE(copy, c.node);
            EXPECT_TRUE(made.contains(QFileInfo(copy->NodeFilePath()).canonicalFilePath()));
            EXPECT_EQ(testsupport::readFile(copy->NodeFilePath()), sourceBytes);
        }
    }
    qunsetenv("NODI_FULL_DISK_PATH");
    qunsetenv("NODI_FULL_DISK_AT_SYNC");
}

// Nodes moved into another branch are in the index on the disk when the paste ends: each
// branch's "structure.ini" names exactly the node files in its folder, and the old files are
// gone. Left to the index's timer, a crash in that half second found the old files deleted and
// the new ones named by no branch: the moved nodes were lost to the recovery.
TEST_F(DesignerDocumentTest, AMoveIntoAnotherBranchIsInTheIndexWhenThePasteEnds)
{
    TAddrNode* other = add(Controllers, 2, nullptr, QStringLiteral("К2"));
    TAddrNode* unit = add(BusUnits, 1, controller, QStringLiteral("БУ1"));
    TAddrNode* d5 = add(Detectors, 5, unit, QStringLiteral("Д5"));
    ASSERT_TRUE(unit && d5 && other);
    QString error;
    ASSERT_TRUE(document->Project()->WriteIndex(&error)) << error.toStdString();
    const QStringList oldFiles{unit->NodeFilePath(), d5->NodeFilePath()};

    TNodesBuffer* set = document->CopyPasteBuffer();
    TDesignerDocument::TakeNodes(set, TNodesBuffer::ModeCut, children(controller), {unit});
    const TDesignerDocument::TPaste paste = document->PasteNodes(set, children(other), nullptr);
    ASSERT_TRUE(paste.Failures.isEmpty()) << paste.Failures.join('\n').toStdString();
    ASSERT_EQ(unit->Siblings(), children(other));

    const auto named = [](const QString& folder) {
        const IniFile index(folder + QStringLiteral("/structure.ini"));
        QSet<QString> names;
        for (const QString& section : index.sections())
            for (const QString& key : index.sectionKeys(section))
                if (const QString value = index.readString(section, key);
                    value.endsWith(QLatin1String(".ini"), Qt::CaseInsensitive))
                    names.insert(value);
        return names;
    };
    const auto present = [](const QString& folder) {
        QSet<QString> names;
        for (const QString& file : QDir(folder).entryList({QStringLiteral("*.ini")}, QDir::Files))
            if (file.compare(QLatin1String("structure.ini"), Qt::CaseInsensitive) != 0)
                names.insert(file);
        return names;
    };
    for (const TAddrNode* c : {controller, other}) {
        const QString folder = QFileInfo(c->NodeFilePath()).absolutePath();
        EXPECT_EQ(named(folder), present(folder)) << folder.toStdString();
    }
    EXPECT_TRUE(named(QFileInfo(other->NodeFilePath()).absolutePath())
                    .contains(QFileInfo(d5->NodeFilePath()).fileName()));
    for (const QString& old : oldFiles)
        EXPECT_FALSE(QFileInfo::exists(old)) << old.toStdString();
}

// The topology read writes the node files of what it makes without syncing each, then syncs them
// all before it tells its end: a disk that fails only at that sync fails the read, which says why
// in its log; the nodes made stay, as after any other failure. On a sound disk the branch folder
// holds the node files of the branch and nothing else (no temporary file is left), each the
// node's own.
TEST_F(DesignerDocumentTest, ATopologyReadSyncsTheNodeFilesItMadeBeforeItEnds)
{
    const QString work = QFileInfo(TProject::WorkFolder()).canonicalFilePath() + QLatin1Char('/');
    const QString noSpace = qt_error_string(ENOSPC);
    const QString unit = QString::number(type(BusUnits)->Number, 16);
    const QString detector = QString::number(type(Detectors)->Number, 16);
    ASSERT_TRUE(play(QStringLiteral("[Device 01.00.00]\r\n[Device 01.02.80]\r\nType=%1\r\n"
                                    "[Device 01.02.05]\r\nType=%2\r\n[Device 01.02.07]\r\n"
                                    "Type=%2\r\n")
                         .arg(unit, detector)));
    const QString branchFolder = QFileInfo(controller->NodeFilePath()).absolutePath();
    for (const bool full : {true, false}) {
        SCOPED_TRACE(full ? "the disk fails at the sync" : "a sound disk");
        while (children(controller)->Count() > 0)
            children(controller)->Remove(children(controller)->Item(0));
        if (full) {
            qputenv("NODI_FULL_DISK_PATH", work.toLocal8Bit());
            qputenv("NODI_FULL_DISK_AT_SYNC", "1");
        }
        const bool whole = document->ReadTopology(controller, line->capture);
        qunsetenv("NODI_FULL_DISK_PATH");
        qunsetenv("NODI_FULL_DISK_AT_SYNC");
        EXPECT_EQ(whole, !full);
        EXPECT_EQ(branch(controller).size(), 3) << branch(controller).join('\n').toStdString();
        const QStringList lines = log();
        ASSERT_GE(lines.size(), 2);
        if (full) {
            EXPECT_TRUE(lines[lines.size() - 2].contains(noSpace))
                << lines.join('\n').toStdString();
            EXPECT_EQ(lines.last(),
                      QStringLiteral(" - Чтение упрощенной топологии завершено с ошибками"));
            continue;
        }
        EXPECT_EQ(lines.last(), QStringLiteral(" - Чтение упрощенной топологии успешно завершено"));
        QSet<QString> expected;
        for (TAddrNode* node : TDesignerDocument::SystemNodes(controller)) {
            expected.insert(QFileInfo(node->NodeFilePath()).canonicalFilePath());
            const QString name = node->Name();
            EXPECT_TRUE(node->LoadFromNodeFile()) << name.toStdString();
            EXPECT_EQ(node->Name(), name);
        }
        QSet<QString> present;
        for (const QFileInfo& file : QDir(branchFolder).entryInfoList(QDir::Files))
            if (file.fileName() != QLatin1String("structure.ini"))
                present.insert(file.canonicalFilePath());
        EXPECT_EQ(present, expected) << QStringList(present.values()).join(' ').toStdString();
    }
}

// A node whose new file cannot last is not added: where the branch folder cannot take another
// name (a rename onto a new name fails on a full disk), or the disk tells that it is full only
// when the new file is synced, the addition fails with the system's reason and leaves no file,
// neither under a node file's name nor beside it (tests/common/FullDisk.c, linked in, fails the
// files of the folder; the folder's own sync goes through). On a sound disk the same addition is
// made.
TEST_F(DesignerDocumentTest, ANodeWhoseFileCannotLastIsNotAdded)
{
    TAddrNode* unit = add(BusUnits, 1, controller, QStringLiteral("БУ1"));
    ASSERT_NE(unit, nullptr);
    const QString branchFolder = QFileInfo(controller->NodeFilePath()).absolutePath();
    const QString disk = QFileInfo(branchFolder).canonicalFilePath() + QLatin1Char('/');
    const QString noSpace = qt_error_string(ENOSPC);
    const auto files = [&branchFolder] {
        return QDir(branchFolder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    };
    const std::vector<StructureLimits::TPlannedNode> planned{{5, QStringLiteral("Д5")}};
    for (const char* mode : {"NODI_FULL_DISK_NEW_NAME", "NODI_FULL_DISK_AT_SYNC", ""}) {
        SCOPED_TRACE(*mode ? mode : "a sound disk");
        const QStringList before = files();
        if (*mode) {
            qputenv("NODI_FULL_DISK_PATH", QFile::encodeName(disk));
            qputenv(mode, "1");
        }
        const QStringList failures =
            document->AddNodes(*type(Detectors), children(unit), nullptr, planned);
        qunsetenv("NODI_FULL_DISK_PATH");
        if (*mode)
            qunsetenv(mode);
        if (!*mode) {
            EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
            ASSERT_EQ(children(unit)->Count(), 1);
            EXPECT_TRUE(QFileInfo(children(unit)->Item(0)->NodeFilePath()).isFile());
            continue;
        }
        ASSERT_EQ(failures.size(), 1);
        EXPECT_TRUE(failures[0].startsWith(QStringLiteral("Не удалось добавить \"Д5\": Не удалось "
                                                          "записать файл \"") +
                                           branchFolder))
            << failures[0].toStdString();
        EXPECT_TRUE(failures[0].endsWith(QStringLiteral("\": ") + noSpace))
            << failures[0].toStdString();
        EXPECT_EQ(children(unit)->Count(), 0);
        EXPECT_EQ(files(), before);
    }
}

// The plan commands through the document alone: a plan made, given properties and a new picture,
// its nodes placed and ordered, cleared and removed with its files; each tells the windows what
// changed, and a picture that cannot be taken changes nothing.
TEST_F(DesignerDocumentTest, ThePlanCommandsChangeThePlansAndTellTheWindows)
{
    const QString bmp = testsupport::dataFile("pictures/plan.bmp");
    const QString jpg = testsupport::dataFile("pictures/plan.jpg");
    const QSize bmpSize = QImage(bmp).size(), jpgSize = QImage(jpg).size();
    ASSERT_FALSE(bmpSize.isEmpty());
    ASSERT_FALSE(jpgSize.isEmpty());
    TPlansList* plans = document->PlansList();
    QSignalSpy changed(document.get(), &TDesignerDocument::PlansChanged);
    std::vector<TPlan*> picture;
    QObject::connect(document.get(), &TDesignerDocument::PlanPictureChanged, document.get(),
                     [&picture](TPlan* plan) { picture.push_back(plan); });
    // The flags of the changes told since the last look.
    const auto told = [&changed] {
        QList<bool> flags;
        for (const QList<QVariant>& args : changed)
            flags << args.at(0).toBool();
        changed.clear();
        return flags;
    };

    QString error;
    EXPECT_FALSE(document->AddPlan(QStringLiteral("П"), QString(),
                                   folder.path() + QStringLiteral("/нет.bmp"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(plans->Count(), 0);
    EXPECT_EQ(told(), QList<bool>());
    error.clear();
    ASSERT_TRUE(document->AddPlan(QStringLiteral("Этаж\r\n1"), QStringLiteral("a\nb"), bmp, &error))
        << error.toStdString();
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_EQ(plans->Count(), 1);
    TPlan* plan = plans->Item(0);
    EXPECT_EQ(plan->Name, QStringLiteral("Этаж 1"));
    EXPECT_EQ(plan->Description, QStringLiteral("a b"));
    EXPECT_EQ(told(), QList<bool>{true});

    // Placed in order, each over the one before; one placed at the far corner.
    TAddrNode* unit = add(BusUnits, 1, controller, QStringLiteral("БУ1"));
    QSignalSpy finished(&document->Progress(), &TProgressState::Finished);
    document->PlaceNodes(plan, {{controller, QPoint(1, 2)},
                                {unit, QPoint(bmpSize.width() - 1, bmpSize.height() - 1)}});
    ASSERT_EQ(plan->Count(), 2);
    EXPECT_EQ(plan->Item(0)->Node, controller);
    EXPECT_EQ(plan->Item(1)->Node, unit);
    EXPECT_EQ(plan->Item(1)->X, bmpSize.width() - 1);
    EXPECT_EQ(finished.size(), 1);
    EXPECT_EQ(document->Progress().Maximum(), 2);
    document->BringToFront(plan, plan->Item(0));
    EXPECT_EQ(plan->Item(1)->Node, controller);
    document->SendToBack(plan, plan->Item(1));
    EXPECT_EQ(plan->Item(0)->Node, controller);
    EXPECT_EQ(told(), (QList<bool>{false, false, false}));

    // The plan's own copy chosen again is no new picture; a name changed is a change of the list.
    const QString ownCopy = plan->Image();
    EXPECT_TRUE(document->SetPlanProperties(plan, QStringLiteral("Этаж 2"), QString(),
                                            plan->ImagePath(), bmpSize, &error));
    EXPECT_EQ(plan->Image(), ownCopy);
    EXPECT_TRUE(picture.empty());
    EXPECT_EQ(told(), QList<bool>{true});
    // A picture that could not be read changes nothing.
    EXPECT_FALSE(document->SetPlanProperties(plan, QStringLiteral("Другое"), QString(), jpg,
                                             QSize(), &error));
    EXPECT_EQ(error, QStringLiteral("Не удается загрузить изображение"));
    EXPECT_EQ(plan->Name, QStringLiteral("Этаж 2"));
    EXPECT_EQ(told(), QList<bool>());
    // A new picture: the windows showing the plan load it, the plan file holds it.
    const QSize smaller(std::max(1, jpgSize.width() / 2), std::max(1, jpgSize.height() / 2));
    error.clear();
    EXPECT_TRUE(document->SetPlanProperties(plan, QStringLiteral("Этаж 2"), QString(), jpg, smaller,
                                            &error))
        << error.toStdString();
    EXPECT_NE(plan->Image(), ownCopy);
    EXPECT_FALSE(QFileInfo::exists(TPlan::PlansFolder() + ownCopy));
    EXPECT_EQ(picture, std::vector<TPlan*>{plan});
    EXPECT_EQ(told(), QList<bool>{true});
    for (int i = 0; i < plan->Count(); ++i)
        EXPECT_LT(plan->Item(i)->X, smaller.width());

    document->RemovePlanObject(plan, plan->Item(0));
    ASSERT_EQ(plan->Count(), 1);
    EXPECT_EQ(plan->Item(0)->Node, unit);
    document->ClearPlan(plan);
    EXPECT_EQ(plan->Count(), 0);
    EXPECT_EQ(told(), (QList<bool>{false, false}));

    const QString planFile = plan->FilePath(), image = plan->ImagePath();
    ASSERT_TRUE(QFileInfo::exists(planFile));
    document->RemovePlan(plan);
    EXPECT_EQ(plans->Count(), 0);
    EXPECT_FALSE(QFileInfo::exists(planFile));
    EXPECT_FALSE(QFileInfo::exists(image));
    EXPECT_EQ(told(), QList<bool>{true});
}

} // namespace
