/*
 * The container keeps its children's bus addresses in order: it answers whether an address is
 * free, counts children by class, type or free address, hands out addresses to the children that
 * address themselves, and finds a repeated address. Each address method builds a table of 256
 * flags, indexed by address, from the children as they are now. No table is kept between calls, so
 * a change of address or of the list needs no bookkeeping. Null entries in the list are skipped
 * everywhere.
 */
#include "untAddrNodeContainer.h"

#include "NodeEvents.h"

#include <array>

namespace nodiplan {

namespace {

using AddressTable = std::array<bool, 256>;

} // namespace

TAddrNodeContainer::~TAddrNodeContainer()
{
    if (TNodeEvents* events = Events())
        emit events->ContainerDestroyed(this);
    // The children go while the container is whole: each tells the events through it.
    TmplVectorContainer<TAddrNode>::Clear();
}

// Walks up the tree until a container has events of its own. For example, a detector's container
// asks its owner, a bus unit, for that unit's siblings (the controller's container), then asks the
// controller's siblings (the network), which holds the events.
TNodeEvents* TAddrNodeContainer::Events() const
{
    if (m_events)
        return m_events;
    const TAddrNodeContainer* above = m_owner ? m_owner->Siblings() : nullptr;
    return above ? above->Events() : nullptr;
}

std::unique_ptr<TAddrNode> TAddrNodeContainer::Extract(TAddrNode* node)
{
    // Only a node that takeFirst finds and takes out of the list passes to the caller; a null or
    // foreign node leaves the list unchanged.
    if (!node || !takeFirst(node))
        return nullptr;
    return std::unique_ptr<TAddrNode>(node);
}

int TAddrNodeContainer::OwnerLevel() const
{
    return m_owner ? m_owner->Level() : 0;
}

bool TAddrNodeContainer::IsAddressFree(quint8 address) const
{
    for (const TAddrNode* child : m_items)
        if (child && child->Address() == address)
            return false;
    return true;
}

int TAddrNodeContainer::CountOfType(quint8 typeNumber, const QString& className) const
{
    int count = 0;
    for (const TAddrNode* child : m_items)
        if (child && child->TypeNumber() == typeNumber &&
            child->ClassName().compare(className, Qt::CaseInsensitive) == 0)
            ++count;
    return count;
}

int TAddrNodeContainer::CountOfClass(const QString& className) const
{
    int count = 0;
    for (const TAddrNode* child : m_items)
        if (child && child->ClassName().compare(className, Qt::CaseInsensitive) == 0)
            ++count;
    return count;
}

int TAddrNodeContainer::CountFreeAddresses(quint8 lowest, quint8 highest) const
{
    AddressTable used{};
    for (const TAddrNode* child : m_items)
        if (child)
            used[child->Address()] = true;
    int count = 0;
    // An int counter lets the loop end when highest is 255, where a quint8 would wrap to 0 and
    // never stop. A lowest above highest counts 0.
    for (int address = lowest; address <= highest; ++address)
        if (!used[size_t(address)])
            ++count;
    return count;
}

bool TAddrNodeContainer::AutoAddressChildren(QString* error)
{
    // Only the fixed addresses of children without AutoAddr are reserved at first, so the auto
    // children compete for all other addresses in list order.
    AddressTable used{};
    for (const TAddrNode* child : m_items)
        if (child && !child->AutoAddr())
            used[child->Address()] = true;

    bool ok = true;
    for (TAddrNode* child : m_items) {
        if (!child || !child->AutoAddr())
            continue;
        // First free address within the child's range: with MinAddr 1, MaxAddr 10 and addresses 1
        // and 2 taken, the child gets 3.
        for (int address = child->MinAddr(); address <= child->MaxAddr(); ++address) {
            if (used[size_t(address)])
                continue;
            QString text;
            if (child->SetAddress(quint8(address), &text)) {
                used[size_t(address)] = true;
            } else {
                // The child keeps the address its file holds: no later child may take it.
                used[child->Address()] = true;
                if (ok && error)
                    *error = text;
                ok = false;
            }
            // Each child takes at most one address, whether its write succeeded or failed.
            break;
        }
    }
    return ok;
}

TAddrNode* TAddrNodeContainer::FindDuplicateAddress() const
{
    AddressTable seen{};
    // For the addresses 3, 5, 3 in list order, the third child is returned.
    for (TAddrNode* child : m_items) {
        if (!child)
            continue;
        if (seen[child->Address()])
            return child;
        seen[child->Address()] = true;
    }
    return nullptr;
}

} // namespace nodiplan
