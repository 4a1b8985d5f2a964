// Applying formulas to data-sheet entries through the catalogue: compile, install, decode back,
// and what a failure leaves behind.

#include "CatalogFixtures.h"
#include "FormulaEngine.h"
#include "FormulaLanguage.h"
#include "Paths.h"
#include "Prompts.h"
#include "RunBoxes.h"
#include "TestSupport.h"
#include "untArgTable.h"
#include "untDictionary.h"
#include "untIndex.h"

#include <QFile>

using namespace nodiconf;

using catalogfixtures::jet;

namespace {

// A shown editor that records what the formula code does with it.
class RecordingEdit : public FormulaEdit
{
public:
    // Visible by default. The hidden case, built with false, checks that a failed apply puts
    // nothing into this editor's error list.
    explicit RecordingEdit(const QString& text, bool visible = true)
        : m_text(text), m_visible(visible)
    {
    }
    QString text() const override { return m_text; }
    void setText(const QString& text) override { m_text = text; }
    void clearUndo() override { ++undoCleared; }
    bool isVisible() const override { return m_visible; }
    // Records each error as position and expected text joined by a colon. The expected texts begin
    // with a space, so a word-limit failure reads "3: Конец формулы;" and a full-table failure,
    // whose expected text is empty, reads "2:".
    void showError(int position, const QString& expected) override
    {
        errors << QStringLiteral("%1:%2").arg(position).arg(expected);
    }
    // Counted so a test can check that one successful apply notifies the editor exactly once.
    void applied() override { ++appliedCount; }

    // Every error the engine showed, in order. Tests compare the whole list, so a second error on
    // one apply would make them fail.
    QStringList errors;
    int undoCleared = 0;
    int appliedCount = 0;

private:
    QString m_text;
    bool m_visible;
};

// One journal entry as emitted by the run context's MessageAdded signal. A syntax error arrives
// with kind 2 and the formula element's parameter name as its object.
struct Message
{
    quint8 kind;
    QString text;
    QString object;
};

// Each test gets a temporary folder, a scripted prompt store installed for its lifetime, and one
// run context whose journal lines and panel requests are recorded.
class FormulaEngineTest : public testsupport::TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // Created after the base set-up. Because it is declared after prompts, it is destroyed
        // before the store it points at.
        m_scoped = std::make_unique<ScopedPrompts>(&prompts);
    }
    // Clears the program folder that OpeningTheCatalogue points at its temporary folder, so that
    // setting does not outlive the test.
    void TearDown() override { Paths::setProgramFolder({}); }

    // The run context the engines run in, with its journal recorded.
    TProcessCtrl* context()
    {
        // Connects only on the first call. A second connection would record every journal line
        // twice and break the counts of messages and panel requests.
        if (!m_journal) {
            runboxes::show(ctrl);
            m_journal =
                QObject::connect(&ctrl, &TProcessCtrl::MessageAdded,
                                 [this](quint8 kind, const QString& text, const QString& object) {
                                     messages.append(Message{kind, text, object});
                                 });
            // Counts requests to show the messages panel. A failed apply with a hidden editor
            // still asks once.
            QObject::connect(&ctrl, &TProcessCtrl::MessagesPanelWanted, [this] { ++panelShown; });
        }
        return &ctrl;
    }

    // An engine on the catalogue, with the data sheet's argument table.
    std::unique_ptr<FormulaEngine> engine(const QString& catalogue)
    {
        // EXPECT rather than ASSERT: a catalogue that does not open is reported, but the engine is
        // still returned and the calling test goes on with it.
        auto e = std::make_unique<FormulaEngine>(context());
        e->ArgumentsBasePath = catalogue;
        e->Dictionary = &dictionary;
        EXPECT_TRUE(e->InitData()) << catalogue.toStdString();
        return e;
    }

    // A formula object of the data sheet, marked as changed, taking up to (capacity / 2 - 1)
    // words.
    TIndex* formula(const QString& text, const QString& capacity = QStringLiteral("2000"))
    {
        // The index number is 0x5000 plus the current count, so each formula added since the last
        // Clear gets its own number.
        TIndex* o = dictionary.AddIndex(quint16(0x5000 + dictionary.Count()), 2);
        o->SetDataType(TElement::DataTypeFormula);
        // The capacity is a byte count, and the word limit derived from it is half of it less one.
        // The default 2000 allows 999 words and "8" allows 3.
        o->SetHighLimit(capacity);
        o->ParameterName = QStringLiteral("Формула %1").arg(dictionary.Count());
        o->ParameterValue = text;
        // Marks the element as changed. ApplyFormula leaves an unmarked element alone and reports
        // success, as the last step of AFailedApplyKeepsThePreviousCodeAndItsReferences shows.
        o->Loaded = true;
        return o;
    }

    // Wraps the element in a node named after its parameter and applies it through the given
    // editor. It then keeps the icon the engine left on the node: 1 after success, 0 after
    // failure, and -1 when the element was not marked as changed.
    bool apply(FormulaEngine& e, TIndex* element, RecordingEdit& edit, bool reset = false)
    {
        FormulaNode node{element, element->ParameterName};
        const bool ok = e.ApplyFormula(edit, node, reset);
        lastIcon = node.icon;
        return ok;
    }

    // Uses a visible editor holding the element's current text, for tests that only look at the
    // element and the table.
    bool apply(FormulaEngine& e, TIndex* element, bool reset = false)
    {
        RecordingEdit edit(element->ParameterValue);
        return apply(e, element, edit, reset);
    }

    // Returns "fails" rather than an empty string when decoding fails, so a failed decode shows up
    // as a plain mismatch in the comparison.
    QString decoded(FormulaEngine& e, const QList<int>& code)
    {
        QString text;
        return e.DecodeFormula(code, text) ? text : QStringLiteral("fails");
    }

    // Every slot's reference count equals the number of operands of the installed codes that
    // name it.
    void expectCountsMatchCodes()
    {
        // Keeps one counter per slot of the table's maximum size and fills it from each installed
        // code. An operand word is OperandBase plus its slot, so 0x101 adds to slot 1.
        QList<int> counts(TArgTable::MaxSlots, 0);
        for (int i = 0; i < dictionary.Count(); ++i) {
            for (int v : dictionary.GetIndex(i)->FormulaCode) {
                // Words after the end mark are not operands of the code, so they are not counted;
                // releasing a code ignores them the same way.
                if (v == Formula::EndOfCode)
                    break;
                if (v >= Formula::OperandBase)
                    ++counts[v - Formula::OperandBase];
            }
        }
        // A reference leaked by a failed compile, or one not released when a code is replaced,
        // shows as a mismatch on its slot.
        for (int s = 0; s < TArgTable::MaxSlots; ++s)
            EXPECT_EQ(dictionary.ArgTable->GetArgument(s).RefCount, counts[s]) << "slot " << s;
    }

    TDictionary dictionary;
    ScriptedPrompts prompts;
    TProcessCtrl ctrl;
    // References into the run context, so cases can set the run mode and reset the exit code
    // directly. They must stay declared after ctrl, which they bind to.
    quint8& runMode = ctrl.RunMode;
    int& exitCode = ctrl.ExitCode;
    QList<Message> messages;
    int panelShown = 0;
    int lastIcon = -1;

private:
    std::unique_ptr<ScopedPrompts> m_scoped;
    QMetaObject::Connection m_journal;
};

} // namespace

// Runs the same typed formula through three Jet catalogues and one SQLite catalogue. The
// dictionary and the table are emptied on each pass, so the slot numbers and the code come out the
// same every time.
TEST_F(FormulaEngineTest, TypedFormulaComesBackAsItsNormalText)
{
    // A SQLite catalogue under a .db name, opened by the same engine as the Jet files.
    const QString sqlite = path(QStringLiteral("каталог.db"));
    catalogfixtures::writeSqlite(sqlite, catalogfixtures::basicSql());
    const QStringList catalogues{jet(QStringLiteral("argdef-basic.mdb")),
                                 jet(QStringLiteral("argdef-permission.mdb")),
                                 jet(QStringLiteral("argdef-faults.mdb")), sqlite};
    for (const QString& catalogue : catalogues) {
        dictionary.Clear();
        dictionary.ArgTable->Reset();
        auto e = engine(catalogue);
        // ">=" loses its "=" in splitting and the open bracket is closed at the end, which is why
        // the normal text below differs from the typed one.
        TIndex* f = formula(QStringLiteral("X.a >= 5 и(Y.b или Z.c"));
        RecordingEdit edit(f->ParameterValue);
        ASSERT_TRUE(apply(*e, f, edit)) << catalogue.toStdString();
        const QString normal = QStringLiteral("X.a > 5 и ( Y.b или Z.c )");
        EXPECT_EQ(edit.text(), normal);
        EXPECT_EQ(f->ParameterValue, normal);
        // A successful apply clears the changed mark and writes the normal text back to both the
        // editor and the element. It also clears the editor's undo history once and reports
        // applied once.
        EXPECT_FALSE(f->Loaded);
        EXPECT_EQ(lastIcon, 1);
        EXPECT_EQ(edit.undoCleared, 1);
        EXPECT_EQ(edit.appliedCount, 1);
        // Postfix order: X.a is in slot 0, the number 5 in slot 1, Y.b and Z.c in slots 2 and 3.
        // The "|" inside the bracket comes before the outer "&".
        EXPECT_EQ(f->FormulaCode,
                  (QList<int>{0x100, 0x101, '>', 0x102, 0x103, '|', '&', Formula::EndOfCode}));
        // The number is kept in its slot as eight hex digits.
        EXPECT_EQ(dictionary.ArgTable->GetArgument(1).Text, QStringLiteral("00000005"));
        EXPECT_EQ(decoded(*e, f->FormulaCode), normal);
        EXPECT_TRUE(messages.isEmpty());
    }
}

// Every case adds a new formula to the same dictionary, so the slots of earlier successes stay
// held while later cases run.
TEST_F(FormulaEngineTest, AppliedTextsAndErrors)
{
    auto e = engine(jet(QStringLiteral("argdef-basic.mdb")));
    const struct
    {
        const char* typed;
        const char* normal; // nullptr when it fails
        const char* error;  // position ":" expected text
    } cases[] = {
        {"x.A>5", "X.a > 5", ""},
        {"y.B или z.C", "Y.b или Z.c", ""},
        {"истина", "Истина", ""},
        {"извещатель [1,2] . пожар и не(шлейф[2].кз или зона[200].норма)",
         "Извещатель[1,2].Пожар и не ( Шлейф[2].КЗ или Зона[200].Норма )", ""},
        {"Извещатель[2,5].Запыленность > 100 иск Блок[9].Обрыв",
         "Извещатель[2,5].Запыленность > 100 иск Блок[9].Обрыв", ""},
        {"( Y.b или Z.c ) и Y.b", "( Y.b или Z.c ) и Y.b", ""},
        {"((Y.b или Z.c) и Y.b)", "( Y.b или Z.c ) и Y.b", ""},
        {"Y.b или Z.c и Y.b", "Y.b или Z.c и Y.b", ""},
        {"X.Уровень>x10", "X.Уровень > 16", ""},
        {"не ( не Y.b )", "не ( не Y.b )", ""},
        {"не(не(Y.b или Z.c))", "не ( не ( Y.b или Z.c ) )", ""},
        {"", nullptr,
         "1: Логическая константа; Логический аргумент; Числовой аргумент; Операция "
         "отрицания; Открывающая скобка;"},
        {"Y.b Z.c", nullptr, "1: Логическая операция; Конец формулы;"},
        {"Y.b )", nullptr, "1: Логическая операция; Конец формулы;"},
        {"X.a", nullptr, "2: Операция сравнения;"},
        {"X.a > 0", nullptr, "2: Числовой аргумент; Числовая константа 0-255;"},
        {"Зона[300].Пожар", nullptr,
         "0: Логическая константа; Логический аргумент; Числовой аргумент; Операция "
         "отрицания; Открывающая скобка;"},
        {"Y.b и Извещатель[3,1].Пожар", nullptr,
         "2: Логический аргумент; Числовой аргумент; Операция отрицания; Открывающая скобка;"},
    };
    // Зона[300] fails at word 0 because a number above 255 in brackets is refused. The other
    // failures fall on the first word the grammar does not allow, or on word count plus one when
    // the text ends too early.
    for (const auto& c : cases) {
        TIndex* f = formula(QString::fromUtf8(c.typed));
        RecordingEdit edit(f->ParameterValue);
        // Cleared for each case, so each failure must add exactly one journal line.
        messages.clear();
        EXPECT_EQ(apply(*e, f, edit), c.normal != nullptr) << c.typed;
        if (c.normal) {
            EXPECT_EQ(f->ParameterValue, QString::fromUtf8(c.normal)) << c.typed;
            EXPECT_TRUE(edit.errors.isEmpty()) << c.typed;
        } else {
            EXPECT_EQ(edit.errors, QStringList{QString::fromUtf8(c.error)}) << c.typed;
            // A failure shows icon 0 and keeps the element marked as changed. A new element is
            // left without code, and one syntax-error journal line of kind 2 names the element.
            EXPECT_EQ(lastIcon, 0);
            EXPECT_TRUE(f->Loaded);
            EXPECT_TRUE(f->FormulaCode.isEmpty());
            // The element keeps the text as typed.
            EXPECT_EQ(f->ParameterValue, QString::fromUtf8(c.typed));
            ASSERT_EQ(messages.size(), 1);
            EXPECT_EQ(messages[0].kind, 2);
            EXPECT_EQ(messages[0].text, QStringLiteral("Синтаксическая ошибка в формуле"));
            EXPECT_EQ(messages[0].object, f->ParameterName);
        }
    }
    // Only the successful cases hold references, so each failed compile must have given back
    // whatever slots it took.
    expectCountsMatchCodes();
    // Syntax errors alone neither set an exit code nor open a prompt.
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(prompts.records.isEmpty());
}

// Replacing a formula's code must release exactly the old references. A failed replacement must
// keep both the old code and its references.
TEST_F(FormulaEngineTest, AFailedApplyKeepsThePreviousCodeAndItsReferences)
{
    auto e = engine(jet(QStringLiteral("argdef-basic.mdb")));
    TIndex* first = formula(QStringLiteral("Y.b и Z.c"));
    TIndex* second = formula(QStringLiteral("Y.b или X.a > 7"));
    ASSERT_TRUE(apply(*e, first));
    ASSERT_TRUE(apply(*e, second));
    const QList<int> firstCode = first->FormulaCode;
    // Both formulas name Y.b first, so they share slot 0 with one reference each.
    EXPECT_EQ(dictionary.ArgTable->GetArgument(0).RefCount, 2) << "Y.b is shared";
    expectCountsMatchCodes();

    // Edited into something that fails late, after it has taken and released slots.
    first->ParameterValue = QStringLiteral("Извещатель[1,1].Пожар и Зона[3].Норма и W.q");
    first->Loaded = true;
    RecordingEdit hidden(first->ParameterValue, false);
    // Returns false, and the editor keeps the text as typed rather than any normal form.
    EXPECT_FALSE(apply(*e, first, hidden));
    EXPECT_TRUE(hidden.errors.isEmpty()) << "a hidden editor shows no error";
    EXPECT_EQ(hidden.text(), QStringLiteral("Извещатель[1,1].Пожар и Зона[3].Норма и W.q"));
    EXPECT_EQ(first->FormulaCode, firstCode);
    EXPECT_TRUE(first->Loaded);
    // The messages panel is still asked for once, although the hidden editor shows nothing.
    EXPECT_EQ(panelShown, 1);
    expectCountsMatchCodes();
    // The kept code still decodes to its original text.
    EXPECT_EQ(decoded(*e, first->FormulaCode), QStringLiteral("Y.b и Z.c"));

    // Edited into something valid: its old references go, the new ones come.
    first->ParameterValue = QStringLiteral("Z.c");
    // A valid edit: this formula's reference to Y.b goes, leaving slot 0 with the reference from
    // the second formula only.
    first->Loaded = true;
    ASSERT_TRUE(apply(*e, first));
    expectCountsMatchCodes();
    EXPECT_EQ(dictionary.ArgTable->GetArgument(0).RefCount, 1);

    // Nothing happens to a formula that is not marked as changed.
    first->ParameterValue = QStringLiteral("W.q");
    // Loaded is false after the last successful apply. So the text W.q is neither compiled nor
    // normalised, and the call reports success.
    RecordingEdit untouched(QStringLiteral("W.q"));
    EXPECT_TRUE(apply(*e, first, untouched));
    EXPECT_EQ(untouched.text(), QStringLiteral("W.q"));
    EXPECT_EQ(lastIcon, -1);
    expectCountsMatchCodes();
}

TEST_F(FormulaEngineTest, RecompilingEveryFormulaAfterAResetNumbersSlotsInFormulaOrder)
{
    auto e = engine(jet(QStringLiteral("argdef-basic.mdb")));
    TIndex* a = formula(QStringLiteral("Z.c или Y.b"));
    TIndex* b = formula(QStringLiteral("Y.b"));
    ASSERT_TRUE(apply(*e, b));
    ASSERT_TRUE(apply(*e, a));
    EXPECT_EQ(dictionary.ArgTable->GetArgument(0).Text, QStringLiteral("11000001"));

    dictionary.ArgTable->Reset();
    for (TIndex* f : {a, b}) {
        // Without marking them as changed again the applies would do nothing, and the reset table
        // would stay empty.
        f->Loaded = true;
        ASSERT_TRUE(apply(*e, f, true));
    }
    EXPECT_EQ(dictionary.ArgTable->GetArgument(0).Text, QStringLiteral("12000002"));
    EXPECT_EQ(dictionary.ArgTable->GetArgument(1).Text, QStringLiteral("11000001"));
    // Y.b is named by both a and b.
    EXPECT_EQ(dictionary.ArgTable->GetArgument(1).RefCount, 2);
    expectCountsMatchCodes();
}

// A full-table failure sets exit code 7 in every run mode; only interactive mode shows an error
// box.
TEST_F(FormulaEngineTest, AFullTableSetsExitCode7)
{
    const struct
    {
        quint8 mode;
        int boxes;
    } cases[] = {{TProcessCtrl::rmInteractive, 1},
                 {TProcessCtrl::rmBatchRead, 0},
                 {TProcessCtrl::rmBatchWrite, 0}};
    for (const auto& c : cases) {
        dictionary.Clear();
        dictionary.ArgTable->Reset();
        prompts.clear();
        messages.clear();
        exitCode = 0;
        runMode = c.mode;
        auto e = engine(jet(QStringLiteral("argdef-basic.mdb")));
        // 253 zones, X.a and one number fill the 255 slots.
        QStringList words;
        // Zones 1 to 253 take slots 0 to 252, X.a takes slot 253, and the number 9 takes slot 254.
        for (int zone = 1; zone <= 253; ++zone)
            words << QStringLiteral("Зона[%1].Пожар").arg(zone);
        TIndex* big = formula(words.join(QStringLiteral(" или ")) + QStringLiteral(" или X.a > 9"));
        ASSERT_TRUE(apply(*e, big));
        EXPECT_EQ(dictionary.ArgTable->GetArgument(254).Text, QStringLiteral("00000009"));

        // Arguments already in the table still share their slots; a new one finds none.
        TIndex* shared = formula(QStringLiteral("Зона[7].Пожар и X.a > 9"));
        // Every operand already has a slot, so sharing succeeds even though the table is full.
        EXPECT_TRUE(apply(*e, shared));
        TIndex* full = formula(QStringLiteral("Зона[7].Пожар и Y.b"));
        RecordingEdit edit(full->ParameterValue);
        // Y.b needs a new slot, so the failure falls on word 2 with no expected text. The Зона[7]
        // reference this compile took is given back.
        EXPECT_FALSE(apply(*e, full, edit));
        EXPECT_EQ(edit.errors, QStringList{QStringLiteral("2:")}) << "no expected text";
        EXPECT_EQ(exitCode, 7);
        EXPECT_EQ(prompts.texts(QStringLiteral("error")).size(), c.boxes);
        if (c.boxes) {
            EXPECT_EQ(
                prompts.texts(QStringLiteral("error")).first(),
                Prompts::errorText(QStringLiteral("Превышено максимальное количество аргументов")));
        }
        // The journal line is the same syntax-error text as for any other failed formula.
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0].text, QStringLiteral("Синтаксическая ошибка в формуле"));
        expectCountsMatchCodes();
    }
}

TEST_F(FormulaEngineTest, WordLimitComesFromTheEntry)
{
    auto e = engine(jet(QStringLiteral("argdef-basic.mdb")));
    // 8 bytes: four code words, three words and the end.
    TIndex* fits = formula(QStringLiteral("Y.b и Z.c"), QStringLiteral("8"));
    EXPECT_TRUE(apply(*e, fits));
    TIndex* tooLong = formula(QStringLiteral("Y.b и Z.c и Y.b"), QStringLiteral("8"));
    RecordingEdit edit(tooLong->ParameterValue);
    // Five words against a limit of three: the error falls on word 3, where only the end of the
    // formula is expected.
    EXPECT_FALSE(apply(*e, tooLong, edit));
    EXPECT_EQ(edit.errors, QStringList{QStringLiteral("3: Конец формулы;")});
    expectCountsMatchCodes();
}

TEST_F(FormulaEngineTest, CatalogueFaultsMakeTheFormulaFail)
{
    // Y.b is applied first so slot 0 stays held throughout. Each failure must leave that reference
    // and add none.
    auto faults = engine(jet(QStringLiteral("argdef-faults.mdb")));
    TIndex* before = formula(QStringLiteral("Y.b"));
    ASSERT_TRUE(apply(*faults, before));
    const struct
    {
        const char* typed;
        const char* error;
        int exitCode;
    } cases[] = {
        // Two rows hold the denotation.
        {"Y.b и Дубль.b",
         "2: Логический аргумент; Числовой аргумент; Операция отрицания; "
         "Открывающая скобка;",
         0},
        // It compiles, but two rows share its type and ranges: the text could not be shown
        // in normal form, so the formula is not taken.
        {"Y.b и Близнец1.b", "0:", 0},
        // Its states table does not exist: a failed read.
        {"Пропуск.b",
         "0: Логическая константа; Логический аргумент; Числовой аргумент; "
         "Операция отрицания; Открывающая скобка;",
         6},
    };
    for (const auto& c : cases) {
        // Reset for each case, because only the missing states table sets exit code 6.
        exitCode = 0;
        TIndex* f = formula(QString::fromUtf8(c.typed));
        RecordingEdit edit(f->ParameterValue);
        EXPECT_FALSE(apply(*faults, f, edit)) << c.typed;
        EXPECT_EQ(edit.errors, QStringList{QString::fromUtf8(c.error)}) << c.typed;
        EXPECT_TRUE(f->FormulaCode.isEmpty()) << c.typed;
        EXPECT_EQ(exitCode, c.exitCode) << c.typed;
        expectCountsMatchCodes();
    }
    // Across all three cases exactly one error box appears: the read failure's.
    EXPECT_EQ(prompts.texts(QStringLiteral("error")),
              QStringList{Prompts::errorText(QStringLiteral("Ошибка чтения базы данных"))});

    // Not permitted rows do not exist for the configurator.
    auto permitted = engine(jet(QStringLiteral("argdef-permission.mdb")));
    TIndex* hidden = formula(QStringLiteral("Блок[5].Обрыв или Извещатель[1,2].Отключен"));
    // Rows not permitted in this catalogue are refused. The same element, still marked as changed
    // after the failure, compiles against the basic catalogue.
    EXPECT_FALSE(apply(*permitted, hidden));
    auto basic = engine(jet(QStringLiteral("argdef-basic.mdb")));
    EXPECT_TRUE(apply(*basic, hidden));
}

TEST_F(FormulaEngineTest, ArgumentsThatWouldReadAsNumbersAreNoValidArguments)
{
    // Type number 0 at address 0: its texts begin "0000", so it would be applied as a number
    // and, with state 000, put the table's end mark into a used slot.
    const QString catalogue = path(QStringLiteral("пульт.db"));
    ASSERT_TRUE(catalogfixtures::writeSqlite(
        catalogue,
        catalogfixtures::basicSql() +
            QStringLiteral(
                "INSERT INTO Root VALUES (40, 'Пульт', '', 0, 0, 0, 0, 0, 'StPanel');"
                "INSERT INTO Root VALUES (41, 'Пульт[]', '', 0, 0, 0, 1, 9, 'StPanel');"
                "CREATE TABLE StPanel (ID TEXT, Denotation TEXT, Description TEXT);"
                "INSERT INTO StPanel VALUES ('801', 'Ток', ''), ('000', 'Норма', '');")));
    auto e = engine(catalogue);
    const struct
    {
        const char* typed;
        const char* normal; // nullptr when it fails
        const char* error;
    } cases[] = {
        {"X.a > Пульт.Ток", nullptr, "2: Числовой аргумент; Числовая константа 0-255;"},
        {"Y.b и Пульт.Норма или Z.c", nullptr,
         "2: Логический аргумент; Числовой аргумент; Операция отрицания; Открывающая скобка;"},
        {"X.a > Пульт[3].Ток", "X.a > Пульт[3].Ток", ""},
        {"Y.b и Пульт[1].Норма или Z.c", "Y.b и Пульт[1].Норма или Z.c", ""},
    };
    // The unbracketed Пульт words fail at their own position with the texts expected there. With a
    // non-zero address in brackets, the same states compile and keep their normal text.
    for (const auto& c : cases) {
        TIndex* f = formula(QString::fromUtf8(c.typed));
        RecordingEdit edit(f->ParameterValue);
        EXPECT_EQ(apply(*e, f, edit), c.normal != nullptr) << c.typed;
        if (c.normal) {
            EXPECT_EQ(f->ParameterValue, QString::fromUtf8(c.normal)) << c.typed;
        } else {
            EXPECT_EQ(edit.errors, QStringList{QString::fromUtf8(c.error)}) << c.typed;
            EXPECT_TRUE(f->FormulaCode.isEmpty()) << c.typed;
        }
    }
    // No used slot holds a text that reads as a number or as the end of the table.
    const TArgTable& table = *dictionary.ArgTable;
    for (int s = 0; s < table.SlotCount; ++s) {
        if (table.GetArgument(s).RefCount > 0) {
            EXPECT_FALSE(Formula::IsNumberText(table.GetArgument(s).Text)) << s;
        }
    }
    expectCountsMatchCodes();
}

// A SQLite file found under the Jet name opens. A missing or unreadable catalogue fails with exit
// code 6, and only interactive mode shows the error box.
TEST_F(FormulaEngineTest, OpeningTheCatalogue)
{
    // A SQLite catalogue called as the Jet one, found in the program folder.
    Paths::setProgramFolder(dir());
    ASSERT_TRUE(catalogfixtures::writeSqlite(path(QStringLiteral("ArgDef.mdb")),
                                             catalogfixtures::basicSql()));
    // A file that exists but holds no database.
    testsupport::writeFile(path(QStringLiteral("broken.mdb")), QByteArray(4096, 'x'));

    const struct
    {
        const char* name;
        quint8 mode;
        bool ok;
        int boxes;
        int exitCode;
    } cases[] = {
        {"ArgDef.mdb", TProcessCtrl::rmInteractive, true, 0, 0},
        // A missing catalogue is said as an unreadable one is, rather than ending in silence.
        {"нет такого.mdb", TProcessCtrl::rmInteractive, false, 1, 6},
        {"нет такого.mdb", TProcessCtrl::rmBatchWrite, false, 0, 6},
        {"broken.mdb", TProcessCtrl::rmInteractive, false, 1, 6},
        {"broken.mdb", TProcessCtrl::rmBatchRead, false, 0, 6},
        {"broken.mdb", TProcessCtrl::rmBatchWrite, false, 0, 6},
    };
    for (const auto& c : cases) {
        prompts.clear();
        exitCode = 0;
        runMode = c.mode;
        // A fresh engine for each case on the shared context, so a failed open leaves nothing
        // behind for the next case.
        FormulaEngine e(context());
        e.ArgumentsBasePath = QString::fromUtf8(c.name);
        e.Dictionary = &dictionary;
        EXPECT_EQ(e.InitData(), c.ok) << c.name;
        // Catalogue() is null exactly when opening failed.
        EXPECT_EQ(e.Catalogue() != nullptr, c.ok) << c.name;
        EXPECT_EQ(prompts.texts(QStringLiteral("error")).size(), c.boxes) << c.name;
        if (c.boxes) {
            EXPECT_EQ(prompts.texts(QStringLiteral("error")).first(),
                      Prompts::errorText(QStringLiteral(
                          "Не удается подключиться к базе данных. Работа приложения будет "
                          "завершена")));
        }
        EXPECT_EQ(exitCode, c.exitCode) << c.name;
        if (c.ok) {
            EXPECT_TRUE(e.InitData()) << "a second call keeps the open catalogue";
            QString text;
            EXPECT_TRUE(e.EncodeArgument(QStringLiteral("y.b"), text));
            // After releasing, the catalogue is no longer open and encoding fails.
            e.ReleaseData();
            EXPECT_FALSE(e.EncodeArgument(QStringLiteral("y.b"), text));
        }
    }
}
