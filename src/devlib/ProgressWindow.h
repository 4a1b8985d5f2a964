#pragma once

// What the programs' progress windows have in common: each shows a progress state
// (TProgressState) that an operation drives, and keeps nothing of the progress itself. The
// window follows the state's signals: the caption is its title, the bar and the percentage follow
// the position, Cancel's button follows whether Cancel may be pressed and calls the state's
// Cancel (Esc presses it while it is enabled), a failed request's box comes as the state asks
// for it, and the operation's picture is the program's (showOperation). The window stands
// centred on the screen each time it is shown.
//
// Until it is given another state (ShowState), the window shows one of its own, of the program's
// kind; a state destroyed before the window leaves it showing its own.
//
// A window that follows the runs shows itself when its state's run starts and hides when it
// finishes; the main window takes no input meanwhile, held either by the window's modality or by
// being disabled (the window then stands apart from the main window, else it would be disabled
// with it). A window that does not follow them is shown and closed by its program.
//
// Each program's window keeps its own layout, object names, pictures and rules beyond these.

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <functional>
#include <initializer_list>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class TProgressState;

class TProgressWindow : public QDialog
{
    Q_OBJECT

public:
    struct Rules
    {
        // Shown when the state's run starts, hidden when it finishes.
        bool followsRuns = true;
        // The main window is disabled while a run goes, in place of an application-modal window.
        bool disablesMainWindow = false;
        // The task-bar button that a failed request flashes is the main window's (this window's
        // without one).
        bool flashesMainWindow = false;
        // The box of a failed request stands over the main window (this one without it).
        bool boxOverMainWindow = false;
    };

    // The main window (not owned) is the one held while a run goes and the one the rules name
    // for a failed request; ownState is the state the window shows until it is given another.
    TProgressWindow(QWidget* mainWindow, std::unique_ptr<TProgressState> ownState,
                    const Rules& rules);
    ~TProgressWindow() override;

    // The state shown.
    TProgressState& ProgressState() const { return *m_state; }

    QProgressBar* prbProgress() const { return m_bar; }
    QLabel* lblPercent() const { return m_percent; }
    QPushButton* btnCancel() const { return m_cancel; }

    // How long after a change painted at once the next changes wait for the event loop's next
    // turn to be painted (ShowChange); 100 ms unless set.
    void SetPaintAtOnceEvery(int ms) { m_paintAtOnceEvery = ms; }

public slots:
    // Cancels the state's run; for a window that follows the runs, hides it when nothing runs,
    // since there is nothing to wait for then.
    virtual void btnCancelClick();

protected:
    // Where the window shows the state (made by the program's layout); the Cancel button is
    // connected here. The window then shows its own state.
    void ShowOn(QProgressBar* bar, QLabel* percent, QPushButton* cancel);
    // Shows another state (not owned; none: the window's own again).
    void ShowState(TProgressState* state);

    // A program's window connects what else it shows of its kind of state (with the window as
    // the connections' context); called each time the window takes a state, its own included.
    virtual void followState(TProgressState& /*state*/) {}
    // The operation's picture; the base shows none.
    virtual void showOperation() {}
    // The bar's maximum and position and the percentage, painted as ShowChange says.
    virtual void showPosition();

    // Lets `show` change what `widgets` show, and has them painted: at once when nothing was
    // painted at once for a while (SetPaintAtOnceEvery), since an operation may keep control
    // for long without a wait, else by the event loop's next turn. An exchange with the device
    // reaches that turn as soon as its next request is on the line, so no paint stands between
    // an answer and the next request; a paint costs as much as a short exchange. A hidden
    // window paints nothing.
    void ShowChange(std::initializer_list<QWidget*> widgets, const std::function<void()>& show);

    // Esc presses Cancel when it is enabled.
    void reject() override;

    QWidget* MainWindow() const { return m_mainWindow; }

private:
    void showErrorBox(const QString& text);
    void runStarted();
    void runFinished();

    Rules m_rules;
    QPointer<QWidget> m_mainWindow;
    std::unique_ptr<TProgressState> m_ownState;
    TProgressState* m_state = nullptr;
    QProgressBar* m_bar = nullptr;
    QLabel* m_percent = nullptr;
    QPushButton* m_cancel = nullptr;
    int m_paintAtOnceEvery = 100;
    // Since the last change painted at once.
    QElapsedTimer m_paintedAtOnce;
};
