/*
 * Builds the journal viewer's main window: menus, tool bars, three journal pages and a message
 * panel, all wired to a TJournalDocument that reads and holds the journals and reports back
 * through signals. The constructor builds the widgets, and FormCreate must follow it to connect
 * the document, start it from the command line, copy its address into the debug edits and set up
 * the grids. Reads go from mnuMain_ReadLogsClick to the document, which asks for a count through
 * askCount and redraws grids through showLog. Closing is refused while a read runs; otherwise the
 * window releases its parts in order and emits Finished.
 */
#include "untMain.h"

#include "LogCommandLine.h"
#include "PortErrorBox.h"
#include "PortMenus.h"
#include "Prompts.h"
#include "TMultiCell.h"
#include "TMultiGrid.h"
#include "Winspinedit.h"
#include "untConnection.h"
#include "untDataTransfer.h"
#include "untJournalGrid.h"
#include "untMsgsList.h"
#include "untProgress.h"
#include "untReadWizard.h"
#include "untTerminal.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace nodilog {

namespace {

QIcon picture(QStyle::StandardPixmap which)
{
    return QApplication::style()->standardIcon(which);
}

// Every command gets an object name because other methods find it by findChild; a shortcut is set
// only when one is given.
QAction* addItem(QMenu* menu, const char* name, const QString& caption,
                 const QKeySequence& shortcut = {})
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(QLatin1String(name));
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    return action;
}

// Tool buttons take a standard style icon and show their hint as the tool tip; checkable ones are
// kept checked by ShowMessagesPanel or by the terminal's signal.
QAction* addButton(QToolBar* bar, const char* name, QStyle::StandardPixmap icon,
                   const QString& hint, bool checkable = false)
{
    QAction* action = bar->addAction(picture(icon), hint);
    action->setObjectName(QLatin1String(name));
    action->setToolTip(hint);
    action->setCheckable(checkable);
    return action;
}

} // namespace

// The process controller may be null, and every use of it is checked. The document is created
// here, and the window owns it until closeEvent resets it.
TfrmMain::TfrmMain(TProcessCtrl* processCtrl, QWidget* parent)
    : QMainWindow(parent), m_processCtrl(processCtrl),
      m_document(std::make_unique<TJournalDocument>(processCtrl))
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(TLogCommandLine::Title());
    resize(826, 541);
    TPortMenus::Look look;
    look.MenuPrefix = QStringLiteral("mnuMain");
    look.PopupRatePrefix = QStringLiteral("pumBaudrate_br");
    look.PortPicture = picture(QStyle::SP_DriveNetIcon);
    look.NoPortPicture = picture(QStyle::SP_MessageBoxWarning);
    look.RatePicture = picture(QStyle::SP_MediaSeekForward);
    // The ports present at the start.
    look.ListOnPopup = false;
    // The port menus must exist before buildMenus and buildToolBars, which add their menus and
    // buttons.
    m_portMenus = new TPortMenus(this, look);
    // The journal's line when the system has no serial port.
    connect(m_portMenus, &TPortMenus::NoPorts, this,
            [this](const QString& text) { AddMessage(TMsgsList::mkError, text); });
    // The order matters: buildMessagesPanel puts its panel into the splitter that buildPages
    // creates, and buildPages reads the document's journal names for the tab captions.
    buildMenus();
    buildToolBars();
    buildPages();
    buildMessagesPanel();
    // The debug mode of the run shows the debug tool bar and the terminal's commands.
    if (m_processCtrl)
        connect(m_processCtrl, &TProcessCtrl::DebugModeChanged, this, &TfrmMain::showDebugItems);

    // A single-shot 10 ms timer, started only by FormCreate when the run asks for an automatic
    // read, so the read begins after the event loop resumes instead of inside FormCreate.
    tmrStartUp = new QTimer(this);
    tmrStartUp->setObjectName(QStringLiteral("tmrStartUp"));
    tmrStartUp->setInterval(10);
    tmrStartUp->setSingleShot(true);
    connect(tmrStartUp, &QTimer::timeout, this, [this] {
        tmrStartUp->stop();
        if (!m_document)
            return;
        // When the document refuses an automatic read, ReadLogsDone(false) is still emitted, so a
        // listener waiting for the read's end gets an answer.
        if (!m_document->AutomaticReadAllowed()) {
            emit ReadLogsDone(false);
            return;
        }
        // The read goes through the menu command, so the debug edits are corrected, the panel is
        // shown and ReadLogsDone is emitted just as for a manual read.
        if (auto* item = findChild<QAction*>(QStringLiteral("mnuMain_ReadLogs")))
            item->trigger();
    });
}

TfrmMain::~TfrmMain()
{
    SetProgress(nullptr);
    if (m_document)
        m_document->SetTraceLines(nullptr);
}

void TfrmMain::buildMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("mnuMain"));

    QMenu* file = bar->addMenu(QStringLiteral("&Файл"));
    QAction* save =
        addItem(file, "mnuMain_Save", QStringLiteral("&Сохранить"), QKeySequence("Ctrl+S"));
    connect(save, &QAction::triggered, this, &TfrmMain::mnuMain_SaveClick);
    file->addSeparator();
    QAction* exit = addItem(file, "mnuMain_Exit", QStringLiteral("В&ыход"));
    // Exit goes through close, so closeEvent can still refuse it while a read runs.
    connect(exit, &QAction::triggered, this, &QWidget::close);

    QMenu* view = bar->addMenu(QStringLiteral("&Вид"));
    QAction* msgs =
        addItem(view, "mnuMain_Msgs", QStringLiteral("&Журнал сообщений"), QKeySequence("Ctrl+L"));
    msgs->setCheckable(true);
    // The command toggles from the panel's own visibility, not from the action's check state;
    // ShowMessagesPanel then sets the check marks of both this command and its tool button.
    connect(msgs, &QAction::triggered, this,
            [this] { ShowMessagesPanel(!MessagesPanelVisible()); });
    QAction* terminal =
        addItem(view, "mnuMain_Terminal", QStringLiteral("Терминал"), QKeySequence("Ctrl+T"));
    terminal->setCheckable(true);
    // The terminal command stays hidden and disabled until showDebugItems turns debug mode on.
    terminal->setVisible(false);
    terminal->setEnabled(false);
    connect(terminal, &QAction::triggered, this, &TfrmMain::showTerminal);

    QMenu* action = bar->addMenu(QStringLiteral("&Действие"));
    // The start-up timer triggers this command by its object name, so renaming it stops the
    // automatic read.
    QAction* read = addItem(action, "mnuMain_ReadLogs",
                            QStringLiteral("Прочитать &журналы событий"), QKeySequence("F5"));
    connect(read, &QAction::triggered, this, &TfrmMain::mnuMain_ReadLogsClick);
    QAction* clear =
        addItem(action, "mnuMain_ClearMsgs", QStringLiteral("&Очистить журнал сообщений"),
                QKeySequence("Ctrl+Del"));
    connect(clear, &QAction::triggered, this, &TfrmMain::mnuMain_ClearMsgsClick);

    QMenu* link = bar->addMenu(QStringLiteral("Свя&зь"));
    link->setObjectName(QStringLiteral("mnuMain_Connection"));
    // The port menus fill the connection menu with their own port and rate items.
    m_portMenus->AddMenus(link);
}

void TfrmMain::buildToolBars()
{
    tlbMain = addToolBar(QStringLiteral("tlbMain"));
    tlbMain->setObjectName(QStringLiteral("tlbMain"));
    tlbMain->setMovable(false);
    QAction* save =
        addButton(tlbMain, "tlbtnSave", QStyle::SP_DialogSaveButton, QStringLiteral("Сохранить"));
    connect(save, &QAction::triggered, this, &TfrmMain::mnuMain_SaveClick);
    tlbMain->addSeparator();
    QAction* terminal = addButton(tlbMain, "tlbtnTerminal", QStyle::SP_ComputerIcon,
                                  QStringLiteral("Терминал"), true);
    // Hidden like its menu command until showDebugItems shows it.
    terminal->setVisible(false);
    connect(terminal, &QAction::triggered, this, &TfrmMain::showTerminal);
    QAction* msgs = addButton(tlbMain, "tlbtnMsgs", QStyle::SP_FileDialogDetailedView,
                              QStringLiteral("Журнал сообщений"), true);
    connect(msgs, &QAction::triggered, this,
            [this] { ShowMessagesPanel(!MessagesPanelVisible()); });
    // The tool button does what the menu command of the same name does.
    QAction* clear = addButton(tlbMain, "tlbtnClearMsgs", QStyle::SP_DialogResetButton,
                               QStringLiteral("Очистить журнал сообщений"));
    connect(clear, &QAction::triggered, this, &TfrmMain::mnuMain_ClearMsgsClick);
    tlbMain->addSeparator();
    QAction* read = addButton(tlbMain, "tlbtnReadVisible", QStyle::SP_BrowserReload,
                              QStringLiteral("Прочитать журналы событий"));
    connect(read, &QAction::triggered, this, &TfrmMain::mnuMain_ReadLogsClick);

    tlbDebug = new QToolBar(QStringLiteral("tlbDebug"), this);
    tlbDebug->setObjectName(QStringLiteral("tlbDebug"));
    tlbDebug->setMovable(false);
    // Each debug edit is an unsigned spin edit from 0 to its maximum, with a caption label before
    // it, and the edits are added to the bar in call order.
    const auto spin = [this](const char* name, const QString& hint, int maximum) {
        auto* edit = new TWinSpinEdit(tlbDebug);
        edit->setObjectName(QLatin1String(name));
        edit->setToolTip(hint);
        edit->SetSigned(false);
        edit->SetMaxValue(maximum);
        edit->SetMinValue(0);
        // Room for an address, so the port's bar stays in sight at 1,024 pixels.
        edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 28);
        tlbDebug->addWidget(new QLabel(hint + QLatin1Char(' '), tlbDebug));
        tlbDebug->addWidget(edit);
        return edit;
    };
    wseCtrlr = spin("wseCtrlr", QStringLiteral("АСК"), 255);
    wseBus = spin("wseBus", QStringLiteral("Шлейф"), 255);
    wseNode = spin("wseNode", QStringLiteral("Узел"), 255);
    wseLogType = spin("wseLogType", QStringLiteral("Тип журналов"), 255);
    // Each address edit writes straight into the transfer's address. With the maximum of 255 the
    // value already fits a byte, and the mask keeps only the low byte when it is narrowed.
    connect(wseCtrlr, &TWinSpinEdit::OnChange, this, [this] {
        if (m_document)
            m_document->Transfer()->Controller = quint8(wseCtrlr->Value() & 0xFF);
    });
    connect(wseBus, &TWinSpinEdit::OnChange, this, [this] {
        if (m_document)
            m_document->Transfer()->Bus = quint8(wseBus->Value() & 0xFF);
    });
    connect(wseNode, &TWinSpinEdit::OnChange, this, [this] {
        if (m_document)
            m_document->Transfer()->Node = quint8(wseNode->Value() & 0xFF);
    });
    connect(wseLogType, &TWinSpinEdit::OnChange, this, [this] {
        // A value equal to the current type, such as the one LogTypeChanged puts back into the
        // edit, is ignored. A type the document rejects returns the edit to the document's current
        // type.
        if (!m_document || wseLogType->Value() == m_document->LogType())
            return;
        if (!m_document->SetLogType(wseLogType->Value()))
            wseLogType->SetValue(m_document->LogType());
    });
    // Shown only in debug mode, through showDebugItems.
    tlbDebug->setVisible(false);

    tlbComPort = new QToolBar(QStringLiteral("tlbComPort"), this);
    tlbComPort->setObjectName(QStringLiteral("tlbComPort"));
    tlbComPort->setMovable(false);
    tlbComPort->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_portMenus->AddButtons(tlbComPort);
    addToolBar(Qt::TopToolBarArea, tlbComPort);
    // The debug bar on a row of its own, so the port's bar stays in sight beside the main one.
    addToolBarBreak(Qt::TopToolBarArea);
    addToolBar(Qt::TopToolBarArea, tlbDebug);
}

void TfrmMain::buildPages()
{
    // The splitter holds the journal pages on top; buildMessagesPanel later adds the message panel
    // below them.
    splMsgs = new QSplitter(Qt::Vertical, this);
    splMsgs->setObjectName(QStringLiteral("splMsgs"));
    pnlMain = new QWidget(splMsgs);
    pnlMain->setObjectName(QStringLiteral("pnlMain"));
    auto* layout = new QVBoxLayout(pnlMain);
    layout->setContentsMargins(0, 0, 0, 0);
    lmdpcLog = new QTabWidget(pnlMain);
    lmdpcLog->setObjectName(QStringLiteral("lmdpcLog"));
    layout->addWidget(lmdpcLog);

    // Makes a tab holding one grid that fills it, and stores that grid in the member passed by
    // reference.
    const auto page = [this](const char* name, const char* gridName, TMultiGrid*& grid) {
        auto* tab = new QWidget(lmdpcLog);
        tab->setObjectName(QLatin1String(name));
        auto* l = new QVBoxLayout(tab);
        l->setContentsMargins(0, 0, 0, 0);
        grid = new TMultiGrid(tab);
        grid->setObjectName(QLatin1String(gridName));
        l->addWidget(grid);
        return tab;
    };
    lmdtsCommon = page("lmdtsCommon", "mgdCommonLog", mgdCommonLog);
    lmdtsFire = page("lmdtsFire", "mgdFireLog", mgdFireLog);
    lmdtsMain = page("lmdtsMain", "mgdMainLog", mgdMainLog);
    // The captions come from the document's names at construction and are set again in FormCreate
    // after the document has started from the command line.
    lmdpcLog->addTab(lmdtsCommon, m_document->CompositeLog()->Name);
    lmdpcLog->addTab(lmdtsFire, m_document->FireLog()->Name);
    lmdpcLog->addTab(lmdtsMain, m_document->MainLog()->Name);
    // The journal shown at start is the journal Save exports: the composite one.
    lmdpcLog->setCurrentWidget(lmdtsCommon);
    // Connected only after the tabs are added and the first one is chosen, so those steps do not
    // reach lmdpcLogChange before the grids are set up.
    connect(lmdpcLog, &QTabWidget::currentChanged, this, &TfrmMain::lmdpcLogChange);
    splMsgs->addWidget(pnlMain);
    setCentralWidget(splMsgs);
}

void TfrmMain::buildMessagesPanel()
{
    pnlMsgs = new QWidget(splMsgs);
    pnlMsgs->setObjectName(QStringLiteral("pnlMsgs"));
    pnlMsgs->setMinimumHeight(45);
    auto* layout = new QHBoxLayout(pnlMsgs);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* buttons = new QVBoxLayout;
    auto* btnMsgsClose =
        new QPushButton(picture(QStyle::SP_TitleBarCloseButton), QString(), pnlMsgs);
    btnMsgsClose->setObjectName(QStringLiteral("btnMsgsClose"));
    btnMsgsClose->setToolTip(QStringLiteral("Закрыть журнал сообщений"));
    auto* btnMsgsClear = new QPushButton(picture(QStyle::SP_DialogResetButton), QString(), pnlMsgs);
    btnMsgsClear->setObjectName(QStringLiteral("btnMsgsClear"));
    btnMsgsClear->setToolTip(QStringLiteral("Очистить журнал сообщений"));
    buttons->addWidget(btnMsgsClose);
    buttons->addWidget(btnMsgsClear);
    buttons->addStretch();
    layout->addLayout(buttons);
    mgdMsgs = new TMultiGrid(pnlMsgs);
    mgdMsgs->setObjectName(QStringLiteral("mgdMsgs"));
    // The grid has no object column, so column 2 is the message, which is the column
    // fitMessageColumn widens.
    TMsgsList::SetupGrid(mgdMsgs, TMsgsList::Columns::WithoutObject);
    // The grid alone answers: it may still scroll and select while the window is destroyed
    // around it (its rows hidden with the window), when the window's own members are gone.
    connect(mgdMsgs, &TMultiGrid::OnSelectCell, mgdMsgs,
            [grid = mgdMsgs](int col, int row, bool& canSelect) {
                // Only a non-empty data cell can be selected; fixed rows and columns, cells the
                // grid does not have (null) and empty cells are refused.
                const TMultiCell* cell = grid->GetCells(col, row);
                canSelect = row >= grid->FixedRows() && col >= grid->FixedCols() && cell &&
                            !cell->Text().isEmpty();
            });
    // The window watches the grid's client area for resizes so it can refit the message column;
    // see eventFilter.
    mgdMsgs->viewport()->installEventFilter(this);
    layout->addWidget(mgdMsgs, 1);
    splMsgs->addWidget(pnlMsgs);
    // The journal pages get three parts of the height and the message panel one.
    splMsgs->setStretchFactor(0, 3);
    splMsgs->setStretchFactor(1, 1);
    // The panel starts hidden; a finished read or the document's MessagesPanelRequested signal
    // shows it.
    pnlMsgs->hide();
    connect(btnMsgsClose, &QPushButton::clicked, this, [this] { ShowMessagesPanel(false); });
    connect(btnMsgsClear, &QPushButton::clicked, this, &TfrmMain::mnuMain_ClearMsgsClick);
}

// The old form lets go of the document's progress state before the new form gets it. Without a
// document neither form is touched, so after closeEvent only the pointer changes.
void TfrmMain::SetProgress(TfrmProgress* progress)
{
    if (m_progress && m_document)
        m_progress->SetState(nullptr);
    m_progress = progress;
    if (m_progress && m_document)
        m_progress->SetState(&m_document->Progress());
}

// The old terminal's connections to this window are cut first, so a replaced terminal no longer
// sets the check marks. The document sends its trace lines to the new terminal, or to none when it
// is null.
void TfrmMain::SetTerminal(TfrmTerminal* terminal)
{
    if (m_terminal)
        disconnect(m_terminal, nullptr, this, nullptr);
    m_terminal = terminal;
    if (m_document)
        m_document->SetTraceLines(terminal);
    if (terminal)
        connect(terminal, &TfrmTerminal::TerminalShownChanged, this, [this](bool shown) {
            // The tool button and the menu command both follow the shown state the terminal
            // reports.
            for (const char* name : {"tlbtnTerminal", "mnuMain_Terminal"})
                if (auto* item = findChild<QAction*>(QLatin1String(name)))
                    item->setChecked(shown);
        });
}

// The wizard is not owned; askCount gives no answer while it is null.
void TfrmMain::SetReadWizard(TfrmReadWizard* wizard)
{
    m_wizard = wizard;
}

// Must run once after the constructor. The message list needs mgdMsgs, and the document's signals
// are connected before the command line starts the document, so whatever it reports during Start
// reaches the window.
void TfrmMain::FormCreate(const QStringList& words)
{
    m_messages = std::make_unique<TMsgsList>(mgdMsgs, TMsgsList::Columns::WithoutObject);
    TJournalDocument& document = *m_document;
    connect(&document, &TJournalDocument::MessageAdded, this, &TfrmMain::AddMessage);
    connect(&document, &TJournalDocument::MessagesPanelRequested, this,
            [this] { ShowMessagesPanel(true); });
    connect(&document, &TJournalDocument::ErrorReported, this,
            [this](const QString& text) { Prompts::instance().error(this, text); });
    connect(&document, &TJournalDocument::LogReplaced, this, &TfrmMain::showLog);
    connect(&document, &TJournalDocument::LogTypeChanged, this, [this](int type) {
        if (wseLogType->Value() != type)
            wseLogType->SetValue(type);
    });
    // The document asks the user how many records to read through this callback.
    document.SetCountQuestion(
        [this](const TReadCountQuestion& question) { return askCount(question); });
    ShowPortErrorBoxes(*document.Transfer()->Connection(), this);
    // For tests only: a shorter wait for each answer, so that a silent device fails quickly.
    const int answerTime = qEnvironmentVariableIntValue("NODI_TEST_ANSWER_TIME");
    // An unset, zero or non-numeric variable gives 0, which keeps the connection's own answer
    // time.
    if (answerTime > 0)
        document.Transfer()->Connection()->SetAnswerTime(answerTime);
    // The port menus act on the document's port, and get it before Fill and before Choose in
    // ParseCommandLine.
    m_portMenus->SetPort(&document.Port());
    FillPortMenus();
    ParseCommandLine(words);

    // Set after ParseCommandLine, so the debug edits show the address and log type the command
    // line left in the document.
    wseCtrlr->SetValue(document.Transfer()->Controller);
    wseBus->SetValue(document.Transfer()->Bus);
    wseNode->SetValue(document.Transfer()->Node);
    wseLogType->SetValue(document.LogType());

    SetupJournalGrid(mgdCommonLog, TJournalGridKind::Common);
    SetupJournalGrid(mgdFireLog, TJournalGridKind::Fire);
    SetupJournalGrid(mgdMainLog, TJournalGridKind::Main);
    // From here on pnlMainResize fits the grids' event columns; resizes and shows before this
    // point are ignored.
    m_gridsReady = true;
    lmdpcLog->setTabText(lmdpcLog->indexOf(lmdtsFire), document.FireLog()->Name);
    lmdpcLog->setTabText(lmdpcLog->indexOf(lmdtsMain), document.MainLog()->Name);
    lmdpcLog->setTabText(lmdpcLog->indexOf(lmdtsCommon), document.CompositeLog()->Name);

    // Only an automatic run starts the timer, and the read then begins after FormCreate has
    // returned.
    if (m_processCtrl && m_processCtrl->AutoRead)
        tmrStartUp->start();
}

void TfrmMain::ParseCommandLine(const QStringList& words)
{
    // The command line's port is matched against the port names the menus know.
    const TLogCommandLine cl = TLogCommandLine::Parse(words, m_portMenus->PortNames());

    // What the document takes: the run's flags, the device, the reader type, the address and
    // the data folder; the window shows the caption and the port.
    m_document->Start(cl);
    if (m_document->CaptionGiven()) {
        setWindowTitle(m_document->Caption());
        Prompts::setApplicationTitle(m_document->Caption());
    }
    // The menus select the port and rate from the command line.
    m_portMenus->Choose(cl.Port, cl.Baudrate);
    if (cl.HidePort)
        m_portMenus->Hide();
}

void TfrmMain::FillPortMenus()
{
    m_portMenus->Fill();
}

// Shows or hides the panel and sets the check marks of the menu command and its tool button to
// match; showing the panel also fits the message column to the current width.
void TfrmMain::ShowMessagesPanel(bool on)
{
    pnlMsgs->setVisible(on);
    for (const char* name : {"mnuMain_Msgs", "tlbtnMsgs"})
        if (auto* item = findChild<QAction*>(QLatin1String(name)))
            item->setChecked(on);
    if (on)
        fitMessageColumn();
}

// For example, a client area of 600 with columns of 120 and 80 gives 600 - 120 - 80 - 3 = 397. A
// narrow area still leaves 100, and with fewer than three columns nothing changes.
void TfrmMain::fitMessageColumn()
{
    // The message column takes the room the time and kind columns leave.
    if (mgdMsgs->ColCount() >= 3)
        mgdMsgs->SetColWidths(2,
                              std::max(100, mgdMsgs->viewport()->width() - mgdMsgs->ColWidths(0) -
                                                mgdMsgs->ColWidths(1) - 3));
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event)
{
    // The panel's grid has its width only once the window is laid out: a message logged before
    // the window is shown opens the panel at a width of nothing. Every resize of the grid's
    // client area fits the column again, as a resize of the window or of the splitter does.
    if (event->type() == QEvent::Resize && mgdMsgs && watched == mgdMsgs->viewport())
        fitMessageColumn();
    return QMainWindow::eventFilter(watched, event);
}

bool TfrmMain::MessagesPanelVisible() const
{
    // isVisibleTo(this) reads the panel's shown state relative to the window, so it stays true for
    // a shown panel even while the window itself is hidden.
    return pnlMsgs->isVisibleTo(const_cast<TfrmMain*>(this));
}

void TfrmMain::mnuMain_ClearMsgsClick()
{
    if (m_messages)
        m_messages->Clear();
}

void TfrmMain::mnuMain_ReadLogsClick()
{
    // An address typed in the debug tool bar and not yet left shows the one the device is asked
    // at ("300" as 255) before it is asked.
    for (TWinSpinEdit* edit : {wseCtrlr, wseBus, wseNode, wseLogType})
        if (edit)
            edit->CorrectText();
    // The panel opens after every read, successful or not, and ReadLogsDone carries the outcome to
    // any listener.
    const bool ok = ReadLogs();
    ShowMessagesPanel(true);
    emit ReadLogsDone(ok);
}

// False without a document, as after closeEvent.
bool TfrmMain::ReadLogs()
{
    return m_document && m_document->ReadLogs();
}

// ExportCurrentLog writes the journal that the open tab selected through lmdpcLogChange, using the
// colours of the application palette.
void TfrmMain::mnuMain_SaveClick()
{
    if (!m_document)
        return;
    ExportLogCommand(
        this,
        [this](const QString& fileName, QString* error) {
            return m_document->ExportCurrentLog(fileName, SystemColorsOf(QApplication::palette()),
                                                error);
        },
        m_openExported);
}

// A tab change tells the document which journal is current, which is the one Save exports, and
// refits the event columns. A page other than the three leaves the current journal unchanged.
void TfrmMain::lmdpcLogChange(int index)
{
    QWidget* page = lmdpcLog->widget(index);
    if (m_document) {
        if (page == lmdtsCommon)
            m_document->SetCurrentLog(TLogKind::Composite);
        else if (page == lmdtsFire)
            m_document->SetCurrentLog(TLogKind::Fire);
        else if (page == lmdtsMain)
            m_document->SetCurrentLog(TLogKind::Main);
    }
    pnlMainResize();
}

// All three grids are fitted, not just the one shown, so a page opened later already fits the
// width.
void TfrmMain::pnlMainResize()
{
    // The grids have their columns once the start has set them up.
    if (!m_gridsReady)
        return;
    for (TMultiGrid* grid : {mgdCommonLog, mgdFireLog, mgdMainLog})
        FitEventColumn(grid);
}

// Toggles the terminal form; nothing happens when there is none.
void TfrmMain::showTerminal()
{
    if (!m_terminal)
        return;
    if (m_terminal->isVisible())
        m_terminal->close();
    else
        m_terminal->show();
}

// Composite, and any value outside the enumeration, falls through to the common grid.
TMultiGrid* TfrmMain::gridOf(TLogKind kind) const
{
    switch (kind) {
    case TLogKind::Fire:
        return mgdFireLog;
    case TLogKind::Main:
        return mgdMainLog;
    case TLogKind::Composite:
        break;
    }
    return mgdCommonLog;
}

// Debug mode shows the debug bar and both terminal commands. Only the menu command is also enabled
// or disabled; the tool button keeps its enabled state while hidden.
void TfrmMain::showDebugItems(bool on)
{
    tlbDebug->setVisible(on);
    for (const char* name : {"tlbtnTerminal", "mnuMain_Terminal"})
        if (auto* item = findChild<QAction*>(QLatin1String(name)))
            item->setVisible(on);
    if (auto* item = findChild<QAction*>(QStringLiteral("mnuMain_Terminal")))
        item->setEnabled(on);
}

// With no wizard, or a wizard that is cancelled, there is no count. Otherwise the wizard gets the
// question's largest count and each journal's newest and last-read values.
std::optional<int> TfrmMain::askCount(const TReadCountQuestion& q)
{
    if (!m_wizard || !m_wizard->Execute(q.LargestCount, q.FireNewest, q.FireLastRead, q.MainNewest,
                                        q.MainLastRead))
        return std::nullopt;
    return m_wizard->Count();
}

// Refills the replaced journal's grid in the document's main style. The fill watches the progress
// state's cancel flag, and the callback advances the document's progress.
void TfrmMain::showLog(TLogKind kind)
{
    TJournalProgressState& progress = m_document->Progress();
    ShowLog(*m_document->Log(kind), gridOf(kind), progress.CancelFlag(), m_document->MainStyle(),
            [&progress] { progress.Step(); });
}

// Messages that arrive before FormCreate or after closeEvent are dropped, because there is no
// message list then.
void TfrmMain::AddMessage(int kind, const QString& text)
{
    if (m_messages)
        m_messages->AddMessage(kind, text);
}

// Refits the event columns after the base class has applied the new size.
void TfrmMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    pnlMainResize();
}

// A show after FormCreate fits the columns to the laid-out width.
void TfrmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    pnlMainResize();
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    // A later close, after the window has finished, is accepted at once and releases nothing
    // again.
    if (m_finished) {
        event->accept();
        return;
    }
    // A read in progress is not cut off under its own feet: the window waits for its end.
    if (m_document && m_document->Progress().Running()) {
        event->ignore();
        return;
    }
    event->accept();
    m_finished = true;
    // The terminal window closes together with the main window.
    if (m_terminal)
        m_terminal->close();
    // What the window owns goes in this order: the message journal, then the document with the
    // journals' records, the styles, the reader, the request runner and the factory.
    SetProgress(nullptr);
    m_messages.reset();
    // The port menus drop the document's port before the document goes.
    m_portMenus->SetPort(nullptr);
    m_document.reset();
    // Later resize and show events no longer reach the grids.
    m_gridsReady = false;
    // Tells listeners that the window has released its document and message journal.
    emit Finished();
}

} // namespace nodilog
