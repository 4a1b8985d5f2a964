// The configurator's program end to end: started as the designer starts it, against the device
// emulator on a pseudo-terminal; and its main window's start and close in this process.

#include "BatchRun.h"
#include "CatalogFixtures.h"
#include "ConfiguratorDocument.h"
#include "DocumentWindows.h"
#include "IniFile.h"
#include "NodeFileValues.h"
#include "Paths.h"
#include "Prompts.h"
#include "SerialPort.h"
#include "TestSupport.h"
#include "untDataTransfer.h"
#include "untIndex.h"
#include "untMain.h"
#include "untMsgsList.h"
#include "untProcessCtrl.h"
#include "untProgress.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <functional>
#include <memory>
#include <optional>

using namespace nodiconf;
using nodefilevalues::setValue2000;
using nodefilevalues::value2000;

namespace {

const QString nodeRelative = QStringLiteral("tmpprjct\\System_1\\node.ini");
const QString baseRelative = QStringLiteral("tmpprjct\\Templates\\Args.mdb");

// A program folder as the designer lays it out: the configurator as "NK.exe", the working
// folder "tmpprjct" with the node's parameter file and the argument database under
// "Templates"; and beside it the emulator's description of the device (controller 1), whose
// memory is loaded from its own copy of the node file.
class NodiconfTest : public testsupport::TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        prog = path("Программа/");
        ASSERT_TRUE(QDir().mkpath(prog + "tmpprjct/System_1"));
        ASSERT_TRUE(QDir().mkpath(prog + "tmpprjct/Templates"));
        ASSERT_TRUE(QDir().mkpath(path("elsewhere")));
        ASSERT_TRUE(QFile::copy(QStringLiteral(NODI_PROGRAM_DIR "/Nodiconf"), prog + "NK.exe"));
        QFile(prog + "NK.exe")
            .setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ASSERT_TRUE(catalogfixtures::writeSqlite(prog + "tmpprjct/Templates/Args.mdb",
                                                 QStringLiteral("CREATE TABLE Root(ID INTEGER);")));
        nodeFile = prog + "tmpprjct/System_1/node.ini";
        ASSERT_TRUE(QFile::copy(testsupport::dataFile("datasheet-document.ini"), nodeFile));
        ASSERT_TRUE(QFile::copy(testsupport::dataFile("datasheet-document.ini"), path("dev.ini")));
        ASSERT_TRUE(
            testsupport::writeFile(path("sim.ini"), "[Device 01.00.00]\r\nParameters=dev.ini\r\n"));
        line = path("line");
    }

    void TearDown() override { stopSim(); }

    // With verbose, the emulator logs every request it receives (see stopSim()).
    void startSim(const QStringList& faults = {}, bool verbose = false)
    {
        QStringList args{QStringLiteral("--link"), line};
        if (verbose)
            args << QStringLiteral("--verbose");
        for (const QString& f : faults)
            args << QStringLiteral("--fault") << f;
        args << path("sim.ini");
        sim = std::make_unique<QProcess>();
        sim->start(QStringLiteral(NODI_PROGRAM_DIR "/devsim"), args);
        ASSERT_TRUE(sim->waitForStarted());
        ASSERT_TRUE(sim->waitForReadyRead(5000));
        ASSERT_TRUE(QFileInfo::exists(line));
    }

    // Ends the emulator; gives the number of requests it received (counted when it was started
    // verbose).
    int stopSim()
    {
        if (!sim)
            return 0;
        sim->terminate();
        sim->waitForFinished(5000);
        const int frames = int(sim->readAllStandardError().count("in  "));
        sim.reset();
        return frames;
    }

    // The node file and the device's data sheet hold formulas (datasheet-document-formulas.ini),
    // the program's catalogue and the device's ("args.mdb") the basic argument catalogue.
    void useFormulaSheet()
    {
        const QString sheet = testsupport::dataFile("datasheet-document-formulas.ini");
        const QString catalogue = prog + "tmpprjct/Templates/Args.mdb";
        for (const QString& copy : {nodeFile, path("dev.ini"), catalogue, path("args.mdb")}) {
            QFile::remove(copy);
            ASSERT_TRUE(QFile::copy(
                copy.endsWith(".mdb") ? testsupport::dataFile("argdb/argdef-basic.mdb") : sheet,
                copy));
            QFile(copy).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        }
    }

    // The designer's batch line for the node: "-read" or "-write", "-usereturncode" unless
    // left out, the argument database and the node file relative to the program folder, the
    // address triple of a controller with address 1, the port and the rate.
    QStringList designerLine(const QString& mode, bool useReturnCode = true) const
    {
        QStringList words{mode};
        if (useReturnCode)
            words << QStringLiteral("-usereturncode");
        words << QStringLiteral("-argsbase") << baseRelative << QStringLiteral("-open")
              << nodeRelative << QStringLiteral("-node") << QStringLiteral("0")
              << QStringLiteral("-bus") << QStringLiteral("0") << QStringLiteral("-ctrlr")
              << QStringLiteral("1") << QStringLiteral("-port") << line
              << QStringLiteral("-baudrate") << QStringLiteral("115200");
        return words;
    }

    struct Run
    {
        bool finished = false;
        int exitCode = -1;
        QString output;
    };

    // Runs the configurator and waits for its end (bounded: the designer waits for ever, so a
    // configurator that stays alive is a failure).
    // Given a display, the configurator runs with no platform named and that DISPLAY (none when
    // empty), as on a build server or over ssh; else on the offscreen platform.
    Run run(const QStringList& words, const QString& currentFolder = QString(),
            const QString& ports = QString(), int answerTime = 100,
            const std::optional<QString>& display = std::nullopt) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!display) {
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        } else {
            for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
                env.remove(QLatin1String(name));
            if (!display->isEmpty())
                env.insert(QStringLiteral("DISPLAY"), *display);
            // A session's own runtime folder, as a login gives it (without one Qt says so).
            const QString runtime = path("runtime");
            QDir().mkpath(runtime);
            QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        }
        env.insert(QStringLiteral("NODI_PORTS"), ports.isNull() ? line : ports);
        if (onlyListedPorts)
            env.insert(QStringLiteral("NODI_TEST_NO_SYSTEM_PORTS"), QStringLiteral("1"));
        env.insert(QStringLiteral("NODI_TEST_ANSWER_TIME"), QString::number(answerTime));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(currentFolder.isEmpty() ? prog : currentFolder);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(prog + "NK.exe", words);
        Run r;
        r.finished = p.waitForFinished(30000);
        if (!r.finished) {
            p.kill();
            p.waitForFinished(5000);
        }
        r.exitCode = p.exitCode();
        r.output = QString::fromLocal8Bit(p.readAll());
        return r;
    }

    QString prog;
    QString nodeFile;
    QString line;
    std::unique_ptr<QProcess> sim;
    // The port menus list the paths of NODI_PORTS alone, not the system's serial ports.
    bool onlyListedPorts = false;
};

TEST_F(NodiconfTest, BatchRunsEndWithTheirExitCodes)
{
    enum class Setup
    {
        Plain,
        DeviceValue77,   // the device holds 77 in 0x2000
        FileOutOfLimits, // the file holds 5000 in 0x2000 (limits 0 to 1000)
        Malformed,       // the node file is no data sheet
        NoCatalogue,     // the argument database is missing
        NoSuchPort,      // the port named does not exist
    };
    struct Case
    {
        const char* name;
        QString mode;
        Setup setup;
        QStringList faults;
        bool useReturnCode;
        int code;
        // The value of 0x2000 in the node file afterwards.
        QString valueAfter;
    };
    const Case cases[] = {
        {"write", "-write", Setup::Plain, {}, true, 0, "50"},
        {"read", "-read", Setup::DeviceValue77, {}, true, 0, "0x004D"},
        {"read in capitals", "-READ", Setup::DeviceValue77, {}, true, 0, "0x004D"},
        {"value out of its limits", "-write", Setup::FileOutOfLimits, {}, true, 2, "5000"},
        {"silent device, read", "-read", Setup::DeviceValue77, {"silent"}, true, 4, "50"},
        {"silent device, write", "-write", Setup::Plain, {"silent"}, true, 4, "50"},
        // Every answer without data: no integer can be decoded, and nothing is saved.
        {"undecodable answers", "-read", Setup::DeviceValue77, {"refuse"}, true, 5, "50"},
        {"port that does not exist", "-read", Setup::NoSuchPort, {}, true, 4, "50"},
        {"malformed node file", "-read", Setup::Malformed, {}, true, 2, ""},
        {"missing catalogue", "-read", Setup::NoCatalogue, {}, true, 6, "50"},
        {"silent, no return code", "-read", Setup::Plain, {"silent"}, false, 0, "50"},
        {"out of limits, no return code", "-write", Setup::FileOutOfLimits, {}, false, 0, "5000"},
        {"missing catalogue, no return code", "-write", Setup::NoCatalogue, {}, false, 0, "50"},
    };
    const QByteArray original = testsupport::readFile(nodeFile);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(testsupport::writeFile(nodeFile, original));
        ASSERT_TRUE(testsupport::writeFile(path("dev.ini"), original));
        QFile::remove(prog + "tmpprjct/Templates/Args.mdb");
        ASSERT_TRUE(catalogfixtures::writeSqlite(prog + "tmpprjct/Templates/Args.mdb",
                                                 QStringLiteral("CREATE TABLE Root(ID INTEGER);")));
        QString ports;
        switch (c.setup) {
        case Setup::Plain:
            break;
        case Setup::DeviceValue77:
            setValue2000(path("dev.ini"), "77");
            break;
        case Setup::FileOutOfLimits:
            setValue2000(nodeFile, "5000");
            break;
        case Setup::Malformed:
            ASSERT_TRUE(QFile::remove(nodeFile));
            ASSERT_TRUE(QFile::copy(testsupport::dataFile("datasheet-bad-datatype.ini"), nodeFile));
            break;
        case Setup::NoCatalogue:
            ASSERT_TRUE(QFile::remove(prog + "tmpprjct/Templates/Args.mdb"));
            break;
        case Setup::NoSuchPort:
            ports = path("no-such-line");
            break;
        }
        const QByteArray before = testsupport::readFile(nodeFile);
        startSim(c.faults);
        QStringList words = designerLine(c.mode, c.useReturnCode);
        if (c.setup == Setup::NoSuchPort)
            words[words.indexOf(line)] = ports;
        const Run r = run(words, QString(), ports);
        stopSim();
        ASSERT_TRUE(r.finished) << r.output.toStdString();
        EXPECT_EQ(r.exitCode, c.code) << r.output.toStdString();
        if (c.setup == Setup::Malformed)
            EXPECT_EQ(testsupport::readFile(nodeFile), before);
        else
            EXPECT_EQ(value2000(nodeFile), c.valueAfter);
    }
}

TEST_F(NodiconfTest, ABatchRunLeavesAFileThatIsNoNodeFileAsItWasAndSendsNothing)
{
    const QByteArray nodeBytes = testsupport::readFile(nodeFile);
    for (const auto& c : testsupport::contentsWithoutSections())
        for (const char* mode : {"-read", "-write"}) {
            SCOPED_TRACE(std::string(c.what) + " " + mode);
            ASSERT_TRUE(testsupport::writeFile(nodeFile, c.bytes));
            startSim({}, true);
            const Run r = run(designerLine(QLatin1String(mode)));
            ASSERT_TRUE(r.finished) << r.output.toStdString();
            EXPECT_EQ(r.exitCode, 2) << r.output.toStdString();
            EXPECT_EQ(testsupport::readFile(nodeFile), c.bytes);
            EXPECT_EQ(stopSim(), 0);
        }

    // The same line with the node's file does reach the emulator.
    ASSERT_TRUE(testsupport::writeFile(nodeFile, nodeBytes));
    startSim({}, true);
    const Run r = run(designerLine("-read"));
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
    EXPECT_GT(stopSim(), 0);
}

TEST_F(NodiconfTest, ABatchRunWhoseFileIsNotThereEndsWithTwoWithoutAsking)
{
    // The designer waits for the configurator without a time-out: an open dialog that nobody
    // can answer would hang both. run() gives up after half a minute.
    const QString entries[] = {QStringLiteral("tmpprjct\\System_1\\нет.ini"),
                               QStringLiteral("tmpprjct\\System_1")};
    const QStringList before =
        QDir(prog + "tmpprjct/System_1").entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
    for (const QString& entry : entries)
        for (const char* mode : {"-read", "-write"}) {
            SCOPED_TRACE(entry.toStdString() + " " + mode);
            QStringList words = designerLine(QLatin1String(mode));
            words[words.indexOf(nodeRelative)] = entry;
            const Run r = run(words);
            ASSERT_TRUE(r.finished) << r.output.toStdString();
            EXPECT_EQ(r.exitCode, 2) << r.output.toStdString();
            EXPECT_EQ(
                QDir(prog + "tmpprjct/System_1").entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                before);
            EXPECT_FALSE(QFileInfo::exists(prog + "нет.ini"));
        }
}

TEST_F(NodiconfTest, WithoutADisplayABatchRunEndsWithItsOwnCodeAndAnInteractiveStartSaysSo)
{
    struct Case
    {
        QString mode;
        QStringList faults;
        int code;
        QString valueAfter;
    };
    const Case cases[] = {
        {"-read", {}, 0, "0x004D"},
        {"-read", {"silent"}, 4, "50"},
        {"-write", {}, 0, "50"},
    };
    // No display at all, and a display with no server behind it (where Qt would print its own
    // lines before it falls back, or abort).
    for (const QString& display : {QString(""), testsupport::unusedXDisplay()}) {
        SCOPED_TRACE("DISPLAY=" + display.toStdString());
        for (const Case& c : cases) {
            SCOPED_TRACE(c.mode.toStdString() + " " + c.faults.join(' ').toStdString());
            setValue2000(nodeFile, "50");
            setValue2000(path("dev.ini"), "77");
            startSim(c.faults);
            const Run r = run(designerLine(c.mode), QString(), QString(), 100, display);
            stopSim();
            ASSERT_TRUE(r.finished) << r.output.toStdString();
            EXPECT_EQ(r.exitCode, c.code) << r.output.toStdString();
            EXPECT_EQ(value2000(nodeFile), c.valueAfter);
            EXPECT_EQ(r.output, QString()) << r.output.toStdString();
        }

        // The interactive start has no window to show: one line says so.
        const QByteArray nodeBytes = testsupport::readFile(nodeFile);
        const Run r =
            run({QStringLiteral("-open"), nodeRelative}, QString(), QString(), 100, display);
        ASSERT_TRUE(r.finished) << r.output.toStdString();
        EXPECT_NE(r.exitCode, 0);
        EXPECT_TRUE(r.output.contains(QStringLiteral("нет дисплея"))) << r.output.toStdString();
        EXPECT_EQ(r.output.trimmed().count(QLatin1Char('\n')), 0) << r.output.toStdString();
        EXPECT_EQ(testsupport::readFile(nodeFile), nodeBytes);
    }
}

TEST_F(NodiconfTest, ABatchRunWhosePortIsNotListedSendsNothingAndEndsWithFour)
{
    // The emulator's line is the only port listed, and the port named is another. Were the
    // first listed port taken instead, the read would change the node file and the write the
    // device.
    onlyListedPorts = true;
    setValue2000(path("dev.ini"), "77");
    setValue2000(nodeFile, "123");
    const QByteArray nodeBytes = testsupport::readFile(nodeFile);
    for (const char* mode : {"-read", "-write"})
        for (const QString& port : {QStringLiteral("/dev/ttyNOPE"), path("line2")}) {
            SCOPED_TRACE(std::string(mode) + " " + port.toStdString());
            startSim({}, true);
            QStringList words = designerLine(QLatin1String(mode));
            words[words.indexOf(line)] = port;
            const Run r = run(words);
            EXPECT_EQ(stopSim(), 0);
            ASSERT_TRUE(r.finished) << r.output.toStdString();
            EXPECT_EQ(r.exitCode, 4) << r.output.toStdString();
            EXPECT_EQ(testsupport::readFile(nodeFile), nodeBytes);
        }

    // The device still holds its own value: a read through its line brings it.
    startSim();
    const Run r = run(designerLine("-read"));
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
    EXPECT_EQ(value2000(nodeFile), "0x004D");
}

TEST_F(NodiconfTest, TheWindowSystemShowsTheCaptionAlone)
{
    // Qt may add text of its own to a caption on the way to the window system, so the caption
    // is read there: from an X server of the test's own. The test's own look-ups come and go
    // while no program is connected: a server that reset itself each time its last client went
    // would refuse the programs that connect meanwhile.
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString xwininfo = QStandardPaths::findExecutable(QStringLiteral("xwininfo"));
    if (xvfb.isEmpty() || xwininfo.isEmpty())
        GTEST_SKIP() << "Xvfb or xwininfo is not installed";
    QProcess server;
    server.start(xvfb,
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                  QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                  QStringLiteral("tcp"), QStringLiteral("-noreset")});
    ASSERT_TRUE(server.waitForReadyRead(10000));
    const QString display =
        QLatin1Char(':') + QString::fromLatin1(server.readAllStandardOutput()).trimmed();

    const QString title = QStringLiteral("Ломей-Ziruv - Нодиконф");
    const struct
    {
        QStringList words;
        QString caption;
    } cases[] = {
        {{}, title + " : node.ini"},
        {{"-caption", "Узел", "5", "/caption"}, title + " : Узел 5"},
        {{"-fullcaption", "БУ", "(5)", "/fullcaption"}, "БУ (5)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("NODI_PORTS"), line);
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.setWorkingDirectory(prog);
        p.start(prog + "NK.exe", QStringList{QStringLiteral("-open"), nodeRelative,
                                             QStringLiteral("-argsbase"), baseRelative} +
                                     c.words);
        ASSERT_TRUE(p.waitForStarted());
        // The window's name as the window system has it, quoted.
        const QString wanted = QLatin1Char('"') + c.caption + QStringLiteral("\": (");
        QString names;
        // A generous bound: a loaded machine may take many seconds to start the program.
        QElapsedTimer waited;
        waited.start();
        while (!names.contains(wanted) && waited.elapsed() < 60000) {
            QThread::msleep(100);
            QProcess info;
            info.setProcessEnvironment(env);
            info.start(xwininfo, {QStringLiteral("-root"), QStringLiteral("-tree")});
            info.waitForFinished(5000);
            names = QString::fromUtf8(info.readAllStandardOutput());
        }
        const bool ended = p.waitForFinished(0) || p.state() == QProcess::NotRunning;
        p.kill();
        p.waitForFinished(5000);
        EXPECT_TRUE(names.contains(wanted))
            << names.toStdString()
            << (ended ? "the program had ended, exit code " + std::to_string(p.exitCode()) + ": "
                      : std::string("the program still ran: "))
            << QString::fromLocal8Bit(p.readAll()).toStdString() << "\nX server: "
            << QString::fromLocal8Bit(server.readAllStandardError()).toStdString();
    }
    server.terminate();
    server.waitForFinished(5000);
}

TEST_F(NodiconfTest, AWriteReachesTheDevice)
{
    setValue2000(nodeFile, "123");
    startSim();
    const Run write = run(designerLine("-write"));
    ASSERT_TRUE(write.finished);
    EXPECT_EQ(write.exitCode, 0) << write.output.toStdString();

    // A second copy of the node, read back from the device, holds the written value.
    setValue2000(nodeFile, "50");
    const Run read = run(designerLine("-read"));
    ASSERT_TRUE(read.finished);
    EXPECT_EQ(read.exitCode, 0) << read.output.toStdString();
    EXPECT_EQ(value2000(nodeFile), "0x007B");
}

TEST_F(NodiconfTest, TheFileSavedIsTheFileRead)
{
    // Started from another folder: the node file is found under the program folder, and the
    // values read go back there, not into a new file of the current folder.
    setValue2000(path("dev.ini"), "77");
    startSim();
    const Run r = run(designerLine("-read"), path("elsewhere"));
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
    EXPECT_EQ(value2000(nodeFile), "0x004D");
    EXPECT_TRUE(
        QDir(path("elsewhere")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST_F(NodiconfTest, AnEmptyStringReadFromTheDeviceEmptiesTheFilesValue)
{
    // The device holds an empty name where the node file holds "Зона 1".
    ASSERT_TRUE(testsupport::writeFile(
        path("sim.ini"), "[Device 01.00.00]\r\nParameters=dev.ini\r\n2001.00=\"\"\r\n"));
    startSim();
    const Run r = run(designerLine("-read"));
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
    IniFile ini;
    ASSERT_TRUE(ini.load(nodeFile));
    EXPECT_TRUE(ini.valueExists(QStringLiteral("2001"), QStringLiteral("ParameterValue")));
    EXPECT_EQ(ini.readString(QStringLiteral("2001"), QStringLiteral("ParameterValue"),
                             QStringLiteral("-")),
              QString());
    // The rest of the read still lands.
    EXPECT_EQ(value2000(nodeFile), "0x0032");
}

TEST_F(NodiconfTest, ABatchReadWhoseSaveFailsEndsWithFour)
{
    setValue2000(path("dev.ini"), "77");
    startSim();
    const QByteArray before = testsupport::readFile(nodeFile);
    Run r;
    {
        // The configurator inherits the limit: the node file cannot be written whole.
        testsupport::ScopedFileSizeLimit limit(1000);
        r = run(designerLine("-read"));
    }
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 4) << r.output.toStdString();
    EXPECT_EQ(testsupport::readFile(nodeFile), before);
}

// A device whose formula fills its last piece with a filler word behind the code's last word:
// a batch read ends the formula at that word, saves its text and ends with 0.
TEST_F(NodiconfTest, ABatchReadEndsAFormulaAtTheFirstWordOfItsLastPiece)
{
    useFormulaSheet();
    ASSERT_FALSE(HasFatalFailure());
    // "X.a > 5" is X.a, 5, ">" and the end mark in two pieces; the device keeps 0000 in place
    // of the end mark.
    ASSERT_TRUE(testsupport::writeFile(path("sim.ini"),
                                       "[Device 01.00.00]\r\nParameters=dev.ini\r\n"
                                       "ArgsBase=args.mdb\r\n2201.02=003E0000\r\n"));
    IniFile node(nodeFile);
    node.writeString(QStringLiteral("2201"), QStringLiteral("ParameterValue"),
                     QStringLiteral("Z.c"));
    ASSERT_TRUE(node.updateFile());
    startSim();
    const Run r = run(designerLine("-read"));
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
    EXPECT_EQ(
        IniFile(nodeFile).readString(QStringLiteral("2201"), QStringLiteral("ParameterValue")),
        QStringLiteral("X.a > 5"));
}

// A formula code that the device gives but that no compile makes is not saved: one that names a
// table slot the device refuses or holds free ("00000000": no argument) would be saved with a 0
// in place of its operand, and one with its operands swapped ("5 > X.a") as a text the next write
// refuses. The read ends with a decoding error and leaves the file as it was.
TEST_F(NodiconfTest, AFormulaCodeNoCompileMakesIsNotSavedByABatchRead)
{
    useFormulaSheet();
    ASSERT_FALSE(HasFatalFailure());
    // "Y.b или Z.c" of 0x2200 names sub-entries 1 and 2 of the table (0x2100); "X.a > 5" of
    // 0x2201 is sub-entry 3, sub-entry 4 and ">".
    const std::pair<const char*, int> cases[] = {
        {"Refuse=2100.02\r\n", 5},
        {"2100.02=00000000\r\n", 5},
        {"2201.01=01030102\r\n2201.02=003EFFFF\r\n", 5},
        {"", 0}, // the codes as compiled
    };
    for (const auto& [lines, exitCode] : cases) {
        SCOPED_TRACE(lines);
        ASSERT_TRUE(testsupport::writeFile(path("sim.ini"),
                                           QByteArray("[Device 01.00.00]\r\nParameters=dev.ini\r\n"
                                                      "ArgsBase=args.mdb\r\n") +
                                               lines));
        const QByteArray before = testsupport::readFile(nodeFile);
        startSim();
        const Run r = run(designerLine("-read"));
        stopSim();
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, exitCode) << r.output.toStdString();
        if (exitCode != 0) {
            EXPECT_EQ(testsupport::readFile(nodeFile), before);
        }
    }
}

// --- The main window in this process --------------------------------------------------------

class MainWindowTest : public NodiconfTest
{
protected:
    void SetUp() override
    {
        NodiconfTest::SetUp();
        ctrl = std::make_unique<TProcessCtrl>();
        qputenv("NODI_PORTS", line.toLocal8Bit());
    }
    void TearDown() override
    {
        frmMain.reset();
        qunsetenv("NODI_PORTS");
        NodiconfTest::TearDown();
    }
    // The designer's line with absolute paths (this test program's folder is not the
    // configurator's).
    QStringList absoluteLine(const QString& mode) const
    {
        QStringList words = designerLine(mode);
        words[words.indexOf(baseRelative)] = prog + "tmpprjct/Templates/Args.mdb";
        words[words.indexOf(nodeRelative)] = nodeFile;
        return words;
    }

    // Starts the window with the words given and checks it at 1,024 pixels wide.
    void checkAt1024(const QStringList& extra);

    std::unique_ptr<TProcessCtrl> ctrl;
    std::unique_ptr<TfrmMain> frmMain;
    ScriptedPrompts prompts;
};

TEST_F(MainWindowTest, AStartThatCannotGoOnEndsBeforeTheMessageLoop)
{
    enum class Fault
    {
        NoFile,          // no file named: only an interactive start asks (and is cancelled)
        AddressNoNumber, // "-bus 5x"
        OpenMissing,     // "-open" names a file that is not there
        OpenFolder,      // "-open" names a folder
        NoCatalogue,     // "-argsbase" names a file that is not there
        BadCatalogue,    // "-argsbase" names a file that is no catalogue
    };
    struct Case
    {
        QString mode;
        Fault fault;
        int code, errorBoxes, openDialogs;
    };
    const Case cases[] = {
        // A batch run has nobody to ask for a file; an interactive one ends quietly.
        {"-read", Fault::NoFile, 2, 0, 0},
        {"-write", Fault::NoFile, 2, 0, 0},
        {"-dialog", Fault::NoFile, 0, 0, 1},
        // The program ends rather than stay alive without a window; a box only interactively.
        {"-read", Fault::AddressNoNumber, 2, 0, 0},
        {"-write", Fault::AddressNoNumber, 2, 0, 0},
        {"-dialog", Fault::AddressNoNumber, 2, 1, 0},
        // A batch run has nobody to answer the open dialog; an interactive start asks.
        {"-read", Fault::OpenMissing, 2, 0, 0},
        {"-write", Fault::OpenFolder, 2, 0, 0},
        {"-dialog", Fault::OpenMissing, 0, 0, 1},
        {"-dialog", Fault::OpenFolder, 0, 0, 1},
        // Without its catalogue the configurator cannot go on; an interactive start says so.
        {"-read", Fault::NoCatalogue, 6, 0, 0},
        {"-write", Fault::NoCatalogue, 6, 0, 0},
        {"-dialog", Fault::NoCatalogue, 6, 1, 0},
        {"-read", Fault::BadCatalogue, 6, 0, 0},
        {"-dialog", Fault::BadCatalogue, 6, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode.toStdString() + " fault " + std::to_string(int(c.fault)));
        ScopedPrompts installed(&prompts);
        prompts.clear();
        ctrl->ExitCode = 0;
        frmMain = std::make_unique<TfrmMain>(ctrl.get());
        QStringList words = absoluteLine(c.mode);
        switch (c.fault) {
        case Fault::NoFile:
            words.removeAt(words.indexOf(nodeFile) - 1);
            words.removeAt(words.indexOf(nodeFile));
            break;
        case Fault::AddressNoNumber:
            words[words.indexOf("-bus") + 1] = QStringLiteral("5x");
            break;
        case Fault::OpenMissing:
            words[words.indexOf(nodeFile)] = path("нет.ini");
            break;
        case Fault::OpenFolder:
            words[words.indexOf(nodeFile)] = path("elsewhere");
            break;
        case Fault::NoCatalogue:
            words[words.indexOf("-argsbase") + 1] = prog + "tmpprjct/Templates/Нет.mdb";
            break;
        case Fault::BadCatalogue:
            words[words.indexOf("-argsbase") + 1] = nodeFile;
            break;
        }
        EXPECT_FALSE(frmMain->FormCreate(words));
        if (c.errorBoxes && c.code == 6) {
            EXPECT_EQ(prompts.texts("error").value(0),
                      Prompts::errorText(QStringLiteral("Не удается подключиться к базе данных. "
                                                        "Работа приложения будет завершена")));
        }
        EXPECT_EQ(ctrl->ExitCode, c.code);
        EXPECT_EQ(prompts.texts("error").size(), c.errorBoxes);
        EXPECT_EQ(prompts.texts("open").size(), c.openDialogs);
        EXPECT_FALSE(frmMain->isVisible());
        frmMain.reset();
    }
}

TEST_F(MainWindowTest, TheCommandLineReachesTheWindow)
{
    const QString title = QStringLiteral("Ломей-Ziruv - Нодиконф");
    using Check = std::function<void(TfrmMain&)>;
    const auto action = [](TfrmMain& w, const char* name) {
        return testsupport::findChild<QAction>(&w, QLatin1String(name));
    };
    const auto widget = [](TfrmMain& w, const char* name) {
        return testsupport::findChild<QWidget>(&w, QLatin1String(name));
    };
    struct Case
    {
        QStringList words;
        Check check;
    };
    const Case cases[] = {
        {{"-node", "300", "-bus", "5", "-ctrlr", "0x10"},
         [](TfrmMain& w) {
             EXPECT_EQ(w.Document()->Transfer().Node, 44);
             EXPECT_EQ(w.Document()->Transfer().Bus, 5);
             EXPECT_EQ(w.Document()->Transfer().Controller, 16);
         }},
        {{"-Caption", "Узел", "5", "/CAPTION"},
         [&](TfrmMain& w) { EXPECT_EQ(w.windowTitle(), title + " : Узел 5"); }},
        {{}, [&](TfrmMain& w) { EXPECT_EQ(w.windowTitle(), title + " : node.ini"); }},
        {{"-fullcaption", "БУ", "(5)", "/fullcaption"},
         [](TfrmMain& w) { EXPECT_EQ(w.windowTitle(), "БУ (5)"); }},
        {{"-port", "LINE-B", "-baudrate", "9600"},
         [&](TfrmMain& w) {
             EXPECT_EQ(w.VaComm()->deviceName(), "line-b");
             EXPECT_EQ(w.VaComm()->baudRate(), 9600);
             EXPECT_EQ(testsupport::findChild<QToolButton>(&w, "tlbtnComPort")->text(), "line-b");
             EXPECT_EQ(testsupport::findChild<QToolButton>(&w, "tlbtnBaudrate")->text(), "9600");
         }},
        {{"-port", "missing", "-baudrate", "12345"},
         [&](TfrmMain& w) {
             EXPECT_EQ(w.VaComm()->deviceName(), SerialPort::availablePorts().value(0));
             EXPECT_EQ(w.VaComm()->baudRate(), 115200);
         }},
        {{"-debug", "-dialog", "-hideport"},
         [&](TfrmMain& w) {
             EXPECT_FALSE(widget(w, "tlbDebug")->isHidden());
             EXPECT_TRUE(action(w, "tlbtnTerminal")->isVisible());
             EXPECT_FALSE(action(w, "mnuMain_Open")->isVisible());
             EXPECT_FALSE(action(w, "mnuMain_SaveAs")->isEnabled());
             EXPECT_TRUE(widget(w, "tlbComPort")->isHidden());
             EXPECT_FALSE(testsupport::findChild<QMenu>(&w, "mnuMain_Connection")
                              ->menuAction()
                              ->isVisible());
         }},
        {{},
         [&](TfrmMain& w) {
             EXPECT_TRUE(widget(w, "tlbDebug")->isHidden());
             EXPECT_FALSE(action(w, "tlbtnTerminal")->isVisible());
             EXPECT_TRUE(action(w, "mnuMain_Open")->isVisible());
             EXPECT_FALSE(widget(w, "tlbComPort")->isHidden());
         }},
    };
    qputenv("NODI_PORTS", "line-a:line-b");
    ASSERT_TRUE(SerialPort::availablePorts().contains("line-b"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words.join(' ').toStdString());
        ScopedPrompts installed(&prompts);
        ctrl->RunMode = TProcessCtrl::rmInteractive;
        ctrl->ExitCode = 0;
        frmMain = std::make_unique<TfrmMain>(ctrl.get());
        QStringList words{QStringLiteral("-argsbase"), prog + "tmpprjct/Templates/Args.mdb",
                          QStringLiteral("-open"), nodeFile};
        words += c.words;
        ASSERT_TRUE(frmMain->FormCreate(words));
        c.check(*frmMain);
        frmMain.reset();
    }
}

// The menu items and tool buttons with a document operation behind them run it.
TEST_F(MainWindowTest, CommandsRunTheirDocumentOperations)
{
    ScopedPrompts installed(&prompts);
    setValue2000(path("dev.ini"), "77");
    startSim();
    frmMain = std::make_unique<TfrmMain>(ctrl.get());
    ASSERT_TRUE(frmMain->FormCreate(absoluteLine("-debug")));
    TConfiguratorDocument& doc = *frmMain->Document();
    const struct
    {
        const char* command;
        const char* lastMessage; // nullptr: the journal is empty
        const char* value2000;   // in the document after the command
    } steps[] = {
        {"mnuMain_Check", "Проверка завершена. Ошибок нет", "50"},
        {"tlbtnReadVisible", "Все параметры прочитанны успешно", "0x004D"},
        {"tlbtnCompareVisible", "Все параметры в файле и в приборе совпадают", "0x004D"},
        {"mnuMain_ClearMsgs", nullptr, "0x004D"},
        {"mnuMain_WriteVisible", "Все параметры записаны успешно", "0x004D"},
        {"tlbtnCheck", "Проверка завершена. Ошибок нет", "0x004D"},
        {"tlbtnClearMsgs", nullptr, "0x004D"},
        {"mnuMain_ReadVisible", "Все параметры прочитанны успешно", "0x004D"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.command);
        auto* command = testsupport::findChild<QAction>(frmMain.get(), step.command);
        ASSERT_TRUE(command);
        command->trigger();
        if (step.lastMessage) {
            ASSERT_FALSE(doc.Messages().isEmpty());
            EXPECT_EQ(doc.Messages().last().MessageText, QString::fromUtf8(step.lastMessage));
        } else {
            EXPECT_TRUE(doc.Messages().isEmpty());
            EXPECT_EQ(frmMain->Messages()->Count(), 0);
        }
        EXPECT_EQ(doc.Dictionary().FindIndex(0x2000)->ParameterValue,
                  QString::fromUtf8(step.value2000));
    }
    EXPECT_EQ(ctrl->ExitCode, 0);
    EXPECT_TRUE(prompts.texts(QStringLiteral("error")).isEmpty());
}

TEST_F(MainWindowTest, At1024PixelsWideEveryButtonShowsWithItsPicture)
{
    // Also with the debug tool bar's three address edits.
    for (const QStringList& extra : {QStringList(), QStringList{QStringLiteral("-debug")}})
        checkAt1024(extra);
}

void MainWindowTest::checkAt1024(const QStringList& extra)
{
    SCOPED_TRACE(extra.join(' ').toStdString());
    ScopedPrompts installed(&prompts);
    frmMain = std::make_unique<TfrmMain>(ctrl.get());
    ASSERT_TRUE(frmMain->FormCreate(QStringList{QStringLiteral("-open"), nodeFile,
                                                QStringLiteral("-argsbase"),
                                                prog + "tmpprjct/Templates/Args.mdb"} +
                                    extra));
    frmMain->resize(1024, 768);
    QApplication::processEvents();
    const QRect window = frmMain->rect();

    const auto shown = [&](QWidget* w) {
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_TRUE(w->isVisible());
        const QRect place(w->mapTo(frmMain.get(), QPoint(0, 0)), w->size());
        EXPECT_TRUE(window.contains(place)) << place.x() << "+" << place.width();
    };
    auto* tlbMain = testsupport::findChild<QToolBar>(frmMain.get(), "tlbMain");
    for (QAction* a : tlbMain->actions()) {
        if (a->isSeparator() || !a->isVisible())
            continue;
        SCOPED_TRACE(a->objectName().toStdString());
        EXPECT_FALSE(a->icon().pixmap(24).isNull());
        shown(tlbMain->widgetForAction(a));
    }
    // Nothing went into a tool bar's overflow menu.
    for (auto* bar : frmMain->findChildren<QToolBar*>())
        for (auto* more : bar->findChildren<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
            EXPECT_FALSE(more->isVisible()) << bar->objectName().toStdString();
    for (const char* name : {"tlbtnComPort", "tlbtnBaudrate"})
        shown(testsupport::findChild<QToolButton>(frmMain.get(), QLatin1String(name)));
    EXPECT_FALSE(testsupport::findChild<QToolButton>(frmMain.get(), "tlbtnComPort")
                     ->icon()
                     .pixmap(24)
                     .isNull());

    // The message journal's buttons: pictures, no letters.
    frmMain->ShowMessagesPanel(true);
    QApplication::processEvents();
    for (const char* name : {"btnMsgsClose", "btnMsgsClear"}) {
        auto* button = testsupport::findChild<QPushButton>(frmMain.get(), QLatin1String(name));
        EXPECT_TRUE(button->text().isEmpty()) << name;
        EXPECT_FALSE(button->icon().pixmap(16).isNull()) << name;
        shown(button);
    }
}

// A batch line given to the window runs as the entry runs it: on a document of its own, with no
// window shown, and the start ends with the run's exit code.
TEST_F(MainWindowTest, ABatchLineRunsAsTheEntryRunsItWithoutAWindow)
{
    ScopedPrompts installed(&prompts);
    setValue2000(path("dev.ini"), "77");
    startSim();
    const struct
    {
        const char* mode;
        const char* valueAfter;
    } cases[] = {{"-read", "0x004D"}, {"-write", "0x004D"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        ctrl->ExitCode = -1;
        frmMain = std::make_unique<TfrmMain>(ctrl.get());
        EXPECT_FALSE(frmMain->FormCreate(absoluteLine(QLatin1String(c.mode))));
        EXPECT_FALSE(frmMain->isVisible());
        EXPECT_EQ(ctrl->ExitCode, 0);
        EXPECT_EQ(value2000(nodeFile), QLatin1String(c.valueAfter));
        EXPECT_TRUE(prompts.records.isEmpty());
        frmMain.reset();
    }
}

// A batch start runs on the document alone, shown in the progress window as the entry shows it.
TEST_F(MainWindowTest, CancelInTheProgressWindowEndsABatchReadWithOne)
{
    ScopedPrompts installed(&prompts);
    setValue2000(path("dev.ini"), "77");
    // Slow answers, so that the read is still running when Cancel is pressed.
    startSim({"delay=200"});
    TBatchRun run(ctrl.get());
    ShowRunBoxes(run.Document());
    ASSERT_TRUE(run.Start(absoluteLine("-read")));
    TfrmProgress progress(nullptr, ctrl.get());
    AttachWindows(run.Document(), &progress, nullptr, nullptr);
    QTimer press;
    press.setInterval(20);
    QObject::connect(&press, &QTimer::timeout, [&] {
        if (progress.State().Running() && progress.btnCancel()->isEnabled()) {
            press.stop();
            progress.btnCancel()->click();
        }
    });
    press.start();
    run.Run();
    AttachWindows(run.Document(), nullptr, nullptr, nullptr);
    EXPECT_EQ(ctrl->ExitCode, 1);
    EXPECT_EQ(value2000(nodeFile), "50");
    EXPECT_TRUE(prompts.records.isEmpty());
}

TEST_F(MainWindowTest, OpeningAFileThatIsNoNodeFileSaysSoAndNeverSavesOverIt)
{
    ScopedPrompts installed(&prompts);
    frmMain = std::make_unique<TfrmMain>(ctrl.get());
    ASSERT_TRUE(frmMain->FormCreate({QStringLiteral("-open"), nodeFile, QStringLiteral("-argsbase"),
                                     prog + "tmpprjct/Templates/Args.mdb"}));
    QAction* open = testsupport::findChild<QAction>(frmMain.get(), "tlbtnOpen");
    QAction* save = testsupport::findChild<QAction>(frmMain.get(), "mnuMain_Save");

    // With changes, Cancel keeps the node open and asks for no file.
    frmMain->Document()->SetModified(true);
    prompts.askAnswers = {Prompts::Answer::Cancel};
    open->trigger();
    EXPECT_TRUE(prompts.texts("open").isEmpty());
    EXPECT_EQ(frmMain->FileName(), QFileInfo(nodeFile).absoluteFilePath());
    frmMain->Document()->SetModified(false);

    for (const auto& f : testsupport::contentsWithoutSections()) {
        SCOPED_TRACE(f.what);
        const QString file = path(QStringLiteral("не узел.ini"));
        ASSERT_TRUE(testsupport::writeFile(file, f.bytes));
        prompts.clear();
        prompts.openAnswers = {file};
        open->trigger();
        ASSERT_EQ(prompts.texts("open").size(), 1);
        const TJournalEntry& last = frmMain->Document()->Messages().last();
        EXPECT_EQ(last.Kind, 2);
        EXPECT_TRUE(last.MessageText.contains(file)) << last.MessageText.toStdString();
        // The node stays open; saving writes it, never an empty data sheet over the file.
        EXPECT_EQ(frmMain->FileName(), QFileInfo(nodeFile).absoluteFilePath());
        save->setEnabled(true);
        save->trigger();
        EXPECT_TRUE(frmMain->Document()->LastSaveOk());
        EXPECT_EQ(testsupport::readFile(file), f.bytes);
        EXPECT_EQ(value2000(nodeFile), "50");
    }
}

TEST_F(MainWindowTest, ClosingAnInteractiveRunWithChangesAsksToSave)
{
    struct Case
    {
        bool modified;
        Prompts::Answer answer;
        bool asked, ends;
        QString valueAfter;
    };
    const Case cases[] = {
        {false, Prompts::Answer::Cancel, false, true, "50"},
        {true, Prompts::Answer::Cancel, true, false, "50"},
        {true, Prompts::Answer::No, true, true, "50"},
        {true, Prompts::Answer::Yes, true, true, "60"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.answer) + 10 * c.modified);
        ScopedPrompts installed(&prompts);
        prompts.clear();
        prompts.askAnswers = {c.answer};
        setValue2000(nodeFile, "50");
        frmMain = std::make_unique<TfrmMain>(ctrl.get());
        ASSERT_TRUE(
            frmMain->FormCreate({QStringLiteral("-open"), nodeFile, QStringLiteral("-argsbase"),
                                 prog + "tmpprjct/Templates/Args.mdb"}));
        EXPECT_TRUE(frmMain->isVisible());
        QSignalSpy finished(frmMain.get(), &TfrmMain::Finished);

        if (c.modified) {
            TConfiguratorDocument& doc = *frmMain->Document();
            doc.Dictionary().FindIndex(0x2000)->ParameterValue = QStringLiteral("60");
            doc.SetModified(true);
        }
        frmMain->close();
        EXPECT_EQ(prompts.texts("ask"),
                  c.asked ? QStringList{QStringLiteral("Сохранить изменения?")} : QStringList());
        EXPECT_EQ(finished.size(), c.ends ? 1 : 0);
        EXPECT_EQ(frmMain->isVisible(), !c.ends);
        EXPECT_EQ(value2000(nodeFile), c.valueAfter);
        frmMain.reset();
    }
}

} // namespace
