// The nodes an addition makes from the add dialog's results.

#include "untStructureTexts.h"

#include <gtest/gtest.h>

using namespace nodiplan;

using StructureLimits::PlanAdditions;
using P = StructureLimits::TPlannedNode;

TEST(PlanAdditions, AddressesGoRoundTheListAndNamesAreCutTo32)
{
    const QStringList list = {"5", "7", "9"};
    EXPECT_EQ(PlanAdditions(3, list, 2, "ИП"),
              (std::vector<P>{{9, "ИП 9"}, {5, "ИП 5"}, {7, "ИП 7"}}));
    EXPECT_EQ(PlanAdditions(4, list, 0, "A"),
              (std::vector<P>{{5, "A 5"}, {7, "A 7"}, {9, "A 9"}, {5, "A 5"}}));
    EXPECT_TRUE(PlanAdditions(0, list, 0, "A").empty());
    EXPECT_TRUE(PlanAdditions(2, {}, 0, "A").empty());
    const QString stem(30, QLatin1Char('x'));
    EXPECT_EQ(PlanAdditions(1, {"255"}, 0, stem).front().Name, stem + " 2");
}
