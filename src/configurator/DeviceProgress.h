#pragma once

#include <QString>

class TProcessCtrl;

// What a device operation tells its progress window, and what the window does without its
// widgets: the operation and its phase, the bar's position and maximum, the operation's cancel
// flag, and the two callbacks of the request runner. The progress window derives from it and
// shows the state; batch runs and tests use it as it is.
class TDeviceProgress
{
public:
    // Operations.
    static constexpr int opReadAll = 0;
    static constexpr int opWriteAll = 1;
    static constexpr int opReadSelected = 2;
    static constexpr int opWriteSelected = 3;
    static constexpr int opCompare = 4;
    // Phases.
    static constexpr int phPreparing = 0;
    static constexpr int phExchanging = 1;
    static constexpr int phDecoding = 2;

    // The run context (not owned; none: the program's) decides the error box and keeps the exit
    // code.
    explicit TDeviceProgress(TProcessCtrl* processCtrl = nullptr) : m_processCtrl(processCtrl) {}
    virtual ~TDeviceProgress() = default;

    void SetRunContext(TProcessCtrl* processCtrl) { m_processCtrl = processCtrl; }

    virtual void SetOperation(int operation) { Operation = operation; }
    // The decoding phase fills the bar.
    virtual void SetPhase(int phase);
    virtual void SetMaximum(int maximum)
    {
        Maximum = maximum;
        if (Position > Maximum)
            Position = Maximum;
    }
    // The running operation's flag; none between operations.
    void SetCancelFlag(bool* flag) { CancelFlag = flag; }
    // Shown by the operation: clears its cancel flag and starts the bar at 0.
    virtual void Show();
    // Closed by the operation at its end, or by Cancel; a second close does nothing.
    virtual void Close();
    // The progress callback: one line done.
    virtual void StepProgress();
    // The error callback: the link's text in an error box (not in a batch run), and exit code 4.
    virtual void ShowTransferError(const QString& text);
    // The Cancel button: sets the operation's flag and closes the window.
    virtual void Cancel();

    // The percentage shown beside the bar.
    int Percent() const { return Maximum > 0 ? Position * 100 / Maximum : 0; }

    int Operation = -1;
    int Phase = phPreparing;
    int Position = 0;
    int Maximum = 100;
    bool* CancelFlag = nullptr;
    bool Shown = false;

private:
    TProcessCtrl* m_processCtrl;
};
