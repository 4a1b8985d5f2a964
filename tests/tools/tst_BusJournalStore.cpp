/*
 * Checks the emulated bus unit's two journals as they are read over the bus: a fire ring of 508
 * records and a main ring of 254. Each 8-byte record is split into an event half and a date-time
 * half, and each half is answered as a 4-byte sub of a ring object. A header object holds five
 * 2-byte words per ring. answer() returns nothing for objects the store does not own and a refusal
 * for owned objects asked in the wrong shape. load() fills the rings from an ini section all or
 * nothing, and the Simulator answers a described unit's journal objects from this store.
 */
#include "BusJournalStore.h"
#include "IniFile.h"
#include "TestSupport.h"

using devsim::BusJournalStore;

namespace {

QByteArray hex(const QByteArray& text)
{
    return QByteArray::fromHex(text);
}

// Builds an in-memory ini from text, so each test can write its journal lines inline without
// files.
IniFile ini(const QString& text)
{
    IniFile f;
    f.setText(text);
    return f;
}

// The record b1 = 5, b2 = 2, b3 = 3, code 01, 15 March 2024 14:05:09 (packed 0x61EE3149, stored
// 49 31 EE 61), as its two halves.
const QByteArray kEvent = hex("05020301");
const QByteArray kTime = hex("4931EE61");

// Reads one sub with command 1 and expects the store to own the object and accept the request. On
// a missing answer it returns empty bytes, so the caller's EXPECT_EQ fails too instead of
// dereferencing nothing.
QByteArray read(BusJournalStore& store, quint16 index, int sub, int length)
{
    const auto a = store.answer(1, index, quint8(sub), length);
    EXPECT_TRUE(a && !a->refused) << std::hex << index << " " << sub;
    return a ? a->data : QByteArray();
}

} // namespace

TEST(BusJournalStore, RecordsStandAsTwoHalvesInTheRingsObjects)
{
    BusJournalStore store;
    const QDateTime t(QDate(2024, 3, 15), QTime(14, 5, 9));
    // makeRecord takes the code first but stores it last in the event half: code 01 with b1..b3 =
    // 5, 2, 3 gives 05 02 03 01, followed by the packed time.
    const QByteArray record =
        BusJournalStore::makeRecord(0x01, 5, 2, 3, devsim::JournalStore::packDateTime(t));
    EXPECT_EQ(record, kEvent + kTime);

    // Record n at object base + (n - 1) div 127, date-time half at sub 2 x ((n - 1) mod 127 + 1).
    struct Case
    {
        BusJournalStore::Journal journal;
        int number;
        quint16 index;
        int sub;
    };
    // Worked: fire record 382 gives 381 div 127 = 3, so object 0x4005 + 3 = 0x4008, and sub (381
    // mod 127 + 1) x 2 = 2. Main record 200 gives 199 div 127 = 1, so object 0x4009 + 1 = 0x400A,
    // and sub (72 + 1) x 2 = 146. The cases cover the first and last slot of each object and the
    // ends of both rings.
    const Case cases[] = {
        {BusJournalStore::Fire, 1, 0x4005, 2},     {BusJournalStore::Fire, 127, 0x4005, 254},
        {BusJournalStore::Fire, 128, 0x4006, 2},   {BusJournalStore::Fire, 382, 0x4008, 2},
        {BusJournalStore::Fire, 508, 0x4008, 254}, {BusJournalStore::Main, 1, 0x4009, 2},
        {BusJournalStore::Main, 200, 0x400A, 146}, {BusJournalStore::Main, 254, 0x400A, 254},
    };
    // Unwritten slots read as four 0xFF bytes, the size of one half.
    const QByteArray erased(4, char(0xFF));
    for (const Case& c : cases) {
        // A fresh store per case, so every slot except the one put here is empty.
        BusJournalStore s;
        s.ring(c.journal).put(c.number, record);
        EXPECT_EQ(read(s, c.index, c.sub, 4), kTime) << c.number;
        // The event half sits one sub below its date-time half, so sub - 1 must give the event
        // bytes.
        EXPECT_EQ(read(s, c.index, c.sub - 1, 4), kEvent) << c.number;
        // The slots around it hold nothing.
        if (c.sub < 254) {
            EXPECT_EQ(read(s, c.index, c.sub + 1, 4), erased) << c.number;
        }
        if (c.sub > 2) {
            EXPECT_EQ(read(s, c.index, c.sub - 2, 4), erased) << c.number;
        }
    }
    // Numbers outside the ring are not stored.
    store.ring(BusJournalStore::Main).put(255, record);
    store.ring(BusJournalStore::Fire).put(0, record);
    EXPECT_EQ(store.ring(BusJournalStore::Main).count(), 0);
    EXPECT_EQ(store.ring(BusJournalStore::Fire).count(), 0);
}

TEST(BusJournalStore, HeadersHoldThePointerWordAndTheCheckOfTheLowBytes)
{
    BusJournalStore store;
    // Empty: N = 1, none held, 508 records = 0x01FC, 0; check 1 + 0 + 0xFC + 0 = 0xFD.
    const QByteArray emptyFire[] = {hex("0100"), hex("0000"), hex("FC01"), hex("0000"),
                                    hex("FD00")};
    // Header sub w of object 0x4004 is word w of the fire ring for w = 1 to 5, and of the main
    // ring for subs 6 to 10. Words are little-endian, so 0x01FC reads FC 01.
    for (int w = 1; w <= 5; ++w)
        EXPECT_EQ(read(store, 0x4004, w, 2), emptyFire[w - 1]) << w;
    // 259 appends into 254 slots wrap once: the last 5 overwrite numbers 1 to 5, so the newest is
    // 5 and N is newest + 1 = 6.
    for (int i = 0; i < 254 + 5; ++i)
        store.ring(BusJournalStore::Main).append(BusJournalStore::makeRecord(1, 5, 2, 3, 0));
    // The main ring has wrapped: newest 5, N = 6, 254 held, 254 = 0x00FE; check 6 + 0xFE + 0xFE.
    const QByteArray fullMain[] = {hex("0600"), hex("FE00"), hex("FE00"), hex("0000"), hex("0200")};
    // The check keeps only the low byte of the sum: 6 + 0xFE + 0xFE = 0x202, stored as 02 00.
    for (int w = 1; w <= 5; ++w)
        EXPECT_EQ(read(store, 0x4004, 5 + w, 2), fullMain[w - 1]) << w;
    EXPECT_EQ(store.ring(BusJournalStore::Main).newest(), 5);
}

TEST(BusJournalStore, RequestsOfOtherShapesAreRefusedAndOtherObjectsLeftAlone)
{
    BusJournalStore store;
    struct Case
    {
        int command;
        quint16 index;
        int sub;
        int length;
        const char* why;
    };
    // Each case names an owned object asked with the wrong command, length or sub. Header words
    // take only 2-byte reads of subs 1 to 10, halves take only 4-byte reads of subs 1 to 254, and
    // neither takes writes.
    const Case cases[] = {
        {1, 0x4004, 1, 4, "a header word read of 4 bytes"},
        {1, 0x4004, 6, 1, "a header word read of 1 byte"},
        {1, 0x4004, 0, 2, "header sub 0"},
        {1, 0x4004, 11, 2, "header sub 11"},
        {2, 0x4004, 1, 2, "a header write"},
        {1, 0x4005, 2, 2, "a half read of 2 bytes"},
        {1, 0x400A, 1, 8, "a half read of 8 bytes"},
        {1, 0x4005, 255, 4, "sub 255 is outside the ring"},
        {1, 0x4008, 0, 4, "sub 0 is outside the ring"},
        {2, 0x4009, 2, 4, "a half write"},
    };
    for (const Case& c : cases) {
        const auto a = store.answer(c.command, c.index, quint8(c.sub), c.length);
        // ASSERT stops here on a missing answer, since a->refused would dereference an empty
        // result.
        ASSERT_TRUE(a) << c.why;
        EXPECT_TRUE(a->refused) << c.why;
    }
    // Objects just outside 0x4004..0x400A, and 0x2501, get no answer at all; that leaves them to
    // the device's own values, as the emulator test shows.
    EXPECT_FALSE(store.answer(1, 0x4003, 1, 2));
    EXPECT_FALSE(store.answer(1, 0x400B, 2, 4));
    EXPECT_FALSE(store.answer(1, 0x2501, 3, 16));
}

TEST(BusJournalStore, LoadsRecordsOldestFirstAndWrapsFromTheStart)
{
    BusJournalStore store;
    QString error;
    // Keys match in any letter case. A text line gives code, b1, b2, b3 and a time, written either
    // as a calendar date and time or as 8 packed hex digits. A raw: line gives all 8 bytes in
    // stored order.
    ASSERT_TRUE(store.load(ini("[J]\n"
                               "MainStart=253\n"
                               "Main=01 05 02 03 2024-03-15 14:05:09\n"
                               "main=0A 00 FE 07 4931EE61\n"
                               "MAIN=raw:81 00 FD 0C 4931EE61\n"
                               "Fire=05 81 00 02 2024-03-16 08:00:00\n"),
                           "J", &error))
        << error.toStdString();
    EXPECT_EQ(store.ring(BusJournalStore::Main).count(), 3);
    EXPECT_EQ(store.ring(BusJournalStore::Main).newest(), 1); // 253, 254, 1
    // MainStart=253 puts record 253 in object 0x4009 + 252 div 127 = 0x400A, with its date-time at
    // sub (252 mod 127 + 1) x 2 = 252 and its event at 251. The third record wraps to number 1, in
    // object 0x4009.
    EXPECT_EQ(read(store, 0x400A, 251, 4), kEvent);
    EXPECT_EQ(read(store, 0x400A, 252, 4), kTime);
    // The text record 0A 00 FE 07 is stored with its code last, as 00 FE 07 0A.
    EXPECT_EQ(read(store, 0x400A, 253, 4), hex("00FE070A"));
    EXPECT_EQ(read(store, 0x400A, 254, 4), kTime);
    // The raw record keeps its bytes as written.
    EXPECT_EQ(read(store, 0x4009, 1, 4), hex("8100FD0C"));
    EXPECT_EQ(store.ring(BusJournalStore::Fire).newest(), 1);
    EXPECT_EQ(read(store, 0x4005, 1, 4), hex("81000205"));

    const char* const bad[] = {
        "Fire=01 05 02 2024-03-15 14:05:09",    // no b3
        "Fire=1 05 02 03 2024-03-15 14:05:09",  // code of one digit
        "Fire=01 05 02 03 2024-02-30 14:05:09", // no such date
        "Fire=01 05 02 03 4931EE6",             // packed time of 7 digits
        "Fire=raw:050203014931EE",              // raw too short
        "Other=01 05 02 03 4931EE61",           // unknown key
        "FireStart=509",                        // beyond the fire ring
        "MainStart=255",                        // beyond the main ring
        "MainStart=0",
        "FireStart=2", // a start without records
    };
    // Each case starts from one fire record. A failed load must set an error and change neither
    // ring, not even by the valid Main line read before the bad one.
    for (const char* line : bad) {
        BusJournalStore s;
        s.ring(BusJournalStore::Fire).append(kEvent + kTime);
        EXPECT_FALSE(s.load(ini(QString("[J]\nMain=01 05 02 03 4931EE61\n") + line), "J", &error))
            << line;
        EXPECT_FALSE(error.isEmpty()) << line;
        EXPECT_EQ(s.ring(BusJournalStore::Fire).count(), 1) << line;
        EXPECT_EQ(s.ring(BusJournalStore::Main).count(), 0) << line;
    }
}

TEST(BusJournalStore, TheEmulatorPlaysTheJournalsOfADescribedBusUnit)
{
    // A device section and a journal section with the same address make the simulator answer that
    // unit's journal objects from a BusJournalStore, and its other objects from the device's
    // values.
    devsim::Simulator sim;
    QString error;
    ASSERT_TRUE(sim.load(ini("[Device 01.01.80]\n2000.00=02\n"
                             "[Journal 01.01.80]\n"
                             "Fire=01 05 02 03 2024-03-15 14:05:09\n"),
                         &error))
        << error.toStdString();
    // answerLine takes the request text and its checksum; an absent answer becomes empty bytes, so
    // the comparison fails visibly.
    auto answer = [&](const QByteArray& line) {
        const auto out = sim.answerLine(line, devsim::Simulator::checksum(line));
        return out ? out->bytes : QByteArray();
    };
    // An answer frame is 0x02, the text, its checksum and 0x05. The text repeats the request and
    // appends the data.
    auto frame = [](const QByteArray& text) {
        return "\x02" + text + devsim::Simulator::checksum(text) + "\x05";
    };
    // One fire record makes N = 2, so header word 1 reads 02 00; sub 2 of 0x4005 then gives the
    // date-time half and sub 1 the event half.
    EXPECT_EQ(answer("0101018040040102"), frame("0101018040040102"
                                                "0200"));
    EXPECT_EQ(answer("0101018040050204"), frame("0101018040050204"
                                                "4931EE61"));
    EXPECT_EQ(answer("0101018040050104"), frame("0101018040050104"
                                                "05020301"));
    // The device's other objects still answer from its store.
    EXPECT_EQ(answer("0101018020000001"), frame("0101018020000001"
                                                "02"));

    // The demo installation's bus unit has journals.
    devsim::Simulator demo;
    // The installation named by NODI_DEMO_INSTALLATION is loaded whole, so every device and
    // journal in it must parse.
    ASSERT_TRUE(demo.load(IniFile(QStringLiteral(NODI_DEMO_INSTALLATION)), &error))
        << error.toStdString();
    auto demoAnswer = [&](const QByteArray& line) {
        const auto out = demo.answerLine(line, devsim::Simulator::checksum(line));
        return out ? out->bytes : QByteArray();
    };
    EXPECT_EQ(demoAnswer("0101018040040602"), frame("0101018040040602"
                                                    "0400")); // three main records: N = 4
    // Its data sheet's fourth formula stands in the header's object too: a piece of 4 bytes is
    // the formula's ("Ложь" and the end mark), and writing it leaves the header as it was.
    EXPECT_EQ(demoAnswer("0101018040040104"), frame("0101018040040104"
                                                    "0046FFFF"));
    // A write that is taken is answered with the request alone, with no data.
    EXPECT_EQ(demoAnswer("020101804004010400460000"), frame("020101804004010400460000"));
    EXPECT_EQ(demoAnswer("0101018040040104"), frame("0101018040040104"
                                                    "00460000"));
    EXPECT_EQ(demoAnswer("0101018040040102"), frame("0101018040040102"
                                                    "0300")); // two fire records: N = 3
    EXPECT_EQ(demoAnswer("0101018040040602"), frame("0101018040040602"
                                                    "0400"));
    // Without such an object, a request of another shape is still refused.
    EXPECT_EQ(answer("0101018040040104"), frame("0101018040040100"));
    EXPECT_EQ(answer("0201018040040102FFFF"), frame("0201018040040100"));
}
