/*
 * Connects the configurator's windows to the test script. Install either hands a batch start to
 * InstallBatch or builds one TTestScript parented to the main window. InstallBatch registers only
 * the "cancel" setting and never calls Start, so a batch run takes settings but runs no commands.
 * An interactive start registers "stay" and the four window commands, takes the settings, then
 * starts the commands. On Finished it either reports "ready" or reports the window's state and
 * closes the window. A command that returns false is reported by the script as "failed".
 */
#include "ConfiguratorTestSteps.h"

#include "ConfiguratorDocument.h"
#include "SerialPort.h"
#include "TestScript.h"
#include "untDictionary.h"
#include "untIndex.h"
#include "untMain.h"
#include "untProgress.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeView>

#include <memory>

namespace nodiconf {

namespace ConfiguratorTestSteps {

namespace {

// The tree node of a node-file section name; invalid when the file has no such entry.
QModelIndex sectionNode(const TConfiguratorDocument& doc, const QString& section)
{
    // Four hex digits for the object, then optionally a lowercase "sub" and a decimal sub-index.
    // For "2001sub1", capture 1 is "2001" and capture 2 is "1". Text such as "2001SUB1" or "20011"
    // does not match and gives an invalid index.
    static const QRegularExpression form(QStringLiteral("^([0-9A-Fa-f]{4})(?:sub(\\d+))?$"));
    const QRegularExpressionMatch m = form.match(section);
    if (!m.hasMatch())
        return {};
    // Base 16, and at most four digits, so the value always fits a quint16: "2001" gives 0x2001.
    TIndex* object = doc.Dictionary().FindIndex(quint16(m.captured(1).toUInt(nullptr, 16)));
    if (!object)
        return {};
    // Without a sub part, the section names the object's own node.
    if (m.captured(2).isEmpty())
        return doc.FindElementNode(object);
    const int sub = m.captured(2).toInt();
    // The match is on each sub's SubIndex value, not on its position i in the object's list.
    for (int i = 0; i < object->SubCount(); ++i)
        if (object->GetSub(i)->SubIndex == sub)
            return doc.FindElementNode(object->GetSub(i));
    // The object has no sub with that number.
    return {};
}

void addCommands(TTestScript& script, TfrmMain& window)
{
    // Fails when the section is unknown or the dictionary tree cannot be found.
    script.AddCommand(QStringLiteral("focus"), [&window](const TTestStep& step) {
        const QModelIndex node = sectionNode(*window.Document(), step.Text);
        auto* tree = window.findChild<QTreeView*>(QStringLiteral("vtvDictionary"));
        if (!node.isValid() || !tree)
            return false;
        tree->setCurrentIndex(node);
        // Succeeds only if the document's focused node is that node right after the tree's current
        // index changed, so the step checks that the selection reached the document.
        return window.Document()->FocusedNode() == node;
    });
    script.AddCommand(QStringLiteral("enter"), [&window](const TTestStep& step) {
        auto* edit = window.findChild<QLineEdit*>(QStringLiteral("edtParameterValue"));
        // A hidden or disabled editor fails the step instead of taking text it would not take from
        // a user.
        if (!edit || !edit->isVisible() || !edit->isEnabled())
            return false;
        // Typed as the user types it: the editor's validator decides what it takes, and Enter
        // takes the value over and checks it.
        edit->setFocus();
        // Selecting everything first makes the insert replace the whole current value, and
        // QLineEdit::insert passes the text through the editor's validator.
        edit->selectAll();
        edit->insert(step.Text);
        // Both key events are delivered synchronously with sendEvent. The step returns true once
        // they are sent, and whether the value was taken is not checked here.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(edit, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(edit, &release);
        return true;
    });
    script.AddCommand(QStringLiteral("where"), [&window, &script](const TTestStep& step) {
        QWidget* widget = window.findChild<QWidget*>(step.Text);
        if (!widget || !widget->isVisible())
            return false;
        // The widget's origin mapped into the window, with its own size. A widget whose top left
        // sits at 15,25 in the window and is 80 by 20 reports "15 25 80 20".
        const QRect r(widget->mapTo(&window, QPoint(0, 0)), widget->size());
        script.Report(
            {QStringLiteral("where"), step.Text,
             QStringLiteral("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())});
        return true;
    });
    // The device commands run to their end inside the trigger.
    script.AddCommand(QStringLiteral("do"), [&window](const TTestStep& step) {
        // Only the first word names the action, and the rest of the text is ignored.
        auto* action = window.findChild<QAction*>(step.Word(0));
        if (!action || !action->isEnabled())
            return false;
        action->trigger();
        return true;
    });
}

// Writes caption, root, port, each journal line and "done", in that order, and closes the window
// only after "done" is written.
void reportAndClose(TTestScript& script, TfrmMain& window)
{
    script.Report({QStringLiteral("caption"), window.windowTitle()});
    script.Report(
        {QStringLiteral("root"), window.Document()->Tree().index(0, 0).data().toString()});
    script.Report({QStringLiteral("port"), window.VaComm()->deviceName()});
    for (const TJournalEntry& m : window.Document()->Messages())
        script.Report({QStringLiteral("message"), m.MessageText, m.ObjectText});
    script.Report({QStringLiteral("done")});
    window.close();
}

// Presses the progress window's Cancel once it can be pressed and the operation has come to the
// step.
void cancelAt(TfrmProgress& progress, int step)
{
    // Parented to the progress window, so the timer is destroyed with it. It polls every 5 ms
    // until it presses Cancel.
    auto* poll = new QTimer(&progress);
    QObject::connect(poll, &QTimer::timeout, &progress, [&progress, poll, step] {
        // Keeps polling while the window is hidden, Cancel is disabled or the position is below
        // the step. With step 3, positions 0 to 2 wait and position 3 presses.
        if (!progress.isVisible() || !progress.btnCancel()->isEnabled() ||
            progress.State().Position() < step)
            return;
        // Stopped before the click, so Cancel is pressed once.
        poll->stop();
        progress.btnCancel()->click();
    });
    poll->start(5);
}

} // namespace

void InstallBatch(const QString& script, TfrmProgress& progress, std::FILE* out)
{
    // Parented to the progress window, because a batch start has no main window.
    auto* run = new TTestScript(script, out, &progress);
    run->AddSetting(QStringLiteral("cancel"), [&progress](const TTestStep& step) {
        bool number = true;
        // Empty text gives 0, which is the first step. Text that is not a number fails the setting
        // and arms no timer.
        const int at = step.Text.isEmpty() ? 0 : step.Text.toInt(&number);
        if (!number)
            return false;
        cancelAt(progress, at);
        return true;
    });
    run->TakeSettings();
}

void Install(const QString& script, bool batch, TfrmMain& window, TfrmProgress& progress,
             std::FILE* out)
{
    if (batch) {
        InstallBatch(script, progress, out);
        return;
    }
    // Parented to the main window.
    auto* run = new TTestScript(script, out, &window);
    // "stay": the window stays open for the keys and the mouse of a test on a desktop.
    auto stay = std::make_shared<bool>(false);
    run->AddSetting(QStringLiteral("stay"), [stay](const TTestStep&) {
        *stay = true;
        return true;
    });
    addCommands(*run, window);
    // Taken before Start, so "stay" is known by the time Finished arrives.
    run->TakeSettings();
    QObject::connect(run, &TTestScript::Finished, &window, [run, &window, stay] {
        if (*stay)
            run->Report({QStringLiteral("ready")});
        else
            reportAndClose(*run, window);
    });
    run->Start();
}

} // namespace ConfiguratorTestSteps

} // namespace nodiconf
