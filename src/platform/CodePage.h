#pragma once

#include <QByteArray>
#include <QString>

// Code page 1251 at the boundary of every file and device text. Inside the program text is
// QString; bytes become text here and text becomes bytes here, nowhere else.
namespace CodePage {

// Bytes in code page 1251 to text. Every byte has a form: 0x98, which the code page leaves
// undefined, reads as U+0098 and is written back as the same byte.
QString decode(const QByteArray& bytes);
QString decode(const char* data, qsizetype size);

// Text to code page 1251. A character without a code page 1251 form is replaced by '?' and
// counted in *replaced (when given), so the caller can say that something was replaced.
QByteArray encode(const QString& text, int* replaced = nullptr);

// What the user is told when a text went into a file with `count` characters replaced by '?'.
QString replacedText(int count);

// The code page 1251 byte of a character, or -1 when it has none.
int encodeOtherChar(char16_t c);
inline int encodeChar(char16_t c)
{
    if (c < 0x80)
        return c;
    // А..я, the bulk of every Russian text, stand in one run at 0xC0..0xFF.
    if (c >= 0x410 && c <= 0x44F)
        return c - 0x350;
    return encodeOtherChar(c);
}

// True when every character of the text has a code page 1251 form.
bool canEncode(const QString& text);
bool canEncode(QChar c);

// The first character of the text without a code page 1251 form, or -1.
qsizetype firstUnencodable(const QString& text);
// That character as the user reads it (both halves of a surrogate pair), or "" when there is
// none.
QString firstUnencodableCharacter(QStringView text);

} // namespace CodePage
