#include "CompanionTestNode.h"
#include "EchoCompanion.h"
#include "Paths.h"
#include "TestSupport.h"
#include "untCommandLine.h"
#include "untCompanions.h"
#include "untProcessCtrl.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace nodiplan;

namespace {

using companiontest::node;

class CompanionsTest : public testsupport::TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        program = path("Program  folder/");
        ASSERT_TRUE(QDir().mkpath(program));
        Paths::setProgramFolder(program);
    }
    void TearDown() override { Paths::setProgramFolder(QString()); }
    QString program;
};

TEST(TCompanionNode, AddressTripleAndCaptionFollowTheLevel)
{
    struct Case
    {
        TCompanionNode n;
        TCompanionNode::Triple triple;
    };
    const Case cases[] = {
        {node("Датчик", 17, 3, 4, 2), {17, 4, 2}},
        {node("БУ", 4, 2, 2), {128, 4, 2}},
        {node("Контроллер", 2, 1), {0, 0, 2}},
        {node("Другой", 9, 0, 3, 1), {0, 0, 9}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.n.AddressTriple(), c.triple) << c.n.Name.toStdString();
    EXPECT_EQ(node("Контроллер", 3, 1).Caption(), "Контроллер (3)");
}

TEST_F(CompanionsTest, EditorCommandLines)
{
    const TCompanionNode bus = node("БУ", 5, 2, 1);
    const QStringList head{"-dialog",
                           "-argsbase",
                           "tmpprjct\\Templates\\ArgsBus.mdb",
                           "-caption",
                           "БУ (5)",
                           "/caption",
                           "-rootname",
                           "БУ (5)",
                           "/rootname",
                           "-open",
                           "tmpprjct\\System_20261212\\2026121214000001.ini",
                           "-node",
                           "128",
                           "-bus",
                           "5",
                           "-ctrlr",
                           "1"};
    struct Case
    {
        QString port;
        int rate;
        QStringList tail;
    };
    const Case cases[] = {
        {"COM2", 9600, {"-port", "COM2", "-baudrate", "9600"}},
        // No port: neither the port nor the rate is written.
        {"", 115200, {}},
    };
    for (const Case& c : cases) {
        const TCompanionCommand cmd = Companions::EditorCommand(bus, c.port, c.rate);
        // The program folder's path is written as it is, blanks and all.
        EXPECT_EQ(cmd.Program, program + "NK.exe");
        EXPECT_EQ(cmd.Arguments, head + c.tail);
    }
}

TEST_F(CompanionsTest, JournalCommandLines)
{
    const TCompanionNode ctrl = node("Контроллер", 2, 1);
    const TCompanionNode bus = node("БУ  север", 4, 2, 2);
    const QString dir = program + "tmpprjct\\Templates\\Log\\";

    TCompanionCommand c = Companions::ControllerJournalCommand(ctrl, "", true, 115200);
    EXPECT_EQ(c.Program, program + "NL.exe");
    // Without a port the rate is written all the same.
    EXPECT_EQ(c.Arguments, QStringList({"-dialog", "-type", "2", "-device", "Контроллер (2)",
                                        "/device", "-dir", dir, "/dir", "-node", "0", "-bus", "0",
                                        "-ctrlr", "2", "-baudrate", "115200", "-autoread"}));

    c = Companions::BusUnitJournalCommand(ctrl, bus, false, 9600, "/dev/pts/7");
    // The two captions follow one another without a separator; the double blank stays.
    EXPECT_EQ(c.Arguments,
              QStringList({"-dialog", "-type", "1", "-device", "Контроллер (2)БУ  север (4)",
                           "/device", "-dir", dir, "/dir", "-node", "128", "-bus", "4", "-ctrlr",
                           "2", "-port", "/dev/pts/7", "-baudrate", "9600"}));
}

TEST_F(CompanionsTest, TheConfiguratorReadsEveryNameWholeAndNeverAsAnOption)
{
    // Names that would end the caption group early, or start a batch run, if the line were
    // split at its blanks.
    const QString names[] = {"X /caption -write", "Датчик  двойной", "-read", "A /rootname B"};
    for (const QString& name : names) {
        const TCompanionNode n = node(name, 7, 3, 4, 2);
        const TCompanionCommand cmd = Companions::EditorCommand(n, "/dev/pts/3", 57600);
        const nodiconf::TCommandLine cl =
            nodiconf::TCommandLine::Parse(cmd.Arguments, {"/dev/pts/3"});
        EXPECT_TRUE(cl.Ok()) << name.toStdString();
        EXPECT_TRUE(cl.Dialog);
        EXPECT_EQ(cl.RunMode, TProcessCtrl::rmInteractive) << name.toStdString();
        EXPECT_EQ(cl.Caption, nodiconf::TCommandLine::Title() + " : " + n.Caption());
        EXPECT_EQ(cl.RootName, n.Caption());
        EXPECT_EQ(cl.Node, 7);
        EXPECT_EQ(cl.Bus, 4);
        EXPECT_EQ(cl.Ctrlr, 2);
        EXPECT_EQ(cl.Port, "/dev/pts/3");
        EXPECT_EQ(cl.Baudrate, "57600");
    }
}

TEST_F(CompanionsTest, WriteOutMakesAWholeExecutableCompanionOnlyWhereNoneIsThere)
{
    const QByteArray bytes = QByteArray(300000, 'x') + "end";
    ASSERT_TRUE(testsupport::writeFile(path("source"), bytes));

    bool carried = false;
    QString error;
    ASSERT_TRUE(Companions::WriteOut(path("source"), "NK.exe", &carried, &error))
        << error.toStdString();
    EXPECT_TRUE(carried);
    EXPECT_EQ(testsupport::readFile(program + "NK.exe"), bytes);
    EXPECT_TRUE(QFileInfo(program + "NK.exe").isExecutable());
    // Nothing but the companion is left in the folder.
    EXPECT_EQ(QDir(program).entryList(QDir::Files), QStringList{"NK.exe"});

    // A file already there is kept as it is.
    ASSERT_TRUE(testsupport::writeFile(program + "NL.exe", "old"));
    QFile::setPermissions(program + "NL.exe", QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_TRUE(Companions::WriteOut(path("source"), "NL.exe"));
    EXPECT_EQ(testsupport::readFile(program + "NL.exe"), "old");
    EXPECT_FALSE(QFileInfo(program + "NL.exe").isExecutable());

    // A companion the designer does not carry is no failure and writes nothing.
    ASSERT_TRUE(QFile::remove(program + "NL.exe"));
    EXPECT_TRUE(Companions::WriteOut(path("no such resource"), "NL.exe", &carried));
    EXPECT_FALSE(carried);
    EXPECT_FALSE(QFileInfo::exists(program + "NL.exe"));

    EXPECT_TRUE(Companions::Remove("NK.exe"));
    EXPECT_TRUE(Companions::Remove("NK.exe"));
    EXPECT_FALSE(QFileInfo::exists(program + "NK.exe"));
}

TEST_F(CompanionsTest, AWriteCutShortLeavesNoCompanionBehind)
{
    ASSERT_TRUE(testsupport::writeFile(path("source"), QByteArray(400000, 'y')));
    QString error;
    {
        testsupport::ScopedFileSizeLimit limit(100000);
        EXPECT_FALSE(Companions::WriteOut(path("source"), "NK.exe", nullptr, &error));
    }
    EXPECT_TRUE(error.contains("NK.exe")) << error.toStdString();
    // The next start writes it whole, since no cut-short file took its name.
    EXPECT_TRUE(QDir(program).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(Companions::WriteOut(path("source"), "NK.exe"));
    EXPECT_EQ(QFileInfo(program + "NK.exe").size(), 400000);
}

// Without windows the companion is waited for without an event loop; it starts as the windows'
// wait starts it.
TEST_F(CompanionsTest, WithoutWindowsTheCompanionRunsInTheProgramFolderWithEveryValueWhole)
{
    ASSERT_TRUE(companiontest::writeCompanion(program + "NK.exe", companiontest::echoScript()));
    const TCompanionCommand cmd =
        Companions::EditorCommand(node("X /caption -write  Д", 3, 1), "", 115200);
    quint32 code = 0;
    QString error;
    ASSERT_TRUE(Companions::RunToEnd(cmd, &code, &error)) << error.toStdString();
    EXPECT_EQ(code, 3u);
    const companiontest::Echoed echoed = companiontest::echoed(program);
    EXPECT_EQ(echoed.folder, QDir(program).canonicalPath());
    EXPECT_EQ(echoed.arguments, cmd.Arguments);
}

// The exit code is what a batch run reads of each node: a companion that crashed must never read
// as one that ended well (0), and one that could not start writes none.
TEST_F(CompanionsTest, WithoutWindowsTheExitCodeIsTheCompanionsOwnOrACrash)
{
    struct Case
    {
        const char* what;
        QByteArray script; // none: no companion
        bool started;
        quint32 code;
    };
    const Case cases[] = {
        {"ends well", "#!/bin/sh\nexit 0\n", true, 0},
        {"ends with 255", "#!/bin/sh\nexit 255\n", true, 255},
        {"killed", "#!/bin/sh\nkill -KILL $$\n", true, 0xFFFFFFFFu},
        {"missing", {}, false, 77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(program + "NK.exe");
        if (!c.script.isEmpty()) {
            ASSERT_TRUE(companiontest::writeCompanion(program + "NK.exe", c.script));
        }
        TCompanionCommand cmd;
        cmd.Program = Companions::ProgramPath(Companions::ConfiguratorFile);
        quint32 code = 77;
        QString error;
        EXPECT_EQ(Companions::RunToEnd(cmd, &code, &error), c.started);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(error.isEmpty(), c.started) << error.toStdString();
    }
}

} // namespace
