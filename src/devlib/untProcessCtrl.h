#pragma once

#include <QObject>
#include <QString>

// The items of a main window that the run-mode flags show, hide, enable and disable, found by
// their object names. The main window implements it and hands itself to the run-mode object; it
// takes itself away again before it is destroyed.
class TMainWindowItems
{
public:
    virtual ~TMainWindowItems() = default;
    virtual void SetItemVisible(const QString& objectName, bool visible) = 0;
    virtual void SetItemEnabled(const QString& objectName, bool enabled) = 0;
};

// The run context of a companion program: how it was started (the run mode, which decides whether
// boxes may be shown), the exit code it will report, the command-line flags that change what the
// main window shows, and the run's journal (messages for the journal panel and the wish to show
// that panel).
//
// Every document, request runner and windowless part that behaves differently in a batch run or
// writes into the journal is given one. The program entry creates the program-wide one first,
// makes it reachable through Instance(), and deletes it after the message loop; a part given none
// uses the program's, and a part that finds neither (a test that gives none) runs interactively
// and keeps no exit code and no journal. Tests give their own.
class TProcessCtrl : public QObject
{
    Q_OBJECT

public:
    static constexpr quint8 rmInteractive = 0;
    static constexpr quint8 rmBatchRead = 1;  // "-read"
    static constexpr quint8 rmBatchWrite = 2; // "-write"

    TProcessCtrl() = default;
    ~TProcessCtrl() override;

    quint8 RunMode = rmInteractive;
    int ExitCode = 0;
    bool UseReturnCode = false; // "-usereturncode": the program returns ExitCode
    bool DialogMode = false;    // "-dialog": one file only, no Open and no Save As
    bool DebugMode = false;     // "-debug": debug tool bar and terminal commands
    bool AutoRead = false;      // journal reader's "-autoread"

    // True in batch read and batch write, where no box may be shown.
    bool IsBatch() const { return RunMode == rmBatchRead || RunMode == rmBatchWrite; }
    bool IsInteractive() const { return RunMode == rmInteractive; }

    // The journal: one message (kind 0 information, 1 warning, 2 error, 4 confirmation; its text
    // and the text of the object it is about), and the wish that the journal panel be shown.
    // The document that keeps the journal listens to the signals.
    void AddMessage(quint8 kind, const QString& text, const QString& object)
    {
        emit MessageAdded(kind, text, object);
    }
    void ShowMessagesPanel() { emit MessagesPanelWanted(); }

    // Sets DialogMode; when on, the menu items mnuMain_Open and mnuMain_SaveAs become invisible
    // and disabled and the tool buttons tlbtnOpen and tlbtnSaveAs invisible; off shows and
    // enables them again.
    void SetDialogMode(bool on);
    // Sets DebugMode; the tool bar tlbDebug and the tool button tlbtnTerminal are visible when
    // on, and the menu item mnuMain_Terminal visible and enabled.
    void SetDebugMode(bool on);

    // The main window the two setters act on (not owned); none at creation.
    void SetMainWindow(TMainWindowItems* window) { m_window = window; }
    TMainWindowItems* MainWindow() const { return m_window; }

    // The program's run context; none until the program entry sets it.
    static TProcessCtrl* Instance();
    static void SetInstance(TProcessCtrl* ctrl);
    // The context a part was given, else the program's; none when neither exists.
    static TProcessCtrl* Of(TProcessCtrl* given) { return given ? given : Instance(); }

    // What a part that may have no context does: a batch run only with a context that says so;
    // the exit code and the journal only where a context keeps them.
    static bool IsBatchRun(const TProcessCtrl* ctrl) { return ctrl && ctrl->IsBatch(); }
    static void SetExitCode(TProcessCtrl* ctrl, int code)
    {
        if (ctrl)
            ctrl->ExitCode = code;
    }
    static void AddMessage(TProcessCtrl* ctrl, quint8 kind, const QString& text,
                           const QString& object)
    {
        if (ctrl)
            ctrl->AddMessage(kind, text, object);
    }
    static void ShowMessagesPanel(TProcessCtrl* ctrl)
    {
        if (ctrl)
            ctrl->ShowMessagesPanel();
    }

signals:
    void MessageAdded(quint8 kind, const QString& text, const QString& object);
    void MessagesPanelWanted();

private:
    TMainWindowItems* m_window = nullptr;
};
