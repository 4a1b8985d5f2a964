/*
 * Keeps a progress window's state without any window and announces every change by a signal.
 * Start, Step and Finish move the bar within 0 and the maximum, with the maximum never negative.
 * Cancel only raises the flag that the request runner and the link read. TProgressRun ties Start
 * and Finish to a scope.
 */
#include "ProgressState.h"

#include "untProcessCtrl.h"

#include <algorithm>

TProgressState::TProgressState(TProcessCtrl* processCtrl, QObject* parent)
    : QObject(parent), m_processCtrl(processCtrl)
{
}

void TProgressState::SetOperation(int operation)
{
    m_operation = operation;
    emit OperationChanged(operation);
}

void TProgressState::SetPhase(int phase)
{
    m_phase = phase;
    emit PhaseChanged(phase);
}

void TProgressState::SetCaption(const QString& caption)
{
    m_caption = caption;
    emit CaptionChanged(caption);
}

void TProgressState::SetCancelEnabled(bool enabled)
{
    // Once Cancel has been pressed in a running run, enabling is refused. Start clears the flag,
    // so the next run may enable Cancel again.
    m_cancelEnabled = enabled && !(m_running && m_cancelled);
    emit CancelEnabledChanged(m_cancelEnabled);
}

int TProgressState::Percent() const
{
    // Wide enough for any count of steps.
    return m_maximum > 0 ? int(qint64(m_position) * 100 / m_maximum) : EmptyPercent();
}

QString TProgressState::PercentText() const
{
    return QString::number(Percent()) + QLatin1Char('%');
}

void TProgressState::SetMaximum(int maximum)
{
    // A negative maximum becomes 0, and Percent then uses EmptyPercent. This non-negative maximum
    // is also what lets std::clamp below keep 0 ≤ maximum.
    m_maximum = std::max(maximum, 0);
    m_position = std::min(m_position, m_maximum);
    emit PositionChanged();
}

void TProgressState::Step()
{
    m_barMoved = true;
    // At the maximum, Step leaves the position as it is, so a bar with maximum 0 stays at 0.
    m_position = std::min(m_position + 1, m_maximum);
    emit PositionChanged();
}

void TProgressState::Fill()
{
    m_barMoved = true;
    m_position = m_maximum;
    emit PositionChanged();
}

void TProgressState::Reset()
{
    m_barMoved = false;
    m_position = 0;
    emit PositionChanged();
}

void TProgressState::SetPosition(int position)
{
    m_barMoved = true;
    // For example, with maximum 100, -5 becomes 0 and 120 becomes 100.
    m_position = std::clamp(position, 0, m_maximum);
    emit PositionChanged();
}

void TProgressState::Start()
{
    m_cancelled = false;
    m_running = true;
    m_position = 0;
    m_barMoved = false;
    emit PositionChanged();
    emit Started();
}

void TProgressState::Finish()
{
    // The guard makes Finish emit only once, even when the run was finished before TProgressRun's
    // destructor runs.
    if (!m_running)
        return;
    m_running = false;
    m_position = m_maximum;
    m_barMoved = true;
    emit PositionChanged();
    emit Finished();
}

void TProgressState::Cancel()
{
    if (!m_running)
        return;
    // This call disables Cancel only because m_cancelled is already true while running.
    m_cancelled = true;
    // The link sees the flag at once, in its wait for the current answer; the operation then
    // finishes the run.
    SetCancelEnabled(false);
}

void TProgressState::ShowTransferError(const QString& text)
{
    // The exit code is set in every run, interactive or batch. Only the box depends on the run
    // kind.
    if (!TProcessCtrl::IsBatchRun(m_processCtrl))
        emit ErrorBoxWanted(text);
    TProcessCtrl::SetExitCode(m_processCtrl, 4);
}

TProgressRun::TProgressRun(TProgressState& state, int operation) : m_state(&state)
{
    // The operation is set before Start, so listeners see the new operation when Started arrives.
    state.SetOperation(operation);
    state.Start();
}

TProgressRun::~TProgressRun()
{
    // QPointer becomes null if the state was destroyed first, so Finish is then skipped.
    if (m_state)
        m_state->Finish();
}
