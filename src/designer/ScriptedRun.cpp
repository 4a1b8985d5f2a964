/*
 * Drives the main window from a script file named in the environment. The constructor splits the
 * script into commands and queued prompt answers. Start schedules next, which runs one command per
 * timer tick and retries while the widget a command needs is not yet shown, or while a modal
 * window is still up. Results, answered prompts and failed commands are appended to a log beside
 * the script, one tab-separated line each.
 */
#include "ScriptedRun.h"

#include "untMain.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <QTreeView>

namespace nodiplan {

namespace {

// The visible widget of that name: in the modal window in front first, then in any window.
template <typename T> T* visibleWidget(const QString& name)
{
    // The modal window is searched first, so a widget of that name in the dialog wins over one of
    // the same name behind it.
    QList<QWidget*> windows;
    if (QWidget* modal = QApplication::activeModalWidget())
        windows << modal;
    windows += QApplication::topLevelWidgets();
    for (QWidget* window : std::as_const(windows)) {
        if (!window->isVisible())
            continue;
        if (window->objectName() == name)
            if (T* w = qobject_cast<T*>(window))
                return w;
        // findChildren searches the whole subtree; the first visible match is returned.
        for (T* w : window->findChildren<T*>(name))
            if (w->isVisible())
                return w;
    }
    return nullptr;
}

// The visible widget of that name, or its item view's ROW-th shown row (from 0), as a rectangle in
// its window's client area; false while there is none.
bool locate(const QString& name, const QString& row, QRect* rect, QWidget** window)
{
    QWidget* widget = visibleWidget<QWidget>(name);
    if (!widget)
        return false;
    QWidget* surface = widget;
    QRect r = widget->rect();
    if (!row.isEmpty()) {
        auto* view = qobject_cast<QAbstractItemView*>(widget);
        bool number = false;
        // The row must be a non-negative integer; any other text fails the lookup instead of
        // meaning row 0.
        const int wanted = row.toInt(&number);
        if (!view || !view->model() || !number || wanted < 0)
            return false;
        // A tree's shown rows go down through its open branches; a list's are its rows.
        auto* tree = qobject_cast<QTreeView*>(view);
        QModelIndex index = view->model()->index(0, 0, view->rootIndex());
        // For row 2 the index steps twice from the first row. In a tree, indexBelow enters open
        // branches, so row 2 can be a child of row 0. Running out of rows ends on an invalid
        // index.
        for (int i = 0; i < wanted && index.isValid(); ++i)
            index = tree ? tree->indexBelow(index) : index.sibling(index.row() + 1, 0);
        if (!index.isValid())
            return false;
        // visualRect is in the viewport's coordinates, so the mapping starts from the viewport,
        // not the view.
        surface = view->viewport();
        r = view->visualRect(index);
    }
    *window = widget->window();
    // Only the position is mapped into the window's coordinates; the size stays the same.
    r.moveTopLeft(surface->mapTo(*window, r.topLeft()));
    *rect = r;
    return true;
}

} // namespace

std::unique_ptr<TScriptedRun> TScriptedRun::FromEnvironment()
{
    const QString file = qEnvironmentVariable("NODI_TEST_SCRIPT");
    if (file.isEmpty())
        return nullptr;
    return std::unique_ptr<TScriptedRun>(new TScriptedRun(file));
}

// The log path is the script path with ".log" appended.
TScriptedRun::TScriptedRun(const QString& scriptFile) : m_logFile(scriptFile + ".log")
{
    QFile script(scriptFile);
    if (script.open(QIODevice::ReadOnly)) {
        const QStringList lines = QString::fromUtf8(script.readAll()).split(QLatin1Char('\n'));
        for (QString line : lines) {
            // Trimming also drops a trailing carriage return from lines that end in CRLF.
            line = line.trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                continue;
            if (!line.startsWith(QStringLiteral("answer "))) {
                m_commands << line;
                continue;
            }
            // The value is everything after the second space, so it may contain spaces. For ask,
            // any value other than yes or no queues Cancel; an unknown answer kind is dropped.
            const QStringList w = line.split(QLatin1Char(' '));
            const QString kind = w.value(1);
            const QString value = line.section(QLatin1Char(' '), 2);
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
        }
    }
    // Each prompt answered from the queues is logged as its kind, caption and text.
    m_prompts.onPrompt = [this](const ScriptedPrompts::Record& r) {
        writeLog({r.kind, r.caption, r.text});
    };
}

void TScriptedRun::writeLog(const QStringList& fields)
{
    QFile log(m_logFile);
    // The log is reopened in append mode for each entry, so it keeps entries from earlier runs; an
    // entry that cannot be written is lost.
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    QString line = fields.join(QLatin1Char('\t'));
    // Newlines are escaped so that each entry stays on one log line.
    line.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    log.write(line.toUtf8() + '\n');
}

void TScriptedRun::Start(TfrmMain* mainForm)
{
    m_main = mainForm;
    // With a zero delay, the first command runs once the event loop is going.
    QTimer::singleShot(0, this, &TScriptedRun::next);
}

void TScriptedRun::next()
{
    if (m_commands.isEmpty())
        return;
    const QString line = m_commands.first();
    if (line.startsWith(QStringLiteral("wait "))) {
        // A wait polls every 20 ms with no limit and does not use the retry count.
        if (!QFileInfo::exists(line.section(QLatin1Char(' '), 1))) {
            QTimer::singleShot(20, this, &TScriptedRun::next);
            return;
        }
    }
    // A window that a command needs may still be on its way: the command is tried again for a
    // while before it counts as failed.
    if (!ready(line) && m_retries++ < 500) {
        QTimer::singleShot(20, this, &TScriptedRun::next);
        return;
    }
    m_retries = 0;
    m_commands.removeFirst();
    // The next command is due whether or not this one opens a modal window and waits in it.
    QTimer::singleShot(20, this, &TScriptedRun::next);
    if (!runCommand(line))
        writeLog({QStringLiteral("script"), QString(), QStringLiteral("failed: ") + line});
}

bool TScriptedRun::ready(const QString& line) const
{
    const QString verb = line.section(QLatin1Char(' '), 0, 0);
    const QString name = line.section(QLatin1Char(' '), 1, 1);
    if (verb == QLatin1String("set"))
        return visibleWidget<QLineEdit>(name) || visibleWidget<QPlainTextEdit>(name);
    if (verb == QLatin1String("click")) {
        auto* button = visibleWidget<QAbstractButton>(name);
        // A click also waits until the button is enabled.
        return button && button->isEnabled();
    }
    // A wait has its own condition, checked before: it may end while a modal window is up.
    if (verb == QLatin1String("wait"))
        return true;
    if (verb == QLatin1String("where")) {
        QRect rect;
        QWidget* window = nullptr;
        return locate(name, line.section(QLatin1Char(' '), 2, 2), &rect, &window);
    }
    // The other commands wait for the operation before them to end: while one runs, its modal
    // window is up.
    return QApplication::activeModalWidget() == nullptr;
}

bool TScriptedRun::where(const QString& name, const QString& row)
{
    QRect rect;
    QWidget* window = nullptr;
    if (!locate(name, row, &rect, &window))
        return false;
    // Entry: "where", the name (plus the row if given), the window title, then x, y, width and
    // height.
    writeLog({QStringLiteral("where"), row.isEmpty() ? name : name + QLatin1Char(' ') + row,
              window->windowTitle(),
              QStringLiteral("%1 %2 %3 %4")
                  .arg(rect.x())
                  .arg(rect.y())
                  .arg(rect.width())
                  .arg(rect.height())});
    return true;
}

bool TScriptedRun::runCommand(const QString& line)
{
    const QString verb = line.section(QLatin1Char(' '), 0, 0);
    const QString name = line.section(QLatin1Char(' '), 1, 1);
    if (verb == QLatin1String("wait"))
        return true;
    if (verb == QLatin1String("log")) {
        // The logged text is everything after the verb.
        writeLog({QStringLiteral("log"), line.section(QLatin1Char(' '), 1)});
        return true;
    }
    if (verb == QLatin1String("title")) {
        writeLog({QStringLiteral("title"), m_main->windowTitle()});
        return true;
    }
    if (verb == QLatin1String("close")) {
        m_main->close();
        return true;
    }
    if (verb == QLatin1String("do")) {
        // The action is looked up by object name among the main window's children, whether or not
        // it is shown.
        auto* action = m_main->findChild<QAction*>(name);
        if (!action || !action->isEnabled())
            return false;
        action->trigger();
        return true;
    }
    if (verb == QLatin1String("set")) {
        // The plain-text editor is tried first. The text is everything after the name, and it
        // replaces the old contents.
        if (auto* memo = visibleWidget<QPlainTextEdit>(name)) {
            memo->clear();
            memo->insertPlainText(line.section(QLatin1Char(' '), 2));
            return true;
        }
        auto* edit = visibleWidget<QLineEdit>(name);
        if (!edit)
            return false;
        edit->clear();
        edit->insert(line.section(QLatin1Char(' '), 2));
        return true;
    }
    if (verb == QLatin1String("click")) {
        auto* button = visibleWidget<QAbstractButton>(name);
        if (!button || !button->isEnabled())
            return false;
        button->click();
        return true;
    }
    if (verb == QLatin1String("where"))
        return where(name, line.section(QLatin1Char(' '), 2, 2));
    // Any unknown verb counts as a failed command and is logged.
    return false;
}

} // namespace nodiplan
