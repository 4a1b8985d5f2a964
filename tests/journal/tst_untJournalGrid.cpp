/*
 * Checks that SetupJournalGrid lays out a TMultiGrid for each journal kind and that ShowLog fills
 * it from a TLog, colouring each cell from a TGridStyle. Each test sets up a grid first. It then
 * calls ShowLog, which takes an optional cancel flag and a callback run once per record.
 * FitEventColumn is called only after the grid is shown and sized. Expected texts come from the
 * journalsamples set, and expected colours from a table kept in step with the installed main grid
 * style. saveShot optionally writes each rendered grid to a picture for a person to inspect.
 */
#include "InstalledLog.h"
#include "JournalSamples.h"
#include "TMultiGrid.h"
#include "TestSupport.h"
#include "untJournalGrid.h"

#include "DateTimeText.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QPalette>
#include <QTemporaryDir>

using namespace nodilog;

using namespace journalsamples;
using testsupport::dataFile;

namespace {

// Reads the installed MainGridStyle.ini on each call, so a test builds one style and reuses it for
// every grid it fills.
TGridStyle mainStyle()
{
    return TGridStyle(installedLogFile("MainGridStyle.ini"));
}

// The expected foreground and background of one cell.
struct Colours
{
    QColor font;
    QColor back;
};

// The colours of the installation's grid style, by style name.
Colours coloursOf(const QString& style)
{
    // Must match the sections of the installed MainGridStyle.ini, since the first test compares
    // every cell against it; Ok and Error are used only for the number column, picked by the
    // record's invalid flag.
    static const QMap<QString, Colours> colours{
        {QStringLiteral("Fire"), {QColor(255, 0, 0), QColor(255, 224, 224)}},
        {QStringLiteral("Attention"), {QColor(156, 90, 0), QColor(255, 240, 200)}},
        {QStringLiteral("Fault"), {QColor(0, 0, 128), QColor(216, 240, 255)}},
        {QStringLiteral("Disable"), {QColor(96, 96, 96), QColor(232, 232, 232)}},
        {QStringLiteral("Restore"), {QColor(0, 100, 0), QColor(224, 255, 224)}},
        {QStringLiteral("System"), {QColor(128, 0, 128), QColor(255, 255, 255)}},
        {QStringLiteral("Other"), {QColor(0, 0, 0), QColor(255, 255, 255)}},
        {QStringLiteral("Ok"), {QColor(0, 100, 0), QColor(128, 255, 128)}},
        {QStringLiteral("Error"), {QColor(255, 255, 255), QColor(255, 0, 0)}},
    };
    // "Default", and every type without a style of its own.
    return colours.value(style, {QColor(0, 0, 0), QColor(255, 255, 255)});
}

// Reads every column of one row, so row 0 gives the header and row i+1 the i-th record of the
// journal.
QStringList rowTexts(const TMultiGrid& grid, int row)
{
    QStringList texts;
    for (int c = 0; c < grid.ColCount(); ++c)
        texts << grid.GetCells(c, row)->Text();
    return texts;
}

// With NODI_SHOT_DIR set, a picture of the grid goes there, for a person to look at.
void saveShot(TMultiGrid& grid, const QString& name)
{
    const QByteArray dir = qgetenv("NODI_SHOT_DIR");
    if (dir.isEmpty())
        return;
    // Lets the resize, show and fill done just before reach the widget before it is grabbed.
    QApplication::processEvents();
    grid.grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + name +
                     QStringLiteral(".png"));
}

// The five column headings: number, time, date, event and object; tests check row 0 against them
// both before and after a fill.
const QStringList kHeader = {QStringLiteral("#"), QStringLiteral("Время"), QStringLiteral("Дата"),
                             QStringLiteral("Событие"), QStringLiteral("Объект")};

} // namespace

TEST(JournalGrid, ShowsEveryKindOfRecordInItsStyleColours)
{
    struct Kind
    {
        TJournalGridKind kind;
        const char* name;
        std::array<int, 5> widths;
        bool bold;
        bool rowSelect;
    };
    // Of the three kinds, only the common journal uses a bold font and no row selection; the
    // widths are minimums for the first three columns and exact values for the last two.
    const Kind kinds[] = {
        {TJournalGridKind::Common, "mgdCommonLog", {40, 74, 77, 237, 370}, true, false},
        {TJournalGridKind::Fire, "mgdFireLog", {47, 74, 77, 270, 339}, false, true},
        {TJournalGridKind::Main, "mgdMainLog", {47, 66, 70, 246, 380}, false, true},
    };
    const TGridStyle style = mainStyle();
    // The expected date uses DateTimeText's "mmm" pattern, so it follows the system's short month
    // name rather than a fixed spelling.
    const QString month = DateTimeText::formatDate(QStringLiteral("mmm"), QDate(2024, 3, 1));
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        TMultiGrid grid;
        SetupJournalGrid(&grid, k.kind);
        EXPECT_EQ(grid.objectName(), QString::fromLatin1(k.name));
        EXPECT_EQ(grid.FixedCols(), 0);
        EXPECT_EQ(grid.FixedRows(), 1);
        // The number, time and date columns may grow where this system's Courier is wider.
        for (int c = 0; c < 5; ++c) {
            if (c < 3) {
                EXPECT_GE(grid.ColWidths(c), k.widths[size_t(c)]) << c;
            } else {
                EXPECT_EQ(grid.ColWidths(c), k.widths[size_t(c)]) << c;
            }
        }
        EXPECT_EQ(grid.DefaultRowHeight(), 18);
        EXPECT_EQ(grid.font().pixelSize(), 13);
        EXPECT_EQ(grid.font().bold(), k.bold);
        EXPECT_EQ(grid.RowSelect(), k.rowSelect);
        EXPECT_TRUE(grid.ReadOnly());
        EXPECT_TRUE(grid.ToolTips());
        EXPECT_EQ(rowTexts(grid, 0), kHeader);

        TLog log(QStringLiteral("Журнал"));
        fill(log, everyKind());
        int steps = 0;
        // With no cancel flag the fill must succeed and call the step callback exactly once per
        // record.
        ASSERT_TRUE(ShowLog(log, &grid, nullptr, style, [&] { ++steps; }));
        EXPECT_EQ(steps, log.Count());
        // One header row plus one row per record; the fill keeps the header in row 0.
        ASSERT_EQ(grid.RowCount(), log.Count() + 1);
        EXPECT_EQ(rowTexts(grid, 0), kHeader);

        for (int i = 0; i < log.Count(); ++i) {
            // Row numbers shown in the first column start at 1 and match the grid row, since the
            // header takes row 0.
            const int row = i + 1;
            const Sample& s = everyKind()[size_t(i)];
            SCOPED_TRACE(row);
            const QTime t = sampleTime(i).time();
            // A sample without a type shows a bracketed code in place of its event text, and an
            // empty object text shows a bracketed address instead.
            EXPECT_EQ(rowTexts(grid, row),
                      QStringList(
                          {QString::number(row), t.toString(QStringLiteral("hh:mm:ss")),
                           QStringLiteral("15 ") + month + QStringLiteral(" 2024"),
                           s.type ? QString::fromUtf8(s.text) : QStringLiteral("[ 2A ]"),
                           *s.object ? QString::fromUtf8(s.object) : QStringLiteral("[ 0301 ]")}));
            // Rows without a type take the Default colours; any type missing from the table falls
            // to black on white through coloursOf's fallback.
            const Colours rowColours =
                coloursOf(s.type ? QString::fromUtf8(s.type) : QStringLiteral("Default"));
            // The number column ignores the row's type: Ok colours for a valid record, Error
            // colours for an invalid one.
            const Colours number = coloursOf(s.invalid ? QStringLiteral("Error") : "Ok");
            for (int c = 0; c < 5; ++c) {
                const TMultiCell* cell = grid.GetCells(c, row);
                if (c < 3) {
                    // Four pixels are left around the text; only the first three columns are
                    // checked, as they are the ones allowed to grow with the font.
                    EXPECT_LE(QFontMetrics(grid.font()).horizontalAdvance(cell->Text()) + 4,
                              grid.ColWidths(c))
                        << "the text fits its column: " << c;
                }
                EXPECT_EQ(cell->FontColor(), c == 0 ? number.font : rowColours.font) << c;
                EXPECT_EQ(cell->BackColor(), c == 0 ? number.back : rowColours.back) << c;
                EXPECT_TRUE(cell->ReadOnly()) << c;
            }
        }
        // Nothing opens an editor on a journal cell.
        grid.resize(1000, 260);
        grid.show();
        FitEventColumn(&grid);
        saveShot(grid, QString::fromLatin1(k.name));
        // Column 3 of row 2 is the event cell of the second record; moving there must succeed
        // without showing the editor.
        ASSERT_TRUE(grid.SetCurrentCell(3, 2));
        EXPECT_FALSE(grid.textEditor()->isVisible());
    }
}

// An empty journal, or a fill cancelled at any step, leaves only the header and one placeholder
// row drawn in palette colours.
TEST(JournalGrid, AnEmptyOrCancelledFillShowsNoEvents)
{
    const TGridStyle style = mainStyle();
    TLog full(QStringLiteral("Журнал"));
    fill(full, everyKind());
    TLog empty(QStringLiteral("Журнал"));

    struct Case
    {
        const char* why;
        const TLog* log;
        int cancelAfter; // steps; -1: never
        bool result;
    };
    // The empty journal returns true because nothing cancelled it; the other two return false even
    // when the flag is raised on the very last step, so a flag set at the end still counts as a
    // cancel.
    const Case cases[] = {
        {"empty journal", &empty, -1, true},
        {"cancelled after three records", &full, 3, false},
        {"cancelled after the last record", &full, full.Count(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TMultiGrid grid;
        SetupJournalGrid(&grid, TJournalGridKind::Fire);
        // What an earlier fill left is replaced.
        ASSERT_TRUE(ShowLog(full, &grid, nullptr, style));
        bool cancel = false;
        int steps = 0;
        EXPECT_EQ(ShowLog(*c.log, &grid, &cancel, style,
                          [&] {
                              // The flag is raised from inside the step callback, so ShowLog sees
                              // it between records.
                              if (++steps == c.cancelAfter)
                                  cancel = true;
                          }),
                  c.result);
        // Every case ends with exactly two rows, so the full fill made just before has been
        // cleared.
        ASSERT_EQ(grid.RowCount(), 2);
        EXPECT_EQ(rowTexts(grid, 0), kHeader);
        EXPECT_EQ(rowTexts(grid, 1), QStringList({"", "", "", QStringLiteral("Нет событий"), ""}));
        for (int col = 0; col < 5; ++col) {
            const TMultiCell* cell = grid.GetCells(col, 1);
            // The placeholder row uses the grid palette's Text and Base colours, not any section
            // of the style.
            EXPECT_EQ(cell->FontColor(), grid.palette().color(QPalette::Text)) << col;
            EXPECT_EQ(cell->BackColor(), grid.palette().color(QPalette::Base)) << col;
            EXPECT_TRUE(cell->ReadOnly()) << col;
        }
    }
}

TEST(JournalGrid, PaintsRowsInTheStyleColoursWithSystemColoursOfThePalette)
{
    // A style whose fire rows take the window colour and the window text colour.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("style.ini"));
    // Only Fire and Fault have sections; the number column finds neither Ok nor Error and falls
    // back to defaults.
    ASSERT_TRUE(testsupport::writeCp1251(
        file, QStringLiteral("[Type_1]\nType=Fire\nFont=$FF000008\nBack=$FF000005\n"
                             "[Type_2]\nType=Fault\nFont=$00800000\nBack=$00FFF0D8\n")));
    const TGridStyle style(file);

    TMultiGrid grid;
    // The palette is set before the grid is set up and filled, so these two colours are the ones
    // the style's system colours resolve to.
    QPalette palette = grid.palette();
    palette.setColor(QPalette::Base, QColor(250, 240, 230));
    palette.setColor(QPalette::Text, QColor(10, 20, 30));
    grid.setPalette(palette);
    SetupJournalGrid(&grid, TJournalGridKind::Main);
    grid.resize(900, 200);
    TLog log(QStringLiteral("Журнал"));
    fill(log, {{"Fire", "ПОЖАР", "Извещатель 1.5", false}, {"Fault", "Обрыв", "Шлейф 2", true}});
    ASSERT_TRUE(ShowLog(log, &grid, nullptr, style));
    EXPECT_EQ(grid.GetCells(3, 1)->BackColor(), QColor(250, 240, 230));
    EXPECT_EQ(grid.GetCells(3, 1)->FontColor(), QColor(10, 20, 30));

    grid.show();
    QApplication::processEvents();
    // Cells are also checked in the painted image, so the colours must reach the drawing and not
    // only the cell objects.
    const QImage shot = grid.grab().toImage();
    saveShot(grid, QStringLiteral("system-colours"));
    // The background of a cell, just inside its top left corner.
    const auto backAt = [&](int col, int row) {
        const QRect r = grid.CellRect(col, row);
        return shot.pixelColor(r.topLeft() + QPoint(1, 1));
    };
    EXPECT_EQ(backAt(3, 1), QColor(250, 240, 230));
    // The second record is a Fault; its object cell shows that section's plain colour unchanged.
    EXPECT_EQ(backAt(4, 2), QColor(216, 240, 255));
    EXPECT_EQ(backAt(0, 2), QColor(255, 255, 255)) << "no Error section: black on white";
}

// FitEventColumn widens the event column until the columns fill the viewport, but never narrows it
// below the width it was set up with.
TEST(JournalGrid, TheEventColumnFillsTheWidthButNeverShrinksBelowItsOwn)
{
    TMultiGrid grid;
    SetupJournalGrid(&grid, TJournalGridKind::Common);
    grid.show();
    const auto total = [&] {
        // The sum starts with one pixel per column, which the check counts as that column's grid
        // line, besides the column widths.
        int sum = grid.ColCount();
        for (int c = 0; c < grid.ColCount(); ++c)
            sum += grid.ColWidths(c);
        return sum;
    };
    // The widths rise and then fall, so the event column has to shrink back as well as grow.
    for (const int width : {1000, 1200, 900}) {
        grid.resize(width, 300);
        QApplication::processEvents();
        FitEventColumn(&grid);
        EXPECT_EQ(total(), grid.viewport()->width()) << width;
    }
    // At 500 pixels the columns cannot fill the viewport, so the event column keeps the 237 that
    // the common journal set up.
    grid.resize(500, 300);
    QApplication::processEvents();
    FitEventColumn(&grid);
    EXPECT_EQ(grid.ColWidths(3), 237);
}
