/*
 * Tests the parts shared by the journal readers. These are decoding a device's eight-hex-digit
 * date-time text, loading event descriptions from ini files and looking them up, and the files
 * supplied with the installation. They also cover the factory that makes a reader of a given type
 * over a data folder. The shared operations run through a controller-kind reader built over a
 * single file. The factory tests copy installed files into a temporary folder under other names.
 */
#include "InstalledLog.h"
#include "TestSupport.h"
#include "untLogReader.h"
#include "untLogReaderType1.h"
#include "untLogReaderType2.h"
#include "untLogReadersFactory.h"

#include "CodePage.h"
#include "IniFile.h"
#include "Paths.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

using namespace nodilog;

using testsupport::dataFile;

// Declared in Qt's namespace so that argument-dependent lookup lets gtest print a QDateTime in ISO
// form in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QDateTime& t, std::ostream* os)
{
    *os << t.toString(Qt::ISODate).toStdString();
}
QT_END_NAMESPACE

namespace {

// A reader of the controller kind over a file; the framework's own operations are what is tested.
std::unique_ptr<TCustomLogReader> readerOver(const QString& file)
{
    return std::make_unique<TLogReaderType2>(nullptr, file);
}

// Built in UTC, so the expected values do not depend on the machine's time zone.
QDateTime at(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

// Packs the fields as a device stores them and writes the four bytes least significant first.
QString packed(int year, int month, int day, int hour, int minutes, int seconds)
{
    // Seconds take bits 0-5, minutes 6-11, month 12-15, hour 16-20, day 21-25 and year 26-31. For
    // example, day 1 with every other field 0 gives v = 1 << 21 = 0x200000, which is written as
    // "00002000".
    const quint32 v = quint32(seconds) | quint32(minutes) << 6 | quint32(month) << 12 |
                      quint32(hour) << 16 | quint32(day) << 21 | quint32(year) << 26;
    QString s;
    for (int i = 0; i < 4; ++i)
        s += QStringLiteral("%1").arg((v >> (8 * i)) & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
    return s;
}

} // namespace

TEST(DecodeDateTime, ClampsEachFieldAndFallsBackOnBadTexts)
{
    const auto reader = readerOver(QString());
    const QDateTime fallback = at(2000, 1, 1, 1, 1, 1);
    struct Case
    {
        QString text;
        QDateTime expected;
        const char* why;
    };
    // The expectations: the year field counts from 2000, and any year above 50 gives 2000. Other
    // fields above their top clamp to it, month 0 becomes 12 and day 0 becomes 1. A clamped
    // combination that is no calendar date gives the fallback, as do fewer than seven characters
    // and a pair that is not hex. Only the first eight characters are read, and a seventh
    // character alone makes the last byte. So "0000001" puts the byte 1 at bit 24, which is bit 3
    // of the day field: day 8.
    const Case cases[] = {
        {packed(24, 3, 15, 14, 5, 9), at(2024, 3, 15, 14, 5, 9), "plain value"},
        {packed(24, 3, 15, 14, 5, 9).toLower(), at(2024, 3, 15, 14, 5, 9), "lower-case hex"},
        {packed(50, 12, 31, 23, 59, 59), at(2050, 12, 31, 23, 59, 59), "every field at its top"},
        {"FFFFFFFF", at(2000, 12, 31, 23, 59, 59), "every field above its top"},
        {"00000000", at(2000, 12, 1, 0, 0, 0), "month 0 -> 12, day 0 -> 1"},
        {packed(51, 6, 10, 8, 0, 0), at(2000, 6, 10, 8, 0, 0), "year 51 -> 2000"},
        {packed(24, 13, 10, 8, 0, 0), at(2024, 12, 10, 8, 0, 0), "month 13 -> 12"},
        {packed(24, 5, 10, 24, 60, 61), at(2024, 5, 10, 23, 59, 59), "hour 24, minutes 60, s 61"},
        {packed(24, 2, 29, 0, 0, 0), at(2024, 2, 29, 0, 0, 0), "29 February of a leap year"},
        {packed(23, 2, 29, 0, 0, 0), fallback, "29 February of a common year"},
        {packed(24, 4, 31, 12, 0, 0), fallback, "31 April"},
        {packed(24, 3, 15, 14, 5, 9) + "77", at(2024, 3, 15, 14, 5, 9), "characters after 8"},
        {"0000001", at(2000, 12, 8, 0, 0, 0), "seven characters: a last pair of one digit (day 8)"},
        {"000000", fallback, "six characters"},
        {"", fallback, "empty"},
        {"0000G000", fallback, "a pair that is no hex number"},
        {"00 00000", fallback, "a blank inside a pair"},
        {"-1000000", fallback, "a sign inside a pair"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(reader->DecodeDateTime(c.text), c.expected)
            << c.why << ": " << c.text.toStdString();
}

TEST(EventDescriptions, LoadFromCodePage1251WithMixedCaseNamesUpToTheFirstGap)
{
    const auto reader = readerOver(dataFile("journal/events-mixed-case.ini"));
    const TEvents& events = reader->Events();
    // Event_1 .. event_4 are read; the gap at 5 hides Event_6.
    ASSERT_EQ(events.Count(), 4);
    struct Expect
    {
        const char* id;
        QString text;
        QString type;
    };
    const Expect expected[] = {
        {"01", QStringLiteral("Пожар в зоне"), "Fire"},
        {"05", "05", "Other"}, // only an ID: the ID as its text, type "Other"
        {"0a", QStringLiteral("Код строчными буквами"), "Fault"}, // the first of two Event_3
        {"01", QStringLiteral("Второе описание кода 01"), "Other"},
    };
    // Entries keep the order of their sections, and each ID keeps the case written in the file.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(events.Item(i)->Key, QString::fromLatin1(expected[i].id)) << i;
        EXPECT_EQ(events.Item(i)->Value->Text, expected[i].text) << i;
        EXPECT_EQ(events.Item(i)->Value->Type, expected[i].type) << i;
    }
}

TEST(EventDescriptions, FindEventMatchesTheCodeExactlyAndTakesTheFirst)
{
    const auto reader = readerOver(dataFile("journal/events-mixed-case.ini"));
    const TEvents& events = reader->Events();
    EXPECT_EQ(reader->FindEvent("01"), events.Item(0)->Value); // duplicates: the first
    EXPECT_EQ(reader->FindEvent("05"), events.Item(1)->Value);
    EXPECT_EQ(reader->FindEvent("0A"), nullptr); // "0a" in the file: case counts
    EXPECT_EQ(reader->FindEvent("5"), nullptr);  // length counts
    EXPECT_EQ(reader->FindEvent("02"), nullptr); // behind the gap
    EXPECT_EQ(reader->FindEvent(""), nullptr);
}

TEST(EventDescriptions, MissingOrEmptyFileGivesNoDescriptions)
{
    // A file that does not exist and an empty name both give an empty list rather than an error.
    EXPECT_EQ(readerOver(dataFile("journal/no-such-file.ini"))->Events().Count(), 0);
    EXPECT_EQ(readerOver(QString())->Events().Count(), 0);
}

TEST(EventDescriptions, InstalledFilesHaveUpperCaseTwoDigitIdsAndStyledTypes)
{
    // Every ID of the files supplied with the installation must be able to match a record's
    // code, and every type must name a style of both grid style files.
    for (const char* styleFile : {"MainGridStyle.ini", "ExportGridStyle.ini"}) {
        const IniFile styles(installedLogFile(styleFile));
        QStringList names;
        // Type names are read from Type_1, Type_2, ... up to the first missing section.
        for (int n = 1; styles.sectionExists("Type_" + QString::number(n)); ++n)
            names << styles.readString("Type_" + QString::number(n), "Type");
        ASSERT_GT(names.size(), 3) << styleFile;
        for (const char* name : {"EventsType1.ini", "EventsType2.ini"}) {
            const auto reader = readerOver(installedLogFile(name));
            ASSERT_GT(reader->Events().Count(), 5) << name;
            for (int i = 0; i < reader->Events().Count(); ++i) {
                const auto* pair = reader->Events().Item(i);
                EXPECT_TRUE(QRegularExpression("^[0-9A-F]{2}$").match(pair->Key).hasMatch())
                    << name << " " << pair->Key.toStdString();
                EXPECT_TRUE(names.contains(pair->Value->Type))
                    << name << " " << pair->Key.toStdString() << " in " << styleFile;
                // FindEvent returns the first match, so getting this pair's own value back shows
                // its ID is not repeated earlier in the file.
                EXPECT_EQ(reader->FindEvent(pair->Key), pair->Value) << name << ": duplicate ID";
            }
        }
    }
    EXPECT_EQ(readerOver(installedLogFile("EventsType2.ini"))->FindEvent("01")->Text,
              QStringLiteral("ПОЖАР"));
}

TEST(EventDescriptions, InstalledFilesAreTheSourcesInCodePage1251WithCrLf)
{
    // The installation keeps its text files in UTF-8 and the build writes them in code page
    // 1251 with CRLF, as the journal reader reads them.
    for (const char* name :
         {"EventsType1.ini", "EventsType2.ini", "MainGridStyle.ini", "ExportGridStyle.ini"}) {
        QString text = QString::fromUtf8(
            testsupport::readFile(QStringLiteral(NODI_LOG_SOURCE_DIR "/") + name));
        ASSERT_FALSE(text.isEmpty()) << name;
        // Line ends are first made LF, so that a CRLF in a source does not become CR CR LF, and
        // then all made CRLF.
        text.replace("\r\n", "\n").replace("\n", "\r\n");
        // The installed file must equal the encoded source byte for byte.
        EXPECT_EQ(testsupport::readFile(installedLogFile(name)), CodePage::encode(text)) << name;
    }
}

class Factory : public testsupport::TempDirTest
{
};

TEST_F(Factory, MakesTheKindOfEachTypeOverItsFileFoundWithoutRegardToCase)
{
    // The files as an installation made on a case-blind file system may have named them.
    ASSERT_TRUE(QFile::copy(installedLogFile("EventsType1.ini"), path("eventstype1.INI")));
    ASSERT_TRUE(QFile::copy(installedLogFile("EventsType2.ini"), path("EVENTSTYPE2.ini")));
    TLogReadersFactory factory;
    struct Case
    {
        int type;
        int capacity;
        int headerRequests;
        int events;
    };
    // Type 1 holds 500 records, with 6 header requests and 12 descriptions; type 2 holds 18000,
    // with 3 header requests and 20 descriptions. Both need two requests a record and use one
    // capacity for both journals.
    const Case cases[] = {{1, 500, 6, 12}, {2, 18000, 3, 20}};
    for (const Case& c : cases) {
        const auto reader = factory.CreateReader(c.type, nullptr, dir());
        ASSERT_TRUE(reader) << c.type;
        EXPECT_EQ(reader->ReaderType(), c.type);
        EXPECT_EQ(reader->FireCapacity(), c.capacity);
        EXPECT_EQ(reader->MainCapacity(), c.capacity);
        EXPECT_EQ(reader->RequestsPerRecord(), 2);
        EXPECT_EQ(reader->FireHeaderRequests(), c.headerRequests);
        EXPECT_EQ(reader->MainHeaderRequests(), c.headerRequests);
        EXPECT_EQ(reader->Events().Count(), c.events) << c.type;
    }
    // Each call makes a new reader; the cast checks the concrete class behind the returned
    // pointer.
    EXPECT_TRUE(dynamic_cast<TLogReaderType1*>(factory.CreateReader(1, nullptr, dir()).get()));
    EXPECT_TRUE(dynamic_cast<TLogReaderType2*>(factory.CreateReader(2, nullptr, dir()).get()));
}

TEST_F(Factory, OtherTypesGiveNoReader)
{
    TLogReadersFactory factory;
    // Only types 1 and 2 make a reader; any other type, negative included, gives an empty pointer.
    for (int type : {0, 3, -1, 12})
        EXPECT_FALSE(factory.CreateReader(type, nullptr, dir())) << type;
}

TEST_F(Factory, AStoredFormDataFolderIsFound)
{
    // The designer passes the folder in Windows form with a trailing backslash.
    ASSERT_TRUE(QDir().mkpath(path("Templates/Log")));
    ASSERT_TRUE(
        QFile::copy(installedLogFile("EventsType2.ini"), path("Templates/Log/EventsType2.ini")));
    TLogReadersFactory factory;
    // The folder is turned into its stored form and given a trailing backslash, and the factory
    // still finds the file inside it.
    const auto reader =
        factory.CreateReader(2, nullptr, Paths::toStored(path("Templates/Log")) + "\\");
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->Events().Count(), 20);
}
