#include "untDragManager.h"

TDragManager::TDragManager() : m_buffer(std::make_unique<TNodesBuffer>()) {}

TDragManager::~TDragManager() = default;
