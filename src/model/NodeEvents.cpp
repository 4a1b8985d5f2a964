#include "NodeEvents.h"

namespace nodiplan {

void TNodeEventsHold::Follow(TNodeEvents* events,
                             const std::function<void(TAddrNode*)>& nodeDestroyed,
                             const std::function<void(TAddrNodeContainer*)>& containerDestroyed)
{
    Release();
    if (!events)
        return;
    if (nodeDestroyed)
        m_node = QObject::connect(events, &TNodeEvents::NodeDestroyed, nodeDestroyed);
    if (containerDestroyed)
        m_container =
            QObject::connect(events, &TNodeEvents::ContainerDestroyed, containerDestroyed);
}

void TNodeEventsHold::Release()
{
    // A connection whose events are gone is no connection any more: nothing to let go.
    QObject::disconnect(m_node);
    QObject::disconnect(m_container);
    m_node = {};
    m_container = {};
}

} // namespace nodiplan
