#pragma once

// The designer's main window: a narrow strip across the top of the screen with the menu and tool
// bar of the project commands (new, open, save, save as, exit), the component palette, new
// structure and plan windows, the alarm messages, the project password and the about box. It
// keeps the Window menu of the document windows (TListedForm), which follow the designer's
// document, fills their serial-port menus, and starts the companion programs and waits for them.
//
// From the end of the start to the closing of the window a project is open: a new one, a
// restored one or an opened one. Every box and file dialog goes through the prompts service. The
// window shows what went wrong with a project command, and answers the project's questions (the
// password of a protected archive, the overwrite of a file that opened only in part).

#include "ProjectQuestions.h"
#include "untCompanions.h"
#include "untListedForm.h"

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <vector>

class QAction;
class QActionGroup;
class QMenu;
class QToolBar;

namespace nodiplan {

class TAddrNode;
class TDesignerDocument;
class TfrmAbout;
class TfrmNewPassword;
class TfrmProjectPassword;
class TListedForm;

class TfrmMain : public QMainWindow, public IProjectQuestions
{
    Q_OBJECT

public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    // "Ломей-Ziruv - Нодиплан": the application title and the caption without a project file.
    static QString Title();
    // The file dialogs' filter.
    static QString ProjectFilter();

    // The document and the windows the commands use (not owned; they outlive the window's
    // message loop). The window answers the document's questions from now on.
    void Attach(TDesignerDocument* document, TfrmNewPassword* newPassword, TfrmAbout* about,
                TfrmProjectPassword* projectPassword = nullptr);
    TDesignerDocument* Document() const { return m_document; }

    // The project's questions: the refusal in an error box, then the password dialog; the
    // yes/no question in the confirmation box; the reason for a new password in an information
    // box, then the new-password window.
    bool AskPassword(const QString& refusal, QString& password) override;
    bool Confirm(const QString& caption, const QString& text) override;
    bool AskNewPassword(const QString& reason, QString& password) override;

    // The document windows are built by their own units; each registers its maker here. A
    // command whose window has no maker is disabled.
    using WindowFactory = std::function<TListedForm*(TfrmMain* mainForm, unsigned number)>;
    void SetStructureWindowFactory(WindowFactory factory);
    void SetPlanWindowFactory(WindowFactory factory);
    void SetComponentsBoxFactory(WindowFactory factory);
    void SetAlarmMessagesCommand(std::function<void()> command);

    // The project commands; each true when it went through.
    bool NewProject();
    bool OpenProject();
    bool SaveProject(bool saveAs);
    bool CloseProject();
    // The crash recovery offered at the start for a working folder left behind: restored, or
    // declined by the user (the folder may go), or failed, the folder then renamed aside and
    // named in the error box, or, when it could not be renamed, held where it is: then the
    // program must end without a new project, which would take its place.
    enum class TRestore
    {
        Restored,
        Declined,
        SetAside,
        Held
    };
    TRestore RestoreLastProject();
    bool QuerySaveChanges();

    // Commands of the menus and the tool bar.
    void mnuMain_NewClick() { NewProject(); }
    void mnuMain_OpenClick() { OpenProject(); }
    void mnuMain_SaveClick() { SaveProject(false); }
    void mnuMain_SaveAsClick() { SaveProject(true); }
    void mnuMain_CloseClick() { close(); }
    void mnuMain_ComponentsBoxClick();
    void mnuMain_NewStructWndClick();
    void mnuMain_NewPlanWndClick();
    void mnuMain_AlarmMessagesClick();
    void mnuMain_PasswordProtectionClick();
    void mnuMain_AboutClick();

    void ShowComponentsBox();
    void CloseComponentsBox();
    TListedForm* ComponentsBox() const { return m_componentsBox; }

    // The Window menu; called by TListedForm only.
    void AddWindowMenuItem(TListedForm* form);
    void RemoveWindowMenuItem(TListedForm* form);
    void CheckWindowMenuItem(TListedForm* form);
    // The forms of the Window menu, in menu order.
    std::vector<TListedForm*> ListedForms() const;

    // Starts a companion and waits for it, every designer window held for input meanwhile
    // (minimised as well when asked). True when it was started, with its exit code and, when
    // asked for, what it wrote on its standard error.
    bool RunAndWait(const TCompanionCommand& command, quint32* exitCode, bool minimise,
                    QByteArray* errorOutput = nullptr);
    // The interactive companion commands.
    void OpenConfigurator(TAddrNode* node, const QString& portName, int baudRate);
    void OpenControllerJournal(TAddrNode* controller, const QString& portName, bool autoRead,
                               int baudRate);
    void OpenBusUnitJournal(TAddrNode* controller, TAddrNode* busUnit, bool autoRead, int baudRate,
                            const QString& portName);
    // A companion run is in progress.
    bool Running() const { return m_running; }

    int StructWndCount = 0;
    int PlanWndCount = 0;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FixHeight();
    void buildMenus();
    void buildToolBar();
    QAction* addMenuItem(QMenu* menu, const char* name, const QString& caption, int image,
                         const QKeySequence& shortcut, void (TfrmMain::*handler)());
    QAction* addToolButton(const char* name, const QString& caption, int image,
                           void (TfrmMain::*handler)());
    void WindowMenuItemClick(QAction* item);
    QAction* findWindowItem(TListedForm* form) const;
    void setProjectCaption(const QString& file);
    void showDocumentWindows();
    void updateCommands();
    void companionFailed(const QString& text);

    TDesignerDocument* m_document = nullptr;
    QPointer<TfrmNewPassword> m_newPassword;
    QPointer<TfrmAbout> m_about;
    QPointer<TfrmProjectPassword> m_projectPassword;
    WindowFactory m_structureFactory;
    WindowFactory m_planFactory;
    WindowFactory m_componentsFactory;
    std::function<void()> m_alarmMessages;
    QPointer<TListedForm> m_componentsBox;
    bool m_running = false;
    // A crash's folder was taken up and not saved since: the folder is the only place that
    // holds that work (and, when taken up in part, the entries that could not be read).
    bool m_restoredUnsaved = false;

    QMenu* mnuMain_File = nullptr;
    QMenu* mnuMain_View = nullptr;
    QMenu* mnMain_Project = nullptr;
    QMenu* mnuMain_Window = nullptr;
    QMenu* mnuMain_Help = nullptr;
    QAction* mnuMain_NoWindows = nullptr;
    QAction* mnuMain_ComponentsBox = nullptr;
    QAction* mnuMain_NewStructWnd = nullptr;
    QAction* mnuMain_NewPlanWnd = nullptr;
    QAction* mnuMain_AlarmMessages = nullptr;
    QActionGroup* m_windowGroup = nullptr;
    QToolBar* tlbMain = nullptr;
    QAction* tlbComponents = nullptr;
    QAction* tlbNewStructWnd = nullptr;
    QAction* tlbNewPlanWnd = nullptr;
    QAction* tbsMessages = nullptr;
};

} // namespace nodiplan
