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
// Cancel raises the operation's flag, enables the main window and closes.

#include "JournalProgressState.h"

#include <QDialog>
#include <QPointer>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;

namespace nodilog {

namespace Ui {
class TfrmProgress;
}

class TfrmProgress : public QDialog
{
    Q_OBJECT

public:
    // The main window (not owned) is disabled while the window is shown and is the one whose
    // task-bar button an error flashes. Without a run-mode object the program's one is asked.
    explicit TfrmProgress(QWidget* mainWindow = nullptr, TProcessCtrl* processCtrl = nullptr);
    ~TfrmProgress() override;

    TJournalProgressState& State() const { return *m_state; }
    // Shows another state (not owned; none: the window's own again). A state that is destroyed
    // first leaves the window its own.
    void SetState(TJournalProgressState* state);

    // The state's operations under their names of the window.
    void SetOperation(int operation) { m_state->SetOperation(operation); }
    // The request runner's progress callback.
    void StepIt() { m_state->Step(); }
    // The request runner's error callback.
    void ShowTransferError(const QString& text) { m_state->ShowTransferError(text); }

    QProgressBar* prbProgress() const;
    QLabel* lblPercent() const;
    QPushButton* btnCancel() const;
    QLabel* imgReadCur() const;
    QLabel* imgReadAll() const;

public slots:
    void btnCancelClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Esc presses Cancel when it is enabled.
    void reject() override;

private:
    void showOperation();
    void showPosition();
    void runStarted();
    void runFinished();
    // Stops showing the state.
    void detachState();
    void FormShow();
    void FormClose();

    std::unique_ptr<Ui::TfrmProgress> ui;
    TJournalProgressState m_ownState;
    TJournalProgressState* m_state = nullptr;
    QPointer<QWidget> m_mainWindow;
};

} // namespace nodilog
