#pragma once

// The journal read: both journal headers of the device, the read wizard's question how many
// records to read, the fire journal and then the main journal through the current reader, the
// merge into the composite journal and the three grids filled, each step reported in the message
// journal. The main window owns the journals and this sequence, which keeps the journals'
// last-read times from one read to the next; what it shows goes through TReadLogsView.
//
// The read ends with "Журналы событий прочитаны успешно" only when nothing failed; a read in which
// a header or a journal failed ends with the warning "Журналы событий прочитаны с ошибками". A
// journal's last-read time changes only when its header and its records were read whole.

#include "untLog.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

class TTraceLines;

namespace nodilog {

class TCustomLogReader;
class TDataTransfer;

// The journals as the read fills their grids.
enum class TLogKind
{
    Fire,
    Main,
    Composite,
};

// What the read sequence needs of the windows around it.
class TReadLogsView
{
public:
    virtual ~TReadLogsView() = default;

    // Shows the progress window for an operation (TJournalProgressState's numbers) with a bar of
    // `maximum` steps and the read's cancel flag, which showing clears and Cancel raises.
    virtual void ShowProgress(int operation, int maximum, bool* cancel) = 0;
    virtual void StepProgress() = 0;
    virtual void CloseProgress() = 0;
    // A failed exchange: the link's error text in an error box.
    virtual void ShowTransferError(const QString& text) = 0;
    // The read wizard: the number of records to read from each journal, none when cancelled.
    virtual std::optional<int> AskCount(quint16 largestCount, const QDateTime& fireNewest,
                                        const QDateTime& fireLastRead, const QDateTime& mainNewest,
                                        const QDateTime& mainLastRead) = 0;
    // Fills the grid of a journal, one step per row; a cancel leaves it without events.
    virtual void ShowLog(TLogKind kind, const TLog& log, const bool* cancel,
                         const std::function<void()>& step) = 0;
    virtual void ShowMessagesPanel() = 0;
    virtual void AddMessage(int kind, const QString& text) = 0;
    // Where the link writes its trace lines (the terminal window's), none: nowhere.
    virtual TTraceLines* TraceLines() = 0;
};

class TReadLogs
{
public:
    // The three journals (not owned) outlive the sequence.
    TReadLogs(TLog& fire, TLog& main, TLog& composite)
        : m_fire(fire), m_main(main), m_composite(composite)
    {
    }

    // Runs a read through the reader over the request runner. False when a header read failed
    // without its newest-record pointer, or when there is no reader; true otherwise, also after
    // a cancel or a failed journal read.
    bool Run(TCustomLogReader* reader, TDataTransfer& transfer, TReadLogsView& view);

    // The newest record's time of each journal at the end of the last read that read it whole;
    // none before.
    QDateTime FireLastRead;
    QDateTime MainLastRead;

    // The texts of the message journal's lines.
    static const QString& FireHeaderError();
    static const QString& MainHeaderError();
    static const QString& FireLogError();
    static const QString& MainLogError();
    static const QString& Cancelled();
    static const QString& Succeeded();
    static const QString& SucceededWithErrors();
    static const QString& NoReader();

private:
    TLog& m_fire;
    TLog& m_main;
    TLog& m_composite;
};

} // namespace nodilog
