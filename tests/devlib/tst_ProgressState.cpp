// The progress state without a window: a run's bar and percentage, the cancel flag and the box of
// a failed request.

#include "ProgressState.h"
#include "untProcessCtrl.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

TEST(TProgressState, ARunStepsItsBarAndEndsFull)
{
    const struct
    {
        int maximum;
        int steps;
        const char* shown;
        int position;
    } cases[] = {
        {3, 1, "33%", 1},       {3, 3, "100%", 3}, {3, 5, "100%", 3}, // never past the end
        {400, 100, "25%", 100}, {0, 1, "100%", 0},                    // no steps: all done
    };
    TProgressState state;
    for (const auto& c : cases) {
        state.SetMaximum(c.maximum);
        state.Start();
        EXPECT_TRUE(state.Running());
        EXPECT_EQ(state.Position(), 0);
        for (int i = 0; i < c.steps; ++i)
            state.Step();
        EXPECT_EQ(state.PercentText(), QLatin1String(c.shown)) << c.maximum << "/" << c.steps;
        EXPECT_EQ(state.Position(), c.position);
        state.Finish();
        EXPECT_FALSE(state.Running());
        EXPECT_EQ(state.PercentText(), QStringLiteral("100%"));
    }
    // A smaller maximum pulls the position back.
    state.SetMaximum(10);
    state.Start();
    for (int i = 0; i < 6; ++i)
        state.Step();
    state.SetMaximum(4);
    EXPECT_EQ(state.Position(), 4);
}

TEST(TProgressState, CancelRaisesTheFlagOfTheRunningOperationOnly)
{
    TProgressState state;
    QSignalSpy finished(&state, &TProgressState::Finished);
    state.Cancel();
    EXPECT_FALSE(state.Cancelled()) << "nothing runs";

    state.Start();
    state.SetCancelEnabled(true);
    state.Cancel();
    EXPECT_TRUE(*state.CancelFlag());
    EXPECT_TRUE(state.Running()) << "the operation finishes the run once it has seen the flag";
    state.SetCancelEnabled(true);
    EXPECT_FALSE(state.CancelEnabled()) << "a pressed Cancel stays pressed for the run";
    state.Finish();
    state.Finish();
    EXPECT_EQ(finished.count(), 1) << "a second finish does nothing";

    // The next run starts with the flag clear, and may be cancelled again.
    {
        TProgressRun run(state, 3);
        EXPECT_EQ(state.Operation(), 3);
        EXPECT_FALSE(state.Cancelled());
        state.SetCancelEnabled(true);
        EXPECT_TRUE(state.CancelEnabled());
    }
    EXPECT_FALSE(state.Running()) << "the run ends with its scope";
}

TEST(TProgressState, AnEmptyBarIsFullEvenWhenResetAndLargeCountsDoNotOverflow)
{
    TProgressState state;
    state.SetMaximum(0);
    state.Reset();
    EXPECT_EQ(state.PercentText(), QStringLiteral("100%"));
    state.SetMaximum(100000000);
    state.SetPosition(99999999);
    EXPECT_EQ(state.PercentText(), QStringLiteral("99%"));
}

// A failed request: the state shows nothing itself, it wants the box of the window that shows it
// (not in a batch run) and sets exit code 4 in every run that keeps one.
TEST(TProgressState, AFailedRequestWantsItsBoxOnlyInteractivelyAndSetsExitCode4)
{
    const struct
    {
        bool context;
        quint8 mode;
        bool box;
        int exitCode;
    } cases[] = {
        {true, TProcessCtrl::rmInteractive, true, 4},
        {true, TProcessCtrl::rmBatchRead, false, 4},
        {true, TProcessCtrl::rmBatchWrite, false, 4},
        {false, TProcessCtrl::rmInteractive, true, 0}, // none given: interactive, no exit code
    };
    for (const auto& c : cases) {
        TProcessCtrl ctrl;
        ctrl.RunMode = c.mode;
        TProgressState state(c.context ? &ctrl : nullptr);
        QSignalSpy boxes(&state, &TProgressState::ErrorBoxWanted);
        TProgressRun run(state, 1);
        state.ShowTransferError(QStringLiteral("Прибор не отвечает"));
        ASSERT_EQ(boxes.size(), c.box ? 1 : 0) << int(c.mode) << c.context;
        if (c.box) {
            EXPECT_EQ(boxes.at(0).at(0).toString(), QStringLiteral("Прибор не отвечает"));
        }
        EXPECT_EQ(ctrl.ExitCode, c.exitCode) << int(c.mode) << c.context;
        // The run goes on: the operation decides what a failed request ends.
        EXPECT_TRUE(state.Running());
    }
}
