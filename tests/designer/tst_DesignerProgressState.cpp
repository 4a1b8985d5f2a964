#include "DesignerProgressState.h"
#include "TestSupport.h"

using namespace nodiplan;

namespace {

struct StepCase
{
    int maximum;
    int steps;
    QStringList percents; // after each step
};

TEST(TDesignerProgressState, StepsShowTruncatedPercentages)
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
        TDesignerProgressState s;
        s.SetMaximum(c.maximum);
        s.Reset();
        EXPECT_EQ(s.PercentText(), "0%") << c.maximum;
        QStringList shown;
        for (int i = 0; i < c.steps; ++i) {
            s.Step();
            shown << s.PercentText();
        }
        EXPECT_EQ(shown, c.percents) << c.maximum;
    }
}

TEST(TDesignerProgressState, PositionIsKeptInRangeAndResetEmptiesTheBar)
{
    TDesignerProgressState s;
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

namespace {

TEST(TDesignerProgressState, CancelRaisesOnlyTheFlagTheRunningOperationBrought)
{
    TDesignerProgressState s;
    s.Cancel(); // none brought: nothing to raise
    bool cancelled = false;
    s.SetOperationCancelFlag(&cancelled);
    s.Cancel();
    EXPECT_TRUE(cancelled);
    cancelled = false;
    s.SetOperationCancelFlag(nullptr);
    s.Cancel();
    EXPECT_FALSE(cancelled);
}

} // namespace

namespace {

// An operation or a window that holds the designer's state as the shared progress state gets the
// designer's rules all the same: the captions of its phases and its Cancel.
TEST(TDesignerProgressState, CallsThroughTheSharedStateKeepTheDesignersRules)
{
    TDesignerProgressState designer;
    TProgressState& shared = designer;
    const struct
    {
        int operation, phase;
        const char* caption;
    } cases[] = {
        {TDesignerProgressState::opWriteSelected, 1, "Запись данных"},
        {TDesignerProgressState::opReadSystem, 1, "Чтение данных"},
        {TDesignerProgressState::opReadSystem, 0, "Подготовка данных"},
        {TDesignerProgressState::opReadSelected, 2, "Декодирование данных"},
    };
    for (const auto& c : cases) {
        shared.SetCaption(QStringLiteral("before"));
        shared.SetOperation(c.operation);
        shared.SetMaximum(5);
        shared.Reset();
        shared.SetPhase(c.phase);
        EXPECT_EQ(shared.Caption(), QString::fromUtf8(c.caption)) << c.operation << c.phase;
        EXPECT_EQ(shared.PercentText(), c.phase == 2 ? "100%" : "0%") << c.phase;
    }

    // Cancel raises the flag the device operation brought, between the shared state's runs too,
    // and leaves Cancel enabled.
    bool cancelled = false;
    designer.SetOperationCancelFlag(&cancelled);
    shared.Cancel();
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(shared.CancelEnabled());
}

} // namespace
