/*
 * Formats and parses dates and times with format strings in which runs of one letter stand for
 * fields (y, d, m, h, n, s, z). An am/pm or ampm token switches hours to a 12-hour clock, and
 * quoted text is copied as it stands. formatDateTime does all the formatting, and formatDate and
 * formatTime wrap it. Each parser first tries a fixed day.month.year or h:m[:s] form, then reads
 * the text's numbers and keeps only a value that formatting writes back to exactly the same text.
 */
#include "DateTimeText.h"

#include <QLocale>
#include <QRegularExpression>

namespace {

bool startsWithNoCase(const QString& s, int pos, const char* token)
{
    // mid() clips at the end of the text, so a token that would run past the end never matches.
    return s.mid(pos, int(qstrlen(token))).compare(QLatin1String(token), Qt::CaseInsensitive) == 0;
}

int countRun(const QString& s, int pos, QChar c)
{
    int n = 0;
    // c arrives already lower-cased, so "MM" and "mm" count as one run.
    while (pos + n < s.size() && s.at(pos + n).toLower() == c)
        ++n;
    return n;
}

// Whether an "m" run at pos means minutes: right after an hour token (blanks and separators in
// between), or followed by a seconds token.
bool mMeansMinutes(const QString& f, int pos, int len, bool lastWasHour)
{
    if (lastWasHour)
        return true;
    // Otherwise the next letter decides: "mm:ss" gives minutes, while in "dd.mm.yyyy" the first
    // letter after the run is 'y', so the run is a month.
    for (int i = pos + len; i < f.size(); ++i) {
        const QChar c = f.at(i).toLower();
        if (c == QLatin1Char('s'))
            return true;
        if (c.isLetter())
            return false;
    }
    return false;
}

// The runs of decimal digits in a text, as numbers.
QList<int> numbersIn(const QString& s)
{
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    QList<int> numbers;
    auto it = digits.globalMatch(s);
    while (it.hasNext())
        numbers << it.next().captured().toInt();
    return numbers;
}

QString twoDigits(int v)
{
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

} // namespace

namespace DateTimeText {

QString formatDateTime(const QString& f, const QDateTime& value)
{
    const QDate d = value.date();
    const QTime t = value.time();
    const QLocale locale = QLocale::system();
    bool hasAmPm = false;
    // Scanned before formatting because the am/pm token may come after the hour it changes, as in
    // "h:nn am/pm".
    for (int i = 0; i < f.size(); ++i)
        if (startsWithNoCase(f, i, "am/pm") || startsWithNoCase(f, i, "ampm"))
            hasAmPm = true;
    QString out;
    bool lastWasHour = false;
    int i = 0;
    while (i < f.size()) {
        const QChar c = f.at(i);
        const QChar lc = c.toLower();
        // Quoted text is copied without its quotes; an unclosed quote copies the rest of the
        // format.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int end = f.indexOf(c, i + 1);
            const int stop = end < 0 ? int(f.size()) : end;
            out += f.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        if (startsWithNoCase(f, i, "am/pm")) {
            out += t.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm");
            i += 5;
            continue;
        }
        if (startsWithNoCase(f, i, "ampm")) {
            out += t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
            i += 4;
            continue;
        }
        // Each field consumes a whole run of one letter, case ignored; a blank, a separator or a
        // letter that is no field is copied as its run.
        const int run = countRun(f, i, lc);
        if (lc == QLatin1Char('y')) {
            // One or two y give the last two digits (2007 gives "07"); three or more give the full
            // year.
            out += run <= 2 ? twoDigits(d.year() % 100) : QString::number(d.year());
            lastWasHour = false;
        } else if (lc == QLatin1Char('d')) {
            if (run == 1)
                out += QString::number(d.day());
            else if (run == 2)
                out += twoDigits(d.day());
            else if (run == 3)
                out += locale.dayName(d.dayOfWeek(), QLocale::ShortFormat);
            else
                out += locale.dayName(d.dayOfWeek(), QLocale::LongFormat);
            lastWasHour = false;
        } else if (lc == QLatin1Char('m')) {
            // Only runs of one or two can be minutes; "mmm" and longer are always month names.
            if (run <= 2 && mMeansMinutes(f, i, run, lastWasHour))
                out += run == 1 ? QString::number(t.minute()) : twoDigits(t.minute());
            else if (run == 1)
                out += QString::number(d.month());
            else if (run == 2)
                out += twoDigits(d.month());
            else if (run == 3)
                out += locale.monthName(d.month(), QLocale::ShortFormat);
            else
                out += locale.monthName(d.month(), QLocale::LongFormat);
            lastWasHour = false;
        } else if (lc == QLatin1Char('h')) {
            int h = t.hour();
            // 12-hour form: 0 and 12 both show as 12, and 13 shows as 1.
            if (hasAmPm)
                h = h % 12 == 0 ? 12 : h % 12;
            out += run == 1 ? QString::number(h) : twoDigits(h);
            // Separators leave this flag alone, so in "hh:mm" the m run still counts as following
            // the hour.
            lastWasHour = true;
        } else if (lc == QLatin1Char('n')) {
            out += run == 1 ? QString::number(t.minute()) : twoDigits(t.minute());
            lastWasHour = false;
        } else if (lc == QLatin1Char('s')) {
            out += run == 1 ? QString::number(t.second()) : twoDigits(t.second());
            lastWasHour = false;
        } else if (lc == QLatin1Char('z')) {
            // Fewer than three z give the milliseconds unpadded (7); three or more pad them to
            // three digits (007).
            out += run < 3 ? QString::number(t.msec())
                           : QStringLiteral("%1").arg(t.msec(), 3, 10, QLatin1Char('0'));
            lastWasHour = false;
        } else {
            out += f.mid(i, run);
        }
        i += run;
    }
    return out;
}

QString formatDate(const QString& format, const QDate& date)
{
    return formatDateTime(format, QDateTime(date, QTime(0, 0)));
}

QString formatTime(const QString& format, const QTime& time)
{
    // A fixed date, so date fields in a time format always write the same text.
    return formatDateTime(format, QDateTime(QDate(1899, 12, 30), time));
}

std::optional<QDate> strToDate(const QString& text, const QString& format)
{
    const QString s = text.trimmed();
    // Day first: "5/3/24" is 5 March 2024. A year of one or two digits below 50 goes to 20xx and
    // otherwise to 19xx; a three-digit year stays as written.
    static const QRegularExpression dmy(
        QStringLiteral("^(\\d{1,2})[./-](\\d{1,2})[./-](\\d{1,4})$"));
    const auto m = dmy.match(s);
    if (m.hasMatch()) {
        int year = m.captured(3).toInt();
        if (m.captured(3).size() <= 2)
            year += year < 50 ? 2000 : 1900;
        const QDate d(year, m.captured(2).toInt(), m.captured(1).toInt());
        // An impossible date in this form (31.02.2024) fails outright, without trying the format.
        if (d.isValid())
            return d;
        return std::nullopt;
    }
    if (!format.isEmpty() && !s.isEmpty()) {
        // A text in the given format: take its three numbers in each order a format can put
        // day, month and year in, and keep the date that writes back to the same text.
        const QList<int> numbers = numbersIn(s);
        if (numbers.size() == 3) {
            // Indexes of day, month and year in the numbers. For "2024-03-05" with format
            // "yyyy-mm-dd", the first order gives day 2024 and fails; the second gives 5 March
            // 2024, which writes back the same text.
            const int orders[3][3] = {{0, 1, 2}, {2, 1, 0}, {1, 0, 2}};
            for (const auto& o : orders) {
                int year = numbers[o[2]];
                if (year < 100)
                    year += year < 50 ? 2000 : 1900;
                const QDate d(year, numbers[o[1]], numbers[o[0]]);
                if (d.isValid() && formatDate(format, d) == s)
                    return d;
            }
        }
    }
    return std::nullopt;
}

std::optional<QTime> strToTime(const QString& text, const QString& format)
{
    const QString s = text.trimmed();
    static const QRegularExpression hns(
        QStringLiteral("^(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2})(?:\\.(\\d{1,3}))?)?\\s*(am|pm)?$"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = hns.match(s);
    if (m.hasMatch()) {
        int h = m.captured(1).toInt();
        const QString ampm = m.captured(5).toLower();
        if (!ampm.isEmpty()) {
            if (h < 1 || h > 12)
                return std::nullopt;
            // 12 am becomes 0, 12 pm stays 12, and 1 pm becomes 13.
            h = h % 12 + (ampm == QLatin1String("pm") ? 12 : 0);
        }
        // Groups that are absent read as 0, so "9:05" is 09:05:00.000.
        const QTime t(h, m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
        if (t.isValid())
            return t;
        return std::nullopt;
    }
    if (!format.isEmpty() && !s.isEmpty()) {
        const QList<int> numbers = numbersIn(s);
        if (numbers.size() >= 2 && numbers.size() <= 3) {
            // The numbers are taken as hour, minute and second, in that order. With format
            // "hh.nn", "14.30" fails the colon form but gives 14:30, which writes back the same
            // text.
            const QTime t(numbers[0], numbers[1], numbers.size() > 2 ? numbers[2] : 0);
            if (t.isValid() && formatTime(format, t) == s)
                return t;
        }
    }
    return std::nullopt;
}

} // namespace DateTimeText
