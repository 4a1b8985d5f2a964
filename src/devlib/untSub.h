#pragma once

#include "untElement.h"

// One sub-entry of a data-sheet object: an entry with an 8-bit sub-index, owned by its object.
class TSub : public TElement
{
public:
    TSub(quint8 subIndex, quint16 parentIndex);
    ~TSub() override;

    quint8 SubIndex;
    // Index of the object that owns the sub-entry.
    quint16 ParentIndex;
};
