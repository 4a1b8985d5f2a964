#pragma once

#include "ProgressState.h"
#include "ProgressWindow.h"

#include <memory>

class QLabel;
class TProcessCtrl;

namespace nodiconf {

namespace Ui {
class TfrmProgress;
}

// The configurator's progress window of a device operation: it shows a progress state (the
// operation's picture, its phase in the caption, a bar with a percentage) and its Cancel button
// cancels the state's run. It keeps nothing of its own: the document's operations drive the
// state (DeviceProgress numbers their operations and phases), and the window follows its
// signals (TProgressWindow); without a state given it shows one of its own.
//
// While a run goes the window is shown and application-modal: the other windows repaint but take
// no input, so no second device command can start inside the first and nothing the operation
// uses can go away under it. Cancel only raises the run's cancel flag; the window, and with it
// the block on the other windows, stays until the operation has unwound and finishes the run.
// Until then it refuses every other close.
class TfrmProgress : public TProgressWindow
{
    Q_OBJECT

public:
    // The main window (not owned) is the one the window is centred over. The run context (not
    // owned; none: an interactive run) decides the error box of the window's own state.
    explicit TfrmProgress(QWidget* mainWindow = nullptr, TProcessCtrl* processCtrl = nullptr);
    ~TfrmProgress() override;

    // The state shown (not owned; it outlives its use here); none: the window's own.
    void SetState(TProgressState* state) { ShowState(state); }
    TProgressState& State() const { return ProgressState(); }

    // The picture of an operation, or none.
    QLabel* OperationImage(quint8 operation) const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showOperation() override;

private:
    std::unique_ptr<Ui::TfrmProgress> ui;
};

} // namespace nodiconf
