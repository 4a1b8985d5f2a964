/*
 * Tests the bus unit's journal reader, first through its static layout rules and decoding, then
 * over a serial line to an emulator. RecordPosition and HalvesToRead place records in the fire
 * ring of four objects from 0x4005 and the main ring of two from 0x4009, and bound how much a read
 * asks for. DecodeRecord and ObjectText turn a record's halves into an event. BusUnitJournalTest
 * starts the line with the emulator serving the header object and the six ring objects, and writes
 * records into the rings through the simulator. Each test then compares the request lines sent,
 * the progress count, the records decoded and whether the port was closed again.
 */
#include "BusJournalStore.h"
#include "IniFile.h"
#include "InstalledLog.h"
#include "JournalLineTest.h"
#include "untLog.h"
#include "untLogReaderType1.h"
#include "untProcessCtrl.h"

#include <functional>
#include <limits>
#include <memory>
#include <set>

using namespace nodilog;

using devsim::Address;
using devsim::BusJournalStore;
using devsim::DevSim;
using devsim::Simulator;
using testsupport::dataFile;
using Position = TLogReaderType1::Position;

QT_BEGIN_NAMESPACE
inline void PrintTo(const QDateTime& t, std::ostream* os)
{
    *os << t.toString(Qt::ISODate).toStdString();
}
QT_END_NAMESPACE

inline void PrintTo(const Position& p, std::ostream* os)
{
    *os << std::hex << p.index << " sub " << std::dec << int(p.sub);
}

namespace {

QDateTime at(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

// The transfer defaults to null for tests that only decode and never touch the line.
std::unique_ptr<TLogReaderType1> busUnitReader(TDataTransfer* transfer = nullptr)
{
    return std::make_unique<TLogReaderType1>(transfer, installedLogFile("EventsType1.ini"));
}

// An object text as the bus unit's reader shows it: the body padded to 55 characters, then the
// three bytes in brackets.
QString shown(const QString& body, const QString& tail)
{
    // A longer body would make the padding count below negative, so the test fails first.
    EXPECT_LE(body.size(), 55);
    return body + QString(55 - body.size(), QLatin1Char(' ')) + "(" + tail + ")";
}

} // namespace

TEST(BusUnitRecordPositions, EveryRecordHasASlotOfItsOwnInRingOrder)
{
    // Walking the ring from its first slot: records 1, 2, 3, ... take subs 2, 4, ..., 254 of one
    // object after the other, so no two records share a slot and none is skipped.
    for (const quint16 base : {quint16(0x4005), quint16(0x4009)}) {
        quint16 index = base;
        int sub = 0;
        // Each object takes 127 records on its even subs 2 to 254: record n sits in object base +
        // (n - 1) / 127 at sub 2 * ((n - 1) % 127 + 1). Record 500 gives 499 / 127 = 3 and 499 %
        // 127 = 118, so 0x4008 sub 238.
        for (int n = 1; n <= 500; ++n) {
            sub += 2;
            if (sub > 254) {
                sub = 2;
                ++index;
            }
            ASSERT_EQ(TLogReaderType1::RecordPosition(quint16(n), base),
                      (Position{index, quint8(sub)}))
                << "record " << n;
        }
        // Record 0 maps to sub 254 of the first object, the same slot as record 127.
        EXPECT_EQ(TLogReaderType1::RecordPosition(0, base), (Position{base, 254}));
    }

    struct Case
    {
        int n;
        Position expected;
    };
    const Case cases[] = {
        {0, {0x4005, 254}}, // an empty journal
        {1, {0x4005, 2}},
        {127, {0x4005, 254}},
        {128, {0x4006, 2}},
        {254, {0x4006, 254}},
        {255, {0x4007, 2}},
        {381, {0x4007, 254}},
        // The first record of the fourth object, not record 255's slot again.
        {382, {0x4008, 2}},
        {383, {0x4008, 4}},
        {500, {0x4008, 238}},
        {508, {0x4008, 254}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TLogReaderType1::RecordPosition(quint16(c.n), 0x4005), c.expected) << c.n;
}

TEST(BusUnitRecordPositions, AReadNeverAsksForMoreHalvesThanTheRingHolds)
{
    // Reading a whole ring through the emulator is tested below; the figure for any count is
    // checked here: two halves a record, at most 500 records, at most the ring's halves.
    struct Case
    {
        int count;
        int fire, main;
    };
    // Two halves a record, nothing for a count of zero or less, at most 1000 halves, and never
    // more than the ring holds: 1016 for the fire ring, 508 for the main ring. So 255 records give
    // 510 halves in the fire ring but 508 in the main ring, and 501 give 1000 and 508.
    const Case cases[] = {
        {3, 6, 6},
        {0, 0, 0},
        {-1, 0, 0},
        {std::numeric_limits<int>::min(), 0, 0},
        {254, 508, 508},
        {255, 510, 508},
        {500, 1000, 508},
        {501, 1000, 508},
        {508, 1000, 508},
        {65535, 1000, 508},
        {std::numeric_limits<int>::max(), 1000, 508},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TLogReaderType1::HalvesToRead(c.count, TLogReaderType1::FireRing), c.fire)
            << c.count;
        EXPECT_EQ(TLogReaderType1::HalvesToRead(c.count, TLogReaderType1::MainRing), c.main)
            << c.count;
    }
    EXPECT_EQ(TLogReaderType1::FireRing.Halves(), 1016);
    EXPECT_EQ(TLogReaderType1::MainRing.Halves(), 508);
}

TEST(BusUnitRecords, DecodeRecordCutsTheEventHalfAndKeepsTheTimeGiven)
{
    const auto reader = busUnitReader();
    const QString time = "4931EE61";
    const QDateTime when = reader->DecodeDateTime(time);
    struct Case
    {
        const char* why;
        QString eventHalf;
        bool invalid;
        QString address, code;
        QString eventText; // empty: no description
        QString tail;      // the object text's bracketed bytes
    };
    // The event half gives the address from its first three bytes and the code from its fourth,
    // and a byte that is missing or cut short is read as FF. A record is invalid when its code has
    // no description, and the lookup compares the exact text, so a lower-case code finds none.
    const Case cases[] = {
        {"a sound record", "05020301", false, "050203", "01", "ПОЖАР", "05;02;03"},
        {"characters after the half are not read", "0502030177", false, "050203", "01", "ПОЖАР",
         "05;02;03"},
        {"a code without description", "05020307", true, "050203", "07", "", "05;02;03"},
        {"a code in lower case matches no description", "fe00070a", true, "fe0007", "0a", "",
         "fe;00;07"},
        {"an erased half", "FFFFFFFF", true, "FFFFFF", "FF", "", "FF;FF;FF"},
        {"7 characters: no code", "0502030", true, "050203", "FF", "", "05;02;03"},
        {"5 characters: no b3", "05020", true, "0502FF", "FF", "", "05;02;FF"},
        {"1 character: nothing", "0", true, "FFFFFF", "FF", "", "FF;FF;FF"},
        {"empty", "", true, "FFFFFF", "FF", "", "FF;FF;FF"},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<TLogEvent> e = reader->DecodeRecord(c.eventHalf, time, when);
        ASSERT_TRUE(e) << c.why;
        EXPECT_EQ(e->Invalid, c.invalid) << c.why;
        EXPECT_EQ(e->AddressHex, c.address) << c.why;
        EXPECT_EQ(e->CodeHex, c.code) << c.why;
        EXPECT_EQ(e->TimeHex, time) << c.why;
        EXPECT_EQ(e->DateTime, when) << c.why;
        EXPECT_EQ(e->Event ? e->Event->Text : QString(), c.eventText) << c.why;
        // Only the bracketed end is checked here; the body is tested on its own below.
        EXPECT_TRUE(e->ObjectText.endsWith("(" + c.tail + ")")) << c.why;
    }
    // The date-time is the one given, whatever the half text says (both come from the same
    // answer in a read).
    const auto e = reader->DecodeRecord("05020301", "", QDateTime());
    EXPECT_EQ(e->TimeHex, "");
    EXPECT_FALSE(e->DateTime.isValid());
    EXPECT_FALSE(e->Invalid);
}

TEST(BusUnitRecords, ObjectTextNamesAZoneAGroupADetectorOrAUnit)
{
    struct Case
    {
        const char *b1, *b2, *b3;
        QString body;
    };
    // Kind FE names zone b3 and kind FD group b3, both in decimal. Kinds 00 to 03 name a detector
    // numbered b1 when b1 is below 0x80, and a unit numbered b1, with b3 after the dash, when it
    // is above; kinds 00 and 01 give the same unit label. b1 = 0x80 and any other kind give an
    // empty body.
    const Case cases[] = {
        {"05", "FE", "07", "Зона 7"},
        {"99", "FE", "00", "Зона 0"},
        {"05", "FD", "0C", "Группа 12"},
        {"05", "00", "03", " Изв. 5"},
        {"05", "01", "03", " ИПД  5"},
        {"05", "02", "03", " ИПТ  5"},
        {"7F", "03", "03", " ИПР  127"},
        {"00", "00", "00", " Изв. 0"},
        {"81", "00", "02", " БВВ  129 - 2"},
        {"81", "01", "02", " БВВ  129 - 2"},
        {"FF", "02", "0A", " БВВП 255 - 10"},
        {"C8", "03", "FF", " БСП  200 - 255"},
        // Object number 128 is neither a detector nor a unit.
        {"80", "00", "03", ""},
        {"80", "03", "03", ""},
        // Kinds outside the table.
        {"05", "04", "03", ""},
        {"05", "FC", "03", ""},
        {"05", "FF", "03", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TLogReaderType1::ObjectText(c.b1, c.b2, c.b3),
                  shown(c.body, QString(c.b1) + ";" + c.b2 + ";" + c.b3))
            << c.b1 << " " << c.b2 << " " << c.b3;
    // The bytes in brackets are the texts as read.
    EXPECT_EQ(TLogReaderType1::ObjectText("fe", "fe", "0a"), shown("Зона 10", "fe;fe;0a"));
}

namespace {

// Answers a header word itself when told to.
class BusUnitRequestLog : public RequestLog
{
public:
    std::map<int, devsim::Reply> words; // header words answered here, by sub

protected:
    // Only requests to the header object whose sub is in words are answered here; every other
    // request gets nullopt.
    std::optional<devsim::Reply> answerFirst(const devsim::Request& request) override
    {
        if (request.index == BusJournalStore::HeaderIndex) {
            const auto it = words.find(request.subIndex);
            if (it != words.end())
                return it->second;
        }
        return std::nullopt;
    }
};

// Two data bytes, low byte first: word(0x0100) sends 00 then 01.
devsim::Reply word(int v)
{
    QByteArray b(2, char(0));
    b[0] = char(v & 0xFF);
    b[1] = char((v >> 8) & 0xFF);
    return devsim::Reply::withData(b);
}

// The request line of a read of the bus unit 01.01.80.
QString readLine(quint16 index, int sub, int bytes)
{
    return QStringLiteral("01010180%1%2%3")
        .arg(index, 4, 16, QLatin1Char('0'))
        .arg(sub, 2, 16, QLatin1Char('0'))
        .arg(bytes, 2, 16, QLatin1Char('0'))
        .toUpper();
}

// The bus unit's reader over a real serial port to the emulator on a pseudo-terminal, with the
// journals of bus unit 1 of controller 1.
class BusUnitJournalTest : public JournalLineTest<BusUnitRequestLog, devsim::BusJournalHandler>
{
protected:
    void SetUp() override
    {
        // The emulator is given the header object and the six objects of the two rings.
        startLine(Address{1, 1, 0x80},
                  {BusJournalStore::HeaderIndex, 0x4005, 0x4006, 0x4007, 0x4008, 0x4009, 0x400A});
        reader = busUnitReader(transfer.get());
    }

    // Writes `records` records into a journal, one second apart from `start`, with b3 = the
    // record's order of writing modulo 256, so that each record read tells which one it is.
    void fill(BusJournalStore::Journal journal, int records)
    {
        sim.with([&](Simulator&) {
            // Record 300, for example, gets b3 = 300 % 256 = 0x2C and the time start + 300 s,
            // which written() turns back into 300.
            for (int i = 1; i <= records; ++i)
                journals->store().ring(journal).append(BusJournalStore::makeRecord(
                    0x01, 0x05, 0x02, quint8(i % 256),
                    devsim::JournalStore::packDateTime(start.addSecs(i))));
        });
    }
    // Both helpers pick the fire or main operation and pass the fixture's cancel flag.
    bool readHeader(bool fire, quint16& pointer, QDateTime& newest)
    {
        return fire ? reader->ReadFireHeader(pointer, newest, &cancel)
                    : reader->ReadMainHeader(pointer, newest, &cancel);
    }
    bool readLog(bool fire, TLog& log, quint16 pointer, int count)
    {
        return fire ? reader->ReadFireLog(&log, pointer, &cancel, count)
                    : reader->ReadMainLog(&log, pointer, &cancel, count);
    }

    const QDateTime start = at(2024, 1, 1, 0, 0, 0);
    std::unique_ptr<TLogReaderType1> reader;
};

// The seconds after `start` of each record of a journal (the order in which they were written).
QList<qint64> written(const TLog& log, const QDateTime& start)
{
    QList<qint64> w;
    for (int i = 0; i < log.Count(); ++i)
        w << start.secsTo(log.Item(i)->DateTime);
    return w;
}

QList<qint64> countingDown(qint64 from, int n)
{
    // Gives from, from - 1, ... as n values, the order in which a read from the newest record
    // returns them.
    QList<qint64> l;
    for (qint64 v = from; l.size() < n; --v)
        l << v;
    return l;
}

} // namespace

TEST_F(BusUnitJournalTest, TheReaderSendsTheRequestLinesOfTheLayout)
{
    load("Fire=01 05 02 03 2024-03-15 14:05:09\n"
         "Main=0A FE 00 07 2024-03-14 09:30:15\n");
    TLog log("Журнал пожаров");
    quint16 pointer = 0;
    QDateTime newest;
    struct Case
    {
        const char* why;
        std::function<bool()> run;
        QStringList lines;
    };
    // Each header read asks for words 1 to 5 (fire) or 6 to 10 (main) of the header object, then
    // the newest record's date-time half. Each record is read date-time half first, at its even
    // sub, then its event half at the sub below. Below record 1, a fire read goes on at the top
    // slot of 0x4008 and a main read at the top slot of 0x400A.
    const Case cases[] = {
        {"the fire header",
         [&] { return reader->ReadFireHeader(pointer, newest, &cancel); },
         {readLine(0x4004, 1, 2), readLine(0x4004, 2, 2), readLine(0x4004, 3, 2),
          readLine(0x4004, 4, 2), readLine(0x4004, 5, 2), readLine(0x4005, 2, 4)}},
        {"the main header",
         [&] { return reader->ReadMainHeader(pointer, newest, &cancel); },
         {readLine(0x4004, 6, 2), readLine(0x4004, 7, 2), readLine(0x4004, 8, 2),
          readLine(0x4004, 9, 2), readLine(0x4004, 10, 2), readLine(0x4009, 2, 4)}},
        {"3 records of the fire journal from record 1 go round the ring",
         [&] { return reader->ReadFireLog(&log, 1, &cancel, 3); },
         {readLine(0x4005, 2, 4), readLine(0x4005, 1, 4), readLine(0x4008, 254, 4),
          readLine(0x4008, 253, 4), readLine(0x4008, 252, 4), readLine(0x4008, 251, 4)}},
        {"the main journal steps from its first object to its last",
         [&] { return reader->ReadMainLog(&log, 1, &cancel, 2); },
         {readLine(0x4009, 2, 4), readLine(0x4009, 1, 4), readLine(0x400A, 254, 4),
          readLine(0x400A, 253, 4)}},
        {"record 128 of the fire journal steps down into the object below",
         [&] { return reader->ReadFireLog(&log, 128, &cancel, 2); },
         {readLine(0x4006, 2, 4), readLine(0x4006, 1, 4), readLine(0x4005, 254, 4),
          readLine(0x4005, 253, 4)}},
    };
    for (const Case& c : cases) {
        // Drops the requests of earlier cases; each case then expects one progress step per
        // request and the port closed after the read.
        takeRequests();
        progress = 0;
        EXPECT_TRUE(c.run()) << c.why;
        EXPECT_EQ(takeRequests(), c.lines) << c.why;
        EXPECT_EQ(progress, c.lines.size()) << c.why;
        EXPECT_FALSE(portOpen()) << c.why;
    }
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(BusUnitJournalTest, HeaderReadsGiveTheNewestRecordAndItsTime)
{
    struct Case
    {
        const char* why;
        std::function<void()> prepare;
        bool fire;
        bool ok;
        quint16 pointer;
        QDateTime newest;
        QString timeRead; // the request of the newest record's date-time half; none: not read
    };
    // The pointer is the slot number of the ring's newest record, and the sixth request reads that
    // record's date-time half at the position RecordPosition gives; with no records, no time is
    // read.
    const Case cases[] = {
        {"an empty journal reads no time", [] {}, true, true, 0, {}, {}},
        {"a few records", [&] { fill(BusJournalStore::Fire, 3); }, true, true, 3, start.addSecs(3),
         readLine(0x4005, 6, 4)},
        {"the main journal", [&] { fill(BusJournalStore::Main, 2); }, false, true, 2,
         start.addSecs(2), readLine(0x4009, 4, 4)},
        {"the last record of an object reads its time at sub 254, inside the ring",
         [&] { fill(BusJournalStore::Fire, 127); }, true, true, 127, start.addSecs(127),
         readLine(0x4005, 254, 4)},
        {"record 382 is the first of the fourth object", [&] { fill(BusJournalStore::Fire, 382); },
         true, true, 382, start.addSecs(382), readLine(0x4008, 2, 4)},
        {"the fire ring's last record", [&] { fill(BusJournalStore::Fire, 508); }, true, true, 508,
         start.addSecs(508), readLine(0x4008, 254, 4)},
        {"the main ring's last record", [&] { fill(BusJournalStore::Main, 254); }, false, true, 254,
         start.addSecs(254), readLine(0x400A, 254, 4)},
        {"a wrapped main ring",
         [&] {
             load("MainStart=253\n"
                  "Main=0A FE 00 07 2024-03-14 09:30:15\n"
                  "Main=0A FE 00 07 2024-03-14 09:30:16\n"
                  "Main=0A FE 00 07 2024-03-14 09:30:17\n");
         },
         false, true, 1, at(2024, 3, 14, 9, 30, 17), readLine(0x4009, 2, 4)},
        {"a full fire ring that has wrapped", [&] { fill(BusJournalStore::Fire, 508 + 3); }, true,
         true, 3, start.addSecs(511), readLine(0x4005, 6, 4)},
        {"a failed check still gives the pointer and the time",
         [&] {
             fill(BusJournalStore::Fire, 3);
             requests->words[5] = word(0x0100); // the low byte 0 is no sum of 4, 3, 0xFC, 0
         },
         true, false, 3, start.addSecs(3), readLine(0x4005, 6, 4)},
        {"only the low bytes are summed",
         [&] {
             fill(BusJournalStore::Main, 2);
             requests->words[9] = word(0xAB00); // a high byte in the fourth word
             requests->words[10] = word(0x7F03);
         },
         false, true, 2, start.addSecs(2), readLine(0x4009, 4, 4)},
        {"a pointer beyond the ring has no record to read",
         [&] {
             requests->words[6] = word(256);   // record 255 of a ring of 254
             requests->words[10] = word(0xFE); // 0x00 + 0 + 0xFE + 0: the check passes
         },
         false,
         false,
         255,
         {},
         {}},
        {"a refused header word has no pointer",
         [&] {
             fill(BusJournalStore::Fire, 3);
             requests->words[1] = devsim::Reply::refused();
         },
         true,
         false,
         0,
         {},
         {}},
        {"a header word of one byte has no pointer",
         [&] {
             fill(BusJournalStore::Fire, 3);
             requests->words[1] = devsim::Reply::withData(QByteArray(1, char(4)));
         },
         true,
         false,
         0,
         {},
         {}},
    };
    for (const Case& c : cases) {
        sim.with([&](Simulator&) {
            journals->store().ring(BusJournalStore::Fire).clear();
            journals->store().ring(BusJournalStore::Main).clear();
            requests->words.clear();
        });
        c.prepare();
        takeRequests();
        progress = 0;
        // Start values that no case expects, so the read is seen to set both on every path,
        // failures included.
        quint16 pointer = 77;
        QDateTime time = at(2020, 1, 1, 0, 0, 0);
        EXPECT_EQ(readHeader(c.fire, pointer, time), c.ok) << c.why;
        EXPECT_EQ(pointer, c.pointer) << c.why;
        EXPECT_EQ(time, c.newest) << c.why;
        const QStringList sent = takeRequests();
        // Five header words go out in every case; the sixth request goes out only when a time is
        // read.
        EXPECT_EQ(sent.size(), c.timeRead.isEmpty() ? 5 : 6) << c.why;
        if (!c.timeRead.isEmpty() && sent.size() == 6) {
            EXPECT_EQ(sent[5], c.timeRead) << c.why;
        }
        // The bar of the header phase reaches its end on every way that gets a pointer; a
        // header word that does not come whole ends the read at once.
        const bool whole = c.ok || c.pointer != 0;
        // The fire figure is used for both journals, as the factory test gives both the same
        // header request count.
        EXPECT_EQ(progress, whole ? reader->FireHeaderRequests() : 5) << c.why;
        EXPECT_FALSE(portOpen()) << c.why;
    }
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_TRUE(prompts.records.isEmpty());
}

TEST_F(BusUnitJournalTest, JournalReadsGoFromTheNewestRecordDownAndRoundTheRing)
{
    struct Case
    {
        const char* why;
        BusJournalStore::Journal journal;
        int records;            // written into the journal
        int count;              // asked for
        int newest;             // the pointer
        QList<qint64> expected; // the records read, by order of writing; -1: never written
    };
    const auto F = BusJournalStore::Fire;
    const auto M = BusJournalStore::Main;
    // Three records followed by two erased slots.
    QList<qint64> fewThenErased = {3, 2, 1};
    for (int i = 0; i < 2; ++i)
        fewThenErased << -1;
    // A fire ring of 508 slots with 511 records written has its pointer at 3 and is read from 511
    // down to 12. A main ring of 254 slots with 354 written is read once round, 254 records,
    // though 500 are asked for.
    const Case cases[] = {
        {"a few records", F, 3, 3, 3, {3, 2, 1}},
        {"fewer than the journal holds", F, 3, 2, 3, {3, 2}},
        {"more than the journal holds reads erased slots", F, 3, 5, 3, fewThenErased},
        {"the main journal", M, 4, 4, 4, {4, 3, 2, 1}},
        {"record 382 and the records below it", F, 382, 382, 382, countingDown(382, 382)},
        {"from the fire ring's last record", F, 508, 3, 508, {508, 507, 506}},
        {"from the main ring's last record", M, 254, 2, 254, {254, 253}},
        {"a full fire ring is read up to its 500 newest records", F, 508 + 3, 500, 3,
         countingDown(511, 500)},
        {"a full main ring is read once, however many are asked for", M, 254 + 100, 500, 100,
         countingDown(354, 254)},
        {"an empty journal sends nothing", F, 0, 5, 0, {}},
        {"no records asked for send nothing", F, 3, 0, 3, {}},
    };
    for (const Case& c : cases) {
        sim.with([&](Simulator&) {
            journals->store().ring(F).clear();
            journals->store().ring(M).clear();
        });
        fill(c.journal, c.records);
        takeRequests();
        progress = 0;
        TLog log("Журнал");
        EXPECT_TRUE(readLog(c.journal == F, log, quint16(c.newest), c.count)) << c.why;
        QList<qint64> expected;
        for (const qint64 w : c.expected)
            expected << (w < 0 ? start.secsTo(at(2000, 12, 31, 23, 59, 59)) : w);
        EXPECT_EQ(written(log, start), expected) << c.why;
        // Two requests and two progress steps for each record read, and none at all when nothing
        // is read.
        EXPECT_EQ(progress, 2 * c.expected.size()) << c.why;
        EXPECT_EQ(takeRequests().size(), 2 * c.expected.size()) << c.why;
        for (int i = 0; i < log.Count(); ++i) {
            const bool erased = c.expected[i] < 0;
            EXPECT_EQ(log.Item(i)->Invalid, erased) << c.why << " " << i;
            if (!erased) {
                // b3 was set from the order of writing, so the address tells which record each
                // slot held.
                EXPECT_EQ(
                    log.Item(i)->AddressHex,
                    QStringLiteral("0502%1").arg(c.expected[i] % 256, 2, 16, QChar('0')).toUpper())
                    << c.why << " " << i;
            }
        }
        EXPECT_FALSE(portOpen()) << c.why;
    }
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(BusUnitJournalTest, RecordsAreDecodedWithTheirDescriptionsAndObjectTexts)
{
    // The second line gives its halves as raw text rather than as fields.
    load("Fire=01 05 02 03 2024-03-15 14:05:09\n"
         "Fire=raw:05FE0781 4931EE61\n"
         "Fire=07 81 00 02 2024-03-15 14:05:11\n");
    quint16 pointer = 0;
    QDateTime newest;
    ASSERT_TRUE(reader->ReadFireHeader(pointer, newest, &cancel));
    TLog log("Журнал пожаров");
    ASSERT_TRUE(reader->ReadFireLog(&log, pointer, &cancel, 3));
    ASSERT_EQ(log.Count(), 3);
    struct Expected
    {
        QString code, address, time, event, body, tail;
        bool invalid;
    };
    // Records come newest first. The one written last has code 07, which has no description, so it
    // is invalid though still decoded.
    const Expected expected[] = {
        {"07", "810002", "4B31EE61", "", " БВВ  129 - 2", "81;00;02", true},
        {"81", "05FE07", "4931EE61", "Сброс пожара", "Зона 7", "05;FE;07", false},
        {"01", "050203", "4931EE61", "ПОЖАР", " ИПТ  5", "05;02;03", false},
    };
    for (int i = 0; i < 3; ++i) {
        const TLogEvent& e = *log.Item(i);
        const Expected& x = expected[i];
        EXPECT_EQ(e.CodeHex, x.code) << i;
        EXPECT_EQ(e.AddressHex, x.address) << i;
        EXPECT_EQ(e.TimeHex, x.time) << i;
        EXPECT_EQ(e.DateTime, reader->DecodeDateTime(x.time)) << i;
        EXPECT_EQ(e.Event ? e.Event->Text : QString(), x.event) << i;
        EXPECT_EQ(e.ObjectText, shown(x.body, x.tail)) << i;
        EXPECT_EQ(e.Invalid, x.invalid) << i;
    }
    // The header's newest time is the date-time of the first record read.
    EXPECT_EQ(log.Item(0)->DateTime, at(2024, 3, 15, 14, 5, 11));
    EXPECT_EQ(newest, at(2024, 3, 15, 14, 5, 11));
}

TEST_F(BusUnitJournalTest, ACancelAtAnyPhaseFailsTheReadAndClosesThePort)
{
    fill(BusJournalStore::Fire, 4);
    struct Case
    {
        const char* why;
        int k; // Cancel is pressed after the k-th exchange
        bool header;
        quint16 pointer; // what the header read gives
    };
    // A cancel after the fifth word, before the time read, still leaves the pointer 0; only a
    // cancel after the time read keeps 4. In the journal cases k counts from the read's own first
    // half, since progress is reset each case.
    const Case cases[] = {
        {"the first header word", 1, true, 0},      {"the last header word", 5, true, 0},
        {"the newest record's time", 6, true, 4},   {"the first half of the journal", 1, false, 0},
        {"the middle of the journal", 3, false, 0}, {"the last half of the journal", 8, false, 0},
    };
    for (const Case& c : cases) {
        cancel = false;
        progress = 0;
        // Raises the flag after the k-th exchange, so exactly k requests go out before the read
        // stops.
        onProgress = [&](int n) {
            if (n == c.k)
                cancel = true;
        };
        takeRequests();
        if (c.header) {
            quint16 pointer = 77;
            QDateTime newest;
            EXPECT_FALSE(reader->ReadFireHeader(pointer, newest, &cancel)) << c.why;
            EXPECT_EQ(pointer, c.pointer) << c.why;
        } else {
            TLog log("Журнал пожаров");
            EXPECT_FALSE(reader->ReadFireLog(&log, 4, &cancel, 4)) << c.why;
            // Nothing is decoded unless every half came.
            EXPECT_EQ(log.Count(), 0) << c.why;
        }
        EXPECT_EQ(takeRequests().size(), c.k) << c.why;
        EXPECT_FALSE(portOpen()) << c.why;
    }
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(BusUnitJournalTest, ADeviceFallingSilentOrGarblingMidReadFailsTheRead)
{
    fill(BusJournalStore::Fire, 4);
    struct Case
    {
        const char* fault;
        int after; // exchanges before the device goes wrong
        bool header;
        quint16 pointer;
        QString error;
    };
    const Case cases[] = {
        {"silent", 2, true, 0, "Прибор не отвечает"},
        {"silent", 5, true, 4, "Прибор не отвечает"},
        {"garbled", 3, true, 0, "Нарушение целостности данных при передаче"},
        {"silent", 3, false, 0, "Прибор не отвечает"},
        {"garbled", 7, false, 0, "Нарушение целостности данных при передаче"},
    };
    for (const Case& c : cases) {
        // Faults are reset each round, since the previous case left one set.
        sim.with([](Simulator& s) { s.faults() = devsim::Faults(); });
        errors.clear();
        progress = 0;
        // The fault is set once the given number of exchanges has passed, so the next exchange
        // goes wrong.
        onProgress = [&](int n) {
            if (n == c.after)
                sim.with([&](Simulator& s) { ASSERT_TRUE(s.faults().set(c.fault)); });
        };
        if (c.header) {
            quint16 pointer = 77;
            QDateTime newest;
            EXPECT_FALSE(reader->ReadFireHeader(pointer, newest, &cancel)) << c.fault << c.after;
            // A fault set after five exchanges fails the time read and still leaves the pointer 4;
            // the newest time stays invalid in every case.
            EXPECT_EQ(pointer, c.pointer) << c.fault << c.after;
            EXPECT_FALSE(newest.isValid()) << c.fault << c.after;
        } else {
            TLog log("Журнал пожаров");
            EXPECT_FALSE(reader->ReadFireLog(&log, 4, &cancel, 4)) << c.fault << c.after;
            EXPECT_EQ(log.Count(), 0) << c.fault << c.after;
        }
        // Each failure shows its error exactly once, through the line's error list.
        EXPECT_EQ(errors, QStringList{c.error}) << c.fault << c.after;
        EXPECT_FALSE(portOpen()) << c.fault << c.after;
    }
    onProgress = nullptr;
    sim.with([](Simulator& s) { s.faults() = devsim::Faults(); });

    // A pointer beyond the ring fails the journal read without a request.
    takeRequests();
    TLog log("Основной журнал");
    EXPECT_FALSE(reader->ReadMainLog(&log, 255, &cancel, 5));
    EXPECT_TRUE(takeRequests().isEmpty());
    EXPECT_EQ(log.Count(), 0);
}

// A half whose answer ends before the 4 bytes its length announces (the emulator's "Cut" fault)
// is no half: the read fails there and the records decoded before it stay; nothing of it is
// taken for a shorter record.
TEST_F(BusUnitJournalTest, AHalfCutShortEndsTheReadAndIsNotTaken)
{
    fill(BusJournalStore::Fire, 4);
    // Record 3's event half: 0x4005, sub 5 (its date-time half is sub 6).
    sim.with([](Simulator& s) { s.faults().cut.insert(quint32(0x4005) << 8 | 5); });
    TLog log("Журнал пожаров");
    EXPECT_FALSE(reader->ReadFireLog(&log, 4, &cancel, 4));
    // Reading goes down from record 4: record 4 is decoded, and the cut comes at record 3's event
    // half, after its date-time half has been read.
    EXPECT_EQ(written(log, start), QList<qint64>{4});
    // The cut adds no message to errors, unlike a silent or garbled answer.
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_FALSE(portOpen());
}
