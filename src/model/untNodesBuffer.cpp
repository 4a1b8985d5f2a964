/*
 * Keeps the node set in step with the tree. Follow registers two destroy handlers on the event
 * source: a destroyed node leaves the list, and a destroyed source container clears the whole set.
 */
#include "untNodesBuffer.h"

#include <algorithm>

namespace nodiplan {

TNodesBuffer::TNodesBuffer(TNodeEvents* events)
{
    Follow(events);
}

TNodesBuffer::~TNodesBuffer() = default;

void TNodesBuffer::Follow(TNodeEvents* events)
{
    m_hold.Follow(
        events, [this](TAddrNode* node) { NodeDestroyed(node); },
        [this](TAddrNodeContainer* container) { ContainerDestroyed(container); });
}

bool TNodesBuffer::Clear()
{
    Mode = ModeNone;
    m_items.clear();
    return true;
}

void TNodesBuffer::NodeDestroyed(TAddrNode* node)
{
    // Removes every copy of the node at once. A node not in the list leaves the mode untouched.
    const auto end = std::remove(m_items.begin(), m_items.end(), node);
    if (end == m_items.end())
        return;
    m_items.erase(end, m_items.end());
    if (m_items.empty())
        Mode = ModeNone;
}

void TNodesBuffer::ContainerDestroyed(TAddrNodeContainer* container)
{
    if (container != Source)
        return;
    Source = nullptr;
    TNodesBuffer::Clear();
}

} // namespace nodiplan
