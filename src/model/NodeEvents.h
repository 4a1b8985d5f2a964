#pragma once

// The news of nodes and containers of nodes being destroyed. Whatever refers to nodes without
// owning them (the node clipboard, the drag set, the plans, the windows) lets go of them when it
// hears, before the references could dangle. A tree of nodes tells through the events of its root
// container (the network's, TNetwork::Events()); a node or a container tells just before it goes,
// a container before its children. User-interface thread only.

#include "untAddrNodeContainer.h"

#include <QMetaObject>
#include <QObject>

#include <functional>

namespace nodiplan {

class TNodeEvents : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    // The node is about to be destroyed (its children have gone, and have been told of, before
    // it). The pointer may be compared, never followed.
    void NodeDestroyed(TAddrNode* node);
    // The container is about to be destroyed, before its children.
    void ContainerDestroyed(TAddrNodeContainer* container);
};

// A listener's hold on the events, for a listener that is no QObject: the handlers are called
// from the events connected last until the hold is let go, connected anew or destroyed.
class TNodeEventsHold
{
public:
    TNodeEventsHold() = default;
    ~TNodeEventsHold() { Release(); }
    TNodeEventsHold(const TNodeEventsHold&) = delete;
    TNodeEventsHold& operator=(const TNodeEventsHold&) = delete;

    // None: nothing is heard. A handler left empty is not connected.
    void Follow(TNodeEvents* events, const std::function<void(TAddrNode*)>& nodeDestroyed,
                const std::function<void(TAddrNodeContainer*)>& containerDestroyed = {});
    void Release();

private:
    QMetaObject::Connection m_node;
    QMetaObject::Connection m_container;
};

} // namespace nodiplan
