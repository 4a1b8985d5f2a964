/*
 * Runs one journal read against a reader and a request runner, reaching the window only through
 * TReadLogsView. The headers, the count question, the two journals, and the merge with the grids
 * each get their own progress phase. Records go into the object's own journals, and FireLastRead
 * and MainLastRead carry over between runs.
 */
#include "ReadLogs.h"

#include "JournalProgressState.h"
#include "MessageKinds.h"
#include "untConnection.h"
#include "untDataTransfer.h"
#include "untLogReader.h"

#include <algorithm>

namespace nodilog {

const QString& TReadLogs::FireHeaderError()
{
    static const QString t = QStringLiteral("Ошибка чтения заголовочных данных журнала пожаров");
    return t;
}
const QString& TReadLogs::MainHeaderError()
{
    static const QString t = QStringLiteral("Ошибка чтения заголовочных данных основного журнала");
    return t;
}
const QString& TReadLogs::FireLogError()
{
    static const QString t = QStringLiteral("Ошибка чтения журнала пожаров");
    return t;
}
const QString& TReadLogs::MainLogError()
{
    static const QString t = QStringLiteral("Ошибка чтения основного журнала");
    return t;
}
const QString& TReadLogs::Cancelled()
{
    static const QString t = QStringLiteral("Операция чтения отменена пользователем");
    return t;
}
const QString& TReadLogs::Succeeded()
{
    static const QString t = QStringLiteral("Журналы событий прочитаны успешно");
    return t;
}
const QString& TReadLogs::SucceededWithErrors()
{
    static const QString t = QStringLiteral("Журналы событий прочитаны с ошибками");
    return t;
}
const QString& TReadLogs::NoReader()
{
    static const QString t = QStringLiteral("Не задан тип журналов: чтение невозможно");
    return t;
}

bool TReadLogs::Run(TCustomLogReader* reader, TDataTransfer& transfer, TReadLogsView& view)
{
    if (!reader) {
        view.AddMessage(TMessageKinds::mkError, NoReader());
        return false;
    }
    // The trace and both callbacks go to the view before any request, so each request steps the
    // current phase's bar and each transfer error reaches the view.
    transfer.Connection()->SetTraceLines(view.TraceLines());
    transfer.OnProgress = [&view] { view.StepProgress(); };
    transfer.OnError = [&view](const QString& error) { view.ShowTransferError(error); };

    bool cancel = false;
    bool failed = false;
    // A cancel check: the progress window closed itself when Cancel raised the flag.
    const auto cancelled = [&] {
        if (!cancel)
            return false;
        view.AddMessage(TMessageKinds::mkWarning, Cancelled());
        view.CloseProgress();
        return true;
    };

    view.ShowProgress(TJournalProgressState::opReadHeaders,
                      reader->FireHeaderRequests() + reader->MainHeaderRequests(), &cancel);
    quint16 firePointer = 0, mainPointer = 0;
    QDateTime fireNewest, mainNewest;
    // These are cleared before the first cancel check, so a cancel even at this point leaves these
    // journals empty.
    m_fire.Clear();
    m_main.Clear();
    if (cancelled())
        return true;

    // A header that failed after its pointer was read still lets its journal be read.
    const bool fireHeaderOk = reader->ReadFireHeader(firePointer, fireNewest, &cancel);
    if (!fireHeaderOk) {
        failed = true;
        view.AddMessage(TMessageKinds::mkError, FireHeaderError());
        // Without a newest-record pointer the journal cannot be read, so the read stops with
        // false. A pointer such as 120 lets the read go on, with the messages panel showing the
        // error.
        if (firePointer == 0) {
            view.CloseProgress();
            return false;
        }
        view.ShowMessagesPanel();
    }
    if (cancelled())
        return true;
    const bool mainHeaderOk = reader->ReadMainHeader(mainPointer, mainNewest, &cancel);
    if (!mainHeaderOk) {
        failed = true;
        view.AddMessage(TMessageKinds::mkError, MainHeaderError());
        if (mainPointer == 0) {
            view.CloseProgress();
            return false;
        }
        view.ShowMessagesPanel();
    }
    if (cancelled())
        return true;

    // The header phase is closed before the wizard asks. One count serves both journals, so the
    // largest count offered is the smaller capacity: 500 and 1000 give 500.
    view.CloseProgress();
    const std::optional<int> count =
        view.AskCount(std::min(reader->FireCapacity(), reader->MainCapacity()), fireNewest,
                      FireLastRead, mainNewest, MainLastRead);
    if (!count) {
        view.AddMessage(TMessageKinds::mkWarning, Cancelled());
        return true;
    }

    // The factor 2 covers both journals: 4 requests per record and 100 records give a bar of 800
    // steps.
    view.ShowProgress(TJournalProgressState::opReadLogs, reader->RequestsPerRecord() * *count * 2,
                      &cancel);
    if (cancelled())
        return true;
    const bool fireLogOk = reader->ReadFireLog(&m_fire, firePointer, &cancel, *count);
    if (!fireLogOk) {
        failed = true;
        view.AddMessage(TMessageKinds::mkError, FireLogError());
    }
    if (cancelled())
        return true;
    const bool mainLogOk = reader->ReadMainLog(&m_main, mainPointer, &cancel, *count);
    if (!mainLogOk) {
        failed = true;
        view.AddMessage(TMessageKinds::mkError, MainLogError());
    }
    if (cancelled())
        return true;
    // These are set only after the last cancel check of the read phases, so a read cancelled
    // earlier keeps the old times. A time changes only when its journal's header and records both
    // read whole.
    if (fireHeaderOk && fireLogOk)
        FireLastRead = fireNewest;
    if (mainHeaderOk && mainLogOk)
        MainLastRead = mainNewest;

    // The merge and the three grids share one phase: 10 fire and 20 main records give a maximum of
    // 90.
    view.ShowProgress(TJournalProgressState::opShowData, 3 * (m_fire.Count() + m_main.Count()),
                      &cancel);
    const auto step = [&view] { view.StepProgress(); };
    BuildCompositeLog(m_composite, m_fire, m_main, &cancel, step);
    if (cancelled())
        return true;
    view.ShowLog(TLogKind::Fire, m_fire, &cancel, step);
    if (cancelled())
        return true;
    view.ShowLog(TLogKind::Main, m_main, &cancel, step);
    if (cancelled())
        return true;
    view.ShowLog(TLogKind::Composite, m_composite, &cancel, step);
    if (cancelled())
        return true;

    // Any header or journal failure has set failed, which turns the closing line into the warning.
    view.AddMessage(failed ? TMessageKinds::mkWarning : TMessageKinds::mkConfirmation,
                    failed ? SucceededWithErrors() : Succeeded());
    view.CloseProgress();
    return true;
}

} // namespace nodilog
