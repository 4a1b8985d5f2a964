#pragma once

// The designer's device-operation window, for the batch read and write of nodes and the topology
// read: a time-stamped log that can be saved as a text file, a status line, the operation's
// picture with a bar and its percentage, and Cancel, which raises the running operation's cancel
// flag. It shows a device operation's progress state (the document's): it shows itself when a run
// begins and stays open after the run until the user closes it.
//
// While it is shown it is application-modal: the other windows repaint but take no input. What it
// shares with the other progress windows is TProgressWindow's.

#include "DesignerProgressState.h"
#include "ProgressWindow.h"

#include <memory>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace nodiplan {

namespace Ui {
class TfrmProgress;
}

class TfrmProgress : public TProgressWindow
{
    Q_OBJECT

public:
    // Operations.
    static constexpr quint8 opReadSystem = TDesignerProgressState::opReadSystem;
    static constexpr quint8 opWriteSystem = TDesignerProgressState::opWriteSystem;
    static constexpr quint8 opReadSelected = TDesignerProgressState::opReadSelected;
    static constexpr quint8 opWriteSelected = TDesignerProgressState::opWriteSelected;

    explicit TfrmProgress(QWidget* parent = nullptr);
    ~TfrmProgress() override;

    // The state shown (not owned; one destroyed first leaves the window its own); none: the
    // window's own.
    void SetState(TDesignerProgressState* state);

    // What an operation does through the state.
    // Keeps the operation and shows its picture.
    void SetOperation(quint8 operation);
    // The caption of the phase (TDesignerProgressState::SetPhase); the decoding phase paints the
    // full bar and "100%" at once.
    void SetPhase(quint8 phase);
    // The number of steps of the bar.
    void SetMaximum(int steps);
    // One step of the bar, the percentage painted at once; the progress callback of a run.
    void StepIt();
    // The bar at its maximum and "100%", the caption unchanged.
    void FillBar();
    // The error callback of a run: flashes the task-bar button and shows the text in the error
    // box.
    void ShowTransferError(const QString& text);
    // Appends a log line: the time of day in the long time format, then the text (which begins
    // with " - ").
    void AddLogLine(const QString& text);

    // A run begins: its cancel flag (not owned) is the one Cancel raises, Cancel shows in place
    // of Close, and the window is shown (log cleared, bar at its minimum).
    void BeginRun(bool* cancelFlag);
    // The run has ended: the cancel reference is dropped, Close shows and the log may be saved.
    void EndRun();

    // The buttons' handlers.
    void btnSaveLogClick();
    void btnCloseClick();

    quint8 Operation() const { return quint8(State().Operation()); }
    quint8 Phase() const { return quint8(State().Phase()); }
    // The running operation's cancel flag, or none.
    bool* CancelFlag() const { return State().OperationCancelFlag(); }
    // What the window shows.
    TDesignerProgressState& State() const
    {
        return static_cast<TDesignerProgressState&>(ProgressState());
    }
    // 1 while the program shows the window.
    int Tag = 0;

    QPlainTextEdit* memLog() const;
    QLabel* lblCurrent() const;
    QPushButton* btnSaveLog() const;
    QPushButton* btnClose() const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // Esc closes only a window whose run has ended.
    void reject() override;
    void showOperation() override;
    // An empty range is drawn as a bar of one step.
    void showPosition() override;
    // The status line, the log and the run's buttons follow the state too.
    void followState(TProgressState& state) override;

private:
    void FormShow();
    void FormClose();
    void showStatus(const QString& text);
    void runBegun(bool cancellable);
    void runEnded();

    std::unique_ptr<Ui::TfrmProgress> ui;
};

} // namespace nodiplan
