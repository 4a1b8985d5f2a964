/*
 * Checks BuildCompositeLog, which clears a composite TLog and fills it with copies of records
 * merged from a fire journal and a main journal. It also checks that records keep their event
 * descriptions. Records are named by their object text and timed on one day in UTC, so the merge
 * order can be read from the names. The merge takes an optional cancel flag and a callback run
 * once per record taken. Cases cover ties, steps, cancelling at each point, and copies that
 * outlive their sources.
 */
#include "InstalledLog.h"
#include "TestSupport.h"
#include "untLog.h"
#include "untLogReaderType2.h"

#include <QStringList>
#include <memory>

using namespace nodilog;

using testsupport::dataFile;

namespace {

// All times fall on one day in UTC, so only the hour and minute decide the order.
QDateTime at(int hour, int minute)
{
    return QDateTime(QDate(2024, 3, 15), QTime(hour, minute), Qt::UTC);
}

// A record named by its object text, e.g. "F10" for a fire record of 10:00.
std::unique_ptr<TLogEvent> record(const QString& name, const QDateTime& time)
{
    // Every record has the same hex fields and no event description; only the name, kept in
    // ObjectText for names(), and the time differ.
    return std::make_unique<TLogEvent>("00000000", false, name, nullptr, time, "0301", "01");
}

void fill(TLog& log, const QList<std::pair<QString, QDateTime>>& records)
{
    // Records are inserted in list order, and the merge follows each journal's own order, as the
    // out-of-order case shows.
    for (const auto& [name, time] : records)
        log.Insert(record(name, time));
}

QStringList names(const TLog& log)
{
    QStringList n;
    for (int i = 0; i < log.Count(); ++i)
        n << log.Item(i)->ObjectText;
    return n;
}

} // namespace

TEST(CompositeLog, MergesNewestFirstWithTheFireRecordFirstOnEqualTimes)
{
    struct Case
    {
        const char* why;
        QList<std::pair<QString, QDateTime>> fire, main;
        QStringList composite;
    };
    // Trace of "interleaved": F10 beats M09, M09 beats F08, and F08 ties M08 at 8:00, so the fire
    // record goes first. In the out-of-order case M09 is newer than F08, the head of the fire
    // journal, so M09 leads.
    const Case cases[] = {
        {"both empty", {}, {}, {}},
        {"fire empty",
         {},
         {{"M3", at(9, 0)}, {"M2", at(8, 0)}, {"M1", at(7, 0)}},
         {"M3", "M2", "M1"}},
        {"main empty", {{"F2", at(9, 0)}, {"F1", at(8, 0)}}, {}, {"F2", "F1"}},
        {"interleaved, equal last times",
         {{"F10", at(10, 0)}, {"F08", at(8, 0)}},
         {{"M09", at(9, 0)}, {"M08", at(8, 0)}},
         {"F10", "M09", "F08", "M08"}},
        {"equal newest times, main newer below",
         {{"F10", at(10, 0)}, {"F07", at(7, 0)}},
         {{"M10", at(10, 0)}, {"M09", at(9, 0)}, {"M07", at(7, 0)}},
         {"F10", "M10", "M09", "F07", "M07"}},
        {"main entirely newer",
         {{"F1", at(1, 0)}},
         {{"M3", at(3, 0)}, {"M2", at(2, 0)}},
         {"M3", "M2", "F1"}},
        // The merge takes the latest of the next records; it never reorders a journal.
        {"a journal out of order keeps its order",
         {{"F08", at(8, 0)}, {"F10", at(10, 0)}},
         {{"M09", at(9, 0)}},
         {"M09", "F08", "F10"}},
    };
    for (const Case& c : cases) {
        TLog fire("Журнал пожаров"), main("Основной журнал"), composite("Составной журнал");
        fill(fire, c.fire);
        fill(main, c.main);
        // The composite starts with a stale "old" record, which must not survive into the result.
        fill(composite, {{"old", at(23, 0)}});
        int steps = 0;
        BuildCompositeLog(composite, fire, main, nullptr, [&steps] { ++steps; });
        EXPECT_EQ(names(composite), c.composite) << c.why;
        // One step per record taken, so merging two empty journals never calls the callback.
        EXPECT_EQ(steps, c.composite.size()) << c.why;
        // The merge keeps the composite's own name.
        EXPECT_EQ(composite.Name, "Составной журнал");
    }
}

TEST(CompositeLog, HoldsCopiesThatOutliveTheSourceRecords)
{
    TLog fire("Журнал пожаров"), main("Основной журнал"), composite("Составной журнал");
    fill(fire, {{"F10", at(10, 0)}, {"F08", at(8, 0)}});
    fill(main, {{"M09", at(9, 0)}});
    // Marking the source invalid checks that this flag is copied along with the other fields.
    fire.Item(0)->Invalid = true;
    BuildCompositeLog(composite, fire, main, nullptr);
    ASSERT_EQ(composite.Count(), 3);
    for (int i = 0; i < composite.Count(); ++i) {
        // The checks compare pointers, so no composite item may be one of the source objects.
        EXPECT_FALSE(fire.contains(composite.Item(i)));
        EXPECT_FALSE(main.contains(composite.Item(i)));
    }
    const TLogEvent& copy = *composite.Item(0);
    EXPECT_EQ(copy.DateTime, at(10, 0));
    EXPECT_TRUE(copy.Invalid);
    EXPECT_EQ(copy.TimeHex, "00000000");
    EXPECT_EQ(copy.AddressHex, "0301");
    EXPECT_EQ(copy.CodeHex, "01");

    // Clearing both sources destroys the originals, yet the composite still reads its own copies.
    fire.Clear();
    main.Clear();
    EXPECT_EQ(names(composite), QStringList({"F10", "M09", "F08"}));

    // A second merge replaces what the composite journal held.
    fill(main, {{"M12", at(12, 0)}});
    BuildCompositeLog(composite, fire, main, nullptr);
    EXPECT_EQ(names(composite), QStringList{"M12"});
}

TEST(CompositeLog, ACancelKeepsTheRecordsTakenSoFar)
{
    TLog fire("Журнал пожаров"), main("Основной журнал"), composite("Составной журнал");
    fill(fire, {{"F10", at(10, 0)}, {"F08", at(8, 0)}});
    fill(main, {{"M09", at(9, 0)}, {"M07", at(7, 0)}});

    // A cancelAfter of 0 raises the flag before the merge starts; 4 is the whole merge, so then
    // every record is kept.
    for (const int cancelAfter : {0, 1, 2, 4}) {
        fill(composite, {{"old", at(23, 0)}});
        bool cancel = cancelAfter == 0;
        int steps = 0;
        BuildCompositeLog(composite, fire, main, &cancel, [&] {
            if (++steps == cancelAfter)
                cancel = true;
        });
        // The old records are gone even when the merge is cancelled before it starts.
        EXPECT_EQ(names(composite), QStringList({"F10", "M09", "F08", "M07"}).mid(0, cancelAfter))
            << cancelAfter;
    }
}

TEST(LogEvent, RecordsKeepTheirEventDescriptionsWhenTheReaderIsReplaced)
{
    // This reader decodes raw record strings using the descriptions in EventsType2.ini.
    auto reader = std::make_unique<TLogReaderType2>(nullptr, installedLogFile("EventsType2.ini"));
    const QString data = "00030101050200000000"
                         "4931EE61"
                         "D501";
    TLog log("Журнал пожаров"), composite("Составной журнал");
    log.Insert(reader->DecodeRecord(data));
    // The main journal is an empty temporary, so the composite receives a copy of the single fire
    // record.
    BuildCompositeLog(composite, log, TLog("Основной журнал"), nullptr);
    // A third record made with the copy constructor, so the check covers the original, the merge
    // copy and a plain copy.
    const TLogEvent copied(*log.Item(0));

    // The reader goes, and with it its descriptions; another takes its place.
    reader.reset();
    reader = std::make_unique<TLogReaderType2>(nullptr, installedLogFile("EventsType1.ini"));

    // All three must hold their own descriptions after the first reader is destroyed and a reader
    // with other descriptions takes its place.
    const std::initializer_list<const TLogEvent*> records = {log.Item(0), composite.Item(0),
                                                             &copied};
    for (const TLogEvent* e : records) {
        ASSERT_TRUE(e->Event.has_value());
        EXPECT_EQ(e->Event->Text, "ПОЖАР");
        EXPECT_EQ(e->Event->Type, "Fire");
        EXPECT_EQ(e->CodeHex, "01");
    }

    // A record without a description stays without one.
    log.Insert(reader->DecodeRecord("00030107050200000000"
                                    "4931EE61"
                                    "DB01"));
    // Besides lacking a description, such a record is marked invalid.
    EXPECT_FALSE(log.Item(1)->Event.has_value());
    EXPECT_TRUE(log.Item(1)->Invalid);
}
