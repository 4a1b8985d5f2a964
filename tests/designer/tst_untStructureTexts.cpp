// The nodes an addition makes from the add dialog's results.

#include "untStructureTexts.h"

#include <gtest/gtest.h>

using namespace nodiplan;

using StructureLimits::PlanAdditions;
using P = StructureLimits::TPlannedNode;

TEST(PlanAdditions, AddressesGoRoundTheListAndNamesAreCutTo32)
{
    const QStringList list = {"5", "7", "9"};
    // From start index 2 the addresses run 9, 5, 7, wrapping to the list's front; each name is the
    // stem, a space and the address.
    EXPECT_EQ(PlanAdditions(3, list, 2, "ИП"),
              (std::vector<P>{{9, "ИП 9"}, {5, "ИП 5"}, {7, "ИП 7"}}));
    // More nodes than addresses repeat them: the fourth node takes 5 again.
    EXPECT_EQ(PlanAdditions(4, list, 0, "A"),
              (std::vector<P>{{5, "A 5"}, {7, "A 7"}, {9, "A 9"}, {5, "A 5"}}));
    // No count or no addresses plan no node.
    EXPECT_TRUE(PlanAdditions(0, list, 0, "A").empty());
    EXPECT_TRUE(PlanAdditions(2, {}, 0, "A").empty());
    const QString stem(30, QLatin1Char('x'));
    // The full name "stem 255" would be 30 + 1 + 3 = 34 characters; cut to 32 it keeps only "2".
    EXPECT_EQ(PlanAdditions(1, {"255"}, 0, stem).front().Name, stem + " 2");
}

TEST(DropInsertBefore, TheMarksSideDecides)
{
    using StructureLimits::DropInsertBefore;
    using StructureLimits::TDropPlace;
    // Stand-ins for three listed nodes: only their identity matters here.
    auto* a = reinterpret_cast<TAddrNode*>(0x10);
    auto* b = reinterpret_cast<TAddrNode*>(0x20);
    auto* c = reinterpret_cast<TAddrNode*>(0x30);
    struct Case
    {
        TAddrNode* mark;
        int position;
        TAddrNode* before;
    };
    // Position 1 gives the mark, 2 the item after it (none after the last); other positions or no
    // mark give null.
    const Case cases[] = {
        {nullptr, 1, nullptr}, {a, 1, a},       {a, 2, b},
        {c, 2, nullptr},       {b, 0, nullptr}, {b, 3, nullptr},
    };
    for (const Case& k : cases) {
        TDropPlace place;
        place.Items = {a, b, c};
        place.InsertMark = k.mark;
        place.Position = k.position;
        EXPECT_EQ(DropInsertBefore(place), k.before) << k.position;
    }
    // The place lets go of a node that is gone.
    TDropPlace place;
    place.Items = {a, b, c};
    place.Target = b;
    place.InsertMark = b;
    place.Position = 2;
    // Once forgotten, b is neither target, list item nor insertion point.
    place.Forget(b);
    EXPECT_EQ(place.Target, nullptr);
    EXPECT_EQ(DropInsertBefore(place), nullptr);
    EXPECT_EQ(place.Items, (std::vector<TAddrNode*>{a, c}));
}
