#include "CodePage.h"
#include "HtmlText.h"

#include <gtest/gtest.h>

// What each kind of character becomes in a page of code page 1251: mark-up as references, what
// the code page holds as its byte, what it lacks as a reference, and what HTML does not allow in
// a page at all as U+FFFD.
TEST(HtmlText, WritesOnlyWhatTheCodePageAndHtmlAllow)
{
    struct Case
    {
        const char* what;
        QString text;
        bool attribute;
        QByteArray page; // as UTF-8 text, turned into code page 1251 below
    };
    const Case cases[] = {
        {"mark-up", QStringLiteral("<b>&\"'"), false, "&lt;b&gt;&amp;\"'"},
        {"quotes in an attribute", QStringLiteral("a\"b'c"), true, "a&quot;b&#39;c"},
        {"Russian and the code page's signs", QStringLiteral("Зона №5 «Ё» €"), false,
         "Зона №5 «Ё» €"},
        {"tab and line ends kept", QStringLiteral("a\tb\r\nc"), false, "a\tb\r\nc"},
        {"control characters", QStringLiteral("a\u0001b\u000bc\u001bd\u007f"), false,
         "a&#65533;b&#65533;c&#65533;d&#65533;"},
        {"NUL", QString(QChar(0)) + QStringLiteral("x"), false, "&#65533;x"},
        {"the C1 range with the code page's undefined byte",
         QString(QChar(0x80)) + QChar(0x98) + QChar(0x9F), false, "&#65533;&#65533;&#65533;"},
        {"outside the code page", QStringLiteral("Zürich ✓ 😀"), false,
         "Z&#252;rich &#10003; &#128512;"},
        {"noncharacters",
         QString(QChar(0xFDD0)) + QChar(0xFFFE) + QChar(0xFFFF) + QString::fromUcs4(U"\U0001FFFF"),
         false, "&#65533;&#65533;&#65533;&#65533;"},
        {"lone surrogates", QString(QChar(0xD800)) + QStringLiteral("a") + QChar(0xDC00), false,
         "&#65533;a&#65533;"},
        {"the replacement character itself", QString(QChar(0xFFFD)), false, "&#65533;"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HtmlText::Escaped(c.text, c.attribute),
                  CodePage::encode(QString::fromUtf8(c.page)))
            << c.what;
        // Never more than the room promised.
        EXPECT_LE(HtmlText::Escaped(c.text, c.attribute).size(),
                  c.text.size() * HtmlText::MaxBytesPerChar)
            << c.what;
    }
}
