#include "untDragManager.h"

namespace nodiplan {

TDragManager::TDragManager() : m_buffer(std::make_unique<TNodesBuffer>())
{
    TAddrNode::AddDeletionListener(this);
}

TDragManager::~TDragManager()
{
    TAddrNode::RemoveDeletionListener(this);
}

void TDragManager::NodeDestroyed(TAddrNode* node)
{
    if (DragNode == node)
        DragNode = nullptr;
}

} // namespace nodiplan
