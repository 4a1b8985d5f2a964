// The configurator's document: the parameter tree, the value check, and reading, writing and
// comparing a data sheet with the device emulator on a pseudo-terminal.

#include "CatalogFixtures.h"
#include "ConfiguratorDocument.h"
#include "DevSim.h"
#include "DocumentBoxes.h"
#include "FormulaLanguage.h"
#include "NumberText.h"
#include "ParameterMemory.h"
#include "Prompts.h"
#include "RunBoxes.h"
#include "TestSupport.h"
#include "untArgTable.h"
#include "untConnection.h"
#include "untDataTransfer.h"
#include "untDictionary.h"
#include "untProcessCtrl.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <gtest/gtest.h>

using namespace nodiconf;

namespace {

// The progress state as the operations drive it, watched as a window would: the phases it went
// through, and a Cancel press after a number of lines.
class RecordingProgress
{
public:
    void Watch(TProgressState& state)
    {
        m_state = &state;
        QObject::connect(&state, &TProgressState::OperationChanged, [this] { phases.clear(); });
        QObject::connect(&state, &TProgressState::PhaseChanged,
                         [this](int phase) { phases << phase; });
        QObject::connect(&state, &TProgressState::PositionChanged, [this] {
            if (cancelAfter > 0 && m_state->Running() && m_state->Position() >= cancelAfter)
                m_state->Cancel();
        });
    }
    bool Shown() const { return m_state && m_state->Running(); }

    QList<int> phases;
    int cancelAfter = 0;

private:
    QPointer<TProgressState> m_state;
};

class RecordingTrace : public TTraceLines
{
public:
    void Add(const QString& line) override { lines << line; }
    QStringList lines;
};

const devsim::Address Device{1, 2, 3};

class DocumentTest : public testsupport::TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        runboxes::show(ctrl);
        QString error;
        ASSERT_TRUE(sim.openPty(&error)) << error.toStdString();
    }
    void TearDown() override
    {
        documents.clear();
        sim.stop();
    }

    // The data sheet copied into the test's folder; the emulator's device 1.2.3 loaded from it.
    QString startDevice(const QString& sheet)
    {
        const QString file = path(sheet);
        EXPECT_TRUE(QFile::copy(testsupport::dataFile(sheet), file));
        QString error;
        const bool loaded = sim.with([&](devsim::Simulator& s) {
            return devsim::loadParameters(s.addDevice(Device), file, &error);
        });
        EXPECT_TRUE(loaded) << error.toStdString();
        EXPECT_TRUE(sim.start(&error)) << error.toStdString();
        return file;
    }

    // A document on the emulator's line with the file loaded; with the basic catalogue when the
    // data sheet holds formulas.
    TConfiguratorDocument& open(const QString& file, bool catalogue = false)
    {
        auto doc = std::make_unique<TConfiguratorDocument>(&ctrl);
        runboxes::show(*doc);
        doc->Port().setDeviceName(sim.path());
        doc->Transfer().Controller = 1;
        doc->Transfer().Bus = 2;
        doc->Transfer().Node = 3;
        doc->Transfer().Connection()->SetAttempts(2);
        doc->Transfer().Connection()->SetAnswerTime(300);
        doc->SetTraceLines(&trace);
        progress.Watch(doc->Progress());
        if (catalogue) {
            EXPECT_TRUE(
                doc->OpenCatalogue(catalogfixtures::jet(QStringLiteral("argdef-basic.mdb"))));
        }
        doc->LoadFile(file);
        documents.push_back(std::move(doc));
        return *documents.back();
    }

    int frames()
    {
        return sim.with([](devsim::Simulator& s) { return s.stats().frames; });
    }
    QByteArray stored(quint16 index, quint8 sub)
    {
        return sim.with([&](devsim::Simulator& s) {
            return s.device(Device)->store().get(index, sub).value_or("none");
        });
    }
    void store(quint16 index, quint8 sub, const QByteArray& hex)
    {
        sim.with([&](devsim::Simulator& s) {
            s.device(Device)->store().set(index, sub, QByteArray::fromHex(hex));
        });
    }

    static TElement* entry(TConfiguratorDocument& doc, quint16 index, int sub = -1)
    {
        TIndex* o = doc.Dictionary().FindIndex(index);
        if (!o || sub < 0)
            return o;
        return TDataTransfer::FindSub(*o, quint8(sub));
    }
    static void focus(TConfiguratorDocument& doc, quint16 index, int sub = -1)
    {
        const QModelIndex node = doc.FindElementNode(entry(doc, index, sub));
        ASSERT_TRUE(node.isValid());
        doc.SetFocusedNode(node);
    }
    // The messages after the first n, as "kind text | object".
    static QStringList messages(const TConfiguratorDocument& doc, int from = 0)
    {
        QStringList r;
        for (int i = from; i < doc.Messages().size(); ++i)
            r << QStringLiteral("%1 %2 | %3")
                     .arg(doc.Messages()[i].Kind)
                     .arg(doc.Messages()[i].MessageText, doc.Messages()[i].ObjectText);
        return r;
    }
    // Every value the user sees, by entry.
    static QMap<QString, QString> values(const TConfiguratorDocument& doc)
    {
        QMap<QString, QString> r;
        for (const QModelIndex& node : doc.Tree().AllNodes())
            r.insert(
                doc.Tree().ObjectText(node),
                doc.Tree().data(node.siblingAtColumn(TDictionaryTree::ColumnValue)).toString());
        return r;
    }

    devsim::DevSim sim;
    ScriptedPrompts prompts;
    ScopedPrompts promptsGuard{&prompts};
    TProcessCtrl ctrl;
    RecordingProgress progress;
    RecordingTrace trace;
    std::vector<std::unique_ptr<TConfiguratorDocument>> documents;
};

const QString Plain = QStringLiteral("datasheet-document.ini");
const QString WithFormulas = QStringLiteral("datasheet-document-formulas.ini");

} // namespace

TEST_F(DocumentTest, TreeShowsTheObjectsTheUserWorksWith)
{
    TConfiguratorDocument& doc = open(startDevice(Plain));
    EXPECT_EQ(doc.Tree().Text(doc.Tree().Root()), QStringLiteral("Узел 3"));
    QStringList texts;
    for (const QModelIndex& node : doc.Tree().AllNodes())
        texts << QString(doc.Tree().Level(node) == 2 ? "  " : "") + doc.Tree().Text(node);
    // Neither 0x1018 nor 0x6000, nor the count entries and the hidden sub-entry.
    EXPECT_EQ(texts, (QStringList{"Порог:", "Название:", "Версия:", "Тип:", "Задержки:",
                                  "  Задержка 1", "  Задержка 2", "Вход:", "  Время", "  Имя"}));
    const TElement* sub2 = entry(doc, 0x2010, 2);
    const QModelIndex node = doc.FindElementNode(sub2);
    EXPECT_EQ(doc.Tree().Element(node), sub2);
    EXPECT_EQ(doc.Tree().ObjectText(node), QStringLiteral("Задержки: \\ Задержка 2"));
    EXPECT_FALSE(doc.FindElementNode(entry(doc, 0x2010, 3)).isValid());
    EXPECT_FALSE(doc.FindElementNode(doc.Dictionary().FindIndex(0x6000)).isValid());
    EXPECT_EQ(doc.FocusedNode(), doc.Tree().Root());
    EXPECT_EQ(messages(doc), QStringList{"0 Открытие файла | " + path(Plain)});
    EXPECT_EQ(doc.Tree().Icon(doc.FindElementNode(entry(doc, 0x2000))), 1);
}

// A sub-entry's object text in the journal follows a new text of its object and its own, given
// after it was first asked for (and kept).
TEST_F(DocumentTest, TheObjectTextFollowsNewTexts)
{
    TConfiguratorDocument& doc = open(startDevice(Plain));
    TDictionaryTree& tree = doc.Tree();
    const QModelIndex sub = doc.FindElementNode(entry(doc, 0x2010, 2));
    const QModelIndex object = sub.parent();
    ASSERT_EQ(tree.ObjectText(sub), QStringLiteral("Задержки: \\ Задержка 2"));
    ASSERT_TRUE(tree.setData(object, QStringLiteral("входа"), Qt::EditRole));
    EXPECT_EQ(tree.ObjectText(sub), QStringLiteral("Задержки:входа \\ Задержка 2"));
    ASSERT_TRUE(tree.setData(sub, QStringLiteral("вторая"), Qt::EditRole));
    EXPECT_EQ(tree.ObjectText(sub), QStringLiteral("Задержки:входа \\ Задержка 2:вторая"));
    tree.SetText(object, QStringLiteral("Паузы"));
    EXPECT_EQ(tree.ObjectText(sub), QStringLiteral("Паузы \\ Задержка 2:вторая"));
    // The check's lines carry the text as it is now.
    entry(doc, 0x2010, 2)->ParameterValue = QStringLiteral("abc");
    EXPECT_FALSE(doc.CheckAllValues());
    EXPECT_EQ(doc.Messages().last().ObjectText, QStringLiteral("Паузы \\ Задержка 2:вторая"));
}

TEST_F(DocumentTest, ValueCheckAppliesTheLimitsOfIntegers)
{
    TConfiguratorDocument& doc = open(startDevice(Plain));
    const struct
    {
        quint16 index;
        int sub;
        const char* value;
        bool valid;
    } cases[] = {
        {0x2010, 1, "100", true},         {0x2010, 1, "0x64", true},  {0x2010, 1, "101", false},
        {0x2010, 1, "-1", false},         {0x2010, 1, "abc", false},  {0x2010, 1, "", false},
        {0x2000, -1, "1000", true},       {0x2000, -1, "$3E8", true}, {0x2000, -1, "1001", false},
        {0x2001, -1, "что угодно", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        TElement* e = entry(doc, c.index, c.sub);
        const QString before = e->ParameterValue;
        e->ParameterValue = QString::fromUtf8(c.value);
        const int count = int(doc.Messages().size());
        const QModelIndex node = doc.FindElementNode(e);
        EXPECT_EQ(doc.CheckAllValues(), c.valid);
        EXPECT_EQ(doc.Tree().Icon(node), c.valid ? 1 : 0);
        EXPECT_FALSE(doc.ValueChanged());
        if (!c.valid) {
            ASSERT_EQ(doc.Messages().size(), count + 1);
            EXPECT_EQ(doc.Messages().last().Kind, 2);
            EXPECT_EQ(doc.Messages().last().MessageText,
                      QStringLiteral("Некорректное значение параметра"));
            EXPECT_EQ(doc.Messages().last().Node, node);
            EXPECT_EQ(doc.Messages().last().ObjectText, doc.Tree().ObjectText(node));
        }
        e->ParameterValue = before;
    }
}

// Limits wider than the data type: a value inside them that the type cannot hold is an error of
// the check as of the write, not "no errors".
TEST_F(DocumentTest, ValueCheckAppliesTheRangeOfTheDataType)
{
    TConfiguratorDocument& doc = open(startDevice(Plain));
    const struct
    {
        const char* name;
        quint8 dataType;
        const char* low;
        const char* high;
        const char* value;
        bool valid;
        // Whether the write encodes it.
        bool fits;
    } cases[] = {
        {"8-bit, in range", 0x05, "-5", "1000", "255", true, true},
        {"16-bit, above the limits", 0x06, "0", "1000", "1001", false, true},
        {"8-bit, inside the limits, above the type", 0x05, "-5", "1000", "300", false, false},
        {"8-bit, inside the limits, below the type", 0x05, "-5", "1000", "-3", false, false},
        {"signed 8-bit, below the type", 0x02, "-1000", "1000", "-129", false, false},
        {"signed 8-bit, at its bottom", 0x02, "-1000", "1000", "-128", true, true},
        {"signed 64-bit, at its bottom", 0x15, "", "", "-9223372036854775808", true, true},
        {"unsigned 64-bit, at its top", 0x1B, "-5", "", "9223372036854775807", true, true},
        {"unsigned 64-bit, negative", 0x1B, "-5", "", "-3", false, false},
    };
    TElement* e = entry(doc, 0x2000);
    const QModelIndex node = doc.FindElementNode(e);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        e->SetDataType(c.dataType);
        e->SetLowLimit(QString::fromUtf8(c.low));
        e->SetHighLimit(QString::fromUtf8(c.high));
        e->ParameterValue = QString::fromUtf8(c.value);
        const int count = int(doc.Messages().size());
        EXPECT_EQ(doc.CheckClick(), c.valid);
        EXPECT_EQ(doc.Tree().Icon(node), c.valid ? 1 : 0);
        ASSERT_EQ(doc.Messages().size(), count + 1);
        if (c.valid) {
            EXPECT_EQ(doc.Messages().last().MessageText,
                      QStringLiteral("Проверка завершена. Ошибок нет"));
        } else {
            EXPECT_EQ(doc.Messages().last().Kind, 2);
            EXPECT_EQ(doc.Messages().last().MessageText,
                      QStringLiteral("Некорректное значение параметра"));
            EXPECT_EQ(doc.Messages().last().Node, node);
        }
        // Nothing the check passes is refused by the write.
        QStringList lines;
        EXPECT_EQ(doc.Transfer().AddWriteRequests(e, lines), c.fits);
    }
}

// A journal line holds its tree node: lines of the same node, logged before and after the
// journal was cleared, and a line about the value column, each lead to what they were logged
// for; once the file is read again, every line of the old tree points nowhere and new lines lead
// to the new tree.
TEST_F(DocumentTest, JournalLinesPointAtTheirNodeUntilTheTreeIsRebuilt)
{
    const QString file = startDevice(Plain);
    TConfiguratorDocument& doc = open(file);
    const auto logError = [&doc] {
        entry(doc, 0x2000)->ParameterValue = QStringLiteral("1001");
        EXPECT_FALSE(doc.CheckAllValues());
        return doc.Messages().last();
    };
    const QModelIndex node = doc.FindElementNode(entry(doc, 0x2000));
    const TJournalEntry first = logError();
    doc.ClearMessages();
    const TJournalEntry second = logError();
    doc.AddMessage(1, node.siblingAtColumn(1), QStringLiteral("Значение"), QString());
    const TJournalEntry valueColumn = doc.Messages().last();
    for (const TJournalEntry* line : {&first, &second})
        EXPECT_EQ(line->Node, node);
    EXPECT_EQ(valueColumn.Node, node.siblingAtColumn(1));

    ASSERT_TRUE(doc.LoadFile(file));
    for (const TJournalEntry* line : {&first, &second, &valueColumn})
        EXPECT_FALSE(line->Node.isValid());
    const TJournalEntry renewed = logError();
    EXPECT_EQ(renewed.Node, doc.FindElementNode(entry(doc, 0x2000)));
    EXPECT_TRUE(renewed.Node.isValid());
}

// A check that finds errors shows the journal panel each time, however it was closed before.
TEST_F(DocumentTest, ACheckWithErrorsShowsTheJournalPanel)
{
    TConfiguratorDocument& doc = open(startDevice(Plain));
    QList<bool> requested;
    QObject::connect(&doc, &TConfiguratorDocument::MessagesPanelRequested,
                     [&requested](bool on) { requested << on; });
    entry(doc, 0x2000)->ParameterValue = QStringLiteral("1001");
    entry(doc, 0x2010, 1)->ParameterValue = QStringLiteral("101");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Closed in the window between the checks, which the document does not hear of.
        requested.clear();
        EXPECT_FALSE(doc.CheckAllValues());
        ASSERT_FALSE(requested.isEmpty());
        EXPECT_TRUE(requested.last());
        EXPECT_TRUE(doc.MessagesPanelVisible());
    }
    // Closed through the document, then checked again.
    doc.ShowMessagesPanel(false);
    requested.clear();
    EXPECT_FALSE(doc.CheckAllValues());
    EXPECT_EQ(requested.value(requested.size() - 1, false), true);
}

// What a device holds after a write, read back into a fresh document, agrees with the file.
TEST_F(DocumentTest, WrittenValuesReadBackAndCompareEqual)
{
    const QString file = startDevice(Plain);
    TConfiguratorDocument& writer = open(file);
    entry(writer, 0x2000)->ParameterValue = QStringLiteral("77");
    entry(writer, 0x2001)->ParameterValue = QStringLiteral("Новая зона");
    entry(writer, 0x2003)->ParameterValue = QStringLiteral("9");
    entry(writer, 0x2010, 2)->ParameterValue = QStringLiteral("42");
    entry(writer, 0x2020, 4)->ParameterValue = QStringLiteral("Выход");
    const int before = int(writer.Messages().size());
    ctrl.ExitCode = 3;
    ASSERT_TRUE(writer.WriteAll());
    EXPECT_EQ(ctrl.ExitCode, 0);
    EXPECT_EQ(messages(writer, before), QStringList{"4 Все параметры записаны успешно | -"});
    EXPECT_EQ(progress.phases, (QList<int>{0, 1}));
    EXPECT_FALSE(progress.Shown());
    EXPECT_FALSE(trace.lines.isEmpty());
    // Read-only values are not written; const ones are.
    EXPECT_EQ(stored(0x2002, 0), QByteArray::fromHex("07"));
    EXPECT_EQ(stored(0x2003, 0), QByteArray::fromHex("09"));
    EXPECT_EQ(stored(0x2010, 3), QByteArray::fromHex("1E"));

    // The writer's values ("77") against the device's ("0x004D") agree.
    ctrl.ExitCode = 3;
    ASSERT_TRUE(writer.CompareWithDevice());
    EXPECT_EQ(ctrl.ExitCode, 0);
    EXPECT_EQ(writer.Messages().last().MessageText,
              QStringLiteral("Все параметры в файле и в приборе совпадают"));
    EXPECT_EQ(progress.phases, (QList<int>{1, 1}));

    TConfiguratorDocument& reader = open(file);
    const int readerBefore = int(reader.Messages().size());
    ctrl.ExitCode = 3;
    ASSERT_TRUE(reader.ReadAll());
    EXPECT_EQ(ctrl.ExitCode, 0);
    EXPECT_EQ(messages(reader, readerBefore),
              QStringList{"4 Все параметры прочитанны успешно | -"});
    EXPECT_EQ(progress.phases, (QList<int>{0, 1, 2}));
    EXPECT_EQ(values(reader), values(writer));
    EXPECT_EQ(entry(reader, 0x2000)->ParameterValue, QStringLiteral("0x004D"));
    ASSERT_TRUE(reader.CompareWithDevice());
    EXPECT_EQ(reader.Messages().last().Kind, 4);
    EXPECT_EQ(ctrl.ExitCode, 0);
}

TEST_F(DocumentTest, CompareNamesTheValueThatDiffers)
{
    TConfiguratorDocument& doc = open(startDevice(Plain));
    ASSERT_TRUE(doc.WriteAll());
    store(0x2010, 2, "63");
    const int before = int(doc.Messages().size());
    ctrl.ExitCode = 3;
    ASSERT_TRUE(doc.CompareWithDevice());
    // Only the value differs: one warning on that entry, the exit code as it was.
    EXPECT_EQ(messages(doc, before), QStringList{"1 Значение в приборе: 99 | Задержка 2"});
    EXPECT_EQ(doc.Messages().last().Node, doc.FindElementNode(entry(doc, 0x2010, 2)));
    EXPECT_EQ(ctrl.ExitCode, 3);
    // The file is untouched by the compare.
    EXPECT_EQ(entry(doc, 0x2010, 2)->ParameterValue, QStringLiteral("20"));
}

// Nothing reaches the device when a value is in error, when the request list cannot be built,
// or when an array to be written holds a value in error.
TEST_F(DocumentTest, WritesWithErrorsSendNothing)
{
    const QString file = startDevice(Plain);
    const struct
    {
        const char* name;
        quint16 index;
        int sub;
        const char* value;
        bool selected; // write the selected object (the array, for a sub-entry)
        quint8 mode;
        const char* message; // the error line besides the check's, or ""
    } cases[] = {
        {"limit, write all", 0x2000, -1, "5000", false, TProcessCtrl::rmInteractive, ""},
        {"limit, batch", 0x2000, -1, "5000", false, TProcessCtrl::rmBatchWrite, ""},
        {"limit, selected", 0x2000, -1, "5000", true, TProcessCtrl::rmInteractive, ""},
        {"array entry", 0x2010, 2, "101", true, TProcessCtrl::rmInteractive, ""},
        {"string too long", 0x2001, -1, "Слишком длинное название", false,
         TProcessCtrl::rmInteractive, "Название"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ctrl.RunMode = c.mode;
        TConfiguratorDocument& doc = open(file);
        entry(doc, c.index, c.sub)->ParameterValue = QString::fromUtf8(c.value);
        if (c.selected)
            focus(doc, c.index);
        prompts.clear();
        ctrl.ExitCode = 0;
        const int sent = frames();
        const int before = int(doc.Messages().size());
        EXPECT_FALSE(c.selected ? doc.WriteSelected() : doc.WriteAll());
        EXPECT_EQ(frames(), sent);
        EXPECT_EQ(ctrl.ExitCode, 2);
        EXPECT_EQ(prompts.texts("error"),
                  c.mode == TProcessCtrl::rmInteractive
                      ? QStringList{Prompts::errorText(QStringLiteral("Данные содержат ошибки"))}
                      : QStringList());
        ASSERT_GT(doc.Messages().size(), before);
        EXPECT_EQ(doc.Messages().last().Kind, 2);
        if (*c.message)
            EXPECT_EQ(doc.Messages().last().ObjectText, QString::fromUtf8(c.message));
        else
            EXPECT_EQ(doc.Messages().last().MessageText,
                      QStringLiteral("Некорректное значение параметра"));
        EXPECT_FALSE(progress.Shown());
    }
}

// A node file cut off inside a section: the entry cut before its type, and the objects listed
// whose sections are gone, have no data type. No write sends anything made up for them.
TEST_F(DocumentTest, NothingIsWrittenForAnEntryWithoutADataType)
{
    const QByteArray whole = testsupport::readFile(startDevice(Plain));
    const qsizetype cut = whole.indexOf("ObjectType", whole.indexOf("[2003]")) + 3;
    const QString file = path("cut.ini");
    ASSERT_TRUE(testsupport::writeFile(file, whole.left(cut)));
    const struct
    {
        const char* name;
        int selected; // the object written alone, or -1 for all
        const char* message;
    } cases[] = {
        {"write all", -1, "2 Параметр 2003 \"Тип\": в файле не задан тип данных | Тип"},
        {"the entry cut before its type", 0x2003,
         "2 Параметр 2003 \"Тип\": в файле не задан тип данных | Тип"},
        {"an object without its section", 0x2010,
         "2 Параметр 2010: в файле не задан тип данных | "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TConfiguratorDocument& doc = open(file);
        ASSERT_EQ(doc.Dictionary().FindIndex(0x2003)->DataType, 0);
        if (c.selected >= 0)
            focus(doc, quint16(c.selected));
        ctrl.ExitCode = 0;
        const int sent = frames();
        EXPECT_FALSE(c.selected >= 0 ? doc.WriteSelected() : doc.WriteAll());
        EXPECT_EQ(frames(), sent);
        EXPECT_EQ(ctrl.ExitCode, 2);
        ASSERT_FALSE(doc.Messages().isEmpty());
        EXPECT_EQ(messages(doc).last(), QString::fromUtf8(c.message));
    }
}

TEST_F(DocumentTest, WriteSelectedSendsOnlyThatParameter)
{
    TConfiguratorDocument& doc = open(startDevice(Plain));
    entry(doc, 0x2000)->ParameterValue = QStringLiteral("300");
    entry(doc, 0x2010, 1)->ParameterValue = QStringLiteral("55");
    focus(doc, 0x2010, 1);
    ASSERT_TRUE(doc.WriteSelected());
    EXPECT_EQ(stored(0x2010, 1), QByteArray::fromHex("37"));
    EXPECT_EQ(stored(0x2000, 0), QByteArray::fromHex("0032"));
    EXPECT_EQ(doc.Messages().last().MessageText, QStringLiteral("Параметр записан успешно"));
    EXPECT_EQ(doc.Messages().last().ObjectText, QStringLiteral("Задержка 1"));
    EXPECT_EQ(doc.Messages().last().Node, doc.FocusedNode());

    // A read-only parameter: the box, nothing sent, the exit code left alone.
    focus(doc, 0x2002);
    ctrl.ExitCode = 3;
    const int sent = frames();
    prompts.clear();
    EXPECT_TRUE(doc.WriteSelected());
    EXPECT_EQ(frames(), sent);
    EXPECT_EQ(prompts.texts("error"), QStringList{Prompts::errorText(QStringLiteral(
                                          "Данный параметр доступен только для чтения"))});
    EXPECT_EQ(ctrl.ExitCode, 3);
}

TEST_F(DocumentTest, ReadSelectedTakesTheAnswerOfThatEntry)
{
    TConfiguratorDocument& doc = open(startDevice(Plain));
    store(0x2020, 4, QByteArray("Dver").toHex() + "00");
    store(0x2020, 2, "00000E10");
    focus(doc, 0x2020);
    ASSERT_TRUE(doc.ReadSelected());
    // The record's entries are found by their sub-index (2 and 4 at positions 1 and 2).
    EXPECT_EQ(entry(doc, 0x2020, 4)->ParameterValue, QStringLiteral("Dver"));
    EXPECT_EQ(entry(doc, 0x2020, 2)->ParameterValue, QStringLiteral("0x00000E10"));
    EXPECT_EQ(doc.Messages().last().MessageText, QStringLiteral("Параметр прочитан успешно"));
    EXPECT_EQ(doc.Messages().last().ObjectText, QStringLiteral("Вход"));

    store(0x2000, 0, "0123");
    focus(doc, 0x2000);
    doc.ReadCurrentClick();
    EXPECT_EQ(entry(doc, 0x2000)->ParameterValue, QStringLiteral("0x0123"));
    EXPECT_TRUE(doc.Modified());
    // 291 lies within 0 to 1000.
    EXPECT_EQ(doc.Tree().Icon(doc.FocusedNode()), 1);
}

// A run that does not go through: the operation's line, its exit code, and the file unchanged.
TEST_F(DocumentTest, FailedAndCancelledRuns)
{
    const QString file = startDevice(Plain);
    enum Op
    {
        Read,
        Write,
        Compare
    };
    const struct
    {
        Op op;
        bool silent; // else cancelled after two lines
        const char* line;
        int code;
    } cases[] = {
        {Read, true, "2 Ошибка чтения параметров | -", 4},
        {Write, true, "2 Ошибка записи параметров | -", 4},
        {Compare, true, "2 Ошибка сравнения параметров | -", 4},
        {Read, false, "1 Операция чтения отменена пользователем | -", 1},
        {Write, false, "1 Операция записи отменена пользователем | -", 1},
        {Compare, false, "1 Операция сравнения отменена пользователем | -", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // A failed run leaves its port open.
        documents.clear();
        TConfiguratorDocument& doc = open(file);
        store(0x2000, 0, "0100");
        if (c.silent) {
            // No device answers at node 9; the link gives up after one short wait.
            doc.Transfer().Node = 9;
            doc.Transfer().Connection()->SetAttempts(1);
            doc.Transfer().Connection()->SetAnswerTime(100);
        }
        progress.cancelAfter = c.silent ? 0 : 2;
        prompts.clear();
        ctrl.ExitCode = 0;
        const int before = int(doc.Messages().size());
        const bool ok = c.op == Read    ? doc.ReadAll()
                        : c.op == Write ? doc.WriteAll()
                                        : doc.CompareWithDevice();
        progress.cancelAfter = 0;
        EXPECT_FALSE(ok);
        EXPECT_EQ(messages(doc, before), QStringList{QString::fromUtf8(c.line)});
        EXPECT_EQ(ctrl.ExitCode, c.code);
        EXPECT_EQ(prompts.texts("error"),
                  c.silent ? QStringList{Prompts::errorText(QStringLiteral("Прибор не отвечает"))}
                           : QStringList());
        EXPECT_EQ(entry(doc, 0x2000)->ParameterValue, QStringLiteral("50"));
        EXPECT_FALSE(progress.Shown());
    }
}

TEST_F(DocumentTest, PortThatCannotBeOpenedFailsTheOperation)
{
    TConfiguratorDocument& doc = open(startDevice(Plain));
    doc.Port().setDeviceName(path(QStringLiteral("нет такого порта")));
    ctrl.RunMode = TProcessCtrl::rmBatchRead;
    EXPECT_FALSE(doc.ReadAll());
    EXPECT_EQ(ctrl.ExitCode, 4);
    EXPECT_EQ(doc.Messages().last().MessageText, QStringLiteral("Ошибка чтения параметров"));
    EXPECT_TRUE(prompts.records.isEmpty());
}

// Answers are decoded into the entry they name; anything else is a decoding error on the node
// it concerns, and the other answers are still taken.
TEST_F(DocumentTest, DecodingAnswers)
{
    TConfiguratorDocument& doc = open(startDevice(Plain));
    const QString prefix = QStringLiteral("01010203");
    const struct
    {
        const char* answer; // after the prefix
        bool ok;
        const char* message; // "" for none
    } cases[] = {
        {"20000002004D", true, ""},
        {"2020020400000E10", true, ""},
        {"20200405446F6F7200", true, ""},
        {"20100101FF", true, ""},
        // A sub-entry the record does not have.
        {"2020030105", false, "2 Ошибка декодирования параметра | Вход"},
        // Fewer data than the length announces.
        {"2000000200", false, "2 Ошибка декодирования параметра | Порог"},
        // An integer without data.
        {"20100200", false, "2 Ошибка декодирования параметра | Задержки \\ Задержка 2"},
        // An object the data sheet does not have, and a line too short to read: no line.
        {"3000000101", false, ""},
        {"2000", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        const int before = int(doc.Messages().size());
        EXPECT_EQ(doc.DecodeReply(doc.Dictionary(), prefix + c.answer), c.ok);
        EXPECT_EQ(messages(doc, before),
                  *c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList());
    }
    EXPECT_EQ(entry(doc, 0x2000)->ParameterValue, QStringLiteral("0x004D"));
    EXPECT_EQ(entry(doc, 0x2020, 2)->ParameterValue, QStringLiteral("0x00000E10"));
    EXPECT_EQ(entry(doc, 0x2020, 4)->ParameterValue, QStringLiteral("Door"));
    EXPECT_EQ(entry(doc, 0x2010, 1)->ParameterValue, QStringLiteral("0xFF"));
    EXPECT_EQ(doc.Messages().last().Node, doc.FindElementNode(entry(doc, 0x2010, 2)));

    // Every answer is decoded, also after one failed.
    EXPECT_FALSE(
        doc.DecodeReplies(doc.Dictionary(), {prefix + "2020030105", prefix + "2000000200FF"}));
    EXPECT_EQ(entry(doc, 0x2000)->ParameterValue, QStringLiteral("0x00FF"));
}

// An answer that ends before the data its length announces (the emulator's "Cut" fault: the
// last byte left out) is a decoding error on its parameter, never a shorter value; the other
// answers of the read are still taken.
TEST_F(DocumentTest, AnAnswerCutShortIsADecodingErrorOfItsParameter)
{
    TConfiguratorDocument& doc = open(startDevice(Plain));
    store(0x2000, 0, "0123");
    store(0x2020, 2, "00000E11");
    sim.with([](devsim::Simulator& s) { s.device(Device)->faults().cut.insert(0x2000u << 8); });
    ctrl.ExitCode = 0;
    const int before = int(doc.Messages().size());
    EXPECT_FALSE(doc.ReadAll());
    EXPECT_EQ(ctrl.ExitCode, 5);
    EXPECT_EQ(messages(doc, before),
              QStringList{QStringLiteral("2 Ошибка декодирования параметра | Порог")});
    EXPECT_EQ(entry(doc, 0x2000)->ParameterValue, QStringLiteral("50"));
    EXPECT_EQ(entry(doc, 0x2020, 2)->ParameterValue, QStringLiteral("0x00000E11"));
}

// --- With formulas and the argument table (the basic catalogue) --------------------------------

class FormulaDocumentTest : public DocumentTest
{
protected:
    // Slot texts and reference counts of the table.
    static QStringList table(const TConfiguratorDocument& doc)
    {
        QStringList r;
        const TArgTable& t = *doc.Dictionary().ArgTable;
        for (int s = 0; s < t.SlotCount; ++s)
            r << QStringLiteral("%1:%2").arg(t.GetArgument(s).Text).arg(t.GetArgument(s).RefCount);
        return r;
    }
};

TEST_F(FormulaDocumentTest, DataSheetWrittenAndReadBackAgrees)
{
    const QString file = startDevice(WithFormulas);
    TConfiguratorDocument& writer = open(file, true);
    EXPECT_EQ(entry(writer, 0x2201)->ParameterValue, QStringLiteral("X.a > 5"));
    entry(writer, 0x2000)->ParameterValue = QStringLiteral("123");
    ASSERT_TRUE(writer.WriteAll());
    EXPECT_EQ(ctrl.ExitCode, 0);
    // The table up to and including its first free slot.
    EXPECT_EQ(stored(0x2100, 5), QByteArray(4, '\0'));
    // "X.a > 5" fills both pieces of its formula: the end mark is the last word of the last.
    EXPECT_EQ(stored(0x2201, 2), QByteArray::fromHex("003EFFFF"));

    TConfiguratorDocument& reader = open(file, true);
    entry(reader, 0x2200)->ParameterValue = QStringLiteral("Истина");
    ASSERT_TRUE(reader.ReadAll());
    EXPECT_EQ(ctrl.ExitCode, 0);
    EXPECT_EQ(values(reader), values(writer));
    EXPECT_EQ(entry(reader, 0x2200)->FormulaCode, entry(writer, 0x2200)->FormulaCode);
    EXPECT_EQ(entry(reader, 0x2201)->FormulaCode, entry(writer, 0x2201)->FormulaCode);
    EXPECT_EQ(table(reader), table(writer));
    ASSERT_TRUE(reader.CompareWithDevice());
    EXPECT_EQ(reader.Messages().last().MessageText,
              QStringLiteral("Все параметры в файле и в приборе совпадают"));
    EXPECT_EQ(ctrl.ExitCode, 0);

    // Reading one integer leaves the table as it is.
    focus(reader, 0x2000);
    const QStringList before = table(reader);
    ASSERT_TRUE(reader.ReadSelected());
    EXPECT_EQ(table(reader), before);
    // Reading the table alone gives it counts from the formulas' codes.
    focus(reader, 0x2100);
    reader.Dictionary().ArgTable->Reset();
    ASSERT_TRUE(reader.ReadSelected());
    EXPECT_EQ(table(reader), before);
    // Reading one formula reads the table and every formula.
    entry(reader, 0x2201)->ParameterValue = QStringLiteral("changed");
    focus(reader, 0x2200);
    ASSERT_TRUE(reader.ReadSelected());
    EXPECT_EQ(entry(reader, 0x2201)->ParameterValue, QStringLiteral("X.a > 5"));
    EXPECT_EQ(table(reader), before);
}

TEST_F(FormulaDocumentTest, CompareFindsADifferentTable)
{
    TConfiguratorDocument& doc = open(startDevice(WithFormulas), true);
    ASSERT_TRUE(doc.WriteAll());
    // The emulator's trial values are no part of the table on the device.
    doc.Dictionary().ArgTable->SetValue(0, 1);
    ASSERT_TRUE(doc.CompareWithDevice());
    EXPECT_EQ(doc.Messages().last().Kind, 4);

    store(0x2100, 4, "00000006");
    const int before = int(doc.Messages().size());
    ctrl.ExitCode = 0;
    ASSERT_TRUE(doc.CompareWithDevice());
    EXPECT_EQ(ctrl.ExitCode, 7);
    ASSERT_GT(doc.Messages().size(), before);
    EXPECT_EQ(messages(doc, before).first(),
              QStringLiteral("1 Таблицы аргументов в файле и приборе различаются | -"));
    // The formula that reads the slot now decodes to another text.
    EXPECT_EQ(messages(doc, before).last(),
              QStringLiteral("1 Значение в приборе: X.a > 6 | Формула 2"));
}

TEST_F(FormulaDocumentTest, FormulaThatCannotBeDecodedIsADecodingError)
{
    const QString file = startDevice(WithFormulas);
    TConfiguratorDocument& writer = open(file, true);
    ASSERT_TRUE(writer.WriteAll());
    store(0x2200, 1, "0041FFFF");
    store(0x2000, 0, "0100");

    TConfiguratorDocument& reader = open(file, true);
    const int before = int(reader.Messages().size());
    ctrl.ExitCode = 0;
    EXPECT_FALSE(reader.ReadAll());
    EXPECT_EQ(ctrl.ExitCode, 5);
    EXPECT_EQ(messages(reader, before),
              QStringList{QStringLiteral("2 Ошибка декодирования формулы | Формула 1")});
    EXPECT_EQ(reader.Messages().last().Node, reader.FindElementNode(entry(reader, 0x2200)));
    // The other answers were taken.
    EXPECT_EQ(entry(reader, 0x2000)->ParameterValue, QStringLiteral("0x0100"));
    EXPECT_EQ(entry(reader, 0x2201)->ParameterValue, QStringLiteral("X.a > 5"));

    ctrl.ExitCode = 0;
    EXPECT_FALSE(reader.CompareWithDevice());
    EXPECT_EQ(ctrl.ExitCode, 5);
}

TEST_F(FormulaDocumentTest, TheLastPieceEndsTheFormulaAtItsFirstWord)
{
    TConfiguratorDocument& doc = open(startDevice(WithFormulas), true);
    const QList<int> compiled = entry(doc, 0x2201)->FormulaCode;
    ASSERT_EQ(compiled.size(), 4);
    auto piece = [&](int p, int first, int second) {
        return QStringLiteral("010102032201") + NumberText::toHex(quint64(p), 2) +
               QStringLiteral("04") + NumberText::toHex(quint64(compiled[first]), 4) +
               NumberText::toHex(quint64(compiled[second]), 4);
    };

    // Both pieces, the end mark in the last word of the last.
    for (int s = 0; s < doc.Dictionary().ArgTable->SlotCount; ++s)
        doc.Dictionary().ArgTable->SetRefCount(s, 0);
    entry(doc, 0x2200)->FormulaCode.clear();
    entry(doc, 0x2201)->ParameterValue.clear();
    ASSERT_TRUE(doc.DecodeReply(doc.Dictionary(), piece(1, 0, 1)));
    ASSERT_TRUE(doc.DecodeReply(doc.Dictionary(), piece(2, 2, 3)));
    EXPECT_EQ(entry(doc, 0x2201)->FormulaCode, compiled);
    EXPECT_EQ(entry(doc, 0x2201)->ParameterValue, QStringLiteral("X.a > 5"));
    EXPECT_FALSE(entry(doc, 0x2201)->Loaded);
    EXPECT_EQ(doc.Dictionary().ArgTable->GetArgument(compiled[0] & 0xFF).RefCount, 1);
    EXPECT_EQ(doc.Dictionary().ArgTable->GetArgument(compiled[1] & 0xFF).RefCount, 1);

    // A last piece whose second word is no end mark: collecting stops at its first word, the
    // second is neither taken nor counted, and the code, closed with the end mark, is the
    // compiled one.
    const int before = int(doc.Messages().size());
    auto pieceOf = [&](int p, int first, int second) {
        return QStringLiteral("010102032201") + NumberText::toHex(quint64(p), 2) +
               QStringLiteral("04") + NumberText::toHex(quint64(first), 4) +
               NumberText::toHex(quint64(second), 4);
    };
    for (const int second : {compiled[0], 0, int(Formula::OpNot)}) {
        SCOPED_TRACE(second);
        for (int s = 0; s < doc.Dictionary().ArgTable->SlotCount; ++s)
            doc.Dictionary().ArgTable->SetRefCount(s, 0);
        entry(doc, 0x2201)->ParameterValue = QStringLiteral("старый текст");
        ASSERT_TRUE(doc.DecodeReply(doc.Dictionary(), piece(1, 0, 1)));
        EXPECT_TRUE(doc.DecodeReply(doc.Dictionary(), pieceOf(2, compiled[2], second)));
        EXPECT_FALSE(entry(doc, 0x2201)->Loaded);
        EXPECT_EQ(entry(doc, 0x2201)->FormulaCode, compiled);
        EXPECT_EQ(entry(doc, 0x2201)->ParameterValue, QStringLiteral("X.a > 5"));
        EXPECT_EQ(doc.Dictionary().ArgTable->GetArgument(compiled[0] & 0xFF).RefCount, 1);
    }
    // An operand as the first word of the last piece is taken and counted.
    ASSERT_TRUE(doc.DecodeReply(doc.Dictionary(), pieceOf(1, compiled[0], compiled[1])));
    EXPECT_FALSE(doc.DecodeReply(doc.Dictionary(), pieceOf(2, compiled[0], compiled[2])));
    EXPECT_EQ(entry(doc, 0x2201)->FormulaCode,
              (QList<int>{compiled[0], compiled[1], compiled[0], Formula::EndOfCode}));
    EXPECT_EQ(doc.Dictionary().ArgTable->GetArgument(compiled[0] & 0xFF).RefCount, 3);
    EXPECT_EQ(messages(doc, before),
              QStringList{QStringLiteral("2 Ошибка декодирования формулы | Формула 2")});
    // A piece behind the end is ignored.
    EXPECT_TRUE(doc.DecodeReply(doc.Dictionary(), piece(3, 0, 1)));
    EXPECT_EQ(entry(doc, 0x2201)->FormulaCode.size(), 4);

    // Pieces answered without data never finish the formula: the read as a whole fails, and
    // the old text is not passed off as the device's.
    const int beforeEmpty = int(doc.Messages().size());
    EXPECT_FALSE(doc.DecodeReplies(doc.Dictionary(), {QStringLiteral("01010203220101") + "00",
                                                      QStringLiteral("01010203220102") + "00"}));
    EXPECT_FALSE(entry(doc, 0x2201)->Loaded);
    EXPECT_EQ(messages(doc, beforeEmpty),
              QStringList{QStringLiteral("2 Ошибка декодирования формулы | Формула 2")});

    // A formula larger than the pieces a read asks for ends with the last piece asked.
    entry(doc, 0x2201)->Size = 300;
    for (int p = 1; p < 254; ++p)
        ASSERT_TRUE(doc.DecodeReply(doc.Dictionary(), piece(p, 0, 1)));
    EXPECT_TRUE(entry(doc, 0x2201)->Loaded);
    EXPECT_FALSE(doc.DecodeReply(doc.Dictionary(), piece(254, 0, 1)));
    EXPECT_FALSE(entry(doc, 0x2201)->Loaded);
    EXPECT_EQ(entry(doc, 0x2201)->FormulaCode.size(), 508);
}

TEST_F(FormulaDocumentTest, AFormulaReadEndsAtTheFirstWordOfItsLastPiece)
{
    const QString file = startDevice(WithFormulas);
    TConfiguratorDocument& writer = open(file, true);
    ASSERT_TRUE(writer.WriteAll());
    const QList<int> compiled = entry(writer, 0x2201)->FormulaCode; // X.a, 5, >, end
    ASSERT_EQ(compiled.size(), 4);
    const QByteArray xa = NumberText::toHex(quint64(compiled[0]), 4).toLatin1();
    const QByteArray five = NumberText::toHex(quint64(compiled[1]), 4).toLatin1();
    const struct
    {
        const char* what;
        QByteArray piece1;
        QByteArray piece2;
        const char* text; // nullptr when the read fails
    } cases[] = {
        {"both pieces full, with the end mark", xa + five, "003EFFFF", "X.a > 5"},
        {"a filler word behind the last piece's first", xa + five, "003E0000", "X.a > 5"},
        {"an operator word behind the last piece's first", xa + five, "003E007E", "X.a > 5"},
        {"words that make no formula", xa + five, xa + "003E", nullptr},
        {"the last piece answered without data", xa + five, "", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        store(0x2201, 1, c.piece1);
        store(0x2201, 2, c.piece2);
        TConfiguratorDocument& reader = open(file, true);
        entry(reader, 0x2201)->ParameterValue = QStringLiteral("старый текст");
        const int before = int(reader.Messages().size());
        ctrl.ExitCode = 0;
        EXPECT_EQ(reader.ReadAll(), c.text != nullptr);
        if (c.text) {
            EXPECT_EQ(ctrl.ExitCode, 0);
            EXPECT_EQ(entry(reader, 0x2201)->ParameterValue, QString::fromUtf8(c.text));
            EXPECT_TRUE(messages(reader, before).filter(QStringLiteral("Ошибка")).isEmpty());
        } else {
            EXPECT_EQ(ctrl.ExitCode, 5);
            EXPECT_EQ(messages(reader, before).filter(QStringLiteral("Ошибка")),
                      QStringList{QStringLiteral("2 Ошибка декодирования формулы | Формула 2")});
        }
    }
}

TEST_F(FormulaDocumentTest, WriteSelectedFormulaRefusesWhenAnotherDoesNotCompile)
{
    TConfiguratorDocument& doc = open(startDevice(WithFormulas), true);
    TElement* other = entry(doc, 0x2200);
    other->ParameterValue = QStringLiteral("Y.b Z.c");
    other->Loaded = true;
    focus(doc, 0x2201);
    const int sent = frames();
    ctrl.ExitCode = 0;
    EXPECT_FALSE(doc.WriteSelected());
    EXPECT_EQ(frames(), sent);
    EXPECT_EQ(ctrl.ExitCode, 2);
    EXPECT_EQ(prompts.texts("error"),
              QStringList{Prompts::errorText(QStringLiteral("Данные содержат ошибки"))});
    EXPECT_EQ(doc.Messages().last().MessageText, QStringLiteral("Синтаксическая ошибка в формуле"));
    EXPECT_EQ(doc.Messages().last().Node, doc.FindElementNode(other));

    // The formula that failed keeps no code naming slots of the rebuilt table: once it
    // compiles, it takes no slot from the formula that compiled without it.
    const QList<int> code = entry(doc, 0x2201)->FormulaCode;
    const TArgTable& t = *doc.Dictionary().ArgTable;
    const QString first = t.GetArgument(code[0] & 0xFF).Text;
    other->ParameterValue = QStringLiteral("Z.c");
    other->Loaded = true;
    EXPECT_TRUE(doc.CheckAllValues());
    EXPECT_EQ(t.GetArgument(code[0] & 0xFF).Text, first);
    EXPECT_EQ(t.GetArgument(code[0] & 0xFF).RefCount, 1);
    EXPECT_EQ(entry(doc, 0x2201)->ParameterValue, QStringLiteral("X.a > 5"));
    ASSERT_TRUE(doc.WriteSelected());
    ASSERT_TRUE(doc.CompareWithDevice());
    EXPECT_EQ(doc.Messages().last().Kind, 4);
}

// A write of every value (a batch write's, without a window) compiles every formula, then checks
// every value: a formula that does not compile is met by both and said once; nothing is sent.
TEST_F(FormulaDocumentTest, AWriteOfEveryValueSaysAFormulaThatDoesNotCompileOnce)
{
    TConfiguratorDocument& doc = open(startDevice(WithFormulas), true);
    TElement* other = entry(doc, 0x2200);
    other->ParameterValue = QStringLiteral("Y.b Z.c");
    other->Loaded = true;
    const int sent = frames();
    const qsizetype before = doc.Messages().size();
    EXPECT_FALSE(doc.WriteAll());
    EXPECT_EQ(frames(), sent);
    QStringList errors;
    for (qsizetype i = before; i < doc.Messages().size(); ++i)
        if (doc.Messages()[i].Kind == 2)
            errors << doc.Messages()[i].MessageText;
    EXPECT_EQ(errors, QStringList{QStringLiteral("Синтаксическая ошибка в формуле")});
    EXPECT_EQ(ctrl.ExitCode, 2);
    // The next write says it again: once for each command.
    const qsizetype again = doc.Messages().size();
    EXPECT_FALSE(doc.WriteAll());
    EXPECT_EQ(doc.Messages().size() - again, 1);
}

// The save after a batch read takes the values as the device gave them, without a check; what the
// code page cannot hold is written as "?" and said in the journal, and a file that cannot be
// written is an error with exit code 4, so the designer hears that the values read are lost.
TEST_F(DocumentTest, TheSaveAfterABatchReadSaysWhatItCouldNotWrite)
{
    const QString file = startDevice(Plain);
    TConfiguratorDocument& doc = open(file);
    ctrl.RunMode = TProcessCtrl::rmBatchRead;
    // A value out of its limits is saved all the same: it is the device's.
    entry(doc, 0x2010, 1)->ParameterValue = QStringLiteral("200");
    entry(doc, 0x2020, 4)->ParameterValue = QStringLiteral("Door ☃");
    ctrl.ExitCode = 0;
    int before = int(doc.Messages().size());
    ASSERT_TRUE(doc.SaveValuesRead());
    EXPECT_EQ(messages(doc, before),
              QStringList{"1 Символов без кодировки 1251 записано как \"?\": 1 | " + file});
    EXPECT_EQ(ctrl.ExitCode, 0);
    TDictionary saved;
    ASSERT_TRUE(saved.LoadFromFile(file));
    EXPECT_EQ(TDataTransfer::FindSub(*saved.FindIndex(0x2020), 4)->ParameterValue,
              QStringLiteral("Door ?"));
    EXPECT_EQ(TDataTransfer::FindSub(*saved.FindIndex(0x2010), 1)->ParameterValue,
              QStringLiteral("200"));

    // A folder in the file's place: nothing can be written there.
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QDir().mkpath(file));
    before = int(doc.Messages().size());
    EXPECT_FALSE(doc.SaveValuesRead());
    EXPECT_EQ(ctrl.ExitCode, 4);
    ASSERT_EQ(doc.Messages().size(), before + 1);
    EXPECT_EQ(doc.Messages().last().Kind, 2);
    EXPECT_EQ(doc.Messages().last().ObjectText, file);
    EXPECT_TRUE(prompts.texts("error").isEmpty());
}

TEST_F(DocumentTest, SavingChecksFirstAndNeverWritesOverAFileItCouldNotRead)
{
    const QString file = startDevice(Plain);
    auto bytes = [](const QString& name) {
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("missing");
    };
    const QByteArray original = bytes(file);
    TConfiguratorDocument& doc = open(file);

    // A value in error: nothing is written.
    entry(doc, 0x2010, 1)->ParameterValue = QStringLiteral("200");
    EXPECT_FALSE(doc.SaveFile());
    EXPECT_FALSE(doc.LastSaveOk());
    EXPECT_EQ(ctrl.ExitCode, 2);
    EXPECT_EQ(prompts.texts("error"),
              QStringList{Prompts::errorText(QStringLiteral("Данные содержат ошибки"))});
    EXPECT_EQ(bytes(file), original);

    entry(doc, 0x2010, 1)->ParameterValue = QStringLiteral("99");
    doc.SetModified(true);
    ASSERT_TRUE(doc.SaveFile());
    EXPECT_TRUE(doc.LastSaveOk());
    EXPECT_FALSE(doc.Modified());
    EXPECT_EQ(messages(doc).last(), "0 Сохранение файла | " + file);
    TConfiguratorDocument& again = open(file);
    EXPECT_EQ(entry(again, 0x2010, 1)->ParameterValue, QStringLiteral("99"));

    // In dialog mode a save says so without the file's name.
    ctrl.DialogMode = true;
    ASSERT_TRUE(again.SaveFile());
    EXPECT_EQ(messages(again).last(), QStringLiteral("0 Сохранение данных | -"));
    ctrl.DialogMode = false;

    // A file that is missing leaves an empty data sheet, whatever was open before.
    again.LoadFile(path(QStringLiteral("нет такого файла.ini")));
    EXPECT_EQ(again.Dictionary().Count(), 0);
    EXPECT_EQ(again.Tree().rowCount(again.Tree().Root()), 0);
    EXPECT_EQ(messages(again).last(),
              "0 Открытие файла | " + path(QStringLiteral("нет такого файла.ini")));

    // A file that cannot be read is said so, and is not replaced by the empty data sheet.
    const QString broken = path(QStringLiteral("испорченный.ini"));
    ASSERT_TRUE(
        QFile::copy(testsupport::dataFile(QStringLiteral("datasheet-bad-datatype.ini")), broken));
    const QByteArray brokenBytes = bytes(broken);
    again.LoadFile(broken);
    EXPECT_EQ(again.Dictionary().Count(), 0);
    EXPECT_EQ(again.Messages().last().Kind, 2);
    EXPECT_EQ(again.Messages().last().ObjectText, broken);
    EXPECT_FALSE(again.SaveFile());
    EXPECT_EQ(bytes(broken), brokenBytes);
    // Saved under another name, it is the user's choice.
    ASSERT_TRUE(again.SaveFileAs(path(QStringLiteral("новый.ini"))));
    EXPECT_EQ(again.FileName(), path(QStringLiteral("новый.ini")));
}

// The formulas' codes name the table's slots: writing the table writes the formulas with it, so
// the device never holds a formula whose slots now hold other arguments.
TEST_F(FormulaDocumentTest, WritingTheTableWritesTheFormulasWithIt)
{
    TConfiguratorDocument& doc = open(startDevice(WithFormulas), true);
    ASSERT_TRUE(doc.WriteAll());
    // An edited formula takes other slots than the device's copy of it names.
    TElement* second = entry(doc, 0x2201);
    second->ParameterValue = QStringLiteral("Z.c");
    second->Loaded = true;
    ASSERT_TRUE(doc.CheckAllValues());
    focus(doc, 0x2100);
    ASSERT_TRUE(doc.WriteSelected());
    EXPECT_EQ(doc.Messages().last().MessageText, QStringLiteral("Параметр записан успешно"));
    ASSERT_TRUE(doc.CompareWithDevice());
    EXPECT_EQ(doc.Messages().last().MessageText,
              QStringLiteral("Все параметры в файле и в приборе совпадают"));
}

TEST_F(DocumentTest, ReadingAllMarksDeviceValuesOutsideTheirLimits)
{
    TConfiguratorDocument& doc = open(startDevice(Plain));
    int refreshed = 0;
    QObject::connect(&doc, &TConfiguratorDocument::FramesOutdated, [&refreshed] { ++refreshed; });
    store(0x2010, 1, "C8");
    doc.ReadVisibleClick();
    EXPECT_EQ(ctrl.ExitCode, 0);
    EXPECT_EQ(refreshed, 1);
    EXPECT_TRUE(doc.Modified());
    const QModelIndex node = doc.FindElementNode(entry(doc, 0x2010, 1));
    EXPECT_EQ(doc.Tree().Icon(node), 0);
    EXPECT_EQ(messages(doc).last(),
              QStringLiteral("2 Некорректное значение параметра | Задержки: \\ Задержка 1"));
    EXPECT_EQ(doc.Messages().last().Node, node);
}

// A line that fails after others went through: the device holds part of the data, and the
// operation says that it failed.
TEST_F(DocumentTest, WriteThatFailsPartWayIsAFailure)
{
    TConfiguratorDocument& doc = open(startDevice(Plain));
    TIndex* unknown = doc.Dictionary().AddIndex(0x2030, TIndex::ManufacturerObjects);
    unknown->ObjectType = 7;
    unknown->SetDataType(0x05);
    unknown->SetLowLimit(QString());
    unknown->SetHighLimit(QString());
    unknown->AccessType = 3;
    unknown->ParameterName = QStringLiteral("Нет в приборе");
    unknown->ParameterValue = QStringLiteral("1");
    doc.BuildDictionaryTree();
    entry(doc, 0x2000)->ParameterValue = QStringLiteral("600");
    doc.Transfer().Connection()->SetAttempts(1);
    doc.Transfer().Connection()->SetAnswerTime(100);
    EXPECT_FALSE(doc.WriteAll());
    EXPECT_EQ(stored(0x2000, 0), QByteArray::fromHex("0258"));
    EXPECT_EQ(ctrl.ExitCode, 4);
    EXPECT_EQ(messages(doc).last(), QStringLiteral("2 Ошибка записи параметров | -"));
}
