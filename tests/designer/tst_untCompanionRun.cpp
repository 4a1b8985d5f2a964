#include "Paths.h"
#include "TestSupport.h"
#include "untCompanionRun.h"

#include <QDir>
#include <QFile>
#include <QTimer>

using namespace nodiplan;

namespace {

// A companion that writes its current folder and each argument on a line of its own, then ends
// with exit code 3.
const QByteArray kEcho = "#!/bin/sh\n"
                         "pwd > args.txt\n"
                         "for a in \"$@\"; do printf '%s\\n' \"$a\" >> args.txt; done\n"
                         "exit 3\n";

class CompanionRunTest : public testsupport::TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        program = path("Программа  с пробелами/");
        ASSERT_TRUE(QDir().mkpath(program));
        Paths::setProgramFolder(program);
        ASSERT_TRUE(testsupport::writeFile(program + "NK.exe", kEcho));
        QFile::setPermissions(program + "NK.exe",
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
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
    // The designer's event loop goes on while it waits.
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++timerRounds; });
    timer.start(1);
    ASSERT_TRUE(Companions::RunAndWait(cmd, &code, [&] { startedCalled = true; }));
    EXPECT_TRUE(startedCalled);
    EXPECT_EQ(code, 3u);
    EXPECT_GT(timerRounds, 0);

    QStringList lines = QString::fromUtf8(testsupport::readFile(program + "args.txt"))
                            .split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(QDir(lines.takeFirst()).canonicalPath(), QDir(program).canonicalPath());
    EXPECT_EQ(lines, cmd.Arguments);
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
