#pragma once

// The plan window: the project's floor plans. At the left the list of plans, at the right the
// current plan's picture fitted into the window with the nodes placed on it, below them the panel
// that describes the selected placed node or the plan. Nodes are placed by dragging them from a
// structure window's node list, moved with the mouse or with Ctrl and the arrow keys, brought to
// the front or sent to the back, removed, and opened in the configurator or the event journals.
// Any number of plan windows may be open: each is a view of the one plan list and keeps nothing
// of it but pointers, which it checks against the list at every refresh.

#include "untAddrNode.h"
#include "untListedForm.h"

#include <QImage>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QRect>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QAction;
class QIcon;
class QLabel;
class QMenu;
class QMenuBar;
class QStandardItemModel;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeView;
class SerialPort;

class TProgressState;

namespace nodiplan {

namespace Ui {
class TfrmPlan;
class TPlanBalloonHint;
} // namespace Ui
class TDesignerDocument;
class TfrmPlanProperties;
class TNetwork;
class TPlan;
class TPlanObject;
class TPlansList;
class TResLib;

// What a plan window shows and uses (not owned; they outlive the windows).
struct TPlanContext
{
    // The document whose plans the window shows and whose operations its commands call; the
    // nodes a structure window's node list drags travel in its drag manager's set, outside the
    // drag's data.
    TDesignerDocument* Document = nullptr;
    TfrmPlanProperties* Properties = nullptr;
};

class TfrmPlan : public TListedForm
{
    Q_OBJECT

public:
    static constexpr int WindowImage = 26;
    static QString Caption() { return QStringLiteral("План"); }
    // The format a node list's drag carries.
    static QString NodesMimeType() { return QStringLiteral("application/x-nodiplan-nodes"); }

    TfrmPlan(TfrmMain* mainForm, unsigned number, const TPlanContext& context);
    ~TfrmPlan() override;

    void RefreshPlans(bool rebuildPlanList) override;

    void FillPlansList();
    void ShowCurrentPlan();
    void SelectObject(TPlanObject* object);
    void UpdateNavigationCommands();
    void FitPicture();
    void PaintPlan();

    // The plan commands.
    void NewPlan();
    void EditPlanProperties();
    void ClearPlan();
    void RemovePlan();

    // The element commands.
    void mnuPlan_NextClick();
    void mnuPlan_PrevClick();
    void mnuPlan_BringToFrontClick();
    void mnuPlan_SendToBackClick();
    void mnuPlan_DeleteElementClick();
    void mnuPlan_OpenEditorClick();
    void mnuPlan_LogClick();
    void mnuPlan_ClearClick();
    void mnuPlan_RemoveClick();

    // Places the nodes at a point of the drawing surface, each next one 20 pixels further right
    // and down; false (nothing placed) without a plan or picture, or at a point off the picture.
    bool DropNodes(const std::vector<TAddrNode*>& nodes, const QPoint& at);

    std::vector<TAddrNode*> DraggedNodes() const;
    TPlan* CurrentPlan() const { return m_plan; }
    TPlanObject* SelectedObject() const { return m_selected; }
    const QImage& Background() const { return m_background; }
    QRect FittedRect() const { return m_fit; }
    const QImage& BackBuffer() const { return m_buffer; }
    QAction* Command(const QString& name) const;
    QString PortName() const;
    int BaudRate() const;

    // The handlers of the drawing surface.
    void pbxPlanMouseDown(Qt::MouseButton button, const QPoint& at);
    void pbxPlanMouseMove(const QPoint& at, Qt::MouseButtons buttons, Qt::KeyboardModifiers keys);
    void pbxPlanDblClick();
    bool FormKeyDown(int key, Qt::KeyboardModifiers keys);
    // A drag over the drawing surface activates the window; taken (true) when it carries a node
    // list's nodes, a plan is current and the point lies on its picture.
    bool pbxPlanDragOver(const QPoint& at, bool nodes);
    // A drag over the window itself, its tool bars or its information panel activates the
    // window, so that the user sees where the nodes can go; it is never taken there.
    void FormDragOver();
    // The drag-hover of the plan list: a node list's drag held over a plan makes it current.
    bool vtvPlansListDragOver(const QPoint& at, bool nodes);
    void tmrHoverTimer();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;

private:
    // The info panel's least height: its wrapped text, at most a third of the window.
    void fitInfoPanel();
    void NodeDestroyed(TAddrNode* node);

    void buildWindow();
    void buildCommands();
    QAction* addCommand(QMenu* menu, const char* name, const QString& caption,
                        const QKeySequence& shortcut, const QIcon& icon, const QString& hint,
                        const char* toolButton);
    void setPlanCommands();
    void setElementCommands(bool on);
    void SetCurrentPlan(TPlan* plan);
    bool planAlive(const TPlan* plan) const;
    bool objectAlive(const TPlanObject* object) const;
    void dropDeadPointers();
    TPlanObject* objectAt(const QPoint& at) const;
    void showHint(TPlanObject* object);
    void hideHint();
    // Hides the hint of this window and forgets the node it named, so that the mouse coming
    // back to that node shows it again.
    void forgetHint();
    // The configurator on the selected object's node with the port and rate given (no port: none
    // reaches its command line), then the node read anew from its file.
    void openEditor(const QString& portName, int baudRate);
    void repaintAll();
    void activateForDrag();

    std::unique_ptr<Ui::TfrmPlan> ui;
    std::unique_ptr<Ui::TPlanBalloonHint> hintUi;
    TPlanContext m_context;
    QImage m_background;
    QImage m_buffer;
    QRect m_fit;
    TPlan* m_plan = nullptr;
    TPlanObject* m_selected = nullptr;
    std::unique_ptr<SerialPort> m_comm;
    std::map<QString, QAction*> m_commands;

    QTreeView* vtvPlansList = nullptr;
    QStandardItemModel* m_listModel = nullptr;
    QWidget* pnlPlan = nullptr;
    QWidget* pbxPlan = nullptr;
    QLabel* imgInfo = nullptr;
    QLabel* htmllblInfo = nullptr;
    QWidget* JvBalloonHint = nullptr;
    QTimer* tmrOpenEditor = nullptr;
    QTimer* tmrHover = nullptr;
    // The plan-list row a drag hovers over, and whether a drag is over the list now.
    QPersistentModelIndex m_hoverNode;
    bool m_listDrag = false;
    QMenuBar* mnuPaln = nullptr;
    QToolBar* tlbMain = nullptr;
    QMenu* pumPlan = nullptr;
    QMenu* pumPlanObject = nullptr;
    TPortMenus* m_portMenus = nullptr;
};

} // namespace nodiplan
