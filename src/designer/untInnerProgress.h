#pragma once

// The small progress window of the long operations on the project model (creating, opening,
// saving and restoring a project; adding, moving, copying, deleting, renaming, zoning and
// addressing nodes): the operation's picture and caption, a bar and its percentage. It shows a
// progress state (TProgressState, the operations numbered as TInnerOperation) that the operation
// drives: it shows itself when the state starts, closes when it finishes, and lets the other
// windows repaint as the bar moves.
//
// While it is shown it is application-modal: the other windows repaint but take no input, so
// nothing the operation uses can be deleted under it.

#include "DesignerProgressState.h"
#include "ModelProgress.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QStringList>
#include <memory>

class QLabel;
class QProgressBar;

namespace nodiplan {

namespace Ui {
class TfrmInnerProgress;
}

// Shows a progress state on a bar and its percentage label.
void ShowProgressState(const TProgressState& state, QProgressBar* bar, QLabel* percent);

// Makes a progress window follow a state in place of the one it followed: the window's
// connections to the old state go, `connectAll` makes them to the new one, and a state destroyed
// before the window leaves it following its own (`own`), shown from its next change on.
template <class State, class Connect>
void FollowProgressState(QObject* window, QPointer<State>& followed, State* state, State& own,
                         const Connect& connectAll)
{
    if (followed)
        QObject::disconnect(followed, nullptr, window, nullptr);
    followed = state;
    if (state != &own)
        QObject::connect(state, &QObject::destroyed, window, [window, &followed, &own, connectAll] {
            followed = nullptr;
            FollowProgressState(window, followed, &own, own, connectAll);
        });
    connectAll(state);
}

class TfrmInnerProgress : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmInnerProgress(QWidget* parent = nullptr);
    ~TfrmInnerProgress() override;

    // The captions of the operations, by index.
    static QStringList Captions();

    // The state shown (not owned; it must outlive the window, or be replaced first); none: the
    // window's own.
    void SetState(TProgressState* state);
    TProgressState& State() const { return *m_state; }

    // What an operation does through the state.
    // Keeps the operation; the window shows its caption and picture.
    void SetOperation(TInnerOperation operation);
    // The number of steps of the bar.
    void SetMaximum(int steps);
    // Starts the state: the window shows (the bar at its minimum) and holds the other windows'
    // input.
    void Show();
    // Steps the bar once; the percentage follows (position x 100 / maximum, truncated).
    void StepIt();
    // Bar to its minimum, percentage "0%".
    void Reset();
    // Puts the bar at a position; the percentage follows.
    void SetPosition(int position);
    // Finishes the state: the window closes and gives the other windows their input back.
    void Close();

    int Operation() const { return m_operation; }
    QProgressBar* prbProgress() const;
    QLabel* lblPercent() const;
    QLabel* imgImage() const;
    // 1 while the program shows the window, else 0.
    int Tag = 0;

protected:
    // Only the operation closes the window.
    void closeEvent(QCloseEvent* event) override;
    void reject() override {}

private:
    // Connects the window to the state, which it shows from then on.
    void follow(TProgressState* state);
    void showOperation(int operation);
    void showState();
    void started();
    void finished();
    // Lets the other windows, and this one, repaint while the operation keeps the thread; their
    // input waits. A few dozen times a second at most, unless at once.
    void letOthersPaint(bool atOnce = false);

    std::unique_ptr<Ui::TfrmInnerProgress> ui;
    TDesignerProgressState m_ownState;
    QPointer<TProgressState> m_state;
    int m_operation = 0;
    bool m_closing = false;
    // Since the last round of letOthersPaint.
    QElapsedTimer m_sincePaint;
};

} // namespace nodiplan
