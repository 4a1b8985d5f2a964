/*
 * Owns an object's sub-entries through unique pointers in file order; AddSub gives each the
 * object's index, and destruction deletes them all.
 */
#include "untIndex.h"

TIndex::TIndex(quint16 index, quint8 objectList)
    : TElement(KindIndex), Index(index), ObjectList(objectList)
{
}

TIndex::~TIndex()
{
    ClearSubs();
}

TSub* TIndex::AddSub(quint8 subIndex)
{
    m_subs.push_back(std::make_unique<TSub>(subIndex, Index));
    return m_subs.back().get();
}

TSub* TIndex::GetSub(int position) const
{
    if (position < 0 || position >= int(m_subs.size()))
        return nullptr;
    return m_subs[size_t(position)].get();
}

void TIndex::ClearSubs()
{
    m_subs.clear();
}
