// The structure window's editing commands (add, delete, rename, zones, address, the companions)
// and its clipboard and drag and drop. The window asks (confirmations, the editing dialogs, the
// drop menu), then calls its document, which changes the model; the window's handlers take plain
// values (nodes, buttons, drop places), so that they run without a real drag; the event glue at
// the end only turns Qt's events into those calls.

#include "untStructure.h"

#include "DesignerDocument.h"

#include "ModelProgress.h"
#include "ProgressState.h"
#include "Prompts.h"
#include "ui_untStructure.h"
#include "untComponentsBox.h"
#include "untDragManager.h"
#include "untMain.h"
#include "untNetwork.h"
#include "untNodeKinds.h"
#include "untNodesBuffer.h"
#include "untNodesClasses.h"
#include "untPlans.h"
#include "untStructureModels.h"

#include "untAddNode.h"
#include "untChangeAddress.h"
#include "untGroup.h"
#include "untGroupRename.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QTreeView>

namespace nodiplan {

namespace {

// The container of a node's children, or none when the node is not a parent node; elvDataDragDrop
// uses the none case to refuse a palette drop onto a node that cannot hold children.
TAddrNodeContainer* childrenOf(TAddrNode* node)
{
    auto* parent = dynamic_cast<TParentAddrNode*>(node);
    return parent ? parent->Children() : nullptr;
}

} // namespace

// --- wiring ---

void TfrmStructure::connectCommands()
{
    // Each menu object name is paired with its handler. Command finds the action by that name, and
    // a name with no built action is skipped, so a missing command is simply left unconnected.
    const std::pair<const char*, void (TfrmStructure::*)()> handlers[] = {
        {"mnuStructure_OpenEditor", &TfrmStructure::mnuStructure_OpenEditorClick},
        {"mnuStructure_Cut", &TfrmStructure::mnuStructure_CutClick},
        {"mnuStructure_Copy", &TfrmStructure::mnuStructure_CopyClick},
        {"mnuStructure_Paste", &TfrmStructure::mnuStructure_PasteClick},
        {"mnuStructure_RenameNode", &TfrmStructure::mnuStructure_RenameNodeClick},
        {"mnuStructure_ChangeAddress", &TfrmStructure::mnuStructure_ChangeAddressClick},
        {"mnuStructure_Group", &TfrmStructure::mnuStructure_GroupClick},
        {"mnuStructure_RemoveNode", &TfrmStructure::mnuStructure_RemoveNodeClick},
        {"mnuStructure_Log", &TfrmStructure::mnuStructure_LogClick},
    };
    for (const auto& [name, handler] : handlers)
        if (QAction* a = Command(QLatin1String(name)))
            connect(a, &QAction::triggered, this, handler);

    // The menu shown after a right-button drag onto the list. The cancel item has no handler:
    // choosing it only closes the menu, so nothing is dropped.
    pumDragDrop = new QMenu(this);
    pumDragDrop->setObjectName(QStringLiteral("pumDragDrop"));
    QAction* copy = pumDragDrop->addAction(QStringLiteral("&Копировать"));
    copy->setObjectName(QStringLiteral("pumDragDrop_Copy"));
    QAction* move = pumDragDrop->addAction(QStringLiteral("&Переместить"));
    move->setObjectName(QStringLiteral("pumDragDrop_Move"));
    QAction* cancel = pumDragDrop->addAction(QStringLiteral("&Отменить"));
    cancel->setObjectName(QStringLiteral("pumDragDrop_Cancel"));
    connect(copy, &QAction::triggered, this, &TfrmStructure::pumDragDrop_CopyClick);
    connect(move, &QAction::triggered, this, &TfrmStructure::pumDragDrop_MoveClick);

    // The timer runs for one second over the same tree node before tmrHoverTimer makes that node
    // current. vtvStructureDragOver restarts it each time the drag reaches a different node.
    tmrHover = new QTimer(this);
    tmrHover->setObjectName(QStringLiteral("tmrHover"));
    tmrHover->setInterval(1000);
    connect(tmrHover, &QTimer::timeout, this, &TfrmStructure::tmrHoverTimer);

    // An in-place rename ends here, so it reaches the document through the same handler as any
    // other rename.
    connect(this, &TfrmStructure::captionEdited, this, &TfrmStructure::elvDataItemSetCaption);
    // Dragging is set before the buffer is filled. tmrHoverTimer only moves the tree's focus while
    // it is true.
    ui->elvData->OnStartDrag = [this] {
        Dragging = true;
        elvDataStartDrag(FocusedNode());
    };
    ui->elvData->OnEndDrag = [this] { Dragging = false; };
    // The list view and the table view get the same wiring. The filter on each viewport sees
    // mouse, drag and drop events, and the filter on each view sees key presses.
    for (QAbstractItemView* v : {static_cast<QAbstractItemView*>(ui->elvData->ListView()),
                                 static_cast<QAbstractItemView*>(ui->elvData->TableView())}) {
        v->viewport()->installEventFilter(this);
        v->installEventFilter(this);
        // A double-click opens the configurator on the row's node; a row with no node does
        // nothing.
        connect(v, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
            if (TAddrNode* node = m_list->Node(index.row()))
                elvDataItemDblClick(node);
        });
    }
    // Drops onto the tree are handled in eventFilter, through its viewport.
    ui->vtvStructure->viewport()->setAcceptDrops(true);
    ui->vtvStructure->viewport()->installEventFilter(this);
}

void TfrmStructure::message(const QString& text)
{
    Prompts::instance().information(this, windowTitle(), text);
}

// Every failure goes into one box, one per line; for example, two failures give a two-line
// message.
void TfrmStructure::showFailures(const QStringList& failures)
{
    if (!failures.isEmpty())
        Prompts::instance().error(this, failures.join(QLatin1Char('\n')));
}

// --- adding ---

void TfrmStructure::AddNodesOfType(const TNodeTypeData& type, TAddrNodeContainer* target,
                                   TAddrNode* before)
{
    // Nothing happens without a target container or an add dialog.
    if (!target || !m_context.AddNode)
        return;
    // The document is asked before the dialog opens. A non-empty text means the type cannot go
    // into this target, and the user sees that text instead of the dialog.
    const QString refusal = TDesignerDocument::AdditionRefusal(type, *target);
    if (!refusal.isEmpty()) {
        message(refusal);
        return;
    }
    // A failed preparation or a cancelled dialog ends the command with no change.
    if (!m_context.AddNode->Prepare(type, target))
        return;
    if (!m_context.AddNode->Execute())
        return;
    // The dialog's additions are handed to the document. The duplicate-address panel is then
    // refreshed, because new nodes may repeat an address.
    const QStringList failures =
        m_context.Document->AddNodes(type, target, before, m_context.AddNode->Additions());
    UpdateDuplicateAddressInfo();
    showFailures(failures);
}

// --- deleting ---

void TfrmStructure::mnuStructure_RemoveNodeClick()
{
    // The confirmation comes before anything is read, so a refusal leaves the selection untouched.
    if (!Prompts::instance().confirm(this, windowTitle(), QStringLiteral("Удалить?")))
        return;
    // The nodes first: the list lets go of its selection before any of them goes.
    const std::vector<TAddrNode*> nodes = SelectedNodes();
    if (nodes.empty())
        return;
    // The selection is cleared before the document deletes the nodes.
    ui->elvData->SelectionModel()->clearSelection();
    m_context.Document->DeleteNodes(nodes);
}

// --- renaming ---

void TfrmStructure::mnuStructure_RenameNodeClick()
{
    // One selected node is renamed in place, two or more through the group-rename dialog, and none
    // does nothing.
    const std::vector<TAddrNode*> nodes = SelectedNodes();
    if (nodes.size() == 1) {
        QAbstractItemView* view = ui->elvData->CurrentView();
        const QModelIndex index = m_list->index(m_list->RowOf(nodes.front()), 0);
        // NoUpdate moves the current item to the node without changing the selection.
        view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        view->setFocus();
        // The name typed in the editor comes back through captionEdited to elvDataItemSetCaption.
        view->edit(index);
        return;
    }
    // The document names the nodes from the dialog's template, first number and step.
    if (nodes.size() < 2 || !m_context.GroupRename || !m_context.GroupRename->Execute())
        return;
    // The names the nodes could not take are said together, each with its node.
    showFailures(m_context.Document->RenameNodes(nodes, m_context.GroupRename->Template(),
                                                 m_context.GroupRename->Begin(),
                                                 m_context.GroupRename->Step()));
}

void TfrmStructure::elvDataItemSetCaption(TAddrNode* node, const QString& text)
{
    if (!node)
        return;
    QString error;
    // A refused name is reported with the document's own text.
    if (!m_context.Document->RenameNode(node, text, &error))
        Prompts::instance().error(this, error);
    // Deferred: the in-place editor is still closing.
    QTimer::singleShot(0, this, [this] {
        // Both notices are sent even after a refusal, so the views show the name the node actually
        // holds.
        m_context.Document->TellStructureChanged(false);
        m_context.Document->TellPlansChanged(false);
    });
}

// --- zones and addresses ---

void TfrmStructure::mnuStructure_GroupClick()
{
    // Zones apply to the selection, and an empty selection is reported as an error.
    const std::vector<TAddrNode*> nodes = SelectedNodes();
    if (nodes.empty()) {
        Prompts::instance().error(this, QStringLiteral("Нет выделенных элементов"));
        return;
    }
    // Offered up to the lowest limit among the selected nodes with zones, so that no node gets
    // a zone it does not accept.
    const int limit = StructureLimits::ZoneLimit(nodes);
    // A negative limit means that no selected node takes a zone.
    if (limit < 0) {
        Prompts::instance().error(
            this, QStringLiteral("Ни одиному из выделенных элементов нельзя назначить зону"));
        return;
    }
    if (!m_context.Group)
        return;
    // The dialog offers zones only up to that limit.
    m_context.Group->SetMaxZone(limit);
    // The selection is read again after the dialog, so the zone goes to the nodes selected at that
    // moment.
    if (m_context.Group->Execute())
        showFailures(m_context.Document->SetZone(SelectedNodes(), m_context.Group->Zone()));
}

void TfrmStructure::mnuStructure_ChangeAddressClick()
{
    const std::vector<TAddrNode*> nodes = SelectedNodes();
    // An address change needs exactly one selected node.
    if (nodes.size() != 1 || !m_context.ChangeAddress)
        return;
    TAddrNode* node = nodes.front();
    // The dialog is given the node together with the container it is shown in.
    if (!m_context.ChangeAddress->Execute(node, FocusedContainer()))
        return;
    QString error;
    if (!m_context.Document->SetAddress(node, m_context.ChangeAddress->Address(), &error))
        Prompts::instance().error(this, error);
}

// --- the companions ---

void TfrmStructure::OpenEditorOn(TAddrNode* node)
{
    if (!node || !MainForm())
        return;
    // The configurator runs with this window's port and rate. The window is then brought back, and
    // the node's data is read again so the model matches what the editor wrote.
    MainForm()->OpenConfigurator(node, PortName(), BaudRate());
    activateWindow();
    if (!m_context.Document->ReloadNode(node))
        Prompts::instance().error(this, QStringLiteral("Не возможно обновить данные элемента"));
}

void TfrmStructure::mnuStructure_OpenEditorClick()
{
    // Enter while a name is edited in place confirms the name: the editor hands it over as it
    // loses the focus.
    if (ui->elvData->Editing()) {
        // Moving the focus to the view ends the edit, and the typed name is handed over.
        ui->elvData->CurrentView()->setFocus();
        return;
    }
    const std::vector<TAddrNode*> nodes = SelectedNodes();
    // The menu command opens the editor only when exactly one node is selected.
    if (nodes.size() == 1)
        OpenEditorOn(nodes.front());
}

void TfrmStructure::elvDataItemDblClick(TAddrNode* node)
{
    OpenEditorOn(node);
}

void TfrmStructure::elvDataKeyAction(int key)
{
    // Only Return and Enter act. With several nodes selected, the first one is opened, unlike the
    // menu command.
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return;
    const std::vector<TAddrNode*> nodes = SelectedNodes();
    if (!nodes.empty())
        OpenEditorOn(nodes.front());
}

TAddrNode* TfrmStructure::LogNode() const
{
    const std::vector<TAddrNode*> nodes = SelectedNodes();
    if (!nodes.empty())
        return nodes.front();
    // With no selection, the journal is read for the node that owns the shown container; at the
    // network's level there is no owner.
    const TAddrNodeContainer* container = FocusedContainer();
    return container ? container->Owner() : nullptr;
}

void TfrmStructure::mnuStructure_LogClick()
{
    TAddrNode* node = LogNode();
    if (!node || !MainForm())
        return;
    // A first-level node reads the journal of the current controller, and only of the exact class
    // TController; any other class gets a message instead.
    if (node->Level() == 1) {
        TAddrNode* controller = CurrentController();
        if (!controller)
            message(QStringLiteral("Устройство не выбрано"));
        else if (controller->ClassName() != QLatin1String("TController"))
            message(
                QStringLiteral("Не возможно выполнить данную операцию для устройств этого типа"));
        else
            MainForm()->OpenControllerJournal(controller, PortName(), true, BaudRate());
    } else if (node->InheritsFromName(QStringLiteral("TBusUnit"))) {
        // A bus unit reads its journal through the current controller. Nodes of other kinds do
        // nothing.
        MainForm()->OpenBusUnitJournal(CurrentController(), node, true, BaudRate(), PortName());
    }
}

// --- clipboard ---

void TfrmStructure::mnuStructure_CutClick()
{
    // The focused container's selected nodes are taken into the shared buffer in cut mode. Paste
    // is enabled when the buffer holds any node.
    TNodesBuffer* clipboard = m_context.Document->CopyPasteBuffer();
    TDesignerDocument::TakeNodes(clipboard, TNodesBuffer::ModeCut, FocusedContainer(),
                                 SelectedNodes());
    setEnabled("mnuStructure_Paste", clipboard->Count() > 0);
}

void TfrmStructure::mnuStructure_CopyClick()
{
    // The same as cut, but in copy mode; each window works on the one buffer.
    TNodesBuffer* clipboard = m_context.Document->CopyPasteBuffer();
    TDesignerDocument::TakeNodes(clipboard, TNodesBuffer::ModeCopy, FocusedContainer(),
                                 SelectedNodes());
    setEnabled("mnuStructure_Paste", clipboard->Count() > 0);
}

void TfrmStructure::mnuStructure_PasteClick()
{
    TNodesBuffer* buffer = m_context.Document->CopyPasteBuffer();
    // A cut is pasted once.
    setEnabled("mnuStructure_Paste", buffer->Mode == TNodesBuffer::ModeCopy);
    // The paste goes into the children of the first selected node. With no selection it goes to
    // the end of the focused container.
    const std::vector<TAddrNode*> selected = SelectedNodes();
    PasteInto(selected.empty() ? nullptr : selected.front(), nullptr, buffer);
}

bool TfrmStructure::PasteInto(TAddrNode* target, TAddrNode* before, TNodesBuffer* buffer)
{
    const TDesignerDocument::TPaste paste =
        m_context.Document->PasteInto(target, FocusedContainer(), before, buffer);
    // The duplicate-address panel is refreshed only when the paste reached the nodes.
    if (paste.Tried)
        UpdateDuplicateAddressInfo();
    // A notice from the document is shown first, then any failures.
    if (!paste.Notice.isEmpty())
        message(paste.Notice);
    showFailures(paste.Failures);
    return paste.Tried;
}

// --- drag and drop ---

void TfrmStructure::elvDataMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift)
{
    // The button and modifiers of the press are kept; elvDataDragDrop reads them at the drop to
    // choose between copy, move and the menu.
    TDragManager* drag = m_context.Document->DragManager();
    drag->Button = button;
    drag->Shift = shift;
}

void TfrmStructure::elvDataStartDrag(TAddrNode* dragNode)
{
    TDragManager* drag = m_context.Document->DragManager();
    // The mode is chosen at the drop.
    TDesignerDocument::TakeNodes(drag->Buffer(), TNodesBuffer::ModeNone, FocusedContainer(),
                                 SelectedNodes());
    // The node the drag began on is remembered, so that a drop onto that same node is ignored.
    drag->DragNode = dragNode;
}

void TfrmStructure::elvDataDragDrop(const TDropPlace& place, const TNodeTypeData* paletteType,
                                    bool fromNodeList, const QPoint& at)
{
    // The place is kept for the drop menu's handlers, which run after this method returns.
    m_dropPlace = place;
    // A palette type dropped onto a node goes to the end of its children. Dropped between items,
    // it goes into the focused container before the node the place names.
    if (paletteType) {
        if (place.Target) {
            if (TAddrNodeContainer* children = childrenOf(place.Target))
                AddNodesOfType(*paletteType, children, nullptr);
            else
                message(QStringLiteral("Компонент \"") + place.Target->Name() +
                        QStringLiteral("\" не может содержать дочерних компонентов"));
        } else {
            AddNodesOfType(*paletteType, FocusedContainer(),
                           StructureLimits::DropInsertBefore(place));
        }
        // The palette's buttons are released whether or not anything was added.
        releasePalette();
        return;
    }
    // A drop that is neither a palette type nor nodes of a list changes nothing.
    if (!fromNodeList)
        return;
    TDragManager* drag = m_context.Document->DragManager();
    if (place.Target && place.Target == drag->DragNode)
        return;
    // With the left button, Ctrl makes a copy and any other state a move. The right button opens
    // the drop menu at the global point, and the chosen item sets the mode. Other buttons do
    // nothing.
    switch (drag->Button) {
    case Qt::LeftButton:
        drag->Buffer()->Mode = drag->Shift.testFlag(Qt::ControlModifier) ? TNodesBuffer::ModeCopy
                                                                         : TNodesBuffer::ModeCut;
        DropOnList(m_dropPlace);
        break;
    case Qt::RightButton:
        pumDragDrop->popup(at);
        break;
    default:
        break;
    }
}

void TfrmStructure::pumDragDrop_CopyClick()
{
    // Copy mode is set, then the nodes go to the remembered place.
    m_context.Document->DragManager()->Buffer()->Mode = TNodesBuffer::ModeCopy;
    DropOnList(m_dropPlace);
}

void TfrmStructure::pumDragDrop_MoveClick()
{
    // Cut mode makes the paste a move of the dragged nodes.
    m_context.Document->DragManager()->Buffer()->Mode = TNodesBuffer::ModeCut;
    DropOnList(m_dropPlace);
}

void TfrmStructure::DropOnList(const TDropPlace& place)
{
    // The place is copied: the paste refills the list, which changes the remembered one.
    const TDropPlace p = place;
    TNodesBuffer* buffer = m_context.Document->DragManager()->Buffer();
    // A target node takes the nodes into its children. Otherwise they go into the focused
    // container before the node the place gives.
    if (p.Target)
        PasteInto(p.Target, nullptr, buffer);
    else
        PasteInto(nullptr, StructureLimits::DropInsertBefore(p), buffer);
}

bool TfrmStructure::vtvStructureDragOver(const QModelIndex& index, bool palette)
{
    activateWindow();
    // The countdown restarts only when the drag reaches a different valid node; lingering over the
    // same node lets it run out.
    if (index.isValid() && QModelIndex(m_hoverIndex) != index) {
        m_hoverIndex = index;
        tmrHover->stop();
        tmrHover->start();
    }
    // Only palette types can be dropped on the tree, and only onto a node.
    return index.isValid() && palette;
}

void TfrmStructure::tmrHoverTimer()
{
    // The timer is stopped, so it fires once per node reached.
    tmrHover->stop();
    QWidget* tree = ui->vtvStructure;
    const QPoint at = tree->mapFromGlobal(QCursor::pos());
    // Left and top edges inside, right and bottom outside.
    const bool inside =
        at.x() >= 0 && at.y() >= 0 && at.x() < tree->width() && at.y() < tree->height();
    // After one second over a node during a drag, with the cursor still over the tree, that node
    // becomes current. For a tree 200 pixels wide, x = 199 counts as inside and x = 200 as
    // outside.
    if (Dragging && m_hoverIndex.isValid() && inside)
        ui->vtvStructure->setCurrentIndex(m_hoverIndex);
}

void TfrmStructure::vtvStructureDragDrop(const QModelIndex& index, const TNodeTypeData* paletteType)
{
    const TTreeRecord* record = m_tree->Record(index);
    // Only a palette type dropped on a tree node that stands for a container adds nodes, at the
    // end of it. Nodes dragged from a list are not taken by the tree.
    if (record && record->Container && paletteType)
        AddNodesOfType(*paletteType, record->Container, nullptr);
}

const TNodeTypeData* TfrmStructure::paletteType(const QMimeData* data) const
{
    if (!data || !data->hasFormat(TfrmComponentsBox::MimeType()))
        return nullptr;
    // The payload is two integers split by a colon, a class index and a type index; "2:5" means
    // type 5 of class 2.
    const QList<QByteArray> parts = data->data(TfrmComponentsBox::MimeType()).split(':');
    if (parts.size() != 2)
        return nullptr;
    bool okClass = false, okType = false;
    const int c = parts[0].toInt(&okClass);
    const int t = parts[1].toInt(&okType);
    const TNodesClasses* classes = m_context.Document->NodesClasses();
    // A wrong count of parts, a non-number or an out-of-range class gives none.
    if (!okClass || !okType || c < 0 || c >= classes->Count())
        return nullptr;
    const TNodeClassTypes* types = classes->ClassTypes(c);
    return types && t >= 0 && t < types->Count() ? types->Item(t) : nullptr;
}

void TfrmStructure::releasePalette()
{
    if (MainForm())
        if (auto* box = qobject_cast<TfrmComponentsBox*>(MainForm()->ComponentsBox()))
            box->ReleaseButtons();
}

TDropPlace TfrmStructure::DropPlaceAt(QAbstractItemView* view, const QPoint& point) const
{
    TDropPlace place;
    // Items holds every node of the list in row order, whatever the hit.
    for (int row = 0; row < m_list->rowCount(); ++row)
        place.Items.push_back(m_list->Node(row));
    // A point on an item makes that item's node the target.
    const QModelIndex hit = view->indexAt(point);
    if (hit.isValid()) {
        place.Target = m_list->Node(hit.row());
        return place;
    }
    // Between items: the mark stands at the nearest item, on the side of the point.
    int best = -1;
    // Squared distances are kept in 64 bits so the sum of squares cannot overflow. For example, a
    // center at (50,20) and a point at (53,24) give 9 + 16 = 25.
    qint64 bestDistance = 0;
    QRect bestRect;
    for (int row = 0; row < m_list->rowCount(); ++row) {
        const QRect r = view->visualRect(m_list->index(row, 0));
        // Items with an empty rectangle are skipped, so the mark never stands at such an item.
        if (r.isEmpty())
            continue;
        const QPoint d = r.center() - point;
        const qint64 distance = qint64(d.x()) * d.x() + qint64(d.y()) * d.y();
        // On equal distances the earlier row is kept.
        if (best < 0 || distance < bestDistance) {
            best = row;
            bestDistance = distance;
            bestRect = r;
        }
    }
    // With no visible item, the place has neither a target nor a mark.
    if (best < 0)
        return place;
    place.InsertMark = m_list->Node(best);
    bool before = false;
    // A point above the item puts the mark before it and a point below puts it after. Within the
    // item's height, the left half means before: with top 10 and bottom 29, y = 5 gives before.
    if (point.y() < bestRect.top())
        before = true;
    else if (point.y() > bestRect.bottom())
        before = false;
    else
        before = point.x() < bestRect.center().x();
    place.Position = before ? TDropPlace::Before : TDropPlace::After;
    return place;
}

// --- Qt's events ---

bool TfrmStructure::eventFilter(QObject* watched, QEvent* event)
{
    // listView is set only when the event comes from the viewport of the list or of the table.
    QAbstractItemView* listView = nullptr;
    for (QAbstractItemView* v : {static_cast<QAbstractItemView*>(ui->elvData->ListView()),
                                 static_cast<QAbstractItemView*>(ui->elvData->TableView())})
        if (watched == v->viewport())
            listView = v;
    const bool tree = watched == ui->vtvStructure->viewport();
    switch (event->type()) {
    case QEvent::KeyPress:
        // A key reaches here from the list or table view itself. Return or Enter opens the editor
        // and the key is swallowed, except while a name is being edited, when the key is left to
        // the editor.
        if (!tree && !listView && watched != ui->vtvStructure) {
            auto* key = static_cast<QKeyEvent*>(event);
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                !ui->elvData->Editing() && !SelectedNodes().empty()) {
                elvDataKeyAction(key->key());
                return true;
            }
        }
        break;
    case QEvent::MouseButtonPress:
        // A press on a list viewport is recorded but not swallowed, so selection and dragging
        // still work.
        if (listView) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            elvDataMouseDown(mouse->button(), mouse->modifiers());
        }
        break;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // The enter event is also a move event in Qt, so one cast serves both cases.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        const bool palette = paletteType(drag->mimeData()) != nullptr;
        const bool nodes = drag->mimeData()->hasFormat(TNodeListModel::MimeType());
        if (listView) {
            if (event->type() == QEvent::DragEnter)
                activateWindow();
            // The list accepts palette types and dragged nodes. Qt is told copy; whether nodes are
            // copied or moved depends on the buffer's mode.
            if (palette || nodes) {
                drag->setDropAction(Qt::CopyAction);
                drag->accept();
            } else {
                drag->ignore();
            }
            return true;
        }
        if (tree) {
            // Any drag over the tree counts as dragging, so a hover can switch containers in the
            // middle of a drag.
            Dragging = true;
            // Entered whatever is dragged, so that the hover works for every drag.
            if (event->type() == QEvent::DragEnter) {
                drag->accept();
                return true;
            }
            const QModelIndex index = ui->vtvStructure->indexAt(drag->position().toPoint());
            if (vtvStructureDragOver(index, palette)) {
                drag->setDropAction(Qt::CopyAction);
                drag->accept();
            } else {
                drag->ignore();
            }
            return true;
        }
        break;
    }
    case QEvent::DragLeave:
        // Leaving the tree stops the countdown, so a node is not made current after the cursor has
        // gone.
        if (tree)
            tmrHover->stop();
        break;
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        // The point is in the viewport's coordinates; it is mapped to global coordinates only for
        // the drop menu.
        const QPoint at = drop->position().toPoint();
        const TNodeTypeData* type = paletteType(drop->mimeData());
        if (listView) {
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            // The drop place is worked out here and then handed on to elvDataDragDrop.
            elvDataDragDrop(DropPlaceAt(listView, at), type,
                            drop->mimeData()->hasFormat(TNodeListModel::MimeType()),
                            listView->viewport()->mapToGlobal(at));
            return true;
        }
        if (tree) {
            tmrHover->stop();
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            // A drop on the tree goes to the tree node under the point, with the countdown stopped
            // first.
            vtvStructureDragDrop(ui->vtvStructure->indexAt(at), type);
            return true;
        }
        break;
    }
    default:
        break;
    }
    // Every other event goes on to the base form's filter.
    return TListedForm::eventFilter(watched, event);
}

} // namespace nodiplan
