#include "DocumentWindows.h"

#include "ConfiguratorDocument.h"
#include "TMultiGrid.h"
#include "untMsgsList.h"
#include "untProgress.h"
#include "untTerminal.h"

#include <QAbstractItemView>
#include <QProgressBar>

TProgressWindowLink::TProgressWindowLink(TfrmProgress& form) : m_form(&form) {}

void TProgressWindowLink::SetOperation(int operation)
{
    TDeviceProgress::SetOperation(operation);
    if (m_form)
        m_form->SetOperation(quint8(operation));
}

void TProgressWindowLink::SetPhase(int phase)
{
    TDeviceProgress::SetPhase(phase);
    if (m_form)
        m_form->SetPhase(quint8(phase));
}

void TProgressWindowLink::SetMaximum(int maximum)
{
    TDeviceProgress::SetMaximum(maximum);
    if (m_form)
        m_form->prbProgress()->setMaximum(maximum);
}

void TProgressWindowLink::Show()
{
    TDeviceProgress::Show();
    if (!m_form)
        return;
    m_form->CancelFlag = CancelFlag;
    m_form->show();
}

void TProgressWindowLink::Close()
{
    TDeviceProgress::Close();
    if (m_form)
        m_form->FinishOperation();
}

void TProgressWindowLink::StepProgress()
{
    TDeviceProgress::StepProgress();
    if (m_form)
        m_form->StepProgress();
}

void TProgressWindowLink::ShowTransferError(const QString& text)
{
    if (m_form)
        m_form->ShowTransferError(text);
    else
        TDeviceProgress::ShowTransferError(text);
}

void TProgressWindowLink::Cancel()
{
    if (m_form && m_form->IsRunning())
        m_form->btnCancelClick();
    else
        TDeviceProgress::Cancel();
}

void AttachWindows(TConfiguratorDocument& document, TProgressWindowLink* progress,
                   TMsgsList* journal, TfrmTerminal* terminal)
{
    document.SetProgress(progress);
    if (progress)
        progress->SetRunContext(document.RunContext());
    document.TraceLines = terminal;
    if (journal)
        document.OnMessage = [journal](const TJournalEntry& m) {
            journal->AddMessage(m.Kind, m.Node, m.MessageText, m.ObjectText);
        };
    else
        document.OnMessage = nullptr;
}
