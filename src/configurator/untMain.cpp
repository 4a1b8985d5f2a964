#include "untMain.h"

#include "ConfiguratorDocument.h"
#include "DocumentWindows.h"
#include "Paths.h"
#include "Prompts.h"
#include "SerialPort.h"
#include "TMultiGrid.h"
#include "WindowPlacement.h"
#include "Winspinedit.h"
#include "ui_untMain.h"
#include "untConnection.h"
#include "untDataTransfer.h"
#include "untDictionary.h"
#include "untElement.h"
#include "untFrameDefaultData.h"
#include "untFrameDefaultEditor.h"
#include "untFrameDictionaryData.h"
#include "untFrameFormulaEditor.h"
#include "untFrameParameterName.h"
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
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

// The resource system registers its data with a function outside any namespace.
static void initConfiguratorResources()
{
    Q_INIT_RESOURCE(configurator);
}

namespace nodiconf {

namespace {

const char* const kNoPorts = "COM-порты отсутствуют";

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

// Runs an action whenever the watched widget is resized.
class ViewportResize : public QObject
{
public:
    ViewportResize(QObject* parent, std::function<void()> action)
        : QObject(parent), m_action(std::move(action))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            m_action();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_action;
};

// Draws the tree's value marks: the node's icon number picks the picture (none, value in error,
// value valid).
class TreeIconDelegate : public QStyledItemDelegate
{
public:
    explicit TreeIconDelegate(QObject* parent)
        : QStyledItemDelegate(parent), m_wrong(QStringLiteral(":/frames/wrong.svg")),
          m_valid(QStringLiteral(":/frames/valid.svg"))
    {
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.column() != TDictionaryTree::ColumnName)
            return;
        const int icon = index.data(TDictionaryTree::IconRole).toInt();
        if (icon != 0 && icon != 1)
            return;
        option->icon = icon == 0 ? m_wrong : m_valid;
        option->features |= QStyleOptionViewItem::HasDecoration;
        option->decorationSize = QSize(16, 16);
    }

private:
    QIcon m_wrong;
    QIcon m_valid;
};

} // namespace

TfrmMain::TfrmMain(TProcessCtrl* processCtrl, QWidget* parent)
    : QMainWindow(parent), m_processCtrl(processCtrl)
{
    // The pictures live in a static library, whose resources are not registered by themselves.
    initConfiguratorResources();
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(TCommandLine::Title());
    resize(1126, 912);
    setMinimumSize(675, 570);
    // The designed size, but never larger than the screen with the frame, centred on it.
    WindowPlacement::KeepFitted(this);
    buildWindow();
}

TfrmMain::~TfrmMain()
{
    if (m_processCtrl && m_processCtrl->MainWindow() == this)
        m_processCtrl->SetMainWindow(nullptr);
    ReleaseFrames();
    // The frames and the tree view point into the document, the journal at the grid.
    dropFrameData();
    disconnect(vtvDictionary->selectionModel(), nullptr, this, nullptr);
    vtvDictionary->setModel(nullptr);
    if (m_progress)
        m_progress->SetState(nullptr);
    if (m_document)
        AttachWindows(*m_document, nullptr, nullptr, nullptr);
    m_messages.reset();
    m_document.reset();
}

void TfrmMain::buildWindow()
{
    buildMenus();
    buildToolBars();

    // The fixed parts of the window (tree, frames' scroll box, journal panel) are its form.
    auto* central = new QWidget(this);
    m_area = std::make_unique<nodiconf::Ui::TfrmMainArea>();
    m_area->setupUi(central);
    vtvDictionary = m_area->vtvDictionary;
    scrMain = m_area->scrMain;
    pnlMsgs = m_area->pnlMsgs;
    mgdMsgs = m_area->mgdMsgs;

    nodiconf::InitFrameResources();
    vtvDictionary->setItemDelegate(new TreeIconDelegate(vtvDictionary));
    // The root never collapses.
    connect(vtvDictionary, &QTreeView::collapsed, this, [this](const QModelIndex& node) {
        if (!node.parent().isValid())
            vtvDictionary->expand(node);
    });
    buildFrames();
    m_area->splMain->setStretchFactor(1, 1);
    m_area->splMain->setSizes({350, 776});

    TMsgsList::SetupGrid(mgdMsgs, TMsgsList::Columns::WithObject);
    // The object column takes the width the others leave, whenever the panel's size changes.
    mgdMsgs->viewport()->installEventFilter(new ViewportResize(mgdMsgs, [this] {
        int others = 0;
        for (int c = 0; c < 3; ++c)
            others += mgdMsgs->ColWidths(c);
        const int rest = mgdMsgs->viewport()->width() - others - 4;
        if (rest > 0)
            mgdMsgs->SetColWidths(3, rest);
    }));
    // A fixed cell or an empty one is nothing to select in the journal.
    connect(mgdMsgs, &TMultiGrid::OnSelectCell, this, [this](int col, int row, bool& canSelect) {
        const TMultiCell* cell = mgdMsgs->GetCells(col, row);
        canSelect = row >= mgdMsgs->FixedRows() && col >= mgdMsgs->FixedCols() && cell &&
                    !cell->Text().isEmpty();
    });
    m_area->splMsgs->setStretchFactor(0, 1);
    m_area->splMsgs->setSizes({700, 150});
    pnlMsgs->hide();
    connect(m_area->btnMsgsClose, &QPushButton::clicked, this,
            [this] { ShowMessagesPanel(false); });
    connect(m_area->btnMsgsClear, &QPushButton::clicked, this, &TfrmMain::clearMessages);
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
    QAction* saveAs = addItem(file, "mnuMain_SaveAs", QStringLiteral("Сохранить &как..."),
                              QKeySequence("Ctrl+Alt+S"));
    connect(saveAs, &QAction::triggered, this, &TfrmMain::mnuMain_SaveAsClick);
    file->addSeparator();
    QAction* exit = addItem(file, "mnuMain_Exit", QStringLiteral("В&ыход"));
    connect(exit, &QAction::triggered, this, &QWidget::close);

    QMenu* view = bar->addMenu(QStringLiteral("&Вид"));
    QAction* expand = addItem(view, "mnuMain_Expand",
                              QStringLiteral("&Развернуть дерево элементов"), QKeySequence("F3"));
    connect(expand, &QAction::triggered, this, &TfrmMain::mnuMain_ExpandClick);
    QAction* collapse = addItem(view, "mnuMain_Collapse",
                                QStringLiteral("&Свернуть дерево элементов"), QKeySequence("F4"));
    connect(collapse, &QAction::triggered, this, &TfrmMain::mnuMain_CollapseClick);
    view->addSeparator();
    QAction* msgs =
        addItem(view, "mnuMain_Msgs", QStringLiteral("&Журнал сообщений"), QKeySequence("Ctrl+L"));
    msgs->setCheckable(true);
    connect(msgs, &QAction::triggered, this,
            [this] { ShowMessagesPanel(!MessagesPanelVisible()); });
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
        // The terminal's own signal checks the item when it is shown.
        for (const char* name : {"mnuMain_Terminal", "tlbtnTerminal"})
            if (auto* item = findChild<QAction*>(QLatin1String(name)))
                item->setChecked(m_terminal->isVisible());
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
    addButton(tlbMain, "tlbtnOpen", "open", QStringLiteral("Открыть..."));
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

    // Each button runs the menu item of the same role.
    for (auto [button, item] :
         {std::pair{"tlbtnOpen", "mnuMain_Open"}, std::pair{"tlbtnSaveAs", "mnuMain_SaveAs"},
          std::pair{"tlbtnExpand", "mnuMain_Expand"},
          std::pair{"tlbtnCollapse", "mnuMain_Collapse"}, std::pair{"tlbtnMsgs", "mnuMain_Msgs"},
          std::pair{"tlbtnTerminal", "mnuMain_Terminal"}}) {
        auto* from = findChild<QAction*>(QLatin1String(button));
        auto* to = findChild<QAction*>(QLatin1String(item));
        if (from && to)
            connect(from, &QAction::triggered, to, &QAction::trigger);
    }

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
    if (m_progress && m_progress != progress)
        m_progress->SetState(nullptr);
    m_progress = progress;
    attachWindows();
}

void TfrmMain::attachWindows()
{
    if (!m_document)
        return;
    // The document's operations show in the progress window (without one they run windowless),
    // the journal grid and the terminal.
    AttachWindows(*m_document, m_progress.data(), m_messages.get(), m_terminal.data());
}

TDictionary* TfrmMain::Dictionary() const
{
    return m_document ? &m_document->Dictionary() : nullptr;
}

SerialPort* TfrmMain::VaComm() const
{
    return m_document ? &m_document->Port() : nullptr;
}

bool TfrmMain::Modified() const
{
    return m_document && m_document->Modified();
}

QString TfrmMain::FileName() const
{
    return m_document ? m_document->FileName() : QString();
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
    vtvDictionary->setModel(&m_document->Tree());
    m_messages->SetNodeView(vtvDictionary);
    connect(m_document.get(), &TConfiguratorDocument::MessagesPanelRequested, this,
            &TfrmMain::ShowMessagesPanel);
    connect(m_document.get(), &TConfiguratorDocument::ModifiedChanged, this, [this](bool on) {
        for (const char* name : {"tlbtnSave", "mnuMain_Save"})
            SetItemEnabled(QLatin1String(name), on);
    });
    attachWindows();
    vtvDictionary->setColumnWidth(0, 250);
    vtvDictionary->setColumnWidth(1, 79);
    connect(vtvDictionary->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                // The focus never goes to nothing.
                if (current.isValid())
                    vtvDictionaryFocusChanged(current.siblingAtColumn(0));
            });
    connect(m_document.get(), &TConfiguratorDocument::DataAboutToChange, this,
            &TfrmMain::dropFrameData);
    connect(m_document.get(), &TConfiguratorDocument::FramesOutdated, this, [this] {
        vtvDictionaryFocusChanged(m_document->FocusedNode());
        tlbMain->setFocus();
    });
    connectCommands();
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
    m_document->SetRootName(RootName);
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

    m_document->SetLastSaveOk(true);
    m_document->SetValueChanged(false);
    if (batch()) {
        tmrStartUp->start();
        return true;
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
    // The menus own their items: clearing them deletes the items.
    for (QMenu* menu : {mnuMain_SelectPort, pumComPort})
        menu->clear();
    SerialPort* port = VaComm();
    const QStringList ports = SerialPort::availablePorts();
    if (ports.isEmpty()) {
        for (QMenu* menu : {mnuMain_SelectPort, pumComPort})
            menu->addAction(picture("noport"), QString::fromUtf8(kNoPorts));
        tlbtnComPort->setText(QStringLiteral("---"));
        tlbtnComPort->setIcon(picture("noport"));
        if (port)
            port->setDeviceName(QString());
        addMessage(TMsgsList::mkError, QString::fromUtf8(kNoPorts), QString());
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

void TfrmMain::clearMessages()
{
    if (m_messages)
        m_messages->Clear();
    if (m_document)
        m_document->ClearMessages();
}

void TfrmMain::connectCommands()
{
    // Each command with a document operation behind it: its menu item and its tool button.
    const struct
    {
        const char* item;
        const char* button;
        std::function<void()> run;
    } commands[] = {
        {"mnuMain_Check", "tlbtnCheck", [this] { mnuMain_CheckClick(); }},
        {"mnuMain_ClearMsgs", "tlbtnClearMsgs", [this] { clearMessages(); }},
        // The device commands leave the frames first, so that what was typed goes along.
        {"mnuMain_CompareVisible", "tlbtnCompareVisible",
         [this] {
             leaveFrames();
             m_document->CompareVisibleClick();
         }},
        {"mnuMain_ReadCurrent", "tlbtnReadCurrent",
         [this] {
             leaveFrames();
             m_document->ReadCurrentClick();
         }},
        {"mnuMain_ReadVisible", "tlbtnReadVisible",
         [this] {
             leaveFrames();
             m_document->ReadVisibleClick();
         }},
        {"mnuMain_WriteCurrent", "tlbtnWriteCurrent",
         [this] {
             leaveFrames();
             m_document->WriteCurrentClick();
         }},
        {"mnuMain_WriteVisible", "tlbtnWriteVisible",
         [this] {
             leaveFrames();
             m_document->WriteVisibleClick();
         }},
    };
    for (const auto& c : commands)
        for (const char* name : {c.item, c.button})
            if (auto* action = findChild<QAction*>(QLatin1String(name)))
                connect(action, &QAction::triggered, this, c.run);
}

bool TfrmMain::InitFrames()
{
    // The formula editor's part first: the argument database, which formulas are compiled and
    // decoded against; then every frame once.
    if (!m_document)
        return false;
    m_framesReady = m_document->OpenCatalogue(m_argsBase);
    for (nodiconf::TframeData* frame : frames())
        m_framesReady = m_framesReady && frame->InitData();
    if (!m_framesReady)
        ReleaseFrames();
    return m_framesReady;
}

void TfrmMain::ReleaseFrames()
{
    for (nodiconf::TframeData* frame : frames())
        frame->ReleaseData();
    if (m_document)
        m_document->CloseCatalogue();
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
    showOpenedFile();
    return ok;
}

void TfrmMain::showOpenedFile()
{
    setCaption();
    vtvDictionary->expandAll();
    // Parameter names are long: the name column follows them.
    vtvDictionary->resizeColumnToContents(0);
    vtvDictionary->setColumnWidth(0, std::max(250, vtvDictionary->columnWidth(0)));
    const QModelIndex root = m_document->Tree().Root();
    vtvDictionary->setCurrentIndex(root);
    vtvDictionaryFocusChanged(root);
}

void TfrmMain::mnuMain_SaveClick()
{
    ApplyPendingValue();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_document->SaveFile();
    QApplication::restoreOverrideCursor();
    setCaption();
}

void TfrmMain::ShowMessagesPanel(bool on)
{
    // Asked for once per message of a long check: the items are looked up once.
    if (!m_msgsItem) {
        m_msgsItem = findChild<QAction*>(QStringLiteral("mnuMain_Msgs"));
        m_msgsButton = findChild<QAction*>(QStringLiteral("tlbtnMsgs"));
    }
    pnlMsgs->setVisible(on);
    if (m_msgsItem)
        m_msgsItem->setChecked(on);
    if (m_msgsButton)
        m_msgsButton->setChecked(on);
}

void TfrmMain::tmrStartUpTimer()
{
    tmrStartUp->stop();
    try {
        if (m_processCtrl && m_processCtrl->RunMode == TProcessCtrl::rmBatchRead) {
            if (ReadAll()) {
                // The values read, without a value check: the device's own values.
                QString error;
                if (!m_document->Dictionary().SaveToFile(FileName(), &error)) {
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
    // What is being typed counts as a change.
    ApplyPendingValue();
    if (m_document && m_document->Modified() && !batch()) {
        switch (
            Prompts::instance().ask(this, windowTitle(), QStringLiteral("Сохранить изменения?"))) {
        case Prompts::Answer::Cancel:
            return false;
        case Prompts::Answer::Yes:
            mnuMain_SaveClick();
            if (!m_document->LastSaveOk())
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

// --- The parameter frames ----------------------------------------------------------------------

void TfrmMain::buildFrames()
{
    QWidget* content = m_area->scrMainContent;
    m_frameLayout = m_area->layFrames;
    // From the top: the name; the value editor; the entry's data, or the data sheet's.
    FrameParameterName = new nodiconf::TframeParameterName(content);
    FrameDictionaryData = new nodiconf::TframeDictionaryData(content);
    FrameFormulaEditor = new nodiconf::TframeFormulaEditor(content);
    FrameDefaultEditor = new nodiconf::TframeDefaultEditor(content);
    FrameDefaultData = new nodiconf::TframeDefaultData(content);
    for (nodiconf::TframeData* frame : frames()) {
        frame->SetHost(this);
        frame->hide();
        m_frameLayout->addWidget(frame);
    }
    m_frameLayout->addStretch(1);
}

QList<nodiconf::TframeData*> TfrmMain::frames() const
{
    return {FrameParameterName, FrameDictionaryData, FrameFormulaEditor, FrameDefaultEditor,
            FrameDefaultData};
}

void TfrmMain::ShowFrame(nodiconf::TframeData* frame)
{
    const bool client = frame->Align == nodiconf::TframeData::Alignment::Client;
    m_frameLayout->setStretchFactor(frame, client ? 1 : 0);
    if (client)
        m_frameLayout->setStretch(m_frameLayout->count() - 1, 0);
    frame->show();
    if (!frame->ShowLater)
        frame->ShowData();
}

void TfrmMain::HideFrame(nodiconf::TframeData* frame)
{
    frame->hide();
    m_frameLayout->setStretchFactor(frame, 0);
}

void TfrmMain::HideAllFrames()
{
    for (nodiconf::TframeData* frame : frames()) {
        frame->HideData();
        HideFrame(frame);
    }
    m_frameLayout->setStretch(m_frameLayout->count() - 1, 1);
}

void TfrmMain::dropFrameData()
{
    // Before anything is hidden: a frame that loses the keyboard focus gives its text back, and
    // must not give it to an entry that is about to go.
    FrameDefaultData->SetElement(nullptr);
    FrameDefaultEditor->SetElement(nullptr);
    FrameFormulaEditor->SetNode(QModelIndex());
    FrameDictionaryData->SetDictionary(nullptr);
    HideAllFrames();
}

void TfrmMain::ShowDictionaryFrames()
{
    scrMain->setUpdatesEnabled(false);
    EnableReadSelected(false);
    EnableWriteSelected(false);
    HideAllFrames();
    FrameDictionaryData->SetDictionary(&m_document->Dictionary());
    const QString root = m_document->RootName().isEmpty() ? m_document->Dictionary().NodeName
                                                          : m_document->RootName();
    FrameParameterName->SetParameterName(root);
    ShowFrame(FrameDictionaryData);
    ShowFrame(FrameParameterName);
    FrameDictionaryData->ShowData();
    FrameParameterName->ShowData();
    scrMain->setUpdatesEnabled(true);
}

void TfrmMain::ShowElementFrames(TElement* element)
{
    scrMain->setUpdatesEnabled(false);
    HideAllFrames();
    EnableReadSelected(true);
    EnableWriteSelected(element->AccessType != 1 && element->AccessType != 6);
    FrameDefaultData->SetElement(element);
    ShowFrame(FrameDefaultData);
    // A formula has its own editor; structures, arrays and records have no value of their own
    // to edit.
    if (element->DataType == TElement::DataTypeFormula) {
        FrameFormulaEditor->SetDocument(m_document.get());
        FrameFormulaEditor->SetNode(m_document->FocusedNode());
        ShowFrame(FrameFormulaEditor);
    } else if (element->ObjectType != 6 && !element->IsContainer()) {
        FrameDefaultEditor->SetElement(element);
        ShowFrame(FrameDefaultEditor);
    }
    FrameParameterName->SetParameterName(element->ParameterName);
    ShowFrame(FrameParameterName);
    for (nodiconf::TframeData* frame : frames())
        if (!frame->isHidden() && frame->ShowLater)
            frame->ShowData();
    scrMain->setUpdatesEnabled(true);
}

void TfrmMain::vtvDictionaryFocusChanged(const QModelIndex& node)
{
    if (!m_document || !node.isValid())
        return;
    // What was typed for the node left behind goes to its entry first.
    if (node != m_document->FocusedNode())
        ApplyPendingValue();
    m_focusChanging = true;
    m_document->SetFocusedNode(node);
    const TDictionaryTree& tree = m_document->Tree();
    if (tree.Level(node) == 0)
        ShowDictionaryFrames();
    else if (TElement* element = tree.Element(node))
        ShowElementFrames(element);
    m_focusChanging = false;
}

void TfrmMain::leaveFrames()
{
    tlbMain->setFocus();
    ApplyPendingValue();
}

void TfrmMain::SetValueChanged(bool on)
{
    m_document->SetValueChanged(on);
}

void TfrmMain::SetModified(bool on)
{
    m_document->SetModified(on);
}

bool TfrmMain::IsSelectedWritable() const
{
    return m_document && m_document->IsSelectedWritable();
}

bool TfrmMain::EditText(const TElement* element, QString* text) const
{
    if (element && !FrameFormulaEditor->isHidden() &&
        FrameFormulaEditor->CurrentElement() == element) {
        if (text)
            *text = FrameFormulaEditor->Edit().text();
        return true;
    }
    if (!element || FrameDefaultEditor->isHidden() || FrameDefaultEditor->Element() != element)
        return false;
    if (text)
        *text = FrameDefaultEditor->edtParameterValue()->text();
    return true;
}

void TfrmMain::SetEditText(const TElement* element, const QString& text)
{
    if (element && !FrameFormulaEditor->isHidden() &&
        FrameFormulaEditor->CurrentElement() == element)
        FrameFormulaEditor->Edit().setText(text);
    else if (EditText(element, nullptr))
        FrameDefaultEditor->edtParameterValue()->setText(text);
}

bool TfrmMain::ApplyCurrentValue()
{
    if (!m_document || m_document->Loading())
        return true;
    const QModelIndex node = m_document->FocusedNode();
    if (m_document->Tree().Level(node) == 0) {
        FrameDictionaryData->memDicCommentsExit();
        return true;
    }
    TElement* element = m_document->SelectedElement();
    if (!element)
        return true;
    if (element->DataType == TElement::DataTypeFormula) {
        // The formula on screen is compiled from its editor, which then shows the normal text
        // or the error.
        if (!FrameFormulaEditor->isHidden() && FrameFormulaEditor->CurrentElement() == element)
            return m_document->ApplyFormula(node, FrameFormulaEditor->Edit());
        return m_document->CheckNode(node);
    }
    // Only the editor that shows this very entry gives its text: a node without an editor (a
    // renamed array) never takes another parameter's value.
    if (m_document->ValueChanged() && EditText(element, nullptr))
        FrameDefaultEditor->TakeValue();
    return m_document->CheckValue(node);
}

void TfrmMain::ApplyPendingValue()
{
    if (!m_document || !m_document->ValueChanged())
        return;
    ApplyCurrentValue();
    m_document->SetValueChanged(false);
}

void TfrmMain::FocusNextNode()
{
    const QModelIndex current = m_document->FocusedNode();
    const QModelIndex next = vtvDictionary->indexBelow(current);
    if (!next.isValid())
        return;
    vtvDictionary->setCurrentIndex(next);
    vtvDictionary->selectionModel()->select(next, QItemSelectionModel::ClearAndSelect |
                                                      QItemSelectionModel::Rows);
}

void TfrmMain::EnableReadSelected(bool on)
{
    for (const char* name : {"mnuMain_ReadCurrent", "tlbtnReadCurrent"})
        SetItemEnabled(QLatin1String(name), on);
}

void TfrmMain::EnableWriteSelected(bool on)
{
    for (const char* name : {"mnuMain_WriteCurrent", "tlbtnWriteCurrent"})
        SetItemEnabled(QLatin1String(name), on);
}

bool TfrmMain::MessagesPanelVisible() const
{
    return !pnlMsgs->isHidden();
}

// --- Commands ----------------------------------------------------------------------------------

void TfrmMain::mnuMain_OpenClick()
{
    if (!askToSaveChanges())
        return;
    const QString file = Prompts::instance().openFile(this, QString(), Paths::programFolder(),
                                                      QStringLiteral("*.ini"));
    if (file.isEmpty())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool opened = m_document->OpenFile(QFileInfo(file).absoluteFilePath());
    QApplication::restoreOverrideCursor();
    if (opened)
        showOpenedFile();
}

void TfrmMain::mnuMain_SaveAsClick()
{
    ApplyPendingValue();
    if (!m_document->CheckBeforeSave())
        return;
    const QString file = Prompts::instance().saveFile(
        this, QString(), QFileInfo(FileName()).absolutePath(), QStringLiteral("*.ini"));
    if (file.isEmpty()) {
        m_document->SetLastSaveOk(false);
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_document->SaveFileAs(QFileInfo(file).absoluteFilePath());
    QApplication::restoreOverrideCursor();
    setCaption();
}

void TfrmMain::mnuMain_ExpandClick()
{
    vtvDictionary->expandAll();
}

void TfrmMain::mnuMain_CollapseClick()
{
    vtvDictionary->collapseAll();
    vtvDictionary->expand(m_document->Tree().Root());
}

void TfrmMain::mnuMain_CheckClick()
{
    // What is being typed is checked with the rest.
    ApplyPendingValue();
    m_document->CheckClick();
}

} // namespace nodiconf
