// The structure window's editing commands, clipboard and drag and drop, driven through its menu
// items, keys and drops over a network built in the working folder of a new project: what each
// does to the tree, the lists, the node files, the plans and the node sets.

#include "CodePage.h"
#include "CompanionsFixture.h"
#include "StructureFixture.h"
#include "WindowTestSupport.h"
#include "Winspinedit.h"
#include "untDragManager.h"
#include "untPlanForm.h"
#include "untPlans.h"
#include "untStructureModels.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDropEvent>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QWindow>

#include <functional>

using windowtest::whileModal;

namespace {

QStringList listColumn(TfrmStructure* w, int column = 0)
{
    QStringList out;
    for (int row = 0; row < w->ListModel()->rowCount(); ++row)
        out << w->ListModel()->index(row, column).data().toString();
    return out;
}

QStringList treeCaptions(TfrmStructure* w)
{
    QStringList out;
    for (int i = 0; i < w->TreeModel()->RecordCount(); ++i)
        out << w->TreeModel()->Record(w->TreeModel()->IndexAt(i))->Caption;
    return out;
}

void selectRows(TfrmStructure* w, const std::vector<int>& rows)
{
    w->elvData()->SelectionModel()->clearSelection();
    for (int row : rows)
        w->elvData()->SelectionModel()->select(
            w->ListModel()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    if (!rows.empty())
        w->elvData()->SelectionModel()->setCurrentIndex(w->ListModel()->index(rows.front(), 0),
                                                        QItemSelectionModel::NoUpdate);
}

// The key as the user presses it in the window's node list.
void key(TfrmStructure* w, const QKeySequence& sequence)
{
    QWidget* view = w->elvData()->CurrentView();
    w->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(w));
    view->setFocus();
    const QKeyCombination k = sequence[0];
    QTest::keyClick(view, k.key(), k.keyboardModifiers());
}

bool exists(const QString& file)
{
    return QFileInfo::exists(file);
}

} // namespace

class StructureCommandsTest : public StructureTest
{
protected:
    void SetUp() override
    {
        StructureTest::SetUp();
        if (HasFatalFailure())
            return;
        c1 = add(Controllers, 1, nullptr, "Прибор 1");
        bu1 = add(BusUnits, 1, c1, "БШ 1");
        d1 = add(Detectors, 3, bu1, "Д3");
        d2 = add(Detectors, 4, bu1, "Д4");
        d3 = add(Detectors, 6, bu1, "Д6", 1);
        bu2 = add(BusUnits, 2, c1, "БШ 2");
        c2 = add(Controllers, 2, nullptr, "Прибор 2");
        bu3 = add(BusUnits, 1, c2, "БШ 3");
        document->TellStructureChanged(true);
        w = window();
        ASSERT_NE(w, nullptr);
        w->show();
        w->activateWindow();
    }

    TfrmStructure* secondWindow()
    {
        main->mnuMain_NewStructWndClick();
        TfrmStructure* second = structureWindows().back();
        second->show();
        return second;
    }

    std::vector<TAddrNode*> childrenOf(TAddrNode* node) const
    {
        std::vector<TAddrNode*> out;
        TAddrNodeContainer* c = children(node);
        for (int i = 0; i < c->Count(); ++i)
            out.push_back(c->Item(i));
        return out;
    }
    QStringList namesOf(TAddrNode* node) const
    {
        QStringList out;
        for (TAddrNode* n : childrenOf(node))
            out << n->Name();
        return out;
    }

    TAddrNode *c1 = nullptr, *bu1 = nullptr, *d1 = nullptr, *d2 = nullptr, *d3 = nullptr,
              *bu2 = nullptr, *c2 = nullptr, *bu3 = nullptr;
    TfrmStructure* w = nullptr;
};

// --- adding ---

// The palette's hint panel, at its least height, shows each type's hint whole.
TEST_F(StructureCommandsTest, ThePaletteHintHoldsEachTypesTextAtItsLeastHeight)
{
    main->ShowComponentsBox();
    auto* box = qobject_cast<TfrmComponentsBox*>(main->ComponentsBox());
    ASSERT_NE(box, nullptr);
    auto* panel = testsupport::findChild<QFrame>(box, "pnlHint");
    auto* hint = testsupport::findChild<QLabel>(box, "lblHint");
    const QMargins m = panel->layout()->contentsMargins();
    const int width = panel->contentsRect().width() - m.left() - m.right();
    for (QToolButton* button : box->Buttons()) {
        box->ButtonPressed(button);
        SCOPED_TRACE(hint->text().toStdString());
        EXPECT_GE(panel->minimumHeight(),
                  hint->heightForWidth(width) + m.top() + m.bottom() + 2 * panel->frameWidth());
    }
}

TEST_F(StructureCommandsTest, APaletteDropAddsNamedNodesThroughTheDialog)
{
    focusTree(w, "БШ 2");
    TfrmComponentsBox* box = nullptr;
    main->ShowComponentsBox();
    box = qobject_cast<TfrmComponentsBox*>(main->ComponentsBox());
    ASSERT_NE(box, nullptr);
    box->ButtonPressed(box->Buttons().at(2 + 1)); // the first detector type, held down

    // The drop as Qt delivers it: the palette's data on the list's viewport, between items.
    auto* data = new QMimeData;
    data->setData(TfrmComponentsBox::MimeType(), QByteArray("2:0"));
    QWidget* viewport = w->elvData()->CurrentView()->viewport();
    const bool shown = whileModal(
        "frmAddNode",
        [](QDialog* d) {
            d->findChild<QLineEdit*>("edtName")->setText("ИП");
            d->findChild<TWinSpinEdit*>("wseNumber")->SetValue(3);
            // Addresses 1, 2, 3, ...: from 127 on it goes round to the start.
            auto* addresses = d->findChild<QComboBox*>("cbxAddress");
            addresses->setCurrentIndex(addresses->count() - 1);
            d->accept();
        },
        [&] {
            QDropEvent drop(QPointF(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
            // Qt hands a drop to the widget that took the drag's entry.
            QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data, Qt::LeftButton,
                                  Qt::NoModifier);
            QApplication::sendEvent(viewport, &enter);
            EXPECT_TRUE(enter.isAccepted());
            QApplication::sendEvent(viewport, &drop);
        });
    delete data;
    EXPECT_TRUE(shown);
    EXPECT_EQ(namesOf(bu2), QStringList({"ИП 127", "ИП 1", "ИП 2"}));
    EXPECT_EQ(listColumn(w), QStringList({"ИП 127", "ИП 1", "ИП 2"}));
    for (TAddrNode* n : childrenOf(bu2))
        EXPECT_TRUE(exists(n->NodeFilePath())) << n->Name().toStdString();
    // The palette's buttons are released after the drop.
    for (QToolButton* b : box->Buttons())
        EXPECT_FALSE(b->isChecked());
}

TEST_F(StructureCommandsTest, TypesThatDoNotFitTheLevelAreRefusedWithTheirMessage)
{
    struct Case
    {
        const char* focus;
        int typeClass;
        bool onFirstItem;
        QString text;
    };
    const Case cases[] = {
        {"Сеть", BusUnits, false,
         "Компонент \"БША\" невозможно добавить выбранному к компоненту. Необходимо "
         "использовать промежуточные компоненты"},
        {"БШ 1", Controllers, false,
         "Компонент \"ППКП-А\" невозможно добавить выбранному к компоненту"},
        {"БШ 1", Detectors, true, "Компонент \"Д3\" не может содержать дочерних компонентов"},
    };
    for (const Case& c : cases) {
        prompts.clear();
        focusTree(w, c.focus);
        TDropPlace place;
        if (c.onFirstItem)
            place.Target = w->ListModel()->Node(0);
        EXPECT_FALSE(whileModal(
            "frmAddNode", [](QDialog* d) { d->reject(); },
            [&] { w->elvDataDragDrop(place, type(c.typeClass), false, QPoint()); }));
        EXPECT_EQ(prompts.texts("information"), QStringList{c.text}) << c.focus;
        EXPECT_EQ(prompts.records.value(0).caption, w->windowTitle());
    }
    EXPECT_EQ(document->Network()->Count(), 2);
    EXPECT_EQ(childrenOf(bu1).size(), 3u);
}

TEST_F(StructureCommandsTest, ControllersOfATypeWithoutSubsStillAppearInTheTree)
{
    TNodeTypeData flat = *type(Controllers);
    flat.MaxSubs = 0;
    const bool shown = whileModal(
        "frmAddNode",
        [](QDialog* d) {
            d->findChild<QLineEdit*>("edtName")->setText("Плоский");
            d->accept();
        },
        [&] { w->vtvStructureDragDrop(w->TreeModel()->IndexAt(0), &flat); });
    ASSERT_TRUE(shown);
    EXPECT_EQ(document->Network()->Count(), 3);
    EXPECT_TRUE(treeCaptions(w).contains(document->Network()->Item(2)->Name()))
        << treeCaptions(w).join(", ").toStdString();
}

// --- deleting ---

TEST_F(StructureCommandsTest, DeletingABusUnitOnAPlanTakesItsSubtreeFromPlansBuffersAndFiles)
{
    QString error;
    std::unique_ptr<TPlan> plan =
        TPlan::Create("Этаж", "", testsupport::dataFile("pictures/plan.bmp"), &error);
    ASSERT_TRUE(plan) << error.toStdString();
    plan->Insert(std::make_unique<TPlanObject>(bu1, 10, 10));
    plan->Insert(std::make_unique<TPlanObject>(d2, 20, 20));
    plan->Insert(std::make_unique<TPlanObject>(bu2, 30, 30));
    TPlan* raw = plan.get();
    ASSERT_TRUE(document->PlansList()->Add(std::move(plan), nullptr, &error))
        << error.toStdString();
    const QStringList files = {bu1->NodeFilePath(), d1->NodeFilePath(), d2->NodeFilePath(),
                               d3->NodeFilePath()};
    // Both node sets hold nodes of the subtree.
    document->CopyPasteBuffer()->Clear();
    document->CopyPasteBuffer()->Mode = TNodesBuffer::ModeCopy;
    document->CopyPasteBuffer()->Source = children(bu1);
    document->CopyPasteBuffer()->Insert(d1);
    TfrmStructure* other = secondWindow();
    focusTree(other, "Извещатели");

    focusTree(w, "Прибор 1");
    selectRows(w, {0});
    w->elvDataStartDrag(bu1);

    // "No" changes nothing.
    prompts.confirmAnswers = {false};
    key(w, QKeySequence("Shift+Del"));
    EXPECT_EQ(childrenOf(c1).size(), 2u);
    ASSERT_EQ(prompts.records.size(), 1);
    EXPECT_EQ(prompts.records[0].kind, "confirm");
    EXPECT_EQ(prompts.records[0].caption, w->windowTitle());
    EXPECT_EQ(prompts.records[0].text, "Удалить?");

    // An open plan window shows the plan with the object of a detector of the bus unit
    // selected and hinted.
    TPlanContext planContext;
    planContext.Document = document.get();
    main->SetPlanWindowFactory(
        [&planContext](TfrmMain* m, unsigned n) { return new TfrmPlan(m, n, planContext); });
    main->mnuMain_NewPlanWndClick();
    TfrmPlan* planWindow = nullptr;
    for (TListedForm* f : main->ListedForms())
        if (auto* p = qobject_cast<TfrmPlan*>(f))
            planWindow = p;
    ASSERT_NE(planWindow, nullptr);
    planWindow->resize(800, 600);
    planWindow->show();
    planWindow->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(planWindow));
    ASSERT_EQ(planWindow->CurrentPlan(), raw);
    TPlanObject* detectorObject = raw->Item(1);
    // Away from the other objects, so that it is the one under the mouse.
    detectorObject->X = planWindow->Background().width() / 2;
    detectorObject->Y = planWindow->Background().height() / 2;
    planWindow->SelectObject(detectorObject);
    planWindow->PaintPlan();
    const QPoint onDetector = *ImageToScreenPoint(
        QPoint(detectorObject->X, detectorObject->Y), planWindow->Background().height(),
        planWindow->Background().width(), planWindow->FittedRect());
    planWindow->pbxPlanMouseMove(onDetector, Qt::NoButton, Qt::NoModifier);
    auto* balloon = planWindow->findChild<QWidget*>("JvBalloonHint");
    ASSERT_NE(balloon, nullptr);
    ASSERT_TRUE(balloon->isVisible());

    prompts.confirmAnswers = {true};
    w->Command("mnuStructure_RemoveNode")->trigger();
    EXPECT_EQ(namesOf(c1), QStringList{"БШ 2"});
    for (const QString& f : files)
        EXPECT_FALSE(exists(f)) << f.toStdString();
    ASSERT_EQ(raw->Count(), 1);
    EXPECT_EQ(raw->Item(0)->Node, bu2);
    EXPECT_EQ(planWindow->SelectedObject(), nullptr);
    EXPECT_FALSE(balloon->isVisible());
    planWindow->PaintPlan();
    planWindow->pbxPlanMouseMove(onDetector + QPoint(1, 1), Qt::NoButton, Qt::NoModifier);
    QApplication::processEvents();
    EXPECT_EQ(document->CopyPasteBuffer()->Count(), 0);
    EXPECT_EQ(document->CopyPasteBuffer()->Mode, TNodesBuffer::ModeNone);
    EXPECT_EQ(document->DragManager()->Buffer()->Count(), 0);
    EXPECT_EQ(document->DragManager()->DragNode, nullptr);
    // The tree is rebuilt in every window: the other one, which listed the deleted detectors,
    // falls back to its place in the shorter tree.
    for (TfrmStructure* s : structureWindows()) {
        EXPECT_FALSE(treeCaptions(s).contains("БШ 1"));
        for (int row = 0; row < s->ListModel()->rowCount(); ++row)
            EXPECT_NE(s->ListModel()->Node(row)->Parent(), nullptr);
    }
    EXPECT_EQ(listColumn(w), QStringList{"БШ 2"});
    EXPECT_FALSE(progress->isVisible());
    delete planWindow;
}

TEST_F(StructureCommandsTest, DeletingDetectorsRefillsTheListWithoutRebuildingTheTree)
{
    focusTree(w, "Извещатели");
    selectRows(w, {0, 2});
    prompts.confirmAnswers = {true};
    w->Command("mnuStructure_RemoveNode")->trigger();
    EXPECT_EQ(namesOf(bu1), QStringList{"Д4"});
    EXPECT_EQ(listColumn(w), QStringList{"Д4"});
    EXPECT_EQ(w->vtvStructure()->currentIndex().data().toString(), "Извещатели");
    EXPECT_FALSE(w->Command("mnuStructure_RemoveNode")->isEnabled());
}

// --- renaming, zones, addresses ---

TEST_F(StructureCommandsTest, RenameInPlaceCutsTo32AndReachesEveryWindow)
{
    TfrmStructure* other = secondWindow();
    focusTree(other, "Прибор 1");
    focusTree(w, "Прибор 1");
    selectRows(w, {0});
    key(w, QKeySequence(Qt::Key_F2));
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->setText(QString(40, QChar(u'Ш')));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    const QString cut(32, QChar(u'Ш'));
    EXPECT_EQ(bu1->Name(), cut);
    IniFile file(bu1->NodeFilePath());
    EXPECT_EQ(file.readString("3001", "ParameterValue", ""), cut);
    for (TfrmStructure* s : {w, other}) {
        EXPECT_TRUE(treeCaptions(s).contains(cut));
        EXPECT_EQ(listColumn(s).value(0), cut);
    }
}

TEST_F(StructureCommandsTest, GroupRenameNamesTheSelectionByThePattern)
{
    focusTree(w, "Извещатели");
    selectRows(w, {0, 1, 2});
    const bool shown = whileModal(
        "frmGroupRename",
        [](QDialog* d) {
            d->findChild<QLineEdit*>("edtTemplate")->setText("Д\\c-\\a");
            d->findChild<TWinSpinEdit*>("wseBegin")->SetValue(10);
            d->findChild<TWinSpinEdit*>("wseStep")->SetValue(5);
            d->accept();
        },
        [&] { key(w, QKeySequence(Qt::Key_F2)); });
    ASSERT_TRUE(shown);
    EXPECT_EQ(namesOf(bu1), QStringList({"Д10-3", "Д15-4", "Д20-6"}));
    EXPECT_EQ(listColumn(w), QStringList({"Д10-3", "Д15-4", "Д20-6"}));

    // The escapes one by one.
    struct Case
    {
        TAddrNode* node;
        QString pattern;
        QString name;
    };
    const Case cases[] = {
        {d1, "\\\\x\\qy\\", "\\xy\\"},
        {d1, "\\b/\\a/\\t/\\i", "1/3/ИП-Д/Д10-3"},
        {bu1, "\\b", "1"},
        {c1, "\\b", "0"},
        {d2, "\\z\\i\\i\\i\\i\\i", QString("нет" + QString("Д15-4").repeated(5)).left(32)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StructureTexts::PatternName(*c.node, c.pattern, 7), c.name)
            << c.pattern.toStdString();

    // The counter goes on past the largest number the start field takes, never to negatives.
    focusTree(w, "Извещатели");
    selectRows(w, {0, 1, 2});
    ASSERT_TRUE(whileModal(
        "frmGroupRename",
        [](QDialog* d) {
            d->findChild<QLineEdit*>("edtTemplate")->setText("N\\c");
            d->findChild<TWinSpinEdit*>("wseBegin")->SetValue(2147483646);
            d->findChild<TWinSpinEdit*>("wseStep")->SetValue(2147483647);
            d->accept();
        },
        [&] { key(w, QKeySequence(Qt::Key_F2)); }));
    EXPECT_EQ(namesOf(bu1), QStringList({"N2147483646", "N4294967293", "N6442450940"}));
}

// The names the nodes cannot take are said together in one box, each with its node; the other
// nodes take theirs.
TEST_F(StructureCommandsTest, GroupRenameSaysEveryFailureInOneBoxNamingTheNodes)
{
    // A folder in place of a node file: that node alone cannot be renamed.
    ASSERT_TRUE(QFile::remove(d2->NodeFilePath()));
    ASSERT_TRUE(QDir().mkdir(d2->NodeFilePath()));
    QString lost;
    {
        IniFile probe;
        ASSERT_FALSE(probe.load(d2->NodeFilePath(), &lost));
    }
    const QString badLetter = QStringLiteral("Имя узла содержит недопустимый символ \"☃\"");
    const struct
    {
        const char* pattern;
        QStringList names;
        QStringList boxes;
    } cases[] = {
        {"Д-\\c", {"Д-1", "Д4", "Д-3"}, {"Не удалось переименовать \"Д4\": " + lost + "."}},
        {"☃ \\c",
         {"Д-1", "Д4", "Д-3"},
         {"Не удалось переименовать \"Д-1\": " + badLetter + "\n" +
          "Не удалось переименовать \"Д4\": " + badLetter + "\n" +
          "Не удалось переименовать \"Д-3\": " + badLetter}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        prompts.clear();
        focusTree(w, "Извещатели");
        selectRows(w, {0, 1, 2});
        ASSERT_TRUE(whileModal(
            "frmGroupRename",
            [&](QDialog* d) {
                d->findChild<QLineEdit*>("edtTemplate")->setText(QString::fromUtf8(c.pattern));
                d->accept();
            },
            [&] { key(w, QKeySequence(Qt::Key_F2)); }));
        EXPECT_EQ(namesOf(bu1), c.names);
        EXPECT_EQ(prompts.texts("error"), c.boxes);
    }
}

TEST_F(StructureCommandsTest, ZonesAndAddressesThroughTheirDialogs)
{
    focusTree(w, "Извещатели");
    // No selection, and a selection without zones, are refused.
    w->mnuStructure_GroupClick();
    focusTree(w, "Сеть");
    selectRows(w, {0});
    w->Command("mnuStructure_Group")->trigger();
    EXPECT_EQ(prompts.texts("error"),
              QStringList({"Нет выделенных элементов.",
                           "Ни одиному из выделенных элементов нельзя назначить зону."}));

    focusTree(w, "Извещатели");
    selectRows(w, {0, 2});
    ASSERT_TRUE(whileModal(
        "frmGroup",
        [](QDialog* d) {
            d->findChild<TWinSpinEdit*>("wseGroup")->SetValue(1);
            d->accept();
        },
        [&] { key(w, QKeySequence("Ctrl+G")); }));
    EXPECT_EQ(listColumn(w, 3), QStringList({"1", "нет", "1"}));
    EXPECT_EQ(d3->ZonesText(), "1");

    selectRows(w, {1});
    ASSERT_TRUE(whileModal(
        "frmChangeAddress",
        [](QDialog* d) {
            auto* list = d->findChild<QComboBox*>("cbxAddress");
            list->setCurrentIndex(list->findText("9"));
            d->accept();
        },
        [&] { key(w, QKeySequence("Ctrl+D")); }));
    EXPECT_EQ(d2->Address(), 9);
    EXPECT_EQ(listColumn(w, 1), QStringList({"3", "9", "6"}));
}

// --- clipboard ---

TEST_F(StructureCommandsTest, ACutPastedInAnotherWindowMovesTheNodesAndTheirFilesOnce)
{
    focusTree(w, "БШ 1");
    selectRows(w, {0, 1});
    key(w, QKeySequence("Ctrl+X"));
    EXPECT_TRUE(w->Command("mnuStructure_Paste")->isEnabled());

    TfrmStructure* other = secondWindow();
    focusTree(other, "БШ 3");
    key(other, QKeySequence("Ctrl+V"));
    EXPECT_EQ(namesOf(bu3), QStringList({"Д3", "Д4"}));
    EXPECT_EQ(namesOf(bu1), QStringList{"Д6"});
    for (TAddrNode* n : {d1, d2}) {
        EXPECT_EQ(n->Parent(), bu3);
        EXPECT_EQ(n->FolderName(), c2->FolderName());
        EXPECT_TRUE(exists(n->NodeFilePath()));
    }
    EXPECT_EQ(listColumn(other), QStringList({"Д3", "Д4"}));
    EXPECT_EQ(document->CopyPasteBuffer()->Count(), 0);
    EXPECT_FALSE(other->Command("mnuStructure_Paste")->isEnabled());
    key(other, QKeySequence("Ctrl+V"));
    EXPECT_EQ(namesOf(bu3).size(), 2);
    EXPECT_EQ(progress->Operation(), int(TInnerOperation::MoveNodes));
}

TEST_F(StructureCommandsTest, CopiesArePastedWhileTheCatalogueAllowsThem)
{
    TNodeTypeData* smoke = document->NodesClasses()->ClassTypes(Detectors)->Item(0);
    struct Case
    {
        int typeLimit, classLimit;
        bool pasted;
    };
    // bu2 holds none; the copy is Д3 and Д4 (smoke) and Д6 (heat), pasted twice.
    const Case cases[] = {
        {3, 127, false},
        {127, 5, false},
        {4, 127, true},
        {127, 6, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typeLimit * 1000 + c.classLimit);
        for (TAddrNode* n : childrenOf(bu2))
            children(bu2)->Remove(n);
        smoke->MaxObjects = quint8(c.typeLimit);
        for (int t = 0; t < document->NodesClasses()->ClassTypes(Detectors)->Count(); ++t)
            document->NodesClasses()->ClassTypes(Detectors)->Item(t)->ClassMaxObjects =
                quint8(c.classLimit);
        prompts.clear();
        focusTree(w, "БШ 1");
        selectRows(w, {0, 1, 2});
        key(w, QKeySequence("Ctrl+C"));
        focusTree(w, "БШ 2");
        key(w, QKeySequence("Ctrl+V"));
        EXPECT_TRUE(w->Command("mnuStructure_Paste")->isEnabled());
        key(w, QKeySequence("Ctrl+V"));
        EXPECT_EQ(childrenOf(bu2).size(), c.pasted ? 6u : 3u);
        EXPECT_EQ(prompts.texts("information"),
                  c.pasted ? QStringList()
                           : QStringList{"Вставка элементов недопустима, поскольку будут "
                                         "превышены количественные параметры"});
        EXPECT_EQ(progress->Operation(), int(TInnerOperation::CopyNodes));
    }
    // New nodes with files of their own; the originals stay.
    EXPECT_EQ(namesOf(bu1), QStringList({"Д3", "Д4", "Д6"}));
    QStringList files;
    for (TAddrNode* n : childrenOf(bu2))
        files << n->NodeFilePath();
    files.removeDuplicates();
    EXPECT_EQ(files.size(), 6);
}

// A cut is pasted back into the controller it came from after a drag has taken some of its bus
// units elsewhere: those come back as new members and must fit the catalogue's limit (two bus
// units here); those still there are only put in another order and are never counted twice.
TEST_F(StructureCommandsTest, ACutWhoseNodesLeftTheirContainerIsPastedBackWithinTheLimits)
{
    TNodeTypeData* units = document->NodesClasses()->ClassTypes(BusUnits)->Item(0);
    TfrmStructure* other = secondWindow();
    const QString refused =
        "Вставка элементов недопустима, поскольку будут превышены количественные параметры";
    const struct
    {
        const char* name;
        std::vector<int> cut; // rows of "Прибор 1"'s list
        bool dragAway;        // "БШ 2" dragged to "Прибор 2" after the cut
        bool addOne; // then a new bus unit added to "Прибор 1" (at the free address 2)
        int limit;
        QStringList after; // "Прибор 1"'s bus units after the paste
        bool refused;
    } cases[] = {
        {"moved away, its place taken", {1}, true, true, 2, {"БШ 1", "БШ Н 2"}, true},
        {"moved away, room left", {1}, true, false, 2, {"БШ 1", "БШ 2"}, false},
        {"one of two moved away", {0, 1}, true, false, 2, {"БШ 1", "БШ 2"}, false},
        {"never left, over the limit", {0}, false, false, 1, {"БШ 2", "БШ 1"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.clear();
        units->MaxObjects = 127;
        // "Прибор 1" with "БШ 1" and "БШ 2" again, "Прибор 2" with "БШ 3".
        for (TAddrNode* n : childrenOf(c1))
            if (n != bu1 && n != bu2)
                children(c1)->Remove(n);
        for (TAddrNode* n : {bu1, bu2})
            ASSERT_TRUE(MoveNodeTo(n, children(c1), nullptr));
        ASSERT_EQ(namesOf(c1), QStringList({"БШ 1", "БШ 2"}));
        ASSERT_EQ(namesOf(c2), QStringList{"БШ 3"});
        document->TellStructureChanged(true);

        focusTree(w, "Прибор 1");
        selectRows(w, c.cut);
        key(w, QKeySequence("Ctrl+X"));
        units->MaxObjects = quint8(c.limit);
        if (c.dragAway) {
            focusTree(other, "Прибор 2");
            focusTree(w, "Прибор 1");
            selectRows(w, {1});
            w->elvDataMouseDown(Qt::LeftButton, Qt::NoModifier);
            w->elvDataStartDrag(bu2);
            other->elvDataDragDrop(TDropPlace(), nullptr, true, QPoint());
            ASSERT_EQ(bu2->Parent(), c2);
        }
        if (c.addOne) {
            focusTree(w, "Прибор 1");
            ASSERT_TRUE(whileModal(
                "frmAddNode",
                [](QDialog* d) {
                    d->findChild<QLineEdit*>("edtName")->setText("БШ Н");
                    d->accept();
                },
                [&] { w->elvDataDragDrop(TDropPlace(), type(BusUnits), false, QPoint()); }));
            ASSERT_EQ(childrenOf(c1).size(), 2u);
        }
        ASSERT_TRUE(prompts.texts("information").isEmpty())
            << prompts.texts("information").join('\n').toStdString();

        focusTree(w, "Прибор 1");
        selectRows(w, {});
        key(w, QKeySequence("Ctrl+V"));
        EXPECT_EQ(namesOf(c1), c.after);
        EXPECT_EQ(listColumn(w), c.after);
        EXPECT_EQ(bu2->Parent(), c.after.contains("БШ 2") ? c1 : c2);
        EXPECT_EQ(prompts.texts("information"), c.refused ? QStringList{refused} : QStringList());
    }
}

TEST_F(StructureCommandsTest, NothingIsPastedFromDeletedNodesOrAnotherLevel)
{
    focusTree(w, "БШ 1");
    selectRows(w, {0});
    key(w, QKeySequence("Ctrl+C"));
    children(bu1)->Remove(d1);
    focusTree(w, "БШ 2");
    key(w, QKeySequence("Ctrl+V"));
    EXPECT_TRUE(childrenOf(bu2).empty());

    // The source container gone: nothing to paste, though a node of it is kept elsewhere.
    focusTree(w, "БШ 1");
    selectRows(w, {0});
    key(w, QKeySequence("Ctrl+C"));
    document->CopyPasteBuffer()->Insert(bu3);
    document->Network()->Remove(c1);
    document->TellStructureChanged(true);
    EXPECT_EQ(document->CopyPasteBuffer()->Source, nullptr);
    EXPECT_FALSE(w->PasteInto(nullptr, nullptr, document->CopyPasteBuffer()));

    // Bus units pasted into a bus unit's list, or onto a detector.
    focusTree(w, "Сеть");
    selectRows(w, {0});
    key(w, QKeySequence("Ctrl+C"));
    focusTree(w, "БШ 3");
    key(w, QKeySequence("Ctrl+V"));
    EXPECT_EQ(prompts.texts("information").value(0),
              "Невозможно совершить вставку из-за несоответствия уровней иерархии");
    EXPECT_EQ(document->Network()->Count(), 1);
}

TEST_F(StructureCommandsTest, AMoveWhoseFileCannotFollowLeavesTheNodeWhereItWas)
{
    // A file of the same name already in the target's branch folder: the moved file takes a new
    // name and the other file stays.
    const QString taken = QFileInfo(c2->NodeFilePath()).absolutePath() + "/" +
                          QFileInfo(d1->NodeFilePath()).fileName();
    ASSERT_TRUE(testsupport::writeFile(taken, "other"));
    const QString oldFile = d1->NodeFilePath();
    // d2's file is gone: it cannot follow.
    ASSERT_TRUE(QFile::remove(d2->NodeFilePath()));
    const QString d2File = d2->NodeFilePath();

    focusTree(w, "БШ 1");
    selectRows(w, {0, 1});
    key(w, QKeySequence("Ctrl+X"));
    focusTree(w, "БШ 3");
    key(w, QKeySequence("Ctrl+V"));

    EXPECT_EQ(d1->Parent(), bu3);
    EXPECT_NE(d1->NodeFilePath(), taken);
    EXPECT_TRUE(exists(d1->NodeFilePath()));
    EXPECT_FALSE(exists(oldFile));
    EXPECT_EQ(testsupport::readFile(taken), QByteArray("other"));

    EXPECT_EQ(d2->Parent(), bu1);
    EXPECT_EQ(d2->NodeFilePath(), d2File);
    ASSERT_EQ(prompts.texts("error").size(), 1);
    EXPECT_TRUE(prompts.texts("error")[0].startsWith("Не удалось переместить \"Д4\""))
        << prompts.texts("error")[0].toStdString();
}

TEST_F(StructureCommandsTest, AClosedProjectLeavesBothNodeSetsEmpty)
{
    focusTree(w, "БШ 1");
    selectRows(w, {0, 1});
    key(w, QKeySequence("Ctrl+C"));
    w->elvDataStartDrag(d1);
    prompts.askAnswers = {Prompts::Answer::No};
    ASSERT_TRUE(main->CloseProject());
    for (TNodesBuffer* b : {document->CopyPasteBuffer(), document->DragManager()->Buffer()}) {
        EXPECT_EQ(b->Count(), 0);
        EXPECT_EQ(b->Mode, TNodesBuffer::ModeNone);
    }
    EXPECT_EQ(document->DragManager()->DragNode, nullptr);
}

// --- drag and drop ---

TEST_F(StructureCommandsTest, LeftDragsMoveOrCopyByTheKeysHeldAtThePress)
{
    // The press in the list stores button and keys.
    focusTree(w, "БШ 1");
    QWidget* viewport = w->elvData()->CurrentView()->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, Qt::ControlModifier, QPoint(1, 1));
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::ControlModifier, QPoint(1, 1));
    EXPECT_EQ(document->DragManager()->Button, Qt::LeftButton);
    EXPECT_TRUE(document->DragManager()->Shift.testFlag(Qt::ControlModifier));

    // A move within the container, dropped after the last item, reorders without a quantity
    // check (the smoke type's limit is below what the bus unit holds).
    document->NodesClasses()->ClassTypes(Detectors)->Item(0)->MaxObjects = 1;
    selectRows(w, {0});
    w->elvDataMouseDown(Qt::LeftButton, Qt::NoModifier);
    w->elvDataStartDrag(d1);
    TDropPlace end;
    end.Items = {d1, d2, d3};
    end.InsertMark = d3;
    end.Position = TDropPlace::After;
    w->elvDataDragDrop(end, nullptr, true, QPoint());
    EXPECT_EQ(namesOf(bu1), QStringList({"Д4", "Д6", "Д3"}));
    EXPECT_TRUE(prompts.texts("information").isEmpty());
    EXPECT_EQ(document->DragManager()->Buffer()->Count(), 0);

    // Ctrl at the press copies into another window's list, before the mark's node.
    document->NodesClasses()->ClassTypes(Detectors)->Item(0)->MaxObjects = 127;
    TfrmStructure* other = secondWindow();
    focusTree(other, "БШ 3");
    focusTree(w, "БШ 1");
    selectRows(w, {0, 1});
    w->elvDataMouseDown(Qt::LeftButton, Qt::ControlModifier);
    w->elvDataStartDrag(d2);
    other->elvDataDragDrop(TDropPlace(), nullptr, true, QPoint());
    EXPECT_EQ(namesOf(bu3), QStringList({"Д4", "Д6"}));
    EXPECT_EQ(namesOf(bu1), QStringList({"Д4", "Д6", "Д3"}));
    EXPECT_EQ(listColumn(other), QStringList({"Д4", "Д6"}));
    EXPECT_EQ(document->DragManager()->Buffer()->Count(), 2);

    // Onto the dragged item: nothing; onto another detector: refused by name.
    TDropPlace onDragged;
    onDragged.Target = d2;
    w->elvDataDragDrop(onDragged, nullptr, true, QPoint());
    TDropPlace onOther;
    onOther.Target = d3;
    w->elvDataDragDrop(onOther, nullptr, true, QPoint());
    EXPECT_EQ(prompts.texts("information"),
              QStringList{"Невозможно совершить вставку в компонент \"Д6\" из-за "
                          "несоответствия уровней иерархии"});
    EXPECT_EQ(namesOf(bu1).size(), 3);
}

TEST_F(StructureCommandsTest, ARightDragAsksAndTheMenuUsesTheRememberedNodes)
{
    focusTree(w, "БШ 1");
    selectRows(w, {2});
    w->elvDataMouseDown(Qt::RightButton, Qt::NoModifier);
    w->elvDataStartDrag(d3);
    TDropPlace place = w->DropPlaceAt(w->elvData()->CurrentView(), QPoint(-50, -50));
    EXPECT_EQ(place.InsertMark, d1);
    EXPECT_EQ(place.Position, TDropPlace::Before);
    w->elvDataDragDrop(place, nullptr, true, w->mapToGlobal(QPoint(20, 20)));
    QMenu* menu = w->DragDropMenu();
    ASSERT_TRUE(menu->isVisible());
    EXPECT_EQ(menu->actions().at(0)->text(), "&Копировать");
    menu->findChild<QAction*>("pumDragDrop_Cancel")->trigger();
    menu->hide();
    EXPECT_EQ(namesOf(bu1), QStringList({"Д3", "Д4", "Д6"}));

    // The list is refilled and a node of the place deleted before the menu's choice: the place
    // keeps its nodes and lets go of the deleted one.
    document->TellStructureChanged(true);
    children(bu1)->Remove(d2);
    EXPECT_EQ(w->DropPlace().Items, (std::vector<TAddrNode*>{d1, d3}));
    w->DragDropMenu()->findChild<QAction*>("pumDragDrop_Move")->trigger();
    EXPECT_EQ(namesOf(bu1), QStringList({"Д6", "Д3"}));
}

// The right button through the window as the platform delivers it (the press, then its menu
// request): a click opens the context menu at the release, a drag begins with the right button
// recorded and its drop asks.
TEST_F(StructureCommandsTest, TheRightButtonClicksForTheMenuOrDragsToTheDropMenu)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    QWindow* window = w->windowHandle();
    ASSERT_NE(window, nullptr);
    auto* context = w->findChild<QMenu*>("pumDataContext");
    ASSERT_NE(context, nullptr);
    focusTree(w, "БШ 1");

    // Each drag the list begins is recorded here instead of entering Qt's drag loop.
    struct Started
    {
        Qt::MouseButton button;
        Qt::KeyboardModifiers keys;
        std::vector<TAddrNode*> nodes;
        bool dragging;
    };
    std::vector<Started> started;
    w->elvData()->RunDrag = [&](QAbstractItemView*, Qt::DropActions) {
        TNodesBuffer* buffer = document->DragManager()->Buffer();
        Started s{document->DragManager()->Button, document->DragManager()->Shift, {}, w->Dragging};
        for (int i = 0; i < buffer->Count(); ++i)
            s.nodes.push_back(buffer->Item(i));
        started.push_back(s);
    };
    const int far = QApplication::startDragDistance() + 4;
    // Pressed at a point, moved beyond the drag distance and released.
    auto dragFrom = [&](Qt::MouseButton button, Qt::KeyboardModifiers keys, QPoint from) {
        QTest::mousePress(window, button, keys, from);
        QTest::mouseMove(window, from + QPoint(1, 1));
        QTest::mouseMove(window, from + QPoint(far, far));
        QTest::mouseRelease(window, button, keys, from + QPoint(far, far));
    };

    const TNodeListView::ViewStyle styles[] = {TNodeListView::ViewStyle::Icons,
                                               TNodeListView::ViewStyle::Table};
    for (TNodeListView::ViewStyle style : styles) {
        SCOPED_TRACE(int(style));
        w->SetViewStyle(style);
        QAbstractItemView* view = w->elvData()->CurrentView();
        QApplication::processEvents();
        // The centre of a row's item, in the viewport and in the window.
        auto inViewport = [&](int row) {
            return view->visualRect(w->ListModel()->index(row, 0)).center();
        };
        auto inWindow = [&](int row) { return view->viewport()->mapTo(w, inViewport(row)); };
        selectRows(w, {0});
        started.clear();

        // A right click on an unselected item selects it; the menu opens only at the release,
        // at the press point.
        QTest::mousePress(window, Qt::RightButton, Qt::NoModifier, inWindow(2));
        EXPECT_FALSE(context->isVisible());
        EXPECT_EQ(w->SelectedNodes(), std::vector<TAddrNode*>{d3});
        EXPECT_EQ(document->DragManager()->Button, Qt::RightButton);
        QTest::mouseRelease(window, Qt::RightButton, Qt::NoModifier, inWindow(2));
        ASSERT_TRUE(context->isVisible());
        EXPECT_TRUE(context->geometry().contains(view->viewport()->mapToGlobal(inViewport(2)) +
                                                 QPoint(1, 1)));
        EXPECT_TRUE(w->ContextCommand("pmiData_Cut")->isEnabled());
        // For a look at the menu over the window (a screen under a real display server).
        if (qEnvironmentVariableIsSet("NODI_SHOT_DIR") && style == styles[0])
            w->screen()->grabWindow(0).save(qEnvironmentVariable("NODI_SHOT_DIR") +
                                            "/structure-context-menu.png");
        context->hide();
        EXPECT_TRUE(started.empty());

        // A small slip of the hand is still a click.
        QTest::mousePress(window, Qt::RightButton, Qt::NoModifier, inWindow(2));
        QTest::mouseMove(window, inWindow(2) + QPoint(1, 0));
        QTest::mouseRelease(window, Qt::RightButton, Qt::NoModifier, inWindow(2) + QPoint(1, 0));
        EXPECT_TRUE(context->isVisible());
        context->hide();
        EXPECT_TRUE(started.empty());

        // Pressed and moved beyond the drag distance: a drag of the selection with the right
        // button; the release after it opens no menu.
        dragFrom(Qt::RightButton, Qt::NoModifier, inWindow(0));
        ASSERT_EQ(started.size(), 1u);
        EXPECT_EQ(started[0].button, Qt::RightButton);
        EXPECT_EQ(started[0].nodes, std::vector<TAddrNode*>{d1});
        EXPECT_TRUE(started[0].dragging);
        EXPECT_FALSE(w->Dragging);
        EXPECT_FALSE(context->isVisible());

        // The left button drags as before, Ctrl at the press recorded; no menu.
        dragFrom(Qt::LeftButton, Qt::ControlModifier, inWindow(1));
        ASSERT_EQ(started.size(), 2u);
        EXPECT_EQ(started[1].button, Qt::LeftButton);
        EXPECT_TRUE(started[1].keys.testFlag(Qt::ControlModifier));
        EXPECT_FALSE(context->isVisible());

        // The keyboard opens the menu at the current item.
        for (const QKeySequence& k :
             {QKeySequence(Qt::SHIFT | Qt::Key_F10), QKeySequence(Qt::Key_Menu)}) {
            selectRows(w, {1});
            key(w, k);
            EXPECT_TRUE(context->isVisible()) << k.toString().toStdString();
            EXPECT_TRUE(context->geometry().contains(view->viewport()->mapToGlobal(inViewport(1)) +
                                                     QPoint(1, 1)));
            context->hide();
        }
    }

    // A right drag dropped on the list (through the window's drop handling) asks; Move moves.
    w->SetViewStyle(TNodeListView::ViewStyle::Icons);
    QAbstractItemView* view = w->elvData()->CurrentView();
    QApplication::processEvents();
    const QPoint first =
        view->viewport()->mapTo(w, view->visualRect(w->ListModel()->index(0, 0)).center());
    const QPoint end = view->viewport()->rect().bottomRight() - QPoint(5, 5);
    started.clear();
    selectRows(w, {});
    dragFrom(Qt::RightButton, Qt::NoModifier, first);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].button, Qt::RightButton);
    // Qt's drag enters the list and ends at the release with the drop of the list's data.
    std::unique_ptr<QMimeData> data(
        view->model()->mimeData(view->selectionModel()->selectedIndexes()));
    QDragEnterEvent enter(end, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::RightButton,
                          Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(end, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &drop);
    ASSERT_TRUE(w->DragDropMenu()->isVisible());
    EXPECT_FALSE(context->isVisible());
    EXPECT_EQ(namesOf(bu1), QStringList({"Д3", "Д4", "Д6"}));
    w->DragDropMenu()->findChild<QAction*>("pumDragDrop_Move")->trigger();
    w->DragDropMenu()->hide();
    EXPECT_EQ(namesOf(bu1), QStringList({"Д4", "Д6", "Д3"}));
    EXPECT_EQ(listColumn(w), QStringList({"Д4", "Д6", "Д3"}));
}

TEST_F(StructureCommandsTest, RestingOnATreeNodeSwitchesTheListForTheDrop)
{
    focusTree(w, "Прибор 1");
    selectRows(w, {1});
    w->elvDataMouseDown(Qt::LeftButton, Qt::NoModifier);
    w->elvDataStartDrag(bu2);
    w->Dragging = true;

    // Any drag over a tree node starts the timer; only palette types may be dropped there.
    TStructureTreeModel* tree = w->TreeModel();
    QModelIndex target;
    for (int i = 0; i < tree->RecordCount(); ++i)
        if (tree->Record(tree->IndexAt(i))->Caption == "Прибор 2")
            target = tree->IndexAt(i);
    ASSERT_TRUE(target.isValid());
    EXPECT_FALSE(w->vtvStructureDragOver(target, false));
    EXPECT_TRUE(w->HoverTimer()->isActive());
    EXPECT_EQ(w->HoverTimer()->interval(), 1000);
    EXPECT_TRUE(w->vtvStructureDragOver(target, true));

    // Outside the tree nothing happens; inside, the node is focused.
    QCursor::setPos(w->vtvStructure()->mapToGlobal(QPoint(-10, -10)));
    w->tmrHoverTimer();
    EXPECT_EQ(w->FocusedContainer(), children(c1));
    QCursor::setPos(w->vtvStructure()->mapToGlobal(QPoint(5, 5)));
    w->tmrHoverTimer();
    EXPECT_FALSE(w->HoverTimer()->isActive());
    EXPECT_EQ(w->FocusedContainer(), children(c2));
    EXPECT_EQ(listColumn(w), QStringList{"БШ 3"});

    w->elvDataDragDrop(TDropPlace(), nullptr, true, QPoint());
    EXPECT_EQ(namesOf(c2), QStringList({"БШ 3", "БШ 2"}));
    EXPECT_EQ(bu2->FolderName(), c2->FolderName());
    EXPECT_EQ(progress->Operation(), int(TInnerOperation::MoveNodes));
    EXPECT_TRUE(treeCaptions(w).indexOf("БШ 2") > treeCaptions(w).indexOf("Прибор 2"));
}

// --- the companions ---

class StructureCompanionsTest : public CompanionsFixture<StructureCommandsTest>
{
protected:
    // The window's port: the emulator's line; the rate: 9600.
    void choosePortAndRate()
    {
        w->pumComPortPopup();
        for (QAction* a : w->findChild<QMenu*>("pumComPort")->actions())
            if (a->text() == line)
                a->trigger();
        ASSERT_EQ(w->PortName(), line);
        w->findChild<QAction*>("pmiBaudrate_9600")->trigger();
    }
};

TEST_F(StructureCompanionsTest, TheEditorReadsTheDeviceOnTheWindowsPortAndTheNodeIsReloaded)
{
    // The emulator plays detector 3 of bus unit 1 of controller 1 with zone 5.
    ASSERT_TRUE(QFile::copy(d1->NodeFilePath(), path("dev.ini")));
    {
        IniFile dev(path("dev.ini"));
        dev.writeString("3003sub1", "ParameterValue", "5");
        ASSERT_TRUE(dev.updateFile());
    }
    startEmulator("[Device 01.01.03]\r\nParameters=dev.ini\r\n");

    // The configurator's window would wait for the user: the same line is run as a batch read,
    // which takes the device's values into the node file as the user's read and save would.
    writeCompanion("NK.exe", "[ \"$1\" = \"-dialog\" ] && shift\nexec \"" NODI_PROGRAM_DIR
                             "/Nodiconf\" -read -usereturncode \"$@\"");
    choosePortAndRate();
    focusTree(w, "Извещатели");
    selectRows(w, {0});
    key(w, QKeySequence(Qt::Key_Return));
    const QStringList args = argsOf("NK.exe");
    EXPECT_EQ(args.value(0), "-dialog");
    EXPECT_EQ(after(args, "-port"), line);
    EXPECT_EQ(after(args, "-baudrate"), "9600");
    EXPECT_EQ(after(args, "-node"), "3");
    EXPECT_EQ(after(args, "-bus"), "1");
    EXPECT_EQ(after(args, "-ctrlr"), "1");
    EXPECT_EQ(d1->ZonesText(), "5");
    EXPECT_EQ(listColumn(w, 3).value(0), "5");
    EXPECT_TRUE(prompts.texts("error").isEmpty())
        << prompts.texts("error").join("\n").toStdString();

    // The menu command and a double click pass the window's rate too; a node file gone after
    // the run is reported and the node keeps its values.
    writeCompanion("NK.exe", "rm -f \"" + d1->NodeFilePath() + "\"");
    QFile::remove(prog + "NK.exe.args");
    // A refill after the run leaves nothing selected.
    EXPECT_TRUE(w->SelectedNodes().empty());
    selectRows(w, {0});
    w->Command("mnuStructure_OpenEditor")->trigger();
    EXPECT_EQ(after(argsOf("NK.exe"), "-baudrate"), "9600");
    EXPECT_EQ(prompts.texts("error"), QStringList{"Не возможно обновить данные элемента."});
    EXPECT_EQ(d1->ZonesText(), "5");

    QFile::remove(prog + "NK.exe.args");
    QAbstractItemView* view = w->elvData()->CurrentView();
    emit view->doubleClicked(w->ListModel()->index(1, 0));
    const QStringList clicked = argsOf("NK.exe");
    EXPECT_EQ(after(clicked, "-baudrate"), "9600");
    EXPECT_EQ(after(clicked, "-node"), "4");
}

TEST_F(StructureCompanionsTest, TheJournalsOfTheSelectionOrOfTheFocusedContainersOwner)
{
    writeCompanion("NL.exe", "exit 0");
    choosePortAndRate();
    struct Case
    {
        const char* focus;
        int occurrence;
        std::vector<int> rows;
        bool enabled;
        QString type; // "" when no journal is opened
        QString device;
    };
    const Case cases[] = {
        {"Сеть", 0, {}, false, "", ""},
        {"Сеть", 0, {1}, true, "2", "Прибор 2"},
        {"Прибор 1", 0, {}, true, "2", "Прибор 1"},
        {"БШ 1", 0, {}, true, "1", "БШ 1"},
        {"Извещатели", 0, {}, true, "1", "БШ 1"},
        {"БШ 1", 0, {0}, true, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.focus) + " " + std::to_string(c.rows.size()));
        QFile::remove(prog + "NL.exe.args");
        focusTree(w, c.focus, c.occurrence);
        selectRows(w, c.rows);
        EXPECT_EQ(w->Command("mnuStructure_Log")->isEnabled(), c.enabled);
        w->mnuStructure_LogClick();
        const QStringList args = argsOf("NL.exe");
        EXPECT_EQ(after(args, "-type"), c.type);
        if (c.type.isEmpty())
            continue;
        EXPECT_TRUE(after(args, "-device").contains(c.device)) << args.join(' ').toStdString();
        EXPECT_EQ(after(args, "-port"), line);
        EXPECT_EQ(after(args, "-baudrate"), "9600");
        EXPECT_TRUE(args.contains("-autoread"));
    }
}

TEST_F(StructureCompanionsTest, TheJournalReaderReadsTheFocusedOwnersJournalsOnTheWindowsPort)
{
    startEmulator("[Journal 01.00.00]\r\n"
                  "Fire=01 03 01 050200000000 2024-03-15 14:05:09\r\n"
                  "[Journal 01.01.80]\r\n"
                  "Fire=01 05 02 03 2024-03-15 14:05:09\r\n");
    // The journal reader itself, its wizard answered and its window closed after the read by
    // its test script; what its windows showed goes to "NL.exe.out".
    writeCompanion(
        "NL.exe",
        "NODI_TEST_SCRIPT='count 1;close' NODI_TEST_ANSWER_TIME=100 exec \"" NODI_PROGRAM_DIR
        "/Nodilog\" \"$@\" > \"$0.out\"");
    choosePortAndRate();
    for (const char* focus : {"Прибор 1", "БШ 1"}) {
        SCOPED_TRACE(focus);
        QFile::remove(prog + "NL.exe.out");
        focusTree(w, focus);
        selectRows(w, {});
        key(w, QKeySequence("Ctrl+J"));
        const QString out = QString::fromUtf8(testsupport::readFile(prog + "NL.exe.out"));
        EXPECT_TRUE(out.contains("result\ttrue")) << out.toStdString();
        EXPECT_TRUE(out.contains("14:05:09")) << out.toStdString();
        EXPECT_EQ(after(argsOf("NL.exe"), "-baudrate"), "9600");
    }
}

namespace {

// A document window that records the plan broadcasts, standing in for a plan window.
class PlanRecorder : public TListedForm
{
public:
    explicit PlanRecorder(TfrmMain* main) : TListedForm(main, "План", 26, 1)
    {
        FollowDocument(main->Document());
    }
    void RefreshPlans(bool rebuild) override { calls << (rebuild ? "plans+" : "plans"); }
    QStringList calls;
};

} // namespace

TEST_F(StructureCommandsTest, EveryChangeOfNamesZonesAddressesOrNodesReachesThePlanWindows)
{
    auto* plans = new PlanRecorder(main.get());
    focusTree(w, "Извещатели");
    selectRows(w, {0, 1});
    whileModal(
        "frmGroupRename", [](QDialog* d) { d->accept(); },
        [&] { w->Command("mnuStructure_RenameNode")->trigger(); });
    selectRows(w, {0, 1});
    whileModal(
        "frmGroup", [](QDialog* d) { d->accept(); },
        [&] { w->Command("mnuStructure_Group")->trigger(); });
    selectRows(w, {0});
    whileModal(
        "frmChangeAddress", [](QDialog* d) { d->accept(); },
        [&] { w->Command("mnuStructure_ChangeAddress")->trigger(); });
    selectRows(w, {0});
    prompts.confirmAnswers = {true};
    w->Command("mnuStructure_RemoveNode")->trigger();
    EXPECT_EQ(plans->calls, QStringList({"plans", "plans", "plans", "plans+"}));
    delete plans;
}

// --- reports ---

// Both report commands write the focused controller's branch into the file named and open it;
// the installation report lists every node, the formula report leaves out detectors at low
// addresses.
TEST_F(StructureCommandsTest, TheReportCommandsWriteTheFocusedBranchAndOpenIt)
{
    QStringList opened;
    w->SetReportOpener([&opened](const QString& file) {
        opened << file;
        return true;
    });
    focusTree(w, "БШ 1");
    prompts.saveAnswers.push_back(path("отчет"));
    w->Command("mnuStructure_Report")->trigger();
    prompts.saveAnswers.push_back(path("формулы.html"));
    w->Command("mnuFormula_Report")->trigger();
    ASSERT_EQ(opened, (QStringList{path("отчет.html"), path("формулы.html")}));
    const QString installation = CodePage::decode(testsupport::readFile(opened[0]));
    const QString formulas = CodePage::decode(testsupport::readFile(opened[1]));
    for (const char* name : {"Прибор 1", "БШ 1", "Д3", "БШ 2"}) {
        EXPECT_TRUE(installation.contains(QString::fromUtf8(name))) << name;
        EXPECT_TRUE(formulas.contains(QString::fromUtf8(name)) == (QByteArray(name) != "Д3"))
            << name;
    }
    EXPECT_FALSE(installation.contains(QStringLiteral("Прибор 2")));
}

// Node files of a project may hold any byte in a name or a parameter text: control characters
// and the one byte that code page 1251 leaves undefined among them. The report written from such
// a project still reads as HTML without a complaint, and a browser finds every item of it.
TEST_F(StructureCommandsTest, AReportOfTextsWithControlAndUndefinedBytesReadsWhole)
{
    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    if (xmllint.isEmpty())
        GTEST_SKIP() << "xmllint (libxml2-utils) is not installed";
    focusTree(w, "БШ 1");
    // Each odd character on its own, and the name object too, in every node file of the branch.
    const QString odd[] = {QStringLiteral("\x01"), QStringLiteral("\x0b"), QStringLiteral("\x1b"),
                           QString(QChar(0x98)), QStringLiteral("\x7f")};
    int changed = 0;
    for (TAddrNode* n : {c1, bu1, d1, d2, d3, bu2}) {
        IniFile ini(n->NodeFilePath());
        for (const QString& section : ini.sections())
            for (const char* key : {"ParameterName", "ParameterValue", "UserText"})
                if (ini.valueExists(section, QString::fromLatin1(key))) {
                    const QString k = QString::fromLatin1(key);
                    const QString& c = odd[changed++ % std::size(odd)];
                    ini.writeString(section, k, c + ini.readString(section, k) + c);
                }
        QString error;
        ASSERT_TRUE(ini.updateFile(&error)) << error.toStdString();
        ASSERT_TRUE(n->LoadFromNodeFile(&error)) << error.toStdString();
    }
    ASSERT_NE(c1->Name(), QStringLiteral("Прибор 1"));
    ASSERT_TRUE(c1->Name().contains(QStringLiteral("Прибор 1")));

    QStringList opened;
    w->SetReportOpener([&opened](const QString& file) {
        opened << file;
        return true;
    });
    prompts.saveAnswers.push_back(path("отчет"));
    w->Command("mnuStructure_Report")->trigger();
    ASSERT_EQ(opened, QStringList{path("отчет.html")});

    // Read as a browser reads it: no complaint, and as many items and node names as written.
    EXPECT_EQ(testsupport::xmllint(opened[0], {QStringLiteral("--html")}), QString());
    const auto count = [&](const QString& expression) {
        QProcess lint;
        lint.start(xmllint, {"--html", "--nonet", "--xpath", expression, opened[0]});
        EXPECT_TRUE(lint.waitForFinished(30000));
        return QString::fromLatin1(lint.readAllStandardOutput()).trimmed();
    };
    const QString written = CodePage::decode(testsupport::readFile(opened[0]));
    const int items = int(written.count(QStringLiteral("<li>")));
    ASSERT_GT(items, 30);
    EXPECT_EQ(count(QStringLiteral("count(//li)")), QString::number(items));
    EXPECT_EQ(count(QStringLiteral("count(//strong[@class='name'])")), QStringLiteral("6"));
}
