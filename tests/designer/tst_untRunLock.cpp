#include "TestSupport.h"
#include "untRunLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace nodiplan;

namespace {

class TRunLockTest : public testsupport::TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        ASSERT_TRUE(QDir().mkpath(path("start")));
        ASSERT_TRUE(QDir().mkpath(path("program")));
        ASSERT_TRUE(QDir().mkpath(path("other")));
    }
    QString lockIn(const QString& folder) const { return path(folder) + "/run.tmp"; }
};

TEST_F(TRunLockTest, ASecondRunIsRefusedFromTheSameOrAnotherCurrentFolderOfOneProgramFolder)
{
    TRunLock first;
    ASSERT_TRUE(first.Acquire({path("start"), path("program")}));
    EXPECT_TRUE(QFileInfo::exists(lockIn("start")));
    EXPECT_TRUE(QFileInfo::exists(lockIn("program")));

    struct Case
    {
        const char* current;
        const char* program;
        bool refused;
    };
    const Case cases[] = {
        {"start", "program", true},
        // Another current folder, the same program folder.
        {"other", "program", true},
        // Another program folder started from the first one's current folder.
        {"start", "other", true},
        {"other", "other", false},
    };
    for (const Case& c : cases) {
        TRunLock second;
        EXPECT_EQ(!second.Acquire({path(c.current), path(c.program)}), c.refused)
            << c.current << " " << c.program;
        EXPECT_EQ(second.Held(), !c.refused);
    }
    // A refused run leaves the first one's files where they are.
    EXPECT_TRUE(QFileInfo::exists(lockIn("start")));
    EXPECT_TRUE(QFileInfo::exists(lockIn("program")));
    // The run that was not refused took its files away at its end.
    EXPECT_FALSE(QFileInfo::exists(lockIn("other")));

    first.Release();
    EXPECT_FALSE(QFileInfo::exists(lockIn("start")));
    EXPECT_FALSE(QFileInfo::exists(lockIn("program")));
    TRunLock later;
    EXPECT_TRUE(later.Acquire({path("other"), path("program")}));
}

TEST_F(TRunLockTest, OneFolderNamedTwiceIsTakenOnceAndAFileLeftByACrashIsTakenOver)
{
    ASSERT_TRUE(testsupport::writeFile(lockIn("start"), "left by a crash"));
    ASSERT_TRUE(QFile::link(path("start"), path("link")));
    TRunLock lock;
    ASSERT_TRUE(lock.Acquire({path("start"), path("link"), path("start") + "/."}));
    EXPECT_EQ(QFileInfo(lockIn("start")).size(), 0);
    lock.Release();
    EXPECT_FALSE(QFileInfo::exists(lockIn("start")));
}

TEST_F(TRunLockTest, AFolderThatCannotTakeTheFileRefusesTheRun)
{
    TRunLock lock;
    EXPECT_FALSE(lock.Acquire({path("start"), path("missing folder")}));
    EXPECT_FALSE(lock.Held());
    // Nothing is left behind in the folder that could be taken.
    EXPECT_FALSE(QFileInfo::exists(lockIn("start")));
    EXPECT_TRUE(TRunLock::RefusedText().startsWith("Из данной директории уже запущена"));
}

} // namespace
