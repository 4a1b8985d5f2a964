/*
 * Runs a test script against the main window and writes a tab-separated report. Steps splits the
 * script into known (key, value) pairs; RunAndClose runs each through runStep, which finds widgets
 * and actions by object name. Every report line is flushed as soon as it is written. A step that
 * fails adds an error line, and the run goes on. At the end the window either stays open or writes
 * its final state and closes.
 */
#include "ScriptedRun.h"

#include "ConfiguratorDocument.h"
#include "SerialPort.h"
#include "untDictionary.h"
#include "untIndex.h"
#include "untMain.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTreeView>

namespace nodiconf {

namespace ScriptedRun {

namespace {

void line(std::FILE* out, const QStringList& fields)
{
    // Flushed after every line, so a program reading the output gets each line without waiting for
    // the run to end.
    std::fputs(fields.join(QLatin1Char('\t')).toUtf8().constData(), out);
    std::fputc('\n', out);
    std::fflush(out);
}

// The tree node of a node-file section name; invalid when the file has no such entry.
QModelIndex sectionNode(const TConfiguratorDocument& doc, const QString& section)
{
    // Four hex digits with an optional "sub" and a decimal number. For "2001sub1" the index is
    // 0x2001 and the sub-index is 1.
    static const QRegularExpression form(QStringLiteral("^([0-9A-Fa-f]{4})(?:sub(\\d+))?$"));
    const QRegularExpressionMatch m = form.match(section);
    if (!m.hasMatch())
        return {};
    TIndex* object = doc.Dictionary().FindIndex(quint16(m.captured(1).toUInt(nullptr, 16)));
    if (!object)
        return {};
    if (m.captured(2).isEmpty())
        return doc.FindElementNode(object);
    const int sub = m.captured(2).toInt();
    // The sub-entry is matched by its SubIndex value, not by its position in the object.
    for (int i = 0; i < object->SubCount(); ++i)
        if (object->GetSub(i)->SubIndex == sub)
            return doc.FindElementNode(object->GetSub(i));
    return {};
}

bool runStep(TfrmMain& window, const QString& key, const QString& value, std::FILE* out)
{
    if (key == QLatin1String("focus")) {
        const QModelIndex node = sectionNode(*window.Document(), value);
        auto* tree = window.findChild<QTreeView*>(QStringLiteral("vtvDictionary"));
        if (!node.isValid() || !tree)
            return false;
        tree->setCurrentIndex(node);
        // The step succeeds only if the document's focused node follows the tree's current index.
        return window.Document()->FocusedNode() == node;
    }
    if (key == QLatin1String("set")) {
        auto* edit = window.findChild<QLineEdit*>(QStringLiteral("edtParameterValue"));
        // A hidden or disabled editor fails the step instead of taking text the user could not
        // type.
        if (!edit || !edit->isVisible() || !edit->isEnabled())
            return false;
        // Typed as the user types it: the editor's validator decides what it takes, and Enter
        // takes the value over and checks it.
        edit->setFocus();
        // Selecting all first makes the insert replace the old text.
        edit->selectAll();
        edit->insert(value);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(edit, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(edit, &release);
        return true;
    }
    if (key == QLatin1String("where")) {
        QWidget* widget = window.findChild<QWidget*>(value);
        if (!widget || !widget->isVisible())
            return false;
        // The rectangle is in the window's coordinates, not the widget's parent's.
        const QRect r(widget->mapTo(&window, QPoint(0, 0)), widget->size());
        line(out,
             {QStringLiteral("where"), value,
              QStringLiteral("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())});
        return true;
    }
    // Any other key is a command: Steps lets only "do" get this far, since "stay" is handled by
    // RunAndClose. A disabled action fails, as a user could not trigger it either.
    auto* action = window.findChild<QAction*>(value);
    if (!action || !action->isEnabled())
        return false;
    action->trigger();
    return true;
}

} // namespace

QList<QPair<QString, QString>> Steps(const QString& script)
{
    QList<QPair<QString, QString>> steps;
    // The key is what comes before the first "=", and the value is everything after it, untrimmed,
    // so a value may itself contain "=".
    for (const QString& item : script.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString key = item.section(QLatin1Char('='), 0, 0).trimmed();
        if (key == QLatin1String("focus") || key == QLatin1String("set") ||
            key == QLatin1String("do") || key == QLatin1String("where") ||
            key == QLatin1String("stay"))
            steps.append({key, item.section(QLatin1Char('='), 1)});
    }
    return steps;
}

void RunAndClose(TfrmMain& window, const QString& script, std::FILE* out)
{
    bool stay = false;
    for (const auto& [key, value] : Steps(script)) {
        // A "stay" anywhere in the script only takes effect after all the other steps have run.
        if (key == QLatin1String("stay"))
            stay = true;
        else if (!runStep(window, key, value, out))
            line(out, {QStringLiteral("error"), key + QLatin1Char('=') + value});
    }
    if (stay) {
        line(out, {QStringLiteral("ready")});
        return;
    }
    line(out, {QStringLiteral("caption"), window.windowTitle()});
    // The root is the display text of the tree's first top-level node.
    line(out, {QStringLiteral("root"), window.Document()->Tree().index(0, 0).data().toString()});
    line(out, {QStringLiteral("port"), window.VaComm()->deviceName()});
    for (const TJournalEntry& m : window.Document()->Messages())
        line(out, {QStringLiteral("message"), m.MessageText, m.ObjectText});
    line(out, {QStringLiteral("done")});
    window.close();
}

} // namespace ScriptedRun

} // namespace nodiconf
