#pragma once

// The designer's document: the open project with every program-wide object of the model (the node
// clipboard, the drag manager, the node catalogue, the icon library, the network, the plans, the
// alarm event classes, the project), the progress of its long operations and of its device
// operations, and the operations on them that the windows command. It knows no window: what the
// user must be asked the windows ask before they call it (or answer its questions), what it has
// to say it returns, and what changed it tells by its signals, which every window follows.
//
// The objects are created in the order CopyPasteBuffer, DragManager, NodesClasses, ResLib,
// Network, PlansList, MessagesList, Project, and deleted in the order Project, Network, PlansList,
// MessagesList, NodesClasses, ResLib, DragManager, CopyPasteBuffer. The sets and the plans follow
// the network's events, so that they let go of every node as it is destroyed.
//
// Every operation that changes the model ends by telling it (StructureChanged, NodeRenamed,
// PlansChanged); the project then writes the working folder's index a little later, so that a
// crash leaves a folder that recovery reads whole.

#include "DesignerProgressState.h"
#include "ProjectQuestions.h"
#include "untAddrNode.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace nodiplan {

class TDragManager;
class TMessagesList;
class TNetwork;
class TNodesBuffer;
class TNodesClasses;
class TPlan;
class TPlansList;
class TProject;
class TProjectModel;
class TResLib;

class TDesignerDocument : public QObject, private IProjectQuestions
{
    Q_OBJECT

public:
    explicit TDesignerDocument(QObject* parent = nullptr);
    // Closes the project (the working folder goes) and deletes the objects in their order.
    ~TDesignerDocument() override;

    // --- what the document holds ---

    TNodesBuffer* CopyPasteBuffer() const { return m_copyPasteBuffer.get(); }
    TDragManager* DragManager() const { return m_dragManager.get(); }
    TNodesClasses* NodesClasses() const { return m_nodesClasses.get(); }
    TResLib* ResLib() const { return m_resLib.get(); }
    TNetwork* Network() const { return m_network.get(); }
    TPlansList* PlansList() const { return m_plansList.get(); }
    TMessagesList* MessagesList() const { return m_messagesList.get(); }
    TProject* Project() const { return m_project.get(); }
    // The progress of the model's long operations (the inner progress window shows it) and of
    // the device operations (the device progress window shows it).
    TDesignerProgressState& Progress() { return m_progress; }
    TDesignerProgressState& DeviceProgress() { return m_deviceProgress; }

    // Who answers the project's questions (not owned; it must outlive the document or be taken
    // away first); none: every question is declined (no password, no overwrite).
    void SetQuestions(IProjectQuestions* questions) { m_questions = questions; }

    // --- what changed ---

    // Tell the windows what changed (the operations do; a window that changed the model itself,
    // a plan object it moved, does too), and the project, whose index follows.
    void TellStructureChanged(bool rebuildTree);
    void TellNodeRenamed(TAddrNode* node);
    void TellPlansChanged(bool rebuildPlanList);
    // A change that no window shows (the alarm messages).
    void TellModelChanged();

signals:
    // The tree changed (the tree itself when `rebuildTree`): the structure windows show it anew.
    void StructureChanged(bool rebuildTree);
    // The node's name changed.
    void NodeRenamed(TAddrNode* node);
    // The plans changed (the list of plans itself when `rebuildPlanList`).
    void PlansChanged(bool rebuildPlanList);

private:
    bool AskPassword(const QString& refusal, QString& password) override;
    bool Confirm(const QString& caption, const QString& text) override;

    TDesignerProgressState m_progress;
    TDesignerProgressState m_deviceProgress;
    IProjectQuestions* m_questions = nullptr;

    std::unique_ptr<TNodesBuffer> m_copyPasteBuffer;
    std::unique_ptr<TDragManager> m_dragManager;
    std::unique_ptr<TNodesClasses> m_nodesClasses;
    std::unique_ptr<TResLib> m_resLib;
    std::unique_ptr<TNetwork> m_network;
    std::unique_ptr<TPlansList> m_plansList;
    std::unique_ptr<TMessagesList> m_messagesList;
    std::unique_ptr<TProjectModel> m_model;
    std::unique_ptr<TProject> m_project;
};

} // namespace nodiplan
