// The formula editor frame in the configurator's main window, driven with keys as a user types:
// the item list, the parameter hint and the error hint, Apply and Restore, read-only formulas
// and the emulator, against a Jet catalogue and its SQLite twin.
//
// With the environment variable NODI_SCREENSHOTS naming a folder, the tests leave a picture of
// the window with each pop-up open there.

#include "CatalogFixtures.h"
#include "ConfiguratorDocument.h"
#include "Prompts.h"
#include "TMultiGrid.h"
#include "TestSupport.h"
#include "Winspinedit.h"
#include "ZipArchive.h"
#include "untArgTable.h"
#include "untDataTransfer.h"
#include "untFrameFormulaEditor.h"
#include "untIndex.h"
#include "untMain.h"
#include "untProcessCtrl.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>
#include <memory>

using namespace nodiconf;

using nodiconf::TFormulaTextEdit;
using nodiconf::TframeFormulaEditor;

namespace {

const QString kFaultRow = QStringLiteral(
    "INSERT INTO Root VALUES (8, 'Пропуск', 'описание', 5, 0, 0, 0, 0, 'НетТаблицы');\n");

enum class Catalogue
{
    Jet,
    Sqlite,
};

// The main window on a node file and a catalogue, with the formula frame's parts at hand.
class FormulaWindowTest : public testsupport::TempDirTest
{
protected:
    void start(const QString& catalogue, const QString& nodeFile)
    {
        qputenv("NODI_TEST_NO_SYSTEM_PORTS", "1");
        qputenv("NODI_PORTS", path("line").toLocal8Bit());
        frm = std::make_unique<TfrmMain>(&ctrl);
        ASSERT_TRUE(frm->FormCreate(
            {QStringLiteral("-argsbase"), catalogue, QStringLiteral("-open"), nodeFile}));
        frm->resize(1024, 768);
        frm->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frm.get()));
        doc = frm->Document();
        frame = frm->FormulaEditor();
        edit = frame->sedtFormula();
    }
    void TearDown() override
    {
        frm.reset();
        qunsetenv("NODI_PORTS");
        qunsetenv("NODI_TEST_NO_SYSTEM_PORTS");
    }

    TElement* element(quint16 index) { return doc->Dictionary().FindIndex(index); }
    QModelIndex node(quint16 index) { return doc->FindElementNode(element(index)); }
    // Clicks the formula's node in the tree and puts the caret at the end of its text.
    void open(quint16 index)
    {
        auto* tree = testsupport::findChild<QTreeView>(frm.get(), QStringLiteral("vtvDictionary"));
        const QModelIndex n = node(index);
        ASSERT_TRUE(n.isValid());
        tree->scrollTo(n);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(n).center());
        ASSERT_EQ(doc->FocusedNode(), n);
        ASSERT_FALSE(frame->isHidden());
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Escape);
        QTest::keyClick(edit, Qt::Key_End);
    }
    // Empties the line as a user does.
    void clearLine()
    {
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Delete);
    }
    void ctrlSpace() { QTest::keyClick(edit, Qt::Key_Space, Qt::ControlModifier); }
    // Types the text key by key (letters outside ASCII as the keyboard sends them, with their
    // text only).
    void type(const QString& text)
    {
        for (QChar c : text) {
            if (c.unicode() < 0x80) {
                QTest::keyClick(edit, char(c.unicode()));
                continue;
            }
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &release);
        }
    }
    bool listShown() const { return frame->scpFormulaItem()->isVisible(); }
    QStringList listWords() const
    {
        QStringList words;
        for (const auto& i : frame->scpFormulaItem()->Items())
            words << i.word;
        return words;
    }
    // Moves the list's choice to the row with that word and presses Enter.
    void choose(const QString& word)
    {
        const int row = int(listWords().indexOf(word));
        ASSERT_GE(row, 0) << word.toStdString() << " not in "
                          << listWords().join('|').toStdString();
        while (frame->scpFormulaItem()->Current() < row)
            QTest::keyClick(edit, Qt::Key_Down);
        while (frame->scpFormulaItem()->Current() > row)
            QTest::keyClick(edit, Qt::Key_Up);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    QString hint() const
    {
        return frame->scpFormulaParams()->isVisible() ? frame->scpFormulaParams()->text()
                                                      : QString();
    }
    // The caret's place, shown as "|" in the line.
    QString withCaret() const
    {
        QString t = edit->toPlainText();
        t.insert(edit->textCursor().position(), QLatin1Char('|'));
        return t;
    }
    bool shown(const char* name)
    {
        return !testsupport::findChild<QWidget>(frm.get(), QLatin1String(name))->isHidden();
    }
    QString result()
    {
        return testsupport::findChild<QLabel>(frm.get(), "pnlFormulaResult")->text();
    }
    TMultiGrid* grid() { return frame->mgdFormulaEmu(); }
    QStringList gridNames()
    {
        QStringList names;
        if (grid()->isHidden())
            return names;
        for (int r = 1; r < grid()->RowCount(); ++r)
            names << grid()->GetCells(0, r)->Text();
        return names;
    }
    // The window with the pop-ups painted where they stand.
    void screenshot(const QString& name)
    {
        const QString folder = qEnvironmentVariable("NODI_SCREENSHOTS");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        QPixmap shot = frm->grab();
        QPainter p(&shot);
        for (QWidget* popup : {static_cast<QWidget*>(frame->scpFormulaItem()),
                               static_cast<QWidget*>(frame->scpFormulaParams()),
                               static_cast<QWidget*>(frame->scpError())}) {
            if (popup->isVisible())
                p.drawPixmap(frm->mapFromGlobal(popup->pos()), popup->grab());
        }
        p.end();
        shot.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    TProcessCtrl ctrl;
    ScriptedPrompts prompts;
    ScopedPrompts promptsGuard{&prompts};
    std::unique_ptr<TfrmMain> frm;
    TConfiguratorDocument* doc = nullptr;
    TframeFormulaEditor* frame = nullptr;
    TFormulaTextEdit* edit = nullptr;
};

class FormulaEditorFrameTest : public FormulaWindowTest,
                               public ::testing::WithParamInterface<Catalogue>
{
protected:
    void SetUp() override
    {
        FormulaWindowTest::SetUp();
        QString base;
        if (GetParam() == Catalogue::Jet) {
            base = catalogfixtures::jet(QStringLiteral("argdef-faults.mdb"));
        } else {
            base = path(QStringLiteral("Args.sqlite"));
            ASSERT_TRUE(
                catalogfixtures::writeSqlite(base, catalogfixtures::basicSql() + kFaultRow));
        }
        file = path(QStringLiteral("узел 5.ini"));
        ASSERT_TRUE(QFile::copy(
            testsupport::dataFile(QStringLiteral("datasheet-formula-editor.ini")), file));
        QFile(file).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        start(base, file);
    }

    QString file;
};

const QStringList kArguments{"X",     "Y",     "Z",    "Близнец1",   "Близнец2", "Блок",
                             "Дубль", "Дубль", "Зона", "Извещатель", "Пропуск",  "Шлейф"};

QStringList argumentsThen(const QStringList& more, Catalogue c)
{
    QStringList all = kArguments;
    if (c == Catalogue::Sqlite) {
        // The twin holds the basic rows and the row without its states table.
        for (const char* w : {"Близнец1", "Близнец2", "Дубль"})
            all.removeAll(QString::fromUtf8(w));
    }
    return all + more;
}

TEST_P(FormulaEditorFrameTest, CompletingAFormulaWordByWord)
{
    open(0x2203);
    clearLine();
    // Ctrl+Space on an empty line: the arguments, the constants, "не" and "(".
    ctrlSpace();
    ASSERT_TRUE(listShown());
    EXPECT_EQ(listWords(), argumentsThen({"Истина", "Ложь", "не", "("}, GetParam()));
    screenshot(QStringLiteral("formula-items"));

    // An argument without brackets: its name and "." are typed, and its states follow.
    type(QStringLiteral("Y"));
    EXPECT_EQ(listWords().at(frame->scpFormulaItem()->Current()), QStringLiteral("Y"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(withCaret(), QStringLiteral("Y.|"));
    ASSERT_TRUE(listShown());
    EXPECT_EQ(listWords(), (QStringList{"b", "c"}));
    screenshot(QStringLiteral("formula-states"));

    // A state: what may follow an operand.
    choose(QStringLiteral("b"));
    EXPECT_EQ(withCaret(), QStringLiteral("Y.b |"));
    ASSERT_TRUE(listShown());
    EXPECT_EQ(listWords(), (QStringList{"и", "или", "иск", "<", ">", ")"}));

    // An operation: the blank is typed again and the list for the next operand opens, without
    // the constants.
    choose(QStringLiteral("и"));
    EXPECT_EQ(withCaret(), QStringLiteral("Y.b и |"));
    ASSERT_TRUE(listShown());
    EXPECT_EQ(listWords(), argumentsThen({"не", "("}, GetParam()));
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_FALSE(listShown());

    // Enter without a list applies the formula.
    // Typed on while the lists follow; Escape closes the last one before Enter.
    type(QStringLiteral("не z.c"));
    ASSERT_TRUE(listShown());
    QTest::keyClick(edit, Qt::Key_Escape);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("Y.b и не Z.c"));
    EXPECT_EQ(element(0x2203)->ParameterValue, QStringLiteral("Y.b и не Z.c"));
    EXPECT_FALSE(frame->Editing());
}

TEST_P(FormulaEditorFrameTest, BracketsLeaveTheCaretInsideWithTheirRanges)
{
    open(0x2203);
    clearLine();
    ctrlSpace();
    choose(QStringLiteral("Извещатель"));
    EXPECT_EQ(withCaret(), QStringLiteral("Извещатель[|,]"));
    EXPECT_EQ(hint(), QStringLiteral("1-2 - Номер шлейфа\n1-127 - Ziruv или индекс"));
    screenshot(QStringLiteral("formula-hint-brackets"));

    // The numbers typed in, the hint asked for again with its keys, then the states.
    type(QStringLiteral("2"));
    QTest::keyClick(edit, Qt::Key_Right);
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(hint(), QString());
    QTest::keyClick(edit, Qt::Key_Space, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(hint(), QStringLiteral("1-2 - Номер шлейфа\n1-127 - Ziruv или индекс"));
    type(QStringLiteral("17"));
    QTest::keyClick(edit, Qt::Key_End);
    type(QStringLiteral("."));
    ASSERT_TRUE(listShown());
    EXPECT_TRUE(listWords().contains(QStringLiteral("Пожар")));
    EXPECT_EQ(hint(), QString()) << "the list takes the hint's place";
    choose(QStringLiteral("Пожар"));
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(withCaret(), QStringLiteral("Извещатель[2,17].Пожар |"));

    // One number: the caret steps back once.
    clearLine();
    ctrlSpace();
    choose(QStringLiteral("Шлейф"));
    EXPECT_EQ(withCaret(), QStringLiteral("Шлейф[|]"));
    EXPECT_EQ(hint(), QStringLiteral("1-2 - Номер шлейфа"));

    // A comparison after a numeric argument: its hint, and no list.
    clearLine();
    type(QStringLiteral("X.a "));
    ASSERT_TRUE(listShown());
    choose(QStringLiteral("<"));
    EXPECT_EQ(withCaret(), QStringLiteral("X.a < |"));
    EXPECT_FALSE(listShown());
    EXPECT_EQ(hint(), QStringLiteral("0-255\nАргумент"));
    screenshot(QStringLiteral("formula-hint-comparison"));
}

TEST_P(FormulaEditorFrameTest, AHintGoesWhenItsTypingEndsOrTheWindowLosesActivation)
{
    QWidget other;
    other.resize(200, 100);
    struct Case
    {
        const char* what;
        std::function<void()> end;
    };
    const Case cases[] = {
        {"Enter applies the formula", [&] { QTest::keyClick(edit, Qt::Key_Return); }},
        {"Restore brings the last formula back",
         [&] { testsupport::findChild<QPushButton>(frm.get(), "btnRestoreFormula")->click(); }},
        {"another window takes over",
         [&] {
             other.show();
             other.activateWindow();
             ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
         }},
        // The pop-ups stand where the caret stood: they do not stay behind when it moves.
        {"the window is resized", [&] { frm->resize(900, 700); }},
        {"the window is moved", [&] { frm->move(frm->pos() + QPoint(40, 30)); }},
        {"the window is maximised", [&] { frm->showMaximized(); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        other.hide();
        frm->showNormal();
        frm->resize(1024, 768);
        frm->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frm.get()));
        open(0x2203);
        clearLine();
        type(QStringLiteral("X.a "));
        choose(QStringLiteral("<"));
        type(QStringLiteral("7"));
        ASSERT_EQ(hint(), QStringLiteral("0-255\nАргумент"));
        k.end();
        EXPECT_EQ(hint(), QString());
        EXPECT_FALSE(listShown());
    }
}

TEST_P(FormulaEditorFrameTest, AnErrorIsShownUnderTheWordAtFault)
{
    open(0x2203);
    clearLine();
    type(QStringLiteral("Y.b   Z.c"));
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_TRUE(frame->Editing());
    const int before = int(doc->Messages().size());
    QTest::keyClick(edit, Qt::Key_Return);
    // The text in its normal form with the second word selected and the hint under it.
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("Y.b Z.c"));
    EXPECT_EQ(edit->textCursor().selectedText(), QStringLiteral("Z.c"));
    ASSERT_TRUE(frame->scpError()->isVisible());
    EXPECT_EQ(frame->scpError()->text(),
              QStringLiteral("Ожидается: Логическая операция; Конец формулы;"));
    QTextCursor start = edit->textCursor();
    start.setPosition(start.selectionStart());
    const QRect word = edit->cursorRect(start);
    const QPoint under = edit->viewport()->mapToGlobal(word.bottomLeft());
    EXPECT_EQ(frame->scpError()->pos().x(), under.x());
    EXPECT_GT(frame->scpError()->pos().y(), under.y() - 1);
    screenshot(QStringLiteral("formula-error"));
    EXPECT_TRUE(frame->Editing());
    EXPECT_EQ(doc->Tree().Icon(node(0x2203)), 0);
    ASSERT_GT(doc->Messages().size(), before);
    EXPECT_EQ(doc->Messages().last().MessageText,
              QStringLiteral("Синтаксическая ошибка в формуле"));

    // A formula that ends too early: the caret at the end, every start listed.
    clearLine();
    type(QStringLiteral("Y.b и"));
    frame->btnApplyFormulaClick();
    EXPECT_EQ(withCaret(), QStringLiteral("Y.b и|"));
    EXPECT_EQ(frame->scpError()->text(),
              QStringLiteral("Ожидается: Логический аргумент; Числовой аргумент; Операция "
                             "отрицания; Открывающая скобка;"));
    // Restore closes it; this formula was never compiled, so there is nothing to restore.
    prompts.clear();
    frame->btnRestoreFormulaClick();
    EXPECT_FALSE(frame->scpError()->isVisible());
    EXPECT_EQ(prompts.texts(QStringLiteral("error")),
              QStringList{Prompts::errorText(QStringLiteral("Не возможно восстановить формулу"))});
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("Y.b и"));
}

TEST_P(FormulaEditorFrameTest, ApplyAndRestore)
{
    open(0x2200);
    // Shown compiled: no buttons, the result and the emulator.
    EXPECT_FALSE(frame->Editing());
    EXPECT_FALSE(shown("btnApplyFormula"));
    EXPECT_FALSE(shown("btnRestoreFormula"));
    EXPECT_TRUE(shown("pnlFormulaResult"));
    EXPECT_TRUE(shown("pnlFormulaEditorEmu"));
    EXPECT_EQ(gridNames(), (QStringList{"Y.b", "Z.c"}));
    const QList<int> code = element(0x2200)->FormulaCode;

    // Typing: the buttons, no emulator, the entry marked as changed.
    type(QStringLiteral(" и x.a > 5"));
    EXPECT_TRUE(frame->Editing());
    EXPECT_TRUE(shown("btnApplyFormula"));
    EXPECT_TRUE(shown("btnRestoreFormula"));
    EXPECT_FALSE(shown("pnlFormulaResult"));
    EXPECT_FALSE(shown("pnlFormulaEditorEmu"));
    EXPECT_TRUE(element(0x2200)->Loaded);
    EXPECT_TRUE(doc->Modified());
    screenshot(QStringLiteral("formula-editing"));

    // Restore: the text of the code, which has not changed.
    QTest::mouseClick(testsupport::findChild<QPushButton>(frm.get(), "btnRestoreFormula"),
                      Qt::LeftButton);
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("Y.b или Z.c"));
    EXPECT_EQ(element(0x2200)->ParameterValue, QStringLiteral("Y.b или Z.c"));
    EXPECT_EQ(element(0x2200)->FormulaCode, code);
    EXPECT_FALSE(frame->Editing());
    EXPECT_TRUE(shown("pnlFormulaEditorEmu"));

    // Apply: the catalogue's spelling, the new code, the emulator of the new formula.
    clearLine();
    type(QStringLiteral("y.b или z.c и x.a>5"));
    QTest::mouseClick(testsupport::findChild<QPushButton>(frm.get(), "btnApplyFormula"),
                      Qt::LeftButton);
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("Y.b или Z.c и X.a > 5"));
    EXPECT_EQ(element(0x2200)->ParameterValue, edit->toPlainText());
    EXPECT_FALSE(element(0x2200)->Loaded);
    EXPECT_NE(element(0x2200)->FormulaCode, code);
    EXPECT_FALSE(frame->Editing());
    EXPECT_EQ(gridNames(), (QStringList{"Y.b", "Z.c", "X.a"}));
    EXPECT_EQ(result(), QStringLiteral("Ложь"));
    EXPECT_EQ(doc->Tree().Icon(node(0x2200)), 1);
    // Nothing to undo after an apply.
    EXPECT_FALSE(edit->document()->isUndoAvailable());

    // Text left without applying stays the entry's value.
    EXPECT_EQ(QApplication::focusWidget(), edit) << "the editor keeps the focus after Apply";
    type(QStringLiteral(" или"));
    auto* tree = testsupport::findChild<QTreeView>(frm.get(), QStringLiteral("vtvDictionary"));
    tree->setFocus();
    EXPECT_EQ(element(0x2200)->ParameterValue, QStringLiteral("Y.b или Z.c и X.a > 5 или"));
}

TEST_P(FormulaEditorFrameTest, ReadOnlyFormulasCanBeTriedButNotEdited)
{
    for (quint16 index : {quint16(0x2201), quint16(0x2202)}) {
        SCOPED_TRACE(index);
        open(index);
        EXPECT_TRUE(edit->isReadOnly());
        const QString before = edit->toPlainText();
        type(QStringLiteral(" и"));
        ctrlSpace();
        EXPECT_EQ(edit->toPlainText(), before);
        EXPECT_FALSE(listShown());
        EXPECT_FALSE(frame->Editing());
    }
    // "истина" has no arguments: the panel instead of the grid.
    EXPECT_TRUE(shown("pnlFormulaEmuNoArgs"));
    EXPECT_FALSE(shown("mgdFormulaEmu"));
    EXPECT_EQ(result(), QStringLiteral("Истина"));
}

TEST_P(FormulaEditorFrameTest, TheEmulatorTriesValuesThatGoNowhere)
{
    open(0x2201); // X.a > 5 и Y.b, read-only
    EXPECT_EQ(gridNames(), (QStringList{"X.a", "Y.b"}));
    // The names' column takes what the values' column leaves, also after a resize.
    EXPECT_EQ(grid()->ColWidths(0), grid()->viewport()->width() - grid()->ColWidths(1) - 2);
    frm->resize(900, 768);
    QApplication::processEvents();
    EXPECT_EQ(grid()->ColWidths(0), grid()->viewport()->width() - grid()->ColWidths(1) - 2);
    EXPECT_EQ(grid()->GetCells(1, 1)->CellType(), mctSpin);
    EXPECT_EQ(grid()->GetCells(1, 2)->CellType(), mctCombo);
    EXPECT_EQ(grid()->GetCells(1, 2)->Text(), QStringLiteral("Ложь"));
    EXPECT_EQ(result(), QStringLiteral("Ложь"));

    // What the device would be sent and what the file would hold, before any trial.
    QStringList lines;
    ASSERT_TRUE(doc->Transfer().AddArgTableWriteRequests(*doc->Dictionary().ArgTable, lines));
    TArgTable untried;
    untried.Assign(*doc->Dictionary().ArgTable);
    const QString copy = path(QStringLiteral("copy.ini"));
    ASSERT_TRUE(QFile::copy(file, copy));
    ASSERT_TRUE(doc->Dictionary().SaveToFile(copy));
    const QByteArray untriedFile = testsupport::readFile(copy);

    // The spin cell: each change counts at once, and it wraps at its ends.
    ASSERT_TRUE(grid()->SetCurrentCell(1, 1));
    grid()->setFocus();
    QTest::keyClick(grid(), Qt::Key_Return);
    TWinSpinEdit* spin = grid()->spinEditor();
    ASSERT_TRUE(spin->isVisible());
    spin->selectAll();
    QTest::keyClick(spin, '6');
    // Y.b is still "Ложь".
    EXPECT_EQ(result(), QStringLiteral("Ложь"));
    QTest::keyClick(spin, Qt::Key_Return);

    // Double-clicking the logical value switches it.
    ASSERT_TRUE(grid()->SetCurrentCell(1, 2));
    QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {},
                       grid()->viewport()->mapFrom(grid(), grid()->CellRect(1, 2).center()));
    EXPECT_EQ(grid()->GetCells(1, 2)->Text(), QStringLiteral("Истина"));
    EXPECT_EQ(result(), QStringLiteral("Истина"));
    screenshot(QStringLiteral("formula-emulator"));

    ASSERT_TRUE(grid()->SetCurrentCell(1, 1));
    QTest::keyClick(grid(), Qt::Key_Return);
    spin->selectAll();
    for (char c : {'2', '5', '5'})
        QTest::keyClick(spin, c);
    QTest::keyClick(spin, Qt::Key_Up);
    EXPECT_EQ(spin->text(), QStringLiteral("0"));
    EXPECT_EQ(result(), QStringLiteral("Ложь"));
    QTest::keyClick(spin, Qt::Key_Down);
    EXPECT_EQ(spin->text(), QStringLiteral("255"));
    EXPECT_EQ(result(), QStringLiteral("Истина"));

    // The trial values change neither what is sent, nor what is compared, nor the file.
    QStringList after;
    ASSERT_TRUE(doc->Transfer().AddArgTableWriteRequests(*doc->Dictionary().ArgTable, after));
    EXPECT_EQ(after, lines);
    EXPECT_TRUE(doc->Dictionary().ArgTable->Equals(untried));
    ASSERT_TRUE(doc->Dictionary().SaveToFile(copy));
    EXPECT_EQ(testsupport::readFile(copy), untriedFile);

    // Showing the formula again tries every argument at 0.
    open(0x2200);
    open(0x2201);
    EXPECT_EQ(grid()->GetCells(1, 1)->Text(), QStringLiteral("0"));
    EXPECT_EQ(result(), QStringLiteral("Ложь"));
}

TEST_P(FormulaEditorFrameTest, AnArgumentWithoutItsStatesTableShowsTheReadError)
{
    open(0x2203);
    clearLine();
    prompts.clear();
    type(QStringLiteral("Пропуск."));
    EXPECT_FALSE(listShown());
    EXPECT_EQ(prompts.texts(QStringLiteral("error")),
              QStringList{Prompts::errorText(QStringLiteral("Ошибка чтения базы данных"))});
    EXPECT_EQ(ctrl.ExitCode, 6);
}

TEST_P(FormulaEditorFrameTest, TheContextMenuFollowsTheEditor)
{
    open(0x2200);
    QMenu* menu = frame->pumFormulaEditor();
    auto item = [menu](const char* name) {
        return menu->findChild<QAction*>(QLatin1String(name))->isEnabled();
    };
    QStringList texts;
    for (QAction* a : menu->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(texts, (QStringList{"&Отменить", "&Повторить", "-", "&Вырезать", "&Копировать",
                                  "Вст&авить", "&Удалить", "-", "В&ыделить все"}));
    emit edit->customContextMenuRequested(QPoint(5, 5));
    EXPECT_FALSE(item("pumFormulaEditor_Undo"));
    EXPECT_FALSE(item("pumFormulaEditor_Copy"));
    EXPECT_TRUE(item("pumFormulaEditor_SelectAll"));
    menu->hide();
    menu->findChild<QAction*>(QStringLiteral("pumFormulaEditor_SelectAll"))->trigger();
    emit edit->customContextMenuRequested(QPoint(5, 5));
    EXPECT_TRUE(item("pumFormulaEditor_Copy"));
    EXPECT_TRUE(item("pumFormulaEditor_Cut"));
    menu->hide();
    menu->findChild<QAction*>(QStringLiteral("pumFormulaEditor_Delete"))->trigger();
    EXPECT_EQ(edit->toPlainText(), QString());
    emit edit->customContextMenuRequested(QPoint(5, 5));
    EXPECT_TRUE(item("pumFormulaEditor_Undo"));
    menu->hide();
    menu->findChild<QAction*>(QStringLiteral("pumFormulaEditor_Undo"))->trigger();
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("Y.b или Z.c"));
}

TEST_P(FormulaEditorFrameTest, TheLineTakesNoBreaksAndNoTabs)
{
    open(0x2203);
    clearLine();
    type(QStringLiteral("Y.b"));
    QTest::keyClick(edit, Qt::Key_Tab);
    QTest::keyClick(edit, Qt::Key_Return, Qt::ShiftModifier);
    QApplication::clipboard()->setText(QStringLiteral(" или\r\nZ.c\tи Y.b"));
    edit->setFocus();
    edit->moveCursor(QTextCursor::End);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("Y.b или Z.c и Y.b"));
    EXPECT_EQ(edit->document()->blockCount(), 1);
}

// The walk through of the README against the demo catalogue of the bus units.
TEST_F(FormulaWindowTest, AFormulaTypedAndTriedAgainstTheDemoCatalogue)
{
    const QString zip = QStringLiteral(NODI_PROGRAM_DIR) + QStringLiteral("/templates.zip");
    ASSERT_TRUE(QFileInfo::exists(zip)) << "the build has not made templates.zip";
    ZipArchive archive;
    archive.setBaseFolder(dir());
    ASSERT_TRUE(archive.open(zip) && archive.extractAll()) << archive.errorString().toStdString();
    start(path(QStringLiteral("Templates/ArgsBus.sqlite")),
          path(QStringLiteral("Templates/BusUnit.ini")));
    open(0x4001);
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("Зона[1].Пожар или Зона[2].Пожар"));
    clearLine();
    ctrlSpace();
    choose(QStringLiteral("Извещатель"));
    EXPECT_EQ(hint(), QStringLiteral("1-2 - Номер шлейфа\n1-127 - Ziruv или индекс"));
    type(QStringLiteral("1"));
    QTest::keyClick(edit, Qt::Key_Right);
    type(QStringLiteral("5"));
    QTest::keyClick(edit, Qt::Key_End);
    type(QStringLiteral("."));
    choose(QStringLiteral("Пожар"));
    choose(QStringLiteral("и"));
    choose(QStringLiteral("Питание"));
    choose(QStringLiteral("Напряжение"));
    choose(QStringLiteral("<"));
    EXPECT_EQ(hint(), QStringLiteral("0-255\nАргумент"));
    type(QStringLiteral("200"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(edit->toPlainText(),
              QStringLiteral("Извещатель[1,5].Пожар и Питание.Напряжение < 200"));
    EXPECT_FALSE(frame->Editing());
    EXPECT_EQ(gridNames(), (QStringList{"Извещатель[1,5].Пожар", "Питание.Напряжение"}));
    EXPECT_EQ(result(), QStringLiteral("Ложь"));
    ASSERT_TRUE(grid()->SetCurrentCell(1, 1));
    QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {},
                       grid()->viewport()->mapFrom(grid(), grid()->CellRect(1, 1).center()));
    EXPECT_EQ(result(), QStringLiteral("Истина"));
    screenshot(QStringLiteral("formula-demo"));
}

TEST_F(FormulaWindowTest, ACatalogueRowWithANumberBeyondAByteIsRefusedAndNamed)
{
    // Only the low 8 bits of such a number would reach the device: another type or address
    // than the row names.
    const QString base = path(QStringLiteral("Широкий.sqlite"));
    ASSERT_TRUE(catalogfixtures::writeSqlite(
        base,
        catalogfixtures::basicSql() +
            QStringLiteral("INSERT INTO Root VALUES (20, 'Широкий', '', 300, 0, 0, 0, 0, 'StY');"
                           "INSERT INTO Root VALUES (21, 'Дальний[]', '', 40, 0, 0, 1, 300, 'StY');"
                           "INSERT INTO Root VALUES (22, 'Минус', '', 41, -1, -1, 0, 0, 'StY');")));
    const QString file = path(QStringLiteral("узел 5.ini"));
    ASSERT_TRUE(
        QFile::copy(testsupport::dataFile(QStringLiteral("datasheet-formula-editor.ini")), file));
    start(base, file);
    const struct
    {
        const char* formula;
        const char* line;
        const char* row;
    } cases[] = {
        {"Широкий.b", "TypeNum = 300", "Широкий"},
        {"Дальний[5].b", "AddrMax = 300", "Дальний[]"},
        {"Минус.b или Y.c", "BusMin = -1", "Минус"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula);
        open(0x2203);
        clearLine();
        type(QString::fromUtf8(c.formula));
        QTest::keyClick(edit, Qt::Key_Escape);
        const int before = int(doc->Messages().size());
        QTest::keyClick(edit, Qt::Key_Return);
        // The word at fault is marked with what may stand there.
        ASSERT_TRUE(frame->scpError()->isVisible());
        EXPECT_EQ(frame->scpError()->text(),
                  QStringLiteral("Ожидается: Логическая константа; Логический аргумент; "
                                 "Числовой аргумент; Операция отрицания; Открывающая скобка;"));
        EXPECT_EQ(edit->textCursor().selectedText(),
                  QString::fromUtf8(c.formula).section(QLatin1Char(' '), 0, 0));
        EXPECT_EQ(doc->Tree().Icon(node(0x2203)), 0);
        EXPECT_TRUE(element(0x2203)->FormulaCode.isEmpty());
        // The journal names the catalogue and its row, at the formula's node.
        QStringList lines;
        for (qsizetype i = before; i < doc->Messages().size(); ++i)
            lines << doc->Messages()[i].MessageText + QStringLiteral(" @ ") +
                         doc->Messages()[i].ObjectText;
        EXPECT_EQ(lines, (QStringList{
                             QStringLiteral("Строка каталога аргументов не принята: %1 вне "
                                            "0-255 @ Широкий.sqlite \\ Root \\ %2")
                                 .arg(QString::fromUtf8(c.line), QString::fromUtf8(c.row)),
                             QStringLiteral("Синтаксическая ошибка в формуле @ Новая формула:")}));
        EXPECT_EQ(QModelIndex(doc->Messages()[before].Node), node(0x2203));
    }
    // The catalogue's other rows serve as before.
    clearLine();
    type(QStringLiteral("Y.b или Z.c"));
    QTest::keyClick(edit, Qt::Key_Escape);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_FALSE(frame->scpError()->isVisible());
    EXPECT_EQ(doc->Tree().Icon(node(0x2203)), 1);
    EXPECT_EQ(ctrl.ExitCode, 0);
    EXPECT_TRUE(prompts.records.isEmpty());
}

// A catalogue row out of range is met by the hints and lists that open while a formula is
// typed, and again by its compilation: the journal says it once, at the formula's node.
TEST_F(FormulaWindowTest, ACatalogueRowOutOfRangeIsSaidOnceForAFormula)
{
    const QString base = path(QStringLiteral("Широкий.sqlite"));
    ASSERT_TRUE(catalogfixtures::writeSqlite(
        base, catalogfixtures::basicSql() +
                  QStringLiteral(
                      "INSERT INTO Root VALUES (20, 'Широкий', '', 300, 0, 0, 0, 0, 'StY');"
                      "INSERT INTO Root VALUES (21, 'Дальний[]', '', 40, 0, 0, 1, 300, 'StY');")));
    const QString file = path(QStringLiteral("узел 5.ini"));
    ASSERT_TRUE(
        QFile::copy(testsupport::dataFile(QStringLiteral("datasheet-formula-editor.ini")), file));
    start(base, file);
    const auto row = [](const char* column, const char* denotation) {
        return QStringLiteral("Строка каталога аргументов не принята: %1 вне 0-255 @ "
                              "Широкий.sqlite \\ Root \\ %2")
            .arg(QString::fromUtf8(column), QString::fromUtf8(denotation));
    };
    const QString wide = row("TypeNum = 300", "Широкий");
    const QString far = row("AddrMax = 300", "Дальний[]");
    const QString syntax = QStringLiteral("Синтаксическая ошибка в формуле @ Новая формула:");
    const auto linesSince = [&](qsizetype before) {
        QStringList lines;
        for (qsizetype i = before; i < doc->Messages().size(); ++i)
            lines << doc->Messages()[i].MessageText + QStringLiteral(" @ ") +
                         doc->Messages()[i].ObjectText;
        return lines;
    };
    const struct
    {
        const char* formula;
        QStringList lines;
    } cases[] = {
        {"Широкий.b", {wide, syntax}},
        {"Дальний[5].b", {far, syntax}},
        {"Y.b или Дальний[5].b", {far, syntax}},
        // The compilation stops at the first word it cannot take.
        {"Дальний[5].b и Широкий.b", {far, syntax}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula);
        open(0x2203);
        clearLine();
        const qsizetype before = doc->Messages().size();
        // Typed as a user types it, with the hints and lists that open on the way.
        type(QString::fromUtf8(c.formula));
        QTest::keyClick(edit, Qt::Key_Escape);
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_TRUE(frame->scpError()->isVisible());
        EXPECT_EQ(linesSince(before), c.lines);
        for (qsizetype i = before; i < doc->Messages().size(); ++i)
            EXPECT_EQ(QModelIndex(doc->Messages()[i].Node), node(0x2203)) << i - before;
    }
    EXPECT_TRUE(prompts.records.isEmpty());
}

// A formula being typed that does not compile, then a command that checks every value: the
// formula is taken over and compiled, then again with the others (a write compiles every formula
// as well), and the journal says its error once, at its node.
TEST_F(FormulaWindowTest, AFormulaBeingTypedThatDoesNotCompileIsSaidOnceByACommand)
{
    const QString file = path(QStringLiteral("узел 5.ini"));
    ASSERT_TRUE(
        QFile::copy(testsupport::dataFile(QStringLiteral("datasheet-formula-editor.ini")), file));
    QFile(file).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    const QString base = path(QStringLiteral("Args.sqlite"));
    ASSERT_TRUE(catalogfixtures::writeSqlite(base, catalogfixtures::basicSql()));
    start(base, file);
    const QByteArray saved = testsupport::readFile(file);
    const struct
    {
        const char* command;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } cases[] = {
        {"check (F7)", Qt::Key_F7, {}},
        {"save (Ctrl+S)", Qt::Key_S, Qt::ControlModifier},
        {"write all (F9)", Qt::Key_F9, {}},
        {"write selected (Shift+F9)", Qt::Key_F9, Qt::ShiftModifier},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        open(0x2203);
        clearLine();
        type(QStringLiteral("Y.b или"));
        QTest::keyClick(edit, Qt::Key_Escape);
        const qsizetype before = doc->Messages().size();
        QTest::keyClick(frm.get(), c.key, c.modifiers);
        QStringList errors;
        for (qsizetype i = before; i < doc->Messages().size(); ++i)
            if (doc->Messages()[i].Kind == 2)
                errors << doc->Messages()[i].MessageText;
        EXPECT_EQ(errors, QStringList{QStringLiteral("Синтаксическая ошибка в формуле")});
        EXPECT_EQ(doc->Tree().Icon(node(0x2203)), 0);
    }
    EXPECT_EQ(testsupport::readFile(file), saved);
}

TEST(FormulaEditorFrame, GoesAwayWhileItsEditorHasTheFocus)
{
    // The editor loses the focus while the frame's widgets are deleted: nothing of the frame
    // may run then.
    TConfiguratorDocument document;
    ASSERT_TRUE(
        document.LoadFile(testsupport::dataFile(QStringLiteral("datasheet-formula-editor.ini"))));
    auto frame = std::make_unique<TframeFormulaEditor>();
    frame->SetDocument(&document);
    frame->SetNode(document.FindElementNode(document.Dictionary().FindIndex(0x2200)));
    frame->show();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    frame->sedtFormula()->setFocus();
    ASSERT_TRUE(frame->sedtFormula()->hasFocus());
    frame.reset();
}

INSTANTIATE_TEST_SUITE_P(Catalogues, FormulaEditorFrameTest,
                         ::testing::Values(Catalogue::Jet, Catalogue::Sqlite),
                         [](const ::testing::TestParamInfo<Catalogue>& info) {
                             return info.param == Catalogue::Jet ? "Jet" : "Sqlite";
                         });

} // namespace
