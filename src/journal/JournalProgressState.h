#pragma once

// The journal reader's progress as the shared progress state (TProgressState) keeps it: which
// of the four operations runs, with its caption, picture and Cancel, and the reader's way with
// the cancel flag. The bar, the percentage, the run and the request runner's two callbacks are
// the shared state's; the window listens to its signals and shows it; tests use it without a
// window.
//
// The cancel flag belongs to the operation that shows the window: Begin takes it, and it is let
// go when the operation ends (Finish), so there is none before the first read and none between
// operations. Starting and Cancel do nothing through a missing flag: Cancel then does nothing at
// all, since an operation without a flag cannot be stopped and closing its window would only hide
// its progress. Cancel ends the run at once (the window closes); the operation sees the flag.

#include "ProgressState.h"
#include "untLogExport.h"

#include <QString>

class TProcessCtrl;

namespace nodilog {

class TJournalProgressState : public TProgressState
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

    Picture OperationPicture() const { return m_picture; }
    // Stores the operation, brings the bar back to 0 and takes away the picture; a known
    // operation then gets its picture, caption and Cancel, an unknown one keeps the caption and
    // Cancel it had.
    void SetOperation(int operation) override;

    // The running operation's flag (none between operations).
    bool* CancelFlag() const { return OperationCancelFlag(); }
    void SetCancelFlag(bool* flag) { SetOperationCancelFlag(flag); }
    // What a caller does before showing the window: the operation, the bar's maximum and the
    // operation's own cancel flag, then Start.
    void Begin(int operation, int maximum, bool* cancelFlag);

    // Shown: clears the operation's flag (when there is one) and starts the bar at 0. Does
    // nothing while shown already.
    void Start() override;
    // Closed, by the operation or by Cancel: the bar full, "100%", the flag let go. Does
    // nothing when not shown.
    void Finish() override;

    // The Cancel button: raises the operation's flag and closes. Nothing without a flag, and
    // nothing while Cancel is disabled or nothing runs.
    void Cancel() override;

private:
    Picture m_picture = Picture::None;
};

// An export shown by the journal reader's progress: its operation "Экспорт журнала событий"
// (Cancel disabled), a bar of one step per record and the export's own cancel flag; the run
// starts with the export and finishes with it.
class TJournalExportProgress : public TExportProgress
{
public:
    explicit TJournalExportProgress(TJournalProgressState& state) : m_state(state) {}
    void Begin(int maximum, bool* cancel) override;
    void Step() override;
    void End() override;

private:
    TJournalProgressState& m_state;
};

} // namespace nodilog
