#pragma once

// The state that a progress window shows, kept without any window: which operation runs and in
// which phase, the caption, whether Cancel may be pressed, the bar's position and maximum, the
// running operation's cancel flag, and what a failed request does (the request runner's error
// callback). The operation drives it; the window listens to its signals and shows it (also the
// box of a failed request), and its Cancel button calls Cancel. Batch runs and tests use it
// without a window.
//
// The numbers of operations and phases, and the captions that go with them, are each program's
// own: the program sets them (SetOperation, SetPhase, SetCaption, SetCancelEnabled); the state
// only keeps them and tells.
//
// A run: Start (the cancel flag clear, the bar at 0, running), Step once per request line,
// Finish at the end, whichever way it ends (the bar full, not running). Cancel raises the flag
// of the running operation and disables Cancel for the rest of that run; the operation sees the
// flag (CancelFlag, read by the request runner and the link) and finishes. TProgressRun ties a
// run to a scope.
//
// The percentage is position × 100 / maximum (integer division). What a bar without steps
// (maximum 0) shows is the program's rule (EmptyPercent): 100 unless the program's state says
// otherwise.
//
// An operation may bring a cancel flag of its own (SetOperationCancelFlag, not owned); what Start
// and Cancel do with it is the program's rule, the state only keeps it.
//
// What a program's state does differently (its operations, the captions of its phases, its run,
// its Cancel) is virtual here: an operation or a window that holds the state as a TProgressState
// gets the program's behaviour, never the base's.

#include <QObject>
#include <QPointer>
#include <QString>

class TProcessCtrl;

class TProgressState : public QObject
{
    Q_OBJECT

public:
    // The run context (not owned; none: an interactive run that keeps no exit code) decides the
    // error box and keeps the exit code.
    explicit TProgressState(TProcessCtrl* processCtrl = nullptr, QObject* parent = nullptr);

    void SetRunContext(TProcessCtrl* processCtrl) { m_processCtrl = processCtrl; }

    int Operation() const { return m_operation; }
    int Phase() const { return m_phase; }
    QString Caption() const { return m_caption; }
    bool CancelEnabled() const { return m_cancelEnabled; }
    virtual void SetOperation(int operation);
    // Keeps the phase; a program's state may set the phase's caption too.
    virtual void SetPhase(int phase);
    void SetCaption(const QString& caption);
    // Cancel stays disabled for the rest of a run once it has been pressed.
    void SetCancelEnabled(bool enabled);

    int Position() const { return m_position; }
    int Maximum() const { return m_maximum; }
    int Percent() const;
    // "0%" ... "100%".
    QString PercentText() const;
    // A position beyond the new maximum comes back to it.
    void SetMaximum(int maximum);
    // The request runner's progress callback: one line done; never past the maximum.
    void Step();
    // The bar at its maximum (a decoding phase, the end of a run).
    void Fill();
    // The bar back at 0, or at a position (held within 0 and the maximum).
    void Reset();
    void SetPosition(int position);
    // A long step is still at work (a large branch being loaded): nothing changes, the window
    // that shows the state is told (StillWorking) and may repaint.
    void Working() { emit StillWorking(); }

    bool Running() const { return m_running; }
    virtual void Start();
    // Does nothing when no run is going.
    virtual void Finish();

    // The running operation's flag, for the request runner and the link, which only read it.
    const bool* CancelFlag() const { return &m_cancelled; }
    bool Cancelled() const { return m_cancelled; }
    // The Cancel button: raises the flag of the running operation; nothing between runs.
    virtual void Cancel();

    // The flag the running operation brought (none: it brought none).
    bool* OperationCancelFlag() const { return m_operationCancelFlag; }
    void SetOperationCancelFlag(bool* flag) { m_operationCancelFlag = flag; }

    // The request runner's error callback: unless in a batch run the box of a failed request is
    // wanted (ErrorBoxWanted with the link's text); in every run the exit code becomes 4.
    void ShowTransferError(const QString& text);

signals:
    void OperationChanged(int operation);
    void PhaseChanged(int phase);
    void CaptionChanged(const QString& caption);
    void CancelEnabledChanged(bool enabled);
    // The position or the maximum changed; painted at once by the window, since the operation
    // keeps control until its next wait.
    void PositionChanged();
    void StillWorking();
    void Started();
    void Finished();
    // A request failed in an interactive run: the window that shows the state flashes the
    // program's task-bar button and shows the text in the error box, both before the operation
    // goes on.
    void ErrorBoxWanted(const QString& text);

protected:
    // The percentage of a bar without steps; BarMoved says whether it has been stepped, set or
    // filled since it was last emptied (Reset, Start).
    virtual int EmptyPercent() const { return 100; }
    bool BarMoved() const { return m_barMoved; }

private:
    TProcessCtrl* m_processCtrl;
    int m_operation = 0;
    int m_phase = 0;
    QString m_caption;
    bool m_cancelEnabled = true;
    int m_position = 0;
    int m_maximum = 100;
    bool m_running = false;
    bool m_cancelled = false;
    bool m_barMoved = false;
    bool* m_operationCancelFlag = nullptr;
};

// One operation's hold on the progress state: sets the operation and starts the run, and
// finishes it when the scope ends, on every path out of it.
class TProgressRun
{
public:
    TProgressRun(TProgressState& state, int operation);
    ~TProgressRun();
    TProgressRun(const TProgressRun&) = delete;
    TProgressRun& operator=(const TProgressRun&) = delete;

private:
    QPointer<TProgressState> m_state;
};
