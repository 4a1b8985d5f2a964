/*
 * Keeps the journal reader's state: the fire, main and composite journals, two grid styles, the
 * port settings and the request runner. Start applies the command line, loads the styles from the
 * data folder and creates the reader factory and reader; until then ReadLogs has no reader and
 * sends nothing. ReadLogs reads both headers, asks the record count through m_askCount, reads both
 * journals into local journals, swaps them in, builds the composite and announces each replaced
 * journal. Messages leave through MessageAdded, and m_progress steps as the runner's OnProgress.
 * Newest record times are remembered per device key between reads.
 */
#include "JournalDocument.h"

#include "LogCommandLine.h"
#include "MessageKinds.h"
#include "Paths.h"
#include "untConnection.h"
#include "untDataTransfer.h"
#include "untLogReader.h"
#include "untLogReadersFactory.h"
#include "untProcessCtrl.h"

#include <algorithm>

namespace nodilog {

// Each message text is a function-local static, built on first use and shared by every later call.
const QString& TJournalDocument::FireHeaderError()
{
    static const QString t = QStringLiteral("Ошибка чтения заголовочных данных журнала пожаров");
    return t;
}
const QString& TJournalDocument::MainHeaderError()
{
    static const QString t = QStringLiteral("Ошибка чтения заголовочных данных основного журнала");
    return t;
}
const QString& TJournalDocument::FireLogError()
{
    static const QString t = QStringLiteral("Ошибка чтения журнала пожаров");
    return t;
}
const QString& TJournalDocument::MainLogError()
{
    static const QString t = QStringLiteral("Ошибка чтения основного журнала");
    return t;
}
const QString& TJournalDocument::Cancelled()
{
    static const QString t = QStringLiteral("Операция чтения отменена пользователем");
    return t;
}
const QString& TJournalDocument::Succeeded()
{
    static const QString t = QStringLiteral("Журналы событий прочитаны успешно");
    return t;
}
const QString& TJournalDocument::SucceededWithErrors()
{
    static const QString t = QStringLiteral("Журналы событий прочитаны с ошибками");
    return t;
}
const QString& TJournalDocument::NoReader()
{
    static const QString t = QStringLiteral("Не задан тип журналов: чтение невозможно");
    return t;
}

// The three journals start empty, and the styles start without a file until Start loads them from
// the data folder.
TJournalDocument::TJournalDocument(TProcessCtrl* processCtrl, QObject* parent)
    : QObject(parent), m_processCtrl(processCtrl),
      m_fireLog(std::make_unique<TLog>(QStringLiteral("Журнал пожаров"))),
      m_mainLog(std::make_unique<TLog>(QStringLiteral("Основной журнал"))),
      m_compositeLog(std::make_unique<TLog>(QStringLiteral("Составной журнал"))),
      m_mainStyle(std::make_unique<TGridStyle>(QString())),
      m_exportStyle(std::make_unique<TGridStyle>(QString())), m_progress(processCtrl)
{
    // The port uses this baud rate until the command line gives another.
    m_port.setBaudRate(115200);
    // The runner exists from construction on; Start writes the device address straight into it.
    m_transfer = std::make_unique<TDataTransfer>(&m_capture, processCtrl);
    // The default folder, normalised by SetDataFolder, holds until the command line names another.
    SetDataFolder(Paths::programFolder() + QStringLiteral("Data/"));
}

TJournalDocument::~TJournalDocument()
{
    // The link is detached from the trace lines first, so it keeps no pointer to them while the
    // rest is destroyed.
    if (m_transfer)
        m_transfer->Connection()->SetTraceLines(nullptr);
    // The order matters: the journals and styles go first, then the reader, which was given the
    // runner's pointer, before the runner and the factory.
    m_fireLog->Clear();
    m_mainLog->Clear();
    m_compositeLog->Clear();
    m_mainStyle.reset();
    m_exportStyle.reset();
    m_reader.reset();
    m_transfer.reset();
    m_factory.reset();
}

TLog* TJournalDocument::Log(TLogKind kind) const
{
    // Composite is handled after the switch, so any value other than Fire or Main gets the
    // composite journal.
    switch (kind) {
    case TLogKind::Fire:
        return m_fireLog.get();
    case TLogKind::Main:
        return m_mainLog.get();
    case TLogKind::Composite:
        break;
    }
    return m_compositeLog.get();
}

void TJournalDocument::SetTraceLines(TTraceLines* lines)
{
    // Kept so that ReadLogs can hand the same lines to the link at the start of every read.
    m_traceLines = lines;
    if (m_transfer)
        m_transfer->Connection()->SetTraceLines(lines);
}

void TJournalDocument::AddMessage(int kind, const QString& text)
{
    emit MessageAdded(kind, text);
}

void TJournalDocument::Start(const TLogCommandLine& cl)
{
    // Without process control the debug, auto-read and return-code switches are ignored; the last
    // two are only ever raised here, never cleared.
    if (m_processCtrl) {
        m_processCtrl->SetDebugMode(cl.Debug);
        if (cl.AutoRead)
            m_processCtrl->AutoRead = true;
        if (cl.UseReturnCode)
            m_processCtrl->UseReturnCode = true;
    }
    if (cl.CaptionGiven) {
        m_captionGiven = true;
        m_deviceName = cl.DeviceName;
        m_caption = cl.Caption;
    }
    if (cl.LogType) {
        // Only types 1 and 2 are taken; a type of 3 is reported, m_logType stays as it was, and
        // the mismatch below opens the messages panel.
        if (*cl.LogType == 1 || *cl.LogType == 2)
            m_logType = *cl.LogType;
        else
            AddMessage(TMessageKinds::mkError,
                       QStringLiteral("Тип журналов %1 не поддерживается").arg(*cl.LogType));
    }
    if (cl.Bus)
        m_transfer->Bus = *cl.Bus;
    if (cl.Node)
        m_transfer->Node = *cl.Node;
    if (cl.Ctrlr)
        m_transfer->Controller = *cl.Ctrlr;
    // The folder is set before the styles and the reader below are created, because both take
    // their files from it.
    if (cl.DataFolder)
        SetDataFolder(*cl.DataFolder);
    if (!cl.Port.isEmpty())
        m_port.setDeviceName(cl.Port);
    // Copied as given, also when unset, replacing whatever an earlier call left.
    m_portNotListed = cl.PortNotListed;
    if (!cl.Baudrate.isEmpty())
        m_port.setBaudRate(cl.Baudrate.toInt());
    for (const QString& error : cl.Errors)
        AddMessage(TMessageKinds::mkError, error);
    // What the start could not take is said where the user sees it.
    if (!cl.Errors.isEmpty() || (cl.LogType && *cl.LogType != m_logType))
        emit MessagesPanelRequested();

    // The styles from the data folder as the command line left it.
    m_mainStyle = std::make_unique<TGridStyle>(m_dataFolder + QStringLiteral("MainGridStyle.ini"));
    m_exportStyle =
        std::make_unique<TGridStyle>(m_dataFolder + QStringLiteral("ExportGridStyle.ini"));
    // A new factory on each Start; the reader is built for the type now in force, and ReadLogs
    // reports NoReader when there is none.
    m_factory = std::make_unique<TLogReadersFactory>();
    m_reader = m_factory->CreateReader(m_logType, m_transfer.get(), m_dataFolder);
}

void TJournalDocument::SetDataFolder(const QString& folder)
{
    // The folder always gets a trailing slash, so the style file names can be appended directly.
    QString native = Paths::toNative(folder);
    if (!native.endsWith(QLatin1Char('/')))
        native += QLatin1Char('/');
    m_dataFolder = native;
}

bool TJournalDocument::SetLogType(int type)
{
    if (type != 1 && type != 2) {
        AddMessage(TMessageKinds::mkError,
                   QStringLiteral("Тип журналов %1 не поддерживается").arg(type));
        return false;
    }
    // The type is stored even before Start; with no factory yet, Start builds the reader for it
    // later.
    m_logType = type;
    // The journals keep their records' own copies of the descriptions, so the old reader may go.
    m_reader.reset();
    if (m_factory)
        m_reader = m_factory->CreateReader(type, m_transfer.get(), m_dataFolder);
    emit LogTypeChanged(type);
    return true;
}

bool TJournalDocument::AutomaticReadAllowed()
{
    // Automatic reading is refused only when the command line named a port that was not listed.
    if (!m_portNotListed)
        return true;
    // The user sees the port chosen and may read from it.
    const QString text =
        QStringLiteral("Порт \"%1\" отсутствует в списке портов, журналы событий не прочитаны")
            .arg(*m_portNotListed);
    // The refusal is reported three ways: in the message list, by asking for the messages panel
    // and through ErrorReported.
    AddMessage(TMessageKinds::mkError, text);
    emit MessagesPanelRequested();
    emit ErrorReported(text);
    return false;
}

void TJournalDocument::beginPhase(int operation, int maximum, bool* cancel)
{
    // Started once per showing: a phase that follows another without a break keeps the run.
    m_progress.Begin(operation, maximum, cancel);
    m_progress.Start();
}

bool TJournalDocument::ReadLogs()
{
    if (!m_transfer)
        return false;
    // Without a reader (no Start yet, or none for the type) nothing is sent.
    TCustomLogReader* reader = m_reader.get();
    if (!reader) {
        AddMessage(TMessageKinds::mkError, NoReader());
        return false;
    }
    TDataTransfer& transfer = *m_transfer;
    // The newest records of the last read belong to the device read then: another device (its
    // address, journal type or line changed in the window) has not been read yet.
    const QString device = QStringLiteral("%1 %2 %3 %4 %5")
                               .arg(m_logType)
                               .arg(transfer.Controller)
                               .arg(transfer.Bus)
                               .arg(transfer.Node)
                               .arg(m_port.deviceName());
    // The key joins type, controller, bus, node and port name, for example "1 0 2 5 COM3"; any
    // change forgets both newest times, so the count question sees no previous read.
    if (device != m_lastReadDevice) {
        m_fireLastRead = QDateTime();
        m_mainLastRead = QDateTime();
        m_lastReadDevice = device;
    }
    // Set again on each read, tying the runner's trace, steps and errors to this document's
    // terminal and progress display.
    transfer.Connection()->SetTraceLines(m_traceLines);
    transfer.OnProgress = [this] { m_progress.Step(); };
    transfer.OnError = [this](const QString& error) { m_progress.ShowTransferError(error); };

    bool cancel = false;
    bool failed = false;
    // A cancel check: the progress finished itself when Cancel raised the flag.
    const auto cancelled = [&] {
        if (!cancel)
            return false;
        AddMessage(TMessageKinds::mkWarning, Cancelled());
        m_progress.Finish();
        return true;
    };

    // The header phase counts the header requests of both journals as its maximum.
    beginPhase(TJournalProgressState::opReadHeaders,
               reader->FireHeaderRequests() + reader->MainHeaderRequests(), &cancel);
    quint16 firePointer = 0, mainPointer = 0;
    QDateTime fireNewest, mainNewest;
    // The read's own journals: the document's stay as they are until both have been read.
    TLog fire(m_fireLog->Name), main(m_mainLog->Name);
    // A cancel returns true, and the cancel warning has already been added.
    if (cancelled())
        return true;

    // A header that failed after its pointer was read still lets its journal be read.
    const bool fireHeaderOk = reader->ReadFireHeader(firePointer, fireNewest, &cancel);
    if (!fireHeaderOk) {
        failed = true;
        AddMessage(TMessageKinds::mkError, FireHeaderError());
        // A failed header with a zero pointer leaves nothing to read from, so the read stops with
        // false; a non-zero pointer lets it go on, flagged as failed.
        if (firePointer == 0) {
            m_progress.Finish();
            return false;
        }
        emit MessagesPanelRequested();
    }
    if (cancelled())
        return true;
    const bool mainHeaderOk = reader->ReadMainHeader(mainPointer, mainNewest, &cancel);
    if (!mainHeaderOk) {
        failed = true;
        AddMessage(TMessageKinds::mkError, MainHeaderError());
        if (mainPointer == 0) {
            m_progress.Finish();
            return false;
        }
        emit MessagesPanelRequested();
    }
    if (cancelled())
        return true;

    // The header phase ends before the question, so no progress shows while the user answers.
    m_progress.Finish();
    // The same count is read from both journals, so the smaller capacity is offered; capacities of
    // 500 and 1000 offer at most 500.
    const TReadCountQuestion question{std::min(reader->FireCapacity(), reader->MainCapacity()),
                                      fireNewest, m_fireLastRead, mainNewest, m_mainLastRead};
    // When there is no count handler or the question is declined, the read ends as cancelled and
    // the document's journals stay unchanged.
    const std::optional<int> count = m_askCount ? m_askCount(question) : std::nullopt;
    if (!count) {
        AddMessage(TMessageKinds::mkWarning, Cancelled());
        return true;
    }

    // Each journal reads count records, hence the factor 2: 3 requests per record and 100 records
    // give a maximum of 600 steps.
    beginPhase(TJournalProgressState::opReadLogs, reader->RequestsPerRecord() * *count * 2,
               &cancel);
    if (cancelled())
        return true;
    // A failed fire journal does not stop the main journal from being read.
    const bool fireLogOk = reader->ReadFireLog(&fire, firePointer, &cancel, *count);
    if (!fireLogOk) {
        failed = true;
        AddMessage(TMessageKinds::mkError, FireLogError());
    }
    if (cancelled())
        return true;
    const bool mainLogOk = reader->ReadMainLog(&main, mainPointer, &cancel, *count);
    if (!mainLogOk) {
        failed = true;
        AddMessage(TMessageKinds::mkError, MainLogError());
    }
    if (cancelled())
        return true;
    // A newest time is remembered only when both the header and the journal of that kind
    // succeeded.
    if (fireHeaderOk && fireLogOk)
        m_fireLastRead = fireNewest;
    if (mainHeaderOk && mainLogOk)
        m_mainLastRead = mainNewest;

    // What was read (up to a failure) becomes the document's journals; the grids follow.
    m_fireLog->SwapRecords(fire);
    m_mainLog->SwapRecords(main);
    // Three steps are allowed per record of the two journals, so 40 and 60 records give 300;
    // BuildCompositeLog steps the progress through the callback.
    beginPhase(TJournalProgressState::opShowData, 3 * (m_fireLog->Count() + m_mainLog->Count()),
               &cancel);
    BuildCompositeLog(*m_compositeLog, *m_fireLog, *m_mainLog, &cancel,
                      [this] { m_progress.Step(); });
    if (cancelled())
        return true;
    // Each replaced journal is announced in turn with a cancel check in between, so a cancel stops
    // the remaining announcements.
    for (const TLogKind kind : {TLogKind::Fire, TLogKind::Main, TLogKind::Composite}) {
        emit LogReplaced(kind);
        if (cancelled())
            return true;
    }

    // Any failure along the way turns the final message into a warning; the read still returns
    // true.
    AddMessage(failed ? TMessageKinds::mkWarning : TMessageKinds::mkConfirmation,
               failed ? SucceededWithErrors() : Succeeded());
    m_progress.Finish();
    return true;
}

TExportResult TJournalDocument::ExportCurrentLog(const QString& fileName,
                                                 const TSystemColors& colors, QString* error)
{
    // The export takes the device name from Start and the caller's colours, and its progress goes
    // through a wrapper over the document's progress.
    TLogPageInfo info;
    info.DeviceName = m_deviceName;
    info.SystemColors = colors;
    TJournalExportProgress progress(m_progress);
    return ExportLog(fileName, *CurrentLog(), *m_exportStyle, info, &progress, error);
}

} // namespace nodilog
