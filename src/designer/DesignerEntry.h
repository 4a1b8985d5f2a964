#pragma once

// The designer's entry, from the lock against a second copy to the clean-up: the windows, the
// document (TDesignerDocument, with the program-wide objects of the model) and the companions.

#include <functional>
#include <memory>

class Prompts;

namespace nodiplan {

class TfrmMain;

namespace DesignerEntry {

// Exit codes.
inline constexpr int Done = 0;
// The lock file could not be taken: another designer runs from this folder or from this
// program folder, or the folder is write-protected.
inline constexpr int Locked = 1;
// The start failed after the lock (a companion that could not be written out, a working folder
// left by a crash that could neither be recovered nor renamed aside).
inline constexpr int StartFailed = 2;

// Runs the designer in the application that the caller has made (the program folder is
// Paths::programFolder()): the lock, the title, the windows, the document, the companions, the
// crash recovery or a new project, the message loop and the clean-up. `prompts`, when given,
// answers the boxes and dialogs in place of the Qt service. `started`, when given, is called with
// the main window once the start is complete, before the message loop.
int Run(Prompts* prompts = nullptr, const std::function<void(TfrmMain&)>& started = {});

} // namespace DesignerEntry

} // namespace nodiplan
