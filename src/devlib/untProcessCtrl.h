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

// The run-mode object of a companion program: how it was started, the exit code it will report
// and the command-line flags that change what the main window shows. The program entry creates
// it first, makes it reachable through Instance(), and deletes it after the message loop.
// Everything that must behave differently in a batch run (no boxes, the exit code) asks it.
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

    // The program's run-mode object; none until the program entry sets it.
    static TProcessCtrl* Instance();
    static void SetInstance(TProcessCtrl* ctrl);

private:
    TMainWindowItems* m_window = nullptr;
};
