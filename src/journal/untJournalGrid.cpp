/*
 * Lays out the three journal grids and fills them from a journal. SetupJournalGrid gives a grid
 * its name, font, column widths and titles once. ShowLog then clears the grid to the "Нет событий"
 * row and writes one row per event through ShowEventRow, colouring each row from the style file
 * with system colours taken from the grid's palette. FitEventColumn later stretches the event
 * column to the viewport, never below the width that setup stored as a property. Setup must run
 * before FitEventColumn, whose floor otherwise reads as 0.
 */
#include "untJournalGrid.h"

#include "TMultiGrid.h"
#include "untLogTexts.h"

#include <QApplication>
#include <QFontMetrics>
#include <QVariant>
#include <array>

namespace nodilog {

namespace {

constexpr int kColumns = 5;
constexpr int kEventColumn = 3;
// The event column's width as made, which fitting never goes below.
const char* const kEventWidthProperty = "eventColumnWidth";

struct GridLayout
{
    const char* name;
    std::array<int, kColumns> widths;
    bool bold;
    bool rowSelect;
};

const GridLayout& layoutOf(TJournalGridKind kind)
{
    // Each layout gives the object name, the widths of the number, time, date, event and object
    // columns, a bold flag and row selection; the name is what lookups by object name find.
    static const GridLayout common{"mgdCommonLog", {40, 74, 77, 237, 370}, true, false};
    static const GridLayout fire{"mgdFireLog", {47, 74, 77, 270, 339}, false, true};
    static const GridLayout main{"mgdMainLog", {47, 66, 70, 246, 380}, false, true};
    // Any kind value other than Common or Fire falls through to the main layout.
    switch (kind) {
    case TJournalGridKind::Common:
        return common;
    case TJournalGridKind::Fire:
        return fire;
    case TJournalGridKind::Main:
        break;
    }
    return main;
}

QColor colorOf(TColor color, const TSystemColors& colors)
{
    return QColor::fromRgb(ColorToRgb(color, colors));
}

} // namespace

TSystemColors SystemColorsOf(const QPalette& palette)
{
    // Starting from the standard table keeps its RGB at indices that have no palette role here,
    // such as the scroll bar, captions and borders; only the listed indices follow the palette.
    TSystemColors colors = StandardSystemColors();
    const auto set = [&](int index, QPalette::ColorRole role,
                         QPalette::ColorGroup group = QPalette::Active) {
        // QColor::rgb() gives 0xAARRGGBB, the same layout as TRgb.
        colors[size_t(index)] = palette.color(group, role).rgb();
    };
    set(4, QPalette::Window);                    // menu
    set(5, QPalette::Base);                      // window
    set(7, QPalette::WindowText);                // menu text
    set(8, QPalette::Text);                      // window text
    set(13, QPalette::Highlight);                // highlight
    set(14, QPalette::HighlightedText);          // highlight text
    set(15, QPalette::Button);                   // button face
    set(16, QPalette::Dark);                     // button shadow
    set(17, QPalette::Text, QPalette::Disabled); // grey text
    set(18, QPalette::ButtonText);               // button text
    set(20, QPalette::Light);                    // button highlight
    set(21, QPalette::Shadow);                   // 3D dark shadow
    set(22, QPalette::Midlight);                 // 3D light
    set(23, QPalette::ToolTipText);              // tool tip text
    set(24, QPalette::ToolTipBase);              // tool tip background
    set(26, QPalette::Link);                     // hot-tracked item
    set(30, QPalette::Window);                   // menu bar
    return colors;
}

void SetupJournalGrid(TMultiGrid* grid, TJournalGridKind kind)
{
    const GridLayout& layout = layoutOf(kind);
    grid->setObjectName(QString::fromLatin1(layout.name));
    QFont font(QStringLiteral("Courier"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(13);
    font.setBold(layout.bold);
    grid->setFont(font);

    grid->SetColCount(kColumns);
    // Two rows: the titles in row 0 and the one data row that ShowNoRows keeps.
    grid->SetRowCount(2);
    grid->SetFixedCols(0);
    grid->SetDefaultRowHeight(18);
    grid->SetBackColor(grid->palette().color(QPalette::Base));
    grid->SetAlignmentV(mavCenter);
    grid->SetIndentH(2);
    grid->SetIndentV(2);
    grid->SetReadOnly(true);
    grid->SetHideSelection(true);
    grid->SetHideFocus(true);
    grid->SetToolTips(true);
    grid->SetRowSelect(layout.rowSelect);
    // The widths were chosen for the original system's fonts; where this system's Courier is
    // wider, the number, time and date columns grow to their widest texts.
    std::array<int, kColumns> widths = layout.widths;
    const QFontMetrics metrics(font);
    // Each fitted width adds both indents plus 2, which is 2*2+2 = 6 pixels with the indent set
    // above, so SetIndentH must come before this line.
    const int margins = 2 * grid->IndentH() + 2;
    const TLogTexts texts;
    int widestDate = 0;
    // The widest month name decides the date column; the day and year are fixed samples of full
    // width.
    for (int m = 1; m <= 12; ++m)
        widestDate =
            std::max(widestDate, metrics.horizontalAdvance(QStringLiteral("28 ") + texts.Month(m) +
                                                           QStringLiteral(" 2024")));
    widths[0] = std::max(widths[0], metrics.horizontalAdvance(QStringLiteral("00000")) + margins);
    widths[1] =
        std::max(widths[1], metrics.horizontalAdvance(QStringLiteral("00:00:00")) + margins);
    widths[2] = std::max(widths[2], widestDate + margins);
    for (int c = 0; c < kColumns; ++c)
        grid->SetColWidths(c, widths[size_t(c)]);
    // The event column is not widened above, so the floor stored here is its layout width (237,
    // 270 or 246).
    grid->setProperty(kEventWidthProperty, widths[kEventColumn]);

    const QString titles[kColumns] = {QStringLiteral("#"), QStringLiteral("Время"),
                                      QStringLiteral("Дата"), QStringLiteral("Событие"),
                                      QStringLiteral("Объект")};
    for (int c = 0; c < kColumns; ++c)
        grid->GetCells(c, 0)->SetText(titles[c]);
    ShowNoRows(grid);
}

void ShowNoRows(TMultiGrid* grid)
{
    grid->SetRowCount(2);
    const QPalette& palette = grid->palette();
    // The loop starts at FixedCols, which setup makes 0, so cells in any fixed columns keep their
    // contents.
    for (int c = grid->FixedCols(); c < grid->ColCount(); ++c) {
        TMultiCell* cell = grid->GetCells(c, 1);
        cell->SetText(QString());
        cell->SetFontColor(palette.color(QPalette::Text));
        cell->SetBackColor(palette.color(QPalette::Base));
        cell->SetReadOnly(true);
    }
}

void ShowNoEvents(TMultiGrid* grid)
{
    ShowNoRows(grid);
    if (TMultiCell* cell = grid->GetCells(kEventColumn, 1))
        cell->SetText(QStringLiteral("Нет событий"));
}

void ShowEventRow(const TLogEvent& record, TMultiGrid* grid, int row, const TGridStyle& style)
{
    ShowEventRow(record, grid, row, style, TLogTexts(), SystemColorsOf(grid->palette()));
}

void ShowEventRow(const TLogEvent& record, TMultiGrid* grid, int row, const TGridStyle& style,
                  const TLogTexts& texts, const TSystemColors& colors)
{
    // Find falls back to the Default style, which always exists, so an unknown style name still
    // yields a colour pair and these pointers are not null.
    const TGridStyleItem* rowStyle = style.Find(TLogTexts::StyleName(record));
    const QColor font = colorOf(rowStyle->FontColor, colors);
    const QColor back = colorOf(rowStyle->BackColor, colors);
    for (int c = 0; c < grid->ColCount(); ++c) {
        TMultiCell* cell = grid->GetCells(c, row);
        // A row the grid does not have stops the call before any text is written.
        if (!cell)
            return;
        cell->SetFontColor(font);
        cell->SetBackColor(back);
        cell->SetReadOnly(true);
    }
    const TGridStyleItem* indicator = style.Find(TLogTexts::IndicatorName(record));
    // The number cell is recoloured with the indicator style after the row colours, so it alone
    // can differ from the rest of its row.
    TMultiCell* number = grid->GetCells(0, row);
    number->SetFontColor(colorOf(indicator->FontColor, colors));
    number->SetBackColor(colorOf(indicator->BackColor, colors));
    // The number shown is the 1-based row: the first event (i = 0) is numbered 1.
    number->SetText(QString::number(row));
    grid->GetCells(1, row)->SetText(texts.Time(record.DateTime));
    grid->GetCells(2, row)->SetText(texts.Date(record.DateTime));
    grid->GetCells(3, row)->SetText(TLogTexts::EventText(record));
    grid->GetCells(4, row)->SetText(TLogTexts::ObjectText(record));
}

bool ShowLog(const TLog& log, TMultiGrid* grid, const bool* cancel, const TGridStyle& style,
             const std::function<void()>& step)
{
    const auto cancelled = [cancel] { return cancel && *cancel; };
    // Clearing first means an empty journal shows the "Нет событий" row and returns true without
    // any steps.
    ShowNoEvents(grid);
    if (log.Count() == 0)
        return true;
    const TLogTexts texts;
    const TSystemColors colors = SystemColorsOf(grid->palette());
    // The grid keeps one spare row below the last written one: each event fills row i+1 and then
    // adds a row. After 3 events there are 5 rows (titles, 3 events, spare), and the final shrink
    // drops the spare.
    for (int i = 0; i < log.Count() && !cancelled(); ++i) {
        ShowEventRow(*log.Item(i), grid, i + 1, style, texts, colors);
        grid->SetRowCount(grid->RowCount() + 1);
        if (step)
            step();
        // Events are processed at the first row and every 20th after it, which keeps the window
        // responsive and lets the progress window's Cancel raise the flag.
        if (i % 20 == 0)
            QApplication::processEvents();
    }
    // A cancel seen here, even one raised during the last row's step, discards every row and
    // returns false.
    if (cancelled()) {
        ShowNoEvents(grid);
        return false;
    }
    grid->SetRowCount(grid->RowCount() - 1);
    return true;
}

void FitEventColumn(TMultiGrid* grid)
{
    int total = 0;
    for (int c = 0; c < grid->ColCount(); ++c)
        total += grid->ColWidths(c);
    // The event column takes what the viewport leaves after all columns, less one pixel per
    // column. For example, a width of 237 in an 800-pixel viewport with columns summing to 750
    // across 5 columns gives 237 + 800 - 750 - 5 = 282.
    const int width =
        grid->ColWidths(kEventColumn) + grid->viewport()->width() - total - grid->ColCount();
    const int least = grid->property(kEventWidthProperty).toInt();
    grid->SetColWidths(kEventColumn, std::max(width, least));
}

} // namespace nodilog
