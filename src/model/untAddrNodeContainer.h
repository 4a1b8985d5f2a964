#pragma once

// The owning list of the children of one node (a controller's bus units, a bus unit's detectors
// and input/output units) with the address bookkeeping of the bus they share. Removing or
// clearing deletes the nodes, and a deleted node takes its node file (a controller its branch
// folder) with it.
//
// A container tells its tree's events (TNodeEvents) just before it goes, and its children go
// while it is still whole. The events are those given to the root container of the tree (the
// network), which every container below reaches through its owner.
//
// Addresses are one byte: the bookkeeping works on a table of 256 flags built afresh from the
// children's present addresses for every call. Counts are plain integers, so a range of all 256
// addresses with none in use counts 256.

#include "untAddrNode.h"
#include "untTmplVector.h"

#include <QString>

#include <memory>

namespace nodiplan {

class TNodeEvents;

class TAddrNodeContainer : public TmplVectorContainer<TAddrNode>
{
public:
    // `owner` is the node whose children the container holds (a TParentAddrNode), not owned;
    // none for the network and the node clipboard.
    explicit TAddrNodeContainer(TAddrNode* owner = nullptr) : m_owner(owner) {}
    // Tells the events, then deletes the children.
    ~TAddrNodeContainer() override;

    // The events that this container and those below it tell through: the ones set here, else
    // those of the owner's container; none when neither has any.
    TNodeEvents* Events() const;
    void SetEvents(TNodeEvents* events) { m_events = events; }

    // Takes the node out of the list without deleting it and hands it over; none when the list
    // does not hold it.
    std::unique_ptr<TAddrNode> Extract(TAddrNode* node);

    // The list inside the container: what each child keeps as its siblings list.
    TmplVectorContainer<TAddrNode>& Items() { return *this; }
    const TmplVectorContainer<TAddrNode>& Items() const { return *this; }

    TAddrNode* Owner() const { return m_owner; }
    // The owner's level, 0 without owner; a child belongs to the level below.
    int OwnerLevel() const;

    // True when no child has this address.
    bool IsAddressFree(quint8 address) const;
    // Children of exactly this class (letter case ignored, ancestor classes do not count) and
    // type number.
    int CountOfType(quint8 typeNumber, const QString& className) const;
    // Children of exactly this class (letter case ignored).
    int CountOfClass(const QString& className) const;
    // Addresses from lowest to highest, both included, that no child uses (0 to 256).
    int CountFreeAddresses(quint8 lowest, quint8 highest) const;

    // Gives each child with AutoAddr, in list order, the first free address of its range; the
    // children without AutoAddr keep theirs. A child that finds no free address keeps its own.
    // False with the first error text when a node file could not be written; that child keeps
    // its address and the others are still addressed.
    bool AutoAddressChildren(QString* error = nullptr);

    // The first child, in list order, whose address an earlier child already has; none when all
    // addresses differ.
    TAddrNode* FindDuplicateAddress() const;

private:
    TAddrNode* m_owner = nullptr;
    TNodeEvents* m_events = nullptr;
};

} // namespace nodiplan
