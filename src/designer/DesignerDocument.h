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
#include "untCompanions.h"
#include "untStructureTexts.h"

#include <QObject>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class PendingSyncs;
class SerialCapture;
class SerialPort;

namespace nodiplan {

class TAddrNodeContainer;
class TDataTransfer;
class TDragManager;
class TMessagesList;
class TNetwork;
class TNodesBuffer;
class TNodeTypeData;
class TNodesClasses;
class TPlan;
class TPlanObject;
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
    // The open project holds work that closing it without a save would lose: a node, a plan or
    // an alarm class's sound (texts outlive the project, so they do not count).
    bool HoldsWork() const;
    // The progress of the model's long operations (the inner progress window shows it) and of
    // the device operations (the device progress window shows it).
    TDesignerProgressState& Progress() { return m_progress; }
    TDesignerProgressState& DeviceProgress() { return m_deviceProgress; }

    // Who answers the project's questions (not owned; it must outlive the document or be taken
    // away first); none: every question is declined (no password, no overwrite).
    void SetQuestions(IProjectQuestions* questions) { m_questions = questions; }

    // --- what changed ---

    // Tell the windows what changed, and the project, whose index follows. The operations do;
    // a window only to show a change again later (after its in-place editor has closed).
    void TellStructureChanged(bool rebuildTree);
    void TellNodeRenamed(TAddrNode* node);
    void TellPlansChanged(bool rebuildPlanList);
    // A change that no window shows (the alarm messages).
    void TellModelChanged();

    // --- editing the tree (NodeEditing.cpp) ---

    // Why nodes of the type cannot go into the container (another level), as the user is told
    // it; empty when they can.
    static QString AdditionRefusal(const TNodeTypeData& type, const TAddrNodeContainer& target);
    // Makes the nodes the add dialog planned, of the type, in the target before the given node
    // (none, or one the target does not hold: at the end). The texts of the nodes that could not
    // be made, one each.
    QStringList AddNodes(const TNodeTypeData& type, TAddrNodeContainer* target, TAddrNode* before,
                         const std::vector<StructureLimits::TPlannedNode>& planned);
    // Deletes the nodes with everything below them and their plan objects first.
    void DeleteNodes(const std::vector<TAddrNode*>& nodes);
    // Names the nodes by the group-rename pattern, numbered from `first` on by `step`. The
    // failures, one for each node that could not take its name, naming the node.
    QStringList RenameNodes(const std::vector<TAddrNode*>& nodes, const QString& pattern, int first,
                            int step);
    // Names one node (cut to the length a node file keeps); false with the error text when it
    // cannot take it. The node's caption is told either way.
    bool RenameNode(TAddrNode* node, const QString& name, QString* error = nullptr);
    // Gives every node with zones the zone. The texts of the nodes that could not take it.
    QStringList SetZone(const std::vector<TAddrNode*>& nodes, quint8 zone);
    // Gives the node the address (none below 0); false with the error text when its file could
    // not take it (it keeps its old one).
    bool SetAddress(TAddrNode* node, int address, QString* error = nullptr);
    // Reads the node anew from its file, which the configurator may have changed; false when
    // it cannot be read (the node is as it was).
    bool ReloadNode(TAddrNode* node);

    // Fills a set of nodes (the clipboard, the drag set) with the nodes taken from the source
    // container for a copy, a cut or a drag (TNodesBuffer::Mode...).
    static void TakeNodes(TNodesBuffer* set, quint8 mode, TAddrNodeContainer* source,
                          const std::vector<TAddrNode*>& nodes);
    // A paste's outcome: whether it went as far as the nodes (a set with nothing to paste does
    // not), what the user is told (a refusal), and the nodes that failed, with their names.
    struct TPaste
    {
        bool Tried = false;
        QString Notice;
        QStringList Failures;
    };
    // Pastes the set into the target node's children, or with no target into the focused
    // container, before the given node; the hierarchy levels must agree.
    TPaste PasteInto(TAddrNode* target, TAddrNodeContainer* focused, TAddrNode* before,
                     TNodesBuffer* buffer);
    // Copies or moves the set's nodes (by its mode) into the target before the given node, when
    // the catalogue's quantities allow it; a cut's set is emptied.
    TPaste PasteNodes(TNodesBuffer* buffer, TAddrNodeContainer* target, TAddrNode* before);
    // Whether the target may take the set's nodes without going over the catalogue's limits.
    bool CheckQuantities(TNodesBuffer* buffer, TAddrNodeContainer* target) const;

    // --- the plans (PlanOperations.cpp) ---

    // Makes a plan of the picture (name and description on one line each) and adds it at the
    // end of the list. False with the error text when it could not be made (nothing changed);
    // true when it was made, with the error text when the list did not take it whole.
    bool AddPlan(const QString& name, const QString& description, const QString& picture,
                 QString* error = nullptr);
    // Gives the plan a copy of the picture of that size (none, or the plan's own copy: the
    // picture stays), then the name and the description (each on one line), and saves it. False
    // with the error text: a picture that could not be taken changes nothing; a save that failed
    // leaves the plan changed in memory and told.
    bool SetPlanProperties(TPlan* plan, const QString& name, const QString& description,
                           const QString& picture, const QSize& pictureSize,
                           QString* error = nullptr);
    // Removes every node placed on the plan.
    void ClearPlan(TPlan* plan);
    // Removes the plan from the list and deletes it with its files.
    void RemovePlan(TPlan* plan);
    // A node to place at a point of the plan's picture (in the picture's pixels).
    struct TPlacement
    {
        TAddrNode* Node = nullptr;
        QPoint At;
    };
    // Places the nodes on the plan, each drawn over those before it.
    void PlaceNodes(TPlan* plan, const std::vector<TPlacement>& placements);
    // The placed node drawn last (found first) or first; removed from the plan.
    void BringToFront(TPlan* plan, TPlanObject* object);
    void SendToBack(TPlan* plan, TPlanObject* object);
    void RemovePlanObject(TPlan* plan, TPlanObject* object);
    // Puts the placed node at the point of its plan's picture (the window keeps it on the
    // picture as the mouse or the arrow keys move it).
    void MovePlanObject(TPlanObject* object, const QPoint& to);

    // --- the device operations (DeviceOperations.cpp) ---

    // Starts a companion and waits for it to end; true when it was started, with its exit code
    // and, when asked for, what it wrote on its standard error. The main window's holds the
    // designer's input and keeps its windows painting meanwhile; none: the companion is started
    // in the program folder and waited for without any window and without an event loop
    // (Companions::RunToEnd).
    using TCompanionRunner =
        std::function<bool(const TCompanionCommand&, quint32* exitCode, QByteArray* errorOutput)>;
    void SetCompanionRunner(TCompanionRunner runner);

    // A device operation is running (the document runs one at a time).
    bool DeviceRunning() const { return m_deviceRun; }

    // The controller, then each of its children in container order, each parent child followed
    // at once by its own children: the nodes of a branch's batch run.
    static std::vector<TAddrNode*> SystemNodes(TAddrNode* controller);
    // The batch read or write (TDesignerProgressState::opReadSystem ... opWriteSelected) of the
    // nodes through the configurator's batch mode, one node after the other, on the port and at
    // its rate; the port is tried first. Shown on DeviceProgress(): its log says how each node
    // ended. True when every node went through without a reported error; a read reloads every
    // node read from its file and tells the tree changed.
    bool RunBatch(int operation, const std::vector<TAddrNode*>& nodes, SerialPort& port);

    // Why a controller's topology may not be read, as the user is told it; empty when it may
    // (a controller without children).
    static QString TopologyRefusal(const TAddrNode* controller);
    // Reads which bus units the controller has and which devices each of them carries, through
    // the link (the port and its capture), and builds the nodes found. Shown on
    // DeviceProgress(), where Cancel stops it. True when the whole topology was read and built;
    // false when a request failed, an answer did not fit, or the read was cancelled (the nodes
    // made before stay), when a node found could not be made (its file not written, the cause in
    // the log: never counted as an unrecognised device), and when the node files made could not
    // be synced at its end.
    bool ReadTopology(TAddrNode* controller, SerialCapture& link);
    // Makes the nodes of one topology text (level 2 or 3) under the parent; a code that no
    // catalogue type of the level can make at its address counts as unrecognised. False when a
    // pair of the text is no hex number, and when a node of a type found could not be made (its
    // file not written: `error` says why, and the text goes no further); the nodes before stay.
    // The node files are synced as they are made, or, with pending syncs given, left to them.
    bool CreateNodesFromTopology(const QString& text, int level, quint8& unrecognised,
                                 quint8& recognised, TAddrNode* parent,
                                 PendingSyncs* syncs = nullptr, QString* error = nullptr);

    // The loops that the automatic addressing gives addresses to, chosen by the container the
    // window shows and the nodes selected in it, with the question the user answers first;
    // none when there is nothing to address.
    struct TAddressing
    {
        std::vector<TAddrNodeContainer*> Loops;
        QString Question;
    };
    static TAddressing PlanAddressing(TAddrNodeContainer* focused,
                                      const std::vector<TAddrNode*>& selected);
    // Gives each loop's children with automatic addressing the first free address of their
    // range, shown on Progress(). False with the first error text when a node file could not be
    // written (that node keeps its address; the others are still addressed).
    bool AddressLoops(const std::vector<TAddrNodeContainer*>& loops, QString* error = nullptr);

signals:
    // The tree changed (the tree itself when `rebuildTree`): the structure windows show it anew.
    void StructureChanged(bool rebuildTree);
    // The node's name changed.
    void NodeRenamed(TAddrNode* node);
    // The plans changed (the list of plans itself when `rebuildPlanList`).
    void PlansChanged(bool rebuildPlanList);
    // The plan has a new picture: every window that shows the plan loads it (before the plans'
    // change is told).
    void PlanPictureChanged(TPlan* plan);
    // The link of a device operation cannot open its port: the text to show ("Порт ...
    // недоступен", or "... занят другой программой"), before the operation goes on.
    void PortUnavailable(const QString& text);

private:
    bool AskPassword(const QString& refusal, QString& password) override;
    bool Confirm(const QString& caption, const QString& text) override;
    bool AskNewPassword(const QString& reason, QString& password) override;

    bool RunCompanion(const TCompanionCommand& command, quint32* exitCode,
                      QByteArray* errorOutput = nullptr);
    bool nodesToDevices(const std::vector<TAddrNode*>& nodes, bool write, SerialPort& port);
    bool readTopologyLevel(TDataTransfer& transfer, quint16 index, int count, int length, bool bus,
                           QString& text);

    TDesignerProgressState m_progress;
    TDesignerProgressState m_deviceProgress;
    IProjectQuestions* m_questions = nullptr;
    TCompanionRunner m_companionRunner;
    // A device operation runs; its cancel flag.
    bool m_deviceRun = false;
    bool m_cancelled = false;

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
