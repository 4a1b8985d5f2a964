#pragma once

// The journal reader's document: the three journals (fire, main and their composite), the reader
// of the current reader type with the factory that makes it, the request runner over the serial
// port, the progress of the read and the export, the data folder with the grid styles read from
// it, and the journals' last-read times, with everything the main window does to them that needs
// no window: the start from the command line, the journal read, the automatic read's decision and
// the export's page.
//
// The document holds its state; windows read it through the accessors, change it through the
// operations and setters, and follow it by the signals: the message journal shows each message
// (MessageAdded), the journal grids are filled again when a read has replaced a journal
// (LogReplaced), the progress window shows Progress() and the terminal gives its trace lines. It
// never asks the user itself: the read wizard's question is a callback the window gives
// (SetCountQuestion), and an error box is a signal (ErrorReported). How documents and windows
// talk: docs/documents-and-windows.md.
//
// The journal read: both journal headers of the device, the wizard's question how many records to
// read, the fire journal and then the main journal through the current reader, the merge into the
// composite journal and the three grids filled, each step reported in the message journal. It
// ends with "Журналы событий прочитаны успешно" only when nothing failed; a read in which a header
// or a journal failed ends with the warning "Журналы событий прочитаны с ошибками". A journal's
// last-read time changes only when its header and its records were read whole.
//
// The records are read into journals of the read's own, which replace the document's journals
// only once both journals have been read (whole or up to a failure): a read that is cancelled,
// or that ends at a failed header, leaves the journals as they were, so the grids and the export
// go on showing the same records.

#include "JournalProgressState.h"
#include "SerialCapture.h"
#include "SerialPort.h"
#include "untGridStyle.h"
#include "untLog.h"
#include "untLogExport.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class TProcessCtrl;
class TTraceLines;

namespace nodilog {

class TCustomLogReader;
class TDataTransfer;
class TLogCommandLine;
class TLogReadersFactory;

// The journals as the read fills their grids.
enum class TLogKind
{
    Fire,
    Main,
    Composite,
};

// What the read wizard is shown before it asks how many records to read from each journal.
struct TReadCountQuestion
{
    // The most records the reader kind can read from each journal.
    quint16 LargestCount = 0;
    // Each journal's newest record now and at the end of the last read that read it whole
    // (invalid: not known, none before).
    QDateTime FireNewest;
    QDateTime FireLastRead;
    QDateTime MainNewest;
    QDateTime MainLastRead;
};

// The answer: the number of records to read from each journal, none when the question was
// cancelled.
using TCountQuestion = std::function<std::optional<int>(const TReadCountQuestion&)>;

class TJournalDocument : public QObject
{
    Q_OBJECT

public:
    // The run context (not owned; none allowed: the document then runs interactively and keeps
    // no exit code) outlives the document. The journals are empty, the reader type is 1 with no
    // reader yet, the data folder is the program folder's "Data" and the port is set to 115200.
    explicit TJournalDocument(TProcessCtrl* processCtrl, QObject* parent = nullptr);
    // Lets go, in this order, of the journals' records, the styles, the reader, the request runner
    // and the factory.
    ~TJournalDocument() override;

    // --- What the document owns -------------------------------------------------------------
    TLog* FireLog() const { return m_fireLog.get(); }
    TLog* MainLog() const { return m_mainLog.get(); }
    TLog* CompositeLog() const { return m_compositeLog.get(); }
    TLog* Log(TLogKind kind) const;
    // The journal Save exports: the journal of the tab shown (the composite one at start).
    TLog* CurrentLog() const { return Log(m_currentKind); }
    void SetCurrentLog(TLogKind kind) { m_currentKind = kind; }
    // The reader of the current type; none before Start and while the factory makes none.
    TCustomLogReader* Reader() const { return m_reader.get(); }
    int LogType() const { return m_logType; }
    // The request runner over the port; owned.
    TDataTransfer* Transfer() const { return m_transfer.get(); }
    // The serial port, as the port menus set it.
    SerialPort& Port() { return m_port; }
    // The progress of the read's phases and of the export, which the progress window shows.
    TJournalProgressState& Progress() { return m_progress; }
    TProcessCtrl* RunContext() const { return m_processCtrl; }
    // The folder of the event descriptions and grid styles, native, ending with its separator.
    QString DataFolder() const { return m_dataFolder; }
    // The grid styles of the data folder ("MainGridStyle.ini" for the grids, "ExportGridStyle.ini"
    // for the export) as Start read them; the fixed defaults before.
    const TGridStyle& MainStyle() const { return *m_mainStyle; }
    const TGridStyle& ExportStyle() const { return *m_exportStyle; }
    // "-device"'s name (empty unless given), and the caption "-fullcaption" or "-device" gave.
    QString DeviceName() const { return m_deviceName; }
    bool CaptionGiven() const { return m_captionGiven; }
    QString Caption() const { return m_caption; }
    // The newest record's time of each journal at the end of the last read that read it whole;
    // none before.
    QDateTime FireLastRead() const { return m_fireLastRead; }
    QDateTime MainLastRead() const { return m_mainLastRead; }

    // --- What the windows give it (not owned; none is allowed) ------------------------------
    // The terminal's lines, handed to the link before every read.
    void SetTraceLines(TTraceLines* lines);
    // The read wizard's question; without one a read goes no further than the headers, as after
    // a cancelled question.
    void SetCountQuestion(TCountQuestion ask) { m_askCount = std::move(ask); }

    // --- The start ----------------------------------------------------------------------------
    // Applies the command line: the run context's flags, the caption and device name, the reader
    // type (a type without a reader is refused with a message), the device's address, the data
    // folder, the port and its rate (and a "-port" that the port menu does not list); then reads
    // the styles of the data folder as the command line left it and makes the factory and the
    // reader. What the start could not take is said in the message journal, and its panel is
    // asked for.
    void Start(const TLogCommandLine& commandLine);
    // Stores the data folder, native, ending with its separator.
    void SetDataFolder(const QString& folder);
    // Makes the reader of a type; a type without a reader (other than 1 and 2) is refused with a
    // message, and the reader of the last valid type stays. False when refused.
    bool SetLogType(int type);

    // --- The operations -----------------------------------------------------------------------
    // The journal read. False when a header read failed without its newest-record pointer, or
    // when there is no reader or no request runner; true otherwise, also after a cancel or a
    // failed journal read.
    bool ReadLogs();
    // The automatic read's decision, when the start-up timer fires: a "-port" that named a port
    // the port menu does not list reads nothing (the port menu fell back on its first port, which
    // may lead to another device); the message journal and an error box say so. False then.
    bool AutomaticReadAllowed();
    // Exports the current journal to the file with the export style and the device's name, the
    // system colours resolved as given; see ExportLog. The progress shows the export.
    TExportResult ExportCurrentLog(const QString& fileName, const TSystemColors& colors,
                                   QString* error = nullptr);

    void AddMessage(int kind, const QString& text);

    // The texts of the message journal's lines.
    static const QString& FireHeaderError();
    static const QString& MainHeaderError();
    static const QString& FireLogError();
    static const QString& MainLogError();
    static const QString& Cancelled();
    static const QString& Succeeded();
    static const QString& SucceededWithErrors();
    static const QString& NoReader();

signals:
    // A message for the message journal (kind: TMessageKinds).
    void MessageAdded(int kind, const QString& text);
    // The message journal's panel is to be shown.
    void MessagesPanelRequested();
    // An error box is to be shown with the text.
    void ErrorReported(const QString& text);
    // A read has replaced the journal's records (or merged them anew): its grid is to be filled
    // again, one progress step per record, stopping when the progress's cancel flag is raised.
    void LogReplaced(TLogKind kind);
    // The reader type changed.
    void LogTypeChanged(int type);

private:
    // The read's progress phase: the operation, the bar's maximum and the read's cancel flag.
    void beginPhase(int operation, int maximum, bool* cancel);

    TProcessCtrl* m_processCtrl;
    std::unique_ptr<TLog> m_fireLog;
    std::unique_ptr<TLog> m_mainLog;
    std::unique_ptr<TLog> m_compositeLog;
    TLogKind m_currentKind = TLogKind::Composite;
    SerialPort m_port;
    SerialCapture m_capture{&m_port};
    std::unique_ptr<TDataTransfer> m_transfer;
    std::unique_ptr<TLogReadersFactory> m_factory;
    std::unique_ptr<TCustomLogReader> m_reader;
    std::unique_ptr<TGridStyle> m_mainStyle;
    std::unique_ptr<TGridStyle> m_exportStyle;
    TJournalProgressState m_progress;
    TTraceLines* m_traceLines = nullptr;
    TCountQuestion m_askCount;

    int m_logType = 1;
    QString m_dataFolder;
    QString m_deviceName;
    QString m_caption;
    bool m_captionGiven = false;
    // "-port" named a port that the port menu does not list: the automatic read reads nothing.
    std::optional<QString> m_portNotListed;
    QDateTime m_fireLastRead;
    QDateTime m_mainLastRead;
    // The device (journal type, address and line) the two times above belong to.
    QString m_lastReadDevice;
};

} // namespace nodilog
