/*
 * Tests the reader for the second controller journal layout at two levels. The decoding helpers
 * are called directly on hex strings: record splitting, object texts, selector lines, sums and
 * read counts. The header and journal reads run over a serial line against the device emulator.
 * The fixture loads journals into the emulator's store, runs one read, then checks the request
 * lines the emulator received, the progress count, the collected errors and that the port was left
 * closed. Header reads yield the pointer to the newest record, and journal reads walk down the
 * ring from that pointer.
 */
#include "IniFile.h"
#include "InstalledLog.h"
#include "JournalLineTest.h"
#include "JournalStore.h"
#include "untLog.h"
#include "untLogReaderType2.h"
#include "untProcessCtrl.h"

#include <functional>
#include <limits>
#include <memory>

using namespace nodilog;

using devsim::Address;
using devsim::DevSim;
using devsim::JournalStore;
using devsim::Simulator;
using testsupport::dataFile;

// gtest looks up PrintTo by argument-dependent lookup, so it has to sit in Qt's namespace for a
// failed QDateTime comparison to print an ISO date instead of raw bytes.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QDateTime& t, std::ostream* os)
{
    *os << t.toString(Qt::ISODate).toStdString();
}
QT_END_NAMESPACE

namespace {

// Every expected time is built in UTC, so comparisons with decoded times do not depend on the
// machine's time zone.
QDateTime at(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

// Bytes 1-14 of a record as hex, with its correct sum (the sum of the bytes, little-endian).
QString withSum(const QString& bytes14)
{
    const QByteArray b = QByteArray::fromHex(bytes14.toLatin1());
    // An int cannot overflow here: 14 bytes of at most 255 add up to at most 3570.
    int sum = 0;
    for (const char c : b)
        sum += quint8(c);
    // The low byte of the sum comes first. For example, "0001" sums to 1 and becomes "0001" +
    // "0100"; hex letters are upper-cased to match the reader's output.
    return bytes14 + QStringLiteral("%1%2")
                         .arg(sum & 0xFF, 2, 16, QLatin1Char('0'))
                         .arg((sum >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
                         .toUpper();
}

// An object text as the controller's reader shows it: the body padded to 55 characters, then the
// details in brackets.
QString shown(const QString& prefix, const QString& body, const QString& spreadDetails)
{
    // A body longer than 55 characters would make the QString size negative, so it is flagged here
    // instead of building a wrong expectation.
    EXPECT_LE(body.size(), 55);
    return prefix + body + QString(55 - body.size(), QLatin1Char(' ')) + "(" + spreadDetails + ")";
}

std::unique_ptr<TLogReaderType2> controllerReader(TDataTransfer* transfer = nullptr)
{
    // The transfer stays null for tests that only decode strings and never reach the line.
    return std::make_unique<TLogReaderType2>(transfer, installedLogFile("EventsType2.ini"));
}

} // namespace

TEST(ControllerRecords, DecodeRecordCutsThePartsChecksThemAndFillsWhatIsMissing)
{
    // One reader serves all cases, so decoding must not depend on earlier calls.
    const auto reader = controllerReader();
    const QString time = "4931EE61";
    const QDateTime when = reader->DecodeDateTime(time);
    // The time that a missing or erased time field ("FFFFFFFF") decodes to; the cases below rely
    // on it to show that missing parts are filled with F's.
    const QDateTime allOnes = at(2000, 12, 31, 23, 59, 59);
    struct Case
    {
        const char* why;
        QString data;
        bool invalid;
        // AddressHex is characters 2-5 of the record, CodeHex is characters 6-7 and TimeHex is
        // characters 20-27, as the sound record shows ("00 0301 01 050200000000 time sum").
        QString address, code, timeHex;
        QDateTime dateTime;
        QString eventText; // empty: no description
        bool objectText;   // the object text is not empty
    };
    // The record is 32 hex characters: byte 1, two address bytes, the code, six detail bytes, four
    // time bytes and the two-byte sum. Shorter input still yields an event, with the missing parts
    // as F's, and is always marked invalid.
    const Case cases[] = {
        {"a sound record", withSum("00030101050200000000" + time), false, "0301", "01", time, when,
         "ПОЖАР", true},
        {"the last object class", withSum("00440A8A050200000000" + time), false, "440A", "8A", time,
         when, "Восстановление: обрыв", true},
        {"characters after the record are not read", withSum("00030101050200000000" + time) + "77",
         false, "0301", "01", time, when, "ПОЖАР", true},
        {"byte 1 counts in the sum", withSum("05030101050200000000" + time), false, "0301", "01",
         time, when, "ПОЖАР", true},
        {"a wrong sum", "00030101050200000000" + time + "D601", true, "0301", "01", time, when,
         "ПОЖАР", true},
        {"a sum that is no hex number", "00030101050200000000" + time + "D5G1", true, "0301", "01",
         time, when, "ПОЖАР", true},
        {"a code without description", withSum("00030107050200000000" + time), true, "0301", "07",
         time, when, "", true},
        {"a code in lower case matches no description", withSum("0003010a050200000000" + time),
         true, "0301", "0a", time, when, "", true},
        {"object class 0", withSum("00000101050200000000" + time), true, "0001", "01", time, when,
         "ПОЖАР", false},
        {"object class 69", withSum("00450101050200000000" + time), true, "4501", "01", time, when,
         "ПОЖАР", false},
        {"an erased record", QString(32, 'F'), true, "FFFF", "FF", "FFFFFFFF", allOnes, "", false},
        {"20 characters: no date-time, no sum", "00030101050200000000", true, "0301", "01",
         "FFFFFFFF", allOnes, "ПОЖАР", true},
        {"30 characters: no sum", "00030101050200000000" + time + "D5", true, "0301", "01", time,
         when, "ПОЖАР", true},
        {"7 characters: no code", "0003010", true, "0301", "FF", "FFFFFFFF", allOnes, "", true},
        {"empty", "", true, "FFFF", "FF", "FFFFFFFF", allOnes, "", false},
    };
    for (const Case& c : cases) {
        // DecodeRecord is expected never to return null, even for empty input; the ASSERT guards
        // the dereferences below.
        const std::unique_ptr<TLogEvent> e = reader->DecodeRecord(c.data);
        ASSERT_TRUE(e) << c.why;
        EXPECT_EQ(e->Invalid, c.invalid) << c.why;
        EXPECT_EQ(e->AddressHex, c.address) << c.why;
        EXPECT_EQ(e->CodeHex, c.code) << c.why;
        EXPECT_EQ(e->TimeHex, c.timeHex) << c.why;
        EXPECT_EQ(e->DateTime, c.dateTime) << c.why;
        // Event is null when the code has no description, so its text is compared as empty.
        EXPECT_EQ(e->Event ? e->Event->Text : QString(), c.eventText) << c.why;
        EXPECT_EQ(!e->ObjectText.isEmpty(), c.objectText) << c.why;
    }

    // The object text comes from the record's parts; a missing part is all "F"s.
    EXPECT_EQ(reader->DecodeRecord(withSum("00030101050200000000" + time))->ObjectText,
              shown("БША:3 ", " ИПТ  5", "05 02 00 00 00 00"));
    // With only seven characters, the detail bytes are all F's, which gives the unknown-kind text
    // and "FF" details.
    EXPECT_EQ(reader->DecodeRecord("0003010")->ObjectText,
              shown("БША:3 ", "неопределено", "FF FF FF FF FF FF"));
}

// The first address byte is the object class and picks the prefix, shown in decimal: "03" gives
// "БША:3 " and "10" gives 16. The code decides whether the device number is named, and x3 picks
// fixed texts.
TEST(ControllerRecords, ObjectTextNamesThePartOfTheInstallation)
{
    const auto reader = controllerReader();
    struct Case
    {
        const char* a;
        const char* b;
        // The six detail bytes as 12 hex characters; the reader shows them spread as
        // space-separated pairs.
        const char* details; // x0 .. x5
        const char* code;
        QString expected;
    };
    // Classes outside 1 to 68 give an empty text; the cases show 0x45 (69), 0 and 0xFF.
    const Case cases[] = {
        // Devices of a loop (x3 = 0): kind by x0 and x1, address x0, number x2.
        {"03", "01", "050200000000", "01", shown("БША:3 ", " ИПТ  5", "05 02 00 00 00 00")},
        {"03", "01", "050000000000", "01", shown("БША:3 ", " Изв. 5", "05 00 00 00 00 00")},
        {"03", "01", "050100000000", "01", shown("БША:3 ", " ИПД  5", "05 01 00 00 00 00")},
        {"03", "01", "7F0300000000", "01", shown("БША:3 ", " ИПР  127", "7F 03 00 00 00 00")},
        {"03", "01", "050700000000", "01", shown("БША:3 ", "      5", "05 07 00 00 00 00")},
        {"03", "01", "050204000000", "01", shown("БША:3 ", " ИПТ  5 № 4", "05 02 04 00 00 00")},
        {"03", "01", "000000000000", "01", shown("БША:3 ", " Изв. ", "00 00 00 00 00 00")},
        // Fault and restore codes name the address only, without the number.
        {"03", "01", "050204000000", "0A", shown("БША:3 ", " 5", "05 02 04 00 00 00")},
        {"03", "01", "050200000000", "15", shown("БША:3 ", " 5", "05 02 00 00 00 00")},
        {"03", "01", "050200000000", "16", shown("БША:3 ", " ИПТ  5", "05 02 00 00 00 00")},
        {"03", "01", "050200000000", "20", shown("БША:3 ", " 5", "05 02 00 00 00 00")},
        {"03", "01", "050200000000", "8A", shown("БША:3 ", " 5", "05 02 00 00 00 00")},
        {"03", "01", "050200000000", "95", shown("БША:3 ", " 5", "05 02 00 00 00 00")},
        {"03", "01", "050200000000", "A0", shown("БША:3 ", " 5", "05 02 00 00 00 00")},
        {"03", "01", "050200000000", "A1", shown("БША:3 ", " ИПТ  5", "05 02 00 00 00 00")},
        // Input/output units by x0 from 129 to 227.
        {"03", "01", "810000000000", "01", shown("БША:3 ", " БВВ  129", "81 00 00 00 00 00")},
        {"03", "01", "810100000000", "01", shown("БША:3 ", " БВВ  129", "81 01 00 00 00 00")},
        {"03", "01", "E30200000000", "01", shown("БША:3 ", " БВВП 227", "E3 02 00 00 00 00")},
        {"03", "01", "A00306000000", "0A", shown("БША:3 ", " БСП  160 № 6", "A0 03 06 00 00 00")},
        {"03", "01", "800000000000", "01", shown("БША:3 ", "      128", "80 00 00 00 00 00")},
        {"03", "01", "E40000000000", "01", shown("БША:3 ", "      228", "E4 00 00 00 00 00")},
        // Other object classes.
        {"10", "02", "050200000000", "01", shown("БША:16 тип:2;", " ИПТ  5", "05 02 00 00 00 00")},
        {"12", "01", "050204000000", "01",
         shown("Выносной АСК:18;", "  5 № 4", "05 02 04 00 00 00")},
        {"13", "01", "050200000000", "0A", shown("Выносной АСК:19;", "  5", "05 02 00 00 00 00")},
        {"14", "01", "050200000000", "01", shown("АСКПТ:20;", "  5", "05 02 00 00 00 00")},
        {"15", "01", "000000000000", "01", shown("АСКПТ:21;", "  ", "00 00 00 00 00 00")},
        {"16", "01", "050200000000", "01", shown("ИТ:22;", "  5", "05 02 00 00 00 00")},
        {"26", "01", "050200000000", "01", shown("ИТ:38;", "  5", "05 02 00 00 00 00")},
        {"27", "01", "050200000000", "01", shown("БКИ:39;", "  5", "05 02 00 00 00 00")},
        {"44", "01", "050200000000", "01", shown("БКИ:68;", "  5", "05 02 00 00 00 00")},
        {"45", "01", "050200000000", "01", ""},
        {"00", "01", "050200000000", "01", ""},
        {"FF", "01", "050200000000", "01", ""},
        // Fixed texts of the device part by x3.
        {"03", "01", "000000010000", "0C", shown("БША:3 ", "Связь в ШС", "00 00 00 01 00 00")},
        {"03", "01", "000000080000", "0C",
         shown("БША:3 ", "ДВОЙНОЙ ZIRUV БША", "00 00 00 08 00 00")},
        {"03", "01", "0000000C0000", "0C",
         shown("БША:3 ", "ДВОЙНОЙ ZIRUV ИЗВЕЩАТЕЛЕЙ в ШС", "00 00 00 0C 00 00")},
        {"03", "01", "000000120000", "0C",
         shown("БША:3 ", "ВХОД Х3 ШС извещателя", "00 00 00 12 00 00")},
        {"03", "01", "0000001A0000", "0C", shown("БША:3 ", "ВХОД  ШС БВВ", "00 00 00 1A 00 00")},
        {"03", "01", "0000001F0000", "0C", shown("БША:3 ", "ШЛЕЙФА у БВВ", "00 00 00 1F 00 00")},
        {"27", "01", "000000200000", "0C", shown("БКИ:39;", "неопределено", "00 00 00 20 00 00")},
        // The system part (object class 17) by x3.
        {"11", "01", "000000000000", "30", shown("АСК 17-", "..", "00 00 00 00 00 00")},
        {"11", "01", "070000000000", "30", shown("АСК 17-", "7", "07 00 00 00 00 00")},
        {"11", "01", "000000010000", "30",
         shown("АСК 17-", "Ключ ЗВУК(вход БВС)", "00 00 00 01 00 00")},
        {"11", "01", "000000080000", "30",
         shown("АСК 17-", "Установки системы не верны", "00 00 00 08 00 00")},
        {"11", "01", "020300090000", "30",
         shown("АСК 17-", "Выход из меню по таймеру пользователя 3 уровень 2",
               "02 03 00 09 00 00")},
        {"11", "01", "0201000A0000", "30",
         shown("АСК 17-", "Вход Пользователя1 уровень 2", "02 01 00 0A 00 00")},
        {"11", "01", "0000000B0000", "30",
         shown("АСК 17-", "Неверный пароль", "00 00 00 0B 00 00")},
        {"11", "05", "020C000C0000", "30",
         shown("АСК 17-", "Выход пользователя12 уровень 2", "02 0C 00 0C 00 00")},
        {"11", "01", "0000000F0000", "30", shown("АСК 17-", "АСК - ПОЖАР", "00 00 00 0F 00 00")},
        {"11", "01", "0000001C0000", "30", shown("АСК 17-", "Кл. ОХРАНА", "00 00 00 1C 00 00")},
        {"11", "01", "0000001D0000", "30", shown("АСК 17-", "Коммуникатор", "00 00 00 1D 00 00")},
        {"11", "01", "0000001E0000", "30", shown("АСК 17-", "неопределено", "00 00 00 1E 00 00")},
    };
    // The four inputs are echoed on failure because the cases carry no description.
    for (const Case& c : cases)
        EXPECT_EQ(reader->ObjectText(c.a, c.b, c.details, c.code), c.expected)
            << c.a << " " << c.b << " " << c.details << " " << c.code;
}

// SelectRecordData writes the journal number and the record number as four hex digits: 300 is
// "012C" and 18000 is "4650".
TEST(ControllerRecords, SelectorAndSums)
{
    struct Select
    {
        int journal, record;
        QString data;
    };
    const Select selects[] = {
        {2, 300, "00101002012C"},
        {1, 18000, "0010100146 50"},
        {2, 1, "001010020001"},
        {2, 65535, "00101002FFFF"},
    };
    // The space in one expected string only helps reading and is removed before the comparison.
    for (const Select& s : selects)
        EXPECT_EQ(TLogReaderType2::SelectRecordData(s.journal, s.record),
                  QString(s.data).remove(' '));

    struct Sum
    {
        QString hex;
        quint16 header, record;
    };
    // HeaderSum adds little-endian 16-bit words and RecordSum adds bytes. "0001" is the word
    // 0x0100 but the byte sum 1. Fourteen 0xFF bytes make 7 words of 0xFFFF, which wrap in
    // quint16, against a byte sum of 3570.
    const Sum sums[] = {
        {"0100020003000400050006000700", 28, 28},
        {"0001", 0x0100, 1},
        {QString(28, 'F'), quint16(7 * 0xFFFF), 14 * 0xFF},
        {"ffff", 0xFFFF, 0x1FE},
        {"", 0, 0},
        // A piece that is no hex number spoils the sum.
        {"01000G00", 0, 0},
    };
    // Lower-case hex ("ffff") is accepted by both sums, while a single piece that is no hex number
    // makes both return 0.
    for (const Sum& s : sums) {
        EXPECT_EQ(TLogReaderType2::HeaderSum(s.hex), s.header) << s.hex.toStdString();
        EXPECT_EQ(TLogReaderType2::RecordSum(s.hex), s.record) << s.hex.toStdString();
    }

    EXPECT_EQ(TLogReaderType2::HexToInt("2501"), 0x2501);
    EXPECT_EQ(TLogReaderType2::HexToInt("aB"), 0xAB);
    // An empty string gives 0 instead of failing.
    EXPECT_EQ(TLogReaderType2::HexToInt(""), 0);
}

// These calls bypass ObjectText, so details in shapes the record layout never produces reach the
// lookup tables.
TEST(ControllerRecords, DetailValuesOutsideTheTablesGiveTheTextOfAnUnknownKind)
{
    // Details that were not spread, or pieces longer than a byte, give values the tables do not
    // hold, negative ones among them (the digits wrap round 32 bits).
    struct Case
    {
        // The code passed is "30" for the system text and "01" for a device, matching codes used
        // in the ObjectText table.
        bool system; // SystemText, else DeviceText of object class 3
        const char* details;
        QString body;
    };
    // An unspread string is read as one value. "000000010000" is 0x10000, so the system text shows
    // 65536. "100000000" wraps round 32 bits to 0. "FFFFFFFFFFFF" keeps 0xFFFFFFFF, which shows as
    // -1.
    const Case cases[] = {
        {false, "00 00 00 FFFFFFFF 00 00", "неопределено"},
        {false, "00 00 00 80000000 00 00", "неопределено"},
        {false, "00 00 00 100000000 00 00", " Изв. "}, // wraps round to x3 = 0
        {false, "05 FFFFFFFF 00 00 00 00", "      5"},
        {false, "81 FFFFFFFF 00 00 00 00", "      129"},
        {false, "FFFFFFFFFFFF", " Изв. -1"},
        {true, "00 00 00 FFFFFFFF 00 00", "неопределено"},
        {true, "00 00 00 80000000 00 00", "неопределено"},
        {true, "00 00 00 1E 00 00", "неопределено"},
        {true, "000000010000", "65536"},
    };
    for (const Case& c : cases) {
        // DeviceText is given object class 3, so its texts are compared without the class prefix:
        // shown() is called with an empty prefix.
        const QString got = c.system ? TLogReaderType2::SystemText(c.details, "30")
                                     : TLogReaderType2::DeviceText(c.details, "01", 3);
        EXPECT_EQ(got, shown("", c.body, c.details)) << c.system << " " << c.details;
    }
}

// RecordsToRead clamps the requested count into 0 to Capacity. With Capacity 18000, 18001 and
// INT_MAX give 18000, and -1 gives 0.
TEST(ControllerRecords, AReadNeverAsksForMoreRecordsThanTheRingHolds)
{
    // Reading a whole ring through the emulator takes too long for a test, so the figure the
    // journal read loops over is checked here.
    struct Case
    {
        int count, expected;
    };
    const Case cases[] = {
        {5, 5},
        {0, 0},
        {17999, 17999},
        {18000, 18000},
        {18001, 18000},
        {65535, 18000},
        {std::numeric_limits<int>::max(), 18000},
        {-1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TLogReaderType2::RecordsToRead(c.count, TLogReaderType2::Capacity), c.expected)
            << c.count;
}

namespace {

// Answers a header read itself when told to.
class ControllerRequestLog : public RequestLog
{
public:
    // Set from inside sim.with so that the emulator's thread sees it. When it is empty, header
    // reads are left to the emulator.
    std::optional<devsim::Reply> header;

protected:
    // Only header reads are overridden; any other request returns nullopt.
    std::optional<devsim::Reply> answerFirst(const devsim::Request& request) override
    {
        if (request.index == JournalStore::HeaderIndex && header)
            return *header;
        return std::nullopt;
    }
};

// A header as a controller stores it, with N in bytes 3-4 and a sum that may be spoilt.
QByteArray header(quint16 n, int sumDelta = 0)
{
    // Byte 0 is 3, bytes 2-3 hold N little-endian and bytes 4-5 hold 18000. The sum over the first
    // 14 bytes goes into bytes 14-15.
    QByteArray h(16, char(0));
    h[0] = char(3);
    h[2] = char(n & 0xFF);
    h[3] = char(n >> 8);
    h[4] = char(18000 & 0xFF);
    h[5] = char(18000 >> 8);
    // sumDelta spoils the stored sum by that amount, so a delta of 1 gives a header whose sum
    // check fails while its N stays readable.
    const quint16 sum = quint16(JournalStore::headerSum(h.left(14)) + sumDelta);
    h[14] = char(sum & 0xFF);
    h[15] = char(sum >> 8);
    return h;
}

// The controller's reader over a real serial port to the emulator on a pseudo-terminal, with
// controller 1's journals.
class ControllerJournalTest : public JournalLineTest<ControllerRequestLog, devsim::JournalHandler>
{
protected:
    void SetUp() override
    {
        // Controller 1's emulator answers the header and record indices; other requests go
        // unanswered by the journal handler.
        startLine(Address{1, 0, 0}, {JournalStore::HeaderIndex, JournalStore::RecordIndex});
        // The reader is made per test on the fixture's transfer, so the serial line is in place
        // first.
        reader = controllerReader(transfer.get());
    }

    // The selector writes among those requests, as (journal, record number) in hex.
    QStringList takeSelected()
    {
        QStringList selected;
        // Only selector writes match the prefix. In "020100002623010C001010020002", character 23
        // is the journal digit "2" and characters 24 onward are the record "0002", giving
        // "2:0002".
        for (const QString& line : takeRequests())
            if (line.startsWith("020100002623010C001010"))
                selected << line.mid(23, 1) + ":" + line.mid(24);
        return selected;
    }

    std::unique_ptr<TLogReaderType2> reader;
};

// Codes in the log's order, so tests see the order in which records were stored.
QStringList codes(const TLog& log)
{
    QStringList c;
    for (int i = 0; i < log.Count(); ++i)
        c << log.Item(i)->CodeHex;
    return c;
}

} // namespace

// The reader sets the pointer to N - 1, wrapping in 16 bits, so N = 0 gives 65535. A pointer of 0
// means the journal is empty, and then no record is selected and the time stays invalid. Otherwise
// the newest record is selected and read for its time.
TEST_F(ControllerJournalTest, HeaderReadsGiveTheNewestRecordAndItsTime)
{
    const QDateTime newest = at(2024, 3, 16, 8, 0, 0);
    const QDateTime erased = at(2000, 12, 31, 23, 59, 59);
    struct Case
    {
        const char* why;
        QString journals;
        std::optional<devsim::Reply> header; // a header other than the journals' own
        bool fire;
        bool ok;
        quint16 pointer;
        QDateTime newest;
        QStringList selected;
    };
    // Fire headers select journal 2 and main headers journal 1, as the selected lines show.
    const Case cases[] = {
        {"an empty journal asks for no record", "", {}, true, true, 0, {}, {}},
        {"a few records",
         "Fire=01 03 01 050200000000 2024-03-15 14:05:09\n"
         "Fire=81 03 01 050200000000 2024-03-16 08:00:00\n",
         {},
         true,
         true,
         2,
         newest,
         {"2:0002"}},
        {"the main journal",
         "Main=81 03 01 050200000000 2024-03-16 08:00:00\n",
         {},
         false,
         true,
         1,
         newest,
         {"1:0001"}},
        {"a wrapped ring",
         "FireStart=17999\n"
         "Fire=01 03 01 050200000000 2024-03-15 14:05:09\n"
         "Fire=01 03 01 050200000000 2024-03-15 14:05:10\n"
         "Fire=81 03 01 050200000000 2024-03-16 08:00:00\n",
         {},
         true,
         true,
         1,
         newest,
         {"2:0001"}},
        {"N = 0 points at record 65535",
         "",
         devsim::Reply::withData(header(0)),
         true,
         true,
         65535,
         erased,
         {"2:FFFF"}},
        {"a wrong sum still gives the pointer and the time",
         "Fire=81 03 01 050200000000 2024-03-16 08:00:00\n",
         devsim::Reply::withData(header(2, 1)),
         true,
         false,
         1,
         newest,
         {"2:0001"}},
        {"both bytes of N count: N = 300 points at record 299",
         "",
         devsim::Reply::withData(header(300)),
         true,
         true,
         299,
         erased,
         {"2:012B"}},
        {"N = 0x1234 points at record 0x1233",
         "",
         devsim::Reply::withData(header(0x1234)),
         false,
         true,
         0x1233,
         erased,
         {"1:1233"}},
        {"a wrong sum on an empty journal",
         "",
         devsim::Reply::withData(header(1, 1)),
         true,
         false,
         0,
         {},
         {}},
        {"a refused header has no pointer",
         "Fire=81 03 01 050200000000 2024-03-16 08:00:00\n",
         devsim::Reply::refused(),
         true,
         false,
         0,
         {},
         {}},
        {"a header cut short has no pointer",
         "Fire=81 03 01 050200000000 2024-03-16 08:00:00\n",
         devsim::Reply::withData(header(2).left(4)),
         true,
         false,
         0,
         {},
         {}},
        {"a header of 15 bytes has no pointer",
         "",
         devsim::Reply::withData(header(5).left(15)),
         true,
         false,
         0,
         {},
         {}},
    };
    // The reused reader, emulator and journals are reloaded for every case, and the header
    // override is reset so one case's header does not leak into the next.
    for (const Case& c : cases) {
        load(c.journals);
        sim.with([&](Simulator&) { requests->header = c.header; });
        takeRequests();
        // Pointer and time start at values no case expects, so each case proves the read overwrote
        // them, with 0 and an invalid time on failure.
        quint16 pointer = 77;
        QDateTime time = at(2020, 1, 1, 0, 0, 0);
        // A wrong sum only makes the result false: the pointer and time are still filled.
        const bool ok = c.fire ? reader->ReadFireHeader(pointer, time, &cancel)
                               : reader->ReadMainHeader(pointer, time, &cancel);
        EXPECT_EQ(ok, c.ok) << c.why;
        EXPECT_EQ(pointer, c.pointer) << c.why;
        EXPECT_EQ(time, c.newest) << c.why;
        EXPECT_EQ(takeSelected(), c.selected) << c.why;
        // Every header read, including failed ones, leaves the port closed.
        EXPECT_FALSE(portOpen()) << c.why;
    }
    EXPECT_TRUE(errors.isEmpty());
    // No header case is expected to raise a prompt.
    EXPECT_TRUE(prompts.records.isEmpty());
}

TEST_F(ControllerJournalTest, TheReaderSendsTheRequestLinesOfTheLayout)
{
    // The emulator refuses header and record reads of another length and selector writes of
    // another shape, so a wrong line also fails the other tests; here the lines are compared
    // whole.
    load("Fire=01 03 01 050200000000 2024-03-15 14:05:09\n"
         "Fire=02 03 01 050200000000 2024-03-15 14:05:10\n"
         "Main=0A 03 01 050200000000 2024-03-14 09:30:15\n");
    // The request lines are compared whole. The header lines differ only in the journal byte (03
    // fire, 04 main), and the record read line is the same for both journals.
    const QString fireHeader = "0101000025010310";
    const QString mainHeader = "0101000025010410";
    const QString readRecord = "0101000026230310";
    const QString fire2 = "020100002623010C001010020002";
    const QString fire1 = "020100002623010C001010020001";
    const QString main1 = "020100002623010C001010010001";
    struct Case
    {
        const char* why;
        std::function<bool()> run;
        QStringList lines;
        int progress;
    };
    // One log collects both the fire and the main journal reads, so the final codes show the
    // appending order.
    TLog log("Журнал пожаров");
    quint16 pointer = 0;
    QDateTime newest;
    // A header read counts 3 exchanges: header, selector and record. A journal read counts two per
    // record.
    const Case cases[] = {
        {"the fire header",
         [&] { return reader->ReadFireHeader(pointer, newest, &cancel); },
         {fireHeader, fire2, readRecord},
         3},
        {"the main header",
         [&] { return reader->ReadMainHeader(pointer, newest, &cancel); },
         {mainHeader, main1, readRecord},
         3},
        {"the fire journal",
         [&] { return reader->ReadFireLog(&log, 2, &cancel, 2); },
         {fire2, readRecord, fire1, readRecord},
         4},
        {"the main journal",
         [&] { return reader->ReadMainLog(&log, 1, &cancel, 1); },
         {main1, readRecord},
         2},
    };
    for (const Case& c : cases) {
        takeRequests();
        progress = 0;
        EXPECT_TRUE(c.run()) << c.why;
        EXPECT_EQ(takeRequests(), c.lines) << c.why;
        EXPECT_EQ(progress, c.progress) << c.why;
    }
    // Records are appended in read order, newest first per journal: fire 02 then 01, then main 0A.
    EXPECT_EQ(codes(log), QStringList({"02", "01", "0A"}));
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(ControllerJournalTest, AnEmptyJournalsHeaderReadStopsAfterTheHeaderWithTheBarFull)
{
    // The header phase counts three exchanges; an empty journal's read sends one and reports
    // the two it skips, whatever the header sum says.
    struct Case
    {
        const char* why;
        std::optional<devsim::Reply> header;
        bool fire;
        bool ok;
    };
    // An empty journal's header gives pointer 0 even when the sum is wrong; only the result
    // differs.
    const Case cases[] = {
        {"the fire journal", {}, true, true},
        {"the main journal", {}, false, true},
        {"a wrong sum", devsim::Reply::withData(header(1, 1)), true, false},
    };
    for (const Case& c : cases) {
        sim.with([&](Simulator&) { requests->header = c.header; });
        takeRequests();
        progress = 0;
        quint16 pointer = 77;
        QDateTime newest = at(2020, 1, 1, 0, 0, 0);
        EXPECT_EQ(c.fire ? reader->ReadFireHeader(pointer, newest, &cancel)
                         : reader->ReadMainHeader(pointer, newest, &cancel),
                  c.ok)
            << c.why;
        EXPECT_EQ(pointer, 0) << c.why;
        EXPECT_FALSE(newest.isValid()) << c.why;
        // Only the header request is sent: no selector and no record read follow.
        EXPECT_EQ(takeRequests().size(), 1) << c.why;
        // Progress still reaches the full header phase of three exchanges, so the bar fills.
        EXPECT_EQ(progress, reader->FireHeaderRequests()) << c.why;
        EXPECT_FALSE(portOpen()) << c.why;
    }
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(ControllerJournalTest, AHeaderThatDoesNotComeFailsWithoutAPointer)
{
    // The emulator stops answering, so the header read times out.
    sim.with([](Simulator& s) { s.faults().silent = true; });
    quint16 pointer = 77;
    QDateTime time;
    EXPECT_FALSE(reader->ReadFireHeader(pointer, time, &cancel));
    EXPECT_EQ(pointer, 0);
    EXPECT_FALSE(time.isValid());
    // A read that gets no answer reports this exact error once.
    EXPECT_EQ(errors, QStringList{"Прибор не отвечает"});
    EXPECT_FALSE(portOpen());
}

// From pointer P the reader selects P, P-1 and so on down to 1, then continues at 18000 (0x4650),
// 17999 (0x464F) and so on. A selected number with no record still enters the log, as an invalid
// "FF" record.
TEST_F(ControllerJournalTest, JournalReadsGoFromTheNewestRecordDownAndRoundTheRing)
{
    load("FireStart=17999\n"
         "Fire=01 03 01 050200000000 2024-03-15 14:05:09\n"
         "Fire=02 03 01 050200000000 2024-03-15 14:05:10\n"
         "Fire=03 03 01 050200000000 2024-03-15 14:05:11\n"
         "Fire=04 03 01 050200000000 2024-03-15 14:05:12\n"
         "Main=0A 03 01 050200000000 2024-03-14 09:30:15\n"
         "Main=8A 03 01 050200000000 2024-03-14 09:30:16\n");
    struct Case
    {
        const char* why;
        bool fire;
        quint16 pointer;
        int count;
        QStringList codes; // "FF": a number that holds no record
        QStringList selected;
    };
    // A pointer of 0 sends nothing whatever the count, and a count of 0 sends nothing either.
    const Case cases[] = {
        {"a wrapped ring",
         true,
         2,
         4,
         {"04", "03", "02", "01"},
         {"2:0002", "2:0001", "2:4650", "2:464F"}},
        {"fewer than the journal holds", true, 2, 2, {"04", "03"}, {"2:0002", "2:0001"}},
        {"more than the journal holds",
         true,
         2,
         5,
         {"04", "03", "02", "01", "FF"},
         {"2:0002", "2:0001", "2:4650", "2:464F", "2:464E"}},
        {"the main journal", false, 2, 2, {"8A", "0A"}, {"1:0002", "1:0001"}},
        {"an empty journal sends nothing", true, 0, 5, {}, {}},
        {"no records asked for", true, 2, 0, {}, {}},
    };
    for (const Case& c : cases) {
        TLog log(c.fire ? "Журнал пожаров" : "Основной журнал");
        progress = 0;
        const bool ok = c.fire ? reader->ReadFireLog(&log, c.pointer, &cancel, c.count)
                               : reader->ReadMainLog(&log, c.pointer, &cancel, c.count);
        EXPECT_TRUE(ok) << c.why;
        EXPECT_EQ(codes(log), c.codes) << c.why;
        EXPECT_EQ(takeSelected(), c.selected) << c.why;
        // Two exchanges per record, selector and read, including invalid ones.
        EXPECT_EQ(progress, 2 * c.codes.size()) << c.why;
        EXPECT_FALSE(portOpen()) << c.why;
        // Each record here is either valid or the "FF" placeholder of an empty slot, never
        // anything in between.
        for (int i = 0; i < log.Count(); ++i)
            EXPECT_EQ(log.Item(i)->Invalid, log.Item(i)->CodeHex == "FF") << c.why << " " << i;
    }
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(ControllerJournalTest, AFullRingThatHasWrappedReadsTheNewestRecords)
{
    // 18003 records: the last three overwrote records 1 to 3, so the newest is number 3 and the
    // oldest still held is the fourth written.
    const QDateTime start = at(2024, 1, 1, 0, 0, 0);
    // Filled directly in the emulator's store, since 18003 reads over the line would take too
    // long.
    sim.with([&](Simulator&) {
        JournalStore& store = journals->store();
        // The three records past Capacity overwrite slots 1 to 3.
        for (int i = 1; i <= JournalStore::Capacity + 3; ++i)
            store.append(JournalStore::Fire,
                         JournalStore::makeRecord(0x01, 0x03, quint8(i % 256),
                                                  {0x05, 0x02, 0, 0, 0, 0},
                                                  JournalStore::packDateTime(start.addSecs(i))));
    });
    quint16 pointer = 0;
    QDateTime newest;
    ASSERT_TRUE(reader->ReadFireHeader(pointer, newest, &cancel));
    EXPECT_EQ(pointer, 3);
    // The header read decodes the newest record's time, which is start plus 18003 seconds.
    EXPECT_EQ(newest, start.addSecs(JournalStore::Capacity + 3));
    takeRequests();

    TLog log("Журнал пожаров");
    ASSERT_TRUE(reader->ReadFireLog(&log, pointer, &cancel, 6));
    // Reading 6 from pointer 3 goes 3, 2, 1, then wraps to 0x4650, 0x464F and 0x464E.
    EXPECT_EQ(takeSelected(),
              QStringList({"2:0003", "2:0002", "2:0001", "2:4650", "2:464F", "2:464E"}));
    ASSERT_EQ(log.Count(), 6);
    for (int k = 0; k < 6; ++k) {
        // The k-th record read is the one written as number 18003 - k, so its time and the low
        // byte of its address follow from that.
        const int written = JournalStore::Capacity + 3 - k;
        const TLogEvent& e = *log.Item(k);
        EXPECT_FALSE(e.Invalid) << k;
        EXPECT_EQ(e.DateTime, start.addSecs(written)) << k;
        // The second address byte was written as i % 256; for the newest record, 18003 % 256 = 83,
        // so AddressHex is "0353".
        EXPECT_EQ(e.AddressHex,
                  QStringLiteral("03%1").arg(written % 256, 2, 16, QChar('0')).toUpper())
            << k;
    }
}

TEST_F(ControllerJournalTest, FireAndMainJournalsMergeNewestFirst)
{
    load("Fire=01 03 01 050200000000 2024-03-15 07:00:00\n"
         "Fire=02 03 01 050200000000 2024-03-15 10:00:00\n"
         "Main=0A 03 01 050200000000 2024-03-15 07:00:00\n"
         "Main=0B 03 01 050200000000 2024-03-15 09:00:00\n"
         "Main=0C 03 01 050200000000 2024-03-15 10:00:00\n");
    quint16 firePointer = 0, mainPointer = 0;
    QDateTime fireNewest, mainNewest;
    // Both headers report 10:00, so the merge below must break a tie.
    ASSERT_TRUE(reader->ReadFireHeader(firePointer, fireNewest, &cancel));
    ASSERT_TRUE(reader->ReadMainHeader(mainPointer, mainNewest, &cancel));
    EXPECT_EQ(fireNewest, mainNewest);

    TLog fire("Журнал пожаров"), main("Основной журнал"), composite("Составной журнал");
    ASSERT_TRUE(reader->ReadFireLog(&fire, firePointer, &cancel, 2));
    ASSERT_TRUE(reader->ReadMainLog(&main, mainPointer, &cancel, 3));
    // The composite log holds both journals newest first. On equal times the fire record comes
    // before the main record: 02 before 0C, and 01 before 0A.
    BuildCompositeLog(composite, fire, main, nullptr);
    EXPECT_EQ(codes(composite), QStringList({"02", "0C", "0B", "01", "0A"}));

    // The reader is replaced and the journals it read are cleared: the composite journal's
    // records still show their descriptions.
    reader = std::make_unique<TLogReaderType2>(transfer.get(), QString());
    fire.Clear();
    main.Clear();
    QStringList texts;
    for (int i = 0; i < composite.Count(); ++i)
        texts << (composite.Item(i)->Event ? composite.Item(i)->Event->Text : QString());
    EXPECT_EQ(texts,
              QStringList({"ВНИМАНИЕ", "Неисправность: нет связи",
                           "Неисправность: короткое замыкание", "ПОЖАР", "Неисправность: обрыв"}));
}

TEST_F(ControllerJournalTest, ACancelInTheMiddleFailsTheReadAndKeepsTheRecordsRead)
{
    load("Fire=01 03 01 050200000000 2024-03-15 14:05:09\n"
         "Fire=02 03 01 050200000000 2024-03-15 14:05:10\n"
         "Fire=03 03 01 050200000000 2024-03-15 14:05:11\n"
         "Fire=04 03 01 050200000000 2024-03-15 14:05:12\n");
    // The Cancel button is pressed after the k-th exchange.
    struct Case
    {
        int k;
        QStringList codes;
    };
    // Exchanges run selector, read, selector, read and so on. A cancel raised after a record's
    // read drops that record (k = 4 keeps only 04). A cancel raised after a selector keeps every
    // record read before it.
    const Case cases[] = {{1, {}}, {4, {"04"}}, {5, {"04", "03"}}, {7, {"04", "03", "02"}}};
    for (const Case& c : cases) {
        cancel = false;
        progress = 0;
        // The fixture calls onProgress with the running exchange count, so setting cancel there
        // stops the read at exchange k.
        onProgress = [&](int n) {
            if (n == c.k)
                cancel = true;
        };
        TLog log("Журнал пожаров");
        EXPECT_FALSE(reader->ReadFireLog(&log, 4, &cancel, 4)) << c.k;
        EXPECT_EQ(codes(log), c.codes) << c.k;
        // No exchange is sent after the cancel.
        EXPECT_EQ(takeRequests().size(), c.k) << c.k;
        EXPECT_FALSE(portOpen()) << c.k;
    }
    EXPECT_TRUE(errors.isEmpty());

    // A cancel while the header is read fails it.
    cancel = false;
    // Cancelling on the first progress report fails the header read and leaves the pointer at 0.
    onProgress = [&](int) { cancel = true; };
    quint16 pointer = 0;
    QDateTime newest;
    EXPECT_FALSE(reader->ReadFireHeader(pointer, newest, &cancel));
    EXPECT_EQ(pointer, 0);
    EXPECT_FALSE(portOpen());
}

TEST_F(ControllerJournalTest, AFailingRecordEndsTheReadAndKeepsTheRecordsRead)
{
    load("Fire=01 03 01 050200000000 2024-03-15 14:05:09\n"
         "Fire=02 03 01 050200000000 2024-03-15 14:05:10\n"
         "Fire=03 03 01 050200000000 2024-03-15 14:05:11\n"
         "Fire=04 03 01 050200000000 2024-03-15 14:05:12\n");
    struct Case
    {
        const char* fault;
        int after; // exchanges before the device goes wrong
        QStringList codes;
        QString error;
    };
    // Unlike a cancel, a fault set after record 03's read (exchange 4) keeps 03. A silent device
    // fails the next exchange, while a garbled answer fails with the integrity error.
    const Case cases[] = {
        {"silent", 4, {"04", "03"}, "Прибор не отвечает"},
        {"silent", 5, {"04", "03"}, "Прибор не отвечает"},
        {"garbled", 2, {"04"}, "Нарушение целостности данных при передаче"},
    };
    for (const Case& c : cases) {
        // Faults and errors are reset per case, since each case arms its own fault mid-read.
        sim.with([](Simulator& s) { s.faults() = devsim::Faults(); });
        errors.clear();
        progress = 0;
        onProgress = [&](int n) {
            if (n == c.after)
                sim.with([&](Simulator& s) { ASSERT_TRUE(s.faults().set(c.fault)); });
        };
        TLog log("Журнал пожаров");
        // Every case must fail the read and put exactly one error into the error list.
        EXPECT_FALSE(reader->ReadFireLog(&log, 4, &cancel, 4)) << c.fault << c.after;
        EXPECT_EQ(codes(log), c.codes) << c.fault << c.after;
        EXPECT_EQ(errors, QStringList{c.error}) << c.fault << c.after;
        EXPECT_FALSE(portOpen());
    }
    onProgress = nullptr;

    // A refused record read is no failure: the record goes into the journal, marked invalid.
    sim.with([](Simulator& s) {
        s.faults() = devsim::Faults();
        s.faults().refuse(JournalStore::RecordIndex, JournalStore::RecordSub);
    });
    TLog log("Журнал пожаров");
    // A refused read is still one record read; with a count of 1 the read returns true.
    EXPECT_TRUE(reader->ReadFireLog(&log, 4, &cancel, 1));
    ASSERT_EQ(log.Count(), 1);
    EXPECT_TRUE(log.Item(0)->Invalid);
    // The refused record's address is all F's, the same as an empty record string.
    EXPECT_EQ(log.Item(0)->AddressHex, "FFFF");
}

// A record whose answer ends before the 16 bytes its length announces (the emulator's "Cut"
// fault) is no record: the read fails there, as a line that failed would, and the records read
// before it stay; what came of it is not taken for a shorter record.
TEST_F(ControllerJournalTest, ARecordCutShortEndsTheReadAndIsNotTaken)
{
    load("Fire=01 03 01 050200000000 2024-03-15 14:05:09\n"
         "Fire=02 03 01 050200000000 2024-03-15 14:05:10\n"
         "Fire=03 03 01 050200000000 2024-03-15 14:05:11\n");
    // The second record's read is the fourth exchange.
    onProgress = [&](int n) {
        // The cut is set after the first record's read, so only the second record's answer is cut.
        if (n == 2)
            sim.with([](Simulator& s) {
                // The fault key is the record index shifted left 8 bits, or'ed with the subindex.
                s.faults().cut.insert(quint32(JournalStore::RecordIndex) << 8 |
                                      JournalStore::RecordSub);
            });
    };
    TLog log("Журнал пожаров");
    EXPECT_FALSE(reader->ReadFireLog(&log, 3, &cancel, 3));
    onProgress = nullptr;
    EXPECT_EQ(codes(log), QStringList{"03"});
    // The read stops at the cut exchange, the fourth, so no fifth exchange is sent.
    EXPECT_EQ(progress, 4);
    // A cut record fails the read without adding an error to the list.
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_FALSE(portOpen());
}
