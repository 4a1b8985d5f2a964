#pragma once

// A scripted run of the designer, for the tests that start it as a program: when the environment
// variable NODI_TEST_SCRIPT names a script file, every box and file dialog is answered from the
// script and written, one line each, to the file beside it ("<script>.log"), and the script's
// commands are run one after the other once the message loop runs. Users never set it.
//
// Script lines (UTF-8; blank lines and lines beginning with "#" are skipped):
//   answer confirm yes|no             the next Yes/No question
//   answer ask yes|no|cancel          the next Yes/No/Cancel question
//   answer open [FILE]                the next open dialog (no file: cancelled)
//   answer save [FILE]                the next save dialog
//   do NAME                           triggers the main window's action of that object name
//   set NAME TEXT                     types the text into the visible edit of that name (the
//                                     edit's validator decides what it takes), or puts it into
//                                     the visible multi-line edit of that name
//   click NAME                        clicks the visible, enabled button of that name
// "set", "click" and "where" wait up to ten seconds for their window to show, "wait" for its
// file whatever window is up, the other commands for the modal window of the operation before
// them to go.
//   where NAME [ROW]                  writes "where", the name (and row), the caption of the
//                                     window it is in and the rectangle ("x y width height") in
//                                     that window's client area of the visible widget of that
//                                     name, or of the ROW-th shown row (from 0) of that item
//                                     view, so that a test on a desktop knows where to point
//   wait FILE                         waits until the file exists
//   log TEXT                          writes "log<TAB>TEXT" to the log
//   title                             writes "title<TAB>" and the main window's caption
//   close                             closes the main window
// Log lines: the prompt's kind, its caption and its text, separated by tabs.

#include "Prompts.h"

#include <QObject>
#include <QStringList>
#include <memory>

namespace nodiplan {

class TfrmMain;

class TScriptedRun : public QObject
{
    Q_OBJECT

public:
    // None when the environment names no script.
    static std::unique_ptr<TScriptedRun> FromEnvironment();

    // The prompts service that answers from the script.
    Prompts* ScriptPrompts() { return &m_prompts; }
    // Runs the commands once the message loop runs.
    void Start(TfrmMain* mainForm);

private:
    explicit TScriptedRun(const QString& scriptFile);
    void writeLog(const QStringList& fields);
    void next();
    bool ready(const QString& line) const;
    bool runCommand(const QString& line);
    bool where(const QString& name, const QString& row);

    ScriptedPrompts m_prompts;
    QString m_logFile;
    QStringList m_commands;
    TfrmMain* m_main = nullptr;
    int m_retries = 0;
};

} // namespace nodiplan
