/*
 * Converts between code page 1251 bytes and QString through two tables built once, on first use,
 * from Qt's windows-1251 decoder. Decoding maps each byte through a 256-entry array. Encoding
 * handles ASCII and А..я inline in encodeChar, looks every other character up in a reverse hash,
 * and writes '?' for what has no byte. The checks for unencodable text use the same per-character
 * lookup.
 */
#include "CodePage.h"

#include <QHash>
#include <QStringDecoder>
#include <array>

namespace {

// Code page 1251 is a single-byte code page; its tables are made once from Qt's converter, so
// conversions in the hot paths (data sheets of several megabytes) are plain table look-ups.
struct Tables
{
    std::array<char16_t, 256> toUnicode{};
    QHash<char16_t, uchar> fromUnicode;

    Tables()
    {
        // Stateless, so each byte is decoded on its own with nothing carried over from the byte
        // before.
        QStringDecoder dec("windows-1251", QStringDecoder::Flag::Stateless);
        for (int b = 0; b < 256; ++b) {
            const char c = char(b);
            // A byte that does not come out as exactly one character, or a decoder that is not
            // available, gives U+FFFD, and that byte is left out of the reverse hash.
            const QString s = dec.isValid() ? dec(QByteArray(&c, 1)) : QString();
            const char16_t u = s.size() == 1 ? s.at(0).unicode() : char16_t(0xFFFD);
            toUnicode[b] = u;
            if (u != 0xFFFD)
                fromUnicode.insert(u, uchar(b));
        }
    }
};

const Tables& tables()
{
    // Built on the first call and shared by every later one; C++ makes this static's
    // initialisation thread-safe.
    static const Tables t;
    return t;
}

} // namespace

namespace CodePage {

QString decode(const char* data, qsizetype size)
{
    const auto& t = tables().toUnicode;
    // One character per byte, so the text has exactly the input's length.
    QString out(size, Qt::Uninitialized);
    QChar* o = out.data();
    for (qsizetype i = 0; i < size; ++i)
        o[i] = QChar(t[uchar(data[i])]);
    return out;
}

QString decode(const QByteArray& bytes)
{
    return decode(bytes.constData(), bytes.size());
}

int encodeOtherChar(char16_t u)
{
    const auto& map = tables().fromUnicode;
    const auto it = map.constFind(u);
    return it == map.constEnd() ? -1 : int(it.value());
}

bool canEncode(QChar c)
{
    return encodeChar(c.unicode()) >= 0;
}

qsizetype firstUnencodable(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i)
        if (!canEncode(text.at(i)))
            return i;
    return -1;
}

QString firstUnencodableCharacter(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (encodeChar(text.at(i).unicode()) >= 0)
            continue;
        // A character outside the BMP is returned as both of its UTF-16 halves, not as a lone high
        // surrogate.
        const bool pair =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        return text.mid(i, pair ? 2 : 1).toString();
    }
    return QString();
}

bool canEncode(const QString& text)
{
    return firstUnencodable(text) < 0;
}

QByteArray encode(const QString& text, int* replaced)
{
    // One byte per UTF-16 unit, so a character outside the BMP becomes two '?' and counts as two
    // replacements.
    QByteArray out(text.size(), Qt::Uninitialized);
    char* o = out.data();
    int bad = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int b = encodeChar(text.at(i).unicode());
        if (b < 0) {
            o[i] = '?';
            ++bad;
        } else {
            o[i] = char(b);
        }
    }
    if (replaced)
        *replaced = bad;
    return out;
}

QString replacedText(int count)
{
    return QStringLiteral("Символов без кодировки 1251 записано как \"?\": ") +
           QString::number(count);
}

} // namespace CodePage
