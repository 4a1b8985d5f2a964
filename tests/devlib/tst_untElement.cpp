/*
 * Exercises the element classes TElement, TIndex and TSub. SetDataType turns a type code into a
 * range, a size and a value class, and the limit and default setters then parse and rewrite text
 * according to that class, so each test sets the data type before any limit. Further tests check
 * access words and codes, decimal display, and Assign, which copies every field but Kind and
 * UserText and works the numbers out again from the texts. The helper fill builds one fully set
 * element, and the copy and comparison tests start from it.
 */
#include "untElement.h"
#include "untIndex.h"
#include "untSub.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

// One row of expected SetDataType results: the code, TypeMin, TypeMax, Size and ValueClass. Codes
// absent from the type list expect zero in all four.
struct TypeCase
{
    int code;
    qint64 min;
    qint64 max;
    int size;
    int valueClass;
};

TEST(ElementDataType, EveryCodeGivesItsRangeSizeAndClass)
{
    const qint64 i64min = std::numeric_limits<qint64>::min();
    const qint64 i64max = std::numeric_limits<qint64>::max();
    // For example, 0x10 gives 3 bytes and -8388608..8388607, which is -2^23..2^23-1. Rows of class
    // 1 carry integer ranges, rows of class 2 have size 0, and the trailing codes 0xA0, 0xF0,
    // 0x00, 0x0E, 0x17 and 0xFF expect zeros everywhere.
    const TypeCase cases[] = {
        {0x01, 0, 1, 1, 1},
        {0x02, -128, 127, 1, 1},
        {0x03, -32768, 32767, 2, 1},
        {0x04, -2147483648LL, 2147483647LL, 4, 1},
        {0x05, 0, 255, 1, 1},
        {0x06, 0, 65535, 2, 1},
        {0x07, 0, 4294967295LL, 4, 1},
        {0x08, 0, 0, 4, 0},
        {0x09, 0, 0, 0, 2},
        {0x0A, 0, 0, 0, 2},
        {0x0B, 0, 0, 0, 2},
        {0x0C, 0, 0, 4, 0},
        {0x0D, 0, 0, 4, 0},
        {0x0F, 0, 0, 8, 0},
        {0x10, -8388608LL, 8388607LL, 3, 1},
        {0x11, 0, 0, 8, 0},
        {0x12, -549755813888LL, 549755813887LL, 5, 1},
        {0x13, -140737488355328LL, 140737488355327LL, 6, 1},
        {0x14, -36028797018963968LL, 36028797018963967LL, 7, 1},
        {0x15, i64min, i64max, 8, 1},
        {0x16, 0, 16777215LL, 3, 1},
        {0x18, 0, 1099511627775LL, 5, 1},
        {0x19, 0, 281474976710655LL, 6, 1},
        {0x1A, 0, 72057594037927935LL, 7, 1},
        {0x1B, 0, i64max, 8, 1},
        {0xA0, 0, 0, 0, 0},
        {0xF0, 0, 0, 0, 0},
        {0x00, 0, 0, 0, 0},
        {0x0E, 0, 0, 0, 0},
        {0x17, 0, 0, 0, 0},
        {0xFF, 0, 0, 0, 0},
    };
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(c.code);
        // Each row starts from a new index element, so no earlier case leaks into it.
        TElement e(TElement::KindIndex);
        // A type change after another keeps nothing of the first type's numbers.
        e.SetDataType(0x15);
        // These are set directly, not through the setters, so the checks below show that
        // SetDataType leaves them alone.
        e.LowValue = 17;
        e.HighValue = 18;
        e.LowLimit = QStringLiteral("keep");
        // Setting 0x15 first leaves the full 64-bit range in place, so a row that expects 0 proves
        // the range was reset and not just left over.
        e.SetDataType(quint8(c.code));
        EXPECT_EQ(e.DataType, c.code);
        EXPECT_EQ(e.TypeMin, c.min);
        EXPECT_EQ(e.TypeMax, c.max);
        EXPECT_EQ(e.Size, c.size);
        EXPECT_EQ(e.ValueClass, c.valueClass);
        EXPECT_EQ(e.LowValue, 17);
        EXPECT_EQ(e.HighValue, 18);
        EXPECT_EQ(e.LowLimit, QStringLiteral("keep"));
    }
}

TEST(ElementDataType, NewEntryStartsEmpty)
{
    // The constructor takes the sub index first and the parent index second. PDOMapping starts at
    // -1, not 0.
    TSub s(3, 0x2001);
    EXPECT_EQ(s.Kind, TElement::KindSub);
    EXPECT_EQ(s.SubIndex, 3);
    EXPECT_EQ(s.ParentIndex, 0x2001);
    EXPECT_EQ(s.PDOMapping, -1);
    EXPECT_EQ(s.DataType, 0);
    EXPECT_EQ(s.AccessType, 0);
    EXPECT_FALSE(s.Loaded);
    EXPECT_FALSE(s.Hidden);
    EXPECT_TRUE(s.FormulaCode.isEmpty());
    EXPECT_TRUE(s.ParameterName.isEmpty());
    // An index takes its number and the object list it belongs to.
    TIndex o(0x1000, TIndex::OptionalObjects);
    EXPECT_EQ(o.Kind, TElement::KindIndex);
    EXPECT_EQ(o.ObjectList, TIndex::OptionalObjects);
}

// One setter call on an entry of a data type.
struct LimitCase
{
    // Shown by SCOPED_TRACE, so a failure names the case.
    const char* name;
    int dataType;
    // Called once on a new sub-entry after SetDataType(dataType).
    std::function<void(TElement&)> set;
    std::function<void(const TElement&)> check;
};

TEST(ElementLimits, SettersFollowTheValueClass)
{
    // Converts a UTF-8 literal so that non-ASCII test texts reach the setters intact.
    auto q = [](const char* s) { return QString::fromUtf8(s); };
    const LimitCase cases[] = {
        {"integer low limit beyond the type is kept", 0x02,
         [&](TElement& e) { e.SetLowLimit(q("0x80")); },
         [](const TElement& e) {
             // Code 0x02 tops out at 127, yet 0x80 = 128 is stored without clamping, and the text
             // is rewritten in decimal.
             EXPECT_EQ(e.LowValue, 128);
             EXPECT_EQ(e.LowLimit, QStringLiteral("128"));
         }},
        {"empty integer high limit takes the type's largest", 0x05,
         [&](TElement& e) { e.SetHighLimit(q("")); },
         [](const TElement& e) {
             // Empty text falls back to TypeMax, which is 255 for code 0x05.
             EXPECT_EQ(e.HighValue, 255);
             EXPECT_EQ(e.HighLimit, QStringLiteral("255"));
         }},
        {"integer low limit that is no number takes the type's smallest", 0x05,
         [&](TElement& e) { e.SetLowLimit(q("abc")); },
         [](const TElement& e) {
             // Unparseable text falls back to TypeMin. For code 0x03 in the next case that gives
             // "-32768".
             EXPECT_EQ(e.LowValue, 0);
             EXPECT_EQ(e.LowLimit, QStringLiteral("0"));
         }},
        {"signed low limit that is no number", 0x03, [&](TElement& e) { e.SetLowLimit(q("-")); },
         [](const TElement& e) { EXPECT_EQ(e.LowLimit, QStringLiteral("-32768")); }},
        {"hexadecimal and blanks are read", 0x07, [&](TElement& e) { e.SetHighLimit(q("  $FF")); },
         [](const TElement& e) { EXPECT_EQ(e.HighLimit, QStringLiteral("255")); }},
        {"a bare x is no hexadecimal prefix in a data sheet", 0x05,
         [&](TElement& e) { e.SetLowLimit(q("x10")); },
         [](const TElement& e) {
             // Leading blanks and a "$" prefix are accepted ("  $FF" becomes "255"), but "x10"
             // does not parse, so it falls back to TypeMin 0 like any other non-number.
             EXPECT_EQ(e.LowValue, 0);
             EXPECT_EQ(e.LowLimit, QStringLiteral("0"));
         }},
        {"empty default falls back to the low limit", 0x06,
         [&](TElement& e) {
             // The low limit is set first, because an empty default copies whatever LowLimit holds
             // at that moment.
             e.SetLowLimit(q("10"));
             e.SetDefaultValue(q(""));
         },
         [](const TElement& e) { EXPECT_EQ(e.DefaultValue, QStringLiteral("10")); }},
        {"integer default is written in decimal", 0x06,
         [&](TElement& e) { e.SetDefaultValue(q("0x1F")); },
         [](const TElement& e) { EXPECT_EQ(e.DefaultValue, QStringLiteral("31")); }},
        {"limits are not cross-checked", 0x05,
         [&](TElement& e) {
             // Each setter works on its own. A low limit above the high limit, and a default
             // outside both, are all kept as given.
             e.SetLowLimit(q("200"));
             e.SetHighLimit(q("100"));
             e.SetDefaultValue(q("300"));
         },
         [](const TElement& e) {
             EXPECT_EQ(e.LowValue, 200);
             EXPECT_EQ(e.HighValue, 100);
             EXPECT_EQ(e.DefaultValue, QStringLiteral("300"));
         }},
        {"string high limit is its length", 0x09,
         [&](TElement& e) {
             // For class 2 the high limit number becomes both Size and HighValue, while the
             // default text is stored as written, not turned into decimal.
             e.SetHighLimit(q("20"));
             e.SetDefaultValue(q("0x10"));
         },
         [](const TElement& e) {
             EXPECT_EQ(e.Size, 20);
             EXPECT_EQ(e.HighValue, 20);
             EXPECT_EQ(e.HighLimit, QStringLiteral("20"));
             EXPECT_EQ(e.DefaultValue, QStringLiteral("0x10"));
         }},
        {"string high limit that is no number", 0x0A,
         [&](TElement& e) { e.SetHighLimit(q("много")); },
         [&](const TElement& e) {
             // When the text does not parse, Size and HighValue become 0 and the text itself is
             // kept raw.
             EXPECT_EQ(e.Size, 0);
             EXPECT_EQ(e.HighValue, 0);
             EXPECT_EQ(e.HighLimit, q("много"));
         }},
        {"string low limit keeps its text and value", 0x09,
         [&](TElement& e) {
             // LowValue is set by hand to show that SetLowLimit on a class-2 entry neither changes
             // it nor rewrites the text.
             e.LowValue = 7;
             e.SetLowLimit(q("0x10"));
         },
         [](const TElement& e) {
             EXPECT_EQ(e.LowValue, 7);
             EXPECT_EQ(e.LowLimit, QStringLiteral("0x10"));
         }},
        {"formula capacity not a multiple of 4", 0xF0,
         [&](TElement& e) { e.SetHighLimit(q("30")); },
         [](const TElement& e) {
             // For code 0xF0 a capacity of 30 gives HighValue 14 and a capacity of 32 gives 15.
             // Size is 8 in both cases, and the text stays as given.
             EXPECT_EQ(e.Size, 8);
             EXPECT_EQ(e.HighValue, 14);
             EXPECT_EQ(e.HighLimit, QStringLiteral("30"));
         }},
        {"formula capacity a multiple of 4", 0xF0, [&](TElement& e) { e.SetHighLimit(q("32")); },
         [](const TElement& e) {
             EXPECT_EQ(e.Size, 8);
             EXPECT_EQ(e.HighValue, 15);
         }},
        {"formula capacity that is no number", 0xF0, [&](TElement& e) { e.SetHighLimit(q("x")); },
         [](const TElement& e) {
             // A capacity that does not parse gives Size and HighValue 0 and keeps the text.
             EXPECT_EQ(e.Size, 0);
             EXPECT_EQ(e.HighValue, 0);
             EXPECT_EQ(e.HighLimit, QStringLiteral("x"));
         }},
        {"argument table keeps size 0", 0xA0, [&](TElement& e) { e.SetHighLimit(q("0x200")); },
         [](const TElement& e) {
             // Code 0xA0 ignores the number: Size and HighValue stay 0, and "0x200" is not
             // converted.
             EXPECT_EQ(e.Size, 0);
             EXPECT_EQ(e.HighValue, 0);
             EXPECT_EQ(e.HighLimit, QStringLiteral("0x200"));
         }},
        {"other classes keep the default text", 0x08,
         [&](TElement& e) { e.SetDefaultValue(q("0x10")); },
         [](const TElement& e) { EXPECT_EQ(e.DefaultValue, QStringLiteral("0x10")); }},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        TElement e(TElement::KindSub);
        // The type is set before the setter runs, because the setter's behaviour depends on
        // ValueClass.
        e.SetDataType(quint8(c.dataType));
        c.set(e);
        c.check(e);
    }
}

TEST(ElementAccess, WordsAndCodes)
{
    const struct
    {
        const char* text;
        int code;
    } parse[] = {{"", 0},     {"ro", 1},    {"wo", 2},    {"rw", 3}, {"rwr", 4},
                 {"rww", 5},  {"const", 6}, {"Const", 6}, {"RW", 3}, {" rw", 0},
                 {"read", 0}, {"0", 0},     {"rw ", 0},   {"r", 0}};
    // Matching ignores case ("Const", "RW"), but the word must match exactly. Surrounding blanks,
    // prefixes and unknown words all give 0.
    for (const auto& c : parse)
        EXPECT_EQ(TElement::ParseAccess(QString::fromUtf8(c.text)), c.code) << c.text;

    const char* words[] = {"", "ro", "wo", "rw", "rwr", "rww", "const", "", ""};
    for (int code = 0; code < 9; ++code)
        EXPECT_EQ(TElement::AccessText(quint8(code)), QString::fromUtf8(words[code])) << code;
    EXPECT_EQ(TElement::AccessText(255), QString());
}

TEST(ElementDisplay, DecimalOnlyForIntegers)
{
    // ToDecimal rewrites any text that parses as an integer (hex, sign, leading zeros) and returns
    // anything else unchanged.
    EXPECT_EQ(TElement::ToDecimal(QStringLiteral("0x1F")), QStringLiteral("31"));
    EXPECT_EQ(TElement::ToDecimal(QStringLiteral("abc")), QStringLiteral("abc"));
    EXPECT_EQ(TElement::ToDecimal(QStringLiteral("-0012")), QStringLiteral("-12"));
    TElement integer(TElement::KindSub);
    integer.SetDataType(0x06);
    // DisplayValue converts "$10" to 16 only because code 0x06 is an integer type. The class-2
    // entry below shows "$10" unchanged.
    EXPECT_EQ(integer.DisplayValue(QStringLiteral("$10")), QStringLiteral("16"));
    EXPECT_EQ(integer.DisplayValue(QStringLiteral("нет")), QStringLiteral("нет"));
    TElement text(TElement::KindSub);
    text.SetDataType(0x09);
    EXPECT_EQ(text.DisplayValue(QStringLiteral("$10")), QStringLiteral("$10"));
}

// Fills every field with a value unlike its default. FormulaCode holds items above 255, up to
// 0xFFFF.
void fill(TElement& e)
{
    e.Loaded = true;
    e.Hidden = true;
    e.FormulaCode = {65, 256, 43, 0xFFFF};
    e.ObjectType = 7;
    // SetDataType comes before the limit setters, so "0x7F" is stored as "127" and "-5" as
    // LowValue -5.
    e.SetDataType(0x04);
    e.AccessType = 3;
    e.PDOMapping = 1;
    e.ParameterName = QStringLiteral("Порог");
    e.SetHighLimit(QStringLiteral("0x7F"));
    e.SetLowLimit(QStringLiteral("-5"));
    e.SetDefaultValue(QStringLiteral("3"));
    e.ParameterValue = QStringLiteral("$10");
    e.Denotation = QStringLiteral("д");
    e.SpareText = QStringLiteral("запас");
    e.UserText = QStringLiteral("свой");
}

TEST(ElementAssign, CopiesEverythingButKindAndUserText)
{
    TIndex source(0x2001, 2);
    fill(source);
    TSub copy(4, 0x3000);
    copy.UserText = QStringLiteral("мой");
    // Copies an index into a sub-entry. The target keeps its Kind, its SubIndex, its ParentIndex
    // and its own UserText.
    copy.Assign(source);
    EXPECT_EQ(copy.Kind, TElement::KindSub);
    EXPECT_EQ(copy.UserText, QStringLiteral("мой"));
    EXPECT_EQ(copy.SubIndex, 4);
    EXPECT_EQ(copy.ParentIndex, 0x3000);
    EXPECT_TRUE(copy.Loaded);
    EXPECT_TRUE(copy.Hidden);
    EXPECT_EQ(copy.FormulaCode, source.FormulaCode);
    EXPECT_EQ(copy.ObjectType, 7);
    EXPECT_EQ(copy.DataType, 0x04);
    // TypeMin arrives together with DataType, so the range follows the copied type.
    EXPECT_EQ(copy.TypeMin, -2147483648LL);
    EXPECT_EQ(copy.Size, 4);
    EXPECT_EQ(copy.AccessType, 3);
    EXPECT_EQ(copy.PDOMapping, 1);
    EXPECT_EQ(copy.ParameterName, QStringLiteral("Порог"));
    EXPECT_EQ(copy.HighLimit, QStringLiteral("127"));
    EXPECT_EQ(copy.HighValue, 127);
    EXPECT_EQ(copy.LowValue, -5);
    EXPECT_EQ(copy.DefaultValue, QStringLiteral("3"));
    EXPECT_EQ(copy.ParameterValue, QStringLiteral("$10"));
    EXPECT_EQ(copy.Denotation, QStringLiteral("д"));
    EXPECT_EQ(copy.SpareText, QStringLiteral("запас"));

    // Number fields are worked out from the texts, not copied.
    TElement odd(TElement::KindSub);
    odd.SetDataType(0x05);
    // The text and the number disagree. Assign rebuilds HighValue from "x", which fails to parse,
    // so it gets TypeMax 255 and the text becomes "255".
    odd.HighLimit = QStringLiteral("x");
    odd.HighValue = 99;
    TElement oddCopy(TElement::KindSub);
    oddCopy.Assign(odd);
    EXPECT_EQ(oddCopy.HighValue, 255);
    EXPECT_EQ(oddCopy.HighLimit, QStringLiteral("255"));
}

TEST(ElementSameAs, ComparesWhatTheDeviceAndFileCarry)
{
    const struct
    {
        const char* name;
        std::function<void(TElement&)> change;
        bool same;
    } cases[] = {
        {"nothing", [](TElement&) {}, true},
        {"UserText", [](TElement& e) { e.UserText = QStringLiteral("другой"); }, true},
        {"Size", [](TElement& e) { e.Size = 99; }, true},
        {"ValueClass", [](TElement& e) { e.ValueClass = 2; }, true},
        {"LowValue", [](TElement& e) { e.LowValue = 1000; }, true},
        {"TypeMax", [](TElement& e) { e.TypeMax = 1; }, true},
        {"Loaded", [](TElement& e) { e.Loaded = false; }, false},
        {"Hidden", [](TElement& e) { e.Hidden = false; }, false},
        {"FormulaCode item", [](TElement& e) { e.FormulaCode[1] = 257; }, false},
        {"FormulaCode length", [](TElement& e) { e.FormulaCode.removeLast(); }, false},
        {"ObjectType", [](TElement& e) { e.ObjectType = 8; }, false},
        {"DataType", [](TElement& e) { e.DataType = 5; }, false},
        {"AccessType", [](TElement& e) { e.AccessType = 1; }, false},
        {"PDOMapping", [](TElement& e) { e.PDOMapping = -1; }, false},
        {"ParameterName case", [](TElement& e) { e.ParameterName = QStringLiteral("порог"); },
         false},
        {"HighLimit", [](TElement& e) { e.HighLimit = QStringLiteral("0x7F"); }, false},
        // Limits written another way agree once their setters have normalised them.
        {"HighLimit through its setter", [](TElement& e) { e.SetHighLimit(QStringLiteral("$7F")); },
         true},
        {"LowLimit through its setter", [](TElement& e) { e.SetLowLimit(QStringLiteral(" -5")); },
         true},
        {"LowLimit", [](TElement& e) { e.LowLimit = QStringLiteral("-4"); }, false},
        {"DefaultValue", [](TElement& e) { e.DefaultValue = QString(); }, false},
        {"ParameterValue", [](TElement& e) { e.ParameterValue = QStringLiteral("16"); }, false},
        {"Denotation", [](TElement& e) { e.Denotation = QString(); }, false},
        {"SpareText", [](TElement& e) { e.SpareText = QString(); }, false},
    };
    // Each case changes one field of b, where both a and b come from fill. SubIndex and
    // ParentIndex differ on purpose and do not affect the result.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TSub a(1, 0x2001), b(2, 0x2002);
        fill(a);
        fill(b);
        // Derived numbers, Size, ValueClass and UserText are ignored. Limit texts are compared as
        // stored, so a raw "0x7F" differs from the normalised "127", while SetHighLimit("$7F")
        // matches it again. ParameterName is compared with case.
        c.change(b);
        // Both directions are checked, so the comparison must be symmetric.
        EXPECT_EQ(a.SameAs(b), c.same);
        EXPECT_EQ(b.SameAs(a), c.same);
    }
    // An object and a sub-entry never agree.
    TIndex o(0x2001, 2);
    TSub s(1, 0x2001);
    fill(o);
    fill(s);
    // The contents are identical, but Kind differs, so SameAs still returns false.
    EXPECT_FALSE(o.SameAs(s));
}

} // namespace
