#pragma once

class QObject;
class TfrmTerminal;
class TMsgsList;

namespace nodiconf {

class TConfiguratorDocument;
class TfrmProgress;

// Connects the document to the windows that show its operations: the progress window shows the
// document's progress state, the journal grid shows every message the document adds, and the
// terminal gets the link's trace lines. None of them is owned; none is allowed (the progress
// window then shows a state of its own again).
void AttachWindows(TConfiguratorDocument& document, TfrmProgress* progress, TMsgsList* journal,
                   TfrmTerminal* terminal);

// Shows the boxes the run wants the user to see: the error boxes of the document's run context
// (TProcessCtrl::ErrorBoxWanted: the document, the formula engine and the catalogue; over no
// window) and the port error of the document's link (the task-bar button flashes, then the box).
// Made once per run, by what lives as long as the run (the receiver; none: the document). The
// progress window shows the box of a failed request itself.
void ShowRunBoxes(TConfiguratorDocument& document, QObject* receiver = nullptr);

} // namespace nodiconf
