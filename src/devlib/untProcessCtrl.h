#pragma once

#include <QObject>
#include <QString>

// The run context of a companion program: how it was started (the run mode, which decides whether
// boxes may be shown), the exit code it will report, the command-line flags that change what the
// main window shows, the run's journal (messages for the journal panel and the wish to show that
// panel) and the error boxes its windowless parts want shown.
//
// The program entry creates one and hands it down, explicitly, to the main window or the batch
// run, which hand it to their documents; every document, request runner and windowless part that
// behaves differently in a batch run, sets an exit code or writes into the journal is given it. A
// part given none runs interactively and keeps no exit code and no journal, and has nobody to
// show a box. Tests give their own.
//
// The context knows no window: it tells. The main window follows DialogModeChanged and
// DebugModeChanged with its own items, the windows that show the journal follow MessageAdded and
// MessagesPanelWanted, and the program's windows show the box of ErrorBoxWanted.
class TProcessCtrl : public QObject
{
    Q_OBJECT

public:
    static constexpr quint8 rmInteractive = 0;
    static constexpr quint8 rmBatchRead = 1;  // "-read"
    static constexpr quint8 rmBatchWrite = 2; // "-write"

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

    // An error box with the text (shown as the application's exception display), wanted unless
    // the run is a batch run, where no box may be shown; the program's windows show it.
    void ShowErrorBox(const QString& text)
    {
        if (!IsBatch())
            emit ErrorBoxWanted(text);
    }

    // Sets DialogMode and tells the main window, which then hides (on) or shows (off) its Open
    // and Save As commands.
    void SetDialogMode(bool on);
    // Sets DebugMode and tells the main window, which then shows (on) or hides (off) its debug
    // tool bar and its terminal commands.
    void SetDebugMode(bool on);

    // What a part that may have no context does: a batch run only with a context that says so;
    // the exit code, the journal and the boxes only where a context keeps them.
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
    static void ShowErrorBox(TProcessCtrl* ctrl, const QString& text)
    {
        if (ctrl)
            ctrl->ShowErrorBox(text);
    }

signals:
    void MessageAdded(quint8 kind, const QString& text, const QString& object);
    void MessagesPanelWanted();
    void ErrorBoxWanted(const QString& text);
    void DialogModeChanged(bool on);
    void DebugModeChanged(bool on);
};
