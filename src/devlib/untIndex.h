#pragma once

#include "untElement.h"
#include "untSub.h"

#include <memory>
#include <vector>

// One object of a device data sheet: an entry with a 16-bit index, the object list that named it
// and its sub-entries in file order, which it owns.
class TIndex : public TElement
{
public:
    // The data sheet's object lists.
    enum : quint8
    {
        MandatoryObjects = 0,
        OptionalObjects = 1,
        ManufacturerObjects = 2
    };

    TIndex(quint16 index, quint8 objectList);
    ~TIndex() override;

    // Makes a sub-entry with that sub-index, appends it and returns it (owned by this object).
    TSub* AddSub(quint8 subIndex);
    // The sub-entry at a 0-based position; nullptr outside 0 to SubCount() - 1.
    TSub* GetSub(int position) const;
    // The number of sub-entries: 0 to 256 (sub-indexes 0 to 255).
    int SubCount() const { return int(m_subs.size()); }
    // Deletes every sub-entry.
    void ClearSubs();

    quint16 Index;
    quint8 ObjectList;

private:
    std::vector<std::unique_ptr<TSub>> m_subs;
};
