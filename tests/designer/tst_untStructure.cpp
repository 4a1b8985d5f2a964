// The structure window over a network built in the working folder of a new project: its tree
// and node list, the selection and the information panel, the enabling of its commands, several
// windows of one project and the main window's broadcasts.

#include "StructureFixture.h"
#include "untStructureModels.h"

#include <QAction>
#include <QApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

namespace {

// The tree's captions in tree order, indented by depth.
QStringList treeOutline(TfrmStructure* w)
{
    QStringList out;
    TStructureTreeModel* tree = w->TreeModel();
    for (int i = 0; i < tree->RecordCount(); ++i) {
        int depth = 0;
        for (const TTreeRecord* r = tree->Record(tree->IndexAt(i))->Parent; r; r = r->Parent)
            ++depth;
        out << QString(depth * 2, QLatin1Char(' ')) + tree->Record(tree->IndexAt(i))->Caption;
    }
    return out;
}

QStringList listColumn(TfrmStructure* w, int column)
{
    QStringList out;
    TNodeListModel* list = w->ListModel();
    for (int row = 0; row < list->rowCount(); ++row)
        out << list->index(row, column).data().toString();
    return out;
}

void select(TfrmStructure* w, int row, bool on = true)
{
    w->elvData()->SelectionModel()->select(
        w->ListModel()->index(row, 0),
        (on ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
            QItemSelectionModel::Rows);
}

QString plain(const QString& html)
{
    // A hint given as plain text is shown as it is.
    if (!Qt::mightBeRichText(html))
        return html;
    QTextDocument doc;
    doc.setHtml(html);
    return doc.toPlainText();
}

QString panelText(TfrmStructure* w)
{
    return plain(testsupport::findChild<QLabel>(w, "htmllblInfo")->text());
}

} // namespace

class StructureWindowTest : public StructureTest
{
protected:
    void SetUp() override
    {
        StructureTest::SetUp();
        if (HasFatalFailure())
            return;
        // Controller 1 with two bus units: one with two detectors and an input/output unit, one
        // whose type is not in the catalogue (its address is outside every bus-unit range).
        c1 = add(Controllers, 1, nullptr, "Прибор 1");
        bu1 = add(BusUnits, 1, c1, "БШ 1");
        d1 = add(Detectors, 5, bu1, "Дымовой 5");
        d2 = add(Detectors, 6, bu1, "Тепловой 6", 1);
        io = add(IOUnits, 130, bu1, "Ключи 130");
        stray = add(BusUnits, 2, c1, "Без типа");
        ASSERT_TRUE(stray->SetAddress(200));
        c2 = add(Controllers, 2, nullptr, "Прибор 2");
        document->TellStructureChanged(true);
    }

    TAddrNode* c1 = nullptr;
    TAddrNode* bu1 = nullptr;
    TAddrNode* d1 = nullptr;
    TAddrNode* d2 = nullptr;
    TAddrNode* io = nullptr;
    TAddrNode* stray = nullptr;
    TAddrNode* c2 = nullptr;
};

TEST_F(StructureWindowTest, TheTreeHoldsControllersAndTheBusUnitsThatCarryNodes)
{
    TfrmStructure* w = window();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(stray->Address(), 200);
    EXPECT_EQ(treeOutline(w), QStringList({"Сеть", "  Прибор 1", "    БШ 1", "      Извещатели",
                                           "      Блоки ввода-вывода", "  Прибор 2"}));
    // Focused on the root after the build.
    EXPECT_EQ(w->FocusedContainer(), document->Network());

    struct Case
    {
        const char* focus;
        QStringList names;
    };
    const Case cases[] = {
        {"Сеть", {"Прибор 1", "Прибор 2"}},
        // The bus unit without a type is listed under its controller all the same.
        {"Прибор 1", {"БШ 1", "Без типа"}},
        {"БШ 1", {"Дымовой 5", "Тепловой 6", "Ключи 130"}},
        {"Извещатели", {"Дымовой 5", "Тепловой 6"}},
        {"Блоки ввода-вывода", {"Ключи 130"}},
        {"Прибор 2", {}},
    };
    for (const Case& c : cases) {
        focusTree(w, c.focus);
        EXPECT_EQ(listColumn(w, 0), c.names) << c.focus;
    }
}

TEST_F(StructureWindowTest, OnlyTheRootCannotBeCollapsed)
{
    QTreeView* tree = testsupport::findChild<QTreeView>(window(), "vtvStructure");
    const QModelIndex root = window()->TreeModel()->IndexAt(0);
    const QModelIndex controller = window()->TreeModel()->IndexAt(1);
    tree->collapse(root);
    tree->collapse(controller);
    EXPECT_TRUE(tree->isExpanded(root));
    EXPECT_FALSE(tree->isExpanded(controller));
}

TEST_F(StructureWindowTest, ListTextsInTableAndTilesAndTheHint)
{
    setFileValue(d1, "3003sub1", "3");
    TfrmStructure* w = window();
    focusTree(w, "БШ 1");
    TNodeListModel* list = w->ListModel();
    const QStringList names = {"Дымовой 5", "Тепловой 6", "Ключи 130"};
    EXPECT_EQ(listColumn(w, 1), QStringList({"5", "6", "130"}));
    EXPECT_EQ(listColumn(w, 2), QStringList({"ИП-Д", "ИП-Т", "БВВ"}));
    EXPECT_EQ(listColumn(w, 3), QStringList({"3", "нет", "нет"}));
    EXPECT_FALSE(list->index(0, 0).data(Qt::DecorationRole).value<QImage>().isNull());

    w->Command("mnuStructure_Tile")->trigger();
    EXPECT_EQ(w->elvData()->View(), TNodeListView::ViewStyle::Tiles);
    EXPECT_EQ(list->index(0, 0).data(TNodeListModel::TileLinesRole),
              QStringList({"Дымовой 5", "Ziruv:  5", "ИП-Д", "Зона:  3"}));
    EXPECT_EQ(plain(list->index(0, 0).data(Qt::ToolTipRole).toString()),
              "Дымовой 5\nZiruv:  5\nТип:  ИП-Д\nЗона:  3");

    // A node without zones: empty zone column, three tile lines, no zone line in the hint.
    focusTree(w, "Сеть");
    EXPECT_EQ(listColumn(w, 3), QStringList({"", ""}));
    EXPECT_EQ(list->index(0, 0).data(TNodeListModel::TileLinesRole).toStringList().size(), 3);
    EXPECT_EQ(plain(list->index(0, 0).data(Qt::ToolTipRole).toString()),
              "Прибор 1\nZiruv:  1\nТип:  ППКП-А");
}

TEST_F(StructureWindowTest, ThePanelDescribesTheSelection)
{
    TfrmStructure* w = window();
    // A name and a type identifier that look like markup are shown as they are.
    ASSERT_TRUE(d2->SetName("<b>Т&6</b>"));
    setFileValue(d2, "3000sub1", "ИП<Т>&Ко");
    focusTree(w, "Извещатели");
    EXPECT_EQ(panelText(w), "Нет выделенных объектов");

    select(w, 0);
    EXPECT_EQ(panelText(w), "Ziruv: 5\nТип: ИП-Д\nЗона: нет");
    EXPECT_FALSE(testsupport::findChild<QLabel>(w, "imgInfo")->pixmap().isNull());
    select(w, 1);
    EXPECT_EQ(panelText(w), "Выделено объектов: 2");
    // One left after a deselect: that one is described, not the one just deselected.
    select(w, 0, false);
    EXPECT_EQ(panelText(w), "Ziruv: 6\nТип: ИП<Т>&Ко\nЗона: нет");
    EXPECT_EQ(listColumn(w, 0).at(1), "<b>Т&6</b>");
    EXPECT_EQ(plain(w->ListModel()->index(1, 0).data(Qt::ToolTipRole).toString()),
              "<b>Т&6</b>\nZiruv:  6\nТип:  ИП<Т>&Ко\nЗона:  нет");
    // The stored name stays as it was given.
    EXPECT_EQ(d2->Name(), "<b>Т&6</b>");
}

TEST_F(StructureWindowTest, CommandsFollowTheLevelAndTheSelection)
{
    TfrmStructure* w = window();
    const QStringList names = {
        "mnuStructure_RenameNode",   "mnuStructure_OpenEditor", "mnuStructure_ChangeAddress",
        "mnuStructure_ReadSelected", "mnuStructure_ReadSystem", "mnuStructure_Addressing",
        "mnuStructure_Paste",        "mnuStructure_RemoveNode", "mnuStructure_Log"};
    auto states = [&] {
        QString s;
        for (const QString& n : names)
            s += w->Command(n)->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        return s;
    };
    struct Case
    {
        const char* focus;
        std::vector<int> rows;
        bool clipboard;
        // rename, editor, address, read selected, read system, addressing, paste, delete, log
        const char* expected;
    };
    const Case cases[] = {
        {"Сеть", {}, false, "000000000"},
        // At the network's level the addressing is there for exactly one controller.
        {"Сеть", {0}, false, "111111011"},
        {"Сеть", {0, 1}, false, "100100010"},
        {"Прибор 1", {}, false, "000011001"},
        {"Прибор 1", {0}, true, "111111111"},
        {"БШ 1", {0, 2}, true, "100111011"},
        {"БШ 1", {}, true, "000011101"},
    };
    for (const Case& c : cases) {
        document->CopyPasteBuffer()->Clear();
        if (c.clipboard)
            document->CopyPasteBuffer()->Insert(d1);
        focusTree(w, c.focus);
        w->elvData()->SelectionModel()->clearSelection();
        for (int row : c.rows)
            select(w, row);
        w->elvDataItemSelectionChanged();
        EXPECT_EQ(states(), QString::fromLatin1(c.expected)) << c.focus << " " << c.rows.size();
    }
    // Two selected with a filled clipboard: paste is off in the main menu, on in the context
    // menu; the tool button follows the main menu.
    document->CopyPasteBuffer()->Insert(d1);
    select(w, 0);
    select(w, 2);
    w->pumDataContextPopup();
    EXPECT_FALSE(w->Command("mnuStructure_Paste")->isEnabled());
    EXPECT_TRUE(w->ContextCommand("pmiData_Paste")->isEnabled());
    EXPECT_FALSE(testsupport::findChild<QToolButton>(w, "tlbPaste")->isEnabled());
    EXPECT_FALSE(w->ContextCommand("pmiData_OpenEditor")->isEnabled());
    EXPECT_TRUE(w->ContextCommand("pmiData_Group")->isEnabled());
    EXPECT_EQ(w->CurrentController(), c1);
    document->CopyPasteBuffer()->Clear();
}

TEST_F(StructureWindowTest, TwoWindowsOfOneProjectFollowTheBroadcasts)
{
    main->mnuMain_NewStructWndClick();
    const auto windows = structureWindows();
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[1]->windowTitle(), "Структура сети [2]");
    focusTree(windows[0], "БШ 1");
    focusTree(windows[1], "Прибор 1");

    ASSERT_TRUE(bu1->SetName("Блок 7"));
    document->TellNodeRenamed(bu1);
    document->TellStructureChanged(false);
    for (TfrmStructure* w : windows) {
        EXPECT_EQ(treeOutline(w).at(2), "    Блок 7");
    }
    EXPECT_EQ(listColumn(windows[1], 0), QStringList({"Блок 7", "Без типа"}));
    EXPECT_EQ(listColumn(windows[0], 0), QStringList({"Дымовой 5", "Тепловой 6", "Ключи 130"}));

    // A rebuild keeps the focus at its place in the tree; a shorter tree falls back to the root.
    focusTree(windows[1], "Блоки ввода-вывода");
    std::unique_ptr<TAddrNode> gone = document->Network()->Extract(c2);
    gone.reset();
    document->TellStructureChanged(true);
    EXPECT_EQ(windows[0]->FocusedContainer(), children(bu1));
    EXPECT_EQ(windows[1]->vtvStructure()->currentIndex().data().toString(), "Блоки ввода-вывода");
    std::unique_ptr<TAddrNode> first = document->Network()->Extract(c1);
    first.reset();
    // The windows let go of the destroyed nodes at once, before any refresh.
    EXPECT_EQ(windows[0]->ListModel()->rowCount(), 0);
    document->TellStructureChanged(true);
    for (TfrmStructure* w : windows) {
        EXPECT_EQ(treeOutline(w), QStringList{"Сеть"});
        EXPECT_EQ(w->FocusedContainer(), document->Network());
    }
}

TEST_F(StructureWindowTest, EveryToolButtonShowsBesideALongPortName)
{
    // As wide as the first structure window on a screen 1,024 pixels wide.
    TfrmStructure* w = window();
    w->resize(813, 600);
    auto* bar = testsupport::findChild<QToolBar>(w, "tlbMain");
    auto* port = testsupport::findChild<QToolButton>(w, "tlbtnComPort");
    const QString longName = QStringLiteral("/tmp/nodi-devsim-Kx81Qz/line");
    struct Case
    {
        QString name;
        QString caption;
        QString hint;
    };
    const Case cases[] = {
        {QStringLiteral("ttyS0"), QStringLiteral("ttyS0"), QStringLiteral("Порт подключения")},
        {longName, QString(), QStringLiteral("Порт подключения: ") + longName},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name.toStdString());
        TListedForm::ShowPortName(port, k.name);
        if (k.caption.isEmpty()) {
            // The end of the name after an ellipsis.
            EXPECT_TRUE(port->text().startsWith(QChar(0x2026))) << port->text().toStdString();
            EXPECT_TRUE(k.name.endsWith(port->text().mid(1))) << port->text().toStdString();
            EXPECT_TRUE(port->text().endsWith(QStringLiteral("/line")));
        } else {
            EXPECT_EQ(port->text(), k.caption);
        }
        EXPECT_EQ(port->toolTip(), k.hint);
        w->show();
        QApplication::processEvents();
        // Nothing behind the tool bar's overflow button.
        for (QAction* a : bar->actions()) {
            if (!a->isVisible())
                continue;
            QWidget* b = bar->widgetForAction(a);
            ASSERT_NE(b, nullptr);
            EXPECT_TRUE(b->isVisible())
                << "tool bar " << bar->width() << " of " << bar->sizeHint().width() << " pixels";
        }
    }
}

TEST_F(StructureWindowTest, ViewsRateAndRepeatedAddresses)
{
    TfrmStructure* w = window();
    using S = TNodeListView::ViewStyle;
    EXPECT_EQ(w->elvData()->View(), S::Icons);
    QToolButton* view = testsupport::findChild<QToolButton>(w, "tlbView");
    const S cycle[] = {S::Table, S::Tiles, S::Icons};
    for (S expected : cycle) {
        view->click();
        EXPECT_EQ(w->elvData()->View(), expected);
    }
    EXPECT_TRUE(w->Command("mnuStructure_Icons")->isChecked());
    w->SetViewStyle(S::List);
    view->click();
    EXPECT_EQ(w->elvData()->View(), S::List);

    QMenu* rates = testsupport::findChild<QMenu>(w, "pumBaudrate");
    rates->actions().at(3)->trigger();
    EXPECT_EQ(testsupport::findChild<QToolButton>(w, "tlbtnBaudrate")->text(), "9600");
    EXPECT_EQ(w->BaudRate(), 9600);
    EXPECT_TRUE(testsupport::findChild<QAction>(w, "mnuStructure_br9600")->isChecked());

    // A repeated address is shown, and the panel can be closed.
    QWidget* dupl = testsupport::findChild<QWidget>(w, "pnlDuplAddrInfo");
    focusTree(w, "БШ 1");
    EXPECT_TRUE(dupl->isHidden());
    ASSERT_TRUE(d2->SetAddress(5));
    document->TellStructureChanged(false);
    EXPECT_FALSE(dupl->isHidden());
    testsupport::findChild<QToolButton>(w, "spbDuplAddrInfoClose")->click();
    EXPECT_TRUE(dupl->isHidden());
}
