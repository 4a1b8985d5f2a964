#pragma once

#include "untCommandLine.h"
#include "untFrameData.h"
#include "untProcessCtrl.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QAction;
class QActionGroup;
class QMenu;
class QScrollArea;
class QSplitter;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeView;
class QWidget;
class SerialPort;
class TDictionary;
class TfrmTerminal;
class TMsgsList;
class TMultiGrid;
class TWinSpinEdit;
class TElement;
class QModelIndex;
class QVBoxLayout;

namespace nodiconf {
namespace Ui {
class TfrmMainArea;
}
class TframeDefaultData;
class TframeDefaultEditor;
class TframeDictionaryData;
class TframeFormulaEditor;
class TframeParameterName;
} // namespace nodiconf

namespace nodiconf {

class TConfiguratorDocument;
class TfrmProgress;

// The configurator's main window: it owns the document (the node parameter file being edited,
// its tree, the serial port and the request runner), the message journal on its grid and the
// port menus, shows the parameter tree with the frames of the focused node beside it, and runs
// the batch read or write of a batch start.
//
// What is typed in a frame reaches the data sheet when the frames are left (the focus goes to
// another control of the window, the tree's focus moves, a command runs, the window closes):
// ApplyPendingValue takes it over and checks it.
//
// The program entry creates it hidden and runs FormCreate, which reads the command line, prepares
// the argument database and opens the file; a batch start then runs its operation once from the
// start-up timer and closes the window, which ends the program. Closing the window (Finished)
// is the only way the program ends once the message loop runs.
class TfrmMain : public QMainWindow, public TMainWindowItems, public nodiconf::FrameHost
{
    Q_OBJECT

public:
    // The run-mode object (not owned) outlives the window.
    explicit TfrmMain(TProcessCtrl* processCtrl, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // Builds what the window owns, applies the command line (the words after the program's
    // name), prepares the argument database and opens the file. False when the program is to end
    // at once, before the message loop: its exit code is then in the run-mode object and no
    // window is shown. True: a batch start has armed the start-up timer, an interactive start
    // shows the window.
    bool FormCreate(const QStringList& words);

    // The windows the entry creates after this one (not owned; they outlive the window).
    void SetTerminal(TfrmTerminal* terminal);
    void SetProgress(TfrmProgress* progress);

    // The start-up timer's handler: runs the batch read or write once, then closes the window.
    void tmrStartUpTimer();
    // A batch read of every parameter, saving the file when it went through; a batch write.
    bool ReadAll();
    bool WriteAll();

    // Loads a node parameter file; false when it could not be read.
    bool LoadFile(const QString& fileName);
    // Builds the port menus from the ports present; the device name stays when it is listed,
    // else the first port is taken.
    void FillPortMenus();
    // The argument database (the formula editor's part of the frames).
    bool InitFrames();
    void ReleaseFrames();
    // The Open command: asks to save changes, then opens the file chosen; a file that cannot be
    // read leaves the open one as it was.
    void mnuMain_OpenClick();
    // The Save command: checks the values and writes the data sheet into FileName.
    void mnuMain_SaveClick();
    // Save as: checks the values, asks for the file and writes the data sheet there.
    void mnuMain_SaveAsClick();
    void mnuMain_ExpandClick();
    void mnuMain_CollapseClick();
    void mnuMain_CheckClick();
    void ShowMessagesPanel(bool on);
    bool MessagesPanelVisible() const;
    void EnableReadSelected(bool on);
    void EnableWriteSelected(bool on);

    // The frames of the focused node: the data sheet's for the root, the entry's for the others.
    void ShowDictionaryFrames();
    void ShowElementFrames(TElement* element);
    void HideAllFrames();
    // The formula editor frame (shown for a formula entry).
    nodiconf::TframeFormulaEditor* FormulaEditor() const { return FrameFormulaEditor; }
    // The tree's focus moved: the frames show the new node.
    void vtvDictionaryFocusChanged(const QModelIndex& node);

    // nodiconf::FrameHost
    bool FocusChanging() const override { return m_focusChanging; }
    void SetValueChanged(bool on) override;
    void SetModified(bool on) override;
    bool ApplyCurrentValue() override;
    void ApplyPendingValue() override;
    bool IsSelectedWritable() const override;
    bool EditText(const TElement* element, QString* text) const override;
    void SetEditText(const TElement* element, const QString& text) override;
    void FocusNextNode() override;

    // TMainWindowItems: the items the run-mode flags show and enable.
    void SetItemVisible(const QString& objectName, bool visible) override;
    void SetItemEnabled(const QString& objectName, bool enabled) override;

    // None before FormCreate.
    TConfiguratorDocument* Document() const { return m_document.get(); }
    TDictionary* Dictionary() const;
    TMsgsList* Messages() const { return m_messages.get(); }
    SerialPort* VaComm() const;
    // The argument database path the formula editor opens.
    QString ArgumentsBasePath() const;

    bool Modified() const;
    bool CaptionGiven = false;
    // The node parameter file as found (native, absolute): the file that is read and saved.
    QString FileName() const;
    QString RootName;
    QString CommandLineFile;

signals:
    // The window has closed for good; the program ends.
    void Finished();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildWindow();
    void buildFrames();
    // The parameter frames, in the order they stand from the top.
    QList<nodiconf::TframeData*> frames() const;
    void ShowFrame(nodiconf::TframeData* frame);
    void HideFrame(nodiconf::TframeData* frame);
    // The frames let go of the data sheet's entries (before they are replaced).
    void dropFrameData();
    // Leaves the frames, taking over what was edited, before a command that works on the data.
    void leaveFrames();
    // The focus moved: when it left the frames' scroll box for another control of the window,
    // what was typed there is taken over and checked.
    void scrMainExit(QWidget* old, QWidget* now);
    // After a file was opened: caption, the whole tree shown, the root focused.
    void showOpenedFile();
    void buildMenus();
    void buildToolBars();
    // Applies the parsed command line; false when a value could not be read.
    bool ParseCommandLine(const QStringList& words);
    void PortItemClick(QAction* item);
    void BaudrateItemClick(QAction* item);
    // FormClose: asks to save an interactive run's changes; false when the window stays open.
    bool FormClose();
    // Asks whether to save an interactive run's changes and saves them on Yes; false when the
    // user cancelled or the save failed, and the command asking must stop.
    bool askToSaveChanges();
    void addMessage(quint8 kind, const QString& text, const QString& object);
    void setExitCode(int code);
    bool batch() const;
    void setCaption();
    void attachWindows();
    // Connects the menu items and tool buttons that run document operations.
    void connectCommands();
    // Empties the journal grid and the document's journal.
    void clearMessages();
    void endRun();

    QPointer<TProcessCtrl> m_processCtrl;
    QPointer<TfrmTerminal> m_terminal;
    QPointer<TfrmProgress> m_progress;

    std::unique_ptr<TConfiguratorDocument> m_document;
    std::unique_ptr<TMsgsList> m_messages;
    // The file named by the command line, as found.
    QString m_commandLinePath;
    // The word of an "-open" that named no file (TCommandLine::OpenNotFound).
    std::optional<QString> m_openNotFound;
    // "-port" named a port that the port menu does not list: a batch run sends nothing.
    std::optional<QString> m_portNotListed;
    QString m_argsBase;
    QString m_startError;
    bool m_framesReady = false;
    bool m_focusChanging = false;
    bool m_finished = false;
    // The application's focus changes, watched for the scroll box's exit.
    QMetaObject::Connection m_focusWatch;

    // The form of the window's fixed parts.
    std::unique_ptr<nodiconf::Ui::TfrmMainArea> m_area;
    // Components, by their object names.
    QTimer* tmrStartUp = nullptr;
    QTreeView* vtvDictionary = nullptr;
    QScrollArea* scrMain = nullptr;
    QVBoxLayout* m_frameLayout = nullptr;
    nodiconf::TframeDictionaryData* FrameDictionaryData = nullptr;
    nodiconf::TframeDefaultData* FrameDefaultData = nullptr;
    nodiconf::TframeParameterName* FrameParameterName = nullptr;
    nodiconf::TframeDefaultEditor* FrameDefaultEditor = nullptr;
    nodiconf::TframeFormulaEditor* FrameFormulaEditor = nullptr;
    QWidget* pnlMsgs = nullptr;
    TMultiGrid* mgdMsgs = nullptr;
    QToolBar* tlbMain = nullptr;
    QToolBar* tlbComPort = nullptr;
    QToolBar* tlbDebug = nullptr;
    QToolButton* tlbtnComPort = nullptr;
    QToolButton* tlbtnBaudrate = nullptr;
    TWinSpinEdit* wseCtrlr = nullptr;
    TWinSpinEdit* wseBus = nullptr;
    TWinSpinEdit* wseNode = nullptr;
    QAction* m_msgsItem = nullptr;
    QAction* m_msgsButton = nullptr;
    QMenu* mnuMain_Connection = nullptr;
    QMenu* mnuMain_SelectPort = nullptr;
    QMenu* mnuMain_Baudrate = nullptr;
    QMenu* pumComPort = nullptr;
    QMenu* pumBaudrate = nullptr;
    QActionGroup* m_portGroup = nullptr;
    QActionGroup* m_portPopupGroup = nullptr;
};

} // namespace nodiconf
