#include "untMain.h"

#include "ConfiguratorDocument.h"
#include "DocumentWindows.h"
#include "Paths.h"
#include "Prompts.h"
#include "SerialPort.h"
#include "TMultiGrid.h"
#include "Winspinedit.h"
#include "untConnection.h"
#include "untDataTransfer.h"
#include "untDictionary.h"
#include "untMsgsList.h"
#include "untProgress.h"
#include "untTerminal.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

const char* const noPorts = "COM-порты отсутствуют";

QAction* addItem(QMenu* menu, const char* name, const QString& caption,
                 const QKeySequence& shortcut = {})
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(QLatin1String(name));
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    return action;
}

// A picture of the window's own (drawn for it, in the resources).
QIcon picture(const char* name)
{
    return QIcon(QStringLiteral(":/configurator/icons/%1.svg").arg(QLatin1String(name)));
}

QAction* addButton(QToolBar* bar, const char* name, const char* icon, const QString& hint,
                   bool checkable = false)
{
    QAction* action = bar->addAction(picture(icon), hint);
    action->setObjectName(QLatin1String(name));
    action->setToolTip(hint);
    action->setCheckable(checkable);
    return action;
}

} // namespace

TfrmMain::TfrmMain(TProcessCtrl* processCtrl, QWidget* parent)
    : QMainWindow(parent), m_processCtrl(processCtrl)
{
    // The pictures live in a static library, whose resources are not registered by themselves.
    Q_INIT_RESOURCE(configurator);
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(TCommandLine::Title());
    resize(1126, 912);
    setMinimumSize(675, 570);
    buildWindow();
}

TfrmMain::~TfrmMain()
{
    if (m_processCtrl && m_processCtrl->MainWindow() == this)
        m_processCtrl->SetMainWindow(nullptr);
    ReleaseFrames();
    // The tree view and the journal point into the document and at the grid.
    vtvDictionary->setModel(nullptr);
    if (m_document)
        AttachWindows(*m_document, nullptr, nullptr, nullptr);
    m_messages.reset();
    m_document.reset();
}

void TfrmMain::buildWindow()
{
    buildMenus();
    buildToolBars();

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* vertical = new QSplitter(Qt::Vertical, central);
    vertical->setObjectName(QStringLiteral("splMsgs"));
    auto* horizontal = new QSplitter(Qt::Horizontal, vertical);
    horizontal->setObjectName(QStringLiteral("splMain"));

    vtvDictionary = new QTreeView(horizontal);
    vtvDictionary->setObjectName(QStringLiteral("vtvDictionary"));
    vtvDictionary->setMinimumWidth(350);

    scrMain = new QScrollArea(horizontal);
    scrMain->setObjectName(QStringLiteral("scrMain"));
    scrMain->setWidgetResizable(true);
    horizontal->addWidget(vtvDictionary);
    horizontal->addWidget(scrMain);

    pnlMsgs = new QWidget(vertical);
    pnlMsgs->setObjectName(QStringLiteral("pnlMsgs"));
    pnlMsgs->setMinimumHeight(45);
    auto* msgsLayout = new QHBoxLayout(pnlMsgs);
    msgsLayout->setContentsMargins(0, 0, 0, 0);
    auto* buttons = new QVBoxLayout;
    auto* btnMsgsClose = new QPushButton(picture("close"), QString(), pnlMsgs);
    btnMsgsClose->setObjectName(QStringLiteral("btnMsgsClose"));
    btnMsgsClose->setToolTip(QStringLiteral("Закрыть журнал сообщений"));
    auto* btnMsgsClear = new QPushButton(picture("clearmsgs"), QString(), pnlMsgs);
    btnMsgsClear->setObjectName(QStringLiteral("btnMsgsClear"));
    btnMsgsClear->setToolTip(QStringLiteral("Очистить журнал сообщений"));
    buttons->addWidget(btnMsgsClose);
    buttons->addWidget(btnMsgsClear);
    buttons->addStretch();
    msgsLayout->addLayout(buttons);
    mgdMsgs = new TMultiGrid(pnlMsgs);
    mgdMsgs->setObjectName(QStringLiteral("mgdMsgs"));
    TMsgsList::SetupGrid(mgdMsgs, TMsgsList::Columns::WithObject);
    msgsLayout->addWidget(mgdMsgs, 1);
    vertical->addWidget(horizontal);
    vertical->addWidget(pnlMsgs);
    pnlMsgs->hide();
    connect(btnMsgsClose, &QPushButton::clicked, this, [this] { ShowMessagesPanel(false); });
    connect(btnMsgsClear, &QPushButton::clicked, this, [this] {
        if (m_messages)
            m_messages->Clear();
    });

    layout->addWidget(vertical);
    setCentralWidget(central);

    tmrStartUp = new QTimer(this);
    tmrStartUp->setObjectName(QStringLiteral("tmrStartUp"));
    tmrStartUp->setInterval(30);
    tmrStartUp->setSingleShot(true);
    connect(tmrStartUp, &QTimer::timeout, this, &TfrmMain::tmrStartUpTimer);
}

void TfrmMain::buildMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("mnuMain"));

    QMenu* file = bar->addMenu(QStringLiteral("&Файл"));
    QAction* open =
        addItem(file, "mnuMain_Open", QStringLiteral("&Открыть..."), QKeySequence("Ctrl+O"));
    connect(open, &QAction::triggered, this, &TfrmMain::mnuMain_OpenClick);
    QAction* save =
        addItem(file, "mnuMain_Save", QStringLiteral("&Сохранить"), QKeySequence("Ctrl+S"));
    connect(save, &QAction::triggered, this, &TfrmMain::mnuMain_SaveClick);
    addItem(file, "mnuMain_SaveAs", QStringLiteral("Сохранить &как..."),
            QKeySequence("Ctrl+Alt+S"));
    file->addSeparator();
    QAction* exit = addItem(file, "mnuMain_Exit", QStringLiteral("В&ыход"));
    connect(exit, &QAction::triggered, this, &QWidget::close);

    QMenu* view = bar->addMenu(QStringLiteral("&Вид"));
    addItem(view, "mnuMain_Expand", QStringLiteral("&Развернуть дерево элементов"),
            QKeySequence("F3"));
    addItem(view, "mnuMain_Collapse", QStringLiteral("&Свернуть дерево элементов"),
            QKeySequence("F4"));
    view->addSeparator();
    QAction* msgs =
        addItem(view, "mnuMain_Msgs", QStringLiteral("&Журнал сообщений"), QKeySequence("Ctrl+L"));
    msgs->setCheckable(true);
    connect(msgs, &QAction::triggered, this, [this] { ShowMessagesPanel(!pnlMsgs->isVisible()); });
    QAction* terminal =
        addItem(view, "mnuMain_Terminal", QStringLiteral("Терминал"), QKeySequence("Ctrl+T"));
    terminal->setCheckable(true);
    connect(terminal, &QAction::triggered, this, [this] {
        if (!m_terminal)
            return;
        if (m_terminal->isVisible())
            m_terminal->close();
        else
            m_terminal->show();
    });

    QMenu* action = bar->addMenu(QStringLiteral("&Действие"));
    addItem(action, "mnuMain_Check", QStringLiteral("П&роверить все параметры"),
            QKeySequence("F7"));
    addItem(action, "mnuMain_ClearMsgs", QStringLiteral("&Очистить журнал сообщений"),
            QKeySequence("Ctrl+Del"));
    action->addSeparator();
    addItem(action, "mnuMain_CompareVisible", QStringLiteral("&Сравнить данные в файле и приборе"),
            QKeySequence("Shift+F7"));
    addItem(action, "mnuMain_ReadCurrent", QStringLiteral("Пр&очитать выбранные данные с прибора"),
            QKeySequence("Shift+F5"));
    addItem(action, "mnuMain_ReadVisible", QStringLiteral("Про&читать все данные с прибора"),
            QKeySequence("F5"));
    addItem(action, "mnuMain_WriteCurrent", QStringLiteral("З&аписать выбранные данные в прибор"),
            QKeySequence("Shift+F9"));
    addItem(action, "mnuMain_WriteVisible", QStringLiteral("&Записать все данные в прибор"),
            QKeySequence("F9"));
    connect(action, &QMenu::aboutToShow, this, &TfrmMain::FillPortMenus);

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

    auto* rateGroup = new QActionGroup(this);
    auto* ratePopupGroup = new QActionGroup(this);
    for (const QString& rate : TCommandLine::BaudRates()) {
        for (auto [menu, group, prefix] :
             {std::tuple{mnuMain_Baudrate, rateGroup, "mnuMain_br"},
              std::tuple{pumBaudrate, ratePopupGroup, "pumBaudrate_br"}}) {
            QAction* item = menu->addAction(rate);
            item->setObjectName(QLatin1String(prefix) + rate);
            item->setCheckable(true);
            item->setActionGroup(group);
            item->setChecked(rate == QLatin1String("115200"));
            connect(item, &QAction::triggered, this, [this, item] { BaudrateItemClick(item); });
        }
    }
    connect(pumBaudrate, &QMenu::aboutToShow, this, [this] {
        for (QAction* item : pumBaudrate->actions())
            item->setChecked(item->text() == tlbtnBaudrate->text());
    });
    connect(pumComPort, &QMenu::aboutToShow, this, &TfrmMain::FillPortMenus);
}

void TfrmMain::buildToolBars()
{
    tlbMain = addToolBar(QStringLiteral("tlbMain"));
    tlbMain->setObjectName(QStringLiteral("tlbMain"));
    // Pictures alone, the captions as hints: the bar fits beside the port's at 1,024 pixels.
    tlbMain->setIconSize(QSize(24, 24));
    tlbMain->setToolButtonStyle(Qt::ToolButtonIconOnly);
    QAction* open = addButton(tlbMain, "tlbtnOpen", "open", QStringLiteral("Открыть..."));
    connect(open, &QAction::triggered, this, &TfrmMain::mnuMain_OpenClick);
    QAction* save = addButton(tlbMain, "tlbtnSave", "save", QStringLiteral("Сохранить"));
    connect(save, &QAction::triggered, this, &TfrmMain::mnuMain_SaveClick);
    addButton(tlbMain, "tlbtnSaveAs", "saveas", QStringLiteral("Сохранить как..."));
    tlbMain->addSeparator();
    addButton(tlbMain, "tlbtnExpand", "expand", QStringLiteral("Развернуть дерево элементов"));
    addButton(tlbMain, "tlbtnCollapse", "collapse", QStringLiteral("Свернуть дерево элементов"));
    addButton(tlbMain, "tlbtnMsgs", "msgs", QStringLiteral("Журнал сообщений"), true);
    addButton(tlbMain, "tlbtnTerminal", "terminal", QStringLiteral("Терминал"), true)
        ->setVisible(false);
    tlbMain->addSeparator();
    addButton(tlbMain, "tlbtnCheck", "check", QStringLiteral("Проверить все параметры"));
    addButton(tlbMain, "tlbtnClearMsgs", "clearmsgs", QStringLiteral("Очистить журнал сообщений"));
    tlbMain->addSeparator();
    addButton(tlbMain, "tlbtnCompareVisible", "compare",
              QStringLiteral("Сравнить данные в файле и приборе"));
    addButton(tlbMain, "tlbtnReadCurrent", "readcurrent",
              QStringLiteral("Прочитать выбранные данные с прибора"));
    addButton(tlbMain, "tlbtnReadVisible", "readvisible",
              QStringLiteral("Прочитать все данные с прибора"));
    addButton(tlbMain, "tlbtnWriteCurrent", "writecurrent",
              QStringLiteral("Записать выбранные данные в прибор"));
    addButton(tlbMain, "tlbtnWriteVisible", "writevisible",
              QStringLiteral("Записать все данные в прибор"));

    tlbDebug = addToolBar(QStringLiteral("tlbDebug"));
    tlbDebug->setObjectName(QStringLiteral("tlbDebug"));
    for (auto [edit, name, hint] :
         {std::tuple{&wseCtrlr, "wseCtrlr", "АСК"}, std::tuple{&wseBus, "wseBus", "Шлейф"},
          std::tuple{&wseNode, "wseNode", "Узел"}}) {
        *edit = new TWinSpinEdit(tlbDebug);
        (*edit)->setObjectName(QLatin1String(name));
        (*edit)->setToolTip(QString::fromUtf8(hint));
        (*edit)->SetMinValue(0);
        (*edit)->SetMaxValue(255);
        // Room for an address and the arrows, no more: the port's bar stays beside them.
        (*edit)->setFixedWidth((*edit)->fontMetrics().horizontalAdvance(QStringLiteral("0000")) +
                               32);
        tlbDebug->addWidget(*edit);
    }
    connect(wseCtrlr, &QLineEdit::textChanged, this, [this] {
        if (m_document)
            m_document->Transfer().Controller = quint8(wseCtrlr->Value() & 0xFF);
    });
    connect(wseBus, &QLineEdit::textChanged, this, [this] {
        if (m_document)
            m_document->Transfer().Bus = quint8(wseBus->Value() & 0xFF);
    });
    connect(wseNode, &QLineEdit::textChanged, this, [this] {
        if (m_document)
            m_document->Transfer().Node = quint8(wseNode->Value() & 0xFF);
    });
    tlbDebug->setVisible(false);

    tlbComPort = addToolBar(QStringLiteral("tlbComPort"));
    tlbComPort->setObjectName(QStringLiteral("tlbComPort"));
    tlbtnComPort = new QToolButton(tlbComPort);
    tlbtnComPort->setObjectName(QStringLiteral("tlbtnComPort"));
    tlbtnComPort->setText(QStringLiteral("COM1"));
    tlbtnComPort->setToolTip(QStringLiteral("Порт подключения"));
    tlbtnComPort->setMenu(pumComPort);
    tlbtnComPort->setPopupMode(QToolButton::MenuButtonPopup);
    tlbtnComPort->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tlbtnComPort->setIcon(picture("port"));
    connect(tlbtnComPort, &QToolButton::clicked, tlbtnComPort, &QToolButton::showMenu);
    tlbComPort->addWidget(tlbtnComPort);
    tlbtnBaudrate = new QToolButton(tlbComPort);
    tlbtnBaudrate->setObjectName(QStringLiteral("tlbtnBaudrate"));
    tlbtnBaudrate->setText(QStringLiteral("115200"));
    tlbtnBaudrate->setToolTip(QStringLiteral("Скорость связи"));
    tlbtnBaudrate->setMenu(pumBaudrate);
    tlbtnBaudrate->setPopupMode(QToolButton::MenuButtonPopup);
    connect(tlbtnBaudrate, &QToolButton::clicked, tlbtnBaudrate, &QToolButton::showMenu);
    tlbComPort->addWidget(tlbtnBaudrate);
}

void TfrmMain::SetTerminal(TfrmTerminal* terminal)
{
    if (m_terminal)
        disconnect(m_terminal, nullptr, this, nullptr);
    m_terminal = terminal;
    if (terminal)
        connect(terminal, &TfrmTerminal::TerminalShownChanged, this, [this](bool shown) {
            if (auto* button = findChild<QAction*>(QStringLiteral("tlbtnTerminal")))
                button->setChecked(shown);
            if (auto* item = findChild<QAction*>(QStringLiteral("mnuMain_Terminal")))
                item->setChecked(shown);
        });
    attachWindows();
}

void TfrmMain::SetProgress(TfrmProgress* progress)
{
    m_progress = progress;
    attachWindows();
}

void TfrmMain::attachWindows()
{
    if (!m_document)
        return;
    // The document's operations show in the progress window (or, without one, in a progress
    // that has no window), the journal grid and the terminal.
    m_progressLink.reset(m_progress ? new TProgressWindowLink(*m_progress) : nullptr);
    AttachWindows(*m_document, m_progressLink.get(), m_messages.get(), m_terminal.data());
}

TDictionary* TfrmMain::Dictionary() const
{
    return m_document ? &m_document->Dictionary : nullptr;
}

SerialPort* TfrmMain::VaComm() const
{
    return m_document ? &m_document->Port : nullptr;
}

bool TfrmMain::Modified() const
{
    return m_document && m_document->Modified;
}

QString TfrmMain::FileName() const
{
    return m_document ? m_document->FileName : QString();
}

bool TfrmMain::batch() const
{
    return m_processCtrl && m_processCtrl->IsBatch();
}

void TfrmMain::setExitCode(int code)
{
    if (m_processCtrl)
        m_processCtrl->ExitCode = code;
}

void TfrmMain::addMessage(quint8 kind, const QString& text, const QString& object)
{
    if (m_document)
        m_document->AddMessage(kind, QModelIndex(), text, object);
}

QString TfrmMain::ArgumentsBasePath() const
{
    return m_argsBase;
}

bool TfrmMain::FormCreate(const QStringList& words)
{
    // The message journal on its grid, and the document: the data sheet with its tree, the
    // serial port and the request runner.
    m_messages = std::make_unique<TMsgsList>(mgdMsgs, TMsgsList::Columns::WithObject);
    m_document = std::make_unique<TConfiguratorDocument>(m_processCtrl.data());
    vtvDictionary->setModel(&m_document->Tree);
    m_messages->SetNodeView(vtvDictionary);
    m_document->OnShowMessagesPanel = [this](bool on) { ShowMessagesPanel(on); };
    m_document->OnModified = [this](bool on) {
        for (const char* name : {"tlbtnSave", "mnuMain_Save"})
            SetItemEnabled(QLatin1String(name), on);
    };
    attachWindows();
    // For tests only: a shorter wait for each answer, so that a silent device fails quickly.
    const int answerTime = qEnvironmentVariableIntValue("NODI_TEST_ANSWER_TIME");
    if (answerTime > 0)
        m_document->Transfer().Connection()->SetAnswerTime(answerTime);
    RootName.clear();
    CommandLineFile.clear();

    if (m_processCtrl) {
        m_processCtrl->SetMainWindow(this);
        m_processCtrl->SetDialogMode(false);
        m_processCtrl->SetDebugMode(false);
    }

    CaptionGiven = false;
    // The first port found becomes the device.
    VaComm()->setDeviceName(QString());
    FillPortMenus();

    if (!ParseCommandLine(words)) {
        // An address that is no number: the start cannot go on, and the program ends rather
        // than stay alive without a window.
        if (!batch())
            Prompts::instance().error(this, m_startError);
        setExitCode(2);
        return false;
    }
    m_document->RootName = RootName;
    if (m_argsBase.isEmpty())
        m_argsBase = Paths::programFolder() + QStringLiteral("ArgDef.mdb");

    wseBus->SetValue(m_document->Transfer().Bus);
    wseNode->SetValue(m_document->Transfer().Node);
    wseCtrlr->SetValue(m_document->Transfer().Controller);

    if (!InitFrames()) {
        setExitCode(6);
        return false;
    }

    if (CommandLineFile.isEmpty() && batch()) {
        // A batch run has nobody to answer the open dialog (and its caller waits for it), so a
        // file that is not there, or none at all, ends it as a file it could not read does.
        if (m_openNotFound) {
            const QString& word = *m_openNotFound;
            addMessage(TMsgsList::mkError,
                       QFileInfo(Paths::toNative(word)).isDir()
                           ? QStringLiteral("\"%1\" - папка, а не файл параметров узла").arg(word)
                           : QStringLiteral("Файл \"%1\" не найден").arg(word),
                       word);
        } else {
            addMessage(TMsgsList::mkError, QStringLiteral("Не задан файл параметров узла"),
                       QString());
        }
        setExitCode(2);
        ReleaseFrames();
        return false;
    }
    QString file = m_commandLinePath;
    if (CommandLineFile.isEmpty()) {
        file = Prompts::instance().openFile(this, QString(), Paths::programFolder(),
                                            QStringLiteral("*.ini"));
        if (file.isEmpty()) {
            ReleaseFrames();
            return false;
        }
        file = QFileInfo(file).absoluteFilePath();
    }
    if (!LoadFile(file) && batch()) {
        // A batch run never works on a file it could not read.
        setExitCode(2);
        ReleaseFrames();
        return false;
    }

    m_document->LastSaveOk = true;
    m_document->ValueChanged = false;
    if (batch()) {
        tmrStartUp->start();
        return true;
    }
    // The designed size, but never larger than the screen, centred on it.
    if (const QScreen* screen = this->screen()) {
        const QRect room = screen->availableGeometry();
        resize(size().boundedTo(room.size()));
        move(room.center() - rect().center());
    }
    show();
    raise();
    activateWindow();
    return true;
}

bool TfrmMain::ParseCommandLine(const QStringList& words)
{
    QStringList ports;
    for (QAction* item : mnuMain_SelectPort->actions())
        if (item->isCheckable())
            ports << item->text();
    const TCommandLine cl = TCommandLine::Parse(words, ports);

    if (m_processCtrl) {
        if (cl.Debug)
            m_processCtrl->SetDebugMode(true);
        if (cl.Dialog)
            m_processCtrl->SetDialogMode(true);
        m_processCtrl->RunMode = cl.RunMode;
        m_processCtrl->UseReturnCode = cl.UseReturnCode;
    }
    if (!cl.CommandLineFile.isEmpty()) {
        CommandLineFile = cl.CommandLineFile;
        m_commandLinePath = cl.CommandLineFilePath;
    }
    m_openNotFound = cl.OpenNotFound;
    if (cl.CaptionGiven) {
        CaptionGiven = true;
        setWindowTitle(cl.Caption);
        Prompts::setApplicationTitle(cl.Caption);
    }
    RootName = cl.RootName;
    TDataTransfer& transfer = m_document->Transfer();
    if (cl.Bus)
        transfer.Bus = *cl.Bus;
    if (cl.Node)
        transfer.Node = *cl.Node;
    if (cl.Ctrlr)
        transfer.Controller = *cl.Ctrlr;
    if (!cl.Port.isEmpty()) {
        for (QAction* item : mnuMain_SelectPort->actions())
            if (item->text() == cl.Port) {
                PortItemClick(item);
                break;
            }
    }
    if (!cl.Baudrate.isEmpty()) {
        for (QAction* item : mnuMain_Baudrate->actions())
            if (item->text() == cl.Baudrate) {
                BaudrateItemClick(item);
                break;
            }
    }
    if (cl.HidePort) {
        mnuMain_Connection->menuAction()->setVisible(false);
        for (QWidget* w :
             {static_cast<QWidget*>(tlbtnComPort), static_cast<QWidget*>(tlbtnBaudrate),
              static_cast<QWidget*>(tlbComPort)}) {
            w->setVisible(false);
            w->setEnabled(false);
        }
    }
    if (!cl.ArgsBasePath.isEmpty())
        m_argsBase = cl.ArgsBasePath;
    if (!cl.Ok()) {
        m_startError = cl.Error;
        return false;
    }
    return true;
}

void TfrmMain::FillPortMenus()
{
    for (QMenu* menu : {mnuMain_SelectPort, pumComPort}) {
        const QList<QAction*> items = menu->actions();
        menu->clear();
        qDeleteAll(items);
    }
    SerialPort* port = VaComm();
    const QStringList ports = SerialPort::availablePorts();
    if (ports.isEmpty()) {
        for (QMenu* menu : {mnuMain_SelectPort, pumComPort})
            menu->addAction(picture("noport"), QString::fromUtf8(noPorts));
        tlbtnComPort->setText(QStringLiteral("---"));
        tlbtnComPort->setIcon(picture("noport"));
        if (port)
            port->setDeviceName(QString());
        addMessage(TMsgsList::mkError, QString::fromUtf8(noPorts), QString());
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
    tlbtnComPort->setIcon(picture("port"));
    const QString device = port ? port->deviceName() : QString();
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
    if (SerialPort* port = VaComm())
        port->setDeviceName(item->text());
    tlbtnComPort->setText(item->text());
    const QVariant tag = item->data();
    for (QMenu* menu : {mnuMain_SelectPort, pumComPort})
        for (QAction* other : menu->actions())
            if (other->isCheckable() && other->data() == tag)
                other->setChecked(true);
}

void TfrmMain::BaudrateItemClick(QAction* item)
{
    tlbtnBaudrate->setText(item->text());
    if (SerialPort* port = VaComm())
        port->setBaudRate(item->text().toInt());
    for (QAction* other : mnuMain_Baudrate->actions())
        if (other->text() == item->text())
            other->setChecked(true);
}

void TfrmMain::SetItemVisible(const QString& objectName, bool visible)
{
    if (auto* action = findChild<QAction*>(objectName))
        action->setVisible(visible);
    else if (auto* widget = findChild<QWidget*>(objectName))
        widget->setVisible(visible);
}

void TfrmMain::SetItemEnabled(const QString& objectName, bool enabled)
{
    if (auto* action = findChild<QAction*>(objectName))
        action->setEnabled(enabled);
    else if (auto* widget = findChild<QWidget*>(objectName))
        widget->setEnabled(enabled);
}

bool TfrmMain::InitFrames()
{
    // Of the parameter frames only the formula editor's part needs preparing: the argument
    // database, which formulas are compiled and decoded against.
    if (!m_document)
        return false;
    m_document->Formulas.ArgumentsBasePath = m_argsBase;
    m_framesReady = m_document->Formulas.InitData();
    return m_framesReady;
}

void TfrmMain::ReleaseFrames()
{
    if (m_document)
        m_document->Formulas.ReleaseData();
    m_framesReady = false;
}

void TfrmMain::setCaption()
{
    if (!CaptionGiven)
        setWindowTitle(TCommandLine::Title() + QStringLiteral(" : ") +
                       QFileInfo(FileName()).fileName());
}

bool TfrmMain::LoadFile(const QString& fileName)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = m_document->LoadFile(fileName);
    QApplication::restoreOverrideCursor();
    setCaption();
    vtvDictionary->expandAll();
    // Parameter names are long: the name column follows them.
    vtvDictionary->resizeColumnToContents(0);
    return ok;
}

void TfrmMain::mnuMain_OpenClick()
{
    if (!askToSaveChanges())
        return;
    const QString file = Prompts::instance().openFile(this, QString(), Paths::programFolder(),
                                                      QStringLiteral("*.ini"));
    // A file that could not be read is said so in the journal, and is never saved over.
    if (!file.isEmpty())
        LoadFile(QFileInfo(file).absoluteFilePath());
}

void TfrmMain::mnuMain_SaveClick()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_document->SaveFile();
    QApplication::restoreOverrideCursor();
    setCaption();
}

void TfrmMain::ShowMessagesPanel(bool on)
{
    pnlMsgs->setVisible(on);
    if (auto* item = findChild<QAction*>(QStringLiteral("mnuMain_Msgs")))
        item->setChecked(on);
    if (auto* button = findChild<QAction*>(QStringLiteral("tlbtnMsgs")))
        button->setChecked(on);
}

void TfrmMain::tmrStartUpTimer()
{
    tmrStartUp->stop();
    try {
        if (m_processCtrl && m_processCtrl->RunMode == TProcessCtrl::rmBatchRead) {
            if (ReadAll()) {
                // The values read, without a value check: the device's own values.
                QString error;
                if (!m_document->Dictionary.SaveToFile(FileName(), &error)) {
                    // The values read are lost unless the designer hears of it.
                    addMessage(TMsgsList::mkError, error, FileName());
                    setExitCode(4);
                }
            }
        } else if (m_processCtrl && m_processCtrl->RunMode == TProcessCtrl::rmBatchWrite) {
            WriteAll();
        }
    } catch (...) {
        // Nothing may cross the event loop, and a batch run that broke off did not do its job.
        setExitCode(4);
    }
    close();
    // A batch run always ends, whatever the close did.
    endRun();
}

bool TfrmMain::ReadAll()
{
    return m_document->ReadAll();
}

bool TfrmMain::WriteAll()
{
    return m_document->WriteAll();
}

bool TfrmMain::FormClose()
{
    return askToSaveChanges();
}

bool TfrmMain::askToSaveChanges()
{
    if (m_document && m_document->Modified && !batch()) {
        switch (
            Prompts::instance().ask(this, windowTitle(), QStringLiteral("Сохранить изменения?"))) {
        case Prompts::Answer::Cancel:
            return false;
        case Prompts::Answer::Yes:
            mnuMain_SaveClick();
            if (!m_document->LastSaveOk)
                return false;
            break;
        case Prompts::Answer::No:
            break;
        }
    }
    return true;
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    if (m_finished) {
        event->accept();
        return;
    }
    if (!FormClose()) {
        event->ignore();
        return;
    }
    event->accept();
    endRun();
}

void TfrmMain::endRun()
{
    if (m_finished)
        return;
    m_finished = true;
    ReleaseFrames();
    if (m_terminal)
        m_terminal->close();
    emit Finished();
}
