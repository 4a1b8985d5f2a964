#pragma once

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

} // namespace nodiconf
