// The shared part of the programs' progress windows, on a bare window of each kind of rules:
// which windows a run holds, where a failed request's box goes, what happens to the shown
// state's window when that state goes away, and when a new position is painted.

#include "ProgressState.h"
#include "ProgressWindow.h"
#include "Prompts.h"
#include "TestSupport.h"
#include "untProcessCtrl.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <map>
#include <memory>

namespace {

class Window : public TProgressWindow
{
public:
    Window(QWidget* mainWindow, const Rules& rules, TProcessCtrl* ctrl)
        : TProgressWindow(mainWindow, std::make_unique<TProgressState>(ctrl), rules),
          bar(new QProgressBar(this)), percent(new QLabel(this)),
          cancel(new QPushButton(QStringLiteral("Отмена"), this))
    {
        ShowOn(bar, percent, cancel);
    }
    void SetState(TProgressState* state) { ShowState(state); }

    QProgressBar* bar;
    QLabel* percent;
    QPushButton* cancel;
};

// Keeps the windows a box was asked for: the one whose task-bar button flashes and the one the
// box stands over.
class WhereBoxes : public ScriptedPrompts
{
public:
    void alert(QWidget* window) override
    {
        flashed = window;
        ScriptedPrompts::alert(window);
    }
    void error(QWidget* parent, const QString& text) override
    {
        over = parent;
        ScriptedPrompts::error(parent, text);
    }
    QWidget* flashed = nullptr;
    QWidget* over = nullptr;
};

// Counts the paints of the widgets it watches.
class Paints : public QObject
{
public:
    explicit Paints(std::initializer_list<QWidget*> widgets)
    {
        for (QWidget* w : widgets)
            w->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count[watched];
        return false;
    }
    std::map<QObject*, int> count;
};

enum class Is
{
    TheWindow,
    TheMainWindow,
};

struct Case
{
    const char* name;
    TProgressWindow::Rules rules;
    // While a run goes.
    bool shown;
    bool modal;
    bool mainEnabled;
    Is flashed;
    Is over;
};

const Case cases[] = {
    {"held by modality",
     {true, false, false, false},
     true,
     true,
     true,
     Is::TheWindow,
     Is::TheWindow},
    {"disabling the main window",
     {true, true, true, true},
     true,
     false,
     false,
     Is::TheMainWindow,
     Is::TheMainWindow},
    {"shown by its program",
     {false, false, true, false},
     false,
     true,
     true,
     Is::TheMainWindow,
     Is::TheWindow},
};

} // namespace

TEST(ProgressWindow, ARunHoldsTheMainWindowAsTheRulesSayAndItsBoxGoesWhereTheyName)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WhereBoxes prompts;
        ScopedPrompts installed(&prompts);
        TProcessCtrl ctrl;
        QWidget mainWindow;
        mainWindow.show();
        Window window(&mainWindow, c.rules, &ctrl);
        EXPECT_EQ(window.parentWidget(), c.rules.disablesMainWindow ? nullptr : &mainWindow);
        EXPECT_EQ(window.windowModality() == Qt::ApplicationModal, c.modal);

        TProgressState& state = window.ProgressState();
        state.SetCaption(QStringLiteral("Чтение данных"));
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Чтение данных"));
        {
            TProgressRun run(state, 1);
            state.SetMaximum(4);
            state.Step();
            EXPECT_EQ(window.isVisible(), c.shown);
            EXPECT_EQ(mainWindow.isEnabled(), c.mainEnabled);
            EXPECT_EQ(window.percent->text(), QStringLiteral("25%"));
            EXPECT_EQ(window.bar->value(), 1);

            state.ShowTransferError(QStringLiteral("Прибор не отвечает"));
            EXPECT_EQ(prompts.flashed, c.flashed == Is::TheMainWindow
                                           ? &mainWindow
                                           : static_cast<QWidget*>(&window));
            EXPECT_EQ(prompts.over,
                      c.over == Is::TheMainWindow ? &mainWindow : static_cast<QWidget*>(&window));
            EXPECT_EQ(ctrl.ExitCode, 4);

            state.SetCancelEnabled(false);
            EXPECT_FALSE(window.cancel->isEnabled());
            state.SetCancelEnabled(true);
            QTest::keyClick(&window, Qt::Key_Escape);
            EXPECT_TRUE(state.Cancelled()) << "Esc presses Cancel";
            EXPECT_FALSE(window.cancel->isEnabled());
        }
        EXPECT_FALSE(window.isVisible());
        EXPECT_TRUE(mainWindow.isEnabled());
        EXPECT_EQ(window.percent->text(), QStringLiteral("100%"));
    }
}

TEST(ProgressWindow, AStateThatGoesFirstLeavesTheWindowItsOwnAndTheMainWindowFree)
{
    for (const Case& c : cases) {
        if (!c.rules.followsRuns)
            continue;
        SCOPED_TRACE(c.name);
        QWidget mainWindow;
        mainWindow.show();
        Window window(&mainWindow, c.rules, nullptr);
        auto document = std::make_unique<TProgressState>();
        window.SetState(document.get());
        document->SetCaption(QStringLiteral("Запись данных"));
        document->Start();
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), c.modal ? &window : nullptr);

        document.reset();
        EXPECT_FALSE(window.ProgressState().Running());
        EXPECT_FALSE(window.isVisible()) << "nothing runs any more";
        EXPECT_TRUE(mainWindow.isEnabled());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        // The window's own state drives it from then on.
        window.ProgressState().Start();
        EXPECT_TRUE(window.isVisible());
        window.ProgressState().Finish();
        EXPECT_FALSE(window.isVisible());
    }
}

TEST(ProgressWindow, AWindowDestroyedWhileItsRunGoesGivesTheMainWindowBack)
{
    QWidget mainWindow;
    mainWindow.show();
    TProgressState document;
    {
        Window window(&mainWindow, cases[1].rules, nullptr);
        window.SetState(&document);
        document.Start();
        EXPECT_FALSE(mainWindow.isEnabled());
    }
    EXPECT_TRUE(mainWindow.isEnabled());
    // The state outlives the window and tells nobody.
    document.Step();
    document.Finish();
}

// A device run steps its state between an answer and the next request: no paint may stand
// there while the window was painted at once a short while ago. The step is painted by the
// event loop's next turn, which the run reaches once its request is on the line; an operation
// that keeps control longer is still painted at once after a while.
TEST(ProgressWindow, ANewPositionIsPaintedAtOnceOnlyWhenNothingWasForAWhile)
{
    Window window(nullptr, cases[0].rules, nullptr);
    // Apart, so that a paint of one is no paint of the other.
    window.bar->setGeometry(0, 0, 200, 20);
    window.percent->setGeometry(0, 30, 60, 20);
    window.cancel->setGeometry(0, 60, 80, 24);
    TProgressState& state = window.ProgressState();
    state.SetMaximum(4);
    state.Start();
    ASSERT_TRUE(window.isVisible());
    QCoreApplication::processEvents();
    Paints paints{window.bar, window.percent};

    // Nothing painted at once for a while: the first step is.
    window.SetPaintAtOnceEvery(0);
    QTest::qWait(2);
    state.Step();
    EXPECT_EQ(paints.count[window.bar], 1);
    EXPECT_EQ(paints.count[window.percent], 1);

    // Right after it, the next steps wait for the event loop, and are shown by it.
    window.SetPaintAtOnceEvery(60 * 1000);
    state.Step();
    state.Step();
    EXPECT_EQ(paints.count[window.bar], 1) << "painted between an answer and the next request";
    EXPECT_EQ(paints.count[window.percent], 1);
    EXPECT_EQ(window.bar->value(), 3) << "the values are set at once all the same";
    EXPECT_EQ(window.percent->text(), QStringLiteral("75%"));
    QTRY_COMPARE(paints.count[window.bar], 2);
    EXPECT_EQ(paints.count[window.percent], 2);

    // Once the time is over, a step is painted at once again.
    window.SetPaintAtOnceEvery(0);
    QTest::qWait(2);
    state.Step();
    EXPECT_EQ(paints.count[window.bar], 3);
    EXPECT_EQ(paints.count[window.percent], 3);
    EXPECT_EQ(window.percent->text(), QStringLiteral("100%"));
    state.Finish();
}
