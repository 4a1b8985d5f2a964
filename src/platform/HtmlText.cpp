/*
 * Escapes UTF-16 text into code page 1251 bytes for an HTML page. ASCII is copied except for
 * mark-up characters and forbidden controls. Characters the code page has go in as their single
 * byte through CodePage::encodeChar, and all others become decimal character references. Escaped
 * allocates the worst case for the text and trims the result to the end that Write returns.
 */
#include "HtmlText.h"

#include "CodePage.h"

#include <QChar>
#include <cstring>

namespace HtmlText {

namespace {

bool isNonCharacter(char32_t c)
{
    // The noncharacters are U+FDD0 to U+FDEF, and the last two code points of every plane. For
    // example, U+1FFFF & 0xFFFE gives 0xFFFE.
    return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
}

} // namespace

char* Write(char* out, QStringView text, bool attribute)
{
    char* o = out;
    const auto put = [&o](const char* what, size_t length) {
        std::memcpy(o, what, length);
        o += length;
    };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text[i].unicode();
        // Everything below DEL is handled here. Characters that are not escaped fall out of the
        // switch and are copied as one byte.
        if (u < 0x7F) {
            switch (u) {
            case u'&':
                put("&amp;", 5);
                continue;
            case u'<':
                put("&lt;", 4);
                continue;
            case u'>':
                put("&gt;", 4);
                continue;
            case u'"':
                if (attribute) {
                    put("&quot;", 6);
                    continue;
                }
                break;
            case u'\'':
                if (attribute) {
                    put("&#39;", 5);
                    continue;
                }
                break;
            case u'\t':
            case u'\n':
            case u'\r':
                break;
            default:
                // The C0 controls other than tab, line feed and carriage return come here and are
                // written as a U+FFFD reference.
                if (u < 0x20) {
                    put("&#65533;", 8);
                    continue;
                }
            }
            *o++ = char(u);
            continue;
        }
        // DEL and the C1 range: U+0098 among them, the byte that code page 1251 leaves
        // undefined.
        if (u <= 0x9F) {
            put("&#65533;", 8);
            continue;
        }
        // A non-negative result is the character's single byte in the code page. A negative one
        // sends the character on to a reference.
        const int b = CodePage::encodeChar(u);
        if (b >= 0) {
            *o++ = char(b);
            continue;
        }
        char32_t c = u;
        // A valid pair is joined, and the low half is consumed with ++i. For example, D83D DE00
        // gives 128512, written as "&#128512;" (9 bytes for 2 input units).
        if (QChar::isHighSurrogate(u) && i + 1 < n && text[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(u, text[++i].unicode());
        else if (QChar::isSurrogate(u))
            c = 0xFFFD;
        if (isNonCharacter(c))
            c = 0xFFFD;
        // The reference is decimal. The largest, U+10FFFF, gives 7 digits and 10 bytes, which
        // still fit in the room for its two input units.
        const QByteArray digits = QByteArray::number(uint(c));
        put("&#", 2);
        put(digits.constData(), size_t(digits.size()));
        *o++ = ';';
    }
    return o;
}

QByteArray Escaped(QStringView text, bool attribute)
{
    // Room for the worst case per UTF-16 unit is taken first, then cut back to the end pointer
    // that Write returns.
    QByteArray out(text.size() * MaxBytesPerChar, Qt::Uninitialized);
    out.truncate(Write(out.data(), text, attribute) - out.constData());
    return out;
}

} // namespace HtmlText
