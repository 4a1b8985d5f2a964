#include "untDragManager.h"

namespace nodiplan {

TDragManager::TDragManager() : m_buffer(std::make_unique<TNodesBuffer>()) {}

TDragManager::~TDragManager() = default;

} // namespace nodiplan
