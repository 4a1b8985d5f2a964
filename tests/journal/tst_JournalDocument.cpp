// The journal reader's document alone, with no window: the journal read from the headers through
// the count question to the merged journals, with a controller's reader over a real serial port to
// the emulator; the automatic read's decision and the export of the journal shown.

#include "CodePage.h"
#include "InstalledLog.h"
#include "JournalDocument.h"
#include "JournalLineTest.h"
#include "JournalStore.h"
#include "LogCommandLine.h"
#include "MessageKinds.h"
#include "untLogReader.h"

#include <QTemporaryDir>
#include <optional>
#include <vector>

using namespace nodilog;

using devsim::Address;
using Doc = TJournalDocument;

namespace {

using Message = std::pair<int, QString>;

QDateTime at(int d, int h, int mi, int s)
{
    return QDateTime(QDate(2024, 3, d), QTime(h, mi, s), Qt::UTC);
}

// A controller at 1.0.0 on the emulator's line (the line's own runner stays unused) and a document
// started on it as the designer starts the journal reader, with what it tells recorded: the
// progress phases, the count questions (answered with `count`, none: cancelled; `cancelAt` presses
// Cancel at that step of the journals' read), the journals it gives the grids and its messages.
class JournalDocumentTest : public JournalLineTest<RequestLog, devsim::JournalHandler>
{
protected:
    struct Phase
    {
        int operation, maximum;
    };

    void SetUp() override { startLine(Address{1, 0, 0}, {}); }
    void TearDown() override
    {
        doc.reset();
        JournalLineTest::TearDown();
    }

    // A fresh document, started with the line's port and the installed event descriptions.
    void start(QStringList more = {})
    {
        doc = std::make_unique<Doc>(&ctrl);
        phases.clear();
        questions.clear();
        shown.clear();
        messages.clear();
        panel = 0;
        TJournalProgressState& progress = doc->Progress();
        // A failed request's box, shown as the progress window shows it.
        QObject::connect(&progress, &TProgressState::ErrorBoxWanted, [this](const QString& text) {
            prompts.alertError(nullptr, nullptr, text);
        });
        QObject::connect(&progress, &TProgressState::OperationChanged, [this](int op) {
            phases.push_back({op, -1});
        });
        QObject::connect(&progress, &TProgressState::PositionChanged, [this, &progress] {
            if (phases.empty())
                return;
            phases.back().maximum = progress.Maximum();
            if (cancelAt > 0 && progress.Running() &&
                progress.Operation() == TJournalProgressState::opReadLogs &&
                progress.Position() == cancelAt)
                progress.Cancel();
        });
        QObject::connect(doc.get(), &Doc::MessageAdded, [this](int kind, const QString& text) {
            messages.push_back({kind, text});
        });
        QObject::connect(doc.get(), &Doc::MessagesPanelRequested, [this] { ++panel; });
        QObject::connect(doc.get(), &Doc::LogReplaced, [this](TLogKind kind) {
            const TLog& log = *doc->Log(kind);
            for (int i = 0; i < log.Count(); ++i)
                doc->Progress().Step();
            shown.push_back({kind, log.Count()});
        });
        doc->SetCountQuestion([this](const TReadCountQuestion& q) {
            questions.push_back(q);
            return count;
        });
        QStringList words{
            "-type", "2",     "-ctrlr",  "1",    "-bus",
            "0",     "-node", "0",       "-dir", QStringLiteral(NODI_INSTALLED_LOG_DIR),
            "/dir",  "-port", sim.path()};
        words << more;
        doc->Start(TLogCommandLine::Parse(words, {sim.path()}));
        doc->Transfer()->Connection()->SetAnswerTime(100);
    }
    bool read() { return doc->ReadLogs(); }
    void faults(const std::function<void(devsim::Simulator&, devsim::Device&)>& set)
    {
        sim.with([&](devsim::Simulator& s) {
            devsim::Device& d = *s.device(Address{1, 0, 0});
            d.faults() = {};
            if (set)
                set(s, d);
        });
    }

    std::unique_ptr<Doc> doc;

    std::optional<int> count = 100;
    int cancelAt = 0;
    std::vector<Phase> phases;
    std::vector<TReadCountQuestion> questions;
    std::vector<std::pair<TLogKind, int>> shown;
    std::vector<Message> messages;
    int panel = 0;
};

QList<QDateTime> times(const TLog& log)
{
    QList<QDateTime> t;
    for (int i = 0; i < log.Count(); ++i)
        t << log.Item(i)->DateTime;
    return t;
}

} // namespace

TEST_F(JournalDocumentTest, AReadShowsBothJournalsMergedAndASecondReadFindsThemRead)
{
    load(controllerJournals);
    start();
    ASSERT_NE(doc->Reader(), nullptr);
    EXPECT_EQ(doc->Reader()->ReaderType(), 2);
    ASSERT_TRUE(read());
    const TLog& fire = *doc->FireLog();
    const TLog& main = *doc->MainLog();
    const TLog& composite = *doc->CompositeLog();
    EXPECT_EQ(messages, (std::vector<Message>{{4, Doc::Succeeded()}}));
    EXPECT_TRUE(prompts.records.isEmpty());
    // Phase 0 one step per header exchange, phase 1 two exchanges for each of 100 records of
    // both journals, phase 2 the merge and the three grids.
    ASSERT_EQ(phases.size(), 3u);
    EXPECT_EQ(phases[0].operation, TJournalProgressState::opReadHeaders);
    EXPECT_EQ(phases[0].maximum, 6);
    EXPECT_EQ(phases[1].maximum, 400);
    EXPECT_EQ(phases[2].operation, TJournalProgressState::opShowData);
    EXPECT_EQ(phases[2].maximum, 3 * (fire.Count() + main.Count()));
    // Every step of the merge and of the grids was counted, and the run is over.
    EXPECT_EQ(doc->Progress().Position(), phases[2].maximum);
    EXPECT_FALSE(doc->Progress().Running());

    // The first five records are the emulator's, the rest never written; the composite journal
    // takes the latest record at each step.
    EXPECT_EQ(times(composite).mid(0, 5),
              (QList<QDateTime>{at(15, 14, 20, 41), at(15, 14, 5, 9), at(15, 8, 0, 2),
                                at(14, 9, 30, 15), at(14, 9, 12, 0)}));
    EXPECT_EQ(composite.Count(), fire.Count() + main.Count());
    EXPECT_EQ(shown,
              (std::vector<std::pair<TLogKind, int>>{{TLogKind::Fire, fire.Count()},
                                                     {TLogKind::Main, main.Count()},
                                                     {TLogKind::Composite, composite.Count()}}));

    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].LargestCount, 18000);
    EXPECT_FALSE(questions[0].FireLastRead.isValid());
    EXPECT_EQ(doc->FireLastRead(), at(15, 14, 20, 41));
    EXPECT_EQ(doc->MainLastRead(), at(15, 8, 0, 2));

    // Nothing new: the wizard is shown both newest records as read.
    ASSERT_TRUE(read());
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[1].FireNewest, questions[1].FireLastRead);
    EXPECT_EQ(questions[1].MainNewest, questions[1].MainLastRead);

    // Another controller whose newest records bear the same times (the same event logged by
    // both), read after the address was changed in the window: nothing of it was read yet.
    std::shared_ptr<devsim::JournalHandler> other;
    sim.with([&](devsim::Simulator& s) {
        other = devsim::JournalHandler::install(s.addDevice(Address{2, 0, 0}));
    });
    sim.with([&](devsim::Simulator&) {
        IniFile ini;
        ini.setText(QStringLiteral("[J]\n") + QString::fromUtf8(controllerJournals));
        QString error;
        ASSERT_TRUE(other->store().load(ini, "J", &error)) << error.toStdString();
    });
    doc->Transfer()->Controller = 2;
    ASSERT_TRUE(read());
    ASSERT_EQ(questions.size(), 3u);
    EXPECT_EQ(questions[2].FireNewest, at(15, 14, 20, 41));
    EXPECT_FALSE(questions[2].FireLastRead.isValid());
    EXPECT_FALSE(questions[2].MainLastRead.isValid());
    // Back to the first one: what this read found is that controller's no more.
    doc->Transfer()->Controller = 1;
    ASSERT_TRUE(read());
    ASSERT_EQ(questions.size(), 4u);
    EXPECT_FALSE(questions[3].FireLastRead.isValid());
}

TEST_F(JournalDocumentTest, AReadThatFailsOrIsCancelledSaysSoAndNeverClaimsSuccess)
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
    const Case cases[] = {
        {"silent device", Setup::Silent, false, {{2, Doc::FireHeaderError()}}, 1, 0},
        {"wizard cancelled", Setup::WizardCancelled, true, {{1, Doc::Cancelled()}}, 0, 0},
        {"silent after the first record",
         Setup::SilentAfterFirstRecord,
         true,
         {{2, Doc::FireLogError()}, {2, Doc::MainLogError()}, {1, Doc::SucceededWithErrors()}},
         2,
         1},
        {"cancelled in the records",
         Setup::CancelInTheRecords,
         true,
         {{2, Doc::FireLogError()}, {1, Doc::Cancelled()}},
         0,
         0},
    };
    load(controllerJournals);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        faults({});
        count = 100;
        cancelAt = 0;
        prompts.clear();
        start();
        switch (c.setup) {
        case Setup::Silent:
            faults([](devsim::Simulator&, devsim::Device& d) { d.faults().silent = true; });
            break;
        case Setup::WizardCancelled:
            count.reset();
            break;
        case Setup::SilentAfterFirstRecord:
            // Six header exchanges and the first record's two are answered.
            faults([](devsim::Simulator& s, devsim::Device& d) {
                d.faults().silentFrom = s.stats().frames + 9;
            });
            break;
        case Setup::CancelInTheRecords:
            cancelAt = 2;
            break;
        }
        EXPECT_EQ(read(), c.result);
        EXPECT_EQ(messages, c.messages);
        const QStringList boxes = prompts.texts(QStringLiteral("error"));
        EXPECT_EQ(boxes.size(), c.boxes) << boxes.join('|').toStdString();
        EXPECT_EQ(doc->FireLog()->Count(), c.fireRecords);
        // Nothing was read whole, so nothing counts as read.
        EXPECT_FALSE(doc->FireLastRead().isValid());
        // Whichever way the read ended, its progress is over and lets go of the read's flag.
        EXPECT_FALSE(doc->Progress().Running());
        EXPECT_EQ(doc->Progress().CancelFlag(), nullptr);
        if (c.setup == Setup::SilentAfterFirstRecord) {
            EXPECT_EQ(boxes.value(0), Prompts::errorText(QStringLiteral("Прибор не отвечает")));
            // What was read before the failure is shown.
            ASSERT_FALSE(shown.empty());
            EXPECT_EQ(shown.at(0), std::make_pair(TLogKind::Fire, 1));
        }
    }
}

// The read that starts by itself reads only the device behind the port it was given: a "-port"
// the port menu does not list refuses it, with a message, the panel and an error box.
TEST_F(JournalDocumentTest, TheAutomaticReadGoesOnlyToThePortNamed)
{
    const QString notListed = QStringLiteral("/dev/ttyNOPE");
    struct Case
    {
        QString port;
        bool allowed;
    };
    for (const Case& c : {Case{sim.path(), true}, Case{notListed, false}}) {
        SCOPED_TRACE(c.port.toStdString());
        start({"-port", c.port, "-autoread"});
        QStringList boxes;
        QObject::connect(doc.get(), &Doc::ErrorReported,
                         [&boxes](const QString& text) { boxes << text; });
        EXPECT_TRUE(ctrl.AutoRead);
        EXPECT_EQ(doc->AutomaticReadAllowed(), c.allowed);
        if (c.allowed) {
            EXPECT_TRUE(messages.empty());
            EXPECT_TRUE(boxes.isEmpty());
            EXPECT_EQ(doc->Port().deviceName(), sim.path());
        } else {
            const QString said = QStringLiteral("Порт \"%1\" отсутствует в списке портов, "
                                                "журналы событий не прочитаны")
                                     .arg(notListed);
            EXPECT_EQ(messages, (std::vector<Message>{{TMessageKinds::mkError, said}}));
            EXPECT_EQ(boxes, QStringList{said});
            EXPECT_EQ(panel, 1);
        }
    }
}

// Save exports the journal of the tab shown, with the device's name, and the progress shows the
// export with a flag of its own that it lets go at the end.
TEST_F(JournalDocumentTest, TheExportWritesTheJournalShownUnderTheDevicesName)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    load(controllerJournals);
    count = 2;
    start({"-device", "ППК", "№1", "/device"});
    ASSERT_TRUE(read());
    EXPECT_EQ(doc->DeviceName(), QStringLiteral("ППК №1"));
    std::vector<int> operations;
    QObject::connect(&doc->Progress(), &TProgressState::OperationChanged,
                     [&operations](int op) { operations.push_back(op); });
    const struct
    {
        TLogKind kind;
        int records;
    } cases[] = {{TLogKind::Fire, 2}, {TLogKind::Main, 2}, {TLogKind::Composite, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.kind));
        doc->SetCurrentLog(c.kind);
        EXPECT_EQ(doc->CurrentLog(), doc->Log(c.kind));
        const QString file = folder.filePath(QStringLiteral("%1.html").arg(int(c.kind)));
        QString error;
        ASSERT_EQ(doc->ExportCurrentLog(file, StandardSystemColors(), &error), TExportResult::Done)
            << error.toStdString();
        const QString page = CodePage::decode(testsupport::readFile(file));
        EXPECT_TRUE(page.contains(doc->Log(c.kind)->Name));
        EXPECT_TRUE(page.contains(QStringLiteral("ППК №1")));
        EXPECT_TRUE(page.contains(QStringLiteral("Количество событий: %1").arg(c.records)));
        EXPECT_EQ(operations.back(), TJournalProgressState::opExport);
        EXPECT_FALSE(doc->Progress().Running());
        EXPECT_EQ(doc->Progress().CancelFlag(), nullptr);
    }
}

// A read that is cancelled, or that ends at a header read without its pointer, replaces nothing:
// the journals, their last-read times and what the grids were given stay as the earlier read left
// them, so the grids and Save show the same records.
TEST_F(JournalDocumentTest, AReadThatEndsEarlyLeavesTheJournalsAsTheEarlierReadLeftThem)
{
    enum class Ending
    {
        WizardCancelled,
        CancelledInTheHeaders,
        CancelledInTheRecords,
        DeviceSilent,
    };
    const struct
    {
        const char* name;
        Ending ending;
        bool result;
    } endings[] = {
        {"wizard cancelled", Ending::WizardCancelled, true},
        {"cancelled in the headers", Ending::CancelledInTheHeaders, true},
        {"cancelled in the records", Ending::CancelledInTheRecords, true},
        {"device silent", Ending::DeviceSilent, false},
    };
    load(controllerJournals);
    for (const auto& e : endings) {
        SCOPED_TRACE(e.name);
        faults({});
        count = 2;
        cancelAt = 0;
        start();
        ASSERT_TRUE(read());
        const QList<QDateTime> fire = times(*doc->FireLog());
        const QList<QDateTime> main = times(*doc->MainLog());
        const QList<QDateTime> composite = times(*doc->CompositeLog());
        ASSERT_EQ(fire.size(), 2);
        ASSERT_EQ(composite.size(), 4);
        const QDateTime fireLastRead = doc->FireLastRead();
        const QDateTime mainLastRead = doc->MainLastRead();
        shown.clear();
        messages.clear();

        QMetaObject::Connection cancelling;
        switch (e.ending) {
        case Ending::WizardCancelled:
            count.reset();
            break;
        case Ending::CancelledInTheHeaders:
            // Pressed at the second exchange of the headers.
            cancelling =
                QObject::connect(&doc->Progress(), &TProgressState::PositionChanged, [this] {
                    TJournalProgressState& p = doc->Progress();
                    if (p.Running() && p.Operation() == TJournalProgressState::opReadHeaders &&
                        p.Position() == 2)
                        p.Cancel();
                });
            break;
        case Ending::CancelledInTheRecords:
            cancelAt = 1;
            break;
        case Ending::DeviceSilent:
            faults([](devsim::Simulator&, devsim::Device& d) { d.faults().silent = true; });
            break;
        }
        EXPECT_EQ(read(), e.result);
        QObject::disconnect(cancelling);
        EXPECT_FALSE(messages.empty());
        EXPECT_NE(messages.back(), (Message{4, Doc::Succeeded()}));
        EXPECT_TRUE(shown.empty());
        EXPECT_EQ(times(*doc->FireLog()), fire);
        EXPECT_EQ(times(*doc->MainLog()), main);
        EXPECT_EQ(times(*doc->CompositeLog()), composite);
        EXPECT_EQ(doc->FireLastRead(), fireLastRead);
        EXPECT_EQ(doc->MainLastRead(), mainLastRead);
    }
}
