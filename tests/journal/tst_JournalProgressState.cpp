#include "JournalProgressState.h"
#include "Prompts.h"
#include "TestSupport.h"
#include "untProcessCtrl.h"

#include <QSignalSpy>

using namespace nodilog;

using State = TJournalProgressState;

TEST(JournalProgressState, EachOperationHasItsCaptionPictureAndCancel)
{
    struct Case
    {
        int operation;
        QString caption;
        State::Picture picture;
        bool cancel;
    };
    const Case cases[] = {
        {State::opReadHeaders, "Чтение заголовочных данных", State::Picture::ReadCur, true},
        {State::opReadLogs, "Чтение журналов событий", State::Picture::ReadAll, true},
        {State::opShowData, "Визуализация данных", State::Picture::ReadCur, false},
        {State::opExport, "Экспорт журнала событий", State::Picture::ReadCur, false},
    };
    State state;
    for (const Case& c : cases) {
        state.SetMaximum(10);
        state.Step();
        state.SetOperation(c.operation);
        EXPECT_EQ(state.Operation(), c.operation);
        EXPECT_EQ(state.Caption(), c.caption);
        EXPECT_EQ(state.OperationPicture(), c.picture) << c.operation;
        EXPECT_EQ(state.CancelEnabled(), c.cancel) << c.operation;
        EXPECT_EQ(state.Position(), 0) << c.operation;
        EXPECT_EQ(state.PercentText(), "0%") << c.operation;
    }
    // Another number takes the picture away and keeps the rest.
    state.SetOperation(4);
    EXPECT_EQ(state.Operation(), 4);
    EXPECT_EQ(state.OperationPicture(), State::Picture::None);
    EXPECT_EQ(state.Caption(), "Экспорт журнала событий");
    EXPECT_FALSE(state.CancelEnabled());
}

TEST(JournalProgressState, ThePercentageNeverDividesByZeroNorPassesTheEnd)
{
    struct Case
    {
        int maximum;
        int steps;
        QString percent;
    };
    const Case cases[] = {
        {400, 100, "25%"}, {400, 399, "99%"}, {400, 400, "100%"}, {3, 1, "33%"},
        {3, 5, "100%"},    {0, 0, "100%"},    {0, 3, "100%"},     {-4, 1, "100%"},
    };
    for (const Case& c : cases) {
        State state;
        state.SetMaximum(c.maximum);
        for (int i = 0; i < c.steps; ++i)
            state.Step();
        EXPECT_EQ(state.PercentText(), c.percent) << c.maximum << " " << c.steps;
        EXPECT_LE(state.Position(), state.Maximum());
    }
    // A position beyond a lowered maximum comes back to it.
    State state;
    state.SetMaximum(10);
    for (int i = 0; i < 8; ++i)
        state.Step();
    state.SetMaximum(4);
    EXPECT_EQ(state.Position(), 4);
}

TEST(JournalProgressState, TheCancelFlagIsTheRunningOperationsOwnAndNoneBetween)
{
    State state;
    // Before the first read there is no flag: starting and Cancel do nothing through none.
    EXPECT_EQ(state.CancelFlag(), nullptr);
    state.Start();
    EXPECT_TRUE(state.Running());
    state.Cancel();
    EXPECT_TRUE(state.Running()) << "Cancel without a flag cannot stop the operation";
    state.Finish();

    // The first operation: starting clears its flag, Cancel raises it and closes.
    bool first = true;
    state.Begin(State::opReadHeaders, 12, &first);
    EXPECT_EQ(state.Maximum(), 12);
    QSignalSpy finished(&state, &State::Finished);
    state.Start();
    EXPECT_FALSE(first);
    state.Step();
    state.Cancel();
    EXPECT_TRUE(first);
    EXPECT_FALSE(state.Running());
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(state.PercentText(), "100%");
    // The operation has ended: its flag is let go.
    EXPECT_EQ(state.CancelFlag(), nullptr);

    // The next operation brings its own flag; the old one is never touched again.
    first = false;
    bool second = true;
    state.Begin(State::opReadLogs, 400, &second);
    state.Start();
    EXPECT_FALSE(second);
    state.Cancel();
    EXPECT_TRUE(second);
    EXPECT_FALSE(first);

    // An operation that ends by itself lets its flag go as well.
    bool third = true;
    state.Begin(State::opReadHeaders, 6, &third);
    state.Start();
    state.Finish();
    EXPECT_EQ(state.CancelFlag(), nullptr);
    EXPECT_FALSE(third);

    // Cancel does nothing while it is disabled, or while nothing runs.
    bool fourth = false;
    state.Begin(State::opShowData, 6, &fourth);
    state.Start();
    state.Cancel();
    EXPECT_FALSE(fourth);
    EXPECT_TRUE(state.Running());
    state.Finish();
    bool fifth = false;
    state.Begin(State::opReadLogs, 6, &fifth);
    state.Cancel();
    EXPECT_FALSE(fifth);
}

// A window or a run that holds the shared progress state gets the reader's rules all the same.
TEST(JournalProgressState, ThroughTheSharedStateTheReadersRulesHold)
{
    State state;
    TProgressState& shared = state;
    bool cancel = true;
    state.Begin(State::opReadHeaders, 6, &cancel);
    shared.Start();
    EXPECT_FALSE(cancel) << "starting clears the operation's flag";
    shared.Cancel();
    EXPECT_TRUE(cancel) << "Cancel raises the operation's flag";
    EXPECT_FALSE(state.Running()) << "and ends the run";
    EXPECT_EQ(state.CancelFlag(), nullptr);

    bool second = false;
    state.SetCancelFlag(&second);
    {
        TProgressRun run(shared, State::opReadLogs);
        EXPECT_EQ(state.Caption(), "Чтение журналов событий");
        EXPECT_EQ(state.OperationPicture(), State::Picture::ReadAll);
        EXPECT_EQ(state.CancelFlag(), &second);
    }
    EXPECT_FALSE(state.Running());
    EXPECT_EQ(state.CancelFlag(), nullptr) << "the run's end lets the flag go";
}

TEST(JournalProgressState, ATransferErrorIsShownUnlessInABatchRunAndRecordsExitCode4)
{
    struct Case
    {
        quint8 runMode;
        bool shown;
    };
    const Case cases[] = {
        {TProcessCtrl::rmInteractive, true},
        {TProcessCtrl::rmBatchRead, false},
    };
    for (const Case& c : cases) {
        ScriptedPrompts prompts;
        ScopedPrompts guard(&prompts);
        TProcessCtrl ctrl;
        ctrl.RunMode = c.runMode;
        State state(&ctrl);
        // The box shown as the progress window shows it.
        QObject::connect(&state, &TProgressState::ErrorBoxWanted,
                         [&](const QString& text) { prompts.alertError(nullptr, nullptr, text); });
        state.ShowTransferError("Прибор не отвечает");
        EXPECT_EQ(prompts.texts("error"),
                  c.shown ? QStringList{"Прибор не отвечает."} : QStringList())
            << int(c.runMode);
        EXPECT_EQ(prompts.texts("alert").size(), c.shown ? 1 : 0) << int(c.runMode);
        EXPECT_EQ(ctrl.ExitCode, 4) << int(c.runMode);
    }
}
