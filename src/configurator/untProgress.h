#pragma once

#include <QDialog>
#include <QPointer>
#include <memory>

namespace Ui {
class TfrmProgress;
}

class QLabel;
class QProgressBar;
class QPushButton;
class TProcessCtrl;

// The configurator's progress window of a device operation: the operation's picture, its phase
// in the caption, a bar with a percentage and a Cancel button; it holds the two callbacks of the
// request runner (progress and error).
//
// While an operation runs the window is application-modal: the other windows repaint but take
// no input, so no second device command can start inside the first and nothing the operation
// uses can go away under it. Cancel only raises the operation's cancel flag; the window, and
// with it the block on the other windows, stays until the operation has unwound and closes it
// (FinishOperation). Until then it refuses every other close.
class TfrmProgress : public QDialog
{
    Q_OBJECT

public:
    // Operations.
    static constexpr quint8 opReadAll = 0;
    static constexpr quint8 opWriteAll = 1;
    static constexpr quint8 opReadSelected = 2;
    static constexpr quint8 opWriteSelected = 3;
    static constexpr quint8 opCompare = 4;
    // Phases.
    static constexpr quint8 phPreparing = 0;
    static constexpr quint8 phExchanging = 1;
    static constexpr quint8 phDecoding = 2;

    // The main window (not owned) is the one whose task-bar button an error flashes. Without a
    // run-mode object the program's one (TProcessCtrl::Instance()) is asked; without either the
    // run counts as interactive and keeps no exit code.
    explicit TfrmProgress(QWidget* mainWindow = nullptr, TProcessCtrl* processCtrl = nullptr);
    ~TfrmProgress() override;

    // Shows the operation's picture (none for an unknown operation).
    void SetOperation(quint8 operation);
    // Caption and Cancel by phase; the decoding phase also fills the bar and shows "100%".
    void SetPhase(quint8 phase);
    // The request runner's progress callback: one step of the bar and its percentage, painted at
    // once.
    void StepProgress();
    // The request runner's error callback: in an interactive run the task-bar button flashes and
    // the error box shows the text; in every run the exit code becomes 4.
    void ShowTransferError(const QString& text);

    // The running operation's end, whichever way it ends: the only close that ends a run.
    void FinishOperation();
    // An operation shows the window and has not finished yet.
    bool IsRunning() const { return Tag == 1; }

    QProgressBar* prbProgress() const;
    QLabel* lblPercent() const;
    QPushButton* btnCancel() const;
    // The picture of an operation, or none.
    QLabel* OperationImage(quint8 operation) const;

    quint8 Operation = opReadAll;
    quint8 Phase = phPreparing;
    // The running operation's cancel flag (not owned); the operation sets it before showing
    // the window.
    bool* CancelFlag = nullptr;
    // 1 from the show of an operation until its end, else 0.
    int Tag = 0;

public slots:
    void btnCancelClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Esc presses Cancel.
    void reject() override;

private:
    void FormShow();
    void FormClose();
    void showPercent(const QString& text);
    TProcessCtrl* processCtrl() const;

    std::unique_ptr<Ui::TfrmProgress> ui;
    QPointer<QWidget> m_mainWindow;
    QPointer<TProcessCtrl> m_processCtrl;
    bool m_finishing = false;
    bool m_cancelled = false; // Cancel pressed in the running operation
    bool m_placed = false;
};

// One device operation's hold on the progress window: shows it with the operation's cancel flag
// and picture, and finishes the operation when the scope ends, on every path out of it.
class TProgressRun
{
public:
    TProgressRun(TfrmProgress& form, quint8 operation, bool* cancelFlag);
    ~TProgressRun();
    TProgressRun(const TProgressRun&) = delete;
    TProgressRun& operator=(const TProgressRun&) = delete;

private:
    QPointer<TfrmProgress> m_form;
};
