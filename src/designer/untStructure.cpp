/*
 * Builds the structure window: a tree of the document's network, a list of the nodes of the
 * focused tree record, an info panel and a duplicate-address banner. Its menu, toolbar and context
 * commands are kept in two maps by object name. A focus move in the tree refills the list through
 * vtvStructureFocusChanged, which then calls elvDataItemSelectionChanged. That call enables the
 * commands and describes the selection, so both follow every change of focus or selection. Node
 * and container destruction reported by the network's events removes the dead objects from the
 * models and queues a single deferred refresh.
 */
#include "untStructure.h"

#include "DesignerDocument.h"
#include "DesignerImages.h"
#include "NodeEvents.h"
#include "PortMenus.h"
#include "SerialCapture.h"
#include "SerialPort.h"
#include "ui_untStructure.h"
#include "untMain.h"
#include "untNetwork.h"
#include "untNodeKinds.h"
#include "untNodesBuffer.h"
#include "untNodesClasses.h"
#include "untResLib.h"
#include "untStructureModels.h"
#include "untStructureTexts.h"

#include <QAction>
#include <QActionGroup>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

namespace nodiplan {

TfrmStructure::TfrmStructure(TfrmMain* mainForm, unsigned number, const TStructureContext& context)
    : TListedForm(mainForm, Caption(), WindowImage, number),
      ui(std::make_unique<Ui::TfrmStructure>()), m_context(context)
{
    setObjectName(QStringLiteral("frmStructure"));
    ui->setupUi(this);
    // For example, number 2 gives the caption followed by " [2]". Numbers 0 and 1 show the bare
    // caption.
    setWindowTitle(number > 1 ? Caption() + QStringLiteral(" [") + QString::number(number) +
                                    QLatin1Char(']')
                              : Caption());
    setWindowIcon(DesignerImages::ButtonIcon(WindowImage));
    resize(900, 600);
    // Right of the palette.
    PlaceBelowMainForm(200, number);

    // The window has a port object of its own, which starts at COM1 and 115200 baud until the port
    // menus change it.
    m_comm = std::make_unique<SerialPort>();
    m_comm->setDeviceName(QStringLiteral("COM1"));
    m_comm->setBaudRate(115200);
    // The capture is made on this window's port and switched on at once.
    m_capture = std::make_unique<SerialCapture>(m_comm.get());
    m_capture->setActive(true);

    m_tree = new TStructureTreeModel(this);
    ui->vtvStructure->setModel(m_tree);
    ui->vtvStructure->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list = new TNodeListModel(this);
    // The document and its resource library must exist, because both are dereferenced here without
    // a check.
    const TResLib* icons = m_context.Document->ResLib();
    m_list->SetImages(icons->LargeIcons(), icons->SmallIcons());
    ui->elvData->SetModel(m_list);
    connect(m_list, &TNodeListModel::captionEdited, this, &TfrmStructure::captionEdited);

    // The list pane gets stretch factor 1, so extra width goes to it and not to the tree. In the
    // vertical splitter, index 0 takes the extra height and the info strip keeps about 72 pixels.
    ui->splData->setSizes({220, 680});
    ui->splData->setStretchFactor(1, 1);
    ui->splInfo->setSizes({528, 72});
    ui->splInfo->setStretchFactor(0, 1);
    QPalette info = ui->pnlInfo->palette();
    info.setColor(QPalette::Window, QColor(240, 240, 240));
    ui->pnlInfo->setPalette(info);
    QPalette dupl = ui->pnlDuplAddrInfo->palette();
    // The banner takes the tooltip background colour, which sets it apart from the grey info
    // panel.
    dupl.setColor(QPalette::Window, palette().color(QPalette::ToolTipBase));
    ui->pnlDuplAddrInfo->setPalette(dupl);
    QFont bold = ui->lblDuplAddrInfo->font();
    bold.setBold(true);
    ui->lblDuplAddrInfo->setFont(bold);
    ui->imgDuplAddrInfo->setPixmap(
        DesignerImages::StandardIcon(style(), QStyle::SP_MessageBoxWarning).pixmap(16));
    // The banner stays hidden until UpdateDuplicateAddressInfo finds a duplicate address in the
    // focused container.
    ui->pnlDuplAddrInfo->hide();
    connect(ui->spbDuplAddrInfoClose, &QToolButton::clicked, this,
            &TfrmStructure::spbDuplAddrInfoCloseClick);

    // The order matters. buildCommands creates the menus, pumDataContext and m_portMenus, and
    // buildPortBar then uses m_portMenus.
    buildCommands();
    buildPortBar();
    connectDeviceCommands();

    connect(ui->vtvStructure->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { vtvStructureFocusChanged(); });
    // The root stays open.
    connect(ui->vtvStructure, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        // Only a top-level item is reopened. Deeper branches still collapse normally.
        if (!index.parent().isValid())
            ui->vtvStructure->expand(index);
    });
    connect(ui->elvData->SelectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { elvDataItemSelectionChanged(); });
    // The list and table views share one context menu. Its items are enabled afresh just before
    // each popup.
    for (QAbstractItemView* v : {static_cast<QAbstractItemView*>(ui->elvData->ListView()),
                                 static_cast<QAbstractItemView*>(ui->elvData->TableView())})
        connect(v, &QWidget::customContextMenuRequested, this, [this, v](const QPoint& at) {
            pumDataContextPopup();
            pumDataContext->popup(v->viewport()->mapToGlobal(at));
        });

    connectCommands();
    FollowDocument(m_context.Document);
    TNodeEvents* events = m_context.Document->Network()->Events();
    connect(events, &TNodeEvents::NodeDestroyed, this, &TfrmStructure::NodeDestroyed);
    connect(events, &TNodeEvents::ContainerDestroyed, this, &TfrmStructure::ContainerDestroyed);
    // Called last, because the first fill needs the tree, the list, the commands and the port
    // menus already built.
    FormCreate();
}

TfrmStructure::~TfrmStructure() = default;

QTreeView* TfrmStructure::vtvStructure() const
{
    return ui->vtvStructure;
}

TNodeListView* TfrmStructure::elvData() const
{
    return ui->elvData;
}

// --- commands ---

QAction* TfrmStructure::addCommand(QMenu* menu, const char* name, const QString& caption,
                                   const QKeySequence& shortcut, int image, const char* toolButton,
                                   const QString& hint, bool context)
{
    // Each command is added to its menu and registered in m_commands under its object name. On
    // request it also gets a tool button and a context copy. A negative image means no icon.
    QAction* item = menu->addAction(caption);
    item->setObjectName(QLatin1String(name));
    if (image >= 0)
        item->setIcon(DesignerImages::ButtonIcon(image));
    if (!shortcut.isEmpty()) {
        item->setShortcut(shortcut);
        // The shortcut is scoped to this window, so another structure window can use the same
        // keys.
        item->setShortcutContext(Qt::WindowShortcut);
    }
    // An empty hint falls back to the caption. The formula report command relies on this.
    item->setToolTip(hint.isEmpty() ? caption : hint);
    // Registering a second command under the same name replaces the earlier map entry.
    m_commands[QLatin1String(name)] = item;
    if (toolButton) {
        ui->tlbMain->addAction(item);
        if (QWidget* w = ui->tlbMain->widgetForAction(item)) {
            w->setObjectName(QLatin1String(toolButton));
            // Each tool button gets a fixed 31x30 size and its own object name.
            w->setFixedSize(31, 30);
        }
    }
    if (context) {
        QAction* pmi = pumDataContext->addAction(item->icon(), caption);
        // For example, "mnuStructure_Cut" becomes "pmiData_Cut". The pumDataContextPopup and
        // setContextEnabled lookups depend on this naming.
        pmi->setObjectName(QString::fromLatin1(name).replace(QStringLiteral("mnuStructure_"),
                                                             QStringLiteral("pmiData_")));
        pmi->setShortcut(shortcut);
        pmi->setShortcutVisibleInContextMenu(true);
        // The context item carries out the main command; only its enabling is its own.
        connect(pmi, &QAction::triggered, item, &QAction::trigger);
        m_contextCommands[pmi->objectName()] = pmi;
    }
    return item;
}

void TfrmStructure::buildCommands()
{
    using namespace DesignerImages;
    mnuStructure = new QMenuBar(this);
    mnuStructure->setObjectName(QStringLiteral("mnuStructure"));
    // This assumes setupUi gave the window a layout, because the menu bar is placed through it.
    layout()->setMenuBar(mnuStructure);
    pumDataContext = new QMenu(this);
    pumDataContext->setObjectName(QStringLiteral("pumDataContext"));
    ui->tlbMain->setMovable(false);
    ui->tlbMain->setFloatable(false);
    ui->tlbComPort->setMovable(false);
    ui->tlbComPort->setFloatable(false);

    // The key lambda builds a key sequence from a portable text such as "Ctrl+X".
    auto key = [](const char* k) { return QKeySequence(QLatin1String(k)); };
    QMenu* edit = mnuStructure->addMenu(QStringLiteral("&Правка"));
    edit->setObjectName(QStringLiteral("mnuStructure_Edit"));
    addCommand(edit, "mnuStructure_OpenEditor", QStringLiteral("Открыть &редактор..."),
               QKeySequence(Qt::Key_Return), OpenEditor, "tlbOpenEditor",
               QStringLiteral("Открыть редактор..."), true);
    // Separators are added to the menu, the toolbar and the context menu together, so the same
    // groups show in all three.
    edit->addSeparator();
    ui->tlbMain->addSeparator();
    pumDataContext->addSeparator();
    addCommand(edit, "mnuStructure_Cut", QStringLiteral("&Вырезать"), key("Ctrl+X"), Cut, "tlbCut",
               QStringLiteral("Вырезать"), true);
    addCommand(edit, "mnuStructure_Copy", QStringLiteral("&Копировать"), key("Ctrl+C"), Copy,
               "tlbCopy", QStringLiteral("Копировать"), true);
    addCommand(edit, "mnuStructure_Paste", QStringLiteral("Встав&ить"), key("Ctrl+V"), Paste,
               "tlbPaste", QStringLiteral("Вставить"), true);
    edit->addSeparator();
    ui->tlbMain->addSeparator();
    pumDataContext->addSeparator();
    addCommand(edit, "mnuStructure_RenameNode", QStringLiteral("Переи&меновать..."),
               QKeySequence(Qt::Key_F2), Rename, "tlbRenameNode", QStringLiteral("Переименовать"),
               true);
    addCommand(edit, "mnuStructure_ChangeAddress", QStringLiteral("Изменить а&дрес..."),
               key("Ctrl+D"), ChangeAddress, "tlbChangeAddress",
               QStringLiteral("Изменить адрес..."), true);
    addCommand(edit, "mnuStructure_Group", QStringLiteral("Назначить &зону..."), key("Ctrl+G"),
               Zone, "tlbGroup", QStringLiteral("Назначить зону..."), true);
    addCommand(edit, "mnuStructure_RemoveNode", QStringLiteral("&Удалить"), key("Shift+Del"),
               Remove, "tlbRemoveNode", QStringLiteral("Удалить"), true);
    edit->addSeparator();
    pumDataContext->addSeparator();
    QAction* selectAll =
        addCommand(edit, "mnuStructure_SelectAll", QStringLiteral("Выделить в&се"), key("Ctrl+A"),
                   SelectAll, "tlbSelectAll", QStringLiteral("Выделить все"), true);
    // Select All is wired to its handler right here, next to where it is built.
    connect(selectAll, &QAction::triggered, this, &TfrmStructure::mnuStructure_SelectAllClick);

    ui->tlbMain->addSeparator();
    QMenu* service = mnuStructure->addMenu(QStringLiteral("&Сервис"));
    service->setObjectName(QStringLiteral("mnuStructure_Service"));
    addCommand(service, "mnuStructure_Log", QStringLiteral("&Журналы событий АСПС..."),
               key("Ctrl+J"), Log, "tlbLog", QStringLiteral("Журналы событий АСПС..."), false);
    addCommand(service, "mnuStructure_Addressing", QStringLiteral("Эмуляция &адресации узлов"),
               QKeySequence(Qt::Key_F7), Addressing, "tlbAddressing",
               QStringLiteral("Эмуляция адресации"), false);
    addCommand(service, "mnuStructure_ReadSimpleTopology",
               QStringLiteral("Чтение упрощенной &топологии"), QKeySequence(Qt::Key_F8),
               DesignerImages::ReadTopology, "tlbReadSimpleTopology",
               QStringLiteral("Чтение упрощенной топологии"), false);
    service->addSeparator();
    addCommand(service, "mnuStructure_Report", QStringLiteral("Создание &отчета АСПС..."),
               key("Ctrl+R"), Report, "tlbReport", QStringLiteral("Создание отчета АСПС..."),
               false);
    // This command has no shortcut, no tool button and no context item, so it appears only in the
    // Service menu.
    addCommand(service, "mnuFormula_Report", QStringLiteral("Создание отчета формул..."), {},
               FormulaReport, nullptr, QString(), false);

    ui->tlbMain->addSeparator();
    QMenu* link = mnuStructure->addMenu(QStringLiteral("Свя&зь"));
    link->setObjectName(QStringLiteral("mnuStructure_Link"));
    addCommand(link, "mnuStructure_ReadSelected", QStringLiteral("Пр&очитать выделенное"),
               key("Shift+F5"), DesignerImages::ReadSelected, "tlbReadSelected",
               QStringLiteral("Прочитать выделенное"), false);
    addCommand(link, "mnuStructure_ReadSystem", QStringLiteral("Про&читать АСПС"),
               QKeySequence(Qt::Key_F5), DesignerImages::ReadSystem, "tlbReadSystem",
               QStringLiteral("Прочитать АСПС"), false);
    addCommand(link, "mnuStructure_WriteSelected", QStringLiteral("З&аписать выделенное"),
               key("Shift+F9"), DesignerImages::WriteSelected, "tlbWriteSelected",
               QStringLiteral("Записать выделенное"), false);
    addCommand(link, "mnuStructure_WriteSystem", QStringLiteral("&Записать АСПС"),
               QKeySequence(Qt::Key_F9), DesignerImages::WriteSystem, "tlbWriteSystem",
               QStringLiteral("Записать АСПС"), false);
    link->addSeparator();
    // The Link menu ends with the port menus, which the object is prefixed with "mnuStructure" to
    // name.
    m_portMenus = MakePortMenus(QStringLiteral("mnuStructure"));
    m_portMenus->AddMenus(link);

    // Views.
    QMenu* view = mnuStructure->addMenu(QStringLiteral("&Вид"));
    view->setObjectName(QStringLiteral("mnuStructure_View"));
    pumView = new QMenu(this);
    pumView->setObjectName(QStringLiteral("pumView"));
    // Two exclusive groups are used, one for the menu items and one for the popup items. The
    // matching item must be checked in each, which SetViewStyle does.
    m_viewGroup = new QActionGroup(this);
    m_pumViewGroup = new QActionGroup(this);
    struct ViewItem
    {
        const char* name;
        const char* caption;
        const char* shortcut;
        TNodeListView::ViewStyle style;
    };
    const ViewItem views[] = {
        {"Tile", "Пл&итка", "Ctrl+E", TNodeListView::ViewStyle::Tiles},
        {"Icons", "&Значки", "Ctrl+I", TNodeListView::ViewStyle::Icons},
        {"List", "Спис&ок", "Ctrl+L", TNodeListView::ViewStyle::List},
        {"Table", "&Таблица", "Ctrl+T", TNodeListView::ViewStyle::Table},
    };
    for (const ViewItem& v : views) {
        // The captions are UTF-8 literals, so they are decoded with fromUtf8 and not fromLatin1.
        const QString caption = QString::fromUtf8(v.caption);
        QAction* item = view->addAction(caption);
        item->setObjectName(QStringLiteral("mnuStructure_") + QLatin1String(v.name));
        item->setShortcut(key(v.shortcut));
        item->setCheckable(true);
        item->setActionGroup(m_viewGroup);
        QAction* pmi = pumView->addAction(caption);
        pmi->setObjectName(QStringLiteral("pmiView_") + QLatin1String(v.name));
        pmi->setCheckable(true);
        pmi->setActionGroup(m_pumViewGroup);
        const TNodeListView::ViewStyle style = v.style;
        connect(item, &QAction::triggered, this, [this, style] { SetViewStyle(style); });
        connect(pmi, &QAction::triggered, this, [this, style] { SetViewStyle(style); });
        m_commands[item->objectName()] = item;
        m_contextCommands[pmi->objectName()] = pmi;
        // The List item is hidden and disabled in the main menu only. Its pumView entry is still
        // added, and tlbViewClick never cycles to List.
        if (v.style == TNodeListView::ViewStyle::List) {
            item->setVisible(false);
            item->setEnabled(false);
        }
    }
    tlbView = new QToolButton(ui->tlbMain);
    tlbView->setObjectName(QStringLiteral("tlbView"));
    tlbView->setIcon(ButtonIcon(View));
    tlbView->setToolTip(QStringLiteral("Вид"));
    tlbView->setMenu(pumView);
    // A click on the button body cycles the view through tlbViewClick. The arrow opens pumView.
    tlbView->setPopupMode(QToolButton::MenuButtonPopup);
    tlbView->setFixedHeight(30);
    connect(tlbView, &QToolButton::clicked, this, &TfrmStructure::tlbViewClick);
    ui->tlbMain->addWidget(tlbView);

    // Disabled until something is selected.
    for (const char* name :
         {"mnuStructure_OpenEditor", "mnuStructure_Paste", "mnuStructure_RenameNode",
          "mnuStructure_ChangeAddress", "mnuStructure_Group", "mnuStructure_RemoveNode",
          "mnuStructure_ReadSelected", "mnuStructure_WriteSelected"})
        setEnabled(name, false);
    // The context Paste is disabled here as well, because its enabling is separate from the main
    // Paste command.
    setContextEnabled("pmiData_Paste", false);
    // This call comes after both view groups exist, because it checks the Icons item in each of
    // them.
    SetViewStyle(TNodeListView::ViewStyle::Icons);
}

void TfrmStructure::buildPortBar()
{
    m_portMenus->AddButtons(ui->tlbComPort);
    m_portMenus->SetPort(m_comm.get());
}

QAction* TfrmStructure::Command(const QString& name) const
{
    // Returns null for a name that was never registered.
    const auto it = m_commands.find(name);
    return it == m_commands.end() ? nullptr : it->second;
}

QAction* TfrmStructure::ContextCommand(const QString& name) const
{
    const auto it = m_contextCommands.find(name);
    return it == m_contextCommands.end() ? nullptr : it->second;
}

void TfrmStructure::setEnabled(const char* name, bool on)
{
    // An unknown name is ignored, so a misspelt name silently changes nothing.
    if (QAction* a = Command(QLatin1String(name)))
        a->setEnabled(on);
}

void TfrmStructure::setContextEnabled(const char* name, bool on)
{
    if (QAction* a = ContextCommand(QLatin1String(name)))
        a->setEnabled(on);
}

// --- creation, tree and list ---

void TfrmStructure::FormCreate()
{
    BuildTree();
    m_portMenus->Fill();
    // Index 0 is the first record in absolute order. Setting it as current reports a focus change,
    // which fills the list when the index is valid.
    ui->vtvStructure->setCurrentIndex(m_tree->IndexAt(0));
    // A tree without root (no network) still sets the commands and the panel.
    if (!m_tree->IndexAt(0).isValid())
        vtvStructureFocusChanged();
    // Set last, so it replaces whatever picture the first focus change drew.
    ui->imgInfo->setPixmap(DesignerImages::InfoPicture(0));
}

void TfrmStructure::BuildTree()
{
    // Painting is switched off during the build and the full expansion, so the tree repaints only
    // once.
    ui->vtvStructure->setUpdatesEnabled(false);
    m_tree->Build(*m_context.Document->Network(), *m_context.Document->NodesClasses());
    ui->vtvStructure->expandAll();
    ui->vtvStructure->setUpdatesEnabled(true);
}

TAddrNodeContainer* TfrmStructure::FocusedContainer() const
{
    const TTreeRecord* record = m_tree->Record(ui->vtvStructure->currentIndex());
    return record ? record->Container : nullptr;
}

TAddrNode* TfrmStructure::CurrentController() const
{
    // Without a focused tree record there is no controller, even if list rows are selected.
    if (!ui->vtvStructure->currentIndex().isValid())
        return nullptr;
    // A container inside a node leads to that node's root controller. Otherwise the controller
    // comes from the first selected list node, and with no selection there is none.
    if (TAddrNodeContainer* container = FocusedContainer())
        if (container->Owner())
            return RootController(container->Owner());
    const std::vector<TAddrNode*> selected = SelectedNodes();
    return selected.empty() ? nullptr : RootController(selected.front());
}

void TfrmStructure::vtvStructureFocusChanged()
{
    const TTreeRecord* record = m_tree->Record(ui->vtvStructure->currentIndex());
    QAbstractItemView* view = ui->elvData->CurrentView();
    // Only the view currently shown is frozen while the model is refilled.
    view->setUpdatesEnabled(false);
    if (record)
        m_list->Fill(record->Container, record->Filter);
    else
        m_list->Clear();
    view->setUpdatesEnabled(true);
    // The fill changes the rows, so the selection-dependent commands and panels are worked out
    // again.
    elvDataItemSelectionChanged();
    UpdateDuplicateAddressInfo();
}

std::vector<TAddrNode*> TfrmStructure::SelectedNodes() const
{
    std::vector<TAddrNode*> nodes;
    // A selected row that has no node is skipped, so the result can be shorter than the selection.
    for (int row : ui->elvData->SelectedRows())
        if (TAddrNode* node = m_list->Node(row))
            nodes.push_back(node);
    return nodes;
}

TAddrNode* TfrmStructure::FocusedNode() const
{
    // This uses the list's current row, which need not be selected.
    return m_list->Node(ui->elvData->SelectionModel()->currentIndex().row());
}

void TfrmStructure::elvDataItemSelectionChanged()
{
    const std::vector<TAddrNode*> selected = SelectedNodes();
    const int n = int(selected.size());
    TAddrNodeContainer* container = FocusedContainer();
    // True when the focused container belongs to a node rather than to the network level.
    const bool ownerBelow = container && container->OwnerLevel() > 0;
    const bool clipboard = m_context.Document->CopyPasteBuffer()->Count() > 0;
    ui->imgInfo->clear();

    const bool any = n >= 1;
    for (const char* name :
         {"mnuStructure_RenameNode", "mnuStructure_ReadSelected", "mnuStructure_WriteSelected",
          "mnuStructure_Group", "mnuStructure_Cut", "mnuStructure_Copy", "mnuStructure_RemoveNode"})
        setEnabled(name, any);
    setEnabled("mnuStructure_OpenEditor", n == 1);
    setEnabled("mnuStructure_ChangeAddress", n == 1);
    // For example, one node selected, or any container inside a node, enables the system commands.
    // Two nodes selected at network level disable them.
    const bool system = (any && n == 1) || ownerBelow;
    for (const char* name :
         {"mnuStructure_ReadSystem", "mnuStructure_WriteSystem", "mnuStructure_Report",
          "mnuStructure_Log", "mnuStructure_ReadSimpleTopology"})
        setEnabled(name, system);
    // At the network's level the addressing works on the one controller selected.
    setEnabled("mnuStructure_Addressing",
               container && (ownerBelow || (n == 1 && selected.front()->Level() == 1)));
    // Paste needs a non-empty buffer and at most one selected node. With 0 or 1 selected it is
    // enabled; with 2 or more it is disabled.
    setEnabled("mnuStructure_Paste", clipboard && (any ? n == 1 : true));

    // The node described is the one selected, whichever item the change was reported for.
    ui->htmllblInfo->setText(StructureTexts::InfoText(n, n == 1 ? selected.front() : nullptr));
    if (n == 1) {
        QImage icon;
        // Without a large icon list the image stays empty and the picture is cleared.
        if (const auto* large = m_context.Document->ResLib()->LargeIcons())
            icon = large->image(selected.front()->IconIndex());
        ui->imgInfo->setPixmap(QPixmap::fromImage(icon));
    } else {
        // Picture 0 stands for no selection and picture 1 for several selected nodes.
        ui->imgInfo->setPixmap(DesignerImages::InfoPicture(n == 0 ? 0 : 1));
    }
}

void TfrmStructure::pumDataContextPopup()
{
    // Worked out on each popup from the row count alone. The context Paste, unlike the main Paste,
    // ignores how many rows are selected.
    const int n = int(ui->elvData->SelectedRows().size());
    setContextEnabled("pmiData_OpenEditor", n == 1);
    setContextEnabled("pmiData_ChangeAddress", n == 1);
    for (const char* name : {"pmiData_RenameNode", "pmiData_RemoveNode", "pmiData_Group",
                             "pmiData_Cut", "pmiData_Copy"})
        setContextEnabled(name, n >= 1);
    setContextEnabled("pmiData_Paste", m_context.Document->CopyPasteBuffer()->Count() > 0);
}

void TfrmStructure::UpdateDuplicateAddressInfo()
{
    const TAddrNodeContainer* container = FocusedContainer();
    // The banner is shown again on every focus change, even after the close button hid it.
    ui->pnlDuplAddrInfo->setVisible(container && container->FindDuplicateAddress());
}

void TfrmStructure::spbDuplAddrInfoCloseClick()
{
    ui->pnlDuplAddrInfo->hide();
}

void TfrmStructure::RefreshView(bool rebuildTree)
{
    if (rebuildTree) {
        // The absolute position is kept across the rebuild. For example, if record 5 no longer
        // exists afterwards, focus falls back to the root.
        const int absolute = m_tree->AbsoluteIndex(ui->vtvStructure->currentIndex());
        BuildTree();
        QModelIndex target = m_tree->IndexAt(absolute);
        if (!target.isValid())
            target = m_tree->IndexAt(0);
        ui->vtvStructure->setCurrentIndex(target);
        // The same place after the rebuild is no change of focus: the list is filled anyway.
        if (ui->vtvStructure->currentIndex() == target)
            vtvStructureFocusChanged();
        return;
    }
    // Without a rebuild, a refresh is skipped while an inline caption edit runs, so the list is
    // not refilled under the editor.
    if (ui->elvData->Editing())
        return;
    vtvStructureFocusChanged();
}

void TfrmStructure::UpdateNodeCaption(TAddrNode* node)
{
    // A node that owns no tree record has no tree caption to update, and is skipped.
    const QModelIndex index = m_tree->IndexOfOwner(node);
    if (index.isValid())
        m_tree->SetCaption(index, node->Name());
}

void TfrmStructure::NodeDestroyed(TAddrNode* node)
{
    // The drop place forgets the node in every case. The list does so only if the node is one of
    // its rows.
    m_dropPlace.Forget(node);
    if (m_list->RowOf(node) < 0)
        return;
    m_list->ForgetNode(node);
    queueSelectionRefresh();
}

void TfrmStructure::ContainerDestroyed(TAddrNodeContainer* container)
{
    // This is worked out before the tree forgets the container, because the focused record is
    // looked up through the tree.
    const bool shown = FocusedContainer() == container;
    m_tree->ForgetContainer(container);
    if (shown) {
        m_list->Clear();
        queueSelectionRefresh();
    }
}

void TfrmStructure::queueSelectionRefresh()
{
    // Nodes are being destroyed: the commands and the panel follow once that is over.
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    // A zero-delay timer runs after control returns to the event loop. Many destructions in one
    // pass therefore give one refresh, held back by m_refreshQueued.
    QTimer::singleShot(0, this, [this] {
        // The flag is cleared first, so a destruction during the refresh can queue another one.
        m_refreshQueued = false;
        elvDataItemSelectionChanged();
        UpdateDuplicateAddressInfo();
    });
}

// --- views ---

void TfrmStructure::SetViewStyle(TNodeListView::ViewStyle style)
{
    ui->elvData->SetView(style);
    // This table is indexed by the ViewStyle value, so its order must match the enum: Icons, List,
    // Table, Tiles. The names are those of the view actions.
    const char* names[] = {"Icons", "List", "Table", "Tile"};
    const QString name = QLatin1String(names[int(style)]);
    // Checking one action in its exclusive group unchecks the one that was checked before.
    if (QAction* a = Command(QStringLiteral("mnuStructure_") + name))
        a->setChecked(true);
    if (QAction* a = ContextCommand(QStringLiteral("pmiView_") + name))
        a->setChecked(true);
}

void TfrmStructure::tlbViewClick()
{
    using S = TNodeListView::ViewStyle;
    // The button cycles Icons, then Table, then Tiles, then back to Icons. The List style leaves
    // the view unchanged.
    switch (ui->elvData->View()) {
    case S::Icons:
        SetViewStyle(S::Table);
        break;
    case S::Table:
        SetViewStyle(S::Tiles);
        break;
    case S::Tiles:
        SetViewStyle(S::Icons);
        break;
    case S::List:
        break;
    }
}

void TfrmStructure::mnuStructure_SelectAllClick()
{
    ui->elvData->SelectAll();
}

// --- port and rate ---

void TfrmStructure::pumComPortPopup()
{
    // The port list is refilled each time the menu opens, so ports that appeared or went away
    // since the last popup are shown.
    m_portMenus->Fill();
}

QString TfrmStructure::PortName() const
{
    // Read from the window's own port object, which the port menus update.
    return m_comm->deviceName();
}

int TfrmStructure::BaudRate() const
{
    return m_comm->baudRate();
}

} // namespace nodiplan
