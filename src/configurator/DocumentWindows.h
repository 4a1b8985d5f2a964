#pragma once

#include "DeviceProgress.h"

#include <QPointer>

class TConfiguratorDocument;
class TfrmProgress;
class TfrmTerminal;
class TMsgsList;

// The progress window as the document's device operations drive it: every step of an operation
// goes to the window as well, the window's Cancel raises the operation's flag, and its error
// callback shows the link's text and records exit code 4.
class TProgressWindowLink : public TDeviceProgress
{
public:
    explicit TProgressWindowLink(TfrmProgress& form);

    void SetOperation(int operation) override;
    void SetPhase(int phase) override;
    void SetMaximum(int maximum) override;
    void Show() override;
    void Close() override;
    void StepProgress() override;
    void ShowTransferError(const QString& text) override;
    void Cancel() override;

private:
    QPointer<TfrmProgress> m_form;
};

// Connects the document to the windows that show its operations: the progress window (the link
// must outlive the document's use of it), the journal grid, which shows every message the
// document adds, and the terminal, which gets the link's trace lines. None of them is owned.
void AttachWindows(TConfiguratorDocument& document, TProgressWindowLink* progress,
                   TMsgsList* journal, TfrmTerminal* terminal);
