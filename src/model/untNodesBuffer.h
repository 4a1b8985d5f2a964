#pragma once

// A set of device nodes taken from the tree for a later paste or drop: the designer's node
// clipboard and the drag manager's set of dragged nodes. The set refers to nodes of the tree
// without owning them: clearing or destroying it never deletes a node. It is a plain list, not a
// node container, because every container of nodes owns and deletes what it holds.
//
// A node or container that is destroyed while the set refers to it (told by the events the set
// follows, those of the network) (a deleted node, an emptied
// container, a closed project) leaves the set at once, so a later paste or drop never reaches a
// deleted node:
// - a destroyed node leaves the list; a set emptied that way is cleared (mode 0);
// - a destroyed source container clears the set and its source: the nodes were taken from it,
//   and the hierarchy level a paste is checked against is gone with it.

#include "NodeEvents.h"
#include "untAddrNode.h"
#include "untTmplVector.h"

#include <QtGlobal>

namespace nodiplan {

class TAddrNodeContainer;

class TNodesBuffer : public TmplVector<TAddrNode>
{
public:
    // What the nodes were taken for.
    static constexpr quint8 ModeNone = 0;
    static constexpr quint8 ModeCopy = 1;
    // Cut, or in the drag manager's set a move.
    static constexpr quint8 ModeCut = 2;

    // Follows the events of the tree its nodes come from; none: it hears of nothing destroyed.
    explicit TNodesBuffer(TNodeEvents* events = nullptr);
    // Lets go of the nodes; none is deleted.
    ~TNodesBuffer() override;
    TNodesBuffer(const TNodesBuffer&) = delete;
    TNodesBuffer& operator=(const TNodesBuffer&) = delete;

    // Mode 0 and no nodes, none of them deleted. The source stays. Always true.
    bool Clear() override;

    // 0 empty or cleared, 1 copy, 2 cut or move.
    quint8 Mode = ModeNone;
    // The container the nodes were taken from (not owned); none once it was destroyed.
    TAddrNodeContainer* Source = nullptr;

    // From now on follows these events (none: no events).
    void Follow(TNodeEvents* events);

private:
    void NodeDestroyed(TAddrNode* node);
    void ContainerDestroyed(TAddrNodeContainer* container);

    TNodeEventsHold m_hold;
};

} // namespace nodiplan
