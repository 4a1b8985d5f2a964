#include "untNodesBuffer.h"

#include <algorithm>

TNodesBuffer::TNodesBuffer()
{
    TAddrNode::AddDeletionListener(this);
}

TNodesBuffer::~TNodesBuffer()
{
    TAddrNode::RemoveDeletionListener(this);
}

bool TNodesBuffer::Clear()
{
    Mode = ModeNone;
    FItems.clear();
    return true;
}

void TNodesBuffer::NodeDestroyed(TAddrNode* node)
{
    const auto end = std::remove(FItems.begin(), FItems.end(), node);
    if (end == FItems.end())
        return;
    FItems.erase(end, FItems.end());
    if (FItems.empty())
        Mode = ModeNone;
}

void TNodesBuffer::ContainerDestroyed(TAddrNodeContainer* container)
{
    if (container != Source)
        return;
    Source = nullptr;
    TNodesBuffer::Clear();
}
