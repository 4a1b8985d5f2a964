#pragma once

#include <QByteArray>
#include <QStringView>

// Text put into an HTML or XHTML page that declares code page 1251: escaped, so that no text can
// break the page or put mark-up into it, and written only with characters that both the code
// page and HTML allow. A character without a code page 1251 form becomes a character reference,
// never "?". A character that HTML does not allow in a page at all (a control character other
// than tab, line feed and carriage return, DEL, the C1 range, a noncharacter, a lone surrogate)
// becomes U+FFFD as a reference: a reference to such a character is as wrong as the character.
// The byte 0x98, which code page 1251 leaves undefined, reads as U+0098 and is one of them.
namespace HtmlText {

// The most bytes Write() puts out for one character of text ("&#65533;"; a surrogate pair is two
// characters and takes at most 10).
constexpr qsizetype MaxBytesPerChar = 8;

// Writes the text from `out` on and gives the end of what was written; room for
// MaxBytesPerChar * text.size() bytes must be there. "&", "<" and ">" become references always,
// both quotes too in an attribute value.
char* Write(char* out, QStringView text, bool attribute = false);

// The text escaped as Write() does it, in code page 1251.
QByteArray Escaped(QStringView text, bool attribute = false);

} // namespace HtmlText
