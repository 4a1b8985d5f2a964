#include "untMain.h"

#include "BatchRun.h"
#include "ConfiguratorDocument.h"
#include "DocumentWindows.h"
#include "MainWindowPictures.h"
#include "Paths.h"
#include "PortErrorBox.h"
#include "PortMenus.h"
#include "Prompts.h"
#include "SerialPort.h"
#include "TMultiGrid.h"
#include "WindowPlacement.h"
#include "Winspinedit.h"
#include "ui_untMain.h"
#include "untDataTransfer.h"
#include "untDictionary.h"
#include "untFrameData.h"
#include "untMsgsList.h"
#include "untProgress.h"
#include "untTerminal.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QIcon>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QTreeView>
#include <functional>

// The resource system registers its data with a function outside any namespace.
static void initConfiguratorResources()
{
    Q_INIT_RESOURCE(configurator);
}

namespace nodiconf {

namespace {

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
    TPortMenus::Look look;
    look.MenuPrefix = QStringLiteral("mnuMain");
    look.PopupRatePrefix = QStringLiteral("pumBaudrate_br");
    look.PortPicture = MainWindowPicture("port");
    look.NoPortPicture = MainWindowPicture("noport");
    m_portMenus = new TPortMenus(this, look);
    // The journal's line when the system has no serial port.
    connect(m_portMenus, &TPortMenus::NoPorts, this, [this](const QString& text) {
        if (m_document)
            m_document->AddMessage(TMsgsList::mkError, QModelIndex(), text, QString());
    });
    // The designed size, but never larger than the screen with the frame, centred on it.
    WindowPlacement::KeepFitted(this);
    buildWindow();
}

TfrmMain::~TfrmMain()
{
    // The widgets that go below give the focus away while this window is half gone.
    disconnect(m_focusWatch);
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
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, &TfrmMain::scrMainExit);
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
    // The grid alone answers: it may still scroll and select while the window is destroyed
    // around it (its rows hidden with the window), when the window's own members are gone.
    connect(mgdMsgs, &TMultiGrid::OnSelectCell, mgdMsgs,
            [grid = mgdMsgs](int col, int row, bool& canSelect) {
                const TMultiCell* cell = grid->GetCells(col, row);
                canSelect = row >= grid->FixedRows() && col >= grid->FixedCols() && cell &&
                            !cell->Text().isEmpty();
            });
    m_area->splMsgs->setStretchFactor(0, 1);
    m_area->splMsgs->setSizes({700, 150});
    pnlMsgs->hide();
    connect(m_area->btnMsgsClose, &QPushButton::clicked, this,
            [this] { ShowMessagesPanel(false); });
    connect(m_area->btnMsgsClear, &QPushButton::clicked, this, &TfrmMain::clearMessages);
    setCentralWidget(central);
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
    // What the run shows: its boxes, and the items of its dialog and debug modes.
    ShowRunBoxes(*m_document, this);
    m_document->SetReplaceQuestion([this](const QString& text) {
        return Prompts::instance().confirm(this, windowTitle(), text);
    });
    connect(m_document->RunContext(), &TProcessCtrl::DialogModeChanged, this,
            &TfrmMain::showDialogItems);
    connect(m_document->RunContext(), &TProcessCtrl::DebugModeChanged, this,
            &TfrmMain::showDebugItems);
    m_portMenus->SetPort(&m_document->Port());
    vtvDictionary->setModel(&m_document->Tree());
    m_messages->SetNodeView(vtvDictionary);
    connect(m_document.get(), &TConfiguratorDocument::MessagesPanelRequested, this,
            &TfrmMain::ShowMessagesPanel);
    connect(m_document.get(), &TConfiguratorDocument::ModifiedChanged, this, [this](bool on) {
        for (const char* name : {"tlbtnSave", "mnuMain_Save"})
            setItemEnabled(QLatin1String(name), on);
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
    RootName.clear();
    CommandLineFile.clear();

    if (m_processCtrl) {
        m_processCtrl->SetDialogMode(false);
        m_processCtrl->SetDebugMode(false);
    }

    CaptionGiven = false;
    // The first port found becomes the device.
    VaComm()->setDeviceName(QString());
    m_portMenus->Fill();

    if (!ParseCommandLine(words)) {
        // An address that is no number: the start cannot go on, and the program ends rather
        // than stay alive without a window.
        if (!batch())
            Prompts::instance().error(this, m_startError);
        setExitCode(2);
        return false;
    }
    if (batch()) {
        // The entry gives a batch line to the batch run, and so does the window: the run on the
        // document alone, with no window shown; the program ends with its exit code.
        TBatchRun run(m_processCtrl.data());
        if (run.Start(words))
            run.Run();
        return false;
    }
    m_document->SetRootName(RootName);

    wseBus->SetValue(m_document->Transfer().Bus);
    wseNode->SetValue(m_document->Transfer().Node);
    wseCtrlr->SetValue(m_document->Transfer().Controller);

    if (!InitFrames()) {
        setExitCode(6);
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
    LoadFile(file);

    m_document->SetLastSaveOk(true);
    m_document->SetValueChanged(false);
    show();
    raise();
    activateWindow();
    return true;
}

bool TfrmMain::ParseCommandLine(const QStringList& words)
{
    const TCommandLine cl = TCommandLine::Parse(words, m_portMenus->PortNames());

    if (m_processCtrl)
        cl.ApplyTo(*m_processCtrl);
    if (!cl.CommandLineFile.isEmpty()) {
        CommandLineFile = cl.CommandLineFile;
        m_commandLinePath = cl.CommandLineFilePath;
    }
    if (cl.CaptionGiven) {
        CaptionGiven = true;
        setWindowTitle(cl.Caption);
        Prompts::setApplicationTitle(cl.Caption);
    }
    RootName = cl.RootName;
    cl.ApplyTo(m_document->Transfer());
    m_portMenus->Choose(cl.Port, cl.Baudrate);
    if (cl.HidePort)
        m_portMenus->Hide();
    m_argsBase = cl.ArgumentsBase();
    if (!cl.Ok()) {
        m_startError = cl.Error;
        return false;
    }
    return true;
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
                connect(action, &QAction::triggered, this, [this, run = c.run] {
                    const TConfiguratorDocument::Command command(*m_document);
                    run();
                });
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
    const TConfiguratorDocument::Command command(*m_document);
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

bool TfrmMain::FormClose()
{
    return askToSaveChanges();
}

bool TfrmMain::askToSaveChanges()
{
    if (!m_document)
        return true;
    const TConfiguratorDocument::Command command(*m_document);
    // What is being typed counts as a change.
    ApplyPendingValue();
    if (m_document->Modified() && !batch()) {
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
    const TConfiguratorDocument::Command command(*m_document);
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
