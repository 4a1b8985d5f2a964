/*
 * Formats a journal record for display: its time and date texts, its event and object texts, and
 * the style names for its row and indicator. The constructor reads the short month names once, and
 * Date reuses them through Month. The record texts fall back to bracketed hex when a record has no
 * description or no object text.
 */
#include "untLogTexts.h"

#include "DateTimeText.h"
#include "untGridStyle.h"

namespace nodilog {

namespace {

void appendTwoDigits(QString& out, int v)
{
    // Expects a value from 0 to 99 (an hour, minute, second or day); 7 gives "07" and 45 gives
    // "45".
    out += QChar(u'0' + v / 10);
    out += QChar(u'0' + v % 10);
}

} // namespace

TLogTexts::TLogTexts()
{
    // Only the month of each formatted date matters, so FMonths[0] holds January's short name and
    // FMonths[11] December's.
    for (int m = 1; m <= 12; ++m)
        FMonths[size_t(m - 1)] = DateTimeText::formatDate(QStringLiteral("mmm"), QDate(2001, m, 1));
}

const QString& TLogTexts::Month(int month) const
{
    static const QString none;
    // An invalid date reports month 0, so it gets the empty static string instead of reading
    // outside the array.
    return month >= 1 && month <= 12 ? FMonths[size_t(month - 1)] : none;
}

QString TLogTexts::Time(const QDateTime& value) const
{
    const QTime t = value.time();
    QString out;
    out.reserve(8);
    appendTwoDigits(out, t.hour());
    out += QLatin1Char(':');
    appendTwoDigits(out, t.minute());
    out += QLatin1Char(':');
    appendTwoDigits(out, t.second());
    return out;
}

QString TLogTexts::Date(const QDateTime& value) const
{
    const QDate d = value.date();
    QString out;
    out.reserve(16);
    appendTwoDigits(out, d.day());
    out += QLatin1Char(' ');
    out += Month(d.month());
    out += QLatin1Char(' ');
    out += QString::number(d.year());
    return out;
}

QString TLogTexts::EventText(const TLogEvent& record)
{
    if (record.Event)
        return record.Event->Text;
    return QStringLiteral("[ ") + record.CodeHex + QStringLiteral(" ]");
}

QString TLogTexts::ObjectText(const TLogEvent& record)
{
    if (!record.ObjectText.isEmpty())
        return record.ObjectText;
    return QStringLiteral("[ ") + record.AddressHex + QStringLiteral(" ]");
}

QString TLogTexts::StyleName(const TLogEvent& record)
{
    return record.Event ? record.Event->Type : TGridStyle::StyleDefault();
}

const QString& TLogTexts::IndicatorName(const TLogEvent& record)
{
    return record.Invalid ? TGridStyle::StyleError() : TGridStyle::StyleOk();
}

} // namespace nodilog
