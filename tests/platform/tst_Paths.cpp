/*
 * Checks path handling between the backslash form kept in stored files and the native slash form,
 * the test for a single plain name, adding a default extension, and lookups in the program folder
 * or without regard to case. The folder set by Paths::setProgramFolder is program-wide, so the
 * PathsInFolder fixture clears it after each test. Clock and TimeFormat, also program-wide, are
 * checked at the end.
 */
#include "Clock.h"
#include "Paths.h"
#include "TestSupport.h"
#include "TimeFormat.h"

#include <QDir>

using testsupport::TempDirTest;

TEST(Paths, StoredAndNativeForms)
{
    EXPECT_EQ(Paths::toNative(QStringLiteral("tmpprjct\\Templates\\x.ini")),
              QStringLiteral("tmpprjct/Templates/x.ini"));
    EXPECT_EQ(Paths::toStored(QStringLiteral("System_1/a.ini")), QStringLiteral("System_1\\a.ini"));
    // join converts the stored part and adds no second slash when the base already ends in one.
    EXPECT_EQ(Paths::join(QStringLiteral("/p/"), QStringLiteral("Plans\\a.bmp")),
              QStringLiteral("/p/Plans/a.bmp"));
    EXPECT_EQ(Paths::join(QStringLiteral("/p"), QStringLiteral("a")), QStringLiteral("/p/a"));
}

TEST(Paths, PlainNames)
{
    // A plain name is one component: a leading dot is allowed, but "." and "..", either separator
    // and a drive prefix such as "C:" are not.
    for (const char* good : {"a.ini", "Зона 1.wav", "20261212.ini", ".hidden"})
        EXPECT_TRUE(Paths::isPlainName(QString::fromUtf8(good))) << good;
    for (const char* bad : {"", ".", "..", "a/b", "a\\b", "C:x", "/etc/passwd", "..\\x"})
        EXPECT_FALSE(Paths::isPlainName(QString::fromUtf8(bad))) << bad;
}

TEST(Paths, DefaultExtensionOnlyForANameWithoutOne)
{
    // The extension is added only when the last component has none; a trailing dot gets it too, a
    // dot in a folder name does not count, any existing extension of any case is kept, and empty
    // or folder-ending text is left alone.
    const std::pair<const char*, const char*> cases[] = {
        {"/tmp/журнал", "/tmp/журнал.html"},
        {"/tmp/журнал.", "/tmp/журнал.html"},
        {"/tmp/журнал.html", "/tmp/журнал.html"},
        {"/tmp/журнал.HTM", "/tmp/журнал.HTM"},
        {"/tmp/my.journal", "/tmp/my.journal"},
        {"/tmp/v1.2/журнал", "/tmp/v1.2/журнал.html"},
        {"C:\\v1.2\\журнал", "C:\\v1.2\\журнал.html"},
        {"", ""},
        {"/tmp/", "/tmp/"},
    };
    for (const auto& [typed, saved] : cases)
        EXPECT_EQ(Paths::withDefaultExtension(QString::fromUtf8(typed), QStringLiteral("html")),
                  QString::fromUtf8(saved))
            << typed;
}

class PathsInFolder : public TempDirTest
{
protected:
    // Clearing the folder keeps later tests from searching a temporary folder that is gone.
    void TearDown() override { Paths::setProgramFolder(QString()); }
};

TEST_F(PathsInFolder, ProgramFolderAndLookUp)
{
    Paths::setProgramFolder(dir());
    EXPECT_EQ(Paths::programFolder(), dir());
    testsupport::writeFile(path(QStringLiteral("ArgDef.mdb")), "x");
    // Not in the current folder, but in the program folder.
    EXPECT_EQ(Paths::findAsGivenOrInProgramFolder(QStringLiteral("ArgDef.mdb")),
              path(QStringLiteral("ArgDef.mdb")));
    // A full path to an existing file is returned as given.
    EXPECT_EQ(Paths::findAsGivenOrInProgramFolder(path(QStringLiteral("ArgDef.mdb"))),
              path(QStringLiteral("ArgDef.mdb")));
    // A name found neither as given nor in the program folder gives an empty string.
    EXPECT_EQ(Paths::findAsGivenOrInProgramFolder(QStringLiteral("none.mdb")), QString());
    QDir(dir()).mkpath(QStringLiteral("tmpprjct/Templates"));
    testsupport::writeFile(path(QStringLiteral("tmpprjct/Templates/t.ini")), "x");
    // A relative name in stored form is converted to native form before it is looked for.
    EXPECT_EQ(Paths::findAsGivenOrInProgramFolder(QStringLiteral("tmpprjct\\Templates\\t.ini")),
              path(QStringLiteral("tmpprjct/Templates/t.ini")));
}

TEST_F(PathsInFolder, ResolvesWithoutRegardToCase)
{
    QDir(dir()).mkpath(QStringLiteral("Templates/Log"));
    testsupport::writeFile(path(QStringLiteral("Templates/Log/EventsType2.ini")), "x");
    EXPECT_EQ(Paths::resolveNoCase(dir(), QStringLiteral("templates\\LOG\\eventstype2.INI")),
              path(QStringLiteral("Templates/Log/EventsType2.ini")));
    // A missing component is kept as given.
    EXPECT_EQ(Paths::resolveNoCase(dir(), QStringLiteral("TEMPLATES\\new.ini")),
              path(QStringLiteral("Templates/new.ini")));
}

TEST(Clock, FixedClockMovesOnlyWhenTold)
{
    // sleep on the fixed clock only advances its time: 234 ms plus 10 gives 244 ms.
    FixedClock fixed(QDateTime(QDate(2026, 12, 12), QTime(10, 5, 1, 234)));
    ScopedClock guard(&fixed);
    EXPECT_EQ(Clock::instance().now().time(), QTime(10, 5, 1, 234));
    Clock::instance().sleep(10);
    EXPECT_EQ(Clock::instance().now().time(), QTime(10, 5, 1, 244));
}

TEST(TimeFormat, LongTimeFormatIsProgramWide)
{
    // Reset first and last, since an earlier or later test could leave another format in place.
    TimeFormat::resetLongTimeFormat();
    EXPECT_EQ(TimeFormat::timeToStr(QTime(14, 5, 9)), QStringLiteral("14:05:09"));
    TimeFormat::setLongTimeFormat(QStringLiteral("hh:mm"));
    EXPECT_EQ(TimeFormat::timeToStr(QTime(14, 5, 9)), QStringLiteral("14:05"));
    TimeFormat::resetLongTimeFormat();
}
