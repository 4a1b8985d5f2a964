// What the formula editor offers while a formula is typed, against the Jet fixtures and a SQLite
// twin of the basic one: the item lists, the parameter hints and what choosing an item inserts.

#include "CatalogFixtures.h"
#include "FormulaAssist.h"
#include "Prompts.h"
#include "TestSupport.h"

using namespace nodiconf;

using catalogfixtures::jet;
using catalogfixtures::OpenCatalogue;
using nodiconf::FormulaAssist;

namespace {

// The rows of a list as "word=insert" joined by "|".
QString rows(const FormulaAssist::ItemList& list)
{
    // Each row becomes "word=insert" and the rows are joined by "|", so an empty list gives "",
    // which is how the cases below write "no list".
    QStringList r;
    for (const FormulaAssist::Item& i : list.items)
        r << i.word + QLatin1Char('=') + i.insert;
    return r.join(QLatin1Char('|'));
}

// Each test gets a temporary folder and a scripted prompt set, so an error box is recorded in
// prompts.records instead of being shown; the tests then check that list.
class FormulaAssistTest : public testsupport::TempDirTest
{
protected:
    // The basic catalogue as the Jet file and as a SQLite twin.
    QStringList basicCatalogues()
    {
        // The twin is written anew into the test's folder on each call, under the same name, from
        // the same rows as the basic Jet file.
        const QString twin = path(QStringLiteral("twin.sqlite"));
        catalogfixtures::writeSqlite(twin, catalogfixtures::basicSql());
        // Jet comes first, then the twin; every case runs against both, so both catalogues must
        // give the same rows in the same order.
        return {jet(QStringLiteral("argdef-basic.mdb")), twin};
    }
    // Members are built in the order they are declared and destroyed in reverse, so prompts exists
    // before installed takes its address and outlives it.
    ScriptedPrompts prompts;
    ScopedPrompts installed{&prompts};
};

// An argument without brackets inserts its name and "."; one with brackets inserts "[]" for one
// number or "[,]" for two.
const QString kArguments =
    QStringLiteral("X=X.|Y=Y.|Z=Z.|Блок=Блок[]|Зона=Зона[]|Извещатель=Извещатель[,]|Шлейф=Шлейф[]");
// Each operation's insert ends in a blank, so the next word starts apart from it.
const QString kOperations = QStringLiteral("и=и |или=или |иск=иск ");

TEST_F(FormulaAssistTest, TheListFollowsTheWordBeforeTheCaret)
{
    const struct
    {
        const char* word;
        QString rows; // "" : no list
    } cases[] = {
        // The start of a formula: arguments, constants, negation, bracket.
        {"", kArguments + "|Истина=Истина|Ложь=Ложь|не=не |(=( "},
        // After an operation or a bracket no constant; after "не" no second "не".
        {"и", kArguments + "|не=не |(=( "},
        {"ИЛИ", kArguments + "|не=не |(=( "},
        {"(", kArguments + "|не=не |(=( "},
        {"и(", kArguments + "|не=не |(=( "},
        {"не", kArguments + "|(=( "},
        // After an operand: what joins it to the next, comparisons not after a number or ")".
        {"Y.b", kOperations + "|<=< |>=> |)=) "},
        {"5", kOperations + "|)=) "},
        {"x1f", kOperations + "|)=) "},
        {"Y.b)", kOperations + "|)=) "},
        // An argument object: its states.
        {"Y", "b=b |c=c "},
        {"извещатель[1,2]", "Внимание=Внимание |Запыленность=Запыленность "
                            "|Неисправность=Неисправность |Отключен=Отключен |Пожар=Пожар "},
        // No list after a comparison (its hint does the job) or a constant.
        {"<", ""},
        {">", ""},
        {"Истина", ""},
        {"ложь", ""},
    };
    // Each catalogue is opened afresh, so an exit code or an error box left by one catalogue
    // cannot be blamed on the other.
    for (const QString& catalogue : basicCatalogues()) {
        OpenCatalogue c(catalogue);
        FormulaAssist assist(c.lookups.get());
        for (const auto& k : cases) {
            SCOPED_TRACE(catalogue.toStdString() + " word " + k.word);
            FormulaAssist::ItemList list;
            // Proposals fills the list and returns whether a list is to be shown; for "<" it
            // returns false with no rows, because the comparison's parameter hint takes its place.
            const bool shown = assist.Proposals(QString::fromUtf8(k.word), list);
            EXPECT_EQ(shown, !k.rows.isEmpty());
            EXPECT_EQ(rows(list), k.rows);
        }
        EXPECT_EQ(c.exitCode, 0);
        // No word above may cause a read error: the prompts stay empty for both catalogues.
        EXPECT_TRUE(prompts.records.isEmpty());
    }
}

TEST_F(FormulaAssistTest, RowsCarryTheirKindsBracketsAndDescriptions)
{
    const QString twin = path(QStringLiteral("twin.sqlite"));
    ASSERT_TRUE(catalogfixtures::writeSqlite(twin, catalogfixtures::basicSql()));
    OpenCatalogue c(twin);
    FormulaAssist assist(c.lookups.get());
    FormulaAssist::ItemList list;
    // An empty word gives the list for the start of a formula, which holds every kind of row:
    // arguments, constants, "не" and "(".
    ASSERT_TRUE(assist.Proposals(QString(), list));
    QHash<QString, FormulaAssist::Item> byWord;
    for (const FormulaAssist::Item& i : list.items)
        byWord.insert(i.word, i);
    // The brackets follow the number count of the name: "Извещатель" has two numbers, "Шлейф" one,
    // and "X" none.
    EXPECT_EQ(byWord["Извещатель"].brackets, FormulaAssist::Brackets::Two);
    EXPECT_EQ(byWord["Шлейф"].brackets, FormulaAssist::Brackets::One);
    EXPECT_EQ(byWord["X"].brackets, FormulaAssist::Brackets::None);
    EXPECT_EQ(byWord["X"].kind, FormulaAssist::Kind::Identifier);
    EXPECT_EQ(byWord["X"].description, QStringLiteral("описание"));
    EXPECT_EQ(byWord["Истина"].description, QStringLiteral("Константа"));
    EXPECT_EQ(byWord["не"].kind, FormulaAssist::Kind::KeyWord);
    EXPECT_EQ(byWord["не"].description, QStringLiteral("Логическая операция"));
    EXPECT_EQ(byWord["("].kind, FormulaAssist::Kind::Symbol);
    EXPECT_EQ(byWord["("].description, QStringLiteral("Открывающая скобка"));
    // The first column takes the longest name with the words for its numbers.
    EXPECT_EQ(list.widest, QStringLiteral("Извещатель   номер шлейфаадрес или индекс  "));

    ASSERT_TRUE(assist.Proposals(QStringLiteral("y.b"), list));
    EXPECT_EQ(list.widest, QStringLiteral("Истина  "));
    // The rows after "y.b" are и, или, иск, <, >, ) as in the first test, so index 3 is "<" and
    // index 5 is ")".
    EXPECT_EQ(list.items[3].description, QStringLiteral("Операция сравнения"));
    EXPECT_EQ(list.items[5].description, QStringLiteral("Закрывающая скобка"));
    ASSERT_TRUE(assist.Proposals(QStringLiteral("X"), list));
    // For an argument object the column fits its states, here the state "Уровень" with two blanks
    // after it.
    EXPECT_EQ(list.widest, QStringLiteral("Уровень  "));
}

TEST_F(FormulaAssistTest, PermittedRowsInTheirOrder)
{
    // In the permission catalogue the rows keep the catalogue's own order, not the alphabet, and a
    // state without permission ("Отключен") is left out.
    OpenCatalogue c(jet(QStringLiteral("argdef-permission.mdb")));
    FormulaAssist assist(c.lookups.get());
    FormulaAssist::ItemList list;
    ASSERT_TRUE(assist.Proposals(QStringLiteral("Извещатель[1,2]"), list));
    EXPECT_EQ(rows(list),
              QStringLiteral("Пожар=Пожар |Неисправность=Неисправность |Внимание=Внимание "
                             "|Запыленность=Запыленность "));
    ASSERT_TRUE(assist.Proposals(QString(), list));
    // Only the start is compared, because the constants, "не" and "(" follow the arguments.
    EXPECT_TRUE(rows(list).startsWith(
        QStringLiteral("Извещатель=Извещатель[,]|Шлейф=Шлейф[]|Z=Z.|Y=Y.|X=X.|Зона=Зона[]|")));
}

TEST_F(FormulaAssistTest, AStatesTableThatIsMissingShowsTheReadErrorAndNoList)
{
    // The missing table fails in both modes with exit code 6; only the interactive mode shows the
    // error box.
    for (quint8 mode : {TProcessCtrl::rmInteractive, TProcessCtrl::rmBatchWrite}) {
        // The fixture's prompts serve both rounds, so the first round's box is cleared before the
        // second round is checked.
        prompts.clear();
        OpenCatalogue c(jet(QStringLiteral("argdef-faults.mdb")), mode);
        FormulaAssist assist(c.lookups.get());
        FormulaAssist::ItemList list;
        // "Пропуск" names a row whose states table does not exist, so reading its states fails and
        // no list is offered.
        EXPECT_FALSE(assist.Proposals(QStringLiteral("Пропуск"), list));
        EXPECT_TRUE(list.items.isEmpty());
        EXPECT_EQ(c.exitCode, 6);
        EXPECT_EQ(prompts.texts(QStringLiteral("error")),
                  mode == TProcessCtrl::rmInteractive
                      ? QStringList{Prompts::errorText(QStringLiteral("Ошибка чтения базы данных"))}
                      : QStringList());
    }
}

TEST_F(FormulaAssistTest, ParameterHintsComeFromTheNameWithoutItsNumbers)
{
    // A name with two numbers gives one line per number, the loop's range first, then the
    // address's range.
    const QString both = QStringLiteral("1-2 - Номер шлейфа\n1-127 - Ziruv или индекс");
    const struct
    {
        const char* word;
        QString lines; // "" : no hint
    } cases[] = {
        {"Извещатель[1,2]", both},
        // Empty or unfinished brackets have no numbers to take out; the name still has ranges.
        {"Извещатель[,]", both},
        {"Извещатель[1,", both},
        {"Извещатель[,5]", both},
        {"извещатель[300,2]", both},
        {"Шлейф[]", "1-2 - Номер шлейфа"},
        {"Шлейф[2", "1-2 - Номер шлейфа"},
        {"Зона[7]", "1-255 - Ziruv или индекс"},
        {"<", "0-255\nАргумент"},
        {">", "0-255\nАргумент"},
        // No number varies, or no such object.
        {"X", ""},
        {"Нет[,]", ""},
        {"", ""},
    };
    for (const QString& catalogue : basicCatalogues()) {
        OpenCatalogue c(catalogue);
        FormulaAssist assist(c.lookups.get());
        for (const auto& k : cases) {
            SCOPED_TRACE(catalogue.toStdString() + " word " + k.word);
            QStringList lines;
            // ParameterHint returns true exactly when it gives lines, so "" in a case means both
            // false and no lines.
            EXPECT_EQ(assist.ParameterHint(QString::fromUtf8(k.word), lines), !k.lines.isEmpty());
            EXPECT_EQ(lines.join(QLatin1Char('\n')), k.lines);
        }
    }
}

// WordBeforeCaret and WordAtCaret are static and need no catalogue, so this test has no fixture.
TEST(FormulaAssist, WordsAroundTheCaret)
{
    // "|" marks the caret.
    const struct
    {
        const char* line;
        const char* before; // the word the item list opens for
        const char* at;     // the object name the parameter hint is about
    } cases[] = {
        {"|", "", ""},
        {"и |", "и", ""},
        {"Y.b и   |", "и", ""},
        {"Y.|", "Y", "Y"},
        {"Y.b|", "Y.b", "Y"},
        {"Y.b |", "Y.b", ""},
        {"Извещатель[1,2].|", "Извещатель[1,2]", "Извещатель[1,2]"},
        {"Извещатель[|,]", "Извещатель[", "Извещатель[,]"},
        {"Извещатель[1,|]", "Извещатель[1,", "Извещатель[1,]"},
        {"X.a >|", ">", ">"},
        {"X.a > |", ">", ""},
        {"X.a <|", "<", "<"},
        {"( Y.b )|", ")", ""},
        {"не(|", "не(", ""},
        {"Y.b и Z.c|", "Z.c", "Z"},
    };
    for (const auto& c : cases) {
        QString line = QString::fromUtf8(c.line);
        // The caret is the index of "|" before it is removed, so "Y.b|" puts the caret at 3, after
        // "b".
        const int caret = int(line.indexOf(QLatin1Char('|')));
        line.remove(caret, 1);
        // The word before the caret ends at the caret and starts after the last blank; a blank
        // right before the caret does not change it, as "Y.b |" still gives "Y.b".
        EXPECT_EQ(FormulaAssist::WordBeforeCaret(line, caret), QString::fromUtf8(c.before))
            << c.line;
        // The word at the caret has its numbers taken out and its state dropped ("Извещатель[1,|]"
        // gives "Извещатель[1,]", "Y.b|" gives "Y"); after a blank it is empty.
        EXPECT_EQ(FormulaAssist::WordAtCaret(line, caret), QString::fromUtf8(c.at)) << c.line;
    }
}

TEST(FormulaAssist, WhatChoosingAnItemInserts)
{
    const struct
    {
        const char* insert;
        const char* text;
        char pending;
        int caretBack;
        const char* hint;
    } cases[] = {
        {"и ", "и", ' ', 0, ""},
        {"X.", "X", '.', 0, ""},
        {"Пожар ", "Пожар", ' ', 0, ""},
        {"Истина", "Истина", 0, 0, ""},
        {"< ", "<", ' ', 0, "<"},
        {"> ", ">", ' ', 0, ">"},
        {"Извещатель[,]", "Извещатель[,]", 0, 2, "Извещатель[,]"},
        {"Шлейф[]", "Шлейф[]", 0, 1, "Шлейф[]"},
    };
    for (const auto& c : cases) {
        // Insert splits an item's insert: a trailing blank or "." becomes pending, and the rest is
        // the text to put in.
        const FormulaAssist::Insertion i = FormulaAssist::Insert(QString::fromUtf8(c.insert));
        EXPECT_EQ(i.text, QString::fromUtf8(c.text)) << c.insert;
        // A pending value of 0 means nothing is pending, as for "Истина", which has no trailing
        // character.
        EXPECT_EQ(i.pending, QChar(c.pending)) << c.insert;
        // The caret moves back past the closing part: "[,]" leaves it two characters back, after
        // "[", and "[]" one character back.
        EXPECT_EQ(i.caretBack, c.caretBack) << c.insert;
        // Comparisons and names with brackets give the word whose parameter hint opens after the
        // insert; the other inserts give "".
        EXPECT_EQ(i.hintWord, QString::fromUtf8(c.hint)) << c.insert;
    }
}

} // namespace
