/*
 * Renders a journal as an XHTML page in code page 1251. PageWriter appends bytes through a raw
 * pointer into a QByteArray that it grows ahead of need and trims in finish. RowWriter uses one
 * PageWriter to emit table rows, caching each event type's class and the current day's text.
 * BuildLogPage writes the head, one style rule per style item, the headings, the rows and the
 * footer. ExportLog adds progress and hands the finished page to writeFileAtomic, and nothing is
 * written when the build is cancelled.
 */
#include "untLogExport.h"

#include "Clock.h"
#include "CodePage.h"
#include "HtmlText.h"
#include "SafeWrite.h"
#include "untLogTexts.h"

#include <QHash>
#include <array>
#include <cstring>

namespace nodilog {

namespace {

// The maker's data on the page.
const char* const kSoftware = "Ломей-Ziruv - Нодилог";
const char* const kMakerName = "Ломей-Ziruv";
const char* const kMakerFullName = "Компания «Ломей-Ziruv»";
const char* const kMakerAddress = "Россия";
const char* const kMakerPhones = "Телефоны: см. сайт компании";
const char* const kMakerSite = "https://example.com/";
const char* const kMakerSiteText = "Сайт компании";
const char* const kMakerMail = "info@example.com";

// The page up to the style's rules. The XML declaration names the page's code page for XML
// readers, which do not look at the meta element; browsers read both.
const char* const kHead =
    "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n"
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" "
    "\"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">\n"
    "<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"ru\">\n"
    "<head>\n"
    "\t<title>Журнал событий</title>\n"
    "\t<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Windows-1251\" />\n"
    "\t<style type=\"text/css\">\n"
    "\t\ttable {width: 95%; margin: 0 auto; text-align: center; border-collapse: collapse;}\n"
    "\t\ttd, th {border: 1px solid #808080;}\n"
    "\t\tth {height: 2em; color: #212FCD; font-size: 110%;}\n"
    "\n"
    "\t\t.header {margin: 5px 10px; color: #404040;}\n"
    "\t\t.header .software {float: left;}\n"
    "\t\t.header .company {float: right;}\t\n"
    "\t\t.clear {clear: both;}\n"
    "\n"
    "\t\t.data {text-align: center; margin: 5px 10px 25px;}\n"
    "\t\t.data p {margin: 0px;}\n"
    "\t\t.data h2 {color: #212FCD;}\n"
    "\n"
    "\t\t.footer {margin: 25px 10px; 5px; color: #404040;}\n"
    "\t\t.footer .address {float: left; width:33%; position: relative;}\n"
    "\t\t.footer .company {float: left; margin-top: 0px; padding-top: 0.4em; text-align: "
    "center; width:34%; position: relative;}\n"
    "\t\t.footer .contacts a {color: #404040; float: left; text-align: right; width:33%; "
    "position: relative;}\n"
    "\n"
    "\t\t.indicator {width: 10px;}\n"
    "\t\t.event {width: 50%}\n"
    "\t\t.object {width: 30%;}\n"
    "\n";

const char* const kTableStart = "\t</div>\n"
                                "\t<div>\n"
                                "\t\t<table>\n";

// The head row of the table, without indent and line end.
const char* const kHeadRow =
    "<tr><th class=\"indicator\"></th><th>Время</th><th>Дата</th>"
    "<th class=\"event\">Событие</th><th class=\"object\">Объект</th></tr>";

const char* const kTableEnd = "\t\t</table>\n"
                              "\t</div>\n"
                              "\t<div class=\"footer\">\n"
                              "\t\t<hr/>\n";

const char* const kPageEnd = "\t\t<div class=\"clear\"></div>\n"
                             "\t</div>\n"
                             "</body>\n"
                             "</html>\n";

// Fixed texts of the page in code page 1251 with CR LF line ends.
QByteArray fixed(const char* utf8)
{
    // Decoding from UTF-8 first lets the Russian literals reach the page in code page 1251. Line
    // ends are widened after encoding, so every fixed block matches the CR LF that newLine writes.
    QByteArray bytes = CodePage::encode(QString::fromUtf8(utf8));
    bytes.replace("\n", "\r\n");
    return bytes;
}

// Appends the page's pieces in code page 1251, through a pointer into room made ahead: a page of
// tens of thousands of rows is mostly small pieces.
class PageWriter
{
public:
    explicit PageWriter(QByteArray& out) : m_out(out)
    {
        const qsizetype used = m_out.size();
        // The writer works in the array's whole allocation: it raises the size to the capacity,
        // and to at least 256 bytes past what is already there. finish later cuts it back, so
        // until then the array's size is not the content's length.
        m_out.resize(std::max<qsizetype>(m_out.capacity(), used + 256));
        m_p = m_out.data() + used;
        m_end = m_out.data() + m_out.size();
    }
    ~PageWriter() { finish(); }
    PageWriter(const PageWriter&) = delete;
    PageWriter& operator=(const PageWriter&) = delete;

    // Gives the bytes written their final size.
    void finish()
    {
        // The pointer is null after a first finish, so the destructor's call after an explicit
        // finish leaves the size alone.
        if (m_p)
            m_out.resize(m_p - m_out.constData());
        m_p = m_end = nullptr;
    }

    // N - 1 drops the literal's terminating zero. These overloads copy ASCII or already encoded
    // bytes with no escaping.
    template <size_t N> void raw(const char (&ascii)[N]) { put(ascii, N - 1); }
    void raw(const QByteArray& bytes) { put(bytes.constData(), size_t(bytes.size())); }
    template <size_t N> void line(const char (&ascii)[N])
    {
        put(ascii, N - 1);
        newLine();
    }
    void newLine() { put("\r\n", 2); }
    // A line of an element with a text: the opening, the text escaped, the closing.
    template <size_t N, size_t M>
    void element(const char (&open)[N], QStringView content, const char (&close)[M])
    {
        put(open, N - 1);
        text(content);
        line(close);
    }
    void number(qint64 v) { raw(QByteArray::number(v)); }
    void twoDigits(int v)
    {
        // v must be 0 to 99; 7 gives "07".
        room(2);
        *m_p++ = char('0' + v / 10);
        *m_p++ = char('0' + v % 10);
    }
    // Six lower-case hex digits: red, green, blue.
    void hexColor(TRgb rgb)
    {
        static const char digits[] = "0123456789abcdef";
        room(6);
        // Six nibbles from bit 20 down; 0x212FCD gives "212fcd". Bits above 23 are ignored.
        for (int shift = 20; shift >= 0; shift -= 4)
            *m_p++ = digits[(rgb >> shift) & 15];
    }

    // Element content (attribute: also both quotes), escaped and in code page 1251.
    void text(QStringView s, bool attribute = false)
    {
        // Room for the worst case of every character is made up front, so HtmlText::Write can
        // write unchecked and return where it stopped.
        room(s.size() * HtmlText::MaxBytesPerChar);
        m_p = HtmlText::Write(m_p, s, attribute);
    }

    // A style name as a class selector of the style sheet: letters, digits (not first), "_"
    // and "-" as they stand, anything else as a style sheet escape, so no name can end the
    // rule or the style element.
    void selector(QStringView s)
    {
        for (qsizetype i = 0; i < s.size(); ++i) {
            const char16_t u = s[i].unicode();
            const bool digit = u >= u'0' && u <= u'9';
            // Characters from 0xA0 up pass unchanged when code page 1251 has a form for them;
            // other non-ASCII characters are escaped.
            const bool plain = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || u == u'_' ||
                               (u == u'-' && i > 0) || (digit && i > 0) ||
                               (u >= 0xA0 && CodePage::encodeChar(u) >= 0);
            if (plain) {
                text(s.mid(i, 1));
                continue;
            }
            // Anything else becomes a style sheet hex escape ended by a space: "." gives "\2e ",
            // and a leading "1" gives "\31 ". A surrogate pair is joined into one code point, and
            // a lone surrogate or a zero becomes U+FFFD.
            char32_t c = u;
            if (QChar::isHighSurrogate(u) && i + 1 < s.size() && s[i + 1].isLowSurrogate())
                c = QChar::surrogateToUcs4(u, s[++i].unicode());
            else if (QChar::isSurrogate(u) || u == 0)
                c = 0xFFFD;
            raw("\\");
            raw(QByteArray::number(uint(c), 16));
            raw(" ");
        }
    }

private:
    void put(const char* bytes, size_t length)
    {
        room(qsizetype(length));
        std::memcpy(m_p, bytes, length);
        m_p += length;
    }
    void room(qsizetype n)
    {
        if (m_end - m_p >= n)
            return;
        const qsizetype used = m_p - m_out.constData();
        // Doubling keeps growth cheap across many small pieces. The pointers are recomputed
        // because resize may move the data.
        m_out.resize(std::max(used + n, m_out.size() * 2));
        m_p = m_out.data() + used;
        m_end = m_out.data() + m_out.size();
    }

    QByteArray& m_out;
    char* m_p = nullptr;
    char* m_end = nullptr;
};

// The rows of one export: the class of each event type and the text of each day worked out once.
class RowWriter
{
public:
    RowWriter(PageWriter& page, const TGridStyle& style) : m_page(page), m_style(style)
    {
        // Worked out once, because records without a description and types the style lacks all
        // share this class.
        m_default = classOf(TGridStyle::StyleDefault());
    }

    void write(const TLogEvent& record)
    {
        m_page.raw("<tr class=\"");
        m_page.raw(rowClass(record));
        // The indicator cell carries the record's check: "error" for a record that failed it, else
        // "ok".
        if (record.Invalid)
            m_page.raw("\"><td class=\"indicator error\"></td><td>");
        else
            m_page.raw("\"><td class=\"indicator ok\"></td><td>");
        // secondsOfDay also refreshes m_dayText for the next cell; 3725 seconds give 01:02:05.
        const int seconds = secondsOfDay(record.DateTime);
        m_page.twoDigits(seconds / 3600);
        m_page.raw(":");
        m_page.twoDigits(seconds / 60 % 60);
        m_page.raw(":");
        m_page.twoDigits(seconds % 60);
        m_page.raw("</td><td>");
        m_page.raw(m_dayText);
        m_page.raw("</td><td class=\"event\">");
        // Without a description the raw code is shown between "[ " and " ]", and an empty object
        // text likewise falls back to the address bytes.
        if (record.Event) {
            m_page.text(record.Event->Text);
        } else {
            m_page.raw("[ ");
            m_page.text(record.CodeHex);
            m_page.raw(" ]");
        }
        m_page.raw("</td><td class=\"object\">");
        if (!record.ObjectText.isEmpty()) {
            m_page.text(record.ObjectText);
        } else {
            m_page.raw("[ ");
            m_page.text(record.AddressHex);
            m_page.raw(" ]");
        }
        m_page.raw("</td></tr>");
    }

private:
    // Brings the day's date text up to date for the record and gives its time of day in
    // seconds. Records kept in UTC (as the readers make them) are split without the calendar;
    // consecutive records mostly share their day.
    int secondsOfDay(const QDateTime& value)
    {
        constexpr qint64 msPerDay = 86400000;
        if (value.timeSpec() == Qt::UTC) {
            const qint64 ms = value.toMSecsSinceEpoch();
            // This is floor division, so times before 1970 fall on the previous day: ms = -1 gives
            // day -1 and 86399 seconds, which is 23:59:59 on 1969-12-31.
            const qint64 day = ms >= 0 ? ms / msPerDay : -((-ms + msPerDay - 1) / msPerDay);
            // The date text is rebuilt only when the day changes.
            if (!m_dayKnown || day != m_day) {
                m_day = day;
                m_dayKnown = true;
                setDay(QDate(1970, 1, 1).addDays(day));
            }
            return int((ms - day * msPerDay) / 1000);
        }
        // Other time specs go through the calendar every time and forget the cached day, so a
        // later UTC record rebuilds its text.
        m_dayKnown = false;
        setDay(value.date());
        const QTime t = value.time();
        return t.hour() * 3600 + t.minute() * 60 + t.second();
    }

    void setDay(const QDate& date)
    {
        m_dayText.clear();
        // The local writer trims m_dayText to its content when it goes out of scope at the end of
        // this method.
        PageWriter day(m_dayText);
        day.twoDigits(date.day());
        day.raw(" ");
        day.text(m_texts.Month(date.month()));
        day.raw(" ");
        day.number(date.year());
    }

    QByteArray classOf(const QString& styleName) const
    {
        QByteArray bytes;
        // The temporary writer is destroyed at the end of this statement, which gives bytes its
        // final size before it is returned. The lower case matches the selectors that BuildLogPage
        // writes.
        PageWriter(bytes).text(styleName.toLower(), true);
        return bytes;
    }

    const QByteArray& rowClass(const TLogEvent& record)
    {
        // A type is looked up in the style only once. Its class, or the default class when the
        // style lacks the type, is cached for every later record of that type.
        if (!record.Event)
            return m_default;
        const QString& type = record.Event->Type;
        auto it = m_classes.constFind(type);
        if (it == m_classes.constEnd())
            it = m_classes.insert(type, m_style.Has(type) ? classOf(type) : m_default);
        return it.value();
    }

    PageWriter& m_page;
    const TGridStyle& m_style;
    TLogTexts m_texts;
    QByteArray m_default;
    QHash<QString, QByteArray> m_classes;
    qint64 m_day = 0;
    bool m_dayKnown = false;
    QByteArray m_dayText;
};

// Calls End of a progress display that Begin was called on, however the export ends.
class ProgressGuard
{
public:
    // Begin and End are paired by this object's lifetime, so End also runs when ExportLog returns
    // early.
    ProgressGuard(TExportProgress* progress, int maximum, bool* cancel) : m_progress(progress)
    {
        if (m_progress)
            m_progress->Begin(maximum, cancel);
    }
    ~ProgressGuard()
    {
        if (m_progress)
            m_progress->End();
    }
    ProgressGuard(const ProgressGuard&) = delete;
    ProgressGuard& operator=(const ProgressGuard&) = delete;

private:
    TExportProgress* m_progress;
};

} // namespace

QString ExportEventRow(const TLogEvent& record, const TGridStyle& style)
{
    QByteArray bytes;
    PageWriter page(bytes);
    RowWriter(page, style).write(record);
    // The writer is finished before decoding, because until then the array still holds the unused
    // tail of its allocation.
    page.finish();
    return CodePage::decode(bytes);
}

QByteArray BuildLogPage(const TLog& log, const TGridStyle& style, const TLogPageInfo& info,
                        const std::function<bool()>& step)
{
    QByteArray out;
    // About 200 bytes a row.
    out.reserve(8192 + qsizetype(log.Count()) * 200);
    PageWriter page(out);

    page.raw(fixed(kHead));
    // Each style item gets one rule, "tbody .name", with its font and back colours, so each row's
    // class picks up its colours. System colours are resolved through info.
    for (int i = 0; i < style.Count(); ++i) {
        const TGridStyleItem* item = style.Item(i);
        page.raw("\t\ttbody .");
        page.selector(style.Name(i).toLower());
        page.raw(" {color: #");
        page.hexColor(ColorToRgb(item->FontColor, info.SystemColors));
        page.raw("; background-color: #");
        page.hexColor(ColorToRgb(item->BackColor, info.SystemColors));
        page.line(";}");
    }
    page.line("\t\t");
    page.line("\t</style>");
    page.line("</head>");
    page.line("<body>");
    page.line("\t<div class=\"header\">");
    page.element("\t\t<h3 class=\"software\">", QString::fromUtf8(kSoftware), "</h3>");
    page.element("\t\t<h3 class=\"company\">", QString::fromUtf8(kMakerName), "</h3>");
    page.line("\t\t<hr class=\"clear\" />");
    page.line("\t</div>");
    page.line("\t<div class=\"data\">");
    if (!info.DeviceName.isEmpty())
        page.element("\t\t<h2>", info.DeviceName, "</h2>");
    page.element("\t\t<h3>", log.Name, "</h3>");
    const TLogTexts texts;
    // An invalid Now takes the clock's time, so a caller can set the time the page states.
    const QDateTime now = info.Now.isValid() ? info.Now : Clock::instance().now();
    page.element("\t\t<p>", texts.Time(now) + QStringLiteral(", ") + texts.Date(now), "</p>");
    page.raw("\t\t<p>");
    page.text(QStringLiteral("Количество событий: "));
    page.number(log.Count());
    page.line("</p>");
    page.raw(fixed(kTableStart));
    if (log.Count() == 0) {
        // XHTML 1.1 wants a row in every table body, and a body after a table head: a table
        // without records holds its head row alone.
        page.raw("\t\t\t");
        page.raw(fixed(kHeadRow));
        page.newLine();
    } else {
        page.line("\t\t\t<thead>");
        page.raw("\t\t\t\t");
        page.raw(fixed(kHeadRow));
        page.newLine();
        page.line("\t\t\t</thead>");
        page.line("\t\t\t<tbody>");
        RowWriter rows(page, style);
        for (int i = 0; i < log.Count(); ++i) {
            rows.write(*log.Item(i));
            page.newLine();
            // A false step abandons the page: the partly built array is dropped and an empty one
            // is returned.
            if (step && !step())
                return {};
        }
        page.line("\t\t\t</tbody>");
    }
    page.raw(fixed(kTableEnd));
    page.raw("\t\t<div class=\"address\">");
    page.text(QString::fromUtf8(kMakerAddress));
    page.element("<br />", QString::fromUtf8(kMakerPhones), "</div>");
    page.element("\t\t<h3 class=\"company\">", QString::fromUtf8(kMakerFullName), "</h3>");
    page.line("\t\t<div class=\"contacts\">");
    page.raw("\t\t\t<a class=\"contacts\" href=\"");
    // Link targets are written as attribute text, so quotes are escaped too.
    page.text(QString::fromUtf8(kMakerSite), true);
    page.element("\">", QString::fromUtf8(kMakerSiteText), "</a>");
    page.raw("\t\t\t<a class=\"contacts\" href=\"mailto:");
    page.text(QString::fromUtf8(kMakerMail), true);
    page.element("\">", QString::fromUtf8(kMakerMail), "</a>");
    page.line("\t\t</div>");
    page.raw(fixed(kPageEnd));
    page.finish();
    return out;
}

TExportResult ExportLog(const QString& fileName, const TLog& log, const TGridStyle& style,
                        const TLogPageInfo& info, TExportProgress* progress, QString* error)
{
    bool cancel = false;
    // The cancel flag goes only to the progress display, and it is read after the build. A cancel
    // during the build therefore returns Cancelled without touching the file.
    ProgressGuard guard(progress, log.Count(), &cancel);
    const QByteArray page = BuildLogPage(log, style, info, [&] {
        if (progress)
            progress->Step();
        return !cancel;
    });
    if (cancel)
        return TExportResult::Cancelled;
    QString why;
    // The error text is passed on only when the caller gave somewhere to put it.
    if (!writeFileAtomic(fileName, page, &why)) {
        if (error)
            *error = why;
        return TExportResult::Failed;
    }
    return TExportResult::Done;
}

} // namespace nodilog
