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

class QAction;
class QScrollArea;
class QToolBar;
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

class TPortMenus;

namespace nodiconf {

class TConfiguratorDocument;
class TfrmProgress;

// The configurator's main window: it owns the document (the node parameter file being edited,
// its tree, the serial port and the request runner), the message journal on its grid and the
// port menus (TPortMenus), and shows the parameter tree with the frames of the focused node
// beside it. Its work is kept by concern: the start, the commands and the journal (untMain.cpp),
// the menus and tool bars (untMainMenus.cpp) and the parameter frames (untMainFrames.cpp).
//
// What is typed in a frame reaches the data sheet when the frames are left (the focus goes to
// another control of the window, the tree's focus moves, a command runs, the window closes):
// ApplyPendingValue takes it over and checks it.
//
// The program entry creates it hidden for an interactive start and runs FormCreate, which reads
// the command line, prepares the argument database and opens the file. A batch start makes no
// main window (TBatchRun). Closing the window (Finished) is the only way the program ends once
// the message loop runs.
class TfrmMain : public QMainWindow, public nodiconf::FrameHost
{
    Q_OBJECT

public:
    // The run-mode object (not owned) outlives the window.
    explicit TfrmMain(TProcessCtrl* processCtrl, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // Builds what the window owns, applies the command line (the words after the program's
    // name), prepares the argument database, opens the file and shows the window. False when the
    // program is to end at once, before the message loop: its exit code is then in the run-mode
    // object and no window is shown. A line that asks for a batch run is run as the entry runs it
    // (TBatchRun, on a document of its own, showing nothing) and ends the start: false.
    bool FormCreate(const QStringList& words);

    // The windows the entry creates after this one (not owned; they outlive the window).
    void SetTerminal(TfrmTerminal* terminal);
    void SetProgress(TfrmProgress* progress);

    // Loads a node parameter file; false when it could not be read.
    bool LoadFile(const QString& fileName);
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
    // The dialog mode hides (on) the Open and Save As commands; the debug mode shows (on) the
    // debug tool bar and the terminal's commands.
    void showDialogItems(bool dialog);
    void showDebugItems(bool debug);
    // A menu item, tool button or tool bar of the window, by its object name.
    void setItemVisible(const QString& objectName, bool visible);
    void setItemEnabled(const QString& objectName, bool enabled);
    // Applies the parsed command line; false when a value could not be read.
    bool ParseCommandLine(const QStringList& words);
    // FormClose: asks to save an interactive run's changes; false when the window stays open.
    bool FormClose();
    // Asks whether to save an interactive run's changes and saves them on Yes; false when the
    // user cancelled or the save failed, and the command asking must stop.
    bool askToSaveChanges();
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
    TPortMenus* m_portMenus = nullptr;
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
    QToolBar* tlbDebug = nullptr;
    TWinSpinEdit* wseCtrlr = nullptr;
    TWinSpinEdit* wseBus = nullptr;
    TWinSpinEdit* wseNode = nullptr;
    QAction* m_msgsItem = nullptr;
    QAction* m_msgsButton = nullptr;
};

} // namespace nodiconf
