#pragma once

// The journal reader's main window: the three journals on three tabs, the journal read and the
// export, the message journal panel at its bottom, the port and rate menus and the debug bar. The
// journals, the reader, the request runner, the progress and the styles are its document's
// (TJournalDocument), which does the work; the window calls it and listens: the grids are filled
// again when a read has replaced a journal, the message journal shows the document's messages,
// the progress window shows its progress, and the window asks the user what the document wants
// to know (the read wizard's count, the export's file) and shows the boxes it reports.
//
// The program entry creates it, gives it the progress window, the terminal and the read wizard,
// and runs FormCreate with the command line; an automatic read then starts by itself once the
// message loop runs. Closing the window (Finished) ends the program.

#include "JournalDocument.h"
#include "untLogExportCommand.h"
#include "untProcessCtrl.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <memory>

class QAction;
class QMenu;
class QSplitter;
class QTabWidget;
class QTimer;
class QToolBar;
class QWidget;
class TfrmTerminal;
class TMsgsList;
class TPortMenus;
class TMultiGrid;
class TWinSpinEdit;

namespace nodilog {

class TfrmProgress;
class TfrmReadWizard;

class TfrmMain : public QMainWindow
{
    Q_OBJECT

public:
    // The run-mode object (not owned) outlives the window.
    explicit TfrmMain(TProcessCtrl* processCtrl, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // The start-up: the message journal, the port menus, the command line (the words after the
    // program's name) given to the document, which then reads the styles and makes the reader;
    // the grids; arms the automatic read when asked for.
    void FormCreate(const QStringList& words);

    // The windows the entry creates after this one (not owned; they outlive the window, or are
    // taken away first).
    void SetProgress(TfrmProgress* progress);
    void SetTerminal(TfrmTerminal* terminal);
    void SetReadWizard(TfrmReadWizard* wizard);

    // The journal read, then the message panel shown whatever its result.
    void mnuMain_ReadLogsClick();
    bool ReadLogs();
    // Exports the journal shown.
    void mnuMain_SaveClick();
    void mnuMain_ClearMsgsClick();

    // Lists the ports present in the port menus.
    void FillPortMenus();
    void ShowMessagesPanel(bool on);
    bool MessagesPanelVisible() const;

    // How an exported page is opened (the desktop's program for it unless set).
    void SetOpenExported(const TOpenFile& open) { m_openExported = open; }

    // The document; none once the window has closed.
    TJournalDocument* Document() const { return m_document.get(); }
    TMsgsList* Messages() const { return m_messages.get(); }

signals:
    // A read from the menu item, the tool button or the automatic read has ended.
    void ReadLogsDone(bool ok);
    // The window has closed; the program ends.
    void Finished();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Shows a message of the document in the message journal.
    void AddMessage(int kind, const QString& text);
    // Fills the grid of a journal the document has replaced, stepping its progress.
    void showLog(TLogKind kind);
    // The read wizard's question; none when it was cancelled or there is no wizard.
    std::optional<int> askCount(const TReadCountQuestion& question);

    void buildMenus();
    void buildToolBars();
    void buildPages();
    void buildMessagesPanel();
    // The debug tool bar and the terminal's tool button and menu item, shown in the debug mode.
    void showDebugItems(bool on);
    void ParseCommandLine(const QStringList& words);
    void pnlMainResize();
    // The message column takes the width of the grid's client area that the others leave.
    void fitMessageColumn();
    void lmdpcLogChange(int index);
    void showTerminal();
    TMultiGrid* gridOf(TLogKind kind) const;

    QPointer<TProcessCtrl> m_processCtrl;
    QPointer<TfrmProgress> m_progress;
    QPointer<TfrmTerminal> m_terminal;
    QPointer<TfrmReadWizard> m_wizard;

    std::unique_ptr<TJournalDocument> m_document;
    std::unique_ptr<TMsgsList> m_messages;
    bool m_gridsReady = false;
    bool m_finished = false;
    TOpenFile m_openExported;

    // Components, by their object names.
    QTimer* tmrStartUp = nullptr;
    QToolBar* tlbMain = nullptr;
    QToolBar* tlbComPort = nullptr;
    QToolBar* tlbDebug = nullptr;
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
    TPortMenus* m_portMenus = nullptr;
};

} // namespace nodilog
