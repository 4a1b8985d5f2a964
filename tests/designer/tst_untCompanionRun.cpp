#include "EchoCompanion.h"
#include "Paths.h"
#include "TestSupport.h"
#include "untCompanionRun.h"

#include <QDir>
#include <QFile>
#include <QTimer>

using namespace nodiplan;

namespace {

// The companion ends only once the designer's event loop has run while it waits: the designer's
// timer writes "tick" beside it. After a minute without one it ends anyway, so that a wait
// without an event loop fails the test rather than hangs it.
const QByteArray kWaitForTick = "n=0\n"
                                "while [ ! -e tick ] && [ $n -lt 6000 ]; do\n"
                                "  sleep 0.01; n=$((n + 1))\n"
                                "done\n";

class CompanionRunTest : public testsupport::TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        program = path("Программа  с пробелами/");
        ASSERT_TRUE(QDir().mkpath(program));
        Paths::setProgramFolder(program);
        ASSERT_TRUE(companiontest::writeCompanion(program + "NK.exe",
                                                  companiontest::echoScript(kWaitForTick)));
    }
    void TearDown() override { Paths::setProgramFolder(QString()); }
    QString program;
};

TEST_F(CompanionRunTest, TheCompanionRunsInTheProgramFolderWithEveryValueWhole)
{
    TCompanionNode n;
    n.Name = "X /caption -write  Д";
    n.Address = 3;
    n.Level = 1;
    n.FolderName = "System_1\\";
    n.FileName = "n.ini";
    n.ArgsBaseFile = "a.mdb";
    const TCompanionCommand cmd = Companions::EditorCommand(n, "", 115200);

    quint32 code = 0;
    bool startedCalled = false;
    int timerRounds = 0;
    // The designer's event loop goes on while it waits: its timer lets the companion end.
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (++timerRounds == 1)
            testsupport::writeFile(program + "tick", {});
    });
    timer.start(1);
    ASSERT_TRUE(Companions::RunAndWait(cmd, &code, [&] { startedCalled = true; }));
    EXPECT_TRUE(startedCalled);
    EXPECT_EQ(code, 3u);
    EXPECT_GT(timerRounds, 0);

    const companiontest::Echoed echoed = companiontest::echoed(program);
    EXPECT_EQ(echoed.folder, QDir(program).canonicalPath());
    EXPECT_EQ(echoed.arguments, cmd.Arguments);
}

TEST_F(CompanionRunTest, AMissingCompanionIsReportedAndTheExitCodeIsNotWritten)
{
    ASSERT_TRUE(QFile::remove(program + "NK.exe"));
    TCompanionCommand cmd;
    cmd.Program = Companions::ProgramPath(Companions::ConfiguratorFile);
    quint32 code = 77;
    bool startedCalled = false;
    QString error;
    EXPECT_FALSE(Companions::RunAndWait(
        cmd, &code, [&] { startedCalled = true; }, &error));
    EXPECT_EQ(code, 77u);
    EXPECT_FALSE(startedCalled);
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
