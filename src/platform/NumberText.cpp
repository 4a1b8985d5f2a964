/*
 * Converts integer texts to numbers and back. Every text-to-number function here goes through
 * scan(), choosing the width (32 or 64 bits) and whether a bare "x" starts hexadecimal digits. The
 * Def forms give the default where scan() finds no number; the others report it as an empty
 * optional.
 */
#include "NumberText.h"

namespace {

// The class library's text-to-integer scan: leading blanks, a sign, then decimal digits or
// hexadecimal digits after "$", "0x", "0X", and with `bareX` after "x" or "X" alone too;
// nothing may follow the digits. `bits` is 32 or 64. Hexadecimal digits fill the word and wrap
// as two's complement; decimal digits must fit the signed range.
std::optional<qint64> scan(QStringView text, int bits, bool bareX)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    // Only spaces count as leading blanks; a tab, or any blank after the digits, makes the text no
    // number.
    while (i < n && text.at(i) == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    bool hex = false;
    if (i < n && text.at(i) == QLatin1Char('$')) {
        hex = true;
        ++i;
    } else if (bareX && i < n &&
               (text.at(i) == QLatin1Char('x') || text.at(i) == QLatin1Char('X'))) {
        hex = true;
        ++i;
    } else if (i + 1 < n && text.at(i) == QLatin1Char('0') &&
               (text.at(i + 1) == QLatin1Char('x') || text.at(i + 1) == QLatin1Char('X'))) {
        hex = true;
        i += 2;
    }
    // A text with nothing after its blanks, sign or prefix ("", "-", "$") is no number.
    if (i >= n)
        return std::nullopt;

    if (hex) {
        const int maxDigits = bits / 4;
        quint64 v = 0;
        int digits = 0;
        for (; i < n; ++i) {
            const char16_t c = text.at(i).unicode();
            int d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            else
                return std::nullopt;
            // Leading zeros do not count against the width.
            if (v == 0 && d == 0)
                continue;
            // At most 8 significant digits for 32 bits and 16 for 64, so v never loses a digit in
            // the shift below.
            if (++digits > maxDigits)
                return std::nullopt;
            v = (v << 4) | quint64(d);
        }
        // The 32-bit result is the word read as signed, so "$FFFFFFFF" gives -1. A minus then
        // negates modulo the width, so "-$1" is -1 as well.
        qint64 r = bits == 32 ? qint64(qint32(quint32(v))) : qint64(v);
        if (negative)
            r = bits == 32 ? qint64(qint32(0u - quint32(r))) : qint64(0ull - quint64(r));
        return r;
    }

    // A negative decimal may reach one more than a positive one, the magnitude of the type's
    // minimum.
    const quint64 limit = bits == 32 ? (negative ? 2147483648ull : 2147483647ull)
                                     : (negative ? 9223372036854775808ull : 9223372036854775807ull);
    quint64 v = 0;
    for (; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < '0' || c > '9')
            return std::nullopt;
        const quint64 d = quint64(c - '0');
        // The check comes before the multiply so v never passes the limit. For 32 bits,
        // "2147483648" stops here at its last digit (214748364 > 214748363), while "-2147483648"
        // passes (214748364 does not exceed 214748364).
        if (v > (limit - d) / 10)
            return std::nullopt;
        v = v * 10 + d;
    }
    if (negative)
        return qint64(0ull - v);
    return qint64(v);
}

} // namespace

namespace NumberText {

std::optional<qint64> toInt64(const QString& text)
{
    return scan(text, 64, false);
}

qint64 toInt64Def(const QString& text, qint64 def)
{
    return scan(text, 64, false).value_or(def);
}

std::optional<qint32> toInt32(const QString& text)
{
    // The 32-bit scan already keeps the value in range, so the narrowing loses nothing.
    const auto v = scan(text, 32, true);
    if (!v)
        return std::nullopt;
    return qint32(*v);
}

qint32 toInt32Def(const QString& text, qint32 def)
{
    return toInt32(text).value_or(def);
}

qint64 toInt64Def(QStringView text, qint64 def)
{
    return scan(text, 64, false).value_or(def);
}

qint32 toInt32Def(QStringView text, qint32 def)
{
    const auto v = scan(text, 32, true);
    return v ? qint32(*v) : def;
}

qint64 toInt64DefAnyHex(QStringView text, qint64 def)
{
    return scan(text, 64, true).value_or(def);
}

bool isHexDigits(QStringView text)
{
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'A' && u <= 'F') || (u >= 'a' && u <= 'f')))
            return false;
    }
    return true;
}

QString fromInt(qint64 value)
{
    return QString::number(value);
}

QString toHex(quint64 value, int digits)
{
    QString s = QString::number(value, 16).toUpper();
    if (s.size() < digits)
        s.prepend(QString(digits - s.size(), QLatin1Char('0')));
    return s;
}

} // namespace NumberText
