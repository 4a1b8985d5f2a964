#pragma once

// The configurator's steps of the test script (TestScript.h), for the tests that start it as a
// program: the designer's launcher tests and the end-to-end test see what an editor start
// received and did, and what a batch run does when its user cancels it.
//
// An interactive start runs the script's commands once the window shows:
//   focus SECTION  focuses the parameter of that node-file section ("2001", "2001sub1")
//   enter TEXT     types the text into the value editor and presses Enter
//   do NAME        triggers the window's command of that object name ("mnuMain_WriteCurrent")
//   where NAME     reports "where", the name and the rectangle ("x y width height") of the
//                  visible widget of that name in the window's client area
// then reports the window's caption, the root of its tree and its port ("caption", "root",
// "port"), every line of its message journal ("message", the text, the parameter), then "done",
// and closes the window; with the setting "stay" it reports "ready" instead and the window stays
// open for the keys and the mouse of a test on a desktop. Any script makes such a run, one with no
// step of the configurator's (a journal reader's) too. A batch run takes one setting:
//   cancel [STEP]  presses the progress window's Cancel as soon as it can be pressed (once the
//                  operation has reached step STEP), as a user would while the device is asked

#include <cstdio>

class QString;

namespace nodiconf {

class TfrmMain;
class TfrmProgress;

namespace ConfiguratorTestSteps {

// Drives the configurator's windows by the script.
void Install(const QString& script, bool batch, TfrmMain& window, TfrmProgress& progress,
             std::FILE* out = stdout);
// A batch start, which makes no main window: the script's settings drive its progress window.
void InstallBatch(const QString& script, TfrmProgress& progress, std::FILE* out = stdout);

} // namespace ConfiguratorTestSteps

} // namespace nodiconf
