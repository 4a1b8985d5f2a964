#include "DocumentWindows.h"

#include "ConfiguratorDocument.h"
#include "untMsgsList.h"
#include "untProgress.h"
#include "untTerminal.h"

void AttachWindows(TConfiguratorDocument& document, TfrmProgress* progress, TMsgsList* journal,
                   TfrmTerminal* terminal)
{
    if (progress)
        progress->SetState(&document.Progress());
    document.TraceLines = terminal;
    if (journal)
        document.OnMessage = [journal](const TJournalEntry& m) {
            journal->AddMessage(m.Kind, m.Node, m.MessageText, m.ObjectText);
        };
    else
        document.OnMessage = nullptr;
}
