// The journal read from the headers through the wizard to the merged and shown journals, with a
// controller's reader over a real serial port to the emulator.

#include "InstalledLog.h"
#include "JournalLineTest.h"
#include "JournalProgressState.h"
#include "JournalStore.h"
#include "ReadLogs.h"
#include "untLogReaderType2.h"

#include <optional>
#include <vector>

using namespace nodilog;

using devsim::Address;
using devsim::JournalStore;
using nodilog::TLogKind;
using nodilog::TReadLogs;
using testsupport::dataFile;

namespace {

using Message = std::pair<int, QString>;

// The windows of a read, recorded: what the progress window, the wizard, the grids and the
// message journal were told. The wizard answers `count` (none: cancelled); `cancelAt` presses
// Cancel at that step of the journals' read.
class RecordingView : public nodilog::TReadLogsView
{
public:
    // One ShowProgress call: the operation it was shown for and the number of steps it announced.
    struct Phase
    {
        int operation, maximum;
    };
    // The arguments of one AskCount call, kept so tests can check what the wizard offered.
    struct Question
    {
        quint16 largest;
        QDateTime fireNewest, fireLastRead, mainNewest, mainLastRead;
    };

    // Keeps the caller's cancel flag so StepProgress can set it later, clears it, and restarts the
    // step count for the new phase.
    void ShowProgress(int operation, int maximum, bool* cancel) override
    {
        phases.push_back({operation, maximum});
        flag = cancel;
        *cancel = false;
        position = 0;
    }
    void StepProgress() override
    {
        // Steps are counted per phase. The flag is set only in the opReadLogs phase, on the step
        // equal to cancelAt. With cancelAt at 0 it never cancels. StepProgress must follow a
        // ShowProgress, because it reads phases.back() and writes through flag.
        ++position;
        if (cancelAt > 0 && phases.back().operation == TJournalProgressState::opReadLogs &&
            position == cancelAt)
            *flag = true;
    }
    void CloseProgress() override { ++closed; }
    void ShowTransferError(const QString& text) override { boxes << text; }
    // Records the question and answers with count; an empty optional stands for the wizard's
    // Cancel.
    std::optional<int> AskCount(quint16 largest, const QDateTime& fireNewest,
                                const QDateTime& fireLastRead, const QDateTime& mainNewest,
                                const QDateTime& mainLastRead) override
    {
        questions.push_back({largest, fireNewest, fireLastRead, mainNewest, mainLastRead});
        return count;
    }
    // Calls step once per record, as a real grid filling would, so the show phase's progress moves
    // by the record count.
    void ShowLog(TLogKind kind, const TLog& log, const bool*,
                 const std::function<void()>& step) override
    {
        for (int i = 0; i < log.Count(); ++i)
            step();
        shown.push_back({kind, log.Count()});
    }
    void ShowMessagesPanel() override { ++panel; }
    void AddMessage(int kind, const QString& text) override { messages.push_back({kind, text}); }
    TTraceLines* TraceLines() override { return nullptr; }

    // 100 records per journal is what gives the read phase its 400 steps: two exchanges per
    // record, for 100 records in each of two journals.
    std::optional<int> count = 100;
    int cancelAt = 0;
    std::vector<Phase> phases;
    std::vector<Question> questions;
    std::vector<std::pair<TLogKind, int>> shown;
    std::vector<Message> messages;
    QStringList boxes;
    bool* flag = nullptr;
    int position = 0;
    int closed = 0;
    int panel = 0;
};

QDateTime at(int d, int h, int mi, int s)
{
    return QDateTime(QDate(2024, 3, d), QTime(h, mi, s), Qt::UTC);
}

// Two fire and three main records for load(). Their times fix the order the composite journal is
// expected to merge them in.
const char* const twoAndThree = "Fire=01 03 01 050200000000 2024-03-15 14:05:09\n"
                                "Fire=81 03 01 050200000000 2024-03-15 14:20:41\n"
                                "Main=0A 03 01 070000000000 2024-03-14 09:12:00\n"
                                "Main=8A 03 01 070000000000 2024-03-14 09:30:15\n"
                                "Main=30 11 00 0201000A0000 2024-03-15 08:00:02\n";

class ReadLogsTest : public JournalLineTest<RequestLog, devsim::JournalHandler>
{
protected:
    void SetUp() override
    {
        // The line runs to controller 1, bus 0, node 0, and the reader takes its event
        // descriptions from the installed EventsType2.ini.
        startLine(Address{1, 0, 0}, {});
        reader =
            std::make_unique<TLogReaderType2>(transfer.get(), installedLogFile("EventsType2.ini"));
    }
    // Each call runs the whole read again against the same journals, view and last-read times,
    // which is how a second read sees the first one's results.
    bool run() { return read.Run(reader.get(), *transfer, view); }

    std::unique_ptr<TLogReaderType2> reader;
    TLog fire{QStringLiteral("fire")}, main{QStringLiteral("main")},
        composite{QStringLiteral("composite")};
    TReadLogs read{fire, main, composite};
    RecordingView view;
};

// The records' times in the journal's own order, so the merge order can be compared.
QList<QDateTime> times(const TLog& log)
{
    QList<QDateTime> t;
    for (int i = 0; i < log.Count(); ++i)
        t << log.Item(i)->DateTime;
    return t;
}

} // namespace

TEST_F(ReadLogsTest, AReadShowsBothJournalsMergedAndASecondReadFindsThemRead)
{
    load(twoAndThree);
    ASSERT_TRUE(run());
    EXPECT_EQ(view.messages, (std::vector<Message>{{4, TReadLogs::Succeeded()}}));
    EXPECT_TRUE(view.boxes.isEmpty());
    // Phase 0 one step per header exchange, phase 1 two exchanges for each of 100 records of
    // both journals, phase 2 the merge and the three grids.
    ASSERT_EQ(view.phases.size(), 3u);
    EXPECT_EQ(view.phases[0].maximum, 6);
    EXPECT_EQ(view.phases[1].maximum, 400);
    EXPECT_EQ(view.phases[2].operation, TJournalProgressState::opShowData);
    // The show phase counts one step per fire and main record for the merge, then one per record
    // in each of the three grids. The composite holds fire plus main, so the total is 3 × (fire +
    // main).
    EXPECT_EQ(view.phases[2].maximum, 3 * (fire.Count() + main.Count()));

    // The first five records are the emulator's, the rest never written; the composite journal
    // takes the latest record at each step.
    EXPECT_EQ(times(composite).mid(0, 5),
              (QList<QDateTime>{at(15, 14, 20, 41), at(15, 14, 5, 9), at(15, 8, 0, 2),
                                at(14, 9, 30, 15), at(14, 9, 12, 0)}));
    EXPECT_EQ(composite.Count(), fire.Count() + main.Count());
    EXPECT_EQ(view.shown,
              (std::vector<std::pair<TLogKind, int>>{{TLogKind::Fire, fire.Count()},
                                                     {TLogKind::Main, main.Count()},
                                                     {TLogKind::Composite, composite.Count()}}));

    ASSERT_EQ(view.questions.size(), 1u);
    EXPECT_EQ(view.questions[0].largest, 18000);
    EXPECT_FALSE(view.questions[0].fireLastRead.isValid());
    // After a whole read, each last-read time is that journal's newest record. For fire that is
    // 14:20:41 on the 15th, and for main it is 08:00:02 on the 15th, not the later-listed 09:30:15
    // on the 14th.
    EXPECT_EQ(read.FireLastRead, at(15, 14, 20, 41));
    EXPECT_EQ(read.MainLastRead, at(15, 8, 0, 2));

    // Nothing new: the wizard is shown both newest records as read.
    ASSERT_TRUE(run());
    ASSERT_EQ(view.questions.size(), 2u);
    EXPECT_EQ(view.questions[1].fireNewest, view.questions[1].fireLastRead);
    EXPECT_EQ(view.questions[1].mainNewest, view.questions[1].mainLastRead);
}

TEST_F(ReadLogsTest, AReadThatFailsOrIsCancelledSaysSoAndNeverClaimsSuccess)
{
    enum class Setup
    {
        Silent,
        WizardCancelled,
        SilentAfterFirstRecord,
        CancelInTheRecords,
    };
    struct Case
    {
        const char* name;
        Setup setup;
        bool result;
        std::vector<Message> messages;
        int boxes;
        // Records in the fire journal afterwards.
        int fireRecords;
    };
    // Only a silent device makes Run return false, failing at the fire header with one message
    // box. Every other case returns true and reports through its messages.
    const Case cases[] = {
        {"silent device", Setup::Silent, false, {{2, TReadLogs::FireHeaderError()}}, 1, 0},
        {"wizard cancelled", Setup::WizardCancelled, true, {{1, TReadLogs::Cancelled()}}, 0, 0},
        {"silent after the first record",
         Setup::SilentAfterFirstRecord,
         true,
         {{2, TReadLogs::FireLogError()},
          {2, TReadLogs::MainLogError()},
          {1, TReadLogs::SucceededWithErrors()}},
         2,
         1},
        {"cancelled in the records",
         Setup::CancelInTheRecords,
         true,
         {{2, TReadLogs::FireLogError()}, {1, TReadLogs::Cancelled()}},
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case clears the faults, reloads the journals, takes a fresh view and forgets the
        // last-read times, so no case inherits another's state.
        sim.with([](devsim::Simulator& s) { s.device(Address{1, 0, 0})->faults() = {}; });
        load(twoAndThree);
        view = RecordingView();
        read.FireLastRead = read.MainLastRead = QDateTime();
        // A 100 ms answer time keeps the waits on the silent device short.
        transfer->Connection()->SetAnswerTime(100);
        switch (c.setup) {
        case Setup::Silent:
            sim.with([](devsim::Simulator& s) {
                s.device(Address{1, 0, 0})->faults().silent = true;
            });
            break;
        case Setup::WizardCancelled:
            // The wizard answers with no count. The run still returns true, with only the
            // Cancelled message and no records.
            view.count.reset();
            break;
        case Setup::SilentAfterFirstRecord:
            sim.with([](devsim::Simulator& s) {
                // Six header exchanges and the first record's two are answered.
                s.device(Address{1, 0, 0})->faults().silentFrom = s.stats().frames + 9;
            });
            break;
        case Setup::CancelInTheRecords:
            // The flag goes up on the second step of the journals' read. The fire journal ends
            // with its log error, no records are kept, and Cancelled follows.
            view.cancelAt = 2;
            break;
        }
        EXPECT_EQ(run(), c.result);
        EXPECT_EQ(view.messages, c.messages);
        EXPECT_EQ(view.boxes.size(), c.boxes) << view.boxes.join('|').toStdString();
        EXPECT_EQ(fire.Count(), c.fireRecords);
        // Nothing was read whole, so nothing counts as read.
        EXPECT_FALSE(read.FireLastRead.isValid());
        if (c.setup == Setup::SilentAfterFirstRecord) {
            EXPECT_EQ(view.boxes.value(0), QStringLiteral("Прибор не отвечает"));
            // What was read before the failure is shown.
            EXPECT_EQ(view.shown.at(0), std::make_pair(TLogKind::Fire, 1));
        }
    }
}
