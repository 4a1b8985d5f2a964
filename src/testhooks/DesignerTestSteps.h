#pragma once

// The designer's steps of the test script (TestScript.h): every box and file dialog is answered
// from the script and reported, and the script's commands are given to the main window once the
// message loop runs.
//
// Settings:
//   answer confirm yes|no             the next Yes/No question
//   answer ask yes|no|cancel          the next Yes/No/Cancel question
//   answer open [FILE]                the next open dialog (no file: cancelled)
//   answer save [FILE]                the next save dialog
// Commands:
//   do NAME                           triggers the main window's action of that object name
//   set NAME TEXT                     types the text into the visible edit of that name (the
//                                     edit's validator decides what it takes), or puts it into
//                                     the visible multi-line edit of that name
//   click NAME                        clicks the visible, enabled button of that name
//   where NAME [ROW]                  reports "where", the step's text, the caption of the
//                                     window it is in and the rectangle ("x y width height") in
//                                     that window's client area of the visible widget of that
//                                     name, or of the ROW-th shown row (from 0) of that item
//                                     view, so that a test on a desktop knows where to point
//   title                             reports "title" and the main window's caption
//   close                             closes the main window
// "set", "click" and "where" wait for their window to show, the other commands for the modal window
// of the operation before them to go. What "do" and "click" start runs from the message loop, so
// that the next command can answer the modal window it opens.
// Reported: every box and dialog, as its kind ("confirm", "ask", "error", "open"...), its caption
// and its text.

#include "Prompts.h"
#include "TestScript.h"

#include <memory>

namespace nodiplan {

class TfrmMain;

class TDesignerTestSteps
{
public:
    // None when the environment gives no script. The script is taken out of the environment:
    // the companions that the designer starts are not driven by it.
    static std::unique_ptr<TDesignerTestSteps> FromEnvironment();

    explicit TDesignerTestSteps(const QString& script, std::FILE* out = stdout);

    // The prompts service that answers from the script.
    Prompts* ScriptPrompts() { return &m_prompts; }
    // Runs the commands once the message loop runs.
    void Start(TfrmMain* mainForm);

private:
    TTestScript m_script;
    ScriptedPrompts m_prompts;
    TfrmMain* m_main = nullptr;
};

} // namespace nodiplan
