/*
 * Tests the TMultiGrid widget with GoogleTest and QtTest: the defaults and setters of cells,
 * columns and the grid, how the Qt model and headers follow the grid's row, column and fixed
 * counts, and the in-place editors driven by synthetic keys and mouse clicks. Tests that need no
 * window build a bare TMultiGrid. The GridTest fixture gives a shown, active grid, because focus,
 * editor visibility and clicks only behave on a real window. Grid coordinates are (col, row) and
 * count the fixed rows and columns, while model indices are (row, col) and leave them out. Signals
 * are read through QSignalSpy by argument position, so these tests depend on the argument order of
 * the grid's signals.
 */
#include "TMultiGrid.h"
#include "TMultiGridEditors.h"
#include "TestSupport.h"
#include "Winspinedit.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <functional>

namespace {

// Types any text, Cyrillic too, as key presses carrying the characters.
void typeText(QWidget* w, const QString& text)
{
    // Each character goes out as a press and a release with key code 0, so only the event text
    // carries it. A widget that reads the event text receives Cyrillic as well as Latin
    // characters.
    for (const QChar c : text) {
        // sendEvent delivers at once, so the widget holds the typed text when the call returns.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

// A shown, focused grid of 4 columns and 5 rows with one fixed row and no fixed column.
class GridTest : public ::testing::Test
{
protected:
    // The grid keeps its own single fixed row. With SetFixedCols(0), grid and model columns share
    // the same index, and model rows are one less than grid rows.
    void SetUp() override
    {
        // The size leaves room for all five rows, so clicks on computed cell positions land inside
        // the viewport.
        grid.resize(500, 300);
        grid.SetColCount(4);
        grid.SetRowCount(5);
        grid.SetFixedCols(0);
        grid.show();
        grid.activateWindow();
        grid.setFocus();
        // Editor visibility and focus checks need an active window; if activation never comes, the
        // test stops here instead of failing later for an unrelated reason.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&grid));
    }
    // Returns the grid's own cell, not a copy, so setters act on the grid; out of range it gives
    // nullptr.
    TMultiCell* cell(int col, int row) { return grid.GetCells(col, row); }
    QVariant modelData(int col, int row, int role)
    {
        TMultiGridModel* m = grid.gridModel();
        // Moves from grid coordinates to model coordinates and swaps to the model's (row, column)
        // order. For example, cell (2, 2) with one fixed row and no fixed column becomes model
        // index (1, 2).
        return m->data(m->index(row - grid.FixedRows(), col - grid.FixedCols()), role);
    }
    // Makes a cell current and presses a key on the grid.
    void press(int col, int row, Qt::Key key)
    {
        // SetCurrentCell can refuse (fixed cell, out of range, handler veto); the ASSERT then
        // leaves this helper without sending the key.
        ASSERT_TRUE(grid.SetCurrentCell(col, row));
        // The key goes to the grid itself, not to an editor; the grid decides from the cell type
        // whether to open one.
        QTest::keyClick(&grid, key);
    }
    TMultiGrid grid;
};

} // namespace

// A default grid has 3 columns and 3 rows, and every cell starts as a text cell with these values.
TEST(MultiGrid, StartsWithThreeByThreeNewCells)
{
    TMultiGrid g;
    EXPECT_EQ(g.ColCount(), 3);
    EXPECT_EQ(g.RowCount(), 3);
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) {
            // Every position of a new grid already holds a cell, and each cell knows its own
            // column and row.
            const TMultiCell* cell = g.GetCells(c, r);
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->Col(), c);
            EXPECT_EQ(cell->Row(), r);
            EXPECT_EQ(cell->CellType(), mctText);
            EXPECT_EQ(cell->ItemIndex(), -1);
            EXPECT_EQ(cell->Increment(), 1);
            EXPECT_EQ(cell->DlgBtnWidth(), 18);
            EXPECT_EQ(cell->DlgBtnCaption(), QStringLiteral("..."));
            // MaxDate and MinDate are date-times; only their date part is compared.
            EXPECT_EQ(cell->MaxDate().date(), QDate(9999, 12, 31));
            EXPECT_EQ(cell->MinDate().date(), QDate(1899, 12, 30));
            EXPECT_EQ(cell->CheckAlignment(), TCheckAlignment::taRightJustify);
            EXPECT_EQ(cell->IndentH(), 2);
            EXPECT_TRUE(cell->Enabled());
        }
}

// One grid goes through every step in turn, so each step starts from what the steps before it
// left.
TEST(MultiGrid, TheViewShowsAsManyRowsAndColumnsAsTheGridHas)
{
    TMultiGrid g;
    // The view holds the cells outside the fixed rows and columns; the headers hold the rest.
    const auto expectShown = [&g](const char* step) {
        // The returned model is not used; the call only comes first, before the counts are read.
        g.gridModel();
        // A header count cannot be negative, so after SetRowCount(2) and SetRowCount(1) with two
        // fixed rows this holds only if the fixed counts shrink with the grid.
        EXPECT_EQ(g.verticalHeader()->count() + g.FixedRows(), g.RowCount()) << step;
        EXPECT_EQ(g.horizontalHeader()->count() + g.FixedCols(), g.ColCount()) << step;
        // The model behind the view and the headers must agree, not only the headers and the grid.
        EXPECT_EQ(g.model()->rowCount(), g.verticalHeader()->count()) << step;
        EXPECT_EQ(g.model()->columnCount(), g.horizontalHeader()->count()) << step;
    };
    expectShown("new grid");
    const struct
    {
        const char* step;
        std::function<void(TMultiGrid&)> change;
    } steps[] = {
        {"SetRowCount(5)", [](TMultiGrid& t) { t.SetRowCount(5); }},
        {"SetColCount(4)", [](TMultiGrid& t) { t.SetColCount(4); }},
        {"SetFixedRows(2)", [](TMultiGrid& t) { t.SetFixedRows(2); }},
        {"SetFixedCols(0)", [](TMultiGrid& t) { t.SetFixedCols(0); }},
        {"SetRowCount(2)", [](TMultiGrid& t) { t.SetRowCount(2); }},
        {"SetRowCount(1)", [](TMultiGrid& t) { t.SetRowCount(1); }},
        {"SetColCount(1)", [](TMultiGrid& t) { t.SetColCount(1); }},
        {"SetRowCount(3)", [](TMultiGrid& t) { t.SetRowCount(3); }},
        {"SetFixedRows(0)", [](TMultiGrid& t) { t.SetFixedRows(0); }},
        {"SetFixedRows(1)", [](TMultiGrid& t) { t.SetFixedRows(1); }},
        {"Clear", [](TMultiGrid& t) { t.Clear(); }},
        {"rows appended",
         [](TMultiGrid& t) {
             // Thirty resizes of one row each, rather than one large resize, so each growth step
             // must reach the view.
             for (int i = 0; i < 30; ++i)
                 t.SetRowCount(t.RowCount() + 1);
         }},
        {"SetColCount(6)", [](TMultiGrid& t) { t.SetColCount(6); }},
        {"SetFixedCols(2)", [](TMultiGrid& t) { t.SetFixedCols(2); }},
        {"SetReadOnly", [](TMultiGrid& t) { t.SetReadOnly(true); }},
    };
    for (const auto& s : steps) {
        s.change(g);
        // The step name goes into every failure message, showing which change put the view out of
        // step.
        expectShown(s.step);
    }
}

TEST(MultiGrid, NoRowIsShownBelowTheLastOne)
{
    // A new grid: 3 rows, one of them fixed. A press just below the last row hits no cell.
    TMultiGrid g;
    g.resize(400, 300);
    g.show();
    // Cell geometry is only known once the window is exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    QSignalSpy down(&g, &TMultiGrid::OnMouseDown);
    // Cell (1, 2) is the last row of a new grid; its rectangle is in grid widget coordinates.
    const QRect last = g.CellRect(1, 2);
    ASSERT_FALSE(last.isEmpty());
    // Half a row below the last row's bottom edge: the point is in empty space where a fourth row
    // would be.
    const QPoint below(last.center().x(), last.bottom() + g.RowHeights(2) / 2);
    // The point must still be inside the viewport, or the click would land on the frame and prove
    // nothing.
    ASSERT_LT(below.y(), g.viewport()->geometry().bottom());
    // The point is mapped from grid coordinates to viewport coordinates, because the viewport is
    // what receives mouse events.
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, g.viewport()->mapFrom(&g, below));
    ASSERT_EQ(down.count(), 1);
    // In OnMouseDown, arguments 4 and 5 are the column and row hit; -1 for both means the press
    // hit no cell.
    EXPECT_EQ(down.at(0).at(4).toInt(), -1);
    EXPECT_EQ(down.at(0).at(5).toInt(), -1);
    // Row 1 is the first non-fixed row of a new grid, and the press left the current row there.
    EXPECT_EQ(g.Row(), 1); // no current cell beyond the grid
}

// Each entry is out of range in a different way: negative column, negative row, column equal to
// the count, row equal to the count, and both far out.
TEST(MultiGrid, CellAccessOutsideTheGridGivesNone)
{
    TMultiGrid g;
    g.SetColCount(3);
    g.SetRowCount(2);
    const struct
    {
        int col;
        int row;
    } outside[] = {{-1, 0}, {0, -1}, {3, 0}, {0, 2}, {100, 100}};
    for (const auto& o : outside)
        EXPECT_EQ(g.GetCells(o.col, o.row), nullptr) << o.col << "," << o.row;
    EXPECT_EQ(g.GetColumn(-1), nullptr);
    // Column indices run from 0 to ColCount()-1, so 3 is past the end while 2 is the last valid
    // column.
    EXPECT_EQ(g.GetColumn(3), nullptr);
    EXPECT_NE(g.GetColumn(2), nullptr);
}

TEST(MultiGrid, NewRowsAndColumnsTakeTheGridDefaults)
{
    TMultiGrid g;
    g.SetColCount(3);
    g.SetRowCount(2);
    g.SetBackColor(Qt::yellow);
    g.SetAlignmentH(mahRight);
    g.SetAlignmentV(mavBottom);
    // Indents set on the grid also reach cells that already exist, as the check on cell (0, 0)
    // shows.
    g.SetIndentH(5);
    g.SetIndentV(7);
    // Neither call changes the grid: IndentH stays 5, and later cells still get IndentV 7.
    g.SetIndentH(300); // out of range: ignored
    g.SetIndentV(-1);
    EXPECT_EQ(g.IndentH(), 5);
    EXPECT_EQ(g.GetCells(0, 0)->IndentH(), 5);

    // The spies start only after the setup, so they count just the resizes below.
    QSignalSpy rows(&g, &TMultiGrid::OnRowCountChange);
    QSignalSpy cols(&g, &TMultiGrid::OnColCountChange);
    g.SetRowCount(5);
    g.SetRowCount(5); // unchanged: nothing happens
    g.SetColCount(4);
    // Two row resizes happen but only one signal comes, because the second SetRowCount(5) changes
    // nothing.
    EXPECT_EQ(rows.count(), 1);
    EXPECT_EQ(cols.count(), 1);
    for (int c = 0; c < 4; ++c) {
        // Each column holds its own list of cells, one per grid row, so growing rows or columns
        // must fill every column.
        EXPECT_EQ(g.GetColumn(c)->MultiCellsList().size(), 5u);
        for (int r = 0; r < 5; ++r) {
            const TMultiCell* cell = g.GetCells(c, r);
            EXPECT_EQ(cell->BackColor(), QColor(Qt::yellow));
            EXPECT_EQ(cell->AlignmentH(), mahRight);
            EXPECT_EQ(cell->AlignmentV(), mavBottom);
            EXPECT_EQ(cell->IndentH(), 5);
            EXPECT_EQ(cell->IndentV(), 7);
        }
    }
    // This cell lies in a row that the shrink to three rows removes.
    g.GetCells(0, 4)->SetText(QStringLiteral("x"));
    g.SetRowCount(3);
    EXPECT_EQ(g.GetCells(0, 3), nullptr);
    g.SetRowCount(5);
    // Growing back creates fresh cells with empty text; the removed cell's "x" is gone.
    EXPECT_EQ(g.GetCells(0, 4)->Text(), QString()); // a new cell, not the old one
}

TEST(MultiGrid, ListCellFindsItsTextAmongItsItems)
{
    TMultiGrid g;
    TMultiCell* c = g.GetCells(1, 1);
    c->SetCellType(mctCombo);
    // Setting the items does not choose one: the index stays -1 until a text or index picks it.
    c->SetItems({QStringLiteral("Да"), QStringLiteral("Нет")});
    const struct
    {
        const char* text;
        int index;
    } cases[] = {{"Нет", 1}, {"Да", 0}, {"нет", 1}, {"Может", -1}, {"", -1}};
    for (const auto& k : cases) {
        c->SetText(QString::fromUtf8(k.text));
        EXPECT_EQ(c->ItemIndex(), k.index) << k.text;
        // The text is kept as given even when it matches no item, or matches one in a different
        // case.
        EXPECT_EQ(c->Text(), QString::fromUtf8(k.text));
    }
    c->SetItemIndex(0);
    EXPECT_EQ(c->Text(), QStringLiteral("Да"));
    // An index past the items is stored as given, and the text becomes empty instead of taking an
    // item.
    c->SetItemIndex(5);
    EXPECT_EQ(c->ItemIndex(), 5);
    EXPECT_EQ(c->Text(), QString());
    c->SetItemIndex(-1);
    EXPECT_EQ(c->Text(), QString());
}

TEST(MultiGrid, DateAndTimeCellsWriteTheirTextInTheirFormat)
{
    TMultiGrid g;
    TMultiCell* c = g.GetCells(1, 1);
    c->SetCellType(mctDateTime);
    const QDate today = QDate::currentDate();
    // The input is written in another pattern (no leading zeros, dots), yet it is read and stored
    // in the cell's default pattern, dd/MM/yyyy in Qt notation.
    EXPECT_TRUE(c->SetText(today.toString(QStringLiteral("d.M.yyyy"))));
    EXPECT_EQ(c->Text(), today.toString(QStringLiteral("dd/MM/yyyy")));

    // A text that is no date is refused and the cell keeps its text.
    EXPECT_FALSE(c->SetText(QStringLiteral("завтра")));
    // This text has the right shape, but 31 February is no valid date, so it is refused too.
    EXPECT_FALSE(c->SetText(QStringLiteral("31/02/2026")));
    EXPECT_EQ(c->Text(), today.toString(QStringLiteral("dd/MM/yyyy")));

    // The format uses the grid's own notation, where "mm" stands for the month as Qt's "MM" does;
    // the stored text is rewritten at once into the new format.
    EXPECT_TRUE(c->SetDTTextFormat(QStringLiteral("yyyy-mm-dd")));
    EXPECT_EQ(c->Text(), today.toString(QStringLiteral("yyyy-MM-dd")));

    // Time kind: the default text format comes with the kind.
    TMultiCell* t = g.GetCells(2, 1);
    t->SetCellType(mctDateTime);
    t->SetDTKind(TDTKind::dtkTime);
    // In this notation "nn" is minutes and "h" is hours without a leading zero.
    EXPECT_EQ(t->DTTextFormat(), QStringLiteral("h:nn:ss"));
    EXPECT_TRUE(t->SetText(QStringLiteral("07:05")));
    // "07:05" is read with seconds as 0 and written back as h:nn:ss, which drops the leading zero
    // of the hour: "7:05:00".
    EXPECT_EQ(t->Text(), QStringLiteral("7:05:00"));
    EXPECT_FALSE(t->SetText(QStringLiteral("25:00")));
    EXPECT_EQ(t->Text(), QStringLiteral("7:05:00"));

    // A format change that meets a text it cannot read changes nothing.
    TMultiCell* bad = g.GetCells(2, 2);
    bad->SetText(QStringLiteral("не дата")); // set while still a text cell
    // The text was stored while this was a text cell, so changing the type does not check whether
    // the text is a date.
    bad->SetCellType(mctDateTime);
    // The existing text cannot be read under the new format, so SetDTTextFormat returns false and
    // changes neither the text nor the format.
    EXPECT_FALSE(bad->SetDTTextFormat(QStringLiteral("dd.mm.yyyy")));
    EXPECT_EQ(bad->Text(), QStringLiteral("не дата"));
    EXPECT_EQ(bad->DTTextFormat(), QString());
    // An empty text is emptied, never read.
    EXPECT_TRUE(t->SetText(QString()));
    EXPECT_EQ(t->Text(), QString());
}

TEST(MultiGrid, ProgressCellKeepsItsPositionWithinItsLimits)
{
    TMultiGrid g;
    TMultiCell* c = g.GetCells(1, 1);
    // The text is set before the type changes, because a progress cell no longer takes a new text.
    c->SetText(QStringLiteral("осталось"));
    c->SetCellType(mctProgress);
    c->SetMaxValue(10);
    const struct
    {
        int set;
        int got;
    } cases[] = {{5, 5}, {15, 10}, {-3, 0}, {10, 10}};
    for (const auto& k : cases) {
        c->SetProgress(k.set);
        EXPECT_EQ(c->Progress(), k.got) << k.set;
    }
    c->SetText(QStringLiteral("другое"));
    // SetText on a progress cell is ignored, so the text from before the type change stays.
    EXPECT_EQ(c->Text(), QStringLiteral("осталось"));
}

TEST(MultiGrid, PasswordCellKeepsTheRealTextAndShowsItMasked)
{
    TMultiGrid g;
    TMultiCell* c = g.GetCells(1, 1);
    c->SetPasswordChar(QLatin1Char('*'));
    c->SetText(QStringLiteral("секрет"));
    EXPECT_EQ(c->Text(), QStringLiteral("секрет"));
    // The mask has one password character per character of the text: six letters give six
    // asterisks.
    EXPECT_EQ(c->DisplayText(), QStringLiteral("******"));
    TMultiGridModel* m = g.gridModel();
    // A new grid has one fixed row and one fixed column, so model index (0, 0) is cell (1, 1). The
    // view shows the masked text, while the edit role gives the real one to the editor.
    EXPECT_EQ(m->data(m->index(0, 0), Qt::DisplayRole).toString(), QStringLiteral("******"));
    EXPECT_EQ(m->data(m->index(0, 0), Qt::EditRole).toString(), QStringLiteral("секрет"));
}

TEST(MultiGrid, TagsAndFlagsReport)
{
    TMultiGrid g;
    QSignalSpy cellTags(&g, &TMultiGrid::OnCellsTagChange);
    QSignalSpy columnTags(&g, &TMultiGrid::OnColumnsTagChange);
    QSignalSpy gridTags(&g, &TMultiGrid::OnTagChange);
    // Three tag levels are set, and each must fire its own signal once and not the others.
    g.GetCells(2, 1)->SetTag(17);
    g.GetColumn(1)->SetTag(4);
    g.SetTag(9);
    ASSERT_EQ(cellTags.count(), 1);
    // In OnCellsTagChange, arguments 1 to 3 are the column, the row and the new tag.
    EXPECT_EQ(cellTags.at(0).at(1).toInt(), 2);
    EXPECT_EQ(cellTags.at(0).at(2).toInt(), 1);
    EXPECT_EQ(cellTags.at(0).at(3).toInt(), 17);
    ASSERT_EQ(columnTags.count(), 1);
    // OnColumnsTagChange gives the column index first and the tag second.
    EXPECT_EQ(columnTags.at(0).at(0).toInt(), 1);
    EXPECT_EQ(columnTags.at(0).at(1).toInt(), 4);
    ASSERT_EQ(gridTags.count(), 1);
    EXPECT_EQ(gridTags.at(0).at(0).toInt(), 9);

    // A column is enabled while any of its cells is.
    TMultiColumn* col = g.GetColumn(0);
    // All three cells of column 0 are disabled, so the column reports disabled.
    for (int r = 0; r < 3; ++r)
        g.GetCells(0, r)->SetEnabled(false);
    EXPECT_FALSE(col->Enabled());
    g.GetCells(0, 1)->SetEnabled(true);
    EXPECT_TRUE(col->Enabled());
    // A column stays read-only only while every cell made read-only keeps it so.
    col->SetReadOnly(true);
    // SetReadOnly on a column is passed down to each of its cells.
    EXPECT_TRUE(g.GetCells(0, 2)->ReadOnly());
    g.GetCells(0, 2)->SetReadOnly(true);
    EXPECT_TRUE(col->ReadOnly());
    g.GetCells(0, 2)->SetReadOnly(false);
    // Clearing the flag on one cell is enough to end the column's read-only state.
    EXPECT_FALSE(col->ReadOnly());
    col->SetEnabled(false);
    // SetEnabled on a column is passed down to its cells, here to the cell re-enabled above.
    EXPECT_FALSE(g.GetCells(0, 1)->Enabled());
}

TEST(MultiGrid, CellsAndColumnsCopyEachOther)
{
    TMultiGrid g;
    TMultiCell* from = g.GetCells(1, 1);
    from->SetCellType(mctCombo);
    from->SetItems({QStringLiteral("a"), QStringLiteral("b")});
    from->SetText(QStringLiteral("b"));
    from->SetBackColor(Qt::red);
    // SetCells copies the settings of *from into the cell at (2, 2); the target keeps its own
    // position, as the Row() check shows.
    g.SetCells(2, 2, *from);
    const TMultiCell* to = g.GetCells(2, 2);
    EXPECT_EQ(to->CellType(), mctCombo);
    EXPECT_EQ(to->Items(), from->Items());
    // The item index comes with the copy, so the target shows "b" without reading its text again.
    EXPECT_EQ(to->ItemIndex(), 1);
    EXPECT_EQ(to->BackColor(), QColor(Qt::red));
    EXPECT_EQ(to->Row(), 2);
    // Emptying the source's items after the copy leaves the target's items unchanged.
    from->SetItems({});
    EXPECT_EQ(to->Items().size(), 2); // its own copy

    g.GetColumn(0)->SetTag(3);
    // Copying a column also copies its cells: column 0 holds text cells, so cell (1, 1), which was
    // made a list cell above, becomes a text cell again.
    g.SetColumn(1, *g.GetColumn(0));
    EXPECT_EQ(g.GetColumn(1)->Tag(), 3);
    EXPECT_EQ(g.GetCells(1, 1)->CellType(), mctText);
}

TEST_F(GridTest, ClearEmptiesEveryCellButTheFixedOnes)
{
    // Row 0 is the fixture's fixed row, which Clear must keep.
    cell(0, 0)->SetText(QStringLiteral("Заголовок"));
    for (int r = 1; r < 5; ++r)
        cell(1, r)->SetText(QStringLiteral("текст %1").arg(r));
    TMultiCell* date = cell(2, 3);
    date->SetCellType(mctDateTime);
    // The date is stored in the default format, so this text is accepted; the ASSERT makes sure
    // the cell really holds a date before the clear.
    ASSERT_TRUE(date->SetText(QStringLiteral("01/02/2026")));
    // A date cell whose text no longer reads as a date does not stop the clear.
    TMultiCell* odd = cell(2, 4);
    odd->SetText(QStringLiteral("не дата"));
    // The type changes after the text is set, so this date cell holds a text that is no date.
    odd->SetCellType(mctDateTime);
    TMultiCell* list = cell(3, 1);
    list->SetCellType(mctCombo);
    list->SetItems({QStringLiteral("Да")});
    list->SetItemIndex(0);

    QStringList order;
    // The handlers record cell (1, 1)'s text at each signal, which shows that OnBeforeClear fires
    // before the cells are emptied and OnAfterClear after.
    QObject::connect(&grid, &TMultiGrid::OnBeforeClear,
                     [&] { order << QStringLiteral("before:") + cell(1, 1)->Text(); });
    QObject::connect(&grid, &TMultiGrid::OnAfterClear,
                     [&] { order << QStringLiteral("after:") + cell(1, 1)->Text(); });
    grid.Clear();
    EXPECT_EQ(order, (QStringList{QStringLiteral("before:текст 1"), QStringLiteral("after:")}));
    EXPECT_EQ(cell(0, 0)->Text(), QStringLiteral("Заголовок"));
    // Each non-fixed cell is checked, including the date cells and the list cell, across all four
    // columns.
    for (int c = 0; c < 4; ++c)
        for (int r = 1; r < 5; ++r)
            EXPECT_EQ(cell(c, r)->Text(), QString()) << c << "," << r;
    // Clear also resets a list cell's chosen index, not only its text.
    EXPECT_EQ(list->ItemIndex(), -1);
}

TEST_F(GridTest, TextEditorOpensOnEnterOrSpaceAndStoresOnlyAcceptedText)
{
    QSignalSpy setText(&grid, &TMultiGrid::OnSetEditText);
    QSignalSpy apply(&grid, &TMultiGrid::OnEditorApply);
    QSignalSpy enter(&grid, &TMultiGrid::OnEditorEnter);
    QList<int> keys;
    // The key arrives as an int reference, so a handler could change it; this one only records it.
    QObject::connect(&grid, &TMultiGrid::OnKeyDown,
                     [&](int& key, Qt::KeyboardModifiers) { keys << key; });
    cell(1, 2)->SetText(QStringLiteral("было"));
    const struct
    {
        Qt::Key open;
        Qt::Key close;
        const char* expected;
        bool applied;
    } cases[] = {
        {Qt::Key_Return, Qt::Key_Return, "новое", true},
        {Qt::Key_Space, Qt::Key_Enter, "новое", true},
        {Qt::Key_Return, Qt::Key_Escape, "было", false},
    };
    for (const auto& c : cases) {
        // The previous case may have stored "новое", so each case starts again from "было".
        cell(1, 2)->SetText(QStringLiteral("было"));
        setText.clear();
        apply.clear();
        enter.clear();
        keys.clear();
        press(1, 2, c.open);
        // All text cells share this single editor; it is found here after each opening.
        QLineEdit* editor = grid.textEditor();
        ASSERT_TRUE(editor->isVisible());
        ASSERT_TRUE(editor->hasFocus());
        EXPECT_EQ(enter.count(), 1);
        EXPECT_EQ(editor->text(), QStringLiteral("было"));
        // Everything is selected so the typed text replaces "было" instead of being added to it.
        editor->selectAll();
        typeText(editor, QStringLiteral("новое"));
        QTest::keyClick(editor, c.close);
        EXPECT_FALSE(editor->isVisible());
        EXPECT_TRUE(grid.hasFocus());
        EXPECT_EQ(cell(1, 2)->Text(), QString::fromUtf8(c.expected));
        EXPECT_EQ(apply.count(), c.applied ? 1 : 0);
        EXPECT_EQ(setText.count(), c.applied ? 1 : 0);
        if (c.applied) {
            // In OnEditorApply, arguments 0 to 2 are the column, the row and the stored text.
            EXPECT_EQ(apply.at(0).at(0).toInt(), 1);
            EXPECT_EQ(apply.at(0).at(1).toInt(), 2);
            EXPECT_EQ(apply.at(0).at(2).toString(), QStringLiteral("новое"));
        }
        // Every key reaches the grid's key event: the opening key, the typed ones, the closing.
        ASSERT_GE(keys.count(), 2);
        // The opening key is recorded, so the grid reports the key before it opens the editor.
        EXPECT_EQ(keys.first(), int(c.open));
        // The closing key also reaches the grid's key event, although it was pressed in the
        // editor.
        EXPECT_EQ(keys.last(), int(c.close));
    }
}

TEST_F(GridTest, TextEditorTakesTheCellsSettings)
{
    TMultiCell* c = cell(1, 1);
    c->SetMaxLength(3);
    c->SetCharCase(TEditCharCase::ecUpperCase);
    press(1, 1, Qt::Key_Return);
    // The editor limits input to 3 characters and turns them into upper case, so of "abcdef" only
    // "ABC" is kept.
    QTest::keyClicks(grid.textEditor(), QStringLiteral("abcdef"));
    QTest::keyClick(grid.textEditor(), Qt::Key_Return);
    EXPECT_EQ(c->Text(), QStringLiteral("ABC"));

    // A password cell stores what was typed and shows it masked.
    TMultiCell* p = cell(2, 1);
    p->SetPasswordChar(QLatin1Char('*'));
    press(2, 1, Qt::Key_Return);
    EXPECT_EQ(grid.textEditor()->echoMode(), QLineEdit::Password);
    QTest::keyClicks(grid.textEditor(), QStringLiteral("1234"));
    QTest::keyClick(grid.textEditor(), Qt::Key_Return);
    EXPECT_EQ(p->Text(), QStringLiteral("1234"));
    // The model's display role shows the stored text masked, one asterisk per character.
    EXPECT_EQ(modelData(2, 1, Qt::DisplayRole).toString(), QStringLiteral("****"));

    // A masked cell (the class library's mask: "mask;save literals;blank") stores what its
    // mask says, or what it shows with UseEditText.
    const struct
    {
        const char* mask;
        bool useEditText;
        const char* typed;
        const char* expected;
    } masks[] = {
        {"00-00;0;_", false, "1234", "1234"},   {"00-00;1;_", false, "1234", "12-34"},
        {"00-00", false, "1234", "12-34"},      {"00-00;0;_", true, "12", "12-__"},
        {"99\\:99;0;_", false, "1234", "1234"}, {">LL-00;0;_", false, "ab12", "AB12"},
    };
    for (const auto& m : masks) {
        TMultiCell* k = cell(3, 1);
        // The text is cleared first, so no earlier result shows through the new mask.
        k->SetText(QString());
        k->SetEditMask(QString::fromUtf8(m.mask));
        k->SetUseEditText(m.useEditText);
        press(3, 1, Qt::Key_Return);
        // The cursor goes to the start, so the typed characters fill the mask from its first
        // position.
        grid.textEditor()->home(false);
        QTest::keyClicks(grid.textEditor(), QString::fromUtf8(m.typed));
        QTest::keyClick(grid.textEditor(), Qt::Key_Return);
        EXPECT_EQ(k->Text(), QString::fromUtf8(m.expected)) << m.mask;
    }
}

TEST_F(GridTest, EditorOpensOnlyOnEnabledWritableCells)
{
    // What happens after the flags are given: a read-only grid gives its flag to the cells it
    // has, so a cell made writable afterwards and a row added afterwards can be edited.
    enum Later
    {
        nothing,
        cellMadeWritable,
        rowAdded
    };
    const struct
    {
        bool gridReadOnly;
        bool cellReadOnly;
        bool cellEnabled;
        Later later;
        bool opens;
    } cases[] = {
        {false, false, true, nothing, true},         {true, false, true, nothing, false},
        {false, true, true, nothing, false},         {false, false, false, nothing, false},
        {true, false, true, cellMadeWritable, true}, {true, false, true, rowAdded, true},
    };
    for (const auto& c : cases) {
        grid.SetReadOnly(c.gridReadOnly);
        // The cell's own read-only flag is only set when the grid is writable; otherwise the cell
        // takes its state from the grid.
        if (!c.gridReadOnly)
            cell(1, 3)->SetReadOnly(c.cellReadOnly);
        cell(1, 3)->SetEnabled(c.cellEnabled);
        int row = 3;
        if (c.later == cellMadeWritable)
            cell(1, 3)->SetReadOnly(false);
        if (c.later == rowAdded) {
            row = grid.RowCount();
            // With a read-only grid, the new row is added after the flag was given, so its cells
            // are writable.
            grid.SetRowCount(row + 1);
        }
        // The current cell is moved away first, so press() makes a real change of the current
        // cell.
        grid.SetCurrentCell(0, 1);
        press(1, row, Qt::Key_Return);
        EXPECT_EQ(grid.textEditor()->isVisible(), c.opens)
            << c.gridReadOnly << c.cellReadOnly << c.cellEnabled << c.later;
        if (c.opens)
            QTest::keyClick(grid.textEditor(), Qt::Key_Escape);
        // The grid's own flag stays as set, even when one of its cells was made writable
        // afterwards.
        EXPECT_EQ(grid.ReadOnly(), c.gridReadOnly);
        // The fixture grid is shared across cases, so flags, row count and the enabled state are
        // put back each time.
        grid.SetReadOnly(false);
        grid.SetRowCount(5);
        cell(1, 3)->SetEnabled(true);
    }
}

TEST_F(GridTest, SpinCellStepsStoreAtOnceAndEnterApplies)
{
    TMultiCell* c = cell(1, 1);
    c->SetCellType(mctSpin);
    c->SetMaxValue(10);
    c->SetMinValue(0);
    c->SetIncrement(2);
    c->SetSpinWrap(true);
    // The text "8" becomes the spin editor's starting value when the editor opens.
    c->SetText(QStringLiteral("8"));
    QSignalSpy setText(&grid, &TMultiGrid::OnSetEditText);
    QSignalSpy apply(&grid, &TMultiGrid::OnEditorApply);
    press(1, 1, Qt::Key_Return);
    TWinSpinEdit* spin = grid.spinEditor();
    ASSERT_TRUE(spin->hasFocus());
    EXPECT_EQ(spin->Value(), 8);
    EXPECT_EQ(spin->MaxValue(), 10);
    EXPECT_EQ(spin->Increment(), 2);

    // 8 plus the increment 2 gives 10, the maximum. A button step stores the value at once through
    // OnSetEditText but does not apply it.
    QTest::mouseClick(spin->upDown()->upButton(), Qt::LeftButton);
    EXPECT_EQ(c->Text(), QStringLiteral("10"));
    ASSERT_EQ(setText.count(), 1);
    // Argument 2 of OnSetEditText is the text written into the cell.
    EXPECT_EQ(setText.at(0).at(2).toString(), QStringLiteral("10"));
    EXPECT_TRUE(spin->isVisible()); // a button press does not end the editor
    EXPECT_EQ(apply.count(), 0);

    // From 10, one more step of 2 would pass the maximum, so with SpinWrap on it wraps to the
    // minimum 0.
    QTest::keyClick(spin, Qt::Key_Up); // wraps
    QTest::keyClick(spin, Qt::Key_Return);
    EXPECT_FALSE(spin->isVisible());
    // Return ends the editor and applies "0", the value it shows, raising the first OnEditorApply.
    EXPECT_EQ(c->Text(), QStringLiteral("0"));
    ASSERT_EQ(apply.count(), 1);
    EXPECT_EQ(apply.at(0).at(2).toString(), QStringLiteral("0"));

    // A spin cell without a number opens at its minimum.
    c->SetMinValue(4);
    c->SetText(QString());
    press(1, 1, Qt::Key_Space);
    EXPECT_EQ(spin->Value(), 4);
    QTest::keyClick(spin, Qt::Key_Escape);
    // Escape stores nothing, so the empty text stays, although the editor showed 4.
    EXPECT_EQ(c->Text(), QString());
}

TEST_F(GridTest, DateCellPickerStoresItsDateInTheTextFormat)
{
    TMultiCell* c = cell(2, 2);
    c->SetCellType(mctDateTime);
    c->SetDTTextFormat(QStringLiteral("dd.mm.yyyy"));
    // The text is read as day 5, month 3, and stored in the cell's dd.mm.yyyy format as
    // "05.03.2026".
    ASSERT_TRUE(c->SetText(QStringLiteral("05/03/2026")));
    EXPECT_EQ(c->Text(), QStringLiteral("05.03.2026"));
    QSignalSpy apply(&grid, &TMultiGrid::OnEditorApply);
    press(2, 2, Qt::Key_Return);
    QDateTimeEdit* picker = grid.dateTimeEditor();
    ASSERT_TRUE(picker->hasFocus());
    EXPECT_EQ(picker->date(), QDate(2026, 3, 5));
    // GetEditorText writes the picker's date in the cell's text format, not in the picker's own
    // display format.
    EXPECT_EQ(grid.GetEditorText(), QStringLiteral("05.03.2026"));
    picker->setDate(QDate(2027, 1, 31));
    // Return applies the date in the cell's format: 31 January 2027 becomes "31.01.2027".
    QTest::keyClick(picker, Qt::Key_Return);
    EXPECT_EQ(c->Text(), QStringLiteral("31.01.2027"));
    ASSERT_EQ(apply.count(), 1);

    // Limits of the cell bound the picker.
    c->SetMinDate(QDateTime(QDate(2027, 6, 1), QTime(0, 0)));
    press(2, 2, Qt::Key_Return);
    EXPECT_EQ(picker->date(), QDate(2027, 6, 1));
    QTest::keyClick(picker, Qt::Key_Escape);
    // Escape discards the clamped date, and the cell keeps its text.
    EXPECT_EQ(c->Text(), QStringLiteral("31.01.2027"));
}

TEST_F(GridTest, ListCellOpensItsListAndTakesTheChosenLine)
{
    TMultiCell* c = cell(3, 2);
    c->SetCellType(mctCombo);
    c->SetItems({QStringLiteral("Вкл"), QStringLiteral("Выкл")});
    ASSERT_TRUE(grid.SetCurrentCell(3, 2));
    // A list cell shows its button as soon as it becomes current, before any key is pressed.
    QPushButton* button = grid.cellButton();
    ASSERT_TRUE(button->isVisible());
    EXPECT_EQ(button->text(), QStringLiteral("..."));
    // The default caption "..." and width 18 come from the cell defaults checked in the first
    // test.
    EXPECT_EQ(button->width(), 18);
    // Model index (1, 3) is grid cell (3, 2) under the fixture's single fixed row. The button sits
    // flush with the cell's right edge.
    const QRect cellRect = grid.visualRect(grid.gridModel()->index(1, 3));
    EXPECT_EQ(button->geometry().right(), cellRect.right());

    QSignalSpy setText(&grid, &TMultiGrid::OnSetEditText);
    QTest::keyClick(&grid, Qt::Key_Return);
    // The list opens as a menu with one action per item, in item order.
    QMenu* menu = grid.listMenu();
    ASSERT_TRUE(menu->isVisible());
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions().at(1)->text(), QStringLiteral("Выкл"));
    menu->actions().at(1)->trigger();
    // The menu is hidden by hand, because a triggered action does not close a menu that no event
    // loop is running.
    menu->hide();
    EXPECT_EQ(c->Text(), QStringLiteral("Выкл"));
    EXPECT_EQ(c->ItemIndex(), 1);
    ASSERT_EQ(setText.count(), 1);
    EXPECT_EQ(setText.at(0).at(2).toString(), QStringLiteral("Выкл"));
    // The button hides once a line is chosen.
    EXPECT_FALSE(button->isVisible());

    // The button opens the list with any mouse button.
    grid.SetCurrentCell(3, 1);
    grid.SetCurrentCell(3, 2);
    QTest::mouseClick(button, Qt::RightButton);
    EXPECT_TRUE(menu->isVisible());
    menu->hide();
}

TEST_F(GridTest, DialogCellShowsItsDialogAndReportsTheResult)
{
    TMultiCell* c = cell(0, 3);
    c->SetCellType(mctDialog);
    c->SetDlgBtnCaption(QStringLiteral("Изм"));
    c->SetDlgBtnWidth(40);
    QSignalSpy shown(&grid, &TMultiGrid::OnDialogShow);
    QSignalSpy closed(&grid, &TMultiGrid::OnDialogClose);
    ASSERT_TRUE(grid.SetCurrentCell(0, 3));
    // The button takes its caption and width from the cell's dialog-button settings.
    EXPECT_EQ(grid.cellButton()->text(), QStringLiteral("Изм"));
    EXPECT_EQ(grid.cellButton()->width(), 40);

    // Without a dialog window nothing is shown and the close reports no choice.
    QTest::keyClick(&grid, Qt::Key_Space);
    ASSERT_EQ(shown.count(), 1);
    // Argument 5 of OnDialogShow is 40, the button width set above.
    EXPECT_EQ(shown.at(0).at(5).toInt(), 40);
    ASSERT_EQ(closed.count(), 1);
    // Without a dialog, the close still fires once and reports QDialog::Rejected.
    EXPECT_EQ(closed.at(0).at(2).toInt(), int(QDialog::Rejected));

    QDialog dialog;
    c->SetDlgForm(&dialog);
    // A zero timer fires only when events are next processed, which happens while the dialog is
    // up, so the dialog is accepted without user input.
    QTimer::singleShot(0, &dialog, &QDialog::accept);
    QTest::mouseClick(grid.cellButton(), Qt::LeftButton);
    ASSERT_EQ(closed.count(), 2);
    // OnDialogClose gives the column, the row and the dialog's result.
    EXPECT_EQ(closed.at(1).at(0).toInt(), 0);
    EXPECT_EQ(closed.at(1).at(1).toInt(), 3);
    EXPECT_EQ(closed.at(1).at(2).toInt(), int(QDialog::Accepted));
    // After the dialog closes, the focus returns to the grid.
    EXPECT_EQ(grid.window()->focusWidget(), &grid);
}

TEST_F(GridTest, CheckCellTogglesBySpaceEnterAndMouse)
{
    TMultiCell* c = cell(1, 4);
    c->SetCellType(mctCheck);
    QSignalSpy checks(&grid, &TMultiGrid::OnCheck);
    // Space on a check cell toggles it at once; no editor opens.
    press(1, 4, Qt::Key_Space);
    EXPECT_TRUE(c->Checked());
    QTest::keyClick(&grid, Qt::Key_Return);
    EXPECT_FALSE(c->Checked());
    // Model index (3, 1) is grid cell (1, 4); a click on its centre is the third toggle.
    const QPoint centre = grid.visualRect(grid.gridModel()->index(3, 1)).center();
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, centre);
    EXPECT_TRUE(c->Checked());
    ASSERT_EQ(checks.count(), 3);
    // OnCheck gives the column, the row and the new state; after three toggles the cell is
    // checked.
    EXPECT_EQ(checks.at(2).at(0).toInt(), 1);
    EXPECT_EQ(checks.at(2).at(1).toInt(), 4);
    EXPECT_TRUE(checks.at(2).at(2).toBool());
    // The model shows the state through Qt::CheckStateRole, so the view draws a check box.
    EXPECT_EQ(modelData(1, 4, Qt::CheckStateRole).toInt(), int(Qt::Checked));

    c->SetReadOnly(true);
    QTest::keyClick(&grid, Qt::Key_Space);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, centre);
    // Read-only, the cell ignores both Space and the click and stays checked.
    EXPECT_TRUE(c->Checked());

    // A check cell in the fixed row toggles on a press too.
    TMultiCell* title = cell(2, 0);
    title->SetCellType(mctCheck);
    QHeaderView* header = grid.horizontalHeader();
    // The fixed row lives in the horizontal header, so the point is found from the header's
    // section 2 and half the height of row 0.
    const QPoint onTitle(header->sectionViewportPosition(2) + header->sectionSize(2) / 2,
                         grid.RowHeights(0) / 2);
    QSignalSpy down(&grid, &TMultiGrid::OnMouseDown);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, onTitle);
    EXPECT_TRUE(title->Checked());
    ASSERT_EQ(down.count(), 1);
    // The press is reported with column 2 and row 0, the grid coordinates of the fixed cell.
    EXPECT_EQ(down.at(0).at(4).toInt(), 2);
    EXPECT_EQ(down.at(0).at(5).toInt(), 0);
    // A progress cell opens nothing.
    cell(2, 4)->SetCellType(mctProgress);
    press(2, 4, Qt::Key_Return);
    // A progress cell shows neither the text editor nor a button.
    EXPECT_FALSE(grid.textEditor()->isVisible());
    EXPECT_FALSE(grid.cellButton()->isVisible());
}

TEST_F(GridTest, SelectHandlerCanRefuseACell)
{
    ASSERT_TRUE(grid.SetCurrentCell(1, 1));
    QList<QPoint> asked;
    // The handler is called with the target cell before the move, and setting canSelect false
    // stops it.
    QObject::connect(&grid, &TMultiGrid::OnSelectCell, [&](int col, int row, bool& canSelect) {
        asked << QPoint(col, row);
        canSelect = row != 3;
    });
    QTest::keyClick(&grid, Qt::Key_Down);
    // From (1, 1), Down asks for (1, 2), which is allowed.
    EXPECT_EQ(grid.Row(), 2);
    QTest::keyClick(&grid, Qt::Key_Down); // row 3 is refused
    // The request for (1, 3) was refused, so the current row stays 2.
    EXPECT_EQ(grid.Row(), 2);
    // Model row 1 is grid row 2; the view's current index was not moved either.
    EXPECT_EQ(grid.gridModel()->index(1, 1), grid.currentIndex());
    EXPECT_FALSE(grid.SetCurrentCell(2, 3));
    EXPECT_TRUE(grid.SetCurrentCell(2, 4));
    // Each request reaches the handler exactly once, in order, including the refused ones.
    EXPECT_EQ(asked, (QList<QPoint>{{1, 2}, {1, 3}, {2, 3}, {2, 4}}));
    // Fixed cells and cells outside the grid are never current.
    EXPECT_FALSE(grid.SetCurrentCell(1, 0));
    EXPECT_FALSE(grid.SetCurrentCell(4, 1));
}

TEST_F(GridTest, ColoursComeFromTheCellsAndTheSelection)
{
    const QPalette pal = grid.palette();
    TMultiCell* c = cell(2, 2);
    c->SetBackColor(QColor(0x10, 0x20, 0x30));
    c->SetFontColor(QColor(0xF0, 0xE0, 0xD0));
    // Cell (2, 2) is not current, so the model gives its own colours without selection.
    grid.SetCurrentCell(0, 1);
    EXPECT_EQ(modelData(2, 2, Qt::BackgroundRole).value<QColor>(), QColor(0x10, 0x20, 0x30));
    EXPECT_EQ(modelData(2, 2, Qt::ForegroundRole).value<QColor>(), QColor(0xF0, 0xE0, 0xD0));
    c->SetEnabled(false);
    // A disabled cell's text colour comes from the grid palette's disabled Text colour, not from
    // its FontColor.
    EXPECT_EQ(modelData(2, 2, Qt::ForegroundRole).value<QColor>(),
              pal.color(QPalette::Disabled, QPalette::Text));
    c->SetEnabled(true);

    // With whole-row selection the other cells of the current row are highlighted, unless the
    // selection is hidden; the current cell keeps its own colours.
    grid.SetRowSelect(true);
    grid.SetCurrentCell(1, 2);
    // With RowSelect, the current row is 2, so cell (2, 2) in the same row gets the palette's
    // Highlight and HighlightedText.
    EXPECT_EQ(modelData(2, 2, Qt::BackgroundRole).value<QColor>(), pal.color(QPalette::Highlight));
    EXPECT_EQ(modelData(2, 2, Qt::ForegroundRole).value<QColor>(),
              pal.color(QPalette::HighlightedText));
    EXPECT_EQ(modelData(1, 2, Qt::BackgroundRole).value<QColor>(), cell(1, 2)->BackColor());
    grid.SetHideSelection(true);
    // HideSelection removes the highlight, and the cell's own background comes back.
    EXPECT_EQ(modelData(2, 2, Qt::BackgroundRole).value<QColor>(), QColor(0x10, 0x20, 0x30));

    const struct
    {
        TAlignmentH h;
        TAlignmentV v;
        Qt::Alignment expected;
    } alignments[] = {{mahLeft, mavTop, Qt::AlignLeft | Qt::AlignTop},
                      {mahCenter, mavCenter, Qt::AlignHCenter | Qt::AlignVCenter},
                      {mahRight, mavBottom, Qt::AlignRight | Qt::AlignBottom}};
    for (const auto& a : alignments) {
        c->SetAlignmentH(a.h);
        c->SetAlignmentV(a.v);
        EXPECT_EQ(modelData(2, 2, Qt::TextAlignmentRole).value<Qt::Alignment>(), a.expected);
    }
}

TEST_F(GridTest, FixedRowsAndColumnsStayOutOfTheModelAndAnswerTheMouse)
{
    ASSERT_TRUE(grid.SetFixedRows(2));
    ASSERT_TRUE(grid.SetFixedCols(1));
    // With 5 rows, 5 fixed rows would leave none free, so the call fails and the old value stays;
    // likewise 4 fixed columns of 4.
    EXPECT_FALSE(grid.SetFixedRows(5)); // not below the row count
    EXPECT_FALSE(grid.SetFixedCols(4));
    EXPECT_EQ(grid.FixedRows(), 2);
    TMultiGridModel* m = grid.gridModel();
    // The model holds only the free part: 5 rows minus 2 fixed and 4 columns minus 1 fixed give 3
    // by 3.
    EXPECT_EQ(m->rowCount(), 3);
    EXPECT_EQ(m->columnCount(), 3);
    cell(1, 2)->SetText(QStringLiteral("первая"));
    // Cell (1, 2) is the first free cell, so it is model index (0, 0).
    EXPECT_EQ(m->data(m->index(0, 0), Qt::DisplayRole).toString(), QStringLiteral("первая"));
    // Fixing more rows and columns pushes the current cell to the first free cell, (1, 2).
    EXPECT_EQ(grid.Col(), 1);
    EXPECT_EQ(grid.Row(), 2);

    grid.SetRowHeights(0, 20);
    grid.SetRowHeights(1, 22);
    grid.SetColWidths(0, 50);
    // The new sizes reach the headers' layout only after pending events are processed.
    QApplication::processEvents();
    const QRect first = grid.CellRect(1, 2);
    ASSERT_FALSE(first.isEmpty());
    // The first non-fixed cell lies below both fixed rows and right of the fixed column.
    EXPECT_GE(first.top(), 20 + 22);
    EXPECT_GE(first.left(), 50);

    // The text put into the current cell opened its editor, which would take the click meant
    // for the cell.
    EXPECT_TRUE(grid.textEditor()->isVisible());
    // Hides the editor so the clicks below reach the cell and not the editor.
    grid.HideControls();
    QSignalSpy down(&grid, &TMultiGrid::OnMouseDown);
    const QRect frame = grid.viewport()->geometry();
    const struct
    {
        QPoint at;
        int col;
        int row;
    } clicks[] = {
        {first.center(), 1, 2},
        {QPoint(first.center().x(), frame.top() - 22 / 2), 1, 1}, // second fixed row
        {QPoint(frame.left() - 25, first.center().y()), 0, 2},    // fixed column
        {QPoint(frame.left() - 25, frame.top() - 30), 0, 0},      // fixed corner
        {QPoint(frame.right() - 2, frame.bottom() - 2), -1, -1},  // below the last row
    };
    for (const auto& k : clicks) {
        down.clear();
        const QPoint p = grid.mapToGlobal(k.at);
        // widgetAt finds the header, corner or viewport widget at that screen point, so the click
        // goes where a real one would.
        QWidget* target = QApplication::widgetAt(p);
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFromGlobal(p));
        ASSERT_EQ(down.count(), 1) << k.col << "," << k.row;
        // Each click reports its grid column and row; the bottom-right point of the viewport lies
        // below the three free rows and gives -1.
        EXPECT_EQ(down.at(0).at(4).toInt(), k.col);
        EXPECT_EQ(down.at(0).at(5).toInt(), k.row);
    }
    // Clicks on fixed cells leave the current cell where it was.
    EXPECT_EQ(grid.Col(), 1);
    EXPECT_EQ(grid.Row(), 2);
}

TEST_F(GridTest, EnteringAndLeavingTheGridReport)
{
    QSignalSpy enter(&grid, &TMultiGrid::OnEnter);
    QSignalSpy exit(&grid, &TMultiGrid::OnExit);
    // With HideFocus, the editors are hidden while the grid has no focus.
    grid.SetHideFocus(true);
    ASSERT_TRUE(grid.SetCurrentCell(1, 1));
    // Making an editable text cell current shows its editor at once, before Return is pressed.
    ASSERT_TRUE(grid.textEditor()->isVisible());
    // Moving into the grid's own editor is no leaving.
    QTest::keyClick(&grid, Qt::Key_Return);
    EXPECT_EQ(exit.count(), 0);
    QTest::keyClick(grid.textEditor(), Qt::Key_Escape);

    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    // Activating another window is the first real leaving, so OnExit fires once.
    EXPECT_EQ(exit.count(), 1);
    EXPECT_FALSE(grid.textEditor()->isVisible()); // HideFocus hides the editors
    grid.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&grid));
    grid.setFocus();
    // Coming back raises OnEnter once.
    EXPECT_EQ(enter.count(), 1);
    // Coming back makes the current cell current again, which shows its editor again.
    EXPECT_TRUE(grid.textEditor()->isVisible()); // the current cell is selected again
}

TEST_F(GridTest, SettingTheTextOfTheCurrentCellUpdatesItsOpenEditor)
{
    ASSERT_TRUE(grid.SetCurrentCell(2, 1));
    ASSERT_TRUE(grid.textEditor()->isVisible());
    // Setting the text of the current cell from code is copied into its open editor.
    cell(2, 1)->SetText(QStringLiteral("из программы"));
    EXPECT_EQ(grid.textEditor()->text(), QStringLiteral("из программы"));
    EXPECT_EQ(grid.GetEditorText(), QStringLiteral("из программы"));
    grid.SetEditorText(QStringLiteral("в редактор"));
    EXPECT_EQ(grid.textEditor()->text(), QStringLiteral("в редактор"));
    // SetEditorText only changes the editor; the cell keeps its text until the editor applies.
    EXPECT_EQ(cell(2, 1)->Text(), QStringLiteral("из программы"));

    // After Esc a new text shows the editor again, holding that text.
    QTest::keyClick(&grid, Qt::Key_Return);
    ASSERT_TRUE(grid.textEditor()->hasFocus());
    QTest::keyClick(grid.textEditor(), Qt::Key_Escape);
    ASSERT_FALSE(grid.textEditor()->isVisible());
    // After Escape the editor was hidden; a new text for the current cell shows it again with that
    // text.
    cell(2, 1)->SetText(QStringLiteral("снова"));
    EXPECT_TRUE(grid.textEditor()->isVisible());
    EXPECT_EQ(grid.textEditor()->text(), QStringLiteral("снова"));
    // A read-only cell's text goes to no editor.
    QTest::keyClick(&grid, Qt::Key_Return);
    QTest::keyClick(grid.textEditor(), Qt::Key_Escape);
    cell(2, 1)->SetReadOnly(true);
    cell(2, 1)->SetText(QStringLiteral("только для чтения"));
    // A read-only cell does not open its editor, not even when its text changes.
    EXPECT_FALSE(grid.textEditor()->isVisible());
}

TEST_F(GridTest, ChangingTheCurrentCellWhileTypingStoresTheTypedText)
{
    const struct
    {
        TCellType type;
        QString before;
        QString typed;
        QString stored;
    } cases[] = {
        {mctText, QStringLiteral("было"), QStringLiteral("новое"), QStringLiteral("новое")},
        {mctSpin, QStringLiteral("3"), QStringLiteral("42"), QStringLiteral("42")},
    };
    for (const auto& c : cases) {
        cell(1, 2)->SetCellType(c.type);
        cell(1, 2)->SetText(c.before);
        cell(2, 3)->SetText(QStringLiteral("другая"));
        // Each case creates its own spy, so counts from the previous case do not carry over.
        QSignalSpy apply(&grid, &TMultiGrid::OnEditorApply);
        press(1, 2, Qt::Key_Return);
        QWidget* editor = QApplication::focusWidget();
        // Which editor opens depends on the cell type; the test only goes on if the focus is in
        // one of the two.
        ASSERT_TRUE(editor == grid.textEditor() || editor == grid.spinEditor());
        static_cast<QLineEdit*>(editor)->selectAll();
        typeText(editor, c.typed);
        // Moving the current cell while the editor is open stores the typed text and raises
        // OnEditorApply once.
        ASSERT_TRUE(grid.SetCurrentCell(2, 3));
        EXPECT_EQ(cell(1, 2)->Text(), c.stored) << c.type;
        ASSERT_EQ(apply.count(), 1) << c.type;
        EXPECT_EQ(apply.at(0).at(0).toInt(), 1);
        EXPECT_EQ(apply.at(0).at(1).toInt(), 2);
        EXPECT_EQ(apply.at(0).at(2).toString(), c.stored);
        // The new current cell's editor shows that cell's own text.
        EXPECT_TRUE(grid.textEditor()->isVisible());
        // The shared text editor now shows cell (2, 3)'s own text, not the text typed into the
        // previous cell.
        EXPECT_EQ(grid.textEditor()->text(), QStringLiteral("другая"));
        // An editor closed by Esc stores nothing when the cell changes.
        apply.clear();
        press(1, 2, Qt::Key_Return);
        typeText(QApplication::focusWidget(), QStringLiteral("9"));
        // Escape discards the typed "9", so the following move has nothing to store.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        ASSERT_TRUE(grid.SetCurrentCell(2, 3));
        EXPECT_EQ(cell(1, 2)->Text(), c.stored);
        EXPECT_EQ(apply.count(), 0);
    }
}

TEST_F(GridTest, SelectingTheCurrentCellAgainRaisesOnSelectCell)
{
    // With 60 rows the grid can scroll, which the scrolling case and the moves below need.
    grid.SetRowCount(60);
    ASSERT_TRUE(grid.SetCurrentCell(2, 3));
    QList<QPoint> asked;
    QObject::connect(&grid, &TMultiGrid::OnSelectCell,
                     [&](int col, int row, bool&) { asked << QPoint(col, row); });
    QWidget other;
    const struct
    {
        const char* how;
        std::function<void()> act;
    } cases[] = {
        {"entering the grid",
         [&] {
             other.show();
             other.activateWindow();
             ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
             // The list is cleared between leaving and coming back, so only the selection made on
             // re-entry is counted.
             asked.clear();
             grid.activateWindow();
             ASSERT_TRUE(QTest::qWaitForWindowActive(&grid));
             grid.setFocus();
         }},
        {"scrolling",
         [&] { grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->value() + 1); }},
        {"SetEditorText", [&] { grid.SetEditorText(QStringLiteral("в редактор")); }},
    };
    for (const auto& c : cases) {
        asked.clear();
        c.act();
        // Each action raises one OnSelectCell for the cell that is already current, (2, 3), and
        // leaves the current cell where it is.
        EXPECT_EQ(asked, QList<QPoint>{QPoint(2, 3)}) << c.how;
        EXPECT_EQ(grid.Col(), 2);
        EXPECT_EQ(grid.Row(), 3);
        EXPECT_TRUE(grid.textEditor()->isVisible()) << c.how;
    }
    // The editor keeps the text put into it.
    EXPECT_EQ(grid.textEditor()->text(), QStringLiteral("в редактор"));

    // A move that scrolls selects the new cell again, never the one it leaves.
    asked.clear();
    ASSERT_TRUE(grid.SetCurrentCell(2, 59));
    // The move asks once for (2, 59) and, after the view scrolls to bring it into sight, once more
    // for the same cell.
    EXPECT_EQ(asked, (QList<QPoint>{{2, 59}, {2, 59}}));
    grid.setFocus();
    // The first PageUp only reaches the top of the visible page, so it does not scroll; the second
    // one scrolls and must report its new row twice.
    QTest::keyClick(&grid, Qt::Key_PageUp); // to the top of the page: no scroll
    const int top = grid.Row();
    asked.clear();
    QTest::keyClick(&grid, Qt::Key_PageUp);
    ASSERT_LT(grid.Row(), top);
    EXPECT_EQ(asked, (QList<QPoint>{{2, grid.Row()}, {2, grid.Row()}}));
}

TEST_F(GridTest, EveryEditorPassesItsKeysToTheKeyPressAndKeyUpHandlers)
{
    const struct
    {
        TCellType type;
        QWidget* editor;
    } cases[] = {
        {mctText, grid.textEditor()},
        {mctSpin, grid.spinEditor()},
        {mctDateTime, grid.dateTimeEditor()},
    };
    // Each case changes the type of the same cell, so each opens a different editor there.
    for (const auto& c : cases) {
        cell(1, 2)->SetCellType(c.type);
        QSignalSpy pressed(&grid, &TMultiGrid::OnKeyPress);
        QSignalSpy released(&grid, &TMultiGrid::OnKeyUp);
        press(1, 2, Qt::Key_Return);
        // The check uses insideOf, not equality, to match the focus widget against the editor in
        // use.
        ASSERT_TRUE(MultiGridEditors::insideOf(c.editor, QApplication::focusWidget())) << c.type;
        // The spies are cleared after the editor opens, so the Return that opened it is not
        // counted.
        pressed.clear();
        released.clear();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_5);
        ASSERT_EQ(pressed.count(), 1) << c.type;
        // OnKeyPress gives the typed character, while OnKeyUp gives the key code.
        EXPECT_EQ(pressed.at(0).at(0).value<QChar>(), QLatin1Char('5'));
        ASSERT_EQ(released.count(), 1) << c.type;
        EXPECT_EQ(released.at(0).at(0).toInt(), int(Qt::Key_5));
        // Escape closes the editor before the next case changes the cell type.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    }
}

TEST_F(GridTest, RowsAddedOneByOneReachTheViewAndScrollingMovesTheEditor)
{
    // As the journal fills its grid: one row per record, window messages let through now and
    // then.
    for (int i = 0; i < 500; ++i) {
        // Each pass writes into the last row and then appends one. The grid starts with 5 rows, so
        // pass i writes row i + 4.
        cell(1, grid.RowCount() - 1)->SetText(QString::number(i));
        grid.SetRowCount(grid.RowCount() + 1);
        // Events are processed every 20 passes, starting with the first.
        if (i % 20 == 0)
            QApplication::processEvents();
    }
    // The single fixed row is not in the model, so the model has one row less than the grid.
    EXPECT_EQ(grid.gridModel()->rowCount(), grid.RowCount() - 1);
    // Row 300 was written by pass 296, so it holds "296".
    EXPECT_EQ(modelData(1, 300, Qt::DisplayRole).toString(), QStringLiteral("296"));

    QSignalSpy topLeft(&grid, &TMultiGrid::OnTopLeftChanged);
    ASSERT_TRUE(grid.SetCurrentCell(1, 2));
    ASSERT_TRUE(grid.textEditor()->isVisible());
    const int before = grid.textEditor()->y();
    grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->value() + 1);
    EXPECT_GE(topLeft.count(), 1);
    // After a scroll of one row, the editor moves up with its cell instead of staying where it
    // was.
    EXPECT_LT(grid.textEditor()->y(), before); // the editor stays on its cell
    EXPECT_EQ(grid.textEditor()->geometry(),
              grid.visualRect(grid.gridModel()->index(1, 1)).adjusted(1, 1, -1, -1));

    // Shrinking takes the rows out of the view at once.
    grid.SetRowCount(2);
    // Two rows with one fixed leave one model row, and the view has it at once.
    EXPECT_EQ(grid.model()->rowCount(), 1);
}

TEST_F(GridTest, ToolTipsShowTheTextOfTheCellUnderThePointer)
{
    cell(2, 2)->SetText(QStringLiteral("длинный текст события"));
    // Model index (1, 2) is grid cell (2, 2), whose centre is in viewport coordinates.
    const QPoint at = grid.visualRect(grid.gridModel()->index(1, 2)).center();
    const auto tipAt = [&] {
        // A tooltip help event is sent straight to the viewport, as Qt sends one when the pointer
        // rests there.
        QHelpEvent help(QEvent::ToolTip, at, grid.viewport()->mapToGlobal(at));
        QApplication::sendEvent(grid.viewport(), &help);
        // If no tooltip is shown, the lambda returns an empty string.
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    // Tooltips are off until SetToolTips(true), so no tip shows yet.
    EXPECT_EQ(tipAt(), QString());
    grid.SetToolTips(true);
    // The hint shows the text as the cell holds it, also where it looks like markup, and a line
    // that fits the screen on one line.
    for (const QString& text :
         {QStringLiteral("длинный текст события"),
          QStringLiteral(
              "БША:3  ИПТ  5                                        (05 02 00 00 00 00)"),
          QStringLiteral("ПОЖАР & <b>жирный</b>\tтаб  два  пробела")}) {
        SCOPED_TRACE(text.toStdString());
        cell(2, 2)->SetText(text);
        const QString tip = tipAt();
        QTextDocument shown;
        // The tip is read back the way QToolTip reads it. Markup in the cell must come out as
        // plain text, and tabs and double spaces must be kept.
        if (Qt::mightBeRichText(tip))
            shown.setHtml(tip);
        else
            shown.setPlainText(tip);
        EXPECT_EQ(shown.toPlainText(), text);
        const QWidget* label = nullptr;
        // The visible tooltip is found by Qt's object name for its label widget.
        for (const QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("qtooltip_label") && w->isVisible())
                label = w;
        ASSERT_NE(label, nullptr);
        // A label less than two line spacings high shows the text on one line.
        EXPECT_LT(label->height(), 2 * label->fontMetrics().lineSpacing());
    }
    // The tip is hidden so that it does not stay up into later tests.
    QToolTip::hideText();
}
