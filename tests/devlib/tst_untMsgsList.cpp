/*
 * Drives TMsgsList, the message journal, on a shown TMultiGrid while a fixed clock is installed,
 * and checks what lands in the grid's cells. The fixture's make() lets SetupGrid shape the columns
 * and headers before the journal is built on that grid, then shows the grid so cell rectangles and
 * mouse clicks have screen positions. The tests check each message kind's text and colour, the
 * minute-only time column and the program-wide long time format it sets, and nested
 * BeginUpdate/EndUpdate batching. They also cover Clear, the variant without an object column, and
 * double-click focusing of tree entries that may since have been rebuilt or destroyed. SetUp and
 * TearDown reset the time format because building the journal changes it for the whole program.
 */
#include "Clock.h"
#include "TMultiGrid.h"
#include "TestSupport.h"
#include "TimeFormat.h"
#include "untMsgsList.h"

#include <QApplication>
#include <QFontMetrics>
#include <QItemSelectionModel>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>
#include <memory>

namespace {

// Every fixture's clock starts here, so a first message shows 09:05; the 30 seconds show that the
// time column drops seconds.
const QDateTime fiveToTen(QDate(2026, 3, 14), QTime(9, 5, 30));

// A journal on a shown grid set up as a main window sets up mgdMsgs, with a fixed clock.
class MsgsListTest : public ::testing::Test
{
protected:
    // The order matters: SetupGrid shapes the grid before the journal is constructed on it, and
    // the window must be exposed before CellRect and the clicks in doubleClickRow have screen
    // positions.
    void make(TMsgsList::Columns columns)
    {
        TMsgsList::SetupGrid(&grid, columns);
        list = std::make_unique<TMsgsList>(&grid, columns);
        grid.resize(900, 300);
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    }
    // Both ends reset the format, because constructing a journal changes it for the whole program
    // and would otherwise leak into other tests.
    void SetUp() override { TimeFormat::resetLongTimeFormat(); }
    void TearDown() override
    {
        list.reset();
        TimeFormat::resetLongTimeFormat();
    }
    QString text(int col, int row) const
    {
        // GetCells can give no cell, for example outside the grid; the marker text then shows up
        // in the failure message instead of a null dereference.
        const TMultiCell* c = grid.GetCells(col, row);
        return c ? c->Text() : QStringLiteral("<no cell>");
    }
    // Clicks at the centre of column 2 of a grid row. The header row is not part of the grid's
    // viewport, so for it the click goes to the header's own viewport, 20 pixels into section 2.
    void doubleClickRow(int row)
    {
        QWidget* target = grid.viewport();
        QPoint at;
        if (row < grid.FixedRows()) {
            // The header row is drawn by the view's header.
            QHeaderView* header = grid.horizontalHeader();
            target = header->viewport();
            at = QPoint(header->sectionViewportPosition(2) + 20, header->height() / 2);
        } else {
            const QRect r = grid.CellRect(2, row);
            // CellRect is empty for a row scrolled out of sight, and a click there would hit some
            // other row.
            ASSERT_FALSE(r.isEmpty()) << "row " << row << " is not on screen";
            at = target->mapFrom(&grid, r.center());
        }
        QTest::mouseClick(target, Qt::LeftButton, {}, at);
        QTest::mouseDClick(target, Qt::LeftButton, {}, at);
    }

    // The guard installs the fixed clock for the fixture's life; members are built in declaration
    // order and destroyed in reverse, so the guard never outlives the clock.
    FixedClock clock{fiveToTen};
    ScopedClock clockGuard{&clock};
    // grid is declared before list, so the journal, which is built on the grid, is destroyed first
    // even without TearDown.
    TMultiGrid grid;
    std::unique_ptr<TMsgsList> list;
};

// A stand-in for the parameter tree: root, two objects with sub-entries.
void buildTree(QStandardItemModel& model)
{
    // clear() makes each call rebuild the model from scratch, which invalidates every index taken
    // before; the double-click test relies on this to make old messages stale.
    model.clear();
    auto* root = new QStandardItem(QStringLiteral("Узел"));
    for (const char* name : {"2000:Режим", "2001:Задержка"}) {
        auto* object = new QStandardItem(QString::fromUtf8(name));
        object->appendRow(new QStandardItem(QStringLiteral("Значение")));
        root->appendRow(object);
    }
    model.appendRow(root);
}

} // namespace

TEST_F(MsgsListTest, EachKindShowsItsTextColourTimeAndTexts)
{
    make(TMsgsList::Columns::WithObject);
    // Four columns (time, kind, message, object) and two rows: the header and the one empty row
    // the grid has before any message.
    EXPECT_EQ(grid.ColCount(), 4);
    EXPECT_EQ(grid.RowCount(), 2);
    const QStringList headers{"", "Тип", "Сообщение", "Объект"};
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(text(c, 0), headers[c]);
    // Time and kind columns: at least their set widths, and wide enough for their texts in the
    // grid's font; the text columns as set.
    const QFontMetrics metrics(grid.font());
    EXPECT_GE(grid.ColWidths(0), 36);
    EXPECT_GT(grid.ColWidths(0), metrics.horizontalAdvance(QStringLiteral("23:59")) + 4);
    EXPECT_GE(grid.ColWidths(1), 85);
    EXPECT_GT(grid.ColWidths(1), metrics.horizontalAdvance(QStringLiteral("Подтверждение")) + 4);
    EXPECT_EQ(grid.ColWidths(2), 311);
    EXPECT_EQ(grid.ColWidths(3), 375);

    const QColor windowText = QApplication::palette().color(QPalette::WindowText);
    // Kinds 0, 1, 2 and 4 each have their own text and colour; 3, 5 and 255 all fall back to the
    // generic text in the palette's window-text colour.
    const struct
    {
        int kind;
        const char* text;
        QColor colour;
    } kinds[] = {
        {0, "Информация", QColor(0, 0, 255)}, {1, "Внимание", QColor(128, 128, 0)},
        {2, "Ошибка", QColor(255, 0, 0)},     {4, "Подтверждение", QColor(0, 128, 0)},
        {3, "Сообщение", windowText},         {5, "Сообщение", windowText},
        {255, "Сообщение", windowText},
    };
    int row = 0;
    for (const auto& k : kinds) {
        ++row;
        const QString message = QStringLiteral("Сообщение %1").arg(k.kind);
        // An invalid QModelIndex, so these messages point at no tree entry.
        list->AddMessage(quint8(k.kind), QModelIndex(), message, QStringLiteral("-"));
        // The first message takes the row the grid already has; every later one adds a row.
        EXPECT_EQ(grid.RowCount(), row + 1) << k.kind;
        EXPECT_EQ(list->Count(), row);
        EXPECT_EQ(text(0, row), QStringLiteral("09:05")) << k.kind;
        EXPECT_EQ(text(1, row), QString::fromUtf8(k.text)) << k.kind;
        EXPECT_EQ(grid.GetCells(1, row)->FontColor(), k.colour) << k.kind;
        EXPECT_EQ(text(2, row), message);
        EXPECT_EQ(text(3, row), QStringLiteral("-"));
        // In this variant every cell of a message row is read-only and centred both ways; the
        // variant without the object column aligns its cells left instead.
        for (int c = 0; c < 4; ++c) {
            const TMultiCell* cell = grid.GetCells(c, row);
            EXPECT_TRUE(cell->ReadOnly());
            EXPECT_EQ(cell->AlignmentH(), mahCenter);
            EXPECT_EQ(cell->AlignmentV(), mavCenter);
        }
        EXPECT_EQ(grid.Row(), row) << "the new message's row becomes current";
        // GetMessage takes a zero-based message position, so grid row r holds message r - 1.
        ASSERT_NE(list->GetMessage(row - 1), nullptr);
        EXPECT_EQ(list->GetMessage(row - 1)->Kind, k.kind);
        EXPECT_EQ(list->GetMessage(row - 1)->MessageText, message);
    }
}

TEST_F(MsgsListTest, TimeTextFollowsTheClockAndSetsTheProgramWideFormat)
{
    make(TMsgsList::Columns::WithObject);
    // make() has already built the journal after SetUp's reset, so hh:mm:ss is the format the
    // journal set.
    EXPECT_EQ(TimeFormat::longTimeFormat(), QStringLiteral("hh:mm:ss"));
    const struct
    {
        QTime at;
        const char* shown;
    } times[] = {
        {QTime(9, 5, 30), "09:05"}, {QTime(9, 5, 59), "09:05"}, // same minute, same text
        {QTime(0, 0, 0), "00:00"},  {QTime(23, 59, 59), "23:59"}, {QTime(14, 0, 1), "14:00"},
    };
    int row = 0;
    for (const auto& t : times) {
        // Each message takes the clock's time when it is added: 09:05:59 still shows 09:05 because
        // seconds are dropped, not rounded.
        clock.set(QDateTime(fiveToTen.date(), t.at));
        list->AddMessage(0, QModelIndex(), QStringLiteral("x"), QStringLiteral("-"));
        EXPECT_EQ(text(0, ++row), QLatin1String(t.shown));
    }
    // Every later time text that uses the long format follows the journal's.
    EXPECT_EQ(TimeFormat::timeToStr(QTime(18, 7, 42)), QStringLiteral("18:07"));
}

TEST_F(MsgsListTest, AnUpdateWritesEachLineAtOnceAndMovesToTheLastOneAtItsEnd)
{
    make(TMsgsList::Columns::WithObject);
    // Counts changes of the grid's current index, which is how the journal's move to a row shows.
    int moves = 0;
    QObject::connect(grid.selectionModel(), &QItemSelectionModel::currentChanged,
                     [&moves] { ++moves; });
    // Row 0 is the header, so the first message goes to row 1.
    list->AddMessage(0, QModelIndex(), QStringLiteral("до"), QStringLiteral("-"));
    EXPECT_EQ(grid.Row(), 1);

    // Nested updates, the clock moving meanwhile: every line is in the grid as soon as it is
    // added, all with the time of the first one, and nothing moves until the outermost end.
    moves = 0;
    // The update depth goes to 1, to 2 at i == 100 and back to 1 at i == 200. The clock moves a
    // minute at i == 150, yet the time column stays 09:05.
    list->BeginUpdate();
    for (int i = 0; i < 300; ++i) {
        if (i == 100)
            list->BeginUpdate();
        if (i == 200)
            list->EndUpdate();
        if (i == 150)
            clock.advance(60 * 1000);
        list->AddMessage(2, QModelIndex(), QStringLiteral("строка %1").arg(i), QStringLiteral("o"));
        // Line i goes to row i + 2 (header at 0, the earlier message at 1), so RowCount is i + 3.
        EXPECT_EQ(grid.RowCount(), i + 3);
        EXPECT_EQ(text(2, i + 2), QStringLiteral("строка %1").arg(i));
        EXPECT_EQ(text(0, i + 2), QStringLiteral("09:05")) << i;
    }
    EXPECT_EQ(grid.Row(), 1);
    EXPECT_EQ(moves, 0);
    list->EndUpdate();
    // The 300 lines fill rows 2 to 301, and a single move lands on the last one.
    EXPECT_EQ(grid.Row(), 301);
    EXPECT_EQ(moves, 1);
    EXPECT_FALSE(grid.CellRect(2, 301).isEmpty()) << "the last line is scrolled to";
    // Once the update is over, each line takes the clock's time and moves to its row again.
    list->AddMessage(0, QModelIndex(), QStringLiteral("после"), QStringLiteral("-"));
    // The clock moved 60 seconds at i == 150, so the first line after the update shows 09:06.
    EXPECT_EQ(text(0, 302), QStringLiteral("09:06"));
    EXPECT_EQ(grid.Row(), 302);
    EXPECT_EQ(moves, 2);

    // An update without lines moves nothing; one cleared on the way moves to no line that is
    // gone; an end without a beginning does no harm.
    for (bool clearOnTheWay : {false, true}) {
        SCOPED_TRACE(clearOnTheWay);
        moves = 0;
        list->BeginUpdate();
        if (clearOnTheWay) {
            list->AddMessage(1, QModelIndex(), QStringLiteral("x"), QStringLiteral("-"));
            // Clear removes the line the update's end would otherwise move to; moves is zeroed
            // again so that only what EndUpdate does is counted.
            list->Clear();
            moves = 0;
        }
        list->EndUpdate();
        EXPECT_EQ(moves, 0);
    }
    // Clear left the header and one empty row.
    EXPECT_EQ(grid.RowCount(), 2);
    // This EndUpdate has no matching BeginUpdate, since both loop runs balanced theirs.
    list->EndUpdate();
    list->AddMessage(0, QModelIndex(), QStringLiteral("снова"), QStringLiteral("-"));
    EXPECT_EQ(text(2, 1), QStringLiteral("снова"));
    // After Clear, the next message reuses the empty row 1 instead of adding a row, and it becomes
    // current. This shows the extra EndUpdate left no update open.
    EXPECT_EQ(grid.Row(), 1);
}

TEST_F(MsgsListTest, JournalReaderVariantHasNoObjectColumnAndLeftAlignsItsCells)
{
    make(TMsgsList::Columns::WithoutObject);
    EXPECT_FALSE(list->HasObjectColumn());
    EXPECT_EQ(grid.ColCount(), 3);
    EXPECT_EQ(grid.ColWidths(2), 689);
    EXPECT_EQ(text(0, 0), QString());
    EXPECT_EQ(text(1, 0), QStringLiteral("Тип"));
    EXPECT_EQ(text(2, 0), QStringLiteral("Сообщение"));

    // The two-argument AddMessage takes no tree index and no object text.
    list->AddMessage(2, QStringLiteral("Прибор не отвечает"));
    // 7 is none of 0, 1, 2 or 4, so it gets the generic kind text.
    list->AddMessage(7, QStringLiteral("Журнал прочитан"));
    EXPECT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(text(1, 1), QStringLiteral("Ошибка"));
    EXPECT_EQ(text(2, 1), QStringLiteral("Прибор не отвечает"));
    EXPECT_EQ(text(1, 2), QStringLiteral("Сообщение"));
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(grid.GetCells(c, 2)->AlignmentH(), mahLeft);
        EXPECT_EQ(grid.GetCells(c, 2)->AlignmentV(), mavCenter);
    }
    const TEditorMsg* m = list->GetMessage(0);
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(m->Node.isValid());
    EXPECT_TRUE(m->ObjectText.isEmpty());
}

TEST_F(MsgsListTest, ClearGoesBackToOneEmptyRowAndOutOfRangeGivesNoMessage)
{
    make(TMsgsList::Columns::WithObject);
    // Before any message even position 0 gives nullptr.
    EXPECT_EQ(list->GetMessage(0), nullptr) << "an empty journal";
    for (int i = 0; i < 3; ++i)
        list->AddMessage(1, QModelIndex(), QStringLiteral("m%1").arg(i), QStringLiteral("o"));
    EXPECT_EQ(grid.RowCount(), 4);
    // Three messages take positions 0 to 2; -1 and anything from 3 up give nullptr.
    for (int position : {-1, 3, 100})
        EXPECT_EQ(list->GetMessage(position), nullptr) << position;
    EXPECT_EQ(list->GetMessage(2)->MessageText, QStringLiteral("m2"));

    list->Clear();
    EXPECT_EQ(list->Count(), 0);
    // Clear goes back to the header plus one empty row, not to the header alone.
    EXPECT_EQ(grid.RowCount(), 2);
    for (int c = 0; c < 4; ++c)
        EXPECT_TRUE(text(c, 1).isEmpty()) << c;
    EXPECT_EQ(text(2, 0), QStringLiteral("Сообщение")) << "headers stay";

    list->AddMessage(0, QModelIndex(), QStringLiteral("снова"), QStringLiteral("-"));
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(text(2, 1), QStringLiteral("снова"));
}

TEST_F(MsgsListTest, DoubleClickFocusesALiveEntryAndIgnoresStaleOnes)
{
    make(TMsgsList::Columns::WithObject);
    QStandardItemModel model;
    buildTree(model);
    QTreeView tree;
    tree.setModel(&model);
    tree.expandAll();
    // Gives the journal the tree view whose current entry a double-click changes.
    list->SetNodeView(&tree);

    const QModelIndex root = model.index(0, 0);
    const QModelIndex object = model.index(1, 0, root);
    const QModelIndex sub = model.index(0, 0, object);
    // These land in rows 1, 2 and 3: the sub-entry, no entry, and the object.
    list->AddMessage(2, sub, QStringLiteral("Значение вне диапазона"), QStringLiteral("2001"));
    list->AddMessage(0, QModelIndex(), QStringLiteral("Файл открыт"), QStringLiteral("-"));
    list->AddMessage(1, object, QStringLiteral("Различаются"), QStringLiteral("2001"));

    tree.setCurrentIndex(root);
    doubleClickRow(1);
    // The tree was set to root first, so moving to sub and selecting it can only come from the
    // double-click.
    EXPECT_EQ(tree.currentIndex(), sub);
    EXPECT_TRUE(tree.selectionModel()->isSelected(sub));

    // A message about no entry, and the header row, leave the tree as it is.
    tree.setCurrentIndex(root);
    doubleClickRow(2);
    EXPECT_EQ(tree.currentIndex(), root);
    doubleClickRow(0);
    EXPECT_EQ(tree.currentIndex(), root);
    // FocusMessageNode takes a grid row: 0 is the header, and -1 and 4 lie outside rows 1 to 3
    // that hold messages.
    EXPECT_FALSE(list->FocusMessageNode(0));
    EXPECT_FALSE(list->FocusMessageNode(-1));
    EXPECT_FALSE(list->FocusMessageNode(4));

    // The tree is rebuilt on loading another file: the old messages point nowhere now.
    buildTree(model);
    tree.expandAll();
    const QModelIndex newRoot = model.index(0, 0);
    tree.setCurrentIndex(newRoot);
    for (int row : {1, 3}) {
        EXPECT_FALSE(list->GetMessage(row - 1)->Node.isValid()) << row;
        doubleClickRow(row);
        EXPECT_EQ(tree.currentIndex(), newRoot) << row;
    }

    // A message about the new tree works as before.
    const QModelIndex newObject = model.index(0, 0, newRoot);
    list->AddMessage(4, newObject, QStringLiteral("Записано"), QStringLiteral("2000"));
    // Three stale messages take rows 1 to 3, so this one is in row 4.
    doubleClickRow(4);
    EXPECT_EQ(tree.currentIndex(), newObject);
}

TEST_F(MsgsListTest, MessagesOutliveATreeModelThatIsDestroyed)
{
    make(TMsgsList::Columns::WithObject);
    QTreeView tree;
    {
        // The model lives only in this block; its entry is stored and focused while the model
        // still exists.
        auto model = std::make_unique<QStandardItemModel>();
        buildTree(*model);
        tree.setModel(model.get());
        list->SetNodeView(&tree);
        list->AddMessage(2, model->index(0, 0, model->index(0, 0)), QStringLiteral("Ошибка"),
                         QStringLiteral("2000"));
        EXPECT_TRUE(list->FocusMessageNode(1));
        // The view lets go of the model before the model is destroyed at the end of the block.
        tree.setModel(nullptr);
    }
    QStandardItemModel other;
    buildTree(other);
    tree.setModel(&other);
    EXPECT_FALSE(list->GetMessage(0)->Node.isValid());
    doubleClickRow(1);
    // With the new model nothing had been made current, and the stale message changes nothing.
    EXPECT_FALSE(tree.currentIndex().isValid());

    // An entry of some other model than the tree's is not focused either.
    QStandardItemModel foreign;
    buildTree(foreign);
    list->AddMessage(2, foreign.index(0, 0), QStringLiteral("Чужой"), QStringLiteral("-"));
    // Row 2 holds a valid index, but it belongs to foreign and not to the tree's model.
    EXPECT_FALSE(list->FocusMessageNode(2));
}

TEST(MsgsList, OutlivedGridAndJournalWithoutGridDoNoHarm)
{
    // This test has no fixture, so it resets the program-wide format itself at both ends.
    TimeFormat::resetLongTimeFormat();
    auto grid = std::make_unique<TMultiGrid>();
    TMsgsList::SetupGrid(grid.get(), TMsgsList::Columns::WithObject);
    TMsgsList list(grid.get());
    list.AddMessage(0, QModelIndex(), QStringLiteral("a"), QStringLiteral("-"));
    // The grid is destroyed while the journal built on it still exists.
    grid.reset();
    // The journal keeps its messages when the window's grid is gone first.
    list.AddMessage(2, QModelIndex(), QStringLiteral("b"), QStringLiteral("-"));
    EXPECT_EQ(list.Count(), 2);
    EXPECT_FALSE(list.FocusMessageNode(1));
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    TimeFormat::resetLongTimeFormat();
}
