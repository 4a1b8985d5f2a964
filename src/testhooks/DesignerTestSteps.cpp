/*
 * Drives the designer from the test script. The constructor queues the script's "answer" settings
 * into a ScriptedPrompts service, so boxes and dialogs are answered in script order and each one
 * is reported through onPrompt. It also sets a common readiness that waits for any modal window to
 * go and registers the window commands. Start stores the main window and starts the commands, so
 * "do", "title" and "close", which use m_main, only run after it is set. Widgets are found by
 * object name among visible windows, the modal one first. "do", "click" and "close" act through a
 * zero-delay timer, so the step returns before any modal loop they open.
 */
#include "DesignerTestSteps.h"

#include "untMain.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <QTreeView>

namespace nodiplan {

namespace {

// The visible widget of that name: in the modal window in front first, then in any window.
template <typename T> T* visibleWidget(const QString& name)
{
    // The active modal window is searched first, so one of its widgets wins over a widget of the
    // same name in another window.
    QList<QWidget*> windows;
    if (QWidget* modal = QApplication::activeModalWidget())
        windows << modal;
    windows += QApplication::topLevelWidgets();
    for (QWidget* window : std::as_const(windows)) {
        // Hidden windows and everything in them are skipped.
        if (!window->isVisible())
            continue;
        // The window itself can be the named widget, if it has the wanted type.
        if (window->objectName() == name)
            if (T* w = qobject_cast<T*>(window))
                return w;
        // findChildren searches all descendants. The first visible match is taken, and hidden ones
        // with the name are passed over.
        for (T* w : window->findChildren<T*>(name))
            if (w->isVisible())
                return w;
    }
    return nullptr;
}

QAbstractButton* enabledButton(const QString& name)
{
    QAbstractButton* button = visibleWidget<QAbstractButton>(name);
    // A disabled button counts as absent, so "click" waits in its readiness until the button is
    // enabled.
    return button && button->isEnabled() ? button : nullptr;
}

// The visible widget of that name, or its item view's ROW-th shown row (from 0), as a rectangle in
// its window's client area; false while there is none.
bool locate(const QString& name, const QString& row, QRect* rect, QWidget** window)
{
    // Without a row, the result is the widget's own rectangle.
    QWidget* widget = visibleWidget<QWidget>(name);
    if (!widget)
        return false;
    QWidget* surface = widget;
    QRect r = widget->rect();
    if (!row.isEmpty()) {
        auto* view = qobject_cast<QAbstractItemView*>(widget);
        bool number = false;
        const int wanted = row.toInt(&number);
        // Fails for a widget that is not an item view, a view without a model, a row that is not a
        // number, or a negative row such as "-1".
        if (!view || !view->model() || !number || wanted < 0)
            return false;
        // A tree's shown rows go down through its open branches; a list's are its rows.
        auto* tree = qobject_cast<QTreeView*>(view);
        // Counting starts at the first row under the view's root index.
        QModelIndex index = view->model()->index(0, 0, view->rootIndex());
        // In a tree, indexBelow follows open branches. If row 0 is an open branch with one child,
        // row 1 is that child and row 2 is the next top-level row. In a list the next sibling is
        // taken, and running past the end leaves an invalid index.
        for (int i = 0; i < wanted && index.isValid(); ++i)
            index = tree ? tree->indexBelow(index) : index.sibling(index.row() + 1, 0);
        if (!index.isValid())
            return false;
        // visualRect is given in the viewport's coordinates, so the mapping starts from the
        // viewport and not from the view's frame.
        surface = view->viewport();
        r = view->visualRect(index);
    }
    *window = widget->window();
    // Only the top left is mapped into the window, and the size stays as it was.
    r.moveTopLeft(surface->mapTo(*window, r.topLeft()));
    *rect = r;
    return true;
}

// Runs f from the message loop, unless the object has gone by then: a modal window that it opens
// waits there while the next commands answer it.
template <typename T, typename F> void later(T* object, F f)
{
    // With the object as context, Qt drops the call if the object is destroyed first. The zero
    // delay lets the current step return before f runs, so a modal window opened by f runs its
    // loop while the script's timer keeps firing.
    QTimer::singleShot(0, object, [object, f] { f(object); });
}

} // namespace

std::unique_ptr<TDesignerTestSteps> TDesignerTestSteps::FromEnvironment()
{
    // Passing true removes the variable, so the processes this one starts do not see the script.
    const QString script = TTestScript::FromEnvironment(true);
    if (script.isEmpty())
        return nullptr;
    return std::make_unique<TDesignerTestSteps>(script);
}

TDesignerTestSteps::TDesignerTestSteps(const QString& script, std::FILE* out)
    : m_script(script, out)
{
    // The first word is the kind and the rest of the text is the answer, pushed to the back of
    // that kind's list.
    m_script.AddSetting(QStringLiteral("answer"), [this](const TTestStep& step) {
        const QString kind = step.Word(0);
        const QString value = step.After(0);
        if (kind == QLatin1String("confirm"))
            m_prompts.confirmAnswers.push_back(value == QLatin1String("yes"));
        else if (kind == QLatin1String("ask"))
            m_prompts.askAnswers.push_back(value == QLatin1String("yes") ? Prompts::Answer::Yes
                                           : value == QLatin1String("no")
                                               ? Prompts::Answer::No
                                               : Prompts::Answer::Cancel);
        else if (kind == QLatin1String("open"))
            m_prompts.openAnswers.push_back(value);
        else if (kind == QLatin1String("save"))
            m_prompts.saveAnswers.push_back(value);
        else
            return false;
        return true;
    });

    // The commands wait for the operation before them to end: while one runs, its modal window
    // is up.
    m_script.SetReady(
        [](const TTestStep&) { return QApplication::activeModalWidget() == nullptr; });
    m_script.AddCommand(QStringLiteral("do"), [this](const TTestStep& step) {
        auto* action = m_main->findChild<QAction*>(step.Word(0));
        if (!action || !action->isEnabled())
            return false;
        later(action, [](QAction* a) { a->trigger(); });
        return true;
    });
    m_script.AddCommand(
        QStringLiteral("set"),
        [](const TTestStep& step) {
            // A multi-line edit of the name is tried first, so it wins over a line edit of the
            // same name.
            if (auto* memo = visibleWidget<QPlainTextEdit>(step.Word(0))) {
                memo->clear();
                memo->insertPlainText(step.After(0));
                return true;
            }
            auto* edit = visibleWidget<QLineEdit>(step.Word(0));
            if (!edit)
                return false;
            edit->clear();
            // QLineEdit::insert passes the text through the edit's validator, so the edit may keep
            // only part of it or none.
            edit->insert(step.After(0));
            return true;
        },
        [](const TTestStep& step) {
            // Ready once either kind of edit with that name is visible.
            return visibleWidget<QLineEdit>(step.Word(0)) ||
                   visibleWidget<QPlainTextEdit>(step.Word(0));
        });
    m_script.AddCommand(
        QStringLiteral("click"),
        [](const TTestStep& step) {
            QAbstractButton* button = enabledButton(step.Word(0));
            if (!button)
                return false;
            later(button, [](QAbstractButton* b) { b->click(); });
            return true;
        },
        [](const TTestStep& step) { return enabledButton(step.Word(0)) != nullptr; });
    m_script.AddCommand(
        QStringLiteral("where"),
        [this](const TTestStep& step) {
            QRect rect;
            QWidget* window = nullptr;
            // The same lookup as the readiness below. When the readiness gave up after its tries,
            // this lookup fails and the step is reported as "failed".
            if (!locate(step.Word(0), step.Word(1), &rect, &window))
                return false;
            // The whole step text, the name with any row, is reported as written.
            m_script.Report({QStringLiteral("where"), step.Text, window->windowTitle(),
                             QStringLiteral("%1 %2 %3 %4")
                                 .arg(rect.x())
                                 .arg(rect.y())
                                 .arg(rect.width())
                                 .arg(rect.height())});
            return true;
        },
        [](const TTestStep& step) {
            QRect rect;
            QWidget* window = nullptr;
            // The rectangle and window are thrown away: only whether the widget or row can be
            // found matters here.
            return locate(step.Word(0), step.Word(1), &rect, &window);
        });
    m_script.AddCommand(QStringLiteral("title"), [this](const TTestStep&) {
        m_script.Report({QStringLiteral("title"), m_main->windowTitle()});
        return true;
    });
    m_script.AddCommand(QStringLiteral("close"), [this](const TTestStep&) {
        // Closing goes through the message loop like "do", and does nothing if the main window is
        // gone by then.
        later(m_main, [](TfrmMain* main) { main->close(); });
        return true;
    });

    // Every prompt record is reported as its kind, caption and text.
    m_prompts.onPrompt = [this](const ScriptedPrompts::Record& r) {
        m_script.Report({r.kind, r.caption, r.text});
    };
    // Settings are taken at construction, so the answers are queued before anything can show a
    // prompt.
    m_script.TakeSettings();
}

void TDesignerTestSteps::Start(TfrmMain* mainForm)
{
    // m_main is set before the commands start, since the commands use it.
    m_main = mainForm;
    m_script.Start();
}

} // namespace nodiplan
