// The designer's launcher with its real companions, written out as the designer writes them and
// started with its command lines, against the device emulator on a pseudo-terminal. The node
// names hold blanks, the closing words of the groups and Cyrillic letters, and the program folder
// holds blanks and Cyrillic letters; each companion reports what it received (its test hook).

#include "CatalogFixtures.h"
#include "CompanionRun.h"
#include "CompanionTestNode.h"
#include "IniFile.h"
#include "InstalledLog.h"
#include "Paths.h"
#include "TestSupport.h"
#include "untCommandLine.h"
#include "untCompanionRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <memory>

using namespace nodiplan;

namespace {

// Controller 1 and its bus unit 4, each with journals of two records, the fire journals at
// times of their own.
const char* const journals = "[Journal 01.00.00]\r\n"
                             "Fire=01 03 01 050200000000 2024-03-15 14:05:09\r\n"
                             "Fire=81 03 01 050200000000 2024-03-15 14:20:41\r\n"
                             "Main=0A 03 01 070000000000 2024-03-14 09:12:00\r\n"
                             "Main=8A 03 01 070000000000 2024-03-14 09:30:15\r\n"
                             "[Journal 01.04.80]\r\n"
                             "Fire=01 05 02 03 2024-03-15 11:11:11\r\n"
                             "Fire=81 05 02 03 2024-03-15 11:22:22\r\n"
                             "Main=0A 00 FE 07 2024-03-14 09:12:00\r\n"
                             "Main=0C 81 00 02 2024-03-14 09:30:15\r\n";

// What a companion printed, and how its start went.
struct Report : companiontest::CompanionOutput
{
    bool started = false;
    quint32 exitCode = 99;
};

class CompanionStartsTest : public testsupport::TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        prog = path("Программа  с пробелами/");
        const QString templates = prog + "tmpprjct/Templates/";
        ASSERT_TRUE(QDir().mkpath(templates + "Log"));
        ASSERT_TRUE(QDir().mkpath(prog + "tmpprjct/System_20261212"));
        ASSERT_TRUE(catalogfixtures::writeSqlite(templates + "ArgsBus.mdb",
                                                 QStringLiteral("CREATE TABLE Root(ID INTEGER);")));
        ASSERT_TRUE(QFile::copy(testsupport::dataFile("datasheet-document.ini"),
                                prog + "tmpprjct/System_20261212/2026121214000001.ini"));
        for (const char* f :
             {"EventsType1.ini", "EventsType2.ini", "MainGridStyle.ini", "ExportGridStyle.ini"})
            ASSERT_TRUE(
                QFile::copy(installedLogFile(QString::fromLatin1(f)), templates + "Log/" + f));
        Paths::setProgramFolder(prog);
        // The companions as the designer writes them out of its resources.
        for (auto [source, file] : {std::pair{NODI_PROGRAM_DIR "/Nodiconf", "NK.exe"},
                                    std::pair{NODI_PROGRAM_DIR "/Nodilog", "NL.exe"}}) {
            QString error;
            ASSERT_TRUE(Companions::WriteOut(QString::fromUtf8(source), file, nullptr, &error))
                << error.toStdString();
        }

        ASSERT_TRUE(testsupport::writeFile(path("sim.ini"), journals));
        line = path("line");
        sim.start(QStringLiteral(NODI_PROGRAM_DIR "/devsim"),
                  {QStringLiteral("--link"), line, path("sim.ini")});
        ASSERT_TRUE(sim.waitForStarted());
        ASSERT_TRUE(sim.waitForReadyRead(5000));

        // The designer's environment, which the companions inherit.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("NODI_PORTS", line.toLocal8Bit());
        qputenv("NODI_TEST_SCRIPT", "count 2;close");
    }
    void TearDown() override
    {
        qunsetenv("NODI_TEST_SCRIPT");
        qunsetenv("NODI_PORTS");
        Paths::setProgramFolder(QString());
        sim.terminate();
        sim.waitForFinished(5000);
    }

    // Starts the command through the launcher, its output caught in a file.
    Report run(const TCompanionCommand& command)
    {
        Report r;
        static_cast<companiontest::CompanionOutput&>(r) =
            companiontest::runCaught(path("out.txt"), sim.processId(), [&] {
                r.started = Companions::RunAndWait(command, &r.exitCode);
            });
        return r;
    }

    QString prog;
    QString line;
    QProcess sim;
};

using companiontest::node;

} // namespace

TEST_F(CompanionStartsTest, TheConfiguratorReceivesTheEditorLineWhole)
{
    // Names that would end a group early or start a batch run if the line were split at its
    // blanks.
    for (const QString& name : {QStringLiteral("X /caption -write"),
                                QStringLiteral("Датчик  /rootname -read  двойной")}) {
        SCOPED_TRACE(name.toStdString());
        const TCompanionNode n = node(name, 7, 3, 4, 1);
        const Report r = run(Companions::EditorCommand(n, line, 115200));
        ASSERT_TRUE(r.started);
        EXPECT_FALSE(r.timedOut) << r.output.toStdString();
        EXPECT_EQ(r.exitCode, 0u);
        EXPECT_EQ(r.value("caption"), nodiconf::TCommandLine::Title() + " : " + n.Caption());
        EXPECT_EQ(r.value("root"), n.Caption());
        EXPECT_EQ(r.value("port"), line);
        EXPECT_TRUE(r.fields.contains("done")) << r.output.toStdString();
    }
}

TEST_F(CompanionStartsTest, TheJournalReaderReceivesTheJournalLinesWholeAndReadsTheDeviceNamed)
{
    const TCompanionNode ctrl = node("X /caption -write /device", 1, 1);
    const TCompanionNode bus = node("БУ  север /dir -dir", 4, 2, 1);
    struct Case
    {
        const char* name;
        TCompanionCommand command;
        QString device;
        QStringList fireRows;
    };
    const Case cases[] = {
        {"controller",
         Companions::ControllerJournalCommand(ctrl, line, true, 115200),
         ctrl.Caption(),
         {"14:20:41", "14:05:09"}},
        {"bus unit",
         Companions::BusUnitJournalCommand(ctrl, bus, true, 115200, line),
         ctrl.Caption() + bus.Caption(),
         {"11:22:22", "11:11:11"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Report r = run(c.command);
        ASSERT_TRUE(r.started);
        EXPECT_FALSE(r.timedOut) << r.output.toStdString();
        EXPECT_EQ(r.exitCode, 0u);
        EXPECT_TRUE(r.value("caption").endsWith(" : " + c.device)) << r.output.toStdString();
        EXPECT_EQ(r.value("result"), "true") << r.output.toStdString();
        EXPECT_TRUE(r.fields.value("box").isEmpty()) << r.output.toStdString();
        // The device the line names answered, through the port it names.
        QStringList fire;
        for (const QString& row : r.fields.value("row")) {
            const QStringList cells = row.split(QLatin1Char('\t'));
            if (cells.value(0) == "mgdFireLog")
                fire << cells.value(2);
            // The event descriptions came from the folder named by "-dir".
            EXPECT_FALSE(cells.value(4).startsWith("[ ")) << row.toStdString();
        }
        EXPECT_EQ(fire, c.fireRows) << r.output.toStdString();
    }
}

// The configurator's test script: a step that cannot be done (a section the file lacks, a command
// the window has not) is reported, and the steps after it still run; the window reports and
// closes as always.
TEST_F(CompanionStartsTest, TheConfiguratorsScriptReportsTheStepsItCannotDo)
{
    qputenv(
        "NODI_TEST_SCRIPT",
        "focus 9999;focus 2020sub1;do mnuMain_NoSuchCommand;focus 2000;enter 7;do mnuMain_Save");
    const Report r = run(Companions::EditorCommand(node("Д", 7, 3, 4, 1), line, 115200));
    ASSERT_TRUE(r.started);
    EXPECT_FALSE(r.timedOut) << r.output.toStdString();
    EXPECT_EQ(r.exitCode, 0u);
    EXPECT_EQ(r.values("failed"),
              (QStringList{"focus 9999", "focus 2020sub1", "do mnuMain_NoSuchCommand"}));
    EXPECT_TRUE(r.values("message").contains("Сохранение данных\t-")) << r.output.toStdString();
    EXPECT_TRUE(r.fields.contains("done"));
    IniFile saved(prog + "tmpprjct/System_20261212/2026121214000001.ini");
    EXPECT_EQ(saved.readString("2000", "ParameterValue"), "7");
}

// The journal reader's test script exports the journal shown after the read: the page written is
// reported, and an export that fails is reported with its box, the page neither written nor
// opened.
TEST_F(CompanionStartsTest, TheJournalReadersScriptExportsTheJournalShown)
{
    const TCompanionNode ctrl = node("К", 1, 1);
    const struct
    {
        QString file;
        bool written;
    } cases[] = {
        {path("журнал.html"), true},
        {path("нет такой папки/журнал.html"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        qputenv("NODI_TEST_SCRIPT", ("count 2;export " + c.file + ";close").toUtf8());
        const Report r = run(Companions::ControllerJournalCommand(ctrl, line, true, 115200));
        ASSERT_TRUE(r.started);
        EXPECT_FALSE(r.timedOut) << r.output.toStdString();
        EXPECT_EQ(r.value("result"), "true") << r.output.toStdString();
        EXPECT_EQ(r.values("exported"), c.written ? QStringList{c.file} : QStringList{})
            << r.output.toStdString();
        EXPECT_EQ(r.values("box").isEmpty(), c.written) << r.output.toStdString();
        EXPECT_EQ(QFileInfo::exists(c.file), c.written);
        EXPECT_TRUE(r.fields.contains("done"));
    }
    EXPECT_TRUE(testsupport::readFile(path("журнал.html")).contains("14:20:41"));
}
