#include "CodePage.h"

#include <gtest/gtest.h>

TEST(CodePage, RoundTripsEveryByte)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = CodePage::decode(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(text.at(0xC0), QChar(0x0410)); // А
    EXPECT_EQ(text.at(0xFF), QChar(0x044F)); // я
    EXPECT_EQ(text.at(0xA8), QChar(0x0401)); // Ё
    EXPECT_EQ(text.at(0x88), QChar(0x20AC)); // €
    int replaced = -1;
    const QByteArray back = CodePage::encode(text, &replaced);
    EXPECT_EQ(replaced, 0);
    EXPECT_EQ(back, all);
}

TEST(CodePage, ReplacesDeliberatelyAndSaysSo)
{
    int replaced = 0;
    const QByteArray b = CodePage::encode(QStringLiteral("Пожар ☃ 北"), &replaced);
    EXPECT_EQ(replaced, 2);
    EXPECT_EQ(b, QByteArray("\xcf\xee\xe6\xe0\xf0 ? ?"));
    EXPECT_FALSE(CodePage::canEncode(QStringLiteral("a☃")));
    EXPECT_TRUE(CodePage::canEncode(QStringLiteral("Извещатель №5 «А»")));
    EXPECT_EQ(CodePage::firstUnencodable(QStringLiteral("ab☃")), 2);
}

// The character a message names is the one the user typed: both halves of a pair, not half of
// one.
TEST(CodePage, TheFirstCharacterWithoutAFormIsNamedWhole)
{
    const struct
    {
        QString text;
        QString named;
    } cases[] = {
        {QStringLiteral("Извещатель №5"), QString()},
        {QStringLiteral("Café"), QStringLiteral("é")},
        {QStringLiteral("Этаж 😀 ☃"), QStringLiteral("😀")},
        {QStringLiteral("x") + QChar(0xD83D), QString(QChar(0xD83D))}, // half a pair at the end
    };
    for (const auto& c : cases)
        EXPECT_EQ(CodePage::firstUnencodableCharacter(c.text), c.named) << c.text.toStdString();
}

// A character is written as the byte that reads back as that very character, or refused: never
// as a byte that reads back as another letter. U+0080..U+009F are the tempting ones: a byte of
// the same value exists, but it is "Ђ", "Ѓ", "‚"... in code page 1251. Only U+0098 has that byte,
// since 0x98 reads as U+0098.
TEST(CodePage, EveryCharacterIsWrittenAsItselfOrRefused)
{
    const struct
    {
        char16_t character;
        int byte; // -1: refused
    } cases[] = {
        {0x007F, 0x7F}, {0x0080, -1},   {0x0081, -1},   {0x0088, -1},   {0x0097, -1},
        {0x0098, 0x98}, {0x0099, -1},   {0x009F, -1},   {0x00A0, 0xA0}, {0x00A4, 0xA4},
        {0x00A5, -1},   {0x00C0, -1},   {0x00E9, -1},   {0x00FF, -1},   {0x0402, 0x80},
        {0x0403, 0x81}, {0x20AC, 0x88}, {0x040F, 0x8F}, {0x0452, 0x90}, {0x2122, 0x99},
        {0x045F, 0x9F}, {0x0490, 0xA5}, {0x2116, 0xB9}, {0x0410, 0xC0}, {0x044F, 0xFF},
        {0x0400, -1},   {0x0450, -1},   {0xD83D, -1},   {0xFFFD, -1},   {0xFFFF, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::number(c.character, 16).toStdString());
        const QString text(QChar(c.character));
        int replaced = -1;
        const QByteArray bytes = CodePage::encode(text, &replaced);
        EXPECT_EQ(CodePage::encodeChar(c.character), c.byte);
        EXPECT_EQ(CodePage::canEncode(text), c.byte >= 0);
        EXPECT_EQ(bytes, c.byte >= 0 ? QByteArray(1, char(c.byte)) : QByteArray("?"));
        EXPECT_EQ(replaced, c.byte >= 0 ? 0 : 1);
    }

    // The whole of UTF-16: exactly the 256 characters that the bytes read as have a form, each
    // the byte that reads back as it.
    int written = 0;
    for (int u = 0; u <= 0xFFFF; ++u) {
        const int b = CodePage::encodeChar(char16_t(u));
        if (b < 0)
            continue;
        ++written;
        const char byte = char(b);
        EXPECT_EQ(CodePage::decode(&byte, 1), QString(QChar(char16_t(u))))
            << "U+" << QString::number(u, 16).toStdString() << " written as " << b;
    }
    EXPECT_EQ(written, 256);
}
