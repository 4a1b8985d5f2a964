#pragma once

// What the journal reader's progress window shows, kept without the window: which of the four
// operations runs, its caption and picture, whether Cancel may be pressed, the bar's position and
// maximum with the percentage, whether the window is shown, and the running operation's cancel
// flag. It also holds what the request runner calls: the progress step and the error callback.
// The window listens to its signals and shows it; tests use it without a window.
//
// The cancel flag belongs to the operation that shows the window: Begin takes it, and it is let
// go when the operation ends (Finish), so there is none before the first read and none between
// operations. Starting and Cancel do nothing through a missing flag: Cancel then does nothing at
// all, since an operation without a flag cannot be stopped and closing its window would only hide
// its progress.
//
// The percentage is position x 100 / maximum (whole numbers); a bar without steps (maximum 0)
// shows 100.

#include <QObject>
#include <QPointer>
#include <QString>

class TProcessCtrl;
class QWidget;

class TJournalProgressState : public QObject
{
    Q_OBJECT

public:
    // Operations.
    static constexpr int opReadHeaders = 0;
    static constexpr int opReadLogs = 1;
    static constexpr int opShowData = 2;
    static constexpr int opExport = 3;
    // The picture that goes with an operation.
    enum class Picture
    {
        None,
        ReadCur,
        ReadAll,
    };

    // The run-mode object (not owned; none: the program's) decides the error box and keeps the
    // exit code.
    explicit TJournalProgressState(TProcessCtrl* processCtrl = nullptr, QObject* parent = nullptr);

    // The window whose task-bar button a failed request flashes and over which its box shows
    // (not owned; none: no parent). The window takes itself away again before it is destroyed.
    void SetPromptWindow(QWidget* window) { m_promptWindow = window; }

    int Operation() const { return m_operation; }
    QString Caption() const { return m_caption; }
    Picture OperationPicture() const { return m_picture; }
    bool CancelEnabled() const { return m_cancelEnabled; }
    // Stores the operation, brings the bar back to 0 and takes away the picture; a known
    // operation then gets its picture, caption and Cancel, an unknown one keeps the caption and
    // Cancel it had.
    void SetOperation(int operation);

    int Position() const { return m_position; }
    int Maximum() const { return m_maximum; }
    int Percent() const;
    // "0%" ... "100%".
    QString PercentText() const;
    // A negative maximum counts as 0; a position beyond the new maximum comes back to it.
    void SetMaximum(int maximum);
    // The request runner's progress callback: one step, never past the maximum.
    void Step();

    // The running operation's flag (none between operations).
    bool* CancelFlag() const { return m_cancelFlag; }
    void SetCancelFlag(bool* flag) { m_cancelFlag = flag; }
    // What a caller does before showing the window: the operation, the bar's maximum and the
    // operation's own cancel flag, then Start.
    void Begin(int operation, int maximum, bool* cancelFlag);

    // Shown: clears the operation's flag (when there is one) and starts the bar at 0. Does
    // nothing while shown already.
    void Start();
    // Closed, by the operation or by Cancel: the bar full, "100%", the flag let go. Does
    // nothing when not shown.
    void Finish();
    bool Running() const { return m_running; }

    // The Cancel button: raises the operation's flag and closes. Nothing without a flag, and
    // nothing while Cancel is disabled or nothing runs.
    void Cancel();

    // The request runner's error callback: unless in a batch run the task-bar button flashes and
    // the error box shows the link's text; in every run the exit code becomes 4.
    void ShowTransferError(const QString& text);

signals:
    void OperationChanged();
    // The position or the maximum changed; the window paints it at once, since the operation
    // keeps control until its next wait.
    void PositionChanged();
    void Started();
    void Finished();

private:
    TProcessCtrl* processCtrl() const;

    QPointer<TProcessCtrl> m_processCtrl;
    QWidget* m_promptWindow = nullptr;
    int m_operation = opReadHeaders;
    QString m_caption;
    Picture m_picture = Picture::None;
    bool m_cancelEnabled = true;
    int m_position = 0;
    int m_maximum = 100;
    bool m_running = false;
    bool* m_cancelFlag = nullptr;
};
