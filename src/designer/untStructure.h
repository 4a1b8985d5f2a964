#pragma once

// The structure window: the designer's main view of the device tree. At the left the tree of the
// network, its controllers and the bus units that carry nodes; at the right the nodes of the
// container the focused tree node stands for, in icons, list, table or tiles; below them the
// panel that describes the selection; above them the commands and the serial-port settings of
// this window. Any number of structure windows may be open; each is a view of the one model and
// keeps nothing of it but pointers, which it lets go of as soon as their nodes are destroyed.
//
// The editing commands and the device commands are carried out elsewhere: this window offers
// their menu items and tool buttons (by object name, see Command) and keeps them enabled as the
// selection allows.

#include "untAddrNode.h"
#include "untListedForm.h"
#include "untNodeListView.h"
#include "untStructureReport.h"
#include "untStructureTexts.h"

#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>

#include <map>
#include <memory>
#include <vector>

class QAbstractItemView;
class QAction;
class QMimeData;
class QActionGroup;
class QItemSelection;
class QLabel;
class QMenu;
class QMenuBar;
class QModelIndex;
class QToolButton;
class QTreeView;
class SerialCapture;
class SerialPort;
class QTimer;

class TProgressState;

namespace nodiplan {

using StructureLimits::TDropPlace;

namespace Ui {
class TfrmStructure;
}
class TAddrNodeContainer;
class TDesignerDocument;
class TfrmAddNode;
class TfrmChangeAddress;
class TfrmGroup;
class TfrmGroupRename;
class TNetwork;
class TNodeListModel;
class TNodesBuffer;
class TNodesClasses;
class TResLib;
class TStructureTreeModel;
class TDragManager;
class TNodeTypeData;
class TPlansList;

// What a structure window shows and uses (not owned; they outlive the windows).
struct TStructureContext
{
    // The document whose tree the window shows and whose operations its commands call.
    TDesignerDocument* Document = nullptr;
    // The editing dialogs, made once for the whole run.
    TfrmAddNode* AddNode = nullptr;
    TfrmGroupRename* GroupRename = nullptr;
    TfrmGroup* Group = nullptr;
    TfrmChangeAddress* ChangeAddress = nullptr;
};

class TfrmStructure : public TListedForm
{
    Q_OBJECT

public:
    static constexpr int WindowImage = 25;
    static QString Caption() { return QStringLiteral("Структура сети"); }

    TfrmStructure(TfrmMain* mainForm, unsigned number, const TStructureContext& context);
    ~TfrmStructure() override;

    // The document's news, which the window follows (StructureChanged, NodeRenamed).
    void RefreshView(bool rebuildTree) override;
    void UpdateNodeCaption(TAddrNode* node) override;

    void BuildTree();
    TAddrNodeContainer* FocusedContainer() const;
    TAddrNode* CurrentController() const;
    void UpdateDuplicateAddressInfo();

    // The selected nodes in list order.
    std::vector<TAddrNode*> SelectedNodes() const;
    // The node of the list's current item; none without one.
    TAddrNode* FocusedNode() const;

    // The commands, by the names of their main-menu items ("mnuStructure_Cut", ...); the tool
    // buttons share them. None for an unknown name.
    QAction* Command(const QString& name) const;
    // The context menu's item of a command ("pmiData_Cut", ...).
    QAction* ContextCommand(const QString& name) const;

    // The port and the rate this window's device commands use.
    QString PortName() const;
    int BaudRate() const;
    SerialPort* Port() const { return m_comm.get(); }
    SerialCapture* Capture() const { return m_capture.get(); }

    QTreeView* vtvStructure() const;
    TNodeListView* elvData() const;
    TStructureTreeModel* TreeModel() const { return m_tree; }
    TNodeListModel* ListModel() const { return m_list; }

    // Handlers.
    void vtvStructureFocusChanged();
    void elvDataItemSelectionChanged();
    void pumDataContextPopup();
    void SetViewStyle(TNodeListView::ViewStyle style);
    void tlbViewClick();
    void mnuStructure_SelectAllClick();
    void spbDuplAddrInfoCloseClick();
    // Lists the ports present in the port menus.
    void pumComPortPopup();

    // The device commands (the document's): read or write the current controller's branch or the
    // selected nodes through the configurator's batch mode, one node after the other.
    void mnuStructure_ReadSystemClick() { ReadSystem(); }
    void mnuStructure_WriteSystemClick() { WriteSystem(); }
    void mnuStructure_ReadSelectedClick() { ReadSelected(); }
    void mnuStructure_WriteSelectedClick() { WriteSelected(); }
    // True when every node went through without a reported error.
    bool ReadSystem();
    bool WriteSystem();
    bool ReadSelected();
    bool WriteSelected();
    // Gives the devices of the loops chosen by the focus and the selection their addresses,
    // after the user's yes.
    void mnuStructure_AddressingClick();
    // Reads which bus units the current controller (one without children) has, and which
    // devices each of them carries, and builds the nodes found, through this window's port.
    void mnuStructure_ReadSimpleTopologyClick();
    // The report of the focused controller's branch (every node, or the formula nodes) into a
    // file the user names, opened with the desktop's default program.
    void mnuStructure_ReportClick();
    void mnuFormula_ReportClick();
    // What opens a written report; tests give their own.
    void SetReportOpener(TStructureReport::Opener opener) { m_reportOpener = std::move(opener); }
    // --- editing commands ---
    // Adds nodes of the type into the target through the add dialog, before the given node
    // (none: at the end).
    void AddNodesOfType(const TNodeTypeData& type, TAddrNodeContainer* target, TAddrNode* before);
    void mnuStructure_RemoveNodeClick();
    void mnuStructure_RenameNodeClick();
    void elvDataItemSetCaption(TAddrNode* node, const QString& text);
    void mnuStructure_GroupClick();
    void mnuStructure_ChangeAddressClick();
    // The configurator on a node with this window's port and rate; the node is reloaded after.
    void mnuStructure_OpenEditorClick();
    void elvDataItemDblClick(TAddrNode* node);
    void elvDataKeyAction(int key);
    void OpenEditorOn(TAddrNode* node);
    void mnuStructure_LogClick();
    // The node the journal command reads: the first selected, else the focused container's
    // owner; none at the network's level.
    TAddrNode* LogNode() const;

    // --- clipboard and drag and drop ---
    void mnuStructure_CutClick();
    void mnuStructure_CopyClick();
    void mnuStructure_PasteClick();
    // Pastes the set into the target node's children, or with no target into the focused
    // container, before the given node; true when the paste went as far as the nodes.
    bool PasteInto(TAddrNode* target, TAddrNode* before, TNodesBuffer* buffer);
    void elvDataMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift);
    // A drag of the selected nodes begins from the item of this node.
    void elvDataStartDrag(TAddrNode* dragNode);
    // A drop on the list at the place: a palette type (none for nodes of a list) or the nodes of
    // the drag manager's set; `at` (global) is where the drop menu opens.
    void elvDataDragDrop(const TDropPlace& place, const TNodeTypeData* paletteType,
                         bool fromNodeList, const QPoint& at);
    void pumDragDrop_CopyClick();
    void pumDragDrop_MoveClick();
    void DropOnList(const TDropPlace& place);
    const TDropPlace& DropPlace() const { return m_dropPlace; }
    // The tree side: a drag over the tree node at the index (invalid: none); true when the drop
    // would be taken (palette types only).
    bool vtvStructureDragOver(const QModelIndex& index, bool palette);
    void tmrHoverTimer();
    void vtvStructureDragDrop(const QModelIndex& index, const TNodeTypeData* paletteType);
    QTimer* HoverTimer() const { return tmrHover; }
    QMenu* DragDropMenu() const { return pumDragDrop; }
    // A drag is in progress (a real one, or set by tests of the drag logic).
    bool Dragging = false;

    // The drop place of a point in a list view's viewport.
    TDropPlace DropPlaceAt(QAbstractItemView* view, const QPoint& point) const;

signals:
    // In-place editing of a name ended with this text; the rename command applies it.
    void captionEdited(TAddrNode* node, const QString& text);

private:
    // The window lets go of a node or a container as soon as it is destroyed.
    void NodeDestroyed(TAddrNode* node);
    void ContainerDestroyed(TAddrNodeContainer* container);

    void FormCreate();
    void buildCommands();
    void buildPortBar();
    QAction* addCommand(QMenu* menu, const char* name, const QString& caption,
                        const QKeySequence& shortcut, int image, const char* toolButton,
                        const QString& hint, bool context);
    void setEnabled(const char* name, bool on);
    void setContextEnabled(const char* name, bool on);
    void queueSelectionRefresh();
    void connectDeviceCommands();
    bool runBatch(int operation, const std::vector<TAddrNode*>& nodes);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void connectCommands();
    void message(const QString& text);
    // The texts of what failed, in one error box; nothing when none failed.
    void showFailures(const QStringList& failures);
    const TNodeTypeData* paletteType(const QMimeData* data) const;
    void releasePalette();

protected:
    // Not while a device command of this window runs.
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<Ui::TfrmStructure> ui;
    TStructureContext m_context;
    TStructureReport::Opener m_reportOpener;
    TStructureTreeModel* m_tree = nullptr;
    TNodeListModel* m_list = nullptr;
    std::unique_ptr<SerialPort> m_comm;
    std::unique_ptr<SerialCapture> m_capture;
    std::map<QString, QAction*> m_commands;
    std::map<QString, QAction*> m_contextCommands;
    QMenuBar* mnuStructure = nullptr;
    QMenu* pumDataContext = nullptr;
    QMenu* pumView = nullptr;
    TPortMenus* m_portMenus = nullptr;
    QActionGroup* m_viewGroup = nullptr;
    QActionGroup* m_pumViewGroup = nullptr;
    QToolButton* tlbView = nullptr;
    bool m_refreshQueued = false;
    // A device command is running in this window.
    bool m_deviceRun = false;
    QMenu* pumDragDrop = nullptr;
    QTimer* tmrHover = nullptr;
    TDropPlace m_dropPlace;
    // The tree node last found under a drag over the tree.
    QPersistentModelIndex m_hoverIndex;
};

} // namespace nodiplan
