/*
 * Constructs a KindSub element holding its sub-index and parent index.
 */
#include "untSub.h"

TSub::TSub(quint8 subIndex, quint16 parentIndex)
    : TElement(KindSub), SubIndex(subIndex), ParentIndex(parentIndex)
{
}

TSub::~TSub() = default;
