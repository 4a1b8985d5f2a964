#pragma once

// The journal reader's main window: the three journals on three tabs, the journal read and the
// export, the message journal panel at its bottom, the port and rate menus and the debug bar. It
// owns the readers' factory and the current reader, the request runner over its serial port, the
// message journal, the grid styles and the three journals.
//
// The program entry creates it, gives it the progress window, the terminal and the read wizard,
// and runs FormCreate with the command line; an automatic read then starts by itself once the
// message loop runs. Closing the window (Finished) ends the program.

#include "ReadLogs.h"
#include "untLogExportCommand.h"
#include "untProcessCtrl.h"

#include <QDateTime>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <memory>
#include <optional>

class QAction;
class QActionGroup;
class QMenu;
class QSplitter;
class QTabWidget;
class QTimer;
class QToolBar;
class QToolButton;
class QWidget;
class SerialCapture;
class SerialPort;
class TfrmTerminal;
class TMsgsList;
class TMultiGrid;
class TWinSpinEdit;

namespace nodilog {

class TCustomLogReader;
class TDataTransfer;
class TfrmProgress;
class TfrmReadWizard;
class TLogReadersFactory;

class TLogViews;

class TfrmMain : public QMainWindow, private TReadLogsView
{
    Q_OBJECT

public:
    // The run-mode object (not owned) outlives the window.
    explicit TfrmMain(TProcessCtrl* processCtrl, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // The start-up: the message journal, the journals, the request runner, the data folder, the
    // port menus, the command line (the words after the program's name), the styles and the
    // reader; arms the automatic read when asked for.
    void FormCreate(const QStringList& words);

    // The windows the entry creates after this one (not owned; they outlive the window).
    void SetProgress(TfrmProgress* progress);
    void SetTerminal(TfrmTerminal* terminal);
    void SetReadWizard(TfrmReadWizard* wizard);

    // The journal read, then the message panel shown whatever its result.
    void mnuMain_ReadLogsClick();
    bool ReadLogs();
    // Exports the journal shown.
    void mnuMain_SaveClick();
    void mnuMain_ClearMsgsClick();

    // Makes the reader of a type; a type without a reader (other than 1 and 2) is refused with a
    // message, and the reader of the last valid type stays. False when refused.
    bool SetLogType(int type);
    // Stores the data folder, native, ending with its separator.
    void SetDataFolder(const QString& folder);
    void FillPortMenus();
    void ShowMessagesPanel(bool on);
    bool MessagesPanelVisible() const;

    // How an exported page is opened (the desktop's program for it unless set).
    void SetOpenExported(const TOpenFile& open) { m_openExported = open; }

    TLog* FireLog() const { return m_fireLog.get(); }
    TLog* MainLog() const { return m_mainLog.get(); }
    TLog* CompositeLog() const { return m_compositeLog.get(); }
    // The journal Save exports: the journal of the tab shown.
    TLog* CurrentLog() const { return m_currentLog; }
    int LogType() const { return m_logType; }
    TCustomLogReader* Reader() const { return m_reader.get(); }
    TDataTransfer* Transfer() const { return m_transfer.get(); }
    TMsgsList* Messages() const { return m_messages.get(); }
    SerialPort* VaComm() const { return m_port.get(); }
    QString DataFolder() const { return m_dataFolder; }
    QString DeviceName() const { return m_deviceName; }
    bool CaptionGiven() const { return m_captionGiven; }
    QDateTime FireLastRead() const { return m_read.FireLastRead; }
    QDateTime MainLastRead() const { return m_read.MainLastRead; }

signals:
    // A read from the menu item, the tool button or the automatic read has ended.
    void ReadLogsDone(bool ok);
    // The window has closed; the program ends.
    void Finished();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // TReadLogsView.
    void ShowProgress(int operation, int maximum, bool* cancel) override;
    void StepProgress() override;
    void CloseProgress() override;
    void ShowTransferError(const QString& text) override;
    std::optional<int> AskCount(quint16 largestCount, const QDateTime& fireNewest,
                                const QDateTime& fireLastRead, const QDateTime& mainNewest,
                                const QDateTime& mainLastRead) override;
    void ShowLog(TLogKind kind, const TLog& log, const bool* cancel,
                 const std::function<void()>& step) override;
    void ShowMessagesPanel() override { ShowMessagesPanel(true); }
    void AddMessage(int kind, const QString& text) override;
    TTraceLines* TraceLines() override;

    void buildMenus();
    void buildToolBars();
    void buildPages();
    void buildMessagesPanel();
    // The debug tool bar and the terminal's tool button and menu item, shown in the debug mode.
    void showDebugItems(bool on);
    void ParseCommandLine(const QStringList& words);
    // The automatic read of a port that is not listed: nothing is read, the message journal and
    // an error box say so.
    void refuseAutomaticRead(const QString& port);
    void PortItemClick(QAction* item);
    void BaudrateItemClick(const QString& rate);
    void pnlMainResize();
    void lmdpcLogChange(int index);
    void showTerminal();
    TMultiGrid* gridOf(TLogKind kind) const;

    QPointer<TProcessCtrl> m_processCtrl;
    QPointer<TfrmProgress> m_progress;
    QPointer<TfrmTerminal> m_terminal;
    QPointer<TfrmReadWizard> m_wizard;

    std::unique_ptr<TLogReadersFactory> m_factory;
    std::unique_ptr<SerialPort> m_port;
    std::unique_ptr<SerialCapture> m_capture;
    std::unique_ptr<TDataTransfer> m_transfer;
    std::unique_ptr<TCustomLogReader> m_reader;
    std::unique_ptr<TMsgsList> m_messages;
    std::unique_ptr<TLogViews> m_views;
    std::unique_ptr<TLog> m_fireLog;
    std::unique_ptr<TLog> m_mainLog;
    std::unique_ptr<TLog> m_compositeLog;
    TLog* m_currentLog = nullptr;
    TReadLogs m_read;
    int m_logType = 1;
    QString m_dataFolder;
    QString m_deviceName;
    bool m_captionGiven = false;
    // "-port" named a port that the port menu does not list: the automatic read reads nothing.
    std::optional<QString> m_portNotListed;
    bool m_finished = false;
    TOpenFile m_openExported;

    // Components, by their object names.
    QTimer* tmrStartUp = nullptr;
    QToolBar* tlbMain = nullptr;
    QToolBar* tlbComPort = nullptr;
    QToolBar* tlbDebug = nullptr;
    QToolButton* tlbtnComPort = nullptr;
    QToolButton* tlbtnBaudrate = nullptr;
    TWinSpinEdit* wseCtrlr = nullptr;
    TWinSpinEdit* wseBus = nullptr;
    TWinSpinEdit* wseNode = nullptr;
    TWinSpinEdit* wseLogType = nullptr;
    QWidget* pnlMain = nullptr;
    QTabWidget* lmdpcLog = nullptr;
    QWidget* lmdtsCommon = nullptr;
    QWidget* lmdtsFire = nullptr;
    QWidget* lmdtsMain = nullptr;
    TMultiGrid* mgdCommonLog = nullptr;
    TMultiGrid* mgdFireLog = nullptr;
    TMultiGrid* mgdMainLog = nullptr;
    QSplitter* splMsgs = nullptr;
    QWidget* pnlMsgs = nullptr;
    TMultiGrid* mgdMsgs = nullptr;
    QMenu* mnuMain_Connection = nullptr;
    QMenu* mnuMain_SelectPort = nullptr;
    QMenu* mnuMain_Baudrate = nullptr;
    QMenu* pumComPort = nullptr;
    QMenu* pumBaudrate = nullptr;
    QActionGroup* m_portGroup = nullptr;
    QActionGroup* m_portPopupGroup = nullptr;
};

} // namespace nodilog
