#pragma once

// The journal reader's progress window: which of its four operations runs (caption and picture),
// a bar with a percentage and a Cancel button. It shows a TJournalProgressState, which holds the
// progress and error callbacks that the request runner calls.
//
// The window shows a state of its own until it is given the document's (SetState). A caller gives
// the state its operation, the bar's maximum and a cancel flag of its own
// (TJournalProgressState::Begin) and starts it, or shows the window, which starts it; the window
// shows itself without blocking while the state runs, and the main window is disabled meanwhile.
// The caller finishes the run (or closes the window) at the end of its work, or Cancel does:
// Cancel raises the operation's flag, enables the main window and closes. What it shares with the
// other programs' progress windows is TProgressWindow's.

#include "JournalProgressState.h"
#include "ProgressWindow.h"

#include <memory>

class QLabel;

namespace nodilog {

namespace Ui {
class TfrmProgress;
}

class TfrmProgress : public TProgressWindow
{
    Q_OBJECT

public:
    // The main window (not owned) is disabled while the window is shown and is the one whose
    // task-bar button an error flashes. The run context (not owned; none: an interactive run)
    // decides the error box of the window's own state.
    explicit TfrmProgress(QWidget* mainWindow = nullptr, TProcessCtrl* processCtrl = nullptr);
    ~TfrmProgress() override;

    TJournalProgressState& State() const
    {
        return static_cast<TJournalProgressState&>(ProgressState());
    }
    // Shows another state (not owned; none: the window's own again). A state that is destroyed
    // first leaves the window its own.
    void SetState(TJournalProgressState* state) { ShowState(state); }

    // The state's operations under their names of the window.
    void SetOperation(int operation) { State().SetOperation(operation); }
    // The request runner's progress callback.
    void StepIt() { State().Step(); }
    // The request runner's error callback.
    void ShowTransferError(const QString& text) { State().ShowTransferError(text); }

    QLabel* imgReadCur() const;
    QLabel* imgReadAll() const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showOperation() override;

private:
    void FormShow();
    void FormClose();

    std::unique_ptr<Ui::TfrmProgress> ui;
};

} // namespace nodilog
