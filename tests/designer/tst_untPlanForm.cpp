// The plan window and the plan commands on the real model, offscreen.

#include "CompanionsFixture.h"
#include "StructureFixture.h"
#include "WindowTestSupport.h"
#include "untDragManager.h"
#include "untPlanForm.h"
#include "untPlanProperties.h"
#include "untPlans.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QWindow>

#include <algorithm>
#include <functional>

namespace {

class PlanFormTest : public StructureTest
{
protected:
    void SetUp() override
    {
        StructureTest::SetUp();
        properties = std::make_unique<TfrmPlanProperties>(main.get());
        planContext.Document = document.get();
        planContext.Properties = properties.get();
        main->SetPlanWindowFactory(
            [this](TfrmMain* m, unsigned n) { return new TfrmPlan(m, n, planContext); });
    }
    void TearDown() override
    {
        for (TListedForm* f : main->ListedForms())
            delete f;
        properties.reset();
        StructureTest::TearDown();
    }

    TfrmPlan* openPlanWindow(QSize size = QSize(800, 600))
    {
        main->mnuMain_NewPlanWndClick();
        TfrmPlan* w = nullptr;
        for (TListedForm* f : main->ListedForms())
            if (auto* p = qobject_cast<TfrmPlan*>(f))
                w = p;
        w->resize(size);
        w->show();
        w->activateWindow();
        // The hint and the mouse moves belong to the active window only.
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        return w;
    }
    QString picture(const QString& name, QSize size, QColor colour = Qt::white)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        const QString file = path(name);
        EXPECT_TRUE(image.save(file));
        return file;
    }
    // The next modal dialog is answered with OK after the given edits.
    void okNextDialog(std::function<void()> edit = {})
    {
        QTimer::singleShot(0, [this, edit] {
            if (edit)
                edit();
            properties->btnOk->click();
        });
    }
    // A new plan through the window's command with the picture and texts.
    void newPlan(TfrmPlan* w, const QString& file, const QString& name,
                 const QString& description = QString())
    {
        prompts.openAnswers.push_back(file);
        okNextDialog([this, name, description] {
            properties->edtName->setText(name);
            properties->memDescription->setPlainText(description);
        });
        w->Command(QStringLiteral("mnuPlan_New"))->trigger();
    }
    QWidget* pbx(TfrmPlan* w) { return w->findChild<QWidget*>(QStringLiteral("pbxPlan")); }
    QString info(TfrmPlan* w)
    {
        return w->findChild<QLabel*>(QStringLiteral("htmllblInfo"))->text();
    }
    QPoint screenOf(TfrmPlan* w, const TPlanObject* o)
    {
        return *ImageToScreenPoint(QPoint(o->X, o->Y), w->Background().height(),
                                   w->Background().width(), w->FittedRect());
    }

    // A drag of the data over the point of the widget, delivered as the window system delivers
    // it: to the window, which finds the widget under the point that takes drags. Whether the
    // move was taken; with `drop`, dropped there afterwards.
    static bool dragOver(QWidget* widget, QPoint at, const QMimeData& data, bool drop = false)
    {
        QWindow* window = widget->window()->windowHandle();
        const QPoint pos = widget->mapTo(widget->window(), at);
        QDragEnterEvent enter(pos, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(window, &enter);
        QDragMoveEvent move(pos, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(window, &move);
        const bool taken = move.isAccepted();
        if (drop) {
            QDropEvent dropped(pos, Qt::CopyAction, &data, Qt::LeftButton, {});
            QApplication::sendEvent(window, &dropped);
        } else {
            QDragLeaveEvent leave;
            QApplication::sendEvent(window, &leave);
        }
        return taken;
    }

    // The nodes a structure window's node list drags: the drag manager's set.
    void drag(std::initializer_list<TAddrNode*> nodes)
    {
        TNodesBuffer* set = document->DragManager()->Buffer();
        set->Clear();
        for (TAddrNode* node : nodes)
            set->Insert(node);
    }

    std::unique_ptr<TfrmPlanProperties> properties;
    TPlanContext planContext;
};

TEST_F(PlanFormTest, PlacesMovesAndWalksNodesOnANewPlan)
{
    TAddrNode* c = add(Controllers, 1);
    TAddrNode* bus = add(BusUnits, 1, c);
    TAddrNode* d = add(Detectors, 1, bus);
    TfrmPlan* w = openPlanWindow();
    EXPECT_TRUE(info(w).contains(QStringLiteral("Нет графических планов")));
    EXPECT_FALSE(w->Command(QStringLiteral("mnuPlan_Properties"))->isEnabled());
    EXPECT_TRUE(w->Command(QStringLiteral("mnuPlan_New"))->isEnabled());

    newPlan(w, picture("plan.bmp", QSize(1000, 500)), QStringLiteral("Этаж 1"));
    ASSERT_EQ(document->PlansList()->Count(), 1);
    ASSERT_EQ(w->CurrentPlan(), document->PlansList()->Item(0));
    EXPECT_TRUE(info(w).contains(QStringLiteral("Этаж 1")));
    const QRect fit = w->FittedRect();
    ASSERT_FALSE(fit.isEmpty());

    // Three nodes dropped at one point: 20 screen pixels apart.
    const std::vector<TAddrNode*> dragged = {c, bus, d};
    const QPoint at = fit.center();
    ASSERT_TRUE(w->DropNodes(dragged, at));
    TPlan* plan = w->CurrentPlan();
    ASSERT_EQ(plan->Count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(*ScreenToImagePoint(at + QPoint(20 * i, 20 * i), 500, 1000, fit),
                  QPoint(plan->Item(i)->X, plan->Item(i)->Y));
    EXPECT_TRUE(w->Command(QStringLiteral("mnuPlan_Next"))->isEnabled());

    // A click selects the topmost; the panel names the node and where it stands.
    QTest::mouseClick(pbx(w), Qt::LeftButton, {}, screenOf(w, plan->Item(2)));
    ASSERT_EQ(w->SelectedObject(), plan->Item(2));
    EXPECT_TRUE(info(w).contains(d->Name().toHtmlEscaped()));
    EXPECT_TRUE(w->Command(QStringLiteral("mnuPlan_DeleteElement"))->isEnabled());

    // Next and previous wrap around.
    w->Command(QStringLiteral("mnuPlan_Next"))->trigger();
    EXPECT_EQ(w->SelectedObject(), plan->Item(0));
    w->Command(QStringLiteral("mnuPlan_Prev"))->trigger();
    EXPECT_EQ(w->SelectedObject(), plan->Item(2));

    // Ctrl and the arrows move it within the picture.
    TPlanObject* o = w->SelectedObject();
    o->X = 0;
    o->Y = 499;
    QTest::keyClick(pbx(w), Qt::Key_Left, Qt::ControlModifier);
    QTest::keyClick(pbx(w), Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(QPoint(o->X, o->Y), QPoint(0, 499));
    QTest::keyClick(pbx(w), Qt::Key_Right, Qt::ControlModifier);
    QTest::keyClick(pbx(w), Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(QPoint(o->X, o->Y), QPoint(1, 498));

    // Dragged with the left button by the mouse movement in picture pixels.
    o->X = 500;
    o->Y = 250;
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    w->RefreshPlans(false);
    const QPoint from = screenOf(w, o);
    w->pbxPlanMouseMove(from, Qt::NoButton, {});
    w->pbxPlanMouseMove(from + QPoint(60, 30), Qt::LeftButton, {});
    // Both positions converted to picture pixels (truncating), their difference applied.
    const QPoint moved = *ScreenToImagePoint(from + QPoint(60, 30), 500, 1000, w->FittedRect()) -
                         *ScreenToImagePoint(from, 500, 1000, w->FittedRect());
    EXPECT_EQ(QPoint(o->X, o->Y), QPoint(500, 250) + moved);
    EXPECT_GT(moved.x(), 0);

    // The hint names the node under the mouse.
    w->pbxPlanMouseMove(screenOf(w, o) + QPoint(40, 40), Qt::NoButton, {});
    w->pbxPlanMouseMove(screenOf(w, o), Qt::NoButton, {});
    auto* balloon = w->findChild<QWidget*>(QStringLiteral("JvBalloonHint"));
    EXPECT_TRUE(balloon->isVisible());
    EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("lblHintHeader"))->text(), o->Node->Name());

    // Every kind on the plan, for a look at the drawing.
    TAddrNode* io = add(IOUnits, 130, bus);
    ASSERT_TRUE(w->DropNodes({io}, fit.center() + QPoint(-120, -60)));
    w->grab().save(path("plan-window.png"));
    if (qEnvironmentVariableIsSet("NODI_SHOT_DIR"))
        w->grab().save(qEnvironmentVariable("NODI_SHOT_DIR") + "/plan-window.png");
}

TEST_F(PlanFormTest, TheHintGoesWithTheMouseOrTheWindowAndComesBackOnTheNode)
{
    TAddrNode* c = add(Controllers, 1);
    TfrmPlan* w = openPlanWindow();
    newPlan(w, picture("plan.bmp", QSize(400, 300)), QStringLiteral("План"));
    ASSERT_TRUE(w->DropNodes({c}, w->FittedRect().center()));
    const TPlanObject* o = w->CurrentPlan()->Item(0);
    auto* balloon = w->findChild<QWidget*>(QStringLiteral("JvBalloonHint"));
    QWidget other;
    other.resize(200, 100);

    struct Case
    {
        const char* what;
        std::function<void()> away;
        // Whether the mouse back on the node shows the hint again: not while it never left it.
        bool shownAgain;
    };
    const Case cases[] = {
        {"the mouse leaves the picture",
         [&] {
             QCursor::setPos(w->mapToGlobal(QPoint(-100, -100)));
             QEvent leave(QEvent::Leave);
             QApplication::sendEvent(pbx(w), &leave);
         },
         true},
        {"another window takes over",
         [&] {
             other.show();
             other.activateWindow();
             ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
         },
         true},
        {"the mouse moves on the hint that showed under it",
         [&] {
             QCursor::setPos(balloon->geometry().center());
             QEvent leave(QEvent::Leave);
             QApplication::sendEvent(pbx(w), &leave);
             EXPECT_TRUE(balloon->isVisible());
             QMouseEvent move(QEvent::MouseMove, QPointF(balloon->rect().center()),
                              QPointF(balloon->geometry().center()), Qt::NoButton, Qt::NoButton,
                              Qt::NoModifier);
             QApplication::sendEvent(balloon, &move);
         },
         false},
        {"the mouse goes on from the hint to another window",
         [&] {
             QCursor::setPos(balloon->geometry().center());
             QEvent leave(QEvent::Leave);
             QApplication::sendEvent(pbx(w), &leave);
             EXPECT_TRUE(balloon->isVisible());
             other.show();
             QCursor::setPos(other.geometry().center());
             QApplication::sendEvent(balloon, &leave);
         },
         true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        other.hide();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        w->pbxPlanMouseMove(screenOf(w, o) + QPoint(60, 60), Qt::NoButton, {});
        w->pbxPlanMouseMove(screenOf(w, o), Qt::NoButton, {});
        ASSERT_TRUE(balloon->isVisible());
        k.away();
        EXPECT_FALSE(balloon->isVisible());
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        w->pbxPlanMouseMove(screenOf(w, o), Qt::NoButton, {});
        EXPECT_EQ(balloon->isVisible(), k.shownAgain);
    }
}

TEST_F(PlanFormTest, OtherWindowsDropDeletedOrClearedObjects)
{
    TAddrNode* c = add(Controllers, 1);
    TAddrNode* bus = add(BusUnits, 1, c);
    TfrmPlan* a = openPlanWindow();
    newPlan(a, picture("plan.bmp", QSize(400, 300)), QStringLiteral("План"));
    ASSERT_TRUE(a->DropNodes({c, bus}, a->FittedRect().center()));
    TfrmPlan* b = openPlanWindow();
    ASSERT_EQ(b->CurrentPlan(), a->CurrentPlan());
    TPlan* plan = a->CurrentPlan();

    // Deleting the element in one window: the other lets go of it.
    a->SelectObject(plan->Item(1));
    b->SelectObject(plan->Item(1));
    prompts.confirmAnswers.push_back(true);
    a->Command(QStringLiteral("mnuPlan_DeleteElement"))->trigger();
    EXPECT_EQ(plan->Count(), 1);
    EXPECT_EQ(b->SelectedObject(), nullptr);

    // Clearing: likewise; the panel shows the plan.
    b->SelectObject(plan->Item(0));
    prompts.confirmAnswers.push_back(true);
    a->Command(QStringLiteral("mnuPlan_Clear"))->trigger();
    EXPECT_EQ(plan->Count(), 0);
    EXPECT_EQ(b->SelectedObject(), nullptr);
    EXPECT_TRUE(info(b).contains(QStringLiteral("План")));

    // A node deleted from the tree leaves no object selected anywhere.
    ASSERT_TRUE(a->DropNodes({bus}, a->FittedRect().center()));
    b->SelectObject(plan->Item(0));
    children(c)->Remove(bus);
    EXPECT_EQ(plan->Count(), 0);
    EXPECT_EQ(b->SelectedObject(), nullptr);
    b->PaintPlan();

    // Removing the plan in one window empties both.
    prompts.confirmAnswers.push_back(true);
    a->Command(QStringLiteral("mnuPlan_Remove"))->trigger();
    EXPECT_EQ(document->PlansList()->Count(), 0);
    EXPECT_EQ(b->CurrentPlan(), nullptr);
    EXPECT_TRUE(info(b).contains(QStringLiteral("Нет графических планов")));
}

TEST_F(PlanFormTest, APictureThatCannotBeReadRefusesPlacing)
{
    TAddrNode* c = add(Controllers, 1);
    TfrmPlan* w = openPlanWindow();
    newPlan(w, picture("plan.bmp", QSize(400, 300)), QStringLiteral("План"));
    ASSERT_TRUE(w->DropNodes({c}, w->FittedRect().center()));
    TPlan* plan = w->CurrentPlan();
    // The copy is damaged behind the plan's back.
    {
        QFile f(plan->ImagePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("not a picture");
    }
    w->ShowCurrentPlan();
    EXPECT_TRUE(w->Background().isNull());
    EXPECT_TRUE(w->FittedRect().isEmpty());
    EXPECT_FALSE(w->DropNodes({c}, QPoint(10, 10)));
    EXPECT_EQ(plan->Count(), 1);
    QTest::mouseClick(pbx(w), Qt::LeftButton, {}, QPoint(200, 150));
    EXPECT_EQ(w->SelectedObject(), nullptr);
    w->pbxPlanMouseMove(QPoint(210, 160), Qt::LeftButton, {});
    EXPECT_TRUE(info(w).contains(QStringLiteral("План")));
}

TEST_F(PlanFormTest, PictureChoicesThatFailOrRepeatChangeNothing)
{
    TAddrNode* c = add(Controllers, 1);
    TfrmPlan* w = openPlanWindow();

    // A new plan with a picture that cannot be loaded: an error, no plan, no dialog.
    QFile bad(path("bad.jpg"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("garbage");
    bad.close();
    prompts.openAnswers.push_back(path("bad.jpg"));
    w->Command(QStringLiteral("mnuPlan_New"))->trigger();
    EXPECT_EQ(document->PlansList()->Count(), 0);
    EXPECT_EQ(prompts.texts(QStringLiteral("error")).size(), 1);

    // A multi-line description is kept on one line.
    newPlan(w, picture("plan.bmp", QSize(400, 300)), QStringLiteral("План"),
            QStringLiteral("первая\nвторая"));
    ASSERT_EQ(document->PlansList()->Count(), 1);
    TPlan* plan = w->CurrentPlan();
    EXPECT_EQ(plan->Description, QStringLiteral("первая вторая"));
    ASSERT_TRUE(w->DropNodes({c}, w->FittedRect().bottomRight() - QPoint(1, 1)));
    const QPoint placed(plan->Item(0)->X, plan->Item(0)->Y);
    const QString image = plan->Image();

    // The plan's own copy chosen again: nothing changes.
    prompts.openAnswers.push_back(plan->ImagePath());
    okNextDialog([this] { properties->btnChangeBkImage->click(); });
    w->Command(QStringLiteral("mnuPlan_Properties"))->trigger();
    EXPECT_EQ(plan->Image(), image);

    // A damaged picture chosen for the plan: refused, the placements kept.
    prompts.openAnswers.push_back(path("bad.jpg"));
    okNextDialog([this] { properties->btnChangeBkImage->click(); });
    w->Command(QStringLiteral("mnuPlan_Properties"))->trigger();
    EXPECT_EQ(plan->Image(), image);
    EXPECT_EQ(QPoint(plan->Item(0)->X, plan->Item(0)->Y), placed);

    // A smaller picture: the objects come onto its border, the window shows it.
    prompts.openAnswers.push_back(picture("small.bmp", QSize(100, 50)));
    okNextDialog([this] { properties->btnChangeBkImage->click(); });
    w->Command(QStringLiteral("mnuPlan_Properties"))->trigger();
    EXPECT_NE(plan->Image(), image);
    EXPECT_EQ(w->Background().size(), QSize(100, 50));
    EXPECT_LE(plan->Item(0)->X, 100);
    EXPECT_LE(plan->Item(0)->Y, 50);
}

// The plan file is code page 1251: the dialog's name and description refuse, typed or pasted,
// a text with a letter it lacks, and say so at once in the words of the plan's save; the text
// stays as it was, so the plan read back from its file is the plan that was shown.
TEST_F(PlanFormTest, TheDialogRefusesLettersThePlanFileCannotHoldAndSaysSo)
{
    TfrmPlan* w = openPlanWindow();
    const auto typeTexts = [](QDialog* d, const QString& name, const QString& pastedName,
                              const QString& description, const QString& pastedDescription) {
        auto* edit = d->findChild<QLineEdit*>(QStringLiteral("edtName"));
        auto* memo = d->findChild<QPlainTextEdit*>(QStringLiteral("memDescription"));
        ASSERT_TRUE(edit && memo);
        edit->selectAll();
        windowtest::type(edit, name);
        edit->insert(pastedName);
        memo->selectAll();
        windowtest::type(memo, description);
        memo->insertPlainText(pastedDescription);
    };
    const QString name = QStringLiteral("Название плана содержит недопустимый символ \"%1\"");
    const QString description =
        QStringLiteral("Описание плана содержит недопустимый символ \"%1\"");
    struct Case
    {
        const char* command;
        QString name, pastedName, description, pastedDescription;
        QString shownName, shownDescription;
        QStringList said;
    };
    const Case cases[] = {
        // Each letter typed is refused and said as it comes.
        {"mnuPlan_New",
         QStringLiteral("Café Zürich ✓"),
         QStringLiteral(" 2"),
         QStringLiteral("Straße"),
         QStringLiteral(" №1"),
         QStringLiteral("Caf Zrich  2"),
         QStringLiteral("Strae №1"),
         {name.arg("é"), name.arg("ü"), name.arg("✓"), description.arg("ß")}},
        // A paste is refused whole, a letter pasted in the middle of the text as well, and the
        // first letter the file cannot hold is named.
        {"mnuPlan_Properties",
         QStringLiteral("Этаж 3"),
         QStringLiteral(" 😀 Café"),
         QStringLiteral("Зал"),
         QStringLiteral(" Ölraum, Straße «А»"),
         QStringLiteral("Этаж 3"),
         QStringLiteral("Зал"),
         {name.arg("😀"), description.arg("Ö")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        prompts.clear();
        if (QByteArray(c.command) == "mnuPlan_New")
            prompts.openAnswers.push_back(picture("plan.bmp", QSize(400, 300)));
        QString shownName, shownDescription;
        QStringList said;
        windowtest::whileModal(
            "frmPlanProperties",
            [&](QDialog* d) {
                typeTexts(d, c.name, c.pastedName, c.description, c.pastedDescription);
                // The boxes come once each edit has finished its change.
                QCoreApplication::processEvents();
                said = prompts.texts(QStringLiteral("error"));
                shownName = properties->edtName->text();
                shownDescription = properties->memDescription->toPlainText();
                properties->btnOk->click();
            },
            [&] { w->Command(QString::fromLatin1(c.command))->trigger(); });
        EXPECT_EQ(said, c.said);
        EXPECT_EQ(shownName, c.shownName);
        EXPECT_EQ(shownDescription, c.shownDescription);
        // The save has nothing more to refuse.
        EXPECT_EQ(prompts.texts(QStringLiteral("error")), c.said);
        ASSERT_EQ(document->PlansList()->Count(), 1);
        TPlan* plan = w->CurrentPlan();
        ASSERT_NE(plan, nullptr);
        EXPECT_EQ(plan->Name, c.shownName);
        EXPECT_EQ(plan->Description, c.shownDescription);

        // The file holds what was shown, as an opened project reads it.
        const IniFile file(plan->FilePath());
        EXPECT_EQ(file.readString("Plan", "Name"), c.shownName);
        EXPECT_EQ(file.readString("Plan", "Description"), c.shownDescription);
    }
}

// A refused paste leaves the cursor and the rest of the text as they were, and typing goes on
// where it was.
TEST_F(PlanFormTest, ARefusedPasteLeavesTheDialogsTextsAndCursorsAsTheyWere)
{
    TfrmPlan* w = openPlanWindow();
    prompts.openAnswers.push_back(picture("plan.bmp", QSize(400, 300)));
    QStringList said;
    windowtest::whileModal(
        "frmPlanProperties",
        [&](QDialog*) {
            QLineEdit* edit = properties->edtName;
            QPlainTextEdit* memo = properties->memDescription;
            edit->setText(QStringLiteral("Этаж 3"));
            edit->setCursorPosition(4);
            edit->insert(QStringLiteral(" Café"));
            windowtest::type(edit, QStringLiteral(" №"));
            memo->setPlainText(QStringLiteral("Зал 1"));
            QTextCursor cursor = memo->textCursor();
            cursor.setPosition(3);
            memo->setTextCursor(cursor);
            memo->insertPlainText(QStringLiteral("Ölraum"));
            windowtest::type(memo, QStringLiteral("ы"));
            QCoreApplication::processEvents();
            said = prompts.texts(QStringLiteral("error"));
            properties->btnOk->click();
        },
        [&] { w->Command(QStringLiteral("mnuPlan_New"))->trigger(); });
    EXPECT_EQ(said, QStringList({"Название плана содержит недопустимый символ \"é\"",
                                 "Описание плана содержит недопустимый символ \"Ö\""}));
    ASSERT_NE(w->CurrentPlan(), nullptr);
    EXPECT_EQ(w->CurrentPlan()->Name, QStringLiteral("Этаж № 3"));
    EXPECT_EQ(w->CurrentPlan()->Description, QStringLiteral("Залы 1"));
}

// A plan's name and description are shown as they are held, and however long they are the window
// can be made as narrow as before: its panel wraps them.
TEST_F(PlanFormTest, LongOrOddPlanTextsAreShownAsHeldAndKeepTheWindowNarrow)
{
    TfrmPlan* w = openPlanWindow(QSize(780, 600));
    const int narrowest = w->minimumSizeHint().width();
    QString words;
    for (int i = 0; i < 30; ++i)
        words += QStringLiteral("Этаж & <b>%1</b> ").arg(i);
    const QString name = words.trimmed();
    const QString description =
        QStringLiteral("Описание\tс табуляцией  и  двумя пробелами\n") + words;
    newPlan(w, picture("plan.bmp", QSize(1000, 500)), name, description);
    ASSERT_EQ(document->PlansList()->Count(), 1);
    QTextDocument shown;
    shown.setHtml(info(w));
    // The texts as the plan holds them (its description on one line).
    const TPlan* plan = document->PlansList()->Item(0);
    EXPECT_TRUE(plan->Description.contains(QStringLiteral("\tс табуляцией  и  двумя")));
    EXPECT_EQ(shown.toPlainText(), plan->Name + QLatin1Char('\n') + plan->Description);
    // Wrapped within the window, the texts are read whole in the panel's hint.
    auto* label = w->findChild<QLabel*>(QStringLiteral("htmllblInfo"));
    shown.setHtml(label->toolTip());
    EXPECT_EQ(shown.toPlainText(), plan->Name + QLatin1Char('\n') + plan->Description);
    // The panel grows with the lines the texts wrap into, up to a third of the window.
    for (const int width : {780, 500}) {
        SCOPED_TRACE(width);
        w->resize(width, 600);
        QApplication::processEvents();
        const QWidget* panel = w->findChild<QWidget*>(QStringLiteral("pnlInfo"));
        const int margins = panel->height() - label->height();
        EXPECT_GE(panel->height(),
                  std::min(label->heightForWidth(label->width()) + margins, w->height() / 3));
    }
    EXPECT_LE(w->minimumSizeHint().width(), narrowest);
    EXPECT_LE(w->minimumSize().width(), narrowest);
}

TEST_F(PlanFormTest, ThePreviewShowsTheWholePictureAtEverySizeOfTheDialog)
{
    QImage wide(1000, 600, QImage::Format_RGB32);
    wide.fill(Qt::white);
    properties->resize(460, 460);
    properties->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(properties.get()));
    properties->SetPreview(wide);
    for (const QSize size : {QSize(460, 460), QSize(900, 700), QSize(300, 300)}) {
        SCOPED_TRACE(size.width());
        properties->resize(size);
        QApplication::processEvents();
        const QSize room = properties->imgPreview->contentsRect().size();
        const QSize shown = properties->imgPreview->pixmap().size();
        // Whole and in proportion: it fills the panel's width or its height.
        EXPECT_TRUE(shown.width() <= room.width() && shown.height() <= room.height())
            << shown.width() << "x" << shown.height() << " in " << room.width() << "x"
            << room.height();
        EXPECT_TRUE(shown.width() == room.width() || shown.height() == room.height());
        EXPECT_NEAR(double(shown.width()) / shown.height(), 1000.0 / 600, 0.02);
    }
    properties->resize(460, 460);
    QApplication::processEvents();
    if (qEnvironmentVariableIsSet("NODI_SHOT_DIR"))
        properties->grab().save(qEnvironmentVariable("NODI_SHOT_DIR") + "/plan-properties.png");
    properties->hide();
}

TEST_F(PlanFormTest, ANodeListDragHeldOverAPlanMakesItCurrent)
{
    TfrmPlan* w = openPlanWindow();
    newPlan(w, picture("one.bmp", QSize(400, 300)), QStringLiteral("Первый"));
    newPlan(w, picture("two.bmp", QSize(300, 400)), QStringLiteral("Второй"));
    auto* list = w->findChild<QTreeView*>(QStringLiteral("vtvPlansList"));
    list->setCurrentIndex(list->model()->index(0, 0));
    ASSERT_EQ(w->CurrentPlan(), document->PlansList()->Item(0));

    const QPoint at = list->visualRect(list->model()->index(1, 0)).center();
    QCursor::setPos(list->viewport()->mapToGlobal(at));
    struct Case
    {
        const char* format;
        TPlan* current;
    };
    const Case cases[] = {
        {"text/plain", document->PlansList()->Item(0)},
        {"application/x-nodiplan-nodes", document->PlansList()->Item(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        QMimeData data;
        data.setData(QLatin1String(c.format), "1");
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(list->viewport(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(list->viewport(), &move);
        EXPECT_EQ(move.isAccepted(), c.current == document->PlansList()->Item(1));
        QTest::qWait(1200);
        // The hover carries any drag to the plan; only a node list's drag is taken.
        EXPECT_EQ(w->CurrentPlan(), document->PlansList()->Item(1));
        QDragLeaveEvent leave;
        QApplication::sendEvent(list->viewport(), &leave);
        list->setCurrentIndex(list->model()->index(0, 0));
    }
}

TEST_F(PlanFormTest, ANodeListDragLandsOnThePictureWhereverItEnteredTheWindow)
{
    TAddrNode* c = add(Controllers, 1);
    drag({c});
    TfrmPlan* w = openPlanWindow();
    // Pictures of other shapes than the surface's: beside each lies space of the surface.
    newPlan(w, picture("one.bmp", QSize(400, 100)), QStringLiteral("Первый"));
    newPlan(w, picture("two.bmp", QSize(100, 400)), QStringLiteral("Второй"));
    auto* list = w->findChild<QTreeView*>(QStringLiteral("vtvPlansList"));
    QWidget* box = pbx(w);
    QWindow* window = w->windowHandle();
    QMimeData nodes;
    nodes.setData(TfrmPlan::NodesMimeType(), "1");
    TPlan* first = document->PlansList()->Item(0);
    TPlan* second = document->PlansList()->Item(1);

    // The points of the way, in the window, each taken when the drag gets there: the plan the
    // drag hovers on changes the picture's place.
    const auto row = [list](int r) {
        return [list, r] {
            return list->viewport()->mapTo(list->window(),
                                           list->visualRect(list->model()->index(r, 0)).center());
        };
    };
    const auto beside = [w, box] {
        const QRect fit = w->FittedRect();
        return box->mapTo(w, fit.left() > 0 ? QPoint(fit.left() - 1, fit.center().y())
                                            : QPoint(fit.center().x(), fit.top() - 1));
    };
    const auto middle = [w, box] { return box->mapTo(w, w->FittedRect().center()); };
    // Held over the second plan until the hover makes it current.
    const auto rest = [&] {
        QCursor::setPos(
            list->viewport()->mapToGlobal(list->visualRect(list->model()->index(1, 0)).center()));
        EXPECT_TRUE(QTest::qWaitFor([&] { return w->CurrentPlan() == second; }, 10000));
    };
    struct Step
    {
        std::function<QPoint()> at;
        std::function<void()> then;
    };
    struct Case
    {
        const char* what;
        std::vector<Step> way;
        TPlan* landsOn;
    };
    const Case cases[] = {
        {"straight onto the picture", {{middle, {}}}, first},
        {"beside the picture first", {{beside, {}}, {middle, {}}}, first},
        {"across the plan list", {{row(0), {}}, {beside, {}}, {middle, {}}}, first},
        {"resting on another plan", {{row(1), rest}, {beside, {}}, {middle, {}}}, second},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        list->setCurrentIndex(list->model()->index(0, 0));
        ASSERT_EQ(w->CurrentPlan(), first);
        const int before = k.landsOn->Count();
        // As the window system delivers a drag to the window: it enters at the first point,
        // moves over each and is dropped at the last.
        QPoint at = k.way.front().at();
        QDragEnterEvent enter(at, Qt::CopyAction, &nodes, Qt::LeftButton, {});
        QApplication::sendEvent(window, &enter);
        for (const Step& step : k.way) {
            at = step.at();
            QDragMoveEvent move(at, Qt::CopyAction, &nodes, Qt::LeftButton, {});
            QApplication::sendEvent(window, &move);
            if (step.then)
                step.then();
        }
        QDropEvent drop(at, Qt::CopyAction, &nodes, Qt::LeftButton, {});
        QApplication::sendEvent(window, &drop);
        ASSERT_EQ(k.landsOn->Count(), before + 1);
        EXPECT_EQ(k.landsOn->Item(before)->Node, c);
    }
}

TEST_F(PlanFormTest, AnyDragOverTheWindowActivatesItAndOnlyNodesLandOnThePicture)
{
    TAddrNode* c = add(Controllers, 1);
    TfrmPlan* a = openPlanWindow();
    newPlan(a, picture("plan.bmp", QSize(400, 300)), QStringLiteral("План"));
    TfrmPlan* b = openPlanWindow();
    ASSERT_NE(a, b);
    const QRect fit = a->FittedRect();
    ASSERT_FALSE(fit.isEmpty());

    QMimeData nodes;
    nodes.setData(TfrmPlan::NodesMimeType(), "1");
    // What a palette button drags: a catalogue type, no node to place.
    QMimeData palette;
    palette.setData(TfrmComponentsBox::MimeType(), "2:0");
    const auto in = [a](const char* name) { return a->findChild<QWidget*>(name); };
    // The paint box's space beside the picture.
    const QPoint off = fit.left() > 0 ? QPoint(fit.left() - 1, fit.center().y())
                                      : QPoint(fit.center().x(), fit.top() - 1);
    ASSERT_TRUE(in("pbxPlan")->rect().contains(off));
    struct Case
    {
        const char* what;
        QWidget* widget;
        QPoint at;
        const QMimeData* data;
        bool taken;
    };
    const Case cases[] = {
        {"tool bar", in("tlbMain"), QPoint(2, 2), &nodes, false},
        {"port tool bar", in("tlbComPort"), QPoint(2, 2), &palette, false},
        {"info panel", in("pnlInfo"), QPoint(2, 2), &nodes, false},
        {"info picture", in("imgInfo"), QPoint(16, 16), &palette, false},
        {"info text", in("htmllblInfo"), QPoint(4, 4), &nodes, false},
        {"picture frame", in("pnlPlan"), QPoint(1, 1), &nodes, false},
        {"palette type on the picture", in("pbxPlan"), fit.center(), &palette, false},
        {"palette type on the list", in("vtvPlansList"), QPoint(10, 8), &palette, false},
        {"nodes off the picture", in("pbxPlan"), off, &nodes, false},
        {"nodes on the picture", in("pbxPlan"), fit.center(), &nodes, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ASSERT_NE(k.widget, nullptr);
        b->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(b));
        EXPECT_EQ(dragOver(k.widget, k.at, *k.data), k.taken);
        EXPECT_TRUE(QTest::qWaitForWindowActive(a));
    }

    // A palette type dropped on the picture places nothing; the nodes of a node list do.
    dragOver(in("pbxPlan"), fit.center(), palette, true);
    EXPECT_EQ(a->CurrentPlan()->Count(), 0);
    drag({c});
    dragOver(in("pbxPlan"), fit.center(), nodes, true);
    ASSERT_EQ(a->CurrentPlan()->Count(), 1);
    EXPECT_EQ(a->CurrentPlan()->Item(0)->Node, c);
}

// The plan window's port choice works as the structure window's: the ports are listed again when
// the port pop-up opens, and a port chosen in one menu is checked in the other.
TEST_F(PlanFormTest, ThePortPopupListsThePortsAgainAndBothMenusShowTheChoice)
{
    const bool listed = qEnvironmentVariableIsSet("NODI_PORTS");
    const QByteArray before = qgetenv("NODI_PORTS");
    qputenv("NODI_PORTS", "/dev/nodi-a");
    TfrmPlan* w = openPlanWindow();
    qputenv("NODI_PORTS", "/dev/nodi-a:/dev/nodi-b");
    auto* popup = testsupport::findChild<QMenu>(w, "pumComPort");
    EXPECT_EQ(w->findChild<QToolButton*>("tlbtnComPort")->menu(), popup);
    emit popup->aboutToShow();
    const auto checked = [&](const char* menu) {
        QStringList names;
        for (QAction* a : testsupport::findChild<QMenu>(w, menu)->actions())
            if (a->isChecked())
                names << a->text();
        return names;
    };
    ASSERT_TRUE(w->findChild<QToolButton*>("tlbtnComPort")->menu()->actions().size() >= 2);
    for (QAction* a : popup->actions())
        if (a->text() == "/dev/nodi-b")
            a->trigger();
    EXPECT_EQ(w->PortName(), "/dev/nodi-b");
    EXPECT_EQ(checked("pumComPort"), QStringList{"/dev/nodi-b"});
    EXPECT_EQ(checked("mnuPlan_SelectPort"), QStringList{"/dev/nodi-b"});
    if (listed)
        qputenv("NODI_PORTS", before);
    else
        qunsetenv("NODI_PORTS");
}

// --- the companions ---

class PlanCompanionsTest : public CompanionsFixture<PlanFormTest>
{
protected:
    // The window's port: the emulator's line; the rate: 9600.
    void choosePortAndRate(TfrmPlan* w)
    {
        for (QAction* a : w->findChild<QToolButton*>("tlbtnComPort")->menu()->actions())
            if (a->text() == line)
                a->trigger();
        ASSERT_EQ(w->PortName(), line);
        w->findChild<QAction*>("pmiBaudrate_9600")->trigger();
    }
};

TEST_F(PlanCompanionsTest, TheEditorOpensOnThePlacedNodeAndReloadsIt)
{
    // The emulator plays detector 3 of bus unit 1 of controller 1 with zone 5.
    TAddrNode* c = add(Controllers, 1);
    TAddrNode* bus = add(BusUnits, 1, c);
    TAddrNode* d = add(Detectors, 3, bus);
    ASSERT_TRUE(QFile::copy(d->NodeFilePath(), path("dev.ini")));
    {
        IniFile dev(path("dev.ini"));
        dev.writeString("3003sub1", "ParameterValue", "5");
        ASSERT_TRUE(dev.updateFile());
    }
    startEmulator("[Device 01.01.03]\r\nParameters=dev.ini\r\n");
    // The configurator's window would wait for the user: the same line runs as a batch read,
    // which takes the device's values into the node file as the user's read and save would. It
    // lists the emulator's line alone, not the machine's own ports.
    writeCompanion(
        "NK.exe",
        "[ \"$1\" = \"-dialog\" ] && shift\nNODI_TEST_NO_SYSTEM_PORTS=1 exec \"" NODI_PROGRAM_DIR
        "/Nodiconf\" -read -usereturncode \"$@\"");
    const auto editorAfter = [this](const QString& word) { return after(argsOf("NK.exe"), word); };

    TfrmPlan* w = openPlanWindow();
    newPlan(w, picture("plan.bmp", QSize(400, 300)), QStringLiteral("План"));
    ASSERT_TRUE(w->DropNodes({d}, w->FittedRect().center()));
    choosePortAndRate(w);
    w->SelectObject(w->CurrentPlan()->Item(0));

    // Ctrl with either Enter key: neither the window's port nor its rate reaches the command line,
    // so the configurator takes the first port it lists (the emulator's line) at its own rate;
    // the node is read anew all the same. The menu command passes the window's port and rate.
    const struct
    {
        const char* what;
        std::function<void()> open;
        QString port, rate;
    } ways[] = {
        {"Ctrl+Return",
         [&] { QTest::keyClick(pbx(w), Qt::Key_Return, Qt::ControlModifier); },
         {},
         {}},
        {"Ctrl+Enter",
         [&] { QTest::keyClick(pbx(w), Qt::Key_Enter, Qt::ControlModifier); },
         {},
         {}},
        {"menu command", [&] { w->Command("mnuPlan_OpenEditor")->trigger(); }, line, "9600"},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        setFileValue(d, "3003sub1", "2");
        ASSERT_EQ(d->ZonesText(), "2");
        w->SelectObject(w->CurrentPlan()->Item(0));
        way.open();
        const QStringList args = argsOf("NK.exe");
        EXPECT_EQ(after(args, "-node"), "3") << args.join(' ').toStdString();
        EXPECT_EQ(args.contains("-port"), !way.port.isEmpty()) << args.join(' ').toStdString();
        EXPECT_EQ(after(args, "-port"), way.port);
        EXPECT_EQ(args.contains("-baudrate"), !way.rate.isEmpty());
        EXPECT_EQ(after(args, "-baudrate"), way.rate);
        EXPECT_EQ(d->ZonesText(), "5");
    }
    EXPECT_TRUE(prompts.texts("error").isEmpty())
        << prompts.texts("error").join("\n").toStdString();

    // A node file gone after the run is reported; the node keeps its values.
    writeCompanion("NK.exe", "rm -f \"" + d->NodeFilePath() + "\"");
    w->SelectObject(w->CurrentPlan()->Item(0));
    w->Command("mnuPlan_OpenEditor")->trigger();
    EXPECT_EQ(editorAfter("-baudrate"), "9600");
    EXPECT_EQ(prompts.texts("error").size(), 1);
    EXPECT_TRUE(prompts.texts("error").value(0).startsWith("Не возможно обновить данные элемента"));
    EXPECT_EQ(d->ZonesText(), "5");

    // A double click opens it 150 ms later; on empty picture space nothing opens.
    writeCompanion("NK.exe", "exit 0");
    QTest::mouseClick(pbx(w), Qt::LeftButton, {}, w->FittedRect().topLeft() + QPoint(2, 2));
    w->pbxPlanDblClick();
    QTest::qWait(300);
    EXPECT_FALSE(QFile::exists(prog + "NK.exe.args"));
    w->SelectObject(w->CurrentPlan()->Item(0));
    w->pbxPlanDblClick();
    QTest::qWait(300);
    EXPECT_EQ(editorAfter("-node"), "3");
}

TEST_F(PlanCompanionsTest, TheJournalsOfAPlacedNodeAreItsControllersReadOnTheWindowsPort)
{
    // The emulator holds a fire in controller 1's journal at 14:05 and one in its bus unit 1's
    // at 09:30: the journal reader must read the controller's, whatever kind of node is placed.
    startEmulator("[Journal 01.00.00]\r\n"
                  "Fire=01 03 01 050200000000 2024-03-15 14:05:09\r\n"
                  "[Journal 01.01.80]\r\n"
                  "Fire=01 05 02 03 2024-03-15 09:30:41\r\n");
    // The journal reader itself, its wizard answered and its window closed after the read by
    // its test script; what its windows showed goes to "NL.exe.out".
    writeCompanion(
        "NL.exe",
        "NODI_TEST_SCRIPT='count 1;close' NODI_TEST_ANSWER_TIME=100 exec \"" NODI_PROGRAM_DIR
        "/Nodilog\" \"$@\" > \"$0.out\"");

    TAddrNode* c = add(Controllers, 1, nullptr, QStringLiteral("Прибор 1"));
    TAddrNode* bus = add(BusUnits, 1, c);
    TAddrNode* d = add(Detectors, 3, bus);
    TfrmPlan* w = openPlanWindow();
    newPlan(w, picture("plan.bmp", QSize(400, 300)), QStringLiteral("План"));
    ASSERT_TRUE(w->DropNodes({d, bus}, w->FittedRect().center() - QPoint(60, 60)));
    choosePortAndRate(w);

    for (int placed : {0, 1}) {
        SCOPED_TRACE(placed == 0 ? "detector" : "bus unit");
        QFile::remove(prog + "NL.exe.out");
        w->SelectObject(w->CurrentPlan()->Item(placed));
        // The shortcut belongs to the active window.
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        QTest::keyClick(pbx(w), Qt::Key_J, Qt::ControlModifier);
        const QStringList args = argsOf("NL.exe");
        EXPECT_EQ(after(args, "-type"), "2") << args.join(' ').toStdString();
        EXPECT_TRUE(after(args, "-device").contains("Прибор 1")) << args.join(' ').toStdString();
        EXPECT_EQ(after(args, "-port"), line);
        EXPECT_EQ(after(args, "-baudrate"), "9600");
        EXPECT_TRUE(args.contains("-autoread"));
        const QString out = QString::fromUtf8(testsupport::readFile(prog + "NL.exe.out"));
        EXPECT_TRUE(out.contains("result\ttrue")) << out.toStdString();
        EXPECT_TRUE(out.contains("14:05:09")) << out.toStdString();
        EXPECT_FALSE(out.contains("09:30:41")) << out.toStdString();
    }
    EXPECT_TRUE(prompts.texts("error").isEmpty())
        << prompts.texts("error").join("\n").toStdString();
}

} // namespace
