/*
 * Checks TGridStyle, which reads a style file into an ordered list of named items, each with a
 * font colour and a back colour. Find looks names up without regard to case and falls back to the
 * first "Default" item; Has reports only names that were read. A missing file yields Ok, Error and
 * Default in black on white. ColorToRgb turns a 0x00BBGGRR colour into RGB and resolves
 * system-colour codes through the standard table or one given by the caller.
 */
#include "InstalledLog.h"
#include "TestSupport.h"
#include "untGridStyle.h"

using namespace nodilog;

using testsupport::dataFile;

namespace {

struct Expected
{
    QString name;
    TColor font;
    TColor back;
};

void expectItems(const TGridStyle& style, const QList<Expected>& items)
{
    // The sizes are asserted first, so the loop never indexes past the expected list; SCOPED_TRACE
    // tags each failure with its item index.
    ASSERT_EQ(style.Count(), items.size());
    for (int i = 0; i < style.Count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(style.Name(i), items[i].name);
        EXPECT_EQ(style.Item(i)->FontColor, items[i].font);
        EXPECT_EQ(style.Item(i)->BackColor, items[i].back);
    }
}

} // namespace

TEST(GridStyle, ReadsCodePage1251WithNamesInAnyCase)
{
    // The file name is given in another case than it has on disk.
    const TGridStyle style(dataFile(QStringLiteral("journal/GRID-STYLE-mixed-case.INI")));
    expectItems(style, {
                           {QStringLiteral("Тревога"), 0x0000FF, 65535},
                           {QStringLiteral("Default"), 0x808080, 0xFFFFFF},
                           {QStringLiteral("Fire"), TColor(0x80000008), TColor(0xFF000005)},
                           // Type_4 is missing, so Type_5 is not read.
                           {QStringLiteral("Ok"), 0x006400, 0x80FF80},
                           {QStringLiteral("Error"), 0, 0xFFFFFF},
                           {QStringLiteral("Default"), 0x111111, 0xFFFFFF},
                       });

    // Style names are found without regard to case; the first "Default" wins; an unknown name
    // takes it.
    EXPECT_EQ(style.Find(QStringLiteral("тревога")), style.Item(0));
    EXPECT_EQ(style.Find(QStringLiteral("FIRE")), style.Item(2));
    EXPECT_EQ(style.Find(QStringLiteral("DEFAULT")), style.Item(1));
    EXPECT_EQ(style.Find(QStringLiteral("Unknown")), style.Item(1));
    EXPECT_EQ(style.Find(QStringLiteral("error")), style.Item(4));
    EXPECT_TRUE(style.Has(QStringLiteral("fire")));
    EXPECT_TRUE(style.Has(QStringLiteral("ERROR")));
    // Has does not take Find's fallback: "Unknown" is false here even though Find returns the
    // Default item for it.
    EXPECT_FALSE(style.Has(QStringLiteral("NotRead")));
    EXPECT_FALSE(style.Has(QStringLiteral("Unknown")));
}

TEST(GridStyle, AMissingFileGivesBlackOnWhite)
{
    const TGridStyle style(dataFile(QStringLiteral("journal/no-such-style.ini")));
    expectItems(style, {{QStringLiteral("Ok"), 0, 0xFFFFFF},
                        {QStringLiteral("Error"), 0, 0xFFFFFF},
                        {QStringLiteral("Default"), 0, 0xFFFFFF}});
    // With no file, any name other than Ok or Error falls back to the built-in Default, the third
    // item.
    EXPECT_EQ(style.Find(QStringLiteral("Fire")), style.Item(2));
}

TEST(GridStyle, InstallationStylesNameEveryEventType)
{
    // Every event type of the installation's descriptions has its colours in both styles.
    for (const char* file : {"MainGridStyle.ini", "ExportGridStyle.ini"}) {
        const TGridStyle style(installedLogFile(QString::fromLatin1(file)));
        for (const char* type :
             {"Fire", "Attention", "Fault", "Disable", "Restore", "System", "Other"})
            EXPECT_TRUE(style.Has(QString::fromLatin1(type))) << file << " " << type;
    }
}

TEST(GridStyle, ColoursBecomeRgbWithSystemColoursResolved)
{
    // A copy of the standard system colours with entry 5 replaced, so each case shows whether that
    // entry is resolved through the table the caller passes.
    TSystemColors mine = StandardSystemColors();
    mine[5] = Rgb(1, 2, 3);
    struct Case
    {
        TColor color;
        TRgb standard;
        TRgb withMine;
    };
    // In 0x00BBGGRR the low byte is red: 0x123456 gives R 0x56, G 0x34, B 0x12. Both 0xFF000005
    // and 0x80000005 resolve entry 5. An index with no entry gives black, and 0x1FFFFFFF comes out
    // white, as its low three bytes would give.
    const Case cases[] = {
        {0x0000FF, Rgb(255, 0, 0), Rgb(255, 0, 0)},     // 0x00BBGGRR: red
        {0x00FFFF, Rgb(255, 255, 0), Rgb(255, 255, 0)}, // yellow
        {0x123456, Rgb(0x56, 0x34, 0x12), Rgb(0x56, 0x34, 0x12)},
        {TColor(0xFF000005), Rgb(255, 255, 255), Rgb(1, 2, 3)},             // the window colour
        {TColor(0x80000005), Rgb(255, 255, 255), Rgb(1, 2, 3)},             // the same, older form
        {TColor(0xFF000008), Rgb(0, 0, 0), Rgb(0, 0, 0)},                   // window text
        {TColor(0xFF00000F), Rgb(0xF0, 0xF0, 0xF0), Rgb(0xF0, 0xF0, 0xF0)}, // button face
        {TColor(0xFF0000FF), Rgb(0, 0, 0), Rgb(0, 0, 0)},                   // no such system colour
        {0x1FFFFFFF, Rgb(255, 255, 255), Rgb(255, 255, 255)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ColorToRgb(c.color), c.standard) << std::hex << c.color;
        EXPECT_EQ(ColorToRgb(c.color, mine), c.withMine) << std::hex << c.color;
    }
}
