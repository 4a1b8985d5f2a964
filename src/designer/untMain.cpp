#include "untMain.h"

#include "DesignerDocument.h"
#include "DesignerImages.h"
#include "PortErrorBox.h"
#include "Prompts.h"
#include "SerialPort.h"
#include "WindowPlacement.h"
#include "untAbout.h"
#include "untAddrNode.h"
#include "untCompanionRun.h"
#include "untListedForm.h"
#include "untNetwork.h"
#include "untNewPassword.h"
#include "untProject.h"
#include "untProjectPassword.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QToolBar>
#include <QVBoxLayout>

namespace nodiplan {

namespace {

// Holds the user's input away from every window of the designer while a companion runs: the
// windows repaint, but no click, key or close request reaches them, so nothing can be changed or
// deleted under the companion's work.
class InputBlocker : public QObject
{
public:
    InputBlocker() { qApp->installEventFilter(this); }
    ~InputBlocker() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return true;
        case QEvent::Close:
            if (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
                event->ignore();
                return true;
            }
            return false;
        default:
            return false;
        }
    }
};

// The designer's visible windows minimised for the time of a companion run and brought back
// afterwards, the main window in front.
class MinimisedWindows
{
public:
    explicit MinimisedWindows(QWidget* front) : m_front(front)
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && !w->isMinimized()) {
                m_windows.push_back({w, w->windowState()});
                w->setWindowState(w->windowState() | Qt::WindowMinimized);
            }
    }
    ~MinimisedWindows()
    {
        for (auto& [w, state] : m_windows)
            if (w)
                w->setWindowState(state);
        if (m_front) {
            m_front->raise();
            m_front->activateWindow();
        }
    }

private:
    QPointer<QWidget> m_front;
    std::vector<std::pair<QPointer<QWidget>, Qt::WindowStates>> m_windows;
};

QString withoutHotKeys(const QString& caption)
{
    QString text = caption;
    text.remove(QLatin1Char('&'));
    return text.toLower();
}

} // namespace

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    buildMenus();
    buildToolBar();
    FormCreate();
}

TfrmMain::~TfrmMain() = default;

QString TfrmMain::Title()
{
    return QStringLiteral("Ломей-Ziruv - Нодиплан");
}

QString TfrmMain::ProjectFilter()
{
    return QStringLiteral("Проект \"Сеть Ломей-Ziruv\" (*.ndp)");
}

void TfrmMain::Attach(TDesignerDocument* document, TfrmNewPassword* newPassword, TfrmAbout* about,
                      TfrmProjectPassword* projectPassword)
{
    m_document = document;
    if (m_document) {
        m_document->SetQuestions(this);
        // A batch run's configurators start with the designer's windows held, not minimised.
        m_document->SetCompanionRunner(
            [this](const TCompanionCommand& command, quint32* code, QByteArray* errorOutput) {
                return RunAndWait(command, code, false, errorOutput);
            });
        connect(m_document, &TDesignerDocument::PortUnavailable, this, &ShowPortErrorBox);
    }
    m_newPassword = newPassword;
    m_about = about;
    m_projectPassword = projectPassword;
}

bool TfrmMain::AskPassword(const QString& refusal, QString& password)
{
    if (!refusal.isEmpty())
        Prompts::instance().error(nullptr, refusal);
    return m_projectPassword && m_projectPassword->Execute(password);
}

bool TfrmMain::Confirm(const QString& caption, const QString& text)
{
    // A box of this window, as its other boxes are: a box of no window would have the window
    // system's blank icon in its title bar in place of the program's emblem.
    return Prompts::instance().confirm(this, caption, text);
}

bool TfrmMain::AskNewPassword(const QString& reason, QString& password)
{
    Prompts::instance().information(this, windowTitle(), reason);
    if (!m_newPassword || !m_newPassword->Execute())
        return false;
    password = m_newPassword->Password;
    return true;
}

void TfrmMain::SetStructureWindowFactory(WindowFactory factory)
{
    m_structureFactory = std::move(factory);
    updateCommands();
}

void TfrmMain::SetPlanWindowFactory(WindowFactory factory)
{
    m_planFactory = std::move(factory);
    updateCommands();
}

void TfrmMain::SetComponentsBoxFactory(WindowFactory factory)
{
    m_componentsFactory = std::move(factory);
    updateCommands();
}

void TfrmMain::SetAlarmMessagesCommand(std::function<void()> command)
{
    m_alarmMessages = std::move(command);
    updateCommands();
}

void TfrmMain::updateCommands()
{
    for (QAction* a : {mnuMain_ComponentsBox, tlbComponents})
        a->setEnabled(bool(m_componentsFactory));
    for (QAction* a : {mnuMain_NewStructWnd, tlbNewStructWnd})
        a->setEnabled(bool(m_structureFactory));
    for (QAction* a : {mnuMain_NewPlanWnd, tlbNewPlanWnd})
        a->setEnabled(bool(m_planFactory));
    for (QAction* a : {mnuMain_AlarmMessages, tbsMessages})
        a->setEnabled(bool(m_alarmMessages));
}

QAction* TfrmMain::addMenuItem(QMenu* menu, const char* name, const QString& caption, int image,
                               const QKeySequence& shortcut, void (TfrmMain::*handler)())
{
    QAction* item = menu->addAction(caption);
    item->setObjectName(QLatin1String(name));
    if (image >= 0)
        item->setIcon(DesignerImages::ButtonIcon(image));
    if (!shortcut.isEmpty())
        item->setShortcut(shortcut);
    if (handler)
        connect(item, &QAction::triggered, this, handler);
    return item;
}

void TfrmMain::buildMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("mnuMain"));
    mnuMain_File = bar->addMenu(QStringLiteral("&Файл"));
    mnuMain_File->setObjectName(QStringLiteral("mnuMain_File"));
    addMenuItem(mnuMain_File, "mnuMain_New", QStringLiteral("&Создать"), DesignerImages::New,
                QKeySequence(QStringLiteral("Ctrl+N")), &TfrmMain::mnuMain_NewClick);
    addMenuItem(mnuMain_File, "mnuMain_Open", QStringLiteral("&Открыть..."), DesignerImages::Open,
                QKeySequence(QStringLiteral("Ctrl+O")), &TfrmMain::mnuMain_OpenClick);
    addMenuItem(mnuMain_File, "mnuMain_Save", QStringLiteral("&Сохранить"), DesignerImages::Save,
                QKeySequence(QStringLiteral("Ctrl+S")), &TfrmMain::mnuMain_SaveClick);
    addMenuItem(mnuMain_File, "mnuMain_SaveAs", QStringLiteral("Сохранить &как..."),
                DesignerImages::SaveAs, QKeySequence(QStringLiteral("Ctrl+Alt+S")),
                &TfrmMain::mnuMain_SaveAsClick);
    mnuMain_File->addSeparator();
    addMenuItem(mnuMain_File, "mnuMain_Close", QStringLiteral("В&ыход"), DesignerImages::Exit, {},
                &TfrmMain::mnuMain_CloseClick);

    mnuMain_View = bar->addMenu(QStringLiteral("&Вид"));
    mnuMain_View->setObjectName(QStringLiteral("mnuMain_View"));
    mnuMain_ComponentsBox =
        addMenuItem(mnuMain_View, "mnuMain_ComponentsBox", QStringLiteral("&Компоненты"),
                    DesignerImages::Components, QKeySequence(Qt::Key_F10),
                    &TfrmMain::mnuMain_ComponentsBoxClick);
    mnuMain_ComponentsBox->setCheckable(true);
    mnuMain_View->addSeparator();
    mnuMain_NewStructWnd =
        addMenuItem(mnuMain_View, "mnuMain_NewStructWnd", QStringLiteral("Новое окно &структуры"),
                    DesignerImages::StructureWindow, QKeySequence(Qt::Key_F11),
                    &TfrmMain::mnuMain_NewStructWndClick);
    mnuMain_NewPlanWnd = addMenuItem(
        mnuMain_View, "mnuMain_NewPlanWnd", QStringLiteral("Новое окно &плана"),
        DesignerImages::PlanWindow, QKeySequence(Qt::Key_F12), &TfrmMain::mnuMain_NewPlanWndClick);

    mnMain_Project = bar->addMenu(QStringLiteral("&Проект"));
    mnMain_Project->setObjectName(QStringLiteral("mnMain_Project"));
    mnuMain_AlarmMessages =
        addMenuItem(mnMain_Project, "mnuMain_AlarmMessages",
                    QStringLiteral("Тревожные соо&бщения..."), DesignerImages::AlarmMessages,
                    QKeySequence(QStringLiteral("Ctrl+M")), &TfrmMain::mnuMain_AlarmMessagesClick);
    addMenuItem(mnMain_Project, "mnuMain_PasswordProtection", QStringLiteral("Защита &паролем..."),
                DesignerImages::Password, QKeySequence(Qt::Key_F4),
                &TfrmMain::mnuMain_PasswordProtectionClick);

    mnuMain_Window = bar->addMenu(QStringLiteral("&Окно"));
    mnuMain_Window->setObjectName(QStringLiteral("mnuMain_Window"));
    mnuMain_NoWindows = addMenuItem(mnuMain_Window, "mnuMain_NoWindows",
                                    QStringLiteral("(нет окон)"), -1, {}, nullptr);
    mnuMain_NoWindows->setEnabled(false);
    m_windowGroup = new QActionGroup(this);
    m_windowGroup->setExclusive(true);

    mnuMain_Help = bar->addMenu(QStringLiteral("&Справка"));
    mnuMain_Help->setObjectName(QStringLiteral("mnuMain_Help"));
    QAction* help = addMenuItem(mnuMain_Help, "mnuMain_HelpHelp", QStringLiteral("&Помощь"),
                                DesignerImages::Help, QKeySequence(Qt::Key_F1), nullptr);
    help->setEnabled(false);
    help->setVisible(false);
    addMenuItem(mnuMain_Help, "mnuMain_About", QStringLiteral("&О программе"),
                DesignerImages::About, QKeySequence(QStringLiteral("Shift+F1")),
                &TfrmMain::mnuMain_AboutClick);
}

QAction* TfrmMain::addToolButton(const char* name, const QString& caption, int image,
                                 void (TfrmMain::*handler)())
{
    QAction* button = tlbMain->addAction(DesignerImages::ButtonIcon(image), caption);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(caption);
    if (QWidget* w = tlbMain->widgetForAction(button)) {
        w->setObjectName(QLatin1String(name) + QStringLiteral("Button"));
        w->setFixedSize(31, 30);
    }
    if (handler)
        connect(button, &QAction::triggered, this, handler);
    return button;
}

void TfrmMain::buildToolBar()
{
    auto* pnlToolbar = new QWidget(this);
    pnlToolbar->setObjectName(QStringLiteral("pnlToolbar"));
    auto* layout = new QVBoxLayout(pnlToolbar);
    layout->setContentsMargins(0, 0, 0, 0);
    tlbMain = new QToolBar(pnlToolbar);
    tlbMain->setObjectName(QStringLiteral("tlbMain"));
    tlbMain->setIconSize(QSize(24, 24));
    tlbMain->setMovable(false);
    tlbMain->setFloatable(false);
    layout->addWidget(tlbMain);
    setCentralWidget(pnlToolbar);

    addToolButton("tlbNew", QStringLiteral("Создать"), DesignerImages::New,
                  &TfrmMain::mnuMain_NewClick);
    addToolButton("tlbOpen", QStringLiteral("Открыть..."), DesignerImages::Open,
                  &TfrmMain::mnuMain_OpenClick);
    addToolButton("tlbSave", QStringLiteral("Сохранить"), DesignerImages::Save,
                  &TfrmMain::mnuMain_SaveClick);
    addToolButton("tlbSaveAs", QStringLiteral("Сохранить как..."), DesignerImages::SaveAs,
                  &TfrmMain::mnuMain_SaveAsClick);
    tlbMain->addSeparator();
    tlbComponents =
        addToolButton("tlbComponents", QStringLiteral("Компоненты"), DesignerImages::Components,
                      &TfrmMain::mnuMain_ComponentsBoxClick);
    tlbComponents->setCheckable(true);
    tlbNewStructWnd =
        addToolButton("tlbNewStructWnd", QStringLiteral("Новое окно структуры"),
                      DesignerImages::StructureWindow, &TfrmMain::mnuMain_NewStructWndClick);
    tlbNewPlanWnd = addToolButton("tlbNewPlanWnd", QStringLiteral("Новое окно плана"),
                                  DesignerImages::PlanWindow, &TfrmMain::mnuMain_NewPlanWndClick);
    tlbMain->addSeparator();
    tbsMessages =
        addToolButton("tbsMessages", QStringLiteral("Тревожные сообщения..."),
                      DesignerImages::AlarmMessages, &TfrmMain::mnuMain_AlarmMessagesClick);
    addToolButton("tlbPasswordProtection", QStringLiteral("Защита паролем..."),
                  DesignerImages::Password, &TfrmMain::mnuMain_PasswordProtectionClick);
    tlbMain->addSeparator();
    QAction* help =
        addToolButton("tlbHelp", QStringLiteral("Помощь"), DesignerImages::Help, nullptr);
    help->setEnabled(false);
    help->setVisible(false);
    addToolButton("tlbAbout", QStringLiteral("О программе"), DesignerImages::About,
                  &TfrmMain::mnuMain_AboutClick);
}

void TfrmMain::FormCreate()
{
    setWindowTitle(Title());
    setWindowIcon(QIcon(DesignerImages::Emblem(32)));
    StructWndCount = 0;
    PlanWndCount = 0;
    updateCommands();
    FixHeight();
}

void TfrmMain::FixHeight()
{
    // As high as its menu and tool bar, across the whole width of the screen: only the width can
    // be changed. Maximised as the window manager would: the frame with its title bar lies on
    // the screen's top edge from side to side.
    const int height = sizeHint().height();
    setFixedHeight(height);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(WindowPlacement::TopEdgeClient(screen->availableGeometry(), height,
                                                   WindowPlacement::ExpectedFrame(this)));
    WindowPlacement::KeepAlongTop(this);
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    // FormCloseQuery: the window closes exactly when the project does.
    if (CloseProject())
        event->accept();
    else
        event->ignore();
}

void TfrmMain::setProjectCaption(const QString& file)
{
    setWindowTitle(file.isEmpty() ? Title()
                                  : QFileInfo(file).fileName() + QStringLiteral(" : ") + Title());
}

void TfrmMain::showDocumentWindows()
{
    // The structure and plan windows each offer the ports present: listed once for both.
    SerialPortListing ports;
    ShowComponentsBox();
    mnuMain_NewPlanWndClick();
    // The structure window ends in front.
    mnuMain_NewStructWndClick();
}

bool TfrmMain::NewProject()
{
    if (m_document->Project()->Opened() && !CloseProject())
        return false;
    QString error;
    if (!m_document->Project()->New(&error))
        Prompts::instance().error(nullptr, error);
    setProjectCaption(QString());
    if (!m_document->Project()->Opened())
        return false;
    showDocumentWindows();
    return true;
}

bool TfrmMain::OpenProject()
{
    const QString file = Prompts::instance().openFile(this, QStringLiteral("Открыть проект"),
                                                      QString(), ProjectFilter());
    if (file.isEmpty())
        return false;
    if (!CloseProject())
        return false;
    // The windows that show the project list the ports present: listed while it opens.
    SerialPortListing ports;
    // What went wrong is said (a cancelled password question says nothing); the model is empty
    // again, and a new project takes its place. A project that opened in part says what did not.
    QString error;
    const bool opened = m_document->Project()->Open(file, &error);
    if (!error.isEmpty())
        Prompts::instance().error(nullptr, error);
    if (!opened || !m_document->Project()->Opened()) {
        NewProject();
        return false;
    }
    setProjectCaption(file);
    showDocumentWindows();
    return true;
}

bool TfrmMain::SaveProject(bool saveAs)
{
    auto askName = [this](QString* target) {
        // The dialog adds the extension to a name typed without one before it asks about
        // replacing an existing file: added afterwards, another project would be replaced
        // without a question.
        *target = Prompts::instance().saveFileWithExtension(
            this, QStringLiteral("Сохранить проект как..."), QString(), ProjectFilter(),
            QStringLiteral("ndp"));
        return !target->isEmpty();
    };
    QString target = m_document->Project()->FileName;
    const bool named = saveAs || target.isEmpty();
    if (named && !askName(&target))
        return false;
    // A failed save is reported; whoever asked for it must not go on as if the project were
    // safe.
    const auto save = [this](const QString& file, QString* error) {
        if (m_document->Project()->Save(file, error))
            return true;
        if (!error->isEmpty())
            Prompts::instance().error(nullptr, *error);
        return false;
    };
    QString error;
    if (!save(target, &error)) {
        // A save that fails says why; one without a reason is the user's No to writing over the
        // file (a project that opened only in part, a file another program has written since):
        // another name is asked for.
        if (named || !error.isEmpty() || !askName(&target) || !save(target, &error))
            return false;
    }
    m_restoredUnsaved = false;
    setProjectCaption(target);
    return true;
}

bool TfrmMain::QuerySaveChanges()
{
    if (!m_document)
        return true;
    // Closing deletes the working folder: a project that holds no node, plan or sound has
    // nothing to lose. A crash's folder taken up and not saved since is the only copy of that
    // work (with what could not be read, when taken up in part), so it is always asked about.
    if (!m_document->HoldsWork() && !m_restoredUnsaved)
        return true;
    switch (Prompts::instance().ask(this, windowTitle(), QStringLiteral("Сохранить изменения?"))) {
    case Prompts::Answer::Yes:
        return SaveProject(false);
    case Prompts::Answer::Cancel:
        return false;
    default:
        return true;
    }
}

bool TfrmMain::CloseProject()
{
    if (m_running)
        return false;
    if (m_document->Project()->Opened() && !QuerySaveChanges())
        return false;
    CloseComponentsBox();
    // The windows listed now, each asked once: a window that refuses keeps the project open.
    bool allClosed = true;
    for (TListedForm* form : ListedForms()) {
        QPointer<TListedForm> guard(form);
        if (guard && !guard->close())
            allClosed = false;
    }
    if (!allClosed)
        return false;
    m_document->Project()->Close();
    m_restoredUnsaved = false;
    StructWndCount = 0;
    PlanWndCount = 0;
    return true;
}

TfrmMain::TRestore TfrmMain::RestoreLastProject()
{
    // No deletes the folder with all the work in it: Enter must never give it.
    if (!Prompts::instance().confirmDefaultYes(
            this, windowTitle(),
            QStringLiteral("Программа была закрыта некорректно. "
                           "Попытаться восстановить последний проект?")))
        return TRestore::Declined;
    QString why;
    if (m_document->Project()->ReadProjectIni(100, &why) && m_document->Project()->Opened()) {
        // The restored project has no file yet.
        setProjectCaption(QString());
        m_restoredUnsaved = true;
        if (!m_document->Project()->Problems().isEmpty())
            Prompts::instance().error(
                this, QStringLiteral("Проект восстановлен не полностью:\n") +
                          m_document->Project()->Problems().join(QLatin1Char('\n')));
        showDocumentWindows();
        return TRestore::Restored;
    }
    // The user asked to keep the work: what cannot be read is kept aside for another try, never
    // deleted.
    const QString failed = QStringLiteral("Не возможно восстановить последний проект: ") + why;
    QString error;
    const QString kept = m_document->Project()->SetWorkFolderAside(&error);
    if (kept.isEmpty()) {
        Prompts::instance().error(
            this,
            failed + QStringLiteral("\n") + error +
                QStringLiteral("\nПапка проекта оставлена на месте, программа будет закрыта"));
        return TRestore::Held;
    }
    Prompts::instance().error(
        this, failed + QStringLiteral("\nФайлы проекта сохранены в папке \"%1\"").arg(kept));
    return TRestore::SetAside;
}

void TfrmMain::mnuMain_ComponentsBoxClick()
{
    if (m_componentsBox && m_componentsBox->isVisible())
        CloseComponentsBox();
    else
        ShowComponentsBox();
}

void TfrmMain::ShowComponentsBox()
{
    if (!m_componentsFactory)
        return;
    if (m_componentsBox)
        m_componentsBox->close();
    m_componentsBox = m_componentsFactory(this, 0);
    if (m_componentsBox)
        m_componentsBox->show();
    mnuMain_ComponentsBox->setChecked(bool(m_componentsBox));
    tlbComponents->setChecked(bool(m_componentsBox));
}

void TfrmMain::CloseComponentsBox()
{
    // A palette closed by its own close box is gone already: the guarded reference is empty.
    if (m_componentsBox)
        m_componentsBox->close();
    m_componentsBox = nullptr;
    mnuMain_ComponentsBox->setChecked(false);
    tlbComponents->setChecked(false);
}

void TfrmMain::mnuMain_NewStructWndClick()
{
    if (!m_structureFactory)
        return;
    ++StructWndCount;
    if (TListedForm* form = m_structureFactory(this, unsigned(StructWndCount)))
        form->show();
}

void TfrmMain::mnuMain_NewPlanWndClick()
{
    if (!m_planFactory)
        return;
    ++PlanWndCount;
    if (TListedForm* form = m_planFactory(this, unsigned(PlanWndCount)))
        form->show();
}

void TfrmMain::mnuMain_AlarmMessagesClick()
{
    if (!m_alarmMessages)
        return;
    m_alarmMessages();
    m_document->TellModelChanged();
}

void TfrmMain::mnuMain_PasswordProtectionClick()
{
    if (!m_newPassword || !m_newPassword->Execute())
        return;
    QString error;
    if (!m_document->Project()->SetPassword(m_newPassword->Password, &error))
        Prompts::instance().error(this, error);
}

void TfrmMain::mnuMain_AboutClick()
{
    if (m_about)
        m_about->exec();
}

// --- Window menu ---

void TfrmMain::AddWindowMenuItem(TListedForm* form)
{
    mnuMain_NoWindows->setVisible(false);
    QAction* item = mnuMain_Window->addAction(form->windowTitle());
    item->setCheckable(true);
    item->setActionGroup(m_windowGroup);
    if (form->ImageIndex >= 0)
        item->setIcon(DesignerImages::ButtonIcon(form->ImageIndex));
    item->setData(QVariant::fromValue(static_cast<QObject*>(form)));
    connect(item, &QAction::triggered, this, [this, item] { WindowMenuItemClick(item); });
}

QAction* TfrmMain::findWindowItem(TListedForm* form) const
{
    // The item that holds the form; else the first whose caption matches the form's.
    const QList<QAction*> items = mnuMain_Window->actions();
    for (QAction* item : items)
        if (item != mnuMain_NoWindows && item->data().value<QObject*>() == form)
            return item;
    const QString caption = withoutHotKeys(form->windowTitle());
    for (QAction* item : items)
        if (item != mnuMain_NoWindows && withoutHotKeys(item->text()) == caption)
            return item;
    return nullptr;
}

void TfrmMain::RemoveWindowMenuItem(TListedForm* form)
{
    // The palette closed by its own close box is no live palette any more.
    if (form == m_componentsBox) {
        m_componentsBox = nullptr;
        mnuMain_ComponentsBox->setChecked(false);
        tlbComponents->setChecked(false);
    }
    if (QAction* item = findWindowItem(form)) {
        mnuMain_Window->removeAction(item);
        delete item;
    }
    if (mnuMain_Window->actions().size() <= 1)
        mnuMain_NoWindows->setVisible(true);
}

void TfrmMain::CheckWindowMenuItem(TListedForm* form)
{
    if (QAction* item = findWindowItem(form))
        item->setChecked(true);
}

void TfrmMain::WindowMenuItemClick(QAction* item)
{
    if (auto* form = qobject_cast<TListedForm*>(item->data().value<QObject*>())) {
        form->raise();
        form->activateWindow();
        form->setFocus();
    }
}

std::vector<TListedForm*> TfrmMain::ListedForms() const
{
    std::vector<TListedForm*> forms;
    for (QAction* item : mnuMain_Window->actions())
        if (auto* form = qobject_cast<TListedForm*>(item->data().value<QObject*>()))
            forms.push_back(form);
    return forms;
}

// --- Companions ---

bool TfrmMain::RunAndWait(const TCompanionCommand& command, quint32* exitCode, bool minimise,
                          QByteArray* errorOutput)
{
    if (m_running)
        return false;
    m_running = true;
    bool started = false;
    {
        InputBlocker blocker;
        std::unique_ptr<MinimisedWindows> minimised;
        started = Companions::RunAndWait(
            command, exitCode,
            [&] {
                if (minimise)
                    minimised = std::make_unique<MinimisedWindows>(this);
            },
            nullptr, errorOutput);
        // The window system keeps the clicks, keys and close requests made meanwhile until the
        // message loop takes user input again: taken now, while the blocker still holds, they
        // go. Handed out after the run, a click made long ago would start the same companion
        // again, and a close the user gave up on would close the designer.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    m_running = false;
    return started;
}

void TfrmMain::companionFailed(const QString& text)
{
    Prompts::instance().error(this, text);
}

void TfrmMain::OpenConfigurator(TAddrNode* node, const QString& portName, int baudRate)
{
    quint32 code = 0;
    if (!RunAndWait(Companions::EditorCommand(TCompanionNode::FromNode(*node), portName, baudRate),
                    &code, true))
        companionFailed(QStringLiteral("Не удается открыть редактор"));
}

void TfrmMain::OpenControllerJournal(TAddrNode* controller, const QString& portName, bool autoRead,
                                     int baudRate)
{
    quint32 code = 0;
    if (!RunAndWait(Companions::ControllerJournalCommand(TCompanionNode::FromNode(*controller),
                                                         portName, autoRead, baudRate),
                    &code, true))
        companionFailed(QStringLiteral("Не удается открыть журнал событий"));
}

void TfrmMain::OpenBusUnitJournal(TAddrNode* controller, TAddrNode* busUnit, bool autoRead,
                                  int baudRate, const QString& portName)
{
    quint32 code = 0;
    if (!RunAndWait(Companions::BusUnitJournalCommand(TCompanionNode::FromNode(*controller),
                                                      TCompanionNode::FromNode(*busUnit), autoRead,
                                                      baudRate, portName),
                    &code, true))
        companionFailed(QStringLiteral("Не удается открыть журнал событий"));
}

} // namespace nodiplan
