// The configurator's batch run as the designer starts one per node, on the document alone,
// against the device emulator on a pseudo-terminal. This test program has no widgets at all (a
// core application): a batch run that made or needed a window would fail here.

#include "BatchRun.h"
#include "CatalogFixtures.h"
#include "ConfiguratorDocument.h"
#include "DevSim.h"
#include "DocumentBoxes.h"
#include "IniFile.h"
#include "NodeFileValues.h"
#include "ParameterMemory.h"
#include "Prompts.h"
#include "RunBoxes.h"
#include "SerialPort.h"
#include "TestSupport.h"
#include "untProcessCtrl.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

using namespace nodiconf;
using nodefilevalues::setValue2000;
using nodefilevalues::value2000;

namespace {

const devsim::Address Device{1, 0, 0};

// The node file and the catalogue in the test's folder; the emulator plays controller 1 from its
// own copy of the node file.
class BatchRunTest : public testsupport::TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        runboxes::show(ctrl);
        nodeFile = path(QStringLiteral("узел.ini"));
        ASSERT_TRUE(QFile::copy(testsupport::dataFile("datasheet-document.ini"), nodeFile));
        QFile(nodeFile).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        base = path(QStringLiteral("Args.mdb"));
        ASSERT_TRUE(
            catalogfixtures::writeSqlite(base, QStringLiteral("CREATE TABLE Root(ID INTEGER);")));
        QString error;
        ASSERT_TRUE(sim.openPty(&error)) << error.toStdString();
        qputenv("NODI_TEST_NO_SYSTEM_PORTS", "1");
        qputenv("NODI_PORTS", sim.path().toLocal8Bit());
    }
    void TearDown() override
    {
        sim.stop();
        qunsetenv("NODI_PORTS");
        qunsetenv("NODI_TEST_NO_SYSTEM_PORTS");
    }

    // The emulator's device holds the node file's values.
    void startDevice()
    {
        const QString device = path(QStringLiteral("device.ini"));
        ASSERT_TRUE(QFile::copy(nodeFile, device));
        QString error;
        const bool loaded = sim.with([&](devsim::Simulator& s) {
            return devsim::loadParameters(s.addDevice(Device), device, &error);
        });
        ASSERT_TRUE(loaded) << error.toStdString();
        ASSERT_TRUE(sim.start(&error)) << error.toStdString();
    }
    int frames()
    {
        return sim.with([](devsim::Simulator& s) { return s.stats().frames; });
    }
    QByteArray stored2000()
    {
        return sim.with([](devsim::Simulator& s) {
            return s.device(Device)->store().get(0x2000, 0).value_or("none").toHex();
        });
    }
    void setDevice(const QByteArray& value2000Hex, bool silent)
    {
        sim.with([&](devsim::Simulator& s) {
            s.device(Device)->store().set(0x2000, 0, QByteArray::fromHex(value2000Hex));
            s.faults().silent = silent;
        });
    }

    // The designer's line for the node.
    QStringList designerLine(const QString& mode) const
    {
        return {mode,
                QStringLiteral("-usereturncode"),
                QStringLiteral("-argsbase"),
                base,
                QStringLiteral("-open"),
                nodeFile,
                QStringLiteral("-node"),
                QStringLiteral("0"),
                QStringLiteral("-bus"),
                QStringLiteral("0"),
                QStringLiteral("-ctrlr"),
                QStringLiteral("1"),
                QStringLiteral("-port"),
                sim.path(),
                QStringLiteral("-baudrate"),
                QStringLiteral("115200")};
    }

    TProcessCtrl ctrl;
    ScriptedPrompts prompts;
    ScopedPrompts promptsGuard{&prompts};
    devsim::DevSim sim;
    QString nodeFile;
    QString base;
};

} // namespace

TEST_F(BatchRunTest, ReadsOrWritesTheNodeItsLineNamesAndEndsWithItsCode)
{
    struct Case
    {
        const char* name;
        const char* mode;
        QString fileValue;      // 0x2000 in the node file before
        QByteArray deviceValue; // in the device before: its bytes, hex
        bool silent;            // the device does not answer
        int code;
        QString fileAfter;
        QByteArray deviceAfter;
    };
    const Case cases[] = {
        {"read", "-read", "50", "004d", false, 0, "0x004D", "004d"},
        {"write", "-write", "123", "004d", false, 0, "123", "007b"},
        {"read from a silent device", "-read", "50", "004d", true, 4, "50", "004d"},
        {"write of a value out of its limits", "-write", "5000", "004d", false, 2, "5000", "004d"},
    };
    startDevice();
    qputenv("NODI_TEST_ANSWER_TIME", "100");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setValue2000(nodeFile, c.fileValue);
        setDevice(c.deviceValue, c.silent);
        ctrl.ExitCode = 0;
        {
            TBatchRun run(&ctrl);
            runboxes::show(run.Document());
            ASSERT_TRUE(run.Start(designerLine(QLatin1String(c.mode))));
            EXPECT_EQ(ctrl.RunMode, c.mode == QLatin1String("-read") ? TProcessCtrl::rmBatchRead
                                                                     : TProcessCtrl::rmBatchWrite);
            EXPECT_TRUE(ctrl.UseReturnCode);
            run.Run();
        }
        EXPECT_EQ(ctrl.ExitCode, c.code);
        EXPECT_EQ(value2000(nodeFile), c.fileAfter);
        EXPECT_EQ(stored2000(), c.deviceAfter);
        // A batch run asks nobody anything.
        EXPECT_TRUE(prompts.records.isEmpty());
    }
    qunsetenv("NODI_TEST_ANSWER_TIME");
}

// Another program writes the node file while a batch read asks the device (the designer renames
// the node, an editor started by hand saves). Nobody can be asked in a batch run: the read keeps
// that work rather than put the file as it was read back over it, says so in its journal and
// ends with 4, the code of a read that could not be saved. A file whose time alone was touched
// takes the values read.
TEST_F(BatchRunTest, ABatchReadDoesNotWriteOverAFileAnotherProgramWroteMeanwhile)
{
    startDevice();
    qputenv("NODI_TEST_ANSWER_TIME", "100");
    const QByteArray original = testsupport::readFile(nodeFile);
    const auto nodeName = [&] {
        IniFile ini(nodeFile);
        return ini.readString(QStringLiteral("DeviceComissioning"), QStringLiteral("NodeName"));
    };
    const QString named = nodeName();
    struct Case
    {
        const char* name;
        std::function<void()> change;
        int code;
        QString fileValue;
        QString fileName;
    };
    const Case cases[] = {
        {"renamed by another program",
         [&] {
             IniFile ini(nodeFile);
             ini.writeString(QStringLiteral("DeviceComissioning"), QStringLiteral("NodeName"),
                             QStringLiteral("Узел у входа"));
             ASSERT_TRUE(ini.updateFile());
         },
         4, "50", QStringLiteral("Узел у входа")},
        {"its time alone changed", [&] { ASSERT_TRUE(testsupport::touchAnHourLater(nodeFile)); }, 0,
         "0x004D", named},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(testsupport::writeFile(nodeFile, original));
        setValue2000(nodeFile, "50");
        setDevice("004d", false);
        ctrl.ExitCode = 0;
        TBatchRun run(&ctrl);
        runboxes::show(run.Document());
        ASSERT_TRUE(run.Start(designerLine(QStringLiteral("-read"))));
        c.change();
        run.Run();
        EXPECT_EQ(ctrl.ExitCode, c.code);
        EXPECT_EQ(value2000(nodeFile), c.fileValue);
        EXPECT_EQ(nodeName(), c.fileName);
        const QList<TJournalEntry>& lines = run.Document().Messages();
        const bool told = std::any_of(lines.cbegin(), lines.cend(), [&](const TJournalEntry& e) {
            return e.Kind == 2 && e.ObjectText == nodeFile &&
                   e.MessageText == QStringLiteral("Файл изменён другой программой во время "
                                                   "чтения, прочитанные значения не записаны");
        });
        EXPECT_EQ(told, c.code != 0);
        EXPECT_TRUE(prompts.records.isEmpty());
    }
    qunsetenv("NODI_TEST_ANSWER_TIME");
}

TEST_F(BatchRunTest, AStartThatCannotGoOnEndsWithItsCodeBeforeAnythingIsSent)
{
    startDevice();
    enum class Fault
    {
        NoFile,          // no file named
        AddressNoNumber, // "-bus 5x"
        OpenMissing,     // "-open" names a file that is not there
        OpenFolder,      // "-open" names a folder
        NoCatalogue,     // "-argsbase" names a file that is not there
        BadCatalogue,    // "-argsbase" names a file that is no catalogue
        NoNodeFile,      // the file holds no section of a node file
    };
    struct Case
    {
        const char* mode;
        Fault fault;
        int code;
        const char* line; // the journal's last line, in part; none: not looked at
    };
    const QString folder = path(QStringLiteral("папка"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const Case cases[] = {
        {"-read", Fault::NoFile, 2, "Не задан файл параметров узла"},
        {"-write", Fault::NoFile, 2, "Не задан файл параметров узла"},
        {"-read", Fault::AddressNoNumber, 2, nullptr},
        {"-write", Fault::OpenMissing, 2, "не найден"},
        {"-read", Fault::OpenFolder, 2, "папка, а не файл параметров узла"},
        {"-read", Fault::NoCatalogue, 6, nullptr},
        {"-write", Fault::BadCatalogue, 6, nullptr},
        {"-write", Fault::NoNodeFile, 2, nullptr},
    };
    const QByteArray nodeBytes = testsupport::readFile(nodeFile);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " fault " + std::to_string(int(c.fault)));
        ctrl.ExitCode = 0;
        QStringList words = designerLine(QLatin1String(c.mode));
        switch (c.fault) {
        case Fault::NoFile:
            words.removeAt(words.indexOf(nodeFile) - 1);
            words.removeAt(words.indexOf(nodeFile));
            break;
        case Fault::AddressNoNumber:
            words[words.indexOf("-bus") + 1] = QStringLiteral("5x");
            break;
        case Fault::OpenMissing:
            words[words.indexOf(nodeFile)] = path(QStringLiteral("нет.ini"));
            break;
        case Fault::OpenFolder:
            words[words.indexOf(nodeFile)] = folder;
            break;
        case Fault::NoCatalogue:
            words[words.indexOf(base)] = path(QStringLiteral("Нет.mdb"));
            break;
        case Fault::BadCatalogue:
            words[words.indexOf(base)] = nodeFile;
            break;
        case Fault::NoNodeFile:
            ASSERT_TRUE(testsupport::writeFile(nodeFile, "ключ=значение\r\n"));
            break;
        }
        TBatchRun run(&ctrl);
        runboxes::show(run.Document());
        EXPECT_FALSE(run.Start(words));
        EXPECT_EQ(ctrl.ExitCode, c.code);
        const QList<TJournalEntry>& lines = run.Document().Messages();
        if (c.line) {
            ASSERT_FALSE(lines.isEmpty());
            EXPECT_TRUE(lines.last().MessageText.contains(QString::fromUtf8(c.line)))
                << lines.last().MessageText.toStdString();
        }
        EXPECT_EQ(frames(), 0);
        EXPECT_TRUE(prompts.records.isEmpty());
        if (c.fault == Fault::NoNodeFile) {
            EXPECT_EQ(testsupport::readFile(nodeFile), "ключ=значение\r\n");
        }
        ASSERT_TRUE(testsupport::writeFile(nodeFile, nodeBytes));
    }
}

TEST_F(BatchRunTest, ThePortIsTheOneNamedWhenItIsListedElseTheFirstListed)
{
    struct Case
    {
        QByteArray ports; // NODI_PORTS, the only ports listed
        QStringList words;
        QString device;
        int baudRate;
        bool noPortsLine;
    };
    const Case cases[] = {
        {"line-a:line-b", {"-port", "LINE-B", "-baudrate", "9600"}, "line-b", 9600, false},
        {"line-a:line-b", {"-port", "missing", "-baudrate", "12345"}, "line-a", 115200, false},
        {"line-a:line-b", {}, "line-a", 115200, false},
        {"", {"-port", "line-a"}, "", 115200, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words.join(' ').toStdString() + " of " + c.ports.toStdString());
        qputenv("NODI_PORTS", c.ports);
        TBatchRun run(&ctrl);
        runboxes::show(run.Document());
        ASSERT_TRUE(run.Start(QStringList{QStringLiteral("-read"), QStringLiteral("-argsbase"),
                                          base, QStringLiteral("-open"), nodeFile} +
                              c.words));
        EXPECT_EQ(run.Document().Port().deviceName(), c.device);
        EXPECT_EQ(run.Document().Port().baudRate(), c.baudRate);
        bool noPortsLine = false;
        for (const TJournalEntry& line : run.Document().Messages())
            noPortsLine =
                noPortsLine || line.MessageText == QStringLiteral("COM-порты отсутствуют");
        EXPECT_EQ(noPortsLine, c.noPortsLine);
    }
}
