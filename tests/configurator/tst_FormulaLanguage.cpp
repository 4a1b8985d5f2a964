// The formula language over plain text: splitting, compiling, decoding, with a small dictionary of
// argument words in place of the catalogue.

#include "FormulaLanguage.h"
#include "TestSupport.h"
#include "untArgTable.h"
#include "untElement.h"

#include <QHash>

using namespace nodiconf;

using namespace Formula;

namespace {

// X.a and X.уровень are numeric (state IDs 8xx), Y.b and Z.c logical.
const QHash<QString, QString> kTexts = {
    {QStringLiteral("x.a"), QStringLiteral("10000801")},
    {QStringLiteral("x.уровень"), QStringLiteral("10000802")},
    {QStringLiteral("y.b"), QStringLiteral("11000001")},
    {QStringLiteral("z.c"), QStringLiteral("12000002")},
};
// The catalogue's spelling for each text. Decoding gives these names, so text typed in lower case
// comes back capitalised, as in "X.Уровень".
const QHash<QString, QString> kNames = {
    {QStringLiteral("10000801"), QStringLiteral("X.a")},
    {QStringLiteral("10000802"), QStringLiteral("X.Уровень")},
    {QStringLiteral("11000001"), QStringLiteral("Y.b")},
    {QStringLiteral("12000002"), QStringLiteral("Z.c")},
};

// An unknown word gets an empty text from QHash::value and is refused.
bool encode(const QString& word, QString& text)
{
    text = kTexts.value(word);
    return !text.isEmpty();
}

// A text missing from kNames yields an empty word and fails. The decode tests use this for an
// argument the catalogue cannot name back.
bool decode(const QString& text, QString& word)
{
    word = kNames.value(text);
    return !word.isEmpty();
}

// Only the lower-case word list is compiled; the normal text from the split is dropped.
QStringList words(const char* text)
{
    return SplitTokens(QString::fromUtf8(text)).words;
}

// Code written with names: operands as their catalogue names or numbers, operators as
// characters, "." for the end.
QString render(const QList<int>& code, const TArgTable& table)
{
    // A number text is read from its last two hex digits: "000000FF" renders as 255 and "00000005"
    // as 5. An argument text missing from kNames is shown as "?" followed by the text.
    QStringList out;
    for (int v : code) {
        if (v == EndOfCode) {
            out << QStringLiteral(".");
        } else if (v >= OperandBase) {
            const QString t = table.GetArgument(v - OperandBase).Text;
            out << (IsNumberText(t) ? QString::number(t.mid(6).toInt(nullptr, 16))
                                    : kNames.value(t, QStringLiteral("?") + t));
        } else {
            out << QString(QChar(v));
        }
    }
    return out.join(QLatin1Char(' '));
}

// Counts slots with at least one reference. After a failed compile on an empty table this must be
// 0.
int usedSlots(const TArgTable& table)
{
    int n = 0;
    for (int s = 0; s < table.SlotCount; ++s)
        n += table.GetArgument(s).RefCount > 0;
    return n;
}

// The texts expected at the start of a formula, each with a leading space and a closing semicolon,
// as ExpectedText joins them.
const QString kStartText = QStringLiteral(" Логическая константа; Логический аргумент; Числовой "
                                          "аргумент; Операция отрицания; Открывающая скобка;");
// The texts expected after a logical operation: the start set without the logical constant.
const QString kAfterOperation = QStringLiteral(
    " Логический аргумент; Числовой аргумент; Операция отрицания; Открывающая скобка;");

} // namespace

// The normal text keeps the typed case with one space between words, while the word list is lower
// case. Characters that are not identifier characters are dropped, so ">=" becomes ">". Only the
// first line is read, open brackets are closed at the end, and "<<" stays two words.
TEST(FormulaSplit, NormalisesTheFirstLineAndGivesLowerCaseWords)
{
    const struct
    {
        const char* typed;
        const char* normal;
        const char* words; // joined by "|"
    } cases[] = {
        {"X [1 , 2] . a и(Y.b)", "X[1,2].a и ( Y.b )", "x[1,2].a|и|(|y.b|)"},
        {"x.A>5", "x.A > 5", "x.a|>|5"},
        {"X.a >= 5 и(Y.b или Z.c", "X.a > 5 и ( Y.b или Z.c )", "x.a|>|5|и|(|y.b|или|z.c|)"},
        {"  ((Y.b  ", "( ( Y.b ) )", "(|(|y.b|)|)"},
        {"Y.b\nZ.c", "Y.b", "y.b"},
        {"Y.b\r\nZ.c", "Y.b", "y.b"},
        {"", "", ""},
        {"   ", "", ""},
        {"Y.b; - Z.c + $1", "Y.b Z.c 1", "y.b|z.c|1"},
        {"\tНЕ\tY.b", "НЕ Y.b", "не|y.b"},
        {"ЁЇІ.ёїі", "ЁЇІ.ёїі", "ёїі.ёїі"},
        {"Извещатель [ 1 ,2 ]. Пожар", "Извещатель[1,2].Пожар", "извещатель[1,2].пожар"},
        {"Y.b)или(Z.c", "Y.b ) или ( Z.c", "y.b|)|или|(|z.c"},
        {"X.a<<5", "X.a < < 5", "x.a|<|<|5"},
    };
    for (const auto& c : cases) {
        const SplitResult r = SplitTokens(QString::fromUtf8(c.typed));
        EXPECT_EQ(r.normalText, QString::fromUtf8(c.normal)) << c.typed;
        EXPECT_EQ(r.words.join(QLatin1Char('|')), QString::fromUtf8(c.words)) << c.typed;
    }
}

// The Cyrillic letters used, including Ё, Ї and І, count as identifier characters. Ђ and Є do not,
// and neither do spaces, tabs or punctuation other than brackets, comma, dot, comparisons and
// underscore.
TEST(FormulaSplit, IdentifierCharacters)
{
    for (QChar c : QStringLiteral("(),.<>[]_09AZaz"))
        EXPECT_TRUE(IsIdentifierChar(c)) << int(c.unicode());
    for (QChar c : QStringLiteral("АЯаяЁёЇїІі"))
        EXPECT_TRUE(IsIdentifierChar(c)) << int(c.unicode());
    for (QChar c : QStringLiteral(" -+$=;'\"\t!ЂђЄє"))
        EXPECT_FALSE(IsIdentifierChar(c)) << int(c.unicode());
}

TEST(FormulaOperators, PrioritiesAndStackHandling)
{
    // "(" has the lowest priority, so no operator pushed after it moves it out. The constant "T"
    // and an operand word have no priority.
    EXPECT_EQ(OperatorPriority('('), 1);
    EXPECT_EQ(OperatorPriority('|'), 2);
    EXPECT_EQ(OperatorPriority('^'), 3);
    EXPECT_EQ(OperatorPriority('&'), 4);
    EXPECT_EQ(OperatorPriority('<'), 5);
    EXPECT_EQ(OperatorPriority('>'), 5);
    EXPECT_EQ(OperatorPriority('~'), 6);
    EXPECT_EQ(OperatorPriority('T'), 0);
    EXPECT_EQ(OperatorPriority(0x100), 0);

    // A lower priority pushes; an equal or higher one on the stack moves out first, down to
    // the first one that is lower (here the bracket).
    QList<int> stack{'(', '|', '&'};
    // Trace: "~" (6) sits above "&" (4), so it is pushed. "^" (3) moves "~" and "&" out and stops
    // at "|" (2). "|" moves "^" and the equal "|" out and stops at the bracket (1).
    QList<int> out;
    PushOperator('~', stack, out);
    EXPECT_EQ(stack, (QList<int>{'(', '|', '&', '~'}));
    EXPECT_TRUE(out.isEmpty());
    PushOperator('^', stack, out);
    EXPECT_EQ(out, (QList<int>{'~', '&'}));
    EXPECT_EQ(stack, (QList<int>{'(', '|', '^'}));
    PushOperator('|', stack, out);
    EXPECT_EQ(out, (QList<int>{'~', '&', '^', '|'}));
    EXPECT_EQ(stack, (QList<int>{'(', '|'}));
}

TEST(FormulaExpected, TextsInFlagOrder)
{
    // Texts follow the flag order whatever order the flags are combined in, each led by a space.
    // No flags give an empty string.
    EXPECT_EQ(ExpectedText(ExpectEndOfFormula), QStringLiteral(" Конец формулы;"));
    EXPECT_EQ(ExpectedText(ExpectLogicalConstant | ExpectLogicalArgument | ExpectNumericArgument |
                           ExpectNegation | ExpectOpeningBracket),
              kStartText);
    EXPECT_EQ(ExpectedText(ExpectNumberConstant | ExpectComparison | ExpectClosingBracket |
                           ExpectLogicalOperation),
              QStringLiteral(" Логическая операция; Операция сравнения; Числовая константа 0-255; "
                             "Закрывающая скобка;"));
    EXPECT_EQ(ExpectedText(0), QString());
}

TEST(FormulaExtractNumbers, TakesTheNumbersOutOfTheBrackets)
{
    // A single number in brackets stands for both bus and address, so Зона[200] gives 200 and 200.
    // A name without brackets gives 0 and 0 and stays as it is. "x" and "0x" mark hexadecimal
    // numbers.
    const struct
    {
        const char* name;
        bool ok;
        const char* rest;
        int bus, address;
    } cases[] = {
        {"X", true, "X", 0, 0},
        {"Извещатель[1,2]", true, "Извещатель[,]", 1, 2},
        {"Зона[200]", true, "Зона[]", 200, 200},
        {"Зона[x1f]", true, "Зона[]", 31, 31},
        {"Зона[0x10]", true, "Зона[]", 16, 16},
        {"Извещатель[2,255]", true, "Извещатель[,]", 2, 255},
        // Above 255 the number would be cut to another device's: refused.
        {"Зона[300]", false, "", 0, 0},
        {"Извещатель[1,256]", false, "", 0, 0},
        {"Извещатель[256,1]", false, "", 0, 0},
        {"Зона[xffffffff]", false, "", 0, 0},
        {"Зона[5", false, "", 0, 0},
        {"Зона[a]", false, "", 0, 0},
        {"Зона[]", false, "", 0, 0},
        {"Извещатель[1,]", false, "", 0, 0},
        {"Извещатель[,2]", false, "", 0, 0},
    };
    for (const auto& c : cases) {
        QString name = QString::fromUtf8(c.name);
        // Both start at -1 and are compared only on success.
        int bus = -1;
        int address = -1;
        ASSERT_EQ(ExtractNumbers(name, bus, address), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(name, QString::fromUtf8(c.rest)) << c.name;
            EXPECT_EQ(bus, c.bus) << c.name;
            EXPECT_EQ(address, c.address) << c.name;
        }
    }
}

TEST(FormulaCompile, GrammarPrecedenceAndErrors)
{
    // Held for the whole table: the cases keep pointers into it.
    const QByteArray afterOperation = kAfterOperation.toUtf8();
    // The error position is the index of the offending word, or the word count plus one when the
    // formula ends too early: "X.a" has one word and fails at 2. "( Y.b и Z.c" compiles only
    // because the splitter closes the bracket.
    const struct
    {
        const char* formula;
        const char* code;     // rendered; "" when it fails
        int errorPosition;    // when it fails
        const char* expected; // when it fails; nullptr for the start set
    } cases[] = {
        {"истина", "T .", 0, ""},
        {"Ложь", "F .", 0, ""},
        {"X.a > 5 и не ( Y.b или Z.c )", "X.a 5 > Y.b Z.c | ~ & .", 0, ""},
        {"Y.b или Z.c и Y.b", "Y.b Z.c Y.b & | .", 0, ""},
        {"( Y.b или Z.c ) и Y.b", "Y.b Z.c | Y.b & .", 0, ""},
        {"Y.b и Z.c или Y.b", "Y.b Z.c & Y.b | .", 0, ""},
        {"Y.b иск Z.c и Y.b", "Y.b Z.c Y.b & ^ .", 0, ""},
        {"Y.b или Z.c иск Y.b", "Y.b Z.c Y.b ^ | .", 0, ""},
        {"Y.b и Z.c и Y.b", "Y.b Z.c & Y.b & .", 0, ""},
        {"X.a > x1f", "X.a 31 > .", 0, ""},
        {"X.a < X.Уровень", "X.a X.Уровень < .", 0, ""},
        {"X.a < Y.b", "X.a Y.b < .", 0, ""},
        {"не X.a", "X.a ~ .", 0, ""},
        {"( X.a > 255 )", "X.a 255 > .", 0, ""},
        {"( Y.b и Z.c", "Y.b Z.c & .", 0, ""},
        {"", "", 1, nullptr},
        {"истина и Y.b", "", 1, " Конец формулы;"},
        {"5 > X.a", "", 0, nullptr},
        {"X.a > 256", "", 2, " Числовой аргумент; Числовая константа 0-255;"},
        {"X.a > xffffffff", "", 2, " Числовой аргумент; Числовая константа 0-255;"},
        // 0 would be the end-of-table mark "00000000" on the device.
        {"X.a > 0", "", 2, " Числовой аргумент; Числовая константа 0-255;"},
        {"X.a > 00", "", 2, " Числовой аргумент; Числовая константа 0-255;"},
        {"X.a", "", 2, " Операция сравнения;"},
        {"Y.b Z.c", "", 1, " Логическая операция; Конец формулы;"},
        {"Y.b )", "", 1, " Логическая операция; Конец формулы;"},
        {"X.a > 5 и", "", 5, afterOperation.constData()},
        {"W.q", "", 0, nullptr},
        {"Y.q", "", 0, nullptr},
        {"Y.b > 5", "", 1, " Логическая операция; Конец формулы;"},
        {"не не Y.b", "", 1, " Логический аргумент; Открывающая скобка;"},
        {"( )", "", 1, afterOperation.constData()},
        {"X.a > 5 5", "", 3, " Логическая операция; Конец формулы;"},
        {"( Y.b ) )", "", 3, " Логическая операция; Конец формулы;"},
    };
    for (const auto& c : cases) {
        TArgTable table;
        // 0xFFFFFFFF leaves no word limit, and a fresh table for each case keeps slot numbers
        // starting at 0.
        const CompileResult r = CompileFormula(words(c.formula), 0xFFFFFFFFu, table, encode);
        if (*c.code) {
            ASSERT_TRUE(r.ok) << c.formula << " failed at " << r.errorPosition << ":"
                              << r.expected.toStdString();
            EXPECT_EQ(render(r.code, table), QString::fromUtf8(c.code)) << c.formula;
        } else {
            ASSERT_FALSE(r.ok) << c.formula;
            EXPECT_TRUE(r.code.isEmpty()) << c.formula;
            EXPECT_EQ(r.errorPosition, c.errorPosition) << c.formula;
            EXPECT_EQ(r.expected, c.expected ? QString::fromUtf8(c.expected) : kStartText)
                << c.formula;
            EXPECT_FALSE(r.tableFull);
            // A failed compile on an empty table leaves no slot held and is not a full-table
            // failure.
            EXPECT_EQ(usedSlots(table), 0) << c.formula << ": a failed compile keeps slots";
        }
    }
}

TEST(FormulaCompile, WordLimit)
{
    // The limit counts split words, added closing brackets included, and the failure falls on the
    // first word beyond it. A limit of 3 on five words fails at word 3; a limit of 0 fails at word
    // 0.
    const struct
    {
        quint32 limit;
        const char* formula;
        bool ok;
        int errorPosition;
    } cases[] = {
        {3, "Y.b и Z.c", true, 0},
        {3, "Y.b и Z.c и Y.b", false, 3},
        {2, "Y.b и Z.c", false, 2},
        {0, "истина", false, 0},
        // A closing bracket added by the splitter is a word too.
        {4, "( Y.b и Z.c", false, 4},
        {5, "( Y.b и Z.c", true, 0},
    };
    for (const auto& c : cases) {
        TArgTable table;
        const CompileResult r = CompileFormula(words(c.formula), c.limit, table, encode);
        EXPECT_EQ(r.ok, c.ok) << c.formula << " limit " << c.limit;
        if (!c.ok) {
            EXPECT_EQ(r.errorPosition, c.errorPosition) << c.formula;
            EXPECT_EQ(r.expected, QStringLiteral(" Конец формулы;")) << c.formula;
        }
    }

    // The limit is the low 32 bits of the entry's HighValue, read unsigned: a formula entry
    // with a capacity below 2 bytes sets none.
    TElement e(TElement::KindIndex);
    e.SetDataType(TElement::DataTypeFormula);
    e.SetHighLimit(QStringLiteral("30"));
    // 30 bytes give 30 / 2 - 1 = 14 words.
    EXPECT_EQ(WordLimit(e), 14u);
    e.SetHighLimit(QStringLiteral("1"));
    // The resulting 0xFFFFFFFF is the same value the compile tests pass as no limit.
    EXPECT_EQ(WordLimit(e), 0xFFFFFFFFu);
}

TEST(FormulaCompile, SlotsAreSharedAndAFullTableStopsCompiling)
{
    TArgTable table;
    CompileResult r = CompileFormula(words("Y.b и Z.c или Y.b"), 100, table, encode);
    // Y.b appears twice and keeps one slot, 0x100, with two references.
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.code, (QList<int>{0x100, 0x101, '&', 0x100, '|', EndOfCode}));
    EXPECT_EQ(table.GetArgument(0).Text, QStringLiteral("11000001"));
    EXPECT_EQ(table.GetArgument(0).RefCount, 2);
    EXPECT_EQ(table.GetArgument(1).RefCount, 1);

    // Numbers take slots like arguments and share them too.
    r = CompileFormula(words("X.a > 5 и X.a > 5"), 100, table, encode);
    ASSERT_TRUE(r.ok);
    // In the same table, X.a and 5 continue at slots 2 and 3, and the repeated 5 shares slot 3.
    EXPECT_EQ(table.GetArgument(2).Text, QStringLiteral("10000801"));
    EXPECT_EQ(table.GetArgument(3).Text, QStringLiteral("00000005"));
    EXPECT_EQ(table.GetArgument(3).RefCount, 2);

    // Two slots only: the third different argument finds none. The compile stops at that word
    // with no expected text and gives back what it took.
    TArgTable small;
    // The decode test shows 12 bytes making three slots, so 8 bytes make two. Y.b and Z.c fill
    // them, and X.a, at word 4, finds none.
    small.SetSize(8);
    r = CompileFormula(words("Y.b и Z.c и X.a > 5"), 100, small, encode);
    ASSERT_FALSE(r.ok);
    EXPECT_TRUE(r.tableFull);
    EXPECT_EQ(r.errorPosition, 4);
    EXPECT_EQ(r.expected, QString());
    // The Y.b and Z.c slots taken before the failure are given back.
    EXPECT_EQ(usedSlots(small), 0);

    // What another formula holds stays held.
    ASSERT_TRUE(CompileFormula(words("Y.b"), 100, small, encode).ok);
    // With Y.b held by another code, the same failure gives back only this compile's references:
    // Y.b keeps one and Z.c none.
    r = CompileFormula(words("Y.b и Z.c и X.a > 5"), 100, small, encode);
    EXPECT_TRUE(r.tableFull);
    EXPECT_EQ(small.GetArgument(0).RefCount, 1);
    EXPECT_EQ(small.GetArgument(1).RefCount, 0);
}

TEST(FormulaDecode, NormalTextWithBracketsOnlyWherePrioritiesNeedThem)
{
    // Each text compiles and decodes back to itself.
    const char* roundTrips[] = {
        "Истина",
        "Ложь",
        "X.a > 5 и не ( Y.b или Z.c )",
        "Y.b или Z.c и Y.b",
        "( Y.b или Z.c ) и Y.b",
        "Y.b иск ( Z.c или Y.b )",
        "( Y.b иск Z.c ) и не Y.b",
        "X.a < X.Уровень или X.a > 255",
        "не ( X.a > 1 )",
        "Y.b и Z.c и Y.b",
        "X.a < Y.b",
        // A negation of a negation keeps its brackets, so the text compiles again.
        "не ( не Y.b )",
        "не ( не ( Y.b или Z.c ) )",
        "Y.b и не ( не ( не Z.c ) )",
    };
    // Brackets appear only where a lower-priority operation sits under a higher one, or where a
    // negation directly contains another. Without them the second case would read "не не", which
    // does not compile.
    for (const char* text : roundTrips) {
        TArgTable table;
        const CompileResult r = CompileFormula(words(text), 1000, table, encode);
        ASSERT_TRUE(r.ok) << text;
        QString decoded;
        ASSERT_TRUE(DecodeFormula(r.code, table, decode, decoded)) << text;
        EXPECT_EQ(decoded, QString::fromUtf8(text));
    }

    // Brackets that the priorities do not need go.
    const struct
    {
        const char* typed;
        const char* normal;
    } cases[] = {
        {"( Y.b и Z.c ) и Y.b", "Y.b и Z.c и Y.b"},
        {"Y.b или ( Z.c и Y.b )", "Y.b или Z.c и Y.b"},
        {"( ( Y.b ) )", "Y.b"},
        {"не ( Y.b )", "не Y.b"},
        {"X.a > x10", "X.a > 16"},
    };
    // Redundant brackets go: an "и" chain groups left either way, "и" already binds tighter than
    // "или", and "не" takes a single operand without them. Hexadecimal numbers come back in
    // decimal.
    for (const auto& c : cases) {
        TArgTable table;
        const CompileResult r = CompileFormula(words(c.typed), 1000, table, encode);
        ASSERT_TRUE(r.ok) << c.typed;
        QString decoded;
        ASSERT_TRUE(DecodeFormula(r.code, table, decode, decoded)) << c.typed;
        EXPECT_EQ(decoded, QString::fromUtf8(c.normal));
    }
}

TEST(FormulaDecode, RefusesCodeThatDoesNotMakeOneText)
{
    TArgTable table;
    table.SetSize(12); // 3 slots
    int slot = 0;
    table.Allocate(QStringLiteral("11000001"), slot); // 0: Y.b
    table.Allocate(QStringLiteral("000000FF"), slot); // 1: 255
    table.Allocate(QStringLiteral("77000001"), slot); // 2: the catalogue cannot name it

    // Decoding must use up the code into exactly one text. Values left over, operators short of
    // operands, unknown operator words, slots beyond the three allocated, and texts decode cannot
    // name all fail.
    const struct
    {
        QList<int> code;
        bool ok;
        const char* text;
    } cases[] = {
        {{0x100, EndOfCode}, true, "Y.b"},
        {{0x101, EndOfCode}, true, "255"},
        {{0x100, 0x100, '&'}, true, "Y.b и Y.b"}, // the end word is optional at the list's end
        {{0x100, 'T', EndOfCode}, true, "Истина"},
        {{EndOfCode}, false, ""},
        {{}, false, ""},
        {{0x100, 0x100, EndOfCode}, false, ""},
        {{'&', EndOfCode}, false, ""},
        {{0x100, '&', EndOfCode}, false, ""},
        {{'~', EndOfCode}, false, ""},
        {{0x100, 0x100, 'A', EndOfCode}, false, ""},
        {{0x100, 0x100, '(', EndOfCode}, false, ""},
        // A slot beyond the table, and an argument the catalogue cannot name back.
        {{0x103, EndOfCode}, false, ""},
        {{0x1FF, EndOfCode}, false, ""},
        {{0x102, EndOfCode}, false, ""},
        {{0x100, 0x102, '|', EndOfCode}, false, ""},
    };
    for (const auto& c : cases) {
        // Compared only on success; on failure the text is not checked.
        QString text = QStringLiteral("unchanged");
        EXPECT_EQ(DecodeFormula(c.code, table, decode, text), c.ok)
            << ::testing::PrintToString(c.code);
        if (c.ok) {
            EXPECT_EQ(text, QString::fromUtf8(c.text));
        }
    }
}

TEST(FormulaDecode, ATextThatCompilesToOtherArgumentsDoesNotReadBack)
{
    // An encoder that lets through argument texts beginning "0000": they decode as numbers.
    auto loose = [](const QString& word, QString& text) {
        // Both texts decode as the number in their last two hex digits, 1 in each case. The
        // decoded text therefore names a constant where an argument was compiled, and it does not
        // read back.
        if (word == QStringLiteral("пульт.ток"))
            text = QStringLiteral("00000801");
        else if (word == QStringLiteral("пульт.пожар"))
            text = QStringLiteral("00000001");
        else
            return encode(word, text);
        return true;
    };
    const struct
    {
        const char* formula;
        bool readsBack;
        const char* decoded;
    } cases[] = {
        {"X.a > 5 и не ( Y.b или Z.c )", true, "X.a > 5 и не ( Y.b или Z.c )"},
        {"Y.b и ( Z.c и Y.b )", true, "Y.b и Z.c и Y.b"},
        {"( ( Y.b ) ) или X.a > x10", true, "Y.b или X.a > 16"},
        {"Истина", true, "Истина"},
        {"не ( не Y.b )", true, "не ( не Y.b )"},
        {"не ( ( не ( Y.b или Z.c ) ) )", true, "не ( не ( Y.b или Z.c ) )"},
        {"X.a > Пульт.Ток", false, "X.a > 1"},
        {"Y.b и Пульт.Пожар или Z.c", false, "Y.b и 1 или Z.c"},
    };
    for (const auto& c : cases) {
        TArgTable table;
        const CompileResult r = CompileFormula(words(c.formula), 1000, table, loose);
        ASSERT_TRUE(r.ok) << c.formula;
        QString decoded;
        ASSERT_TRUE(DecodeFormula(r.code, table, decode, decoded)) << c.formula;
        EXPECT_EQ(decoded, QString::fromUtf8(c.decoded));
        // A copy of the table, to check that reading back leaves slots and references as they
        // were.
        TArgTable before;
        before.Assign(table);
        EXPECT_EQ(ReadsBackAsCompiled(r.code, decoded, table, loose), c.readsBack) << c.formula;
        EXPECT_TRUE(table.Equals(before)) << c.formula;
    }

    // A decoded text that does not compile, or names the operands in another order.
    TArgTable table;
    const CompileResult r = CompileFormula(words("Y.b и Z.c"), 1000, table, encode);
    ASSERT_TRUE(r.ok);
    // The decoded text itself reads back. Swapped operands, another operation, a refused number
    // and an unfinished text do not, so operand order counts too.
    EXPECT_TRUE(ReadsBackAsCompiled(r.code, QStringLiteral("Y.b и Z.c"), table, encode));
    EXPECT_FALSE(ReadsBackAsCompiled(r.code, QStringLiteral("Z.c и Y.b"), table, encode));
    EXPECT_FALSE(ReadsBackAsCompiled(r.code, QStringLiteral("Y.b или Z.c"), table, encode));
    EXPECT_FALSE(ReadsBackAsCompiled(r.code, QStringLiteral("Y.b и 0"), table, encode));
    EXPECT_FALSE(ReadsBackAsCompiled(r.code, QStringLiteral("Y.b и"), table, encode));
}

TEST(FormulaCode, ReleaseGivesBackOneReferencePerOperand)
{
    TArgTable table;
    const CompileResult r = CompileFormula(words("Y.b или Y.b и X.a > 7"), 100, table, encode);
    ASSERT_TRUE(r.ok);
    QList<int> code = r.code;
    code << 0x100 << 0x1FF; // after the end: not operands of this code
    // The two Y.b operands give back both of slot 0's references. A slot whose count reaches zero
    // returns to the free text.
    ReleaseCode(code, table);
    EXPECT_EQ(usedSlots(table), 0);
    EXPECT_EQ(table.GetArgument(0).Text, TArgTable::FreeText());
}
