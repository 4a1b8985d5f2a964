/*
 * Checks the emulated controller's fire and main journals, each a ring of 18000 16-byte records
 * with a 16-byte header. Reading a record takes two requests: a 6-byte selector written to object
 * 0x2623 sub 1 picks journal and number, and the next 16-byte read of sub 3 gives that record, or
 * erased bytes if none is held. Headers are read from object 0x2501, sub 3 for fire and sub 4 for
 * main. Records are placed with append(), with put() and setNewest(), or by loading an ini section
 * all or nothing. The Simulator answers a described device's journal objects from this store.
 */
#include "IniFile.h"
#include "JournalStore.h"
#include "TestSupport.h"

using devsim::JournalStore;

namespace {

QByteArray hex(const QByteArray& text)
{
    return QByteArray::fromHex(text);
}

// Hex text written in groups for reading; the blanks are dropped.
QByteArray H(const char* grouped)
{
    return QByteArray(grouped).replace(" ", "");
}

// The record a=3, b=1, code 01, details 05 02 00 00 00 00, 15 March 2024 14:05:09, worked out
// by hand: packed time 0x61EE3149 stored 49 31 EE 61; sum of bytes 1-14 = 0x01D5 stored D5 01.
const QByteArray kRecord = H("00030101050200000000 4931EE61 D501");

// Builds the 6-byte selector: prefix 00 10 10, the journal's enum value, then the record number
// high byte first, so 18001 gives 46 51.
QByteArray selector(int journal, int number)
{
    return hex("001010") + QByteArray(1, char(journal)) + QByteArray(1, char(number >> 8)) +
           QByteArray(1, char(number & 0xFF));
}

// Builds an in-memory ini from text so descriptions can be written inline.
IniFile ini(const QString& text)
{
    IniFile f;
    f.setText(text);
    return f;
}

} // namespace

TEST(JournalStore, RecordsAndHeadersHaveTheDeviceLayout)
{
    const QDateTime t(QDate(2024, 3, 15), QTime(14, 5, 9));
    // makeRecord takes the code, a, b, six detail bytes and the packed time, and lays them out as
    // 00, a, b, code, the details, the time, then the sum.
    EXPECT_EQ(
        JournalStore::makeRecord(0x01, 3, 1, {5, 2, 0, 0, 0, 0}, JournalStore::packDateTime(t))
            .toHex()
            .toUpper(),
        QByteArray(kRecord));

    JournalStore store;
    // An empty journal: no records, N = 1 (newest number 0), ring size 18000 = 0x4650.
    EXPECT_EQ(store.header(JournalStore::Fire).toHex().toUpper(),
              QByteArray(H("0000 0100 5046 0000000000000000 5146")));
    for (int i = 0; i < 3; ++i)
        store.append(JournalStore::Main, hex(kRecord));
    // 3 records, N = 4; sum 0x0003 + 0x0004 + 0x4650 = 0x4657.
    EXPECT_EQ(store.header(JournalStore::Main).toHex().toUpper(),
              QByteArray(H("0300 0400 5046 0000000000000000 5746")));
    // Appending to Main leaves Fire untouched, with its newest still 0.
    EXPECT_EQ(store.newest(JournalStore::Fire), 0);
}

TEST(JournalStore, SelectorChoosesTheRecordThatTheNextReadGives)
{
    JournalStore store;
    // An empty details list is accepted; this second record differs, so reading the wrong journal
    // would show.
    const QByteArray other = JournalStore::makeRecord(0x8A, 17, 0, {}, 0);
    // Records are put directly at number 2 of each journal, and Fire's newest is set apart from
    // them.
    store.put(JournalStore::Fire, 2, hex(kRecord));
    store.put(JournalStore::Main, 2, other);
    store.setNewest(JournalStore::Fire, 2);
    const QByteArray erased(16, char(0xFF));

    struct Case
    {
        int journal;
        int number;
        QByteArray expected;
    };
    // Fire 1 lies inside the ring but is not held, while 0, 65535 and 18001 fall outside 1 to
    // 18000. All of these read as erased rather than refused.
    const Case cases[] = {
        {JournalStore::Fire, 2, hex(kRecord)}, {JournalStore::Main, 2, other},
        {JournalStore::Fire, 1, erased},       {JournalStore::Fire, 0, erased},
        {JournalStore::Fire, 65535, erased},   {JournalStore::Main, 18001, erased},
    };
    for (const Case& c : cases) {
        // A selector write is answered with the selector itself, and the next read of sub 3
        // follows it.
        const auto w = store.answer(2, 0x2623, 1, 12, selector(c.journal, c.number));
        ASSERT_TRUE(w && !w->refused) << c.journal << " " << c.number;
        EXPECT_EQ(w->data, selector(c.journal, c.number));
        const auto r = store.answer(1, 0x2623, 3, 16, {});
        ASSERT_TRUE(r && !r->refused);
        EXPECT_EQ(r->data, c.expected) << c.journal << " " << c.number;
    }
    const auto fireHeader = store.answer(1, 0x2501, 3, 16, {});
    const auto mainHeader = store.answer(1, 0x2501, 4, 16, {});
    ASSERT_TRUE(fireHeader && mainHeader);
    EXPECT_EQ(fireHeader->data, store.header(JournalStore::Fire));
    EXPECT_EQ(mainHeader->data, store.header(JournalStore::Main));
}

TEST(JournalStore, RequestsOfOtherShapesAreRefusedAndOtherObjectsLeftAlone)
{
    JournalStore store;
    // With no selector written yet, a record read is refused rather than erased.
    EXPECT_TRUE(store.answer(1, 0x2623, 3, 16, {})->refused); // nothing selected yet
    struct Case
    {
        int command;
        quint16 index;
        quint8 sub;
        int length;
        QByteArray data;
        const char* why;
    };
    // Only a 6-byte write with prefix 00 10 10, the journal value of Fire or Main, and length 12
    // selects anything. The record and the headers are read-only.
    const Case cases[] = {
        {2, 0x2623, 1, 12, selector(3, 1), "journal number 3"},
        {2, 0x2623, 1, 12, selector(0, 1), "journal number 0"},
        {2, 0x2623, 1, 12, hex("0010100200"), "five bytes"},
        {2, 0x2623, 1, 12, hex("011010020001"), "another prefix"},
        {2, 0x2623, 1, 6, selector(2, 1), "a selector write with length 6"},
        {2, 0x2623, 1, 0, selector(2, 1), "a selector write with length 0"},
        {1, 0x2623, 1, 16, {}, "a read of the selector"},
        {2, 0x2623, 3, 16, hex(kRecord), "a write of the record"},
        {2, 0x2501, 3, 1, hex("00"), "a write of a header"},
    };
    for (const Case& c : cases) {
        const auto a = store.answer(c.command, c.index, c.sub, c.length, c.data);
        ASSERT_TRUE(a) << c.why;
        EXPECT_TRUE(a->refused) << c.why;
    }
    EXPECT_TRUE(store.answer(1, 0x2623, 3, 16, {})->refused); // refused writes selected nothing

    // Header and record reads give 16 bytes and nothing else: a read asking for another length
    // is refused, and a refused record read keeps the selection.
    store.append(JournalStore::Fire, hex(kRecord));
    // A valid selector for fire record 1 is written first, so the final 16-byte read shows that
    // the refused reads kept it.
    ASSERT_FALSE(store.answer(2, 0x2623, 1, 12, selector(2, 1))->refused);
    const int lengths[] = {0, 1, 15, 17, 32, 255};
    for (const int length : lengths) {
        EXPECT_TRUE(store.answer(1, 0x2501, 3, length, {})->refused) << length;
        EXPECT_TRUE(store.answer(1, 0x2501, 4, length, {})->refused) << length;
        EXPECT_TRUE(store.answer(1, 0x2623, 3, length, {})->refused) << length;
    }
    EXPECT_EQ(store.answer(1, 0x2623, 3, 16, {})->data, hex(kRecord));
    // Other subs of 0x2501 and 0x2623, and other objects, get no answer, which leaves them to the
    // device's own values.
    EXPECT_FALSE(store.answer(1, 0x2501, 1, 16, {}));
    EXPECT_FALSE(store.answer(1, 0x2623, 2, 16, {}));
    EXPECT_FALSE(store.answer(1, 0x2000, 3, 16, {}));
}

TEST(JournalStore, LoadsRecordsOldestFirstAndWrapsFromTheStart)
{
    JournalStore store;
    QString error;
    // FireStart=17999 puts four records at 17999, 18000, 1 and 2. Keys match in any letter case,
    // and the section is found although its name is given here in lower case.
    ASSERT_TRUE(store.load(ini("[Journal 01.00.00]\n"
                               "FireStart=17999\n"
                               "Fire=01 03 01 050200000000 2024-03-15 14:05:09\n"
                               "fire=0A 03 01 050000000000 4931EE61\n"
                               "FIRE=raw:00030101050200000000 4931EE61 0000\n"
                               "Fire=81 11 00 000000000000 2024-03-16 08:00:00\n"
                               "Main=02 16 02 010203040506 2023-12-31 23:59:59\n"),
                           "journal 01.00.00", &error))
        << error.toStdString();
    EXPECT_EQ(error, QString());
    EXPECT_EQ(store.count(JournalStore::Fire), 4);
    EXPECT_EQ(store.newest(JournalStore::Fire), 2); // 17999, 18000, 1, 2
    // The text form with a calendar date builds the same bytes as kRecord, sum included.
    EXPECT_EQ(store.record(JournalStore::Fire, 17999).toHex().toUpper(), QByteArray(kRecord));
    // The packed form gives the same time; the code changes the sum.
    EXPECT_EQ(store.record(JournalStore::Fire, 18000).mid(10, 4), hex("4931EE61"));
    EXPECT_EQ(store.record(JournalStore::Fire, 18000)[3], char(0x0A));
    // A raw record keeps its (wrong) sum.
    EXPECT_EQ(store.record(JournalStore::Fire, 1).mid(14), hex("0000"));
    EXPECT_EQ(store.record(JournalStore::Fire, 2)[1], char(0x11));
    // Main had no start key, so its single record is number 1.
    EXPECT_EQ(store.newest(JournalStore::Main), 1);
    EXPECT_EQ(store.record(JournalStore::Main, 1).mid(4, 6), hex("010203040506"));
}

TEST(JournalStore, ABadDescriptionLineLeavesTheJournalsAsTheyWere)
{
    const char* const bad[] = {
        "Fire=01 03 01 0502000000 2024-03-15 14:05:09",   // details too short
        "Fire=1 03 01 050200000000 2024-03-15 14:05:09",  // code of one digit
        "Fire=01 03 01 050200000000 2024-02-30 14:05:09", // no such date
        "Fire=01 03 01 050200000000 1999-12-31 14:05:09", // before 2000
        "Fire=01 03 01 050200000000 4931EE6",             // packed time of 7 digits
        "Fire=raw:0003010105020000000049",                // raw too short
        "Main=01 03 01 050200000000",                     // no time
        "Other=01 03 01 050200000000 4931EE61",           // unknown key
        "FireStart=0",
        "MainStart=18001",
        // A start for a journal without records would give a header with a newest record
        // while none is held.
        "FireStart=17999",
        "FireStart=1",
    };
    // Each case starts from one fire record. A failed load must give an error and leave both
    // journals as they were, not even keeping the valid Main line read before the bad one.
    for (const char* line : bad) {
        JournalStore store;
        store.append(JournalStore::Fire, hex(kRecord));
        QString error;
        EXPECT_FALSE(store.load(ini(QString("[J]\nMain=01 03 01 050200000000 4931EE61\n") + line),
                                "J", &error))
            << line;
        EXPECT_FALSE(error.isEmpty()) << line;
        EXPECT_EQ(store.count(JournalStore::Fire), 1) << line;
        EXPECT_EQ(store.count(JournalStore::Main), 0) << line;
    }
}

TEST(JournalStore, TheEmulatorPlaysTheJournalsOfADescribedController)
{
    devsim::Simulator sim;
    QString error;
    // A device section and a journal section with the same address make the simulator answer that
    // controller's journal objects from a JournalStore, and its other objects from the device's
    // values.
    ASSERT_TRUE(sim.load(ini("[Device 01.00.00]\n2000.00=01\n"
                             "[Journal 01.00.00]\n"
                             "Fire=01 03 01 050200000000 2024-03-15 14:05:09\n"),
                         &error))
        << error.toStdString();
    auto answer = [&](const QByteArray& line) {
        const auto out = sim.answerLine(line, devsim::Simulator::checksum(line));
        return out ? out->bytes : QByteArray();
    };
    auto frame = [](const QByteArray& text) {
        return "\x02" + text + devsim::Simulator::checksum(text) + "\x05";
    };
    // Header of the fire journal: one record, N = 2, sum 0x0001 + 0x0002 + 0x4650.
    EXPECT_EQ(answer("0101000025010310"),
              frame(H("01010000250103 10 0100 0200 5046 0000000000000000 5346")));
    // The selector write for fire record 1 is echoed with length 06 and the selector as data.
    EXPECT_EQ(answer("020100002623010C001010020001"), frame(H("02010000262301 06 001010020001")));
    // The following read of sub 3 returns the loaded record, byte for byte kRecord.
    EXPECT_EQ(answer("0101000026230310"), frame(QByteArray(H("01010000262303 10")) + kRecord));
    // The device's other objects still answer from its store.
    EXPECT_EQ(answer("0101000020000001"), frame(H("01010000200000 01 01")));

    // A section address not written as three two-digit groups fails. So does a journal for
    // 02.00.00, which has no device section here, and its error names that section.
    EXPECT_FALSE(sim.load(ini("[Journal 1.0]\nFire=01\n"), &error));
    EXPECT_FALSE(sim.load(ini("[Journal 02.00.00]\nFire=01\n"), &error));
    EXPECT_TRUE(error.contains("Journal 02.00.00")) << error.toStdString();
}
