#include "untMain.h"

#include "LogCommandLine.h"
#include "LogViews.h"
#include "Paths.h"
#include "PortErrorBox.h"
#include "Prompts.h"
#include "SerialCapture.h"
#include "SerialPort.h"
#include "TMultiCell.h"
#include "TMultiGrid.h"
#include "Winspinedit.h"
#include "untConnection.h"
#include "untDataTransfer.h"
#include "untLogReadersFactory.h"
#include "untMsgsList.h"
#include "untProgress.h"
#include "untReadWizard.h"
#include "untTerminal.h"

#include <QAction>
#include <QActionGroup>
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
#include <QToolButton>
#include <QVBoxLayout>

namespace nodilog {

namespace {

const char* const kNoPorts = "COM-порты отсутствуют";

QIcon picture(QStyle::StandardPixmap which)
{
    return QApplication::style()->standardIcon(which);
}

QAction* addItem(QMenu* menu, const char* name, const QString& caption,
                 const QKeySequence& shortcut = {})
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(QLatin1String(name));
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    return action;
}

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

TfrmMain::TfrmMain(TProcessCtrl* processCtrl, QWidget* parent)
    : QMainWindow(parent), m_processCtrl(processCtrl),
      m_fireLog(std::make_unique<TLog>(QStringLiteral("Журнал пожаров"))),
      m_mainLog(std::make_unique<TLog>(QStringLiteral("Основной журнал"))),
      m_compositeLog(std::make_unique<TLog>(QStringLiteral("Составной журнал"))),
      m_currentLog(m_compositeLog.get()), m_read(*m_fireLog, *m_mainLog, *m_compositeLog)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(TLogCommandLine::Title());
    resize(826, 541);
    buildMenus();
    buildToolBars();
    buildPages();
    buildMessagesPanel();
    // The debug mode of the run shows the debug tool bar and the terminal's commands.
    if (m_processCtrl)
        connect(m_processCtrl, &TProcessCtrl::DebugModeChanged, this, &TfrmMain::showDebugItems);

    tmrStartUp = new QTimer(this);
    tmrStartUp->setObjectName(QStringLiteral("tmrStartUp"));
    tmrStartUp->setInterval(10);
    tmrStartUp->setSingleShot(true);
    connect(tmrStartUp, &QTimer::timeout, this, [this] {
        tmrStartUp->stop();
        if (m_portNotListed) {
            refuseAutomaticRead(*m_portNotListed);
            return;
        }
        if (auto* item = findChild<QAction*>(QStringLiteral("mnuMain_ReadLogs")))
            item->trigger();
    });
}

TfrmMain::~TfrmMain()
{
    if (m_transfer)
        m_transfer->Connection()->SetTraceLines(nullptr);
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
    connect(exit, &QAction::triggered, this, &QWidget::close);

    QMenu* view = bar->addMenu(QStringLiteral("&Вид"));
    QAction* msgs =
        addItem(view, "mnuMain_Msgs", QStringLiteral("&Журнал сообщений"), QKeySequence("Ctrl+L"));
    msgs->setCheckable(true);
    connect(msgs, &QAction::triggered, this,
            [this] { ShowMessagesPanel(!MessagesPanelVisible()); });
    QAction* terminal =
        addItem(view, "mnuMain_Terminal", QStringLiteral("Терминал"), QKeySequence("Ctrl+T"));
    terminal->setCheckable(true);
    terminal->setVisible(false);
    terminal->setEnabled(false);
    connect(terminal, &QAction::triggered, this, &TfrmMain::showTerminal);

    QMenu* action = bar->addMenu(QStringLiteral("&Действие"));
    QAction* read = addItem(action, "mnuMain_ReadLogs",
                            QStringLiteral("Прочитать &журналы событий"), QKeySequence("F5"));
    connect(read, &QAction::triggered, this, &TfrmMain::mnuMain_ReadLogsClick);
    QAction* clear =
        addItem(action, "mnuMain_ClearMsgs", QStringLiteral("&Очистить журнал сообщений"),
                QKeySequence("Ctrl+Del"));
    connect(clear, &QAction::triggered, this, &TfrmMain::mnuMain_ClearMsgsClick);

    mnuMain_Connection = bar->addMenu(QStringLiteral("Свя&зь"));
    mnuMain_Connection->setObjectName(QStringLiteral("mnuMain_Connection"));
    mnuMain_SelectPort = mnuMain_Connection->addMenu(QStringLiteral("&Порт"));
    mnuMain_SelectPort->setObjectName(QStringLiteral("mnuMain_SelectPort"));
    mnuMain_Baudrate = mnuMain_Connection->addMenu(QStringLiteral("&Скорость"));
    mnuMain_Baudrate->setObjectName(QStringLiteral("mnuMain_Baudrate"));

    pumComPort = new QMenu(this);
    pumComPort->setObjectName(QStringLiteral("pumComPort"));
    pumBaudrate = new QMenu(this);
    pumBaudrate->setObjectName(QStringLiteral("pumBaudrate"));
    m_portGroup = new QActionGroup(this);
    m_portPopupGroup = new QActionGroup(this);

    for (QMenu* menu : {mnuMain_Baudrate, pumBaudrate}) {
        auto* group = new QActionGroup(menu);
        for (const QString& rate : TLogCommandLine::BaudRates()) {
            QAction* item = menu->addAction(rate);
            item->setObjectName(QStringLiteral("%1_br%2").arg(
                menu == pumBaudrate ? QStringLiteral("pumBaudrate") : QStringLiteral("mnuMain"),
                rate));
            item->setCheckable(true);
            item->setActionGroup(group);
            item->setChecked(rate == QLatin1String("115200"));
            connect(item, &QAction::triggered, this, [this, rate] { BaudrateItemClick(rate); });
        }
    }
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
    connect(wseCtrlr, &TWinSpinEdit::OnChange, this, [this] {
        if (m_transfer)
            m_transfer->Controller = quint8(wseCtrlr->Value() & 0xFF);
    });
    connect(wseBus, &TWinSpinEdit::OnChange, this, [this] {
        if (m_transfer)
            m_transfer->Bus = quint8(wseBus->Value() & 0xFF);
    });
    connect(wseNode, &TWinSpinEdit::OnChange, this, [this] {
        if (m_transfer)
            m_transfer->Node = quint8(wseNode->Value() & 0xFF);
    });
    connect(wseLogType, &TWinSpinEdit::OnChange, this, [this] {
        if (!m_factory || wseLogType->Value() == m_logType)
            return;
        if (!SetLogType(wseLogType->Value()))
            wseLogType->SetValue(m_logType);
    });
    tlbDebug->setVisible(false);

    tlbComPort = new QToolBar(QStringLiteral("tlbComPort"), this);
    tlbComPort->setObjectName(QStringLiteral("tlbComPort"));
    tlbComPort->setMovable(false);
    tlbComPort->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tlbtnComPort = new QToolButton(tlbComPort);
    tlbtnComPort->setObjectName(QStringLiteral("tlbtnComPort"));
    tlbtnComPort->setText(QStringLiteral("COM1"));
    tlbtnComPort->setToolTip(QStringLiteral("Порт подключения"));
    tlbtnComPort->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tlbtnComPort->setMenu(pumComPort);
    tlbtnComPort->setPopupMode(QToolButton::MenuButtonPopup);
    connect(tlbtnComPort, &QToolButton::clicked, tlbtnComPort, &QToolButton::showMenu);
    tlbComPort->addWidget(tlbtnComPort);
    tlbtnBaudrate = new QToolButton(tlbComPort);
    tlbtnBaudrate->setObjectName(QStringLiteral("tlbtnBaudrate"));
    tlbtnBaudrate->setText(QStringLiteral("115200"));
    tlbtnBaudrate->setIcon(picture(QStyle::SP_MediaSeekForward));
    tlbtnBaudrate->setToolTip(QStringLiteral("Скорость связи"));
    tlbtnBaudrate->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tlbtnBaudrate->setMenu(pumBaudrate);
    tlbtnBaudrate->setPopupMode(QToolButton::MenuButtonPopup);
    connect(tlbtnBaudrate, &QToolButton::clicked, tlbtnBaudrate, &QToolButton::showMenu);
    connect(pumBaudrate, &QMenu::aboutToShow, this, [this] {
        for (QAction* item : pumBaudrate->actions())
            if (item->text() == tlbtnBaudrate->text())
                item->setChecked(true);
    });
    tlbComPort->addWidget(tlbtnBaudrate);
    addToolBar(Qt::TopToolBarArea, tlbComPort);
    // The debug bar on a row of its own, so the port's bar stays in sight beside the main one.
    addToolBarBreak(Qt::TopToolBarArea);
    addToolBar(Qt::TopToolBarArea, tlbDebug);
}

void TfrmMain::buildPages()
{
    splMsgs = new QSplitter(Qt::Vertical, this);
    splMsgs->setObjectName(QStringLiteral("splMsgs"));
    pnlMain = new QWidget(splMsgs);
    pnlMain->setObjectName(QStringLiteral("pnlMain"));
    auto* layout = new QVBoxLayout(pnlMain);
    layout->setContentsMargins(0, 0, 0, 0);
    lmdpcLog = new QTabWidget(pnlMain);
    lmdpcLog->setObjectName(QStringLiteral("lmdpcLog"));
    layout->addWidget(lmdpcLog);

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
    lmdpcLog->addTab(lmdtsCommon, m_compositeLog->Name);
    lmdpcLog->addTab(lmdtsFire, m_fireLog->Name);
    lmdpcLog->addTab(lmdtsMain, m_mainLog->Name);
    // The journal shown at start is the journal Save exports: the composite one.
    lmdpcLog->setCurrentWidget(lmdtsCommon);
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
    TMsgsList::SetupGrid(mgdMsgs, TMsgsList::Columns::WithoutObject);
    connect(mgdMsgs, &TMultiGrid::OnSelectCell, this, [this](int col, int row, bool& canSelect) {
        const TMultiCell* cell = mgdMsgs->GetCells(col, row);
        canSelect = row >= mgdMsgs->FixedRows() && col >= mgdMsgs->FixedCols() && cell &&
                    !cell->Text().isEmpty();
    });
    layout->addWidget(mgdMsgs, 1);
    splMsgs->addWidget(pnlMsgs);
    splMsgs->setStretchFactor(0, 3);
    splMsgs->setStretchFactor(1, 1);
    pnlMsgs->hide();
    connect(btnMsgsClose, &QPushButton::clicked, this, [this] { ShowMessagesPanel(false); });
    connect(btnMsgsClear, &QPushButton::clicked, this, &TfrmMain::mnuMain_ClearMsgsClick);
}

void TfrmMain::SetProgress(TfrmProgress* progress)
{
    m_progress = progress;
}

void TfrmMain::SetTerminal(TfrmTerminal* terminal)
{
    if (m_terminal)
        disconnect(m_terminal, nullptr, this, nullptr);
    m_terminal = terminal;
    if (terminal)
        connect(terminal, &TfrmTerminal::TerminalShownChanged, this, [this](bool shown) {
            for (const char* name : {"tlbtnTerminal", "mnuMain_Terminal"})
                if (auto* item = findChild<QAction*>(QLatin1String(name)))
                    item->setChecked(shown);
        });
}

void TfrmMain::SetReadWizard(TfrmReadWizard* wizard)
{
    m_wizard = wizard;
}

void TfrmMain::FormCreate(const QStringList& words)
{
    m_messages = std::make_unique<TMsgsList>(mgdMsgs, TMsgsList::Columns::WithoutObject);
    m_port = std::make_unique<SerialPort>();
    m_port->setBaudRate(115200);
    m_capture = std::make_unique<SerialCapture>(m_port.get());
    m_transfer = std::make_unique<TDataTransfer>(m_capture.get(), m_processCtrl.data());
    ShowPortErrorBoxes(*m_transfer->Connection(), this);
    // For tests only: a shorter wait for each answer, so that a silent device fails quickly.
    const int answerTime = qEnvironmentVariableIntValue("NODI_TEST_ANSWER_TIME");
    if (answerTime > 0)
        m_transfer->Connection()->SetAnswerTime(answerTime);
    m_logType = 1;
    m_read.FireLastRead = QDateTime();
    m_read.MainLastRead = QDateTime();
    if (m_processCtrl)
        m_processCtrl->SetDebugMode(false);
    SetDataFolder(Paths::programFolder() + QStringLiteral("Data/"));
    FillPortMenus();
    ParseCommandLine(words);

    // The styles from the data folder as the command line left it.
    m_views = std::make_unique<TLogViews>(m_dataFolder);
    m_factory = std::make_unique<TLogReadersFactory>();
    m_reader = m_factory->CreateReader(m_logType, m_transfer.get(), m_dataFolder);

    wseCtrlr->SetValue(m_transfer->Controller);
    wseBus->SetValue(m_transfer->Bus);
    wseNode->SetValue(m_transfer->Node);
    wseLogType->SetValue(m_logType);

    m_views->Setup(mgdCommonLog, TLogKind::Composite);
    m_views->Setup(mgdFireLog, TLogKind::Fire);
    m_views->Setup(mgdMainLog, TLogKind::Main);
    lmdpcLog->setTabText(lmdpcLog->indexOf(lmdtsFire), m_fireLog->Name);
    lmdpcLog->setTabText(lmdpcLog->indexOf(lmdtsMain), m_mainLog->Name);
    lmdpcLog->setTabText(lmdpcLog->indexOf(lmdtsCommon), m_compositeLog->Name);

    if (m_processCtrl && m_processCtrl->AutoRead)
        tmrStartUp->start();
}

void TfrmMain::ParseCommandLine(const QStringList& words)
{
    QStringList ports;
    for (QAction* item : mnuMain_SelectPort->actions())
        if (item->isCheckable())
            ports << item->text();
    const TLogCommandLine cl = TLogCommandLine::Parse(words, ports);

    if (m_processCtrl) {
        if (cl.Debug)
            m_processCtrl->SetDebugMode(true);
        if (cl.AutoRead)
            m_processCtrl->AutoRead = true;
        if (cl.UseReturnCode)
            m_processCtrl->UseReturnCode = true;
    }
    if (cl.CaptionGiven) {
        m_captionGiven = true;
        m_deviceName = cl.DeviceName;
        setWindowTitle(cl.Caption);
        Prompts::setApplicationTitle(cl.Caption);
    }
    if (cl.LogType) {
        if (*cl.LogType == 1 || *cl.LogType == 2)
            m_logType = *cl.LogType;
        else
            AddMessage(TMsgsList::mkError,
                       QStringLiteral("Тип журналов %1 не поддерживается").arg(*cl.LogType));
    }
    if (cl.Bus)
        m_transfer->Bus = *cl.Bus;
    if (cl.Node)
        m_transfer->Node = *cl.Node;
    if (cl.Ctrlr)
        m_transfer->Controller = *cl.Ctrlr;
    if (cl.DataFolder)
        SetDataFolder(*cl.DataFolder);
    if (!cl.Port.isEmpty())
        for (QAction* item : mnuMain_SelectPort->actions())
            if (item->isCheckable() && item->text() == cl.Port) {
                PortItemClick(item);
                break;
            }
    m_portNotListed = cl.PortNotListed;
    if (!cl.Baudrate.isEmpty())
        BaudrateItemClick(cl.Baudrate);
    if (cl.HidePort) {
        mnuMain_Connection->menuAction()->setVisible(false);
        for (QWidget* w :
             {static_cast<QWidget*>(tlbtnComPort), static_cast<QWidget*>(tlbtnBaudrate),
              static_cast<QWidget*>(tlbComPort)}) {
            w->setVisible(false);
            w->setEnabled(false);
        }
    }
    for (const QString& error : cl.Errors)
        AddMessage(TMsgsList::mkError, error);
    // What the start could not take is said where the user sees it.
    if (!cl.Errors.isEmpty() || (cl.LogType && *cl.LogType != m_logType))
        ShowMessagesPanel(true);
}

void TfrmMain::SetDataFolder(const QString& folder)
{
    QString native = Paths::toNative(folder);
    if (!native.endsWith(QLatin1Char('/')))
        native += QLatin1Char('/');
    m_dataFolder = native;
}

bool TfrmMain::SetLogType(int type)
{
    if (type != 1 && type != 2) {
        AddMessage(TMsgsList::mkError,
                   QStringLiteral("Тип журналов %1 не поддерживается").arg(type));
        return false;
    }
    m_logType = type;
    // The journals keep their records' own copies of the descriptions, so the old reader may go.
    m_reader.reset();
    if (m_factory)
        m_reader = m_factory->CreateReader(type, m_transfer.get(), m_dataFolder);
    if (wseLogType && wseLogType->Value() != type)
        wseLogType->SetValue(type);
    return true;
}

void TfrmMain::FillPortMenus()
{
    for (QMenu* menu : {mnuMain_SelectPort, pumComPort}) {
        const QList<QAction*> items = menu->actions();
        menu->clear();
        qDeleteAll(items);
    }
    const QStringList ports = SerialPort::availablePorts();
    if (ports.isEmpty()) {
        for (QMenu* menu : {mnuMain_SelectPort, pumComPort})
            menu->addAction(picture(QStyle::SP_MessageBoxWarning), QString::fromUtf8(kNoPorts));
        tlbtnComPort->setText(QStringLiteral("---"));
        tlbtnComPort->setIcon(picture(QStyle::SP_MessageBoxWarning));
        m_port->setDeviceName(QString());
        AddMessage(TMsgsList::mkError, QString::fromUtf8(kNoPorts));
        return;
    }
    for (int k = 0; k < ports.size(); ++k) {
        for (auto [menu, group] : {std::pair{mnuMain_SelectPort, m_portGroup},
                                   std::pair{pumComPort, m_portPopupGroup}}) {
            QAction* item = menu->addAction(ports.at(k));
            item->setCheckable(true);
            item->setData(k);
            item->setActionGroup(group);
            connect(item, &QAction::triggered, this, [this, item] { PortItemClick(item); });
        }
    }
    tlbtnComPort->setIcon(picture(QStyle::SP_DriveNetIcon));
    const QString device = m_port->deviceName();
    QAction* chosen = mnuMain_SelectPort->actions().value(0);
    for (QAction* item : mnuMain_SelectPort->actions())
        if (item->text() == device) {
            chosen = item;
            break;
        }
    PortItemClick(chosen);
}

void TfrmMain::PortItemClick(QAction* item)
{
    if (!item)
        return;
    m_port->setDeviceName(item->text());
    tlbtnComPort->setText(item->text());
    const QVariant tag = item->data();
    for (QMenu* menu : {mnuMain_SelectPort, pumComPort})
        for (QAction* other : menu->actions())
            if (other->isCheckable() && other->data() == tag)
                other->setChecked(true);
}

void TfrmMain::BaudrateItemClick(const QString& rate)
{
    tlbtnBaudrate->setText(rate);
    m_port->setBaudRate(rate.toInt());
    for (QMenu* menu : {mnuMain_Baudrate, pumBaudrate})
        for (QAction* item : menu->actions())
            if (item->text() == rate)
                item->setChecked(true);
}

void TfrmMain::ShowMessagesPanel(bool on)
{
    pnlMsgs->setVisible(on);
    for (const char* name : {"mnuMain_Msgs", "tlbtnMsgs"})
        if (auto* item = findChild<QAction*>(QLatin1String(name)))
            item->setChecked(on);
    // The message column takes the room the time and kind columns leave.
    if (on && mgdMsgs->ColCount() >= 3)
        mgdMsgs->SetColWidths(2,
                              std::max(100, mgdMsgs->viewport()->width() - mgdMsgs->ColWidths(0) -
                                                mgdMsgs->ColWidths(1) - 3));
}

bool TfrmMain::MessagesPanelVisible() const
{
    return pnlMsgs->isVisibleTo(const_cast<TfrmMain*>(this));
}

void TfrmMain::mnuMain_ClearMsgsClick()
{
    if (m_messages)
        m_messages->Clear();
}

void TfrmMain::refuseAutomaticRead(const QString& port)
{
    // The port menu fell back on its first port, which may lead to another device: the read
    // that starts by itself reads only the device behind the port it was given. The user sees
    // the port chosen and may read from it.
    const QString text =
        QStringLiteral("Порт \"%1\" отсутствует в списке портов, журналы событий не прочитаны")
            .arg(port);
    AddMessage(TMsgsList::mkError, text);
    ShowMessagesPanel(true);
    Prompts::instance().error(this, text);
    emit ReadLogsDone(false);
}

void TfrmMain::mnuMain_ReadLogsClick()
{
    const bool ok = ReadLogs();
    ShowMessagesPanel(true);
    emit ReadLogsDone(ok);
}

bool TfrmMain::ReadLogs()
{
    if (!m_transfer)
        return false;
    return m_read.Run(m_reader.get(), *m_transfer, *this);
}

void TfrmMain::mnuMain_SaveClick()
{
    if (!m_views || !m_currentLog)
        return;
    if (m_progress) {
        TExportProgressWindow progress(m_progress);
        m_views->Export(this, *m_currentLog, m_deviceName, &progress, m_openExported);
    } else {
        m_views->Export(this, *m_currentLog, m_deviceName, nullptr, m_openExported);
    }
}

void TfrmMain::lmdpcLogChange(int index)
{
    QWidget* page = lmdpcLog->widget(index);
    if (page == lmdtsCommon)
        m_currentLog = m_compositeLog.get();
    else if (page == lmdtsFire)
        m_currentLog = m_fireLog.get();
    else if (page == lmdtsMain)
        m_currentLog = m_mainLog.get();
    pnlMainResize();
}

void TfrmMain::pnlMainResize()
{
    if (!m_views)
        return;
    for (TMultiGrid* grid : {mgdCommonLog, mgdFireLog, mgdMainLog})
        m_views->Fit(grid);
}

void TfrmMain::showTerminal()
{
    if (!m_terminal)
        return;
    if (m_terminal->isVisible())
        m_terminal->close();
    else
        m_terminal->show();
}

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

void TfrmMain::showDebugItems(bool on)
{
    tlbDebug->setVisible(on);
    for (const char* name : {"tlbtnTerminal", "mnuMain_Terminal"})
        if (auto* item = findChild<QAction*>(QLatin1String(name)))
            item->setVisible(on);
    if (auto* item = findChild<QAction*>(QStringLiteral("mnuMain_Terminal")))
        item->setEnabled(on);
}

void TfrmMain::ShowProgress(int operation, int maximum, bool* cancel)
{
    if (!m_progress) {
        *cancel = false;
        return;
    }
    m_progress->State().Begin(operation, maximum, cancel);
    m_progress->show();
}

void TfrmMain::StepProgress()
{
    if (m_progress)
        m_progress->StepIt();
}

void TfrmMain::CloseProgress()
{
    if (m_progress && m_progress->isVisible())
        m_progress->close();
}

void TfrmMain::ShowTransferError(const QString& text)
{
    if (m_progress)
        m_progress->ShowTransferError(text);
    else
        Prompts::instance().error(this, text);
}

std::optional<int> TfrmMain::AskCount(quint16 largestCount, const QDateTime& fireNewest,
                                      const QDateTime& fireLastRead, const QDateTime& mainNewest,
                                      const QDateTime& mainLastRead)
{
    if (!m_wizard ||
        !m_wizard->Execute(largestCount, fireNewest, fireLastRead, mainNewest, mainLastRead))
        return std::nullopt;
    return m_wizard->Count();
}

void TfrmMain::ShowLog(TLogKind kind, const TLog& log, const bool* cancel,
                       const std::function<void()>& step)
{
    m_views->Fill(log, gridOf(kind), cancel, step);
}

void TfrmMain::AddMessage(int kind, const QString& text)
{
    if (m_messages)
        m_messages->AddMessage(kind, text);
}

TTraceLines* TfrmMain::TraceLines()
{
    return m_terminal.data();
}

void TfrmMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    pnlMainResize();
}

void TfrmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    pnlMainResize();
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    if (m_finished) {
        event->accept();
        return;
    }
    // A read in progress is not cut off under its own feet: the window waits for its end.
    if (m_progress && m_progress->State().Running()) {
        event->ignore();
        return;
    }
    event->accept();
    m_finished = true;
    if (m_terminal)
        m_terminal->close();
    if (m_transfer)
        m_transfer->Connection()->SetTraceLines(nullptr);
    // What the window owns goes in this order: the message journal, the journals' records, the
    // styles, the reader, the request runner and the factory.
    m_messages.reset();
    m_fireLog->Clear();
    m_mainLog->Clear();
    m_compositeLog->Clear();
    m_views.reset();
    m_reader.reset();
    m_transfer.reset();
    m_factory.reset();
    emit Finished();
}

} // namespace nodilog
