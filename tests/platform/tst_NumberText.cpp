/*
 * Table-driven checks of NumberText, which reads integers from text and writes them back. The
 * 32-bit readers take an optional sign, leading blanks and the prefixes "$", "0x" and a bare "x"
 * in either case. The 64-bit readers reject the bare "x", except for toInt64DefAnyHex. Each reader
 * has an optional-returning form and a Def form that gives a fallback instead, and every row is
 * checked through both. Writing decimal and padded uppercase hex, and the hex-digit check, are
 * covered last.
 */
#include "NumberText.h"

#include <gtest/gtest.h>

// One row: the text, whether it must parse, and the value expected when it does; the value of a
// failing row is ignored.
struct Int32Case
{
    const char* text;
    bool ok;
    qint32 value;
};

TEST(NumberText, Int32ConversionFollowsTheClassLibrary)
{
    // Decimal input is checked against the signed limits, so 2147483648 fails while -2147483648
    // passes; hex input takes up to eight significant digits as raw bits, so "$80000000" gives the
    // lowest value.
    const Int32Case cases[] = {
        {"0", true, 0},
        {"123", true, 123},
        {"-123", true, -123},
        {"+7", true, 7},
        {"   42", true, 42}, // leading blanks are skipped
        {"42 ", false, 0},   // trailing characters are not
        {"", false, 0},
        {"-", false, 0},
        {"$1F", true, 31},
        {"x1f", true, 31},
        {"X1F", true, 31},
        {"0x1F", true, 31},
        {"0X1f", true, 31},
        {"-$10", true, -16},
        {"$FFFFFFFF", true, -1}, // hexadecimal wraps as two's complement
        {"$80000000", true, qint32(0x80000000u)},
        {"$0000000000FF", true, 255}, // leading zeros do not count against the width
        {"$100000000", false, 0},     // nine significant digits do not fit
        {"2147483647", true, 2147483647},
        {"2147483648", false, 0},
        {"-2147483648", true, qint32(-2147483647 - 1)},
        {"-2147483649", false, 0},
        {"$", false, 0},
        {"0x", false, 0},
        {"12a", false, 0},
        {"1.5", false, 0},
    };
    for (const auto& c : cases) {
        const auto v = NumberText::toInt32(QString::fromLatin1(c.text));
        EXPECT_EQ(v.has_value(), c.ok) << c.text;
        // Reading through the optional only when it holds a value keeps a has_value mismatch a
        // single reported failure, not a crash.
        if (c.ok && v) {
            EXPECT_EQ(*v, c.value) << c.text;
        }
        // -99 matches no expected value, so a failed read cannot pass for a successful one here.
        EXPECT_EQ(NumberText::toInt32Def(QString::fromLatin1(c.text), -99), c.ok ? c.value : -99)
            << c.text;
    }
}

// At 64 bits, "$FFFFFFFF" stays positive, sixteen F digits wrap to -1 and seventeen digits fail;
// decimal overflow gives the fallback.
TEST(NumberText, Int64ConversionNeverFailsAndWraps)
{
    EXPECT_EQ(NumberText::toInt64Def(QStringLiteral("9223372036854775807"), 0),
              9223372036854775807LL);
    EXPECT_EQ(NumberText::toInt64Def(QStringLiteral("9223372036854775808"), -5), -5);
    EXPECT_EQ(NumberText::toInt64Def(QStringLiteral("$FFFFFFFF"), 0), 0xFFFFFFFFLL);
    EXPECT_EQ(NumberText::toInt64Def(QStringLiteral("$FFFFFFFFFFFFFFFF"), 0), -1);
    EXPECT_EQ(NumberText::toInt64Def(QStringLiteral("$1FFFFFFFFFFFFFFFF"), 3), 3);
    EXPECT_EQ(NumberText::toInt64Def(QStringLiteral("abc"), 7), 7);
    EXPECT_EQ(NumberText::toInt64Def(QStringLiteral("-0x10"), 0), -16);
}

TEST(NumberText, OnlyThe32BitConversionsTakeABareXAsHexPrefix)
{
    const struct
    {
        const char* text;
        // Both expectations are kept as optional 64-bit values so nullopt marks a rejected text
        // and both readers compare alike.
        std::optional<qint64> int32;
        std::optional<qint64> int64;
    } cases[] = {
        {"$1F", 31, 31},
        {"0x1F", 31, 31},
        {"0X1f", 31, 31},
        {"-0x10", -16, -16},
        {"x1F", 31, std::nullopt},
        {"X1f", 31, std::nullopt},
        {" -x10", -16, std::nullopt},
        {"x", std::nullopt, std::nullopt},
        {"0xx1", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromLatin1(c.text);
        const auto v32 = NumberText::toInt32(text);
        EXPECT_EQ(v32.has_value(), c.int32.has_value()) << c.text;
        if (v32 && c.int32) {
            EXPECT_EQ(*v32, *c.int32) << c.text;
        }
        EXPECT_EQ(NumberText::toInt64(text), c.int64) << c.text;
        EXPECT_EQ(NumberText::toInt64Def(text, -99), c.int64.value_or(-99)) << c.text;
        // The QStringView overload must agree with the QString one.
        EXPECT_EQ(NumberText::toInt64Def(QStringView(text), -99), c.int64.value_or(-99)) << c.text;
        // The 64-bit reading with every prefix takes what the 32-bit one takes.
        EXPECT_EQ(NumberText::toInt64DefAnyHex(text, -99), c.int32.value_or(-99)) << c.text;
    }
}

TEST(NumberText, WritesDecimalAndHex)
{
    // toHex pads with zeros up to the width, writes uppercase and never cuts digits, so 0x12345 at
    // width 2 keeps all five.
    EXPECT_EQ(NumberText::fromInt(-15), QStringLiteral("-15"));
    EXPECT_EQ(NumberText::toHex(0x2f, 2), QStringLiteral("2F"));
    EXPECT_EQ(NumberText::toHex(0x2f, 4), QStringLiteral("002F"));
    EXPECT_EQ(NumberText::toHex(0x12345, 2), QStringLiteral("12345"));
}

TEST(NumberText, HexDigitsOfEitherCase)
{
    // The empty string counts as all hex digits; signs, prefixes, blanks and non-Latin letters do
    // not.
    EXPECT_TRUE(NumberText::isHexDigits(u"09afAF"));
    EXPECT_TRUE(NumberText::isHexDigits(u""));
    for (const char16_t* bad : {u"0G", u" 1", u"x1", u"-1", u"\u0410"})
        EXPECT_FALSE(NumberText::isHexDigits(bad));
}
