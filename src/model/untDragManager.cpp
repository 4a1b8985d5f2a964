/*
 * Makes the drag manager's node buffer and its hold follow one and the same event source.
 */
#include "untDragManager.h"

namespace nodiplan {

TDragManager::TDragManager(TNodeEvents* events) : m_buffer(std::make_unique<TNodesBuffer>())
{
    Follow(events);
}

TDragManager::~TDragManager() = default;

void TDragManager::Follow(TNodeEvents* events)
{
    m_buffer->Follow(events);
    // When the hold hands over the node being dragged, DragNode is cleared, so no stale pointer
    // stays.
    m_hold.Follow(events, [this](TAddrNode* node) {
        if (DragNode == node)
            DragNode = nullptr;
    });
}

} // namespace nodiplan
