/*
 * Checks the journal's HTML export. BuildLogPage renders a TLog, a TGridStyle and a TLogPageInfo
 * into an encoded page, and ExportEventRow renders a single row. ExportLog writes the page to a
 * file, reports through a TExportProgress and returns Done, Cancelled or Failed. Pages are
 * compared with a stored expected file, parsed with QXmlStreamReader through readPage, and judged
 * by xmllint against XHTML 1.1. Cases cover style classes and colours, escaping of markup and
 * control characters, empty journals, progress and cancelling, and failures that leave existing
 * files untouched.
 */
#include "InstalledLog.h"
#include "JournalSamples.h"
#include "TestSupport.h"
#include "untLogExport.h"

#include "CodePage.h"
#include "DateTimeText.h"

#include <QDir>
#include <QFile>
#include <QXmlStreamReader>

using namespace nodilog;

using namespace journalsamples;
using testsupport::dataFile;
using testsupport::readFile;
using testsupport::TempDirTest;

namespace {

// Uses the installed export style, which is kept apart from the grid's main style.
TGridStyle exportStyle()
{
    return TGridStyle(installedLogFile("ExportGridStyle.ini"));
}

// Now is a fixed moment rather than the clock, so two pages built from the same journal can be
// compared byte for byte.
TLogPageInfo pageInfo(const QString& device)
{
    TLogPageInfo info;
    info.DeviceName = device;
    info.Now = QDateTime(QDate(2024, 3, 16), QTime(8, 5, 9));
    return info;
}

// The texts of the elements of a well-formed page, in document order, as a reader gets them
// back (markup inside a text would show as elements instead).
struct PageTexts
{
    QStringList headings; // h2, h3
    QStringList cells;    // td
    QStringList rowClasses;
    // Empty when the reader found no error; every test asserts that it stays empty.
    QString error;
};

PageTexts readPage(const QByteArray& page)
{
    // The reader is given decoded text, so the XML declaration's code page is left out.
    QString text = CodePage::decode(page);
    // Removes everything up to and including the first line end; if there is none, indexOf gives
    // -1, so remove(0, 0) leaves the text whole.
    text.remove(0, text.indexOf(QLatin1Char('\n')) + 1);
    QXmlStreamReader xml(text);
    PageTexts out;
    while (!xml.atEnd()) {
        // Only start tags are looked at; their text is pulled by readElementText.
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringView name = xml.name();
        // Only rows with a class are collected; the head row has none, so rowClasses[i] belongs to
        // record i.
        if (name == u"tr" && xml.attributes().hasAttribute(QStringLiteral("class")))
            out.rowClasses << xml.attributes().value(QStringLiteral("class")).toString();
        else if (name == u"h2" || name == u"h3")
            out.headings << xml.readElementText(QXmlStreamReader::IncludeChildElements);
        else if (name == u"td")
            out.cells << xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
    }
    // The line number makes a failing page easy to locate.
    if (xml.hasError())
        out.error =
            xml.errorString() + QStringLiteral(" at line ") + QString::number(xml.lineNumber());
    return out;
}

// xmllint's judgement of the page: well-formed and valid against the XHTML 1.1 document type.
QString xmllint(const QString& file)
{
    // An empty string means xmllint reported nothing; every caller expects exactly that.
    return testsupport::xmllint(file, {QStringLiteral("--valid")});
}

// Records how ExportLog drives progress: calls to Begin, Step and End, the maximum it announces,
// and the cancel flag it hands over; with cancelAt set, that step raises the flag.
class RecordingProgress : public TExportProgress
{
public:
    void Begin(int maximum, bool* cancel) override
    {
        ++begun;
        this->maximum = maximum;
        flag = cancel;
    }
    void Step() override
    {
        ++steps;
        // Without a flag from Begin the step only counts.
        if (steps == cancelAt && flag)
            *flag = true;
    }
    void End() override { ++ended; }

    int begun = 0, ended = 0, steps = 0, maximum = -1, cancelAt = -1;
    bool* flag = nullptr;
};

// Gives each test dir() and path() for the files it writes.
class LogExport : public TempDirTest
{
};

} // namespace

TEST_F(LogExport, PageOfASmallJournalIsTheExpectedOne)
{
    TLog log(QStringLiteral("Составной журнал"));
    fill(log, everyKind());
    const QByteArray page = BuildLogPage(log, exportStyle(), pageInfo(QStringLiteral("ППК №1")));

    // The expected page names the month by the system's short month name.
    QByteArray expected = readFile(dataFile(QStringLiteral("journal/export-small.html")));
    ASSERT_FALSE(expected.isEmpty());
    // The stored page holds a {mar} placeholder, filled with the encoded short month name, so one
    // file serves any system's month names.
    expected.replace("{mar}", CodePage::encode(DateTimeText::formatDate(QStringLiteral("mmm"),
                                                                        QDate(2024, 3, 1))));
    // Line by line, so a failure names the first differing line; the sizes are compared
    // afterwards, so an extra or missing tail still fails.
    const QList<QByteArray> got = page.split('\n');
    const QList<QByteArray> want = expected.split('\n');
    for (qsizetype i = 0; i < std::min(got.size(), want.size()); ++i)
        ASSERT_EQ(CodePage::decode(got[i]), CodePage::decode(want[i])) << "line " << i + 1;
    EXPECT_EQ(got.size(), want.size());
}

TEST_F(LogExport, RowsTakeTheirStyleOrDefaultAndShowCodesForMissingTexts)
{
    const TGridStyle style = exportStyle();
    const QString month = DateTimeText::formatDate(QStringLiteral("mmm"), QDate(2024, 3, 1));
    struct Case
    {
        Sample sample;
        const char* row;
    };
    // A type matches its section regardless of case, so "fire" still gets class "fire"; an invalid
    // record turns the indicator to error; no type, or an unknown one, gives class default, and no
    // type also shows bracketed codes.
    const Case cases[] = {
        {{"Fire", "ПОЖАР", "Извещатель 1.5", false},
         "<tr class=\"fire\"><td class=\"indicator ok\"></td><td>10:20:30</td><td>15 MON "
         "2024</td><td class=\"event\">ПОЖАР</td><td class=\"object\">Извещатель 1.5</td></tr>"},
        {{"fire", "ПОЖАР", "Извещатель 1.5", true},
         "<tr class=\"fire\"><td class=\"indicator error\"></td><td>10:20:30</td><td>15 MON "
         "2024</td><td class=\"event\">ПОЖАР</td><td class=\"object\">Извещатель 1.5</td></tr>"},
        {{nullptr, "", "", false},
         "<tr class=\"default\"><td class=\"indicator ok\"></td><td>10:20:30</td><td>15 MON "
         "2024</td><td class=\"event\">[ 2A ]</td><td class=\"object\">[ 0301 ]</td></tr>"},
        {{"Unknown", "Событие", "Прибор", false},
         "<tr class=\"default\"><td class=\"indicator ok\"></td><td>10:20:30</td><td>15 MON "
         "2024</td><td class=\"event\">Событие</td><td class=\"object\">Прибор</td></tr>"},
    };
    for (const Case& c : cases) {
        const auto record = sampleRecord(c.sample, sampleTime(0));
        // MON in the expected row stands for the system's short month name.
        EXPECT_EQ(ExportEventRow(*record, style),
                  QString::fromUtf8(c.row).replace(QStringLiteral("MON"), month));
    }
}

TEST_F(LogExport, EachRowShowsItsOwnTimeAndDay)
{
    // Newest first across midnight and a year's end; the last one kept in local time.
    const QDateTime times[] = {
        QDateTime(QDate(2024, 3, 15), QTime(0, 0, 5), Qt::UTC),
        QDateTime(QDate(2024, 3, 14), QTime(23, 59, 59), Qt::UTC),
        QDateTime(QDate(2024, 3, 14), QTime(0, 0, 0), Qt::UTC),
        QDateTime(QDate(2023, 12, 31), QTime(12, 30, 0), Qt::UTC),
        QDateTime(QDate(2023, 12, 31), QTime(7, 8, 9), Qt::LocalTime),
    };
    TLog log(QStringLiteral("Журнал"));
    for (const QDateTime& t : times)
        log.Insert(sampleRecord({"Fire", "ПОЖАР", "Прибор", false}, t));
    // A record without a time at all still makes a row.
    log.Insert(sampleRecord({"Fire", "ПОЖАР", "Прибор", false}, QDateTime()));
    // With an empty device name the page must still parse without error.
    const PageTexts read = readPage(BuildLogPage(log, exportStyle(), pageInfo(QString())));
    ASSERT_EQ(read.error, QString());
    // Six rows of five cells: five timed records and the one without a time.
    ASSERT_EQ(read.cells.size(), 6 * 5);
    // Only the timed rows are checked; each shows its own day and year, so rows on either side of
    // midnight and of the year's end differ.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(read.cells[i * 5 + 1], times[i].toString(QStringLiteral("hh:mm:ss"))) << i;
        EXPECT_EQ(read.cells[i * 5 + 2],
                  times[i].toString(QStringLiteral("dd ")) +
                      DateTimeText::formatDate(QStringLiteral("mmm"), times[i].date()) +
                      times[i].toString(QStringLiteral(" yyyy")))
            << i;
    }
}

TEST_F(LogExport, StyleRulesCarryRgbColoursWithSystemColoursResolved)
{
    const QString file = path(QStringLiteral("style.ini"));
    // The first section gives plain numeric colours; the second gives system colours and a
    // Cyrillic type name.
    ASSERT_TRUE(testsupport::writeCp1251(file, QStringLiteral("[Type_1]\nType=Fire\nFont=255\n"
                                                              "Back=65535\n[Type_2]\n"
                                                              "Type=Окно\nFont=$FF000008\n"
                                                              "Back=$FF000005\n")));
    const TGridStyle style(file);
    TLogPageInfo info = pageInfo(QString());
    // Only this slot is set, and the second section's background must come out as this colour,
    // #fedcba.
    info.SystemColors[5] = Rgb(0xFE, 0xDC, 0xBA);
    TLog log(QStringLiteral("Журнал"));
    const QString page = CodePage::decode(BuildLogPage(log, style, info));
    // Rules follow the section order, then ok, error and default, each with both colours even for
    // an empty journal; the Cyrillic type is lowercased for its class.
    const QString expected =
        QStringLiteral("\n\t\ttbody .fire {color: #ff0000; background-color: #ffff00;}\r\n"
                       "\t\ttbody .окно {color: #000000; background-color: #fedcba;}\r\n"
                       "\t\ttbody .ok {color: #000000; background-color: #ffffff;}\r\n"
                       "\t\ttbody .error {color: #000000; background-color: #ffffff;}\r\n"
                       "\t\ttbody .default {color: #000000; background-color: #ffffff;}\r\n"
                       "\t\t\r\n\t</style>\r\n");
    EXPECT_TRUE(page.contains(expected)) << page.toStdString();
}

TEST_F(LogExport, MarkupInAnyTextNeitherBreaksThePageNorAddsElements)
{
    // A style whose name has markup and quotes, so its class attribute and its rule are escaped.
    const QString styleFile = path(QStringLiteral("style.ini"));
    ASSERT_TRUE(testsupport::writeCp1251(
        styleFile, QStringLiteral("[Type_1]\nType=A\"b'<c>&d e\nFont=255\n[Type_2]\nType=2x\n")));
    const TGridStyle style(styleFile);

    const QString script = QStringLiteral("<script>alert('x')</script>");
    // Texts hold a script element, quotes and ampersands, a CDATA end, comment and entity markers,
    // characters outside the code page, and ordinary Cyrillic with a numero sign and guillemets.
    const QStringList texts = {
        script,
        QStringLiteral("Зона \"Север\" & 'Юг' <b>"),
        QStringLiteral("]]> <!-- --> &amp; &#60;"),
        QStringLiteral("Вне кодовой страницы: ☃ 𝄞 ✓"),
        QStringLiteral("Обычный текст №5 «А»"),
    };
    TLog log(QStringLiteral("Журнал <i>пожаров</i> & \"прочего\""));
    for (int i = 0; i < texts.size(); ++i) {
        // Only the first record uses the type with markup in its name; the rest use "2x", whose
        // class begins with a digit.
        const TEvent event(i == 0 ? QStringLiteral("A\"b'<c>&d e") : QStringLiteral("2x"),
                           texts[i]);
        // Each text is both the object text and the event description, so both cells of its row
        // are checked for it.
        log.Insert(std::make_unique<TLogEvent>(QStringLiteral("00"), false, texts[i], &event,
                                               sampleTime(i), QStringLiteral("01"),
                                               QStringLiteral("01")));
    }
    const QString device = QStringLiteral("Прибор \"<img src=x onerror=alert(1)>\" & Ко");
    const QByteArray page = BuildLogPage(log, style, pageInfo(device));

    const QString file = path(QStringLiteral("page.html"));
    ASSERT_TRUE(testsupport::writeFile(file, page));
    EXPECT_EQ(xmllint(file), QString());

    const PageTexts read = readPage(page);
    ASSERT_EQ(read.error, QString());
    // Headings 2 and 3 are the device and the journal name; both read back as the literal text,
    // markup included.
    EXPECT_EQ(read.headings.mid(2, 2), QStringList({device, log.Name}));
    ASSERT_EQ(read.cells.size(), texts.size() * 5);
    for (int i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(read.cells[i * 5 + 3], texts[i]);
        EXPECT_EQ(read.cells[i * 5 + 4], texts[i]);
    }
    // The class attribute reads back lowercased, with quotes, brackets and ampersand intact.
    EXPECT_EQ(read.rowClasses[0], QStringLiteral("a\"b'<c>&d e"));
    EXPECT_EQ(read.rowClasses[1], QStringLiteral("2x"));
    // The rules name the same classes, escaped for the style sheet.
    EXPECT_TRUE(page.contains("\t\ttbody .a\\22 b\\27 \\3c c\\3e \\26 d\\20 e {color: #ff0000;"));
    EXPECT_TRUE(page.contains("\t\ttbody .\\32 x {color: #000000;"));
    // Neither tag from the texts appears unescaped anywhere in the bytes.
    EXPECT_FALSE(page.contains("<script"));
    EXPECT_FALSE(page.contains("<img"));
    // An ordinary text comes out as it stands.
    EXPECT_TRUE(page.contains(CodePage::encode(QStringLiteral(
        "<td class=\"event\">Обычный текст №5 «А»</td><td class=\"object\">Обычный текст №5 "
        "«А»</td></tr>"))));
}

// Every control character, wherever the device or the user puts it (the object, the event, the
// device's name), leaves a page that is well-formed and valid: tab and line ends as they are,
// every other one (and DEL, which HTML does not allow either) as U+FFFD.
TEST_F(LogExport, EveryControlCharacterLeavesAWellFormedPage)
{
    // All C0 controls from 0 to 31, plus DEL.
    QList<char16_t> characters;
    for (char16_t c = 0; c < 0x20; ++c)
        characters << c;
    characters << 0x7F;
    for (const char16_t c : characters) {
        SCOPED_TRACE(int(c));
        const QString text = QStringLiteral("a") + QChar(c) + QStringLiteral("b");
        const TEvent event(QStringLiteral("Fire"), QStringLiteral("Событие ") + text);
        TLog log(QStringLiteral("Журнал пожаров"));
        log.Insert(std::make_unique<TLogEvent>(
            QStringLiteral("00"), false, QStringLiteral("Объект ") + text, &event, sampleTime(0),
            QStringLiteral("01"), QStringLiteral("01")));
        const QString device = QStringLiteral("Прибор ") + text;
        // The file name carries the character's number, so each case writes its own page.
        const QString file = path(QStringLiteral("page %1.html").arg(int(c)));
        QString error;
        ASSERT_EQ(ExportLog(file, log, exportStyle(), pageInfo(device), nullptr, &error),
                  TExportResult::Done)
            << error.toStdString();
        EXPECT_EQ(xmllint(file), QString());

        const QByteArray page = readFile(file);
        const bool kept = c == u'\t' || c == u'\n' || c == u'\r';
        if (!kept) {
            // The raw byte is absent from the whole page, headings and markup included, not only
            // from the texts.
            EXPECT_FALSE(page.contains(char(c)));
        }
        // Read back as an XML reader reads it, which takes a CR for a line end.
        const PageTexts read = readPage(page);
        ASSERT_EQ(read.error, QString());
        QString shown =
            QStringLiteral("a") + (kept ? QChar(c) : QChar(0xFFFD)) + QStringLiteral("b");
        // So a kept CR is expected back as a line feed.
        shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        EXPECT_EQ(read.headings.value(2), QStringLiteral("Прибор ") + shown);
        ASSERT_EQ(read.cells.size(), 5);
        EXPECT_EQ(read.cells[3], QStringLiteral("Событие ") + shown);
        EXPECT_EQ(read.cells[4], QStringLiteral("Объект ") + shown);
    }
}

TEST_F(LogExport, AnEmptyJournalHasTheTableHeadAndNoRows)
{
    TLog log(QStringLiteral("Основной журнал"));
    const QByteArray page = BuildLogPage(log, exportStyle(), pageInfo(QString()));
    const QString text = CodePage::decode(page);
    // The count paragraph is written even when it says zero.
    EXPECT_TRUE(text.contains(QStringLiteral("\t\t<p>Количество событий: 0</p>\r\n")));
    // XHTML 1.1 wants a row in every table body and a body after a table head: the head row
    // stands alone in the table.
    EXPECT_TRUE(
        text.contains(QStringLiteral("\t\t<table>\r\n\t\t\t<tr><th class=\"indicator\"></th>"
                                     "<th>Время</th><th>Дата</th><th class=\"event\">Событие"
                                     "</th><th class=\"object\">Объект</th></tr>\r\n"
                                     "\t\t</table>\r\n")))
        << text.toStdString();
    // The table never gets a body when there are no rows.
    EXPECT_FALSE(text.contains(QStringLiteral("<tbody>")));
    EXPECT_FALSE(text.contains(QStringLiteral("<h2>"))) << "no device, no device heading";
    EXPECT_TRUE(text.endsWith(QStringLiteral("</html>\r\n")));

    const QString file = path(QStringLiteral("empty.html"));
    ASSERT_TRUE(testsupport::writeFile(file, page));
    EXPECT_EQ(readPage(page).error, QString());
    EXPECT_EQ(xmllint(file), QString());
}

TEST_F(LogExport, WritesTheWholeFileWithProgressAndItsOwnCancelFlag)
{
    TLog log(QStringLiteral("Журнал пожаров"));
    fill(log, everyKind());
    const QString file = path(QStringLiteral("журнал.html"));
    RecordingProgress progress;
    QString error;
    ASSERT_EQ(ExportLog(file, log, exportStyle(), pageInfo(QString()), &progress, &error),
              TExportResult::Done)
        << error.toStdString();
    // Begin and End run once each, the maximum and the steps equal the record count, and Begin
    // receives a flag of ExportLog's own although the caller passed none.
    EXPECT_EQ(progress.begun, 1);
    EXPECT_EQ(progress.maximum, log.Count());
    EXPECT_EQ(progress.steps, log.Count());
    EXPECT_EQ(progress.ended, 1);
    EXPECT_NE(progress.flag, nullptr);
    // The file holds exactly what BuildLogPage returns for the same inputs.
    EXPECT_EQ(readFile(file), BuildLogPage(log, exportStyle(), pageInfo(QString())));
    EXPECT_EQ(xmllint(file), QString());
}

TEST_F(LogExport, ACancelWritesNothing)
{
    TLog log(QStringLiteral("Журнал пожаров"));
    fill(log, everyKind());
    const QString file = path(QStringLiteral("журнал.html"));
    ASSERT_TRUE(testsupport::writeFile(file, "old page"));
    RecordingProgress progress;
    progress.cancelAt = 3;
    EXPECT_EQ(ExportLog(file, log, exportStyle(), pageInfo(QString()), &progress),
              TExportResult::Cancelled);
    // The export stops at the step that raised the flag and still calls End.
    EXPECT_EQ(progress.steps, 3);
    EXPECT_EQ(progress.ended, 1);
    // The earlier file keeps its content, and no other file is left beside it.
    EXPECT_EQ(readFile(file), QByteArray("old page"));
    EXPECT_EQ(QDir(dir()).entryList(QDir::Files), QStringList{QStringLiteral("журнал.html")});
}

TEST_F(LogExport, AFileThatCannotBeWrittenFailsWithItsNameAndLeavesNothingHalfWritten)
{
    TLog log(QStringLiteral("Журнал пожаров"));
    fill(log, everyKind());
    // A plain file named "not a folder" makes any path through it unusable as a folder.
    ASSERT_TRUE(testsupport::writeFile(path(QStringLiteral("not a folder")), "x"));
    ASSERT_TRUE(testsupport::writeFile(path(QStringLiteral("old.html")), "old page"));

    struct Case
    {
        const char* why;
        QString file;
        qint64 sizeLimit; // 0: none
    };
    // The second case caps the file size so writing fails partway, and it targets old.html to show
    // that an existing page survives.
    const Case cases[] = {
        {"its folder is a file", path(QStringLiteral("not a folder/журнал.html")), 0},
        {"the disk fills up while it is written", path(QStringLiteral("old.html")), 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        RecordingProgress progress;
        QString error;
        TExportResult result;
        {
            // The limit lives only in this block, so later reads and the next case are unaffected.
            std::unique_ptr<testsupport::ScopedFileSizeLimit> limit;
            if (c.sizeLimit)
                limit = std::make_unique<testsupport::ScopedFileSizeLimit>(c.sizeLimit);
            result = ExportLog(c.file, log, exportStyle(), pageInfo(QString()), &progress, &error);
        }
        EXPECT_EQ(result, TExportResult::Failed);
        // The error message names the file that could not be written.
        EXPECT_TRUE(error.contains(QFileInfo(c.file).fileName())) << error.toStdString();
        EXPECT_EQ(progress.ended, 1);
    }
    // After both failures old.html is unchanged and no new file has appeared.
    EXPECT_EQ(readFile(path(QStringLiteral("old.html"))), QByteArray("old page"));
    EXPECT_EQ(QDir(dir()).entryList(QDir::Files),
              QStringList({QStringLiteral("not a folder"), QStringLiteral("old.html")}));
}
