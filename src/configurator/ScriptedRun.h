#pragma once

// A run of the configurator's window scripted from outside, for the tests that start it as a
// program (the designer's launcher tests and the end-to-end test). The program takes the script
// from the environment variable NODI_TEST_SCRIPT; users never set it.
//
// The script: items separated by ";", run in order once the window shows:
//   focus=SECTION  focuses the parameter of that node-file section ("2001", "2001sub1")
//   set=TEXT       types the text into the value editor and presses Enter
//   do=NAME        triggers the window's command of that object name ("mnuMain_WriteCurrent")
//   where=NAME     reports where the visible widget of that name is: "where", the name and its
//                  rectangle in the window's client area ("x y width height")
//   stay           the window stays open for the keys and the mouse of a test on a desktop: it
//                  reports "ready" after the other steps, and nothing more
// Other items are left alone, so any script (a journal reader's too) makes a run that only
// reports. Then the window reports its caption, the root of its tree and its port ("caption",
// "root", "port"), every line of its message journal ("message", the text, the parameter), each
// field after a tab, one line each, then "done", and closes.

#include <QStringList>
#include <cstdio>

namespace nodiconf {

class TfrmMain;

namespace ScriptedRun {

// The steps of a script, in order, as (key, value) pairs; items of other keys are left out.
QList<QPair<QString, QString>> Steps(const QString& script);

// Runs the script's steps in the window, writes the report to `out` and closes the window
// (with "stay" in the script: writes "ready" and leaves it open). A step that cannot be done (no
// such section, command, editor or widget) is reported as "error<TAB>step" and the rest still
// run.
void RunAndClose(TfrmMain& window, const QString& script, std::FILE* out = stdout);

} // namespace ScriptedRun

} // namespace nodiconf
