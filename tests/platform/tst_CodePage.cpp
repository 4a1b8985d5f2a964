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
