#include "DocumentWindows.h"

#include "ConfiguratorDocument.h"
#include "PortErrorBox.h"
#include "Prompts.h"
#include "untDataTransfer.h"
#include "untMsgsList.h"
#include "untProcessCtrl.h"
#include "untProgress.h"
#include "untTerminal.h"

#include <memory>

namespace nodiconf {

void AttachWindows(TConfiguratorDocument& document, TfrmProgress* progress, TMsgsList* journal,
                   TfrmTerminal* terminal)
{
    if (progress)
        progress->SetState(&document.Progress());
    document.SetTraceLines(terminal);
    // One journal at a time shows the document's messages; its connection lives in a child of
    // the document that the next attach replaces.
    const QString linkName = QStringLiteral("journalLink");
    delete document.findChild<QObject*>(linkName, Qt::FindDirectChildrenOnly);
    if (!journal)
        return;
    auto* link = new QObject(&document);
    link->setObjectName(linkName);
    QObject::connect(&document, &TConfiguratorDocument::MessagesAdded, link,
                     [journal](const QList<TJournalEntry>& entries) {
                         journal->BeginUpdate();
                         for (const TJournalEntry& m : entries)
                             journal->AddMessage(m.Kind, m.Node, m.MessageText, m.ObjectText);
                         journal->EndUpdate();
                     });
    // The lines of an operation come in parts: one update for all of them, so that the journal
    // moves to its newest line once, at the end. Only an update this link began is ended by it.
    auto running = std::make_shared<int>(0);
    QObject::connect(&document, &TConfiguratorDocument::MessageBatchRunning, link,
                     [journal, running](bool on) {
                         if (on) {
                             ++*running;
                             journal->BeginUpdate();
                         } else if (*running > 0) {
                             --*running;
                             journal->EndUpdate();
                         }
                     });
}

void ShowRunBoxes(TConfiguratorDocument& document, QObject* receiver)
{
    if (!receiver)
        receiver = &document;
    QObject::connect(document.RunContext(), &TProcessCtrl::ErrorBoxWanted, receiver,
                     [](const QString& text) { Prompts::instance().error(nullptr, text); });
    ShowPortErrorBoxes(*document.Transfer().Connection(), receiver);
}

} // namespace nodiconf
