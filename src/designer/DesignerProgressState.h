#pragma once

// The designer's progress as the shared progress state (TProgressState) keeps it, for both of
// its progress windows: the device operations with the caption of each phase, the designer's way
// with a bar without steps, and its way with the cancel flag. The bar, the percentage and the
// request runner's error callback are the shared state's; the windows show it.
//
// A bar without steps shows "0%" once emptied and "100%" once stepped, set or filled.
//
// The cancel flag belongs to the device operation that runs (SetOperationCancelFlag when the run
// begins, none when it ends): Cancel raises it and does nothing else, the operation sees it and
// ends the run; between runs Cancel does nothing.
//
// A device operation also keeps a status line and a log of what happened, line by line with the
// time of day: its window shows them, and keeps the log for saving once the run has ended.

#include "ProgressState.h"

#include <QStringList>

namespace nodiplan {

class TDesignerProgressState : public TProgressState
{
    Q_OBJECT

public:
    // The device operations.
    static constexpr int opReadSystem = 0;
    static constexpr int opWriteSystem = 1;
    static constexpr int opReadSelected = 2;
    static constexpr int opWriteSelected = 3;

    using TProgressState::TProgressState;

    // 0 "Подготовка данных"; 1 "Запись данных" or "Чтение данных" by the operation (caption
    // unchanged for another operation); 2 "Декодирование данных" with the bar full. Another
    // phase leaves the caption.
    void SetPhase(int phase) override;

    // The Cancel button: raises the running operation's flag, when it brought one.
    void Cancel() override;

    // --- a device operation's run ---

    // A run begins: `cancelFlag` (not owned) is the flag Cancel raises; `cancellable` says
    // whether the run offers Cancel at all (a batch run is cancelled in the configurator's own
    // window). The log is emptied and the bar goes back to its minimum.
    void BeginRun(bool* cancelFlag, bool cancellable);
    // The run has ended: the flag is let go, so that no later Cancel reaches it.
    void EndRun();
    bool RunGoing() const { return m_runGoing; }

    // The line that says what the run does now.
    QString Status() const { return m_status; }
    void SetStatus(const QString& text);
    // The log: each line the time of day in the long time format, then the text (which begins
    // with " - ").
    QStringList Log() const { return m_log; }
    void AddLogLine(const QString& text);
    void ClearLog();

signals:
    void RunBegun(bool cancellable);
    void RunEnded();
    void StatusChanged(const QString& text);
    void LogLineAdded(const QString& line);
    void LogCleared();

protected:
    int EmptyPercent() const override { return BarMoved() ? 100 : 0; }

private:
    bool m_runGoing = false;
    QString m_status;
    QStringList m_log;
};

} // namespace nodiplan
