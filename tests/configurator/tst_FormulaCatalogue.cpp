// The catalogue lookups of the formula language against the Jet fixtures and SQLite variants.

#include "CatalogFixtures.h"
#include "Prompts.h"
#include "TestSupport.h"

#include <functional>

using namespace nodiconf;

using catalogfixtures::jet;
using catalogfixtures::OpenCatalogue;

namespace {

QString encoded(FormulaCatalogue& c, const char* word)
{
    QString text;
    return c.EncodeArgument(QString::fromUtf8(word), text) ? text : QStringLiteral("fails");
}

QString decoded(FormulaCatalogue& c, const char* text)
{
    QString word;
    return c.DecodeArgument(QString::fromUtf8(text), word) ? word : QStringLiteral("fails");
}

QString denotations(const QList<FormulaCatalogue::Proposal>& list)
{
    QStringList d;
    for (const auto& p : list)
        d << p.denotation;
    return d.join(QLatin1Char('|'));
}

class FormulaCatalogueTest : public testsupport::TempDirTest
{
protected:
    // A SQLite catalogue made of the basic rows and further statements.
    QString sqliteCatalogue(const QString& extra, bool permission = false)
    {
        const QString p = path(QStringLiteral("каталог.db"));
        catalogfixtures::writeSqlite(p, catalogfixtures::basicSql(permission) + extra);
        return p;
    }
};

// Words of a formula (lower-cased, as the splitter gives them) and the argument texts they
// encode to in the basic catalogue, in the permission catalogue, and the word decoded back.
const struct
{
    const char* word;
    const char* basic;
    const char* permitted;
    const char* back; // "" when it is the word's catalogue spelling (checked through decoding)
} kArguments[] = {
    {"x.a", "10000801", "10000801", "X.a"},
    {"x.уровень", "10000802", "10000802", "X.Уровень"},
    {"y.b", "11000001", "11000001", "Y.b"},
    {"z.c", "12000002", "12000002", "Z.c"},
    {"извещатель[1,2].пожар", "01021001", "01021001", "Извещатель[1,2].Пожар"},
    {"извещатель[2,127].запыленность", "017F2801", "017F2801", "Извещатель[2,127].Запыленность"},
    {"извещатель[1,2].отключен", "0102100A", "fails", "Извещатель[1,2].Отключен"},
    {"шлейф[2].кз", "02002002", "02002002", "Шлейф[2].КЗ"},
    {"зона[200].норма", "03C80002", "03C80002", "Зона[200].Норма"},
    {"зона[x1f].пожар", "031F0001", "031F0001", "Зона[31].Пожар"},
    // A single loop number (2) is used whatever was written.
    {"блок[5].обрыв", "04052001", "fails", "Блок[5].Обрыв"},
    {"блок[9].кз", "04092002", "fails", "Блок[9].КЗ"},
    // Outside the ranges, unknown names and malformed words.
    {"извещатель[3,2].пожар", "fails", "fails", ""},
    {"извещатель[1,0].пожар", "fails", "fails", ""},
    {"извещатель[1,128].пожар", "fails", "fails", ""},
    {"шлейф[3].кз", "fails", "fails", ""},
    {"зона[0].пожар", "fails", "fails", ""},
    {"зона[300].пожар", "fails", "fails", ""},
    {"извещатель.пожар", "fails", "fails", ""},
    {"x[1].a", "fails", "fails", ""},
    {"x.b", "fails", "fails", ""},
    {"w.a", "fails", "fails", ""},
    {"x", "fails", "fails", ""},
    {"x.", "fails", "fails", ""},
    {".a", "fails", "fails", ""},
};

} // namespace

TEST_F(FormulaCatalogueTest, EncodesAndDecodesArgumentsOfTheJetCatalogues)
{
    ScriptedPrompts prompts;
    ScopedPrompts scoped(&prompts);
    OpenCatalogue basic(jet(QStringLiteral("argdef-basic.mdb")));
    OpenCatalogue permitted(jet(QStringLiteral("argdef-permission.mdb")));
    OpenCatalogue sqlite(sqliteCatalogue({}));
    for (const auto& a : kArguments) {
        EXPECT_EQ(encoded(*basic.lookups, a.word), QString::fromUtf8(a.basic)) << a.word;
        EXPECT_EQ(encoded(*sqlite.lookups, a.word), QString::fromUtf8(a.basic)) << a.word;
        EXPECT_EQ(encoded(*permitted.lookups, a.word), QString::fromUtf8(a.permitted)) << a.word;
        if (*a.back) {
            EXPECT_EQ(decoded(*basic.lookups, a.basic), QString::fromUtf8(a.back)) << a.word;
            EXPECT_EQ(decoded(*sqlite.lookups, a.basic), QString::fromUtf8(a.back)) << a.word;
            EXPECT_EQ(decoded(*permitted.lookups, a.basic),
                      QString::fromUtf8(*a.permitted == 'f' ? "fails" : a.back))
                << a.word;
        }
    }
    // Names match without regard to case, Cyrillic included.
    EXPECT_EQ(encoded(*basic.lookups, "ИЗВЕЩАТЕЛЬ[1,2].ПоЖаР"), QStringLiteral("01021001"));
    EXPECT_EQ(encoded(*basic.lookups, "X.УРОВЕНЬ"), QStringLiteral("10000802"));
    // No lookup here failed to read.
    EXPECT_TRUE(prompts.records.isEmpty());
    EXPECT_EQ(basic.exitCode, 0);
    EXPECT_EQ(permitted.exitCode, 0);
}

TEST_F(FormulaCatalogueTest, DecodesNumbersAndRefusesTextsTheCatalogueCannotName)
{
    OpenCatalogue basic(jet(QStringLiteral("argdef-basic.mdb")));
    const struct
    {
        const char* text;
        const char* word;
    } cases[] = {
        {"00000005", "5"},     {"000000FF", "255"},   {"0000000G", "0"},
        {"99000001", "fails"}, // no object of type 0x99
        {"11000009", "fails"}, // Y has no state 009
        {"11010001", "fails"}, // Y takes no address 1
        {"01001001", "fails"}, // the detector has no address 0
        {"0102300A", "fails"}, // nor loop 3
        {"1100000", "fails"},  {"ZZ000001", "fails"}, {"", "fails"},
        {"11000001", "Y.b"},   {"11000002", "Y.c"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decoded(*basic.lookups, c.text), QString::fromUtf8(c.word)) << c.text;
}

TEST_F(FormulaCatalogueTest, FaultyCatalogueRows)
{
    ScriptedPrompts prompts;
    ScopedPrompts scoped(&prompts);
    OpenCatalogue faults(jet(QStringLiteral("argdef-faults.mdb")));

    // A denotation held by two rows names no argument.
    EXPECT_EQ(encoded(*faults.lookups, "дубль.b"), QStringLiteral("fails"));
    FormulaCatalogue::Argument argument;
    EXPECT_FALSE(faults.lookups->FindArgument(QStringLiteral("Дубль"), argument));
    // Two rows with the same type and ranges: the word encodes, but cannot be named back.
    EXPECT_EQ(encoded(*faults.lookups, "близнец1.b"), QStringLiteral("23000001"));
    EXPECT_EQ(decoded(*faults.lookups, "23000001"), QStringLiteral("fails"));
    EXPECT_TRUE(prompts.records.isEmpty());
    EXPECT_EQ(faults.exitCode, 0);

    // A states table that does not exist is a failed read: the error box and exit code 6.
    ASSERT_TRUE(faults.lookups->FindArgument(QStringLiteral("пропуск"), argument));
    EXPECT_EQ(argument.statesTable, QStringLiteral("StMissing"));
    EXPECT_EQ(encoded(*faults.lookups, "пропуск.b"), QStringLiteral("fails"));
    EXPECT_EQ(prompts.texts(QStringLiteral("error")),
              QStringList{Prompts::errorText(QStringLiteral("Ошибка чтения базы данных"))});
    EXPECT_EQ(faults.exitCode, 6);
    QList<FormulaCatalogue::Proposal> list;
    EXPECT_FALSE(faults.lookups->AddStateProposals(argument.statesTable, list));
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(prompts.texts(QStringLiteral("error")).size(), 2);
}

TEST_F(FormulaCatalogueTest, FailedReadsShowTheBoxOnlyInteractivelyAndSetExitCode6Always)
{
    const struct
    {
        quint8 mode;
        int boxes;
    } cases[] = {
        {TProcessCtrl::rmInteractive, 1},
        {TProcessCtrl::rmBatchRead, 0},
        {TProcessCtrl::rmBatchWrite, 0},
    };
    for (const auto& c : cases) {
        ScriptedPrompts prompts;
        ScopedPrompts scoped(&prompts);
        OpenCatalogue faults(jet(QStringLiteral("argdef-faults.mdb")), c.mode);
        QString id;
        EXPECT_FALSE(
            faults.lookups->FindStateId(QStringLiteral("b"), QStringLiteral("StMissing"), id));
        EXPECT_EQ(prompts.texts(QStringLiteral("error")).size(), c.boxes) << int(c.mode);
        EXPECT_EQ(faults.exitCode, 6) << int(c.mode);
    }
}

TEST_F(FormulaCatalogueTest, ProposalListsFollowPermissionAndSorting)
{
    OpenCatalogue basic(jet(QStringLiteral("argdef-basic.mdb")));
    OpenCatalogue permitted(jet(QStringLiteral("argdef-permission.mdb")));
    QList<FormulaCatalogue::Proposal> list;

    // Without Permission: every row, ordered by Denotation.
    ASSERT_TRUE(basic.lookups->AddArgumentProposals(list));
    EXPECT_EQ(denotations(list), QStringLiteral("X|Y|Z|Блок[]|Зона[]|Извещатель[,]|Шлейф[]"));
    EXPECT_EQ(list.at(5).description, QStringLiteral("Адресный извещатель: шлейф, адрес"));
    ASSERT_TRUE(basic.lookups->AddStateProposals(QStringLiteral("StDetector"), list));
    EXPECT_EQ(denotations(list),
              QStringLiteral("Внимание|Запыленность|Неисправность|Отключен|Пожар"));

    // With it: permitted rows only, ordered by Sorting.
    ASSERT_TRUE(permitted.lookups->AddArgumentProposals(list));
    EXPECT_EQ(denotations(list), QStringLiteral("Извещатель[,]|Шлейф[]|Z|Y|X|Зона[]"));
    ASSERT_TRUE(permitted.lookups->AddStateProposals(QStringLiteral("stdetector"), list));
    EXPECT_EQ(denotations(list), QStringLiteral("Пожар|Неисправность|Внимание|Запыленность"));
}

TEST_F(FormulaCatalogueTest, ListOrderIsRussianIgnoresCaseAndAnEmptyListFails)
{
    OpenCatalogue c(sqliteCatalogue(
        QStringLiteral("CREATE TABLE StCase (ID TEXT, Denotation TEXT, Description TEXT);"
                       "INSERT INTO StCase VALUES ('001', 'бета', ''), ('002', 'Альфа', ''), "
                       "('003', 'Гамма', ''), ('004', 'b', ''), ('005', 'A', ''), "
                       "('006', 'Жук', ''), ('007', 'Ёлка', ''), ('008', 'ель', ''), "
                       "('009', 'Ёж', ''), ('010', 'Елка', '');"
                       "CREATE TABLE StEmpty (ID TEXT, Denotation TEXT, Description TEXT);")));
    QList<FormulaCatalogue::Proposal> list;
    ASSERT_TRUE(c.lookups->AddStateProposals(QStringLiteral("StCase"), list));
    // In the Russian alphabet's order: "Ё" with "Е", before "Ж"; "Е" before "Ё" where that is
    // the only difference.
    EXPECT_EQ(denotations(list), QStringLiteral("A|b|Альфа|бета|Гамма|Ёж|Елка|Ёлка|ель|Жук"));
    EXPECT_FALSE(c.lookups->AddStateProposals(QStringLiteral("StEmpty"), list));
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(c.exitCode, 0);
}

TEST_F(FormulaCatalogueTest, NumberRanges)
{
    OpenCatalogue basic(jet(QStringLiteral("argdef-basic.mdb")));
    const struct
    {
        const char* name;
        bool ok;
        int minimum, maximum, kind;
    } cases[] = {
        {"Шлейф[]", true, 1, 2, 1}, {"Зона[]", true, 1, 255, 2}, {"блок[]", true, 1, 127, 2},
        {"X", false, 0, 0, 0},      {"Нет[]", false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        int minimum = -1;
        int maximum = -1;
        int kind = -1;
        EXPECT_EQ(basic.lookups->GetNumberRange(QString::fromUtf8(c.name), minimum, maximum, kind),
                  c.ok)
            << c.name;
        EXPECT_EQ(minimum, c.minimum) << c.name;
        EXPECT_EQ(maximum, c.maximum) << c.name;
        EXPECT_EQ(kind, c.kind) << c.name;
    }
    int busMin, busMax, addrMin, addrMax;
    ASSERT_TRUE(basic.lookups->GetArgumentRanges(QStringLiteral("извещатель[,]"), busMin, busMax,
                                                 addrMin, addrMax));
    EXPECT_EQ(QList<int>({busMin, busMax, addrMin, addrMax}), QList<int>({1, 2, 1, 127}));
    EXPECT_FALSE(basic.lookups->GetArgumentRanges(QStringLiteral("Извещатель"), busMin, busMax,
                                                  addrMin, addrMax));
}

TEST_F(FormulaCatalogueTest, ArgumentTextsThatWouldNotFitAreRefused)
{
    // A loop number above 15 has no one-digit form; a state ID must be three hexadecimal
    // digits. Lower-case IDs are written in upper case, as argument texts are.
    OpenCatalogue c(sqliteCatalogue(QStringLiteral(
        "INSERT INTO Root VALUES (20, 'Далеко', '', 5, 20, 20, 0, 0, 'StOdd');"
        "INSERT INTO Root VALUES (21, 'Ряд[]', '', 6, 0, 31, 0, 0, 'StOdd');"
        "INSERT INTO Root VALUES (22, 'Странный', '', 7, 0, 0, 0, 0, 'StOdd');"
        "CREATE TABLE StOdd (ID TEXT, Denotation TEXT, Description TEXT);"
        "INSERT INTO StOdd VALUES ('001', 'ok', ''), ('8G1', 'буква', ''), "
        "('0001', 'длинный', ''), ('01', 'короткий', ''), ('00a', 'строчный', '');")));
    const struct
    {
        const char* word;
        const char* text;
    } cases[] = {
        {"далеко.ok", "fails"},         {"ряд[15].ok", "0600F001"},
        {"ряд[16].ok", "fails"},        {"странный.ok", "07000001"},
        {"странный.буква", "fails"},    {"странный.длинный", "fails"},
        {"странный.короткий", "fails"}, {"странный.строчный", "0700000A"},
    };
    for (const auto& k : cases)
        EXPECT_EQ(encoded(*c.lookups, k.word), QString::fromUtf8(k.text)) << k.word;
    EXPECT_EQ(decoded(*c.lookups, "0700000A"), QStringLiteral("Странный.строчный"));
}

TEST_F(FormulaCatalogueTest, RowsWithANumberBeyondAByteAreRefusedWithALineThatNamesThem)
{
    // Their low 8 bits would name another type or address than the row does. Every lookup
    // that meets such a row refuses it and says which; the other rows serve as before.
    OpenCatalogue c(sqliteCatalogue(QStringLiteral(
        "INSERT INTO Root VALUES (20, 'Широкий', '', 300, 0, 0, 0, 0, 'StY');"
        "INSERT INTO Root VALUES (21, 'Дальний[]', '', 40, 0, 0, 1, 300, 'StY');"
        "INSERT INTO Root VALUES (22, 'Ряд[,]', '', 42, 1, 4294967298, 1, 9, 'StY');")));
    QStringList lines;
    QObject::connect(&c.ctrl, &TProcessCtrl::MessageAdded,
                     [&](quint8 kind, const QString& text, const QString& object) {
                         lines << QString::number(kind) + QLatin1Char(' ') + text +
                                      QStringLiteral(" @ ") + object;
                     });
    const QString file = QStringLiteral("каталог.db \\ Root \\ ");
    auto line = [&](const char* column, const char* row) {
        return QStringLiteral("2 Строка каталога аргументов не принята: %1 вне 0-255 @ ")
                   .arg(QString::fromUtf8(column)) +
               file + QString::fromUtf8(row);
    };
    int minimum, maximum, kind, busMin, busMax, addrMin, addrMax;
    FormulaCatalogue::Argument argument;
    const struct
    {
        const char* what;
        std::function<bool()> lookup;
        QString line;
    } cases[] = {
        {"encode", [&] { return encoded(*c.lookups, "широкий.b") != "fails"; },
         line("TypeNum = 300", "Широкий")},
        {"encode within the low bits",
         [&] { return encoded(*c.lookups, "дальний[5].b") != "fails"; },
         line("AddrMax = 300", "Дальний[]")},
        {"find", [&] { return c.lookups->FindArgument(QStringLiteral("Ряд[1,2]"), argument); },
         line("BusMax = 4294967298", "Ряд[,]")},
        // A device's argument text at address 5 of type 40 (0x28).
        {"decode", [&] { return decoded(*c.lookups, "28050001") != "fails"; },
         line("AddrMax = 300", "Дальний[]")},
        {"number range",
         [&] {
             return c.lookups->GetNumberRange(QStringLiteral("Дальний[]"), minimum, maximum, kind);
         },
         line("AddrMax = 300", "Дальний[]")},
        {"argument ranges",
         [&] {
             return c.lookups->GetArgumentRanges(QStringLiteral("ряд[,]"), busMin, busMax, addrMin,
                                                 addrMax);
         },
         line("BusMax = 4294967298", "Ряд[,]")},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        lines.clear();
        EXPECT_FALSE(k.lookup());
        EXPECT_EQ(lines, QStringList{k.line});
    }
    lines.clear();
    EXPECT_EQ(encoded(*c.lookups, "y.b"), QStringLiteral("11000001"));
    EXPECT_EQ(decoded(*c.lookups, "11000001"), QStringLiteral("Y.b"));
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_EQ(c.exitCode, 0);
}

TEST_F(FormulaCatalogueTest, ArgumentTextsThatReadAsNumbersAreRefused)
{
    // Type number 0 at address 0 gives a text beginning "0000": it would read back as a number
    // constant, with state ID 000 as the free slot that ends the device's table; the loop
    // number does not help. Type 0 at another address, and address 0 with another type, are
    // ordinary arguments.
    OpenCatalogue c(sqliteCatalogue(
        QStringLiteral("INSERT INTO Root VALUES (40, 'Пульт', '', 0, 0, 0, 0, 0, 'StPanel');"
                       "INSERT INTO Root VALUES (41, 'Пульт[]', '', 0, 0, 0, 1, 255, 'StPanel');"
                       "INSERT INTO Root VALUES (42, 'Ввод[]', '', 0, 0, 15, 0, 0, 'StPanel');"
                       "CREATE TABLE StPanel (ID TEXT, Denotation TEXT, Description TEXT);"
                       "INSERT INTO StPanel VALUES ('801', 'Ток', ''), ('000', 'Норма', ''), "
                       "('001', 'Пожар', '');")));
    const struct
    {
        const char* word;
        const char* text;
    } cases[] = {
        {"пульт.ток", "fails"},         {"пульт.норма", "fails"}, {"пульт.пожар", "fails"},
        {"пульт[1].норма", "00010000"}, {"ввод[0].ток", "fails"}, {"ввод[1].ток", "fails"},
        {"пульт[255].ток", "00FF0801"}, {"y.b", "11000001"},
    };
    for (const auto& k : cases)
        EXPECT_EQ(encoded(*c.lookups, k.word), QString::fromUtf8(k.text)) << k.word;
    EXPECT_EQ(decoded(*c.lookups, "00010000"), QStringLiteral("Пульт[1].Норма"));
    EXPECT_EQ(c.exitCode, 0);
}

TEST_F(FormulaCatalogueTest, NamesNeverBecomeStatementText)
{
    // A states-table name is used only when the catalogue has that table; values are bound.
    OpenCatalogue c(sqliteCatalogue(QStringLiteral(
        "INSERT INTO Root VALUES (30, 'Злой', '', 8, 0, 0, 0, 0, 'StY\"; DROP TABLE Root; --');"
        "INSERT INTO Root VALUES (31, 'Регистр', '', 9, 0, 0, 0, 0, 'sty');"
        "CREATE TABLE \"Ст Кавычка\"\"\" (ID TEXT, Denotation TEXT, Description TEXT);"
        "INSERT INTO \"Ст Кавычка\"\"\" VALUES ('001', 'q', '');"
        "INSERT INTO Root VALUES (32, 'Кавычка', '', 10, 0, 0, 0, 0, 'ст кавычка\"');")));
    ScriptedPrompts prompts;
    ScopedPrompts scoped(&prompts);
    FormulaCatalogue::Argument argument;
    EXPECT_FALSE(c.lookups->FindArgument(QStringLiteral("X' OR '1'='1"), argument));
    EXPECT_TRUE(prompts.records.isEmpty());

    EXPECT_EQ(encoded(*c.lookups, "злой.b"), QStringLiteral("fails"));
    EXPECT_EQ(c.exitCode, 6);
    EXPECT_EQ(encoded(*c.lookups, "x.a"), QStringLiteral("10000801")) << "Root is still there";
    // The catalogue's table names are matched without regard to case and quoted.
    EXPECT_EQ(encoded(*c.lookups, "регистр.c"), QStringLiteral("09000002"));
    EXPECT_EQ(encoded(*c.lookups, "кавычка.q"), QStringLiteral("0A000001"));
    EXPECT_EQ(decoded(*c.lookups, "0A000001"), QStringLiteral("Кавычка.q"));
}
