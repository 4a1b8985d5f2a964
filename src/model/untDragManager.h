#pragma once

// The drag manager of the structure windows: the nodes being dragged, and how the drag began
// (the mouse button and the keys held at the last mouse press in a structure window's node
// list), so that the drop can choose between copy, move and asking.

#include "untNodesBuffer.h"

#include <Qt>

#include <memory>

namespace nodiplan {

class TDragManager
{
public:
    // No keys held, the left button, an empty set; it follows the events of the tree its nodes
    // come from (none: it hears of nothing destroyed).
    explicit TDragManager(TNodeEvents* events = nullptr);
    ~TDragManager();
    TDragManager(const TDragManager&) = delete;
    TDragManager& operator=(const TDragManager&) = delete;

    // From now on the manager and its set follow these events (none: no events).
    void Follow(TNodeEvents* events);

    // The nodes being dragged (owned; the nodes in it are not).
    TNodesBuffer* Buffer() const { return m_buffer.get(); }

    // The keys held at the last mouse press.
    Qt::KeyboardModifiers Shift = Qt::NoModifier;
    // The button of the last mouse press.
    Qt::MouseButton Button = Qt::LeftButton;
    // The node of the list item the drag was started from; none once it was destroyed.
    TAddrNode* DragNode = nullptr;

private:
    std::unique_ptr<TNodesBuffer> m_buffer;
    TNodeEventsHold m_hold;
};

} // namespace nodiplan
