/*
 * Shared decoding for journal readers. At construction the reader loads event descriptions from
 * numbered sections of a settings file into a keyed list, which FindEvent searches by code. Static
 * helpers turn hex texts into numbers, packed record times into UTC date-times, and object texts
 * into padded columns.
 */
#include "untLogReader.h"

#include "IniFile.h"
#include "NumberText.h"
#include "Paths.h"

#include <QFileInfo>
#include <memory>

namespace nodilog {

TCustomLogReader::TCustomLogReader(int readerType, TDataTransfer* transfer,
                                   const QString& eventsFile)
    : m_readerType(readerType), m_transfer(transfer)
{
    LoadEvents(eventsFile);
}

TCustomLogReader::~TCustomLogReader() = default;

QDateTime TCustomLogReader::FallbackDateTime()
{
    return QDateTime(QDate(2000, 1, 1), QTime(1, 1, 1), Qt::UTC);
}

QDateTime TCustomLogReader::DecodeDateTime(const QString& text) const
{
    // Four pairs, least significant byte first; a pair the text does not reach is empty and
    // spoils the whole value, as does a pair that is no hex number.
    quint32 v = 0;
    for (int i = 0; i < 4; ++i) {
        const QString pair = text.mid(i * 2, 2);
        if (pair.isEmpty())
            return FallbackDateTime();
        const auto byte = NumberText::toInt32(QStringLiteral("0x") + pair);
        if (!byte)
            return FallbackDateTime();
        v |= (quint32(*byte) & 0xFF) << (8 * i);
    }

    // The bit fields run from the low end: 6 bits seconds, 6 minutes, 4 month, 5 hour, 5 day, 6
    // year. Out-of-range fields are clamped rather than rejected: "3C000000" gives v = 60, seconds
    // become 59, month 0 becomes 12 and day 0 becomes 1, so the result is 2000-12-01 00:00:59 UTC.
    int seconds = int(v & 0x3F);
    int minutes = int((v >> 6) & 0x3F);
    int month = int((v >> 12) & 0x0F);
    int hour = int((v >> 16) & 0x1F);
    int day = int((v >> 21) & 0x1F);
    int year = int((v >> 26) & 0x3F);
    if (seconds > 59)
        seconds = 59;
    if (minutes > 59)
        minutes = 59;
    if (month == 0 || month > 12)
        month = 12;
    if (hour > 23)
        hour = 23;
    if (day == 0)
        day = 1;
    if (year > 50)
        year = 0;

    const QDate date(2000 + year, month, day);
    // Clamping does not catch day 31 in a 30-day month or 29 February in a non-leap year, so those
    // still give the fallback time.
    if (!date.isValid())
        return FallbackDateTime();
    return QDateTime(date, QTime(hour, minutes, seconds, 0), Qt::UTC);
}

void TCustomLogReader::LoadEvents(const QString& fileName)
{
    // The installation's files were made on a file system that ignores case.
    const QFileInfo given(Paths::toNative(fileName));
    // An empty file name loads no descriptions, so FindEvent then always answers null.
    if (given.fileName().isEmpty())
        return;
    const IniFile ini(Paths::resolveNoCase(given.path(), given.fileName()));

    // Sections are read as Event_1, Event_2 and so on until the first missing number; any section
    // after a gap is ignored.
    for (int n = 1;; ++n) {
        const QString section = QStringLiteral("Event_") + QString::number(n);
        if (!ini.sectionExists(section))
            break;
        const QString id = ini.readString(section, QStringLiteral("ID"), QStringLiteral("0"));
        const QString text = ini.readString(section, QStringLiteral("Text"), id);
        const QString type =
            ini.readString(section, QStringLiteral("Type"), QStringLiteral("Other"));
        m_events.Add(id, std::make_unique<TEvent>(type, text));
    }
}

TEvent* TCustomLogReader::FindEvent(const QString& code) const
{
    const int at = m_events.indexOfKey(code);
    return at < 0 ? nullptr : m_events.Item(at)->Value;
}

int TCustomLogReader::HexToInt(const QString& hex)
{
    int v = 0;
    for (const QChar ch : hex) {
        const char16_t u = ch.unicode();
        int digit = 0; // any other character counts as 0
        if (u >= u'0' && u <= u'9')
            digit = u - u'0';
        else if (u >= u'A' && u <= u'F')
            digit = u - u'A' + 10;
        else if (u >= u'a' && u <= u'f')
            digit = u - u'a' + 10;
        // Unsigned arithmetic wraps modulo 2^32 instead of overflowing a signed int. "1G" gives
        // 16, since G counts as 0.
        v = int(unsigned(v) * 16u + unsigned(digit));
    }
    return v;
}

QString TCustomLogReader::ObjectTextWithTail(const QString& text, const QString& tail)
{
    // leftJustified pads to 55 characters but does not cut longer text, so "Zone" and "3" give
    // "Zone", 51 spaces, then "(3)".
    constexpr int width = 55;
    return text.leftJustified(width, QLatin1Char(' ')) + QLatin1Char('(') + tail + QLatin1Char(')');
}

} // namespace nodilog
