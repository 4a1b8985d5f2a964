// The formula emulator without its window: the truth of compiled code for trial values, and the
// arguments it lists.

#include "FormulaEmulator.h"
#include "FormulaLanguage.h"
#include "untArgTable.h"

#include <QHash>
#include <gtest/gtest.h>

using namespace nodiconf;

using nodiconf::EvaluateFormula;

namespace {

// Three arguments of a catalogue: X.a numeric, Y.b and Z.c logical.
const QHash<QString, QString> kTexts = {
    {QStringLiteral("x.a"), QStringLiteral("10000801")},
    {QStringLiteral("y.b"), QStringLiteral("11000001")},
    {QStringLiteral("z.c"), QStringLiteral("12000002")},
};

bool encode(const QString& word, QString& text)
{
    text = kTexts.value(word);
    return !text.isEmpty();
}

// Compiles the formula into the table; the trial values are then set by argument word.
QList<int> compiled(const char* formula, TArgTable& table)
{
    const Formula::CompileResult r = Formula::CompileFormula(
        Formula::SplitTokens(QString::fromUtf8(formula)).words, 0xFFFFFFFFu, table, encode);
    EXPECT_TRUE(r.ok) << formula << ": " << r.expected.toStdString();
    return r.code;
}

void setValue(TArgTable& table, const QString& word, int value)
{
    for (int s = 0; s < table.SlotCount; ++s)
        if (table.GetArgument(s).Text == kTexts.value(word))
            table.SetValue(s, value);
}

TEST(FormulaEmulator, EvaluatesCompiledFormulasForTrialValues)
{
    const struct
    {
        const char* formula;
        int x, y, z;
        bool result;
    } cases[] = {
        // Constants decide whatever the values.
        {"истина", 0, 0, 0, true},
        {"ложь", 9, 1, 1, false},
        // Each operator.
        {"y.b и z.c", 0, 1, 1, true},
        {"y.b и z.c", 0, 1, 0, false},
        {"y.b или z.c", 0, 0, 1, true},
        {"y.b или z.c", 0, 0, 0, false},
        {"y.b иск z.c", 0, 1, 1, false},
        {"y.b иск z.c", 0, 1, 0, true},
        {"не y.b", 0, 0, 0, true},
        {"не y.b", 0, 1, 0, false},
        {"x.a > 5", 6, 0, 0, true},
        {"x.a > 5", 5, 0, 0, false},
        {"x.a < 5", 4, 0, 0, true},
        {"x.a < 5", 5, 0, 0, false},
        // Numbers in hexadecimal, the largest one, and a comparison with an argument.
        {"x.a > x1f", 32, 0, 0, true},
        {"x.a > x1f", 31, 0, 0, false},
        {"x.a < 255", 254, 0, 0, true},
        {"x.a < 255", 255, 0, 0, false},
        {"x.a > y.b", 2, 1, 0, true},
        // "и" binds tighter than "или", brackets change that; "не" binds tightest.
        {"y.b или z.c и y.b", 0, 1, 0, true},
        {"( y.b или z.c ) и y.b", 0, 0, 1, false},
        {"не y.b и z.c", 0, 0, 1, true},
        {"не ( y.b и z.c )", 0, 1, 1, false},
        {"x.a > 5 и не ( y.b или z.c )", 6, 0, 0, true},
        {"x.a > 5 и не ( y.b или z.c )", 6, 0, 1, false},
        // One slot shared by two operands holds one value.
        {"y.b и не y.b", 0, 1, 0, false},
        {"y.b иск y.b", 0, 1, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.formula << " x=" << c.x << " y=" << c.y << " z=" << c.z);
        TArgTable table;
        const QList<int> code = compiled(c.formula, table);
        setValue(table, QStringLiteral("x.a"), c.x);
        setValue(table, QStringLiteral("y.b"), c.y);
        setValue(table, QStringLiteral("z.c"), c.z);
        EXPECT_EQ(EvaluateFormula(code, table), c.result);
    }
}

TEST(FormulaEmulator, CodeFromElsewhereNeverReadsPastItsStack)
{
    // Slot 0 holds Y.b with the value 1, slot 1 the number 7.
    TArgTable table;
    int slot = 0;
    table.Allocate(QStringLiteral("11000001"), slot);
    table.SetValue(slot, 1);
    table.Allocate(QStringLiteral("00000007"), slot);
    const int y = Formula::OperandBase;
    const int seven = Formula::OperandBase + 1;
    const int end = Formula::EndOfCode;
    const struct
    {
        const char* what;
        QList<int> code;
        bool result;
    } cases[] = {
        // An operator short of operands takes 0 for each one missing.
        {"and without operands", {'&', end}, false},
        {"or with one operand", {y, '|', end}, true},
        {"less with one operand (0 < 1)", {y, '<', end}, true},
        {"greater with one operand (0 > 1)", {y, '>', end}, false},
        {"not without operand", {'~', end}, true},
        // Numbers read as their value; a value the language does not know takes its operands.
        {"number compared", {seven, y, '>', end}, true},
        {"unknown operator", {y, y, '?', end}, false},
        // True only with exactly one value left, and not 0.
        {"two values left", {y, y, end}, false},
        {"nothing at all", {}, false},
        {"end only", {end}, false},
        {"words after the end are not read", {y, end, '~'}, true},
        {"constant after operands", {y, y, 'F', end}, false},
        {"slot outside the table reads as 0", {Formula::OperandBase + 300, '~', end}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EvaluateFormula(c.code, table), c.result) << c.what;
}

TEST(FormulaEmulator, ListsEachArgumentOnceInTheOrderOfItsFirstUse)
{
    TArgTable table;
    const QList<int> code = compiled("z.c или x.a > 5 и z.c или y.b", table);
    // Y.b cannot be named back any more.
    const auto decode = [](const QString& text, QString& word) {
        if (text == QStringLiteral("11000001"))
            return false;
        word = kTexts.key(text).toUpper();
        return true;
    };
    const QList<nodiconf::EmulatorArgument> rows = nodiconf::EmulatorArguments(code, table, decode);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].name, QStringLiteral("Z.C"));
    EXPECT_FALSE(rows[0].numeric);
    EXPECT_EQ(rows[1].name, QStringLiteral("X.A"));
    EXPECT_TRUE(rows[1].numeric);
    EXPECT_EQ(table.GetArgument(rows[0].slot).Text, QStringLiteral("12000002"));
    EXPECT_EQ(table.GetArgument(rows[1].slot).Text, QStringLiteral("10000801"));
}

} // namespace
