/*
 * Checks TIndex's list of sub-entries: AddSub appends in call order, so GetSub takes a list
 * position and not a sub-index, positions outside the list give nullptr, and one object can hold
 * every sub-index from 0 to 255.
 */
#include "untIndex.h"

#include <gtest/gtest.h>

namespace {

TEST(IndexSubs, AddGetCountAndClear)
{
    TIndex o(0x2001, TIndex::ManufacturerObjects);
    EXPECT_EQ(o.SubCount(), 0);
    o.ClearSubs();
    EXPECT_EQ(o.SubCount(), 0);
    EXPECT_EQ(o.GetSub(0), nullptr);

    TSub* s0 = o.AddSub(0);
    TSub* s5 = o.AddSub(5);
    EXPECT_EQ(o.SubCount(), 2);
    EXPECT_EQ(o.GetSub(0), s0);
    // Position 1 holds the sub added with sub-index 5, which shows that GetSub counts list
    // positions.
    EXPECT_EQ(o.GetSub(1), s5);
    EXPECT_EQ(s5->SubIndex, 5);
    EXPECT_EQ(s5->ParentIndex, 0x2001);
    EXPECT_EQ(s5->Kind, TElement::KindSub);
    o.ClearSubs();
    EXPECT_EQ(o.SubCount(), 0);
}

TEST(IndexSubs, PositionsOutsideTheListGiveNone)
{
    TIndex o(0x2001, 2);
    o.AddSub(0);
    o.AddSub(1);
    for (int position : {-1, 2, 3, 255, 256, 100000})
        EXPECT_EQ(o.GetSub(position), nullptr) << position;
}

TEST(IndexSubs, HoldsAllSubIndexesFrom0To255)
{
    TIndex o(0x2001, 2);
    for (int j = 0; j <= 255; ++j)
        o.AddSub(quint8(j));
    ASSERT_EQ(o.SubCount(), 256);
    EXPECT_EQ(o.GetSub(255)->SubIndex, 255);
    EXPECT_EQ(o.GetSub(256), nullptr);
}

} // namespace
