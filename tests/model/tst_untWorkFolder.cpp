/*
 * Tests the stamp names that NewTimeStamp builds from the installed Clock, and the work-folder
 * helpers that use them: CreateBranchFolder, copyToNewStampName, FileExtension, EnsureFolder and
 * DeleteFolderTree. Tests install a StuckClock or FixedClock through ScopedClock so the stamp
 * digits are known in advance, and stampsFrom predicts the stamps a clock would hand out. The
 * WorkFolder fixture points the program folder at a temporary directory, and its "tmpprjct/"
 * subfolder serves as the working folder. Several checks take one more stamp after the call under
 * test to count how many stamps that call used.
 */
#include "untWorkFolder.h"

#include "Clock.h"
#include "Paths.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

using namespace nodiplan;

using testsupport::TempDirTest;

namespace {

// Builds a local date-time from its parts; the millisecond argument matters because stamps carry
// milliseconds.
QDateTime at(int y, int mo, int d, int h, int mi, int s, int ms)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

// A clock that moves only when told to, not even by a pause; it counts the pauses.
class StuckClock : public Clock
{
public:
    explicit StuckClock(const QDateTime& t) : m_now(t) {}
    QDateTime now() const override { return m_now; }
    // The time never moves here, so a stamp routine that waited for the clock would wait forever;
    // tests check that pauses stays 0 to show NewTimeStamp never waits.
    void sleep(int) override { ++pauses; }
    void set(const QDateTime& t) { m_now = t; }
    int pauses = 0;

private:
    QDateTime m_now;
};

// The names a fresh clock standing at `t` gives to the first `count` stamps.
QStringList stampsFrom(const QDateTime& t, int count)
{
    // The clock in use before is put back: tests ask for names while their own clock runs.
    Clock& before = Clock::instance();
    // The clock lives on this stack frame, so the previous instance must be put back before
    // returning, or the global would point at a destroyed object.
    StuckClock clock(t);
    Clock::setInstance(&clock);
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << NewTimeStamp();
    Clock::setInstance(&before);
    return names;
}

// Each test gets a fresh temporary folder as its program folder, and work() is where the branch
// and copy helpers are expected to write.
class WorkFolder : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        Paths::setProgramFolder(dir());
    }
    // Clears the program folder so later tests don't inherit a path into this test's temporary
    // directory.
    void TearDown() override { Paths::setProgramFolder(QString()); }
    QString work() const { return dir() + QStringLiteral("tmpprjct/"); }
};

} // namespace

TEST(TimeStamp, DigitsWithoutPadding)
{
    struct Case
    {
        QDateTime time;
        const char* expected;
    };
    // Each field is written without leading zeros, so 2024-03-05 07:08:09.002 gives
    // 2024,3,5,7,8,9,2 and the stamp "2024357892"; that is why two different dates can give the
    // same digits.
    const Case cases[] = {
        {at(2024, 3, 5, 7, 8, 9, 2), "2024357892"},
        {at(2024, 12, 1, 10, 0, 0, 0), "202412110000"},
        // Different times, same digits.
        {at(2024, 1, 11, 10, 0, 0, 0), "202411110000"},
        {at(2024, 11, 1, 10, 0, 0, 0), "202411110000"},
        {at(2026, 10, 31, 23, 59, 59, 999), "20261031235959999"},
    };
    // The third case lies before the second yet still expects its own time, so these expectations
    // hold only if a newly installed clock starts the stamp sequence afresh.
    for (const Case& c : cases) {
        // The first stamp on a clock is its time: nothing to wait for.
        StuckClock clock(c.time);
        ScopedClock use(&clock);
        EXPECT_EQ(NewTimeStamp(), QString::fromLatin1(c.expected))
            << c.time.toString().toStdString();
        EXPECT_EQ(clock.pauses, 0);
    }
}

TEST(TimeStamp, StampsNeverRepeatAndRiseWithoutWaiting)
{
    // A clock that stands still or went back: each stamp is the last one plus a millisecond, at
    // once, without a pause and without moving the clock.
    {
        StuckClock clock(at(2024, 3, 5, 7, 8, 9, 998));
        ScopedClock use(&clock);
        EXPECT_EQ(NewTimeStamp(), QStringLiteral("202435789998"));
        EXPECT_EQ(NewTimeStamp(), QStringLiteral("202435789999"));
        // Adding a millisecond to 09.999 carries into the seconds: 7:08:10.000 gives the digits
        // 7,8,10,0, hence "20243578100".
        EXPECT_EQ(NewTimeStamp(), QStringLiteral("20243578100"));
        // Moving the clock back an hour resets nothing: the stamps continue from 10.000 to 10.001.
        clock.set(at(2024, 3, 5, 6, 0, 0, 0));
        EXPECT_EQ(NewTimeStamp(), QStringLiteral("20243578101"));
        EXPECT_EQ(clock.pauses, 0);
        // The stamp routine keeps its own last time and does not write it back to the clock.
        EXPECT_EQ(clock.now(), at(2024, 3, 5, 6, 0, 0, 0));
    }
    // Stamps that ran ahead of the clock go on from the last one until the clock passes it;
    // from then on the clock's time is taken as it is.
    {
        // Four stamps taken while the clock stays at 9.000 run ahead of it to 9.003.
        FixedClock clock(at(2024, 3, 5, 7, 8, 9, 0));
        ScopedClock use(&clock);
        for (const char* expected : {"2024357890", "2024357891", "2024357892", "2024357893"})
            EXPECT_EQ(NewTimeStamp(), QString::fromLatin1(expected));
        EXPECT_EQ(clock.now(), at(2024, 3, 5, 7, 8, 9, 0));
        // The clock now reads 9.002, still behind the last stamp at 9.003, so the next stamp is
        // 9.004.
        clock.advance(2);
        EXPECT_EQ(NewTimeStamp(), QStringLiteral("2024357894"));
        // At 9.502 the clock has passed 9.004, so its own time is used: seconds 9, milliseconds
        // 502.
        clock.advance(500);
        EXPECT_EQ(NewTimeStamp(), QStringLiteral("202435789502"));
    }
    // The system clock, stamps taken as fast as they come, far more of them than the clock's
    // milliseconds while they are taken: all different, times rising.
    {
        QSet<QString> names;
        QDateTime last;
        constexpr int count = 2000;
        for (int i = 0; i < count; ++i) {
            // Each time is read before its stamp is taken, and it must be later than the time read
            // in the round before.
            const QDateTime t = Clock::instance().nextStampTime();
            EXPECT_TRUE(!last.isValid() || t > last) << i;
            last = t;
            names.insert(NewTimeStamp());
        }
        // A set drops duplicates, so a size of 2000 means no name repeated.
        EXPECT_EQ(names.size(), count);
    }
}

TEST_F(WorkFolder, BranchFolderTakesTheNextStampWhenTheNameExists)
{
    ASSERT_TRUE(QDir().mkpath(work()));
    FixedClock clock(at(2024, 1, 11, 10, 0, 0, 0));
    ScopedClock use(&clock);
    QString error;
    // The returned name is relative to the working folder and ends with a backslash, while the
    // folder itself is created under work().
    EXPECT_EQ(CreateBranchFolder(&error), QStringLiteral("System_202411110000\\"));
    EXPECT_TRUE(QFileInfo(work() + QStringLiteral("System_202411110000")).isDir());

    // 1 November gives the same stamp as 11 January: the next stamp is taken.
    clock.set(at(2024, 11, 1, 10, 0, 0, 0));
    // The clock moved forward, but its time has the same digits as the folder made before, so the
    // helper must check the disk and move on to the following stamp.
    EXPECT_EQ(CreateBranchFolder(&error), QStringLiteral("System_202411110001\\"));
    EXPECT_TRUE(QFileInfo(work() + QStringLiteral("System_202411110001")).isDir());
    EXPECT_TRUE(error.isEmpty());
}

TEST_F(WorkFolder, BranchFolderGivesUpWithAnError)
{
    struct Case
    {
        const char* name;
        void (*prepare)(const QString& dir, const QDateTime& t);
        int stamps; // stamps taken before giving up
    };
    const QDateTime t = at(2024, 1, 11, 10, 0, 0, 0);
    const Case cases[] = {
        {"missing working folder", [](const QString&, const QDateTime&) {}, 1},
        {"a file where the working folder should be",
         [](const QString& d, const QDateTime&) {
             testsupport::writeFile(d + QStringLiteral("tmpprjct"), "x");
         },
         1},
        {"every stamp taken",
         [](const QString& d, const QDateTime& t) {
             // Creates a folder for every name CreateBranchFolder could try from t, so all of its
             // attempts collide.
             for (const QString& name : stampsFrom(t, StampAttempts))
                 QDir().mkpath(d + QStringLiteral("tmpprjct/System_") + name);
         },
         StampAttempts},
    };
    for (const Case& c : cases) {
        // The previous case may have left a working folder or a file named like it; both are
        // removed so each case starts from its own setup only.
        QDir(work()).removeRecursively();
        QFile::remove(dir() + QStringLiteral("tmpprjct"));
        c.prepare(dir(), t);
        StuckClock clock(t);
        ScopedClock use(&clock);
        QString error;
        // On failure an empty name comes back, and the message names the working folder.
        EXPECT_EQ(CreateBranchFolder(&error), QString()) << c.name;
        EXPECT_TRUE(error.contains(QStringLiteral("tmpprjct")))
            << c.name << ": " << error.toStdString();
        // The next stamp tells how many were taken.
        EXPECT_EQ(NewTimeStamp(), stampsFrom(t, c.stamps + 1).last()) << c.name;
    }
}

TEST_F(WorkFolder, CopyToNewStampNameNeverOverwrites)
{
    const QString plans = work() + QStringLiteral("Plans/");
    ASSERT_TRUE(QDir().mkpath(plans));
    const QString source = path(QStringLiteral("план 1.bmp"));
    ASSERT_TRUE(testsupport::writeFile(source, "picture"));
    // The name the first stamp gives is taken by another file.
    ASSERT_TRUE(testsupport::writeFile(plans + QStringLiteral("202411110000.bmp"), "older"));

    FixedClock clock(at(2024, 11, 1, 10, 0, 0, 0));
    ScopedClock use(&clock);
    QString error;
    const QString name = copyToNewStampName(source, plans, QStringLiteral(".bmp"), &error);
    EXPECT_EQ(name, QStringLiteral("202411110001.bmp")) << error.toStdString();
    EXPECT_EQ(testsupport::readFile(plans + name), QByteArray("picture"));
    EXPECT_EQ(testsupport::readFile(plans + QStringLiteral("202411110000.bmp")),
              QByteArray("older"));

    // A stored-form folder path works the same.
    const QString second =
        copyToNewStampName(source, Paths::toStored(plans), QStringLiteral(".bmp"), &error);
    EXPECT_EQ(second, QStringLiteral("202411110002.bmp"));
}

TEST_F(WorkFolder, CopyToNewStampNameFailures)
{
    const QString plans = work() + QStringLiteral("Plans/");
    ASSERT_TRUE(QDir().mkpath(plans));
    const QString source = path(QStringLiteral("a.wav"));
    ASSERT_TRUE(testsupport::writeFile(source, "sound"));
    const QDateTime t = at(2024, 11, 1, 10, 0, 0, 0);
    // One existing .wav for each stamp the copy could try, each holding "older" so that an
    // overwrite would show.
    const QStringList taken = stampsFrom(t, StampAttempts);
    for (const QString& name : taken)
        ASSERT_TRUE(testsupport::writeFile(plans + name + QStringLiteral(".wav"), "older"));
    QString error;

    // Every stamp taken: bounded, nothing overwritten.
    {
        StuckClock clock(t);
        ScopedClock use(&clock);
        EXPECT_EQ(copyToNewStampName(source, plans, QStringLiteral(".wav"), &error), QString());
        // The (StampAttempts+1)th stamp comes next, so the copy used exactly StampAttempts stamps
        // before giving up.
        EXPECT_EQ(NewTimeStamp(), stampsFrom(t, StampAttempts + 1).last());
        EXPECT_FALSE(error.isEmpty());
        for (const QString& name : taken)
            EXPECT_EQ(testsupport::readFile(plans + name + QStringLiteral(".wav")),
                      QByteArray("older"));
    }

    // A missing target folder fails at once.
    {
        StuckClock clock(t);
        ScopedClock use(&clock);
        error.clear();
        EXPECT_EQ(copyToNewStampName(source, work() + QStringLiteral("Sounds/"),
                                     QStringLiteral(".wav"), &error),
                  QString());
        // taken.at(1) is the second stamp from t, so the failed copy used only one stamp and did
        // not retry.
        EXPECT_EQ(NewTimeStamp(), taken.at(1));
        EXPECT_TRUE(error.contains(QStringLiteral("Sounds"))) << error.toStdString();
    }

    // A missing source.
    error.clear();
    EXPECT_EQ(
        copyToNewStampName(path(QStringLiteral("none.wav")), plans, QStringLiteral(".wav"), &error),
        QString());
    EXPECT_TRUE(error.contains(QStringLiteral("none.wav"))) << error.toStdString();

    // A write that fails part-way leaves no half-written file behind.
    ASSERT_TRUE(testsupport::writeFile(source, QByteArray(4096, 'x')));
    {
        StuckClock clock(t);
        ScopedClock use(&clock);
        // With a 100-byte file size limit the 4096-byte source cannot be written in full; the
        // target is work() rather than plans, where every stamp name is already taken.
        testsupport::ScopedFileSizeLimit limit(100);
        EXPECT_EQ(copyToNewStampName(source, work(), QStringLiteral(".wav"), &error), QString());
    }
    // An empty listing shows the partly written file was removed.
    EXPECT_TRUE(QDir(work()).entryList({QStringLiteral("*.wav")}, QDir::Files).isEmpty());
}

TEST(WorkFolderNames, FileExtensionIsTheLastDotPartOfTheNameAsWritten)
{
    struct Case
    {
        const char* path;
        const char* expected;
    };
    // Only the last path component counts, with either separator; its letter case is kept, a
    // trailing dot gives ".", and a name whose only dot comes first is all extension.
    const Case cases[] = {
        {"/a/план.JPG", ".JPG"}, {"C:\\Звуки\\сирена.Wav", ".Wav"},
        {"/a/b.tar.gz", ".gz"},  {"/a/без расширения", ""},
        {"/a.d/file", ""},       {"C:\\dir.d\\file", ""},
        {"/a/точка.", "."},      {".hidden", ".hidden"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileExtension(QString::fromUtf8(c.path)), QString::fromUtf8(c.expected))
            << c.path;
}

TEST_F(WorkFolder, EnsureFolderCreatesOneLevel)
{
    testsupport::writeFile(path(QStringLiteral("file")), "x");
    QDir().mkpath(path(QStringLiteral("есть")));
    struct Case
    {
        const char* folder;
        bool expected;
        bool existsAfter;
    };
    // Only a single missing level is made: a path whose parent is missing fails and creates
    // nothing, a path through a plain file fails, and a trailing slash or backslash is accepted.
    const Case cases[] = {
        {"есть", true, true},
        {"есть/", true, true},
        {"новая\\", true, true},
        {"новая 2", true, true},
        {"нет/вложенная/", false, false},
        {"file", false, false},
        {"file/sub", false, false},
    };
    for (const Case& c : cases) {
        const QString folder = dir() + QString::fromUtf8(c.folder);
        EXPECT_EQ(EnsureFolder(folder), c.expected) << c.folder;
        // The result is checked through the native form of the path, so a backslash-ended name
        // must still find the folder it made.
        EXPECT_EQ(QFileInfo(Paths::toNative(folder)).isDir(), c.existsAfter) << c.folder;
    }
}

TEST_F(WorkFolder, DeleteFolderTreeRemovesEverythingInside)
{
    const QString tree = path(QStringLiteral("System_1/"));
    ASSERT_TRUE(QDir().mkpath(tree + QStringLiteral("Вложенная/ещё")));
    testsupport::writeFile(tree + QStringLiteral("1.ini"), "a");
    testsupport::writeFile(tree + QStringLiteral(".hidden"), "b");
    testsupport::writeFile(tree + QStringLiteral("Вложенная/ro.ini"), "c");
    testsupport::writeFile(tree + QStringLiteral("Вложенная/ещё/x"), "d");
    // The read-only file and the two folders without owner write permission must still be removed,
    // so the test expects the helper to get past those permissions.
    QFile::setPermissions(tree + QStringLiteral("Вложенная/ro.ini"), QFile::ReadOwner);
    QFile::setPermissions(tree + QStringLiteral("Вложенная/ещё"),
                          QFile::ReadOwner | QFile::ExeOwner);
    QFile::setPermissions(tree + QStringLiteral("Вложенная"), QFile::ReadOwner | QFile::ExeOwner);

    // The path is given in stored form, and the test expects the helper to accept it like a plain
    // path.
    EXPECT_TRUE(DeleteFolderTree(Paths::toStored(tree)));
    EXPECT_FALSE(QFileInfo::exists(tree));
    // Only the named folder goes; its parent, the temporary directory, stays.
    EXPECT_TRUE(QFileInfo(dir()).isDir());

    // Missing folder, and a file given as a folder.
    EXPECT_FALSE(DeleteFolderTree(tree));
    testsupport::writeFile(path(QStringLiteral("plain")), "x");
    // The trailing slash names a folder, but "plain" is a file, so the call fails and leaves the
    // file in place.
    EXPECT_FALSE(DeleteFolderTree(path(QStringLiteral("plain/"))));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("plain"))));
}

TEST_F(WorkFolder, DeleteFolderTreeNeverFollowsALink)
{
    const QString outside = path(QStringLiteral("outside/"));
    ASSERT_TRUE(QDir().mkpath(outside + QStringLiteral("sub")));
    testsupport::writeFile(outside + QStringLiteral("keep.txt"), "keep");
    testsupport::writeFile(outside + QStringLiteral("sub/keep2.txt"), "keep");

    const QString tree = path(QStringLiteral("tree/"));
    ASSERT_TRUE(QDir().mkpath(tree + QStringLiteral("inner")));
    // Links to a folder, to a file from inside a subfolder, and to a missing target; each must be
    // removed as a link, without touching what it points to.
    ASSERT_TRUE(QFile::link(outside, tree + QStringLiteral("to folder")));
    ASSERT_TRUE(
        QFile::link(outside + QStringLiteral("keep.txt"), tree + QStringLiteral("inner/to file")));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("gone")), tree + QStringLiteral("dangling")));

    EXPECT_TRUE(DeleteFolderTree(tree));
    EXPECT_FALSE(QFileInfo::exists(tree));
    EXPECT_EQ(testsupport::readFile(outside + QStringLiteral("keep.txt")), QByteArray("keep"));
    EXPECT_EQ(testsupport::readFile(outside + QStringLiteral("sub/keep2.txt")), QByteArray("keep"));

    // A link given as the folder itself: the link goes, its target stays whole.
    ASSERT_TRUE(QFile::link(outside, path(QStringLiteral("link"))));
    // With a trailing slash the path resolves through the link to outside, yet the test expects
    // only the link itself to be deleted.
    EXPECT_TRUE(DeleteFolderTree(path(QStringLiteral("link/"))));
    EXPECT_FALSE(QFileInfo(path(QStringLiteral("link"))).isSymLink());
    EXPECT_EQ(testsupport::readFile(outside + QStringLiteral("keep.txt")), QByteArray("keep"));
}
