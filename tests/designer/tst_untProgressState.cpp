#include "TestSupport.h"
#include "untProgressState.h"

using namespace nodiplan;

namespace {

struct StepCase
{
    int maximum;
    int steps;
    QStringList percents; // after each step
};

TEST(TProgressState, StepsShowTruncatedPercentages)
{
    const StepCase cases[] = {
        {3, 3, {"33%", "66%", "100%"}},
        {7, 2, {"14%", "28%"}},
        // A step past the maximum keeps the bar full.
        {2, 3, {"50%", "100%", "100%"}},
        // An operation of no steps: full at its first step, never a division by zero.
        {0, 2, {"100%", "100%"}},
        {-5, 1, {"100%"}},
    };
    for (const StepCase& c : cases) {
        TProgressState s;
        s.SetMaximum(c.maximum);
        s.Reset();
        EXPECT_EQ(s.PercentText(), "0%") << c.maximum;
        QStringList shown;
        for (int i = 0; i < c.steps; ++i) {
            s.StepIt();
            shown << s.PercentText();
        }
        EXPECT_EQ(shown, c.percents) << c.maximum;
    }
}

TEST(TProgressState, PositionIsKeptInRangeAndResetEmptiesTheBar)
{
    TProgressState s;
    s.SetMaximum(8);
    s.SetPosition(3);
    EXPECT_EQ(s.PercentText(), "37%");
    s.SetPosition(100);
    EXPECT_EQ(s.Position(), 8);
    s.SetPosition(-1);
    EXPECT_EQ(s.Position(), 0);
    s.Fill();
    EXPECT_EQ(s.PercentText(), "100%");
    // A smaller maximum pulls the position in.
    s.SetMaximum(4);
    EXPECT_EQ(s.Position(), 4);
    s.Reset();
    EXPECT_EQ(s.Position(), 0);
    EXPECT_EQ(s.PercentText(), "0%");
    // Large counts do not overflow.
    s.SetMaximum(100000000);
    s.SetPosition(99999999);
    EXPECT_EQ(s.PercentText(), "99%");
}

} // namespace
