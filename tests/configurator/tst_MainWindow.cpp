// The configurator's interactive window driven as a user drives it: through its menus, tool
// buttons and keys, finding its parts by their object names; the device commands against the
// emulator on a pseudo-terminal.
//
// With the environment variable NODI_SCREENSHOTS naming a folder, the frame tests leave a picture
// of the window for each kind of frame there.

// Before the catalogue fixtures, whose "using namespace nodiconf" would make the terminal's form
// namespace ambiguous.
#include "untTerminal.h"

#include "CatalogFixtures.h"
#include "ConfiguratorDocument.h"
#include "DevSim.h"
#include "IniFile.h"
#include "ParameterMemory.h"
#include "Prompts.h"
#include "TMultiGrid.h"
#include "TestSupport.h"
#include "untDataTransfer.h"
#include "untIndex.h"
#include "untMain.h"
#include "untMsgsList.h"
#include "untProcessCtrl.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace nodiconf;

namespace {

const QString windowFile = QStringLiteral("datasheet-window.ini");

QString iniValue(const QString& file, const QString& section, const QString& key)
{
    IniFile ini;
    ini.load(file);
    return ini.readString(section, key, QString());
}

void setIniValue(const QString& file, const QString& section, const QString& key,
                 const QString& value)
{
    IniFile ini;
    ini.load(file);
    ini.writeString(section, key, value);
    ASSERT_TRUE(ini.updateFile());
}

class MainWindowFramesTest : public testsupport::TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        file = path(QStringLiteral("узел 7.ini"));
        ASSERT_TRUE(QFile::copy(testsupport::dataFile(windowFile), file));
        QFile(file).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        base = path(QStringLiteral("Args.mdb"));
        ASSERT_TRUE(
            catalogfixtures::writeSqlite(base, QStringLiteral("CREATE TABLE Root(ID INTEGER);")));
        qputenv("NODI_TEST_NO_SYSTEM_PORTS", "1");
        qputenv("NODI_PORTS", path("line").toLocal8Bit());
    }
    void TearDown() override
    {
        frm.reset();
        sim.stop();
        qunsetenv("NODI_PORTS");
        qunsetenv("NODI_TEST_NO_SYSTEM_PORTS");
    }

    // Starts the window on the node file as a user starts it, with more words when given.
    void start(const QStringList& more = {})
    {
        frm = std::make_unique<TfrmMain>(&ctrl);
        QStringList words{QStringLiteral("-argsbase"), base, QStringLiteral("-open"), file};
        words += more;
        ASSERT_TRUE(frm->FormCreate(words));
        frm->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frm.get()));
        doc = frm->Document();
        tree = child<QTreeView>("vtvDictionary");
    }

    // The emulator plays the node (controller 1, bus 2, node 3) from a copy of the file whose
    // values the test may change first.
    void startDevice(const std::function<void(const QString&)>& change = {})
    {
        const QString device = path(QStringLiteral("device.ini"));
        QFile::remove(device);
        ASSERT_TRUE(QFile::copy(file, device));
        QFile(device).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        if (change)
            change(device);
        QString error;
        ASSERT_TRUE(sim.openPty(&error)) << error.toStdString();
        const bool loaded = sim.with([&](devsim::Simulator& s) {
            return devsim::loadParameters(s.addDevice(devsim::Address{1, 2, 3}), device, &error);
        });
        ASSERT_TRUE(loaded) << error.toStdString();
        ASSERT_TRUE(sim.start(&error)) << error.toStdString();
        qputenv("NODI_PORTS", sim.path().toLocal8Bit());
    }
    QStringList deviceWords() const
    {
        return {QStringLiteral("-ctrlr"), QStringLiteral("1"),
                QStringLiteral("-bus"),   QStringLiteral("2"),
                QStringLiteral("-node"),  QStringLiteral("3"),
                QStringLiteral("-port"),  sim.path()};
    }

    template <typename T> T* child(const char* name)
    {
        return testsupport::findChild<T>(frm.get(), QLatin1String(name));
    }
    QAction* command(const char* name) { return child<QAction>(name); }
    QLineEdit* valueEdit() { return child<QLineEdit>("edtParameterValue"); }
    bool shown(const char* name) { return !child<QWidget>(name)->isHidden(); }

    // The tree node of an object (and of one of its sub-entries).
    QModelIndex node(quint16 index, int subPosition = -1)
    {
        TIndex* object = doc->Dictionary().FindIndex(index);
        if (!object)
            return {};
        const TElement* e = subPosition < 0 ? static_cast<TElement*>(object)
                                            : static_cast<TElement*>(object->GetSub(subPosition));
        return doc->FindElementNode(e);
    }
    // Clicks a node in the tree, as the user does.
    void focus(const QModelIndex& n)
    {
        ASSERT_TRUE(n.isValid());
        tree->scrollTo(n);
        const QRect r = tree->visualRect(n);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, r.center());
        ASSERT_EQ(doc->FocusedNode(), n);
    }
    // Types a value in the value editor and presses Enter.
    void typeValue(const QString& text)
    {
        QLineEdit* edit = valueEdit();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    QString lastMessage() const
    {
        return doc->Messages().isEmpty() ? QString() : doc->Messages().last().MessageText;
    }
    QStringList messagesFrom(int first) const
    {
        QStringList texts;
        for (int i = first; i < doc->Messages().size(); ++i)
            texts << doc->Messages()[i].MessageText;
        return texts;
    }
    void screenshot(const QString& name)
    {
        const QString folder = qEnvironmentVariable("NODI_SCREENSHOTS");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        frm->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    TProcessCtrl ctrl;
    ScriptedPrompts prompts;
    ScopedPrompts promptsGuard{&prompts};
    devsim::DevSim sim;
    std::unique_ptr<TfrmMain> frm;
    TConfiguratorDocument* doc = nullptr;
    QTreeView* tree = nullptr;
    QString file;
    QString base;
};

} // namespace

TEST_F(MainWindowFramesTest, TheTreeShowsTheObjectsOfItsRangeAndTheirVisibleEntries)
{
    start();
    const QAbstractItemModel* model = tree->model();
    const QModelIndex root = model->index(0, 0);
    EXPECT_EQ(model->data(root).toString(), QStringLiteral("Узел 7"));
    QStringList objects;
    for (int r = 0; r < model->rowCount(root); ++r)
        objects << model->data(model->index(r, 0, root)).toString();
    // 0x1018, 0x1FFF and 0x6000 lie outside the tree's range; 0x2000 and 0x5FFF inside it.
    EXPECT_EQ(objects, (QStringList{"Порог:", "Название:", "Ключ:", "Версия:", "Тип:", "Задержки:",
                                    "Вход:", "Структура:", "Последний:"}));
    const QModelIndex array = node(0x2010);
    QStringList entries;
    for (int r = 0; r < model->rowCount(array); ++r)
        entries << model->data(model->index(r, 0, array)).toString();
    // Sub-entries 0 and 255 and the hidden one never show.
    EXPECT_EQ(entries, (QStringList{"Задержка 1", "Задержка 2", "Задержка 4"}));
    EXPECT_EQ(model->data(array.siblingAtColumn(1)).toString(), QString());
    EXPECT_EQ(model->data(node(0x2010, 1).siblingAtColumn(1)).toString(), QStringLiteral("10"));
    // Hints show the texts whole.
    EXPECT_EQ(model->data(array, Qt::ToolTipRole).toString(), QStringLiteral("Задержки:"));
    EXPECT_EQ(model->data(node(0x2010, 1).siblingAtColumn(1), Qt::ToolTipRole).toString(),
              QStringLiteral("10"));

    // Every value was checked at the load: valid marks, none for the containers.
    EXPECT_EQ(doc->Tree().Icon(node(0x2000)), 1);
    EXPECT_EQ(doc->Tree().Icon(node(0x2010)), -1);

    // F4 collapses every object, never the root; F3 expands them again.
    QTest::keyClick(frm.get(), Qt::Key_F4);
    EXPECT_TRUE(tree->isExpanded(root));
    EXPECT_FALSE(tree->isExpanded(array));
    tree->collapse(root);
    EXPECT_TRUE(tree->isExpanded(root));
    command("tlbtnExpand")->trigger();
    EXPECT_TRUE(tree->isExpanded(array));
}

TEST_F(MainWindowFramesTest, EachNodeShowsTheFramesOfItsKind)
{
    start();
    struct Case
    {
        const char* shot;
        std::function<QModelIndex()> at;
        QStringList framesShown;
        QString name;
        QString type;
        bool read, write;
        QString limitsCaption; // empty: no limits box
        QString limits;
        QString defaultValue; // empty: no default box
        bool restoreEnabled;
        QString subNumber;  // empty: no count panel
        QString denotation; // empty: no description panel
        QString value;      // the editor's text
        bool readOnly;
        int maxLength;
    };
    const QString range = QStringLiteral(" Диапазон допустимых значений ");
    const Case cases[] = {
        {"integer",
         [&] { return node(0x2000); },
         {"FrameParameterName", "FrameDefaultEditor", "FrameDefaultData"},
         "Порог",
         "Переменная\nЦелое без знака (16 бит)",
         true,
         true,
         range,
         "0 - 15",
         "5",
         true,
         "",
         "Порог срабатывания",
         "10",
         false,
         32767},
        {"string",
         [&] { return node(0x2001); },
         {"FrameParameterName", "FrameDefaultEditor", "FrameDefaultData"},
         "Название",
         "Переменная\nСтрока видимых символов",
         true,
         true,
         " Максимальная длинна ",
         "8",
         "Зона",
         true,
         "",
         "",
         "Зона 1",
         false,
         8},
        // An octet string takes two hex digits a byte, and keeps a longer value whole.
        {"octets",
         [&] { return node(0x2002); },
         {"FrameParameterName", "FrameDefaultEditor", "FrameDefaultData"},
         "Ключ",
         "Переменная\nСтрока",
         true,
         true,
         " Максимальная длинна ",
         "4",
         "",
         false,
         "",
         "",
         "0A0B0C0D0E",
         false,
         10},
        {"read-only",
         [&] { return node(0x2003); },
         {"FrameParameterName", "FrameDefaultEditor", "FrameDefaultData"},
         "Версия",
         "Переменная\nЦелое без знака (8 бит)",
         true,
         false,
         range,
         "0 - 255",
         "7",
         false,
         "",
         "",
         "7",
         true,
         32767},
        {"const",
         [&] { return node(0x2004); },
         {"FrameParameterName", "FrameDefaultEditor", "FrameDefaultData"},
         "Тип",
         "Переменная\nЦелое без знака (8 бит)",
         true,
         false,
         range,
         "0 - 255",
         "1",
         false,
         "",
         "",
         "3",
         true,
         32767},
        {"array",
         [&] { return node(0x2010); },
         {"FrameParameterName", "FrameDefaultData"},
         "Задержки",
         "Массив",
         false,
         false,
         "",
         "",
         "",
         false,
         "5",
         "",
         "",
         false,
         0},
        {"array entry",
         [&] { return node(0x2010, 1); },
         {"FrameParameterName", "FrameDefaultEditor", "FrameDefaultData"},
         "Задержка 1",
         "Переменная\nЦелое без знака (8 бит)",
         true,
         true,
         range,
         "0 - 100",
         "0",
         true,
         "",
         "",
         "10",
         false,
         32767},
        // A record's entry shows no count.
        {"record entry",
         [&] { return node(0x2020, 1); },
         {"FrameParameterName", "FrameDefaultEditor", "FrameDefaultData"},
         "Время",
         "Переменная\nЦелое без знака (32 бит)",
         true,
         true,
         range,
         "0 - 4294967295",
         "0",
         true,
         "",
         "",
         "3600",
         false,
         32767},
        {"structure",
         [&] { return node(0x2030); },
         {"FrameParameterName", "FrameDefaultData"},
         "Структура",
         "Определение структуры\nЦелое без знака (8 бит)",
         true,
         true,
         range,
         "0 - 255",
         "4",
         true,
         "",
         "",
         "",
         false,
         0},
    };
    const QStringList allFrames{"FrameParameterName", "FrameDictionaryData", "FrameDefaultEditor",
                                "FrameDefaultData"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shot);
        focus(c.at());
        QStringList framesShown;
        for (const QString& f : allFrames)
            if (!testsupport::findChild<QWidget>(frm.get(), f)->isHidden())
                framesShown << f;
        EXPECT_EQ(framesShown, c.framesShown);
        EXPECT_EQ(child<QLabel>("lblParameterName")->text(), c.name);
        EXPECT_EQ(child<QLabel>("lblParameterType")->text(), c.type);
        EXPECT_EQ(child<QLabel>("lblAccessTypeRead")->isEnabled(), c.read);
        EXPECT_EQ(child<QLabel>("lblAccessTypeWrite")->isEnabled(), c.write);
        EXPECT_EQ(shown("imgAccessTypeReadEn"), c.read);
        EXPECT_EQ(shown("imgAccessTypeReadDis"), !c.read);
        EXPECT_EQ(shown("imgAccessTypeWriteEn"), c.write);
        EXPECT_EQ(shown("imgAccessTypeWriteDis"), !c.write);
        const bool limitsPanel = !c.limitsCaption.isEmpty() || !c.defaultValue.isEmpty();
        EXPECT_EQ(shown("pnlLimitsDef"), limitsPanel);
        if (limitsPanel) {
            EXPECT_EQ(shown("gbxLimits"), !c.limitsCaption.isEmpty());
            if (!c.limitsCaption.isEmpty()) {
                EXPECT_EQ(child<QGroupBox>("gbxLimits")->title(), c.limitsCaption);
                EXPECT_EQ(child<QLabel>("lblLimits")->text(), c.limits);
            }
            EXPECT_EQ(shown("gbxDefaultValue"), !c.defaultValue.isEmpty());
            if (!c.defaultValue.isEmpty()) {
                EXPECT_EQ(child<QLabel>("lblDefaultValue")->text(), c.defaultValue);
                EXPECT_EQ(child<QPushButton>("btnDefaultValue")->isEnabled(), c.restoreEnabled);
            }
        }
        EXPECT_EQ(shown("pnlSubNumber"), !c.subNumber.isEmpty());
        if (!c.subNumber.isEmpty()) {
            EXPECT_EQ(child<QLabel>("lblSubNumber")->text(), c.subNumber);
        }
        EXPECT_EQ(shown("pnlDenotation"), !c.denotation.isEmpty());
        if (!c.denotation.isEmpty()) {
            EXPECT_EQ(child<QPlainTextEdit>("memDenotation")->toPlainText(), c.denotation);
        }
        if (c.framesShown.contains("FrameDefaultEditor")) {
            EXPECT_EQ(valueEdit()->text(), c.value);
            EXPECT_EQ(valueEdit()->isReadOnly(), c.readOnly);
            EXPECT_EQ(valueEdit()->maxLength(), c.maxLength);
        }
        // Read and write of the selected entry follow its access.
        EXPECT_TRUE(command("mnuMain_ReadCurrent")->isEnabled());
        EXPECT_EQ(command("tlbtnWriteCurrent")->isEnabled(),
                  doc->SelectedElement()->AccessType != 1 &&
                      doc->SelectedElement()->AccessType != 6);
        screenshot(QString::fromUtf8(c.shot));
    }
    // Nothing the user did not change was marked as changed.
    EXPECT_FALSE(doc->Modified());

    // The root: the data sheet's description and its name.
    focus(doc->Tree().Root());
    EXPECT_TRUE(shown("FrameDictionaryData"));
    EXPECT_FALSE(shown("FrameDefaultData"));
    EXPECT_EQ(child<QLabel>("lblParameterName")->text(), QStringLiteral("Узел 7"));
    EXPECT_EQ(child<QLabel>("lblDicVersion")->text(), QStringLiteral("3"));
    EXPECT_EQ(child<QLabel>("lblDicCreation")->text(), QStringLiteral("10:15AM  05-14-2026"));
    EXPECT_EQ(child<QPlainTextEdit>("memDicDescription")->toPlainText(),
              QStringLiteral("Прибор для окна конфигуратора"));
    EXPECT_EQ(child<QPlainTextEdit>("memDicComments")->toPlainText(),
              QStringLiteral("Первая строка\nВторая строка"));
    EXPECT_FALSE(command("mnuMain_ReadCurrent")->isEnabled());
    EXPECT_FALSE(command("tlbtnWriteCurrent")->isEnabled());
    screenshot(QStringLiteral("root"));
}

TEST_F(MainWindowFramesTest, AValueOutOfItsLimitsIsMarkedUntilItIsCorrected)
{
    start();
    struct Step
    {
        QString typed;
        int icon;
        bool errorLine;
    };
    const Step steps[] = {
        {"16", 0, true}, {"15", 1, false}, {"0x10", 0, true}, {"abc", 0, true}, {"0", 1, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.typed.toStdString());
        focus(node(0x2000));
        const int before = int(doc->Messages().size());
        typeValue(s.typed);
        // Enter stores and checks the value, and moves on to the next node.
        EXPECT_EQ(doc->Dictionary().FindIndex(0x2000)->ParameterValue, s.typed);
        EXPECT_EQ(doc->Tree().Icon(node(0x2000)), s.icon);
        EXPECT_EQ(messagesFrom(before).contains("Некорректное значение параметра"), s.errorLine);
        EXPECT_EQ(doc->FocusedNode(), node(0x2001));
        EXPECT_TRUE(doc->Modified());
    }
    // A string is never in error here; Escape undoes what was typed.
    focus(node(0x2001));
    valueEdit()->setFocus();
    QTest::keyClicks(valueEdit(), QStringLiteral("X"));
    QTest::keyClick(valueEdit(), Qt::Key_Escape);
    EXPECT_EQ(valueEdit()->text(), QStringLiteral("Зона 1"));
}

TEST_F(MainWindowFramesTest, AValueTypedBackAfterATakeOverIsTakenOverAgain)
{
    // The last node of the tree: Enter keeps the frame on it.
    setIniValue(file, "5FFF", "ParameterValue", "50");
    setIniValue(file, "5FFF", "DefaultValue", "7");
    startDevice();
    start(deviceWords());
    ctrl.RunMode = TProcessCtrl::rmInteractive;
    const QModelIndex last = node(0x5FFF);
    TElement* element = doc->Dictionary().FindIndex(0x5FFF);
    auto stored = [this] {
        return sim.with([](devsim::Simulator& s) {
            return s.device(devsim::Address{1, 2, 3})->store().get(0x5FFF, 0).value_or("none");
        });
    };
    auto type = [this](const QString& text) {
        valueEdit()->setFocus();
        valueEdit()->selectAll();
        QTest::keyClicks(valueEdit(), text);
    };
    auto key = [this](Qt::Key k, Qt::KeyboardModifiers m = {}) {
        return [this, k, m] { QTest::keyClick(frm.get(), k, m); };
    };
    auto trigger = [this](const char* name) { return [this, name] { command(name)->trigger(); }; };
    const std::function<void()> enter = [this] { QTest::keyClick(valueEdit(), Qt::Key_Return); };

    struct Way
    {
        const char* name;
        std::function<void()> takeOver;
        // How the value typed back is taken over; none: the same way. A read or a restore would
        // replace it, so Enter does.
        std::function<void()> again;
        // The value after the first way: the one typed, the device's or the default.
        QString first = QStringLiteral("20");
    };
    const Way ways[] = {
        {"Enter", enter, {}},
        {"leaving the frame for the tree", [&] { focus(last); }, {}},
        {"F7", key(Qt::Key_F7), {}},
        {"Ctrl+S", key(Qt::Key_S, Qt::ControlModifier), {}},
        {"the Save button", trigger("tlbtnSave"), {}},
        {"Save as",
         [&] {
             prompts.saveAnswers = {file};
             command("mnuMain_SaveAs")->trigger();
         },
         {}},
        {"F5", key(Qt::Key_F5), enter},
        {"Shift+F5", key(Qt::Key_F5, Qt::ShiftModifier), enter},
        {"F9", key(Qt::Key_F9), {}},
        {"Shift+F9", key(Qt::Key_F9, Qt::ShiftModifier), {}},
        {"Shift+F7", key(Qt::Key_F7, Qt::ShiftModifier), {}},
        {"Восстановить", [this] { child<QPushButton>("btnDefaultValue")->click(); }, enter,
         QStringLiteral("7")},
    };
    for (const Way& w : ways) {
        SCOPED_TRACE(w.name);
        // The device holds the value typed first, so that a read brings the same (in its
        // hexadecimal form).
        sim.with([](devsim::Simulator& s) {
            s.device(devsim::Address{1, 2, 3})->store().set(0x5FFF, 0, QByteArray::fromHex("14"));
        });
        // Each way from the first value, shown afresh.
        focus(node(0x2000));
        element->ParameterValue = QStringLiteral("50");
        focus(last);

        type(QStringLiteral("20"));
        w.takeOver();
        EXPECT_EQ(element->DisplayValue(element->ParameterValue), w.first);
        EXPECT_EQ(valueEdit()->text(), w.first);
        ASSERT_EQ(doc->FocusedNode(), last);

        // The first value typed back: the entry, the tree, the file and the device take it.
        type(QStringLiteral("50"));
        (w.again ? w.again : w.takeOver)();
        EXPECT_EQ(element->ParameterValue, QStringLiteral("50"));
        EXPECT_EQ(tree->model()->data(last.siblingAtColumn(1)).toString(), QStringLiteral("50"));
        QTest::keyClick(frm.get(), Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(iniValue(file, "5FFF", "ParameterValue"), QStringLiteral("50"));
        QTest::keyClick(frm.get(), Qt::Key_F9, Qt::ShiftModifier);
        EXPECT_EQ(lastMessage(), QStringLiteral("Параметр записан успешно"));
        EXPECT_EQ(stored(), QByteArray::fromHex("32"));
    }
    EXPECT_TRUE(prompts.texts("error").isEmpty());
}

TEST_F(MainWindowFramesTest, LeavingTheFramesChecksTheValueTyped)
{
    // A signed parameter limited to -10..10.
    setIniValue(file, "2000", "DataType", "0x0003");
    setIniValue(file, "2000", "LowLimit", "-10");
    setIniValue(file, "2000", "HighLimit", "10");
    start();
    const QModelIndex n = node(0x2000);
    struct Case
    {
        const char* typed;
        const char* leaveTo; // the widget the focus goes to, outside the frames
        int icon;
    };
    const Case cases[] = {
        {"99", "vtvDictionary", 0}, {"-5", "vtvDictionary", 1}, {"abc", "vtvDictionary", 0},
        {"-11", "mgdMsgs", 0},      {"10", "mgdMsgs", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        focus(n);
        const int before = int(doc->Messages().size());
        valueEdit()->setFocus();
        valueEdit()->selectAll();
        QTest::keyClicks(valueEdit(), QString::fromUtf8(c.typed));
        // The tree keeps its node: only the focus leaves the frames.
        auto* to = child<QWidget>(c.leaveTo);
        if (to == tree)
            focus(n);
        else
            QTest::mouseClick(child<TMultiGrid>(c.leaveTo)->viewport(), Qt::LeftButton);
        ASSERT_TRUE(to->hasFocus() || to->isAncestorOf(QApplication::focusWidget()));
        EXPECT_EQ(doc->FocusedNode(), n);
        EXPECT_EQ(doc->Dictionary().FindIndex(0x2000)->ParameterValue, QString::fromUtf8(c.typed));
        EXPECT_EQ(doc->Tree().Icon(n), c.icon);
        const QStringList lines = messagesFrom(before);
        EXPECT_EQ(lines.count("Некорректное значение параметра"), c.icon == 0 ? 1 : 0);
        if (c.icon == 0) {
            EXPECT_EQ(doc->Messages().last().ObjectText, QStringLiteral("Порог:"));
            EXPECT_EQ(QModelIndex(doc->Messages().last().Node), n);
        }
    }
}

TEST_F(MainWindowFramesTest, RenamingInTheTreeChangesOnlyTheUserText)
{
    start();
    // The value editor shows another parameter, with a changed value, when an array is renamed:
    // the array must not take that value.
    focus(node(0x2000));
    typeValue(QStringLiteral("12"));
    focus(node(0x2010));
    QTest::keyClick(tree, Qt::Key_F2);
    auto* editor = tree->findChild<QLineEdit*>();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->text(), QString());
    editor->insert(QStringLiteral("Кухня"));
    QTest::keyClick(editor, Qt::Key_Return);
    // The tree's editor commits from the event loop.
    QApplication::processEvents();
    EXPECT_EQ(tree->model()->data(node(0x2010)).toString(), QStringLiteral("Задержки:Кухня"));
    EXPECT_TRUE(doc->Modified());
    // The focus moves on: the rename is taken over without giving the array a value.
    focus(node(0x2020));
    EXPECT_EQ(doc->Dictionary().FindIndex(0x2010)->ParameterValue, QString());
    EXPECT_EQ(doc->Dictionary().FindIndex(0x2000)->ParameterValue, QStringLiteral("12"));

    QTest::keyClick(frm.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(doc->Modified());
    EXPECT_EQ(iniValue(file, "2010", "UserText"), QStringLiteral("Кухня"));
    EXPECT_EQ(iniValue(file, "2010", "ParameterValue"), QString());
    EXPECT_EQ(iniValue(file, "2000", "ParameterValue"), QStringLiteral("12"));
    EXPECT_EQ(lastMessage(), QStringLiteral("Сохранение файла"));

    // The root is not renamed.
    EXPECT_FALSE(tree->model()->flags(doc->Tree().Root()) & Qt::ItemIsEditable);
}

TEST_F(MainWindowFramesTest, RestoreTakesTheDefaultValueWithAndWithoutAnEditor)
{
    start();
    auto* restore = child<QPushButton>("btnDefaultValue");
    // With an editor: the editor shows the default, the value takes it and is checked.
    focus(node(0x2000));
    restore->click();
    EXPECT_EQ(valueEdit()->text(), QStringLiteral("5"));
    EXPECT_EQ(doc->Dictionary().FindIndex(0x2000)->ParameterValue, QStringLiteral("5"));
    EXPECT_TRUE(doc->Modified());
    // Without an editor the value is set directly.
    focus(node(0x2030));
    ASSERT_TRUE(restore->isEnabled());
    restore->click();
    EXPECT_EQ(doc->Dictionary().FindIndex(0x2030)->ParameterValue, QStringLiteral("4"));
    // Equal already: nothing is changed.
    doc->SetModified(false);
    restore->click();
    EXPECT_FALSE(doc->Modified());
    // Read-only and const parameters are never restored.
    for (quint16 index : {quint16(0x2003), quint16(0x2004)}) {
        focus(node(index));
        EXPECT_FALSE(restore->isEnabled());
        const QString before = doc->Dictionary().FindIndex(index)->ParameterValue;
        restore->click();
        EXPECT_EQ(doc->Dictionary().FindIndex(index)->ParameterValue, before);
    }
    EXPECT_FALSE(doc->Modified());
}

TEST_F(MainWindowFramesTest, CheckReportsGoodAndBadData)
{
    struct Case
    {
        QString value2000;
        QString last;
        int errors;
    };
    const Case cases[] = {
        {"10", "Проверка завершена. Ошибок нет", 0},
        {"99", "Некорректное значение параметра", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value2000.toStdString());
        setIniValue(file, "2000", "ParameterValue", c.value2000);
        start();
        command("mnuMain_ClearMsgs")->trigger();
        QTest::keyClick(frm.get(), Qt::Key_F7);
        EXPECT_EQ(lastMessage(), c.last);
        EXPECT_EQ(messagesFrom(0).count("Некорректное значение параметра"), c.errors);
        EXPECT_TRUE(shown("pnlMsgs"));
        EXPECT_EQ(doc->Tree().Icon(node(0x2000)), c.errors ? 0 : 1);
        // The journal's double-click focuses the parameter of an error line.
        if (c.errors) {
            TMultiGrid* grid = child<TMultiGrid>("mgdMsgs");
            EXPECT_TRUE(frm->Messages()->FocusMessageNode(grid->RowCount() - 1));
            EXPECT_EQ(doc->FocusedNode(), node(0x2000));
            EXPECT_EQ(child<QLabel>("lblParameterName")->text(), QStringLiteral("Порог"));
            // A message's cell can be selected; one left empty (the object column of a line
            // about no parameter) cannot.
            const int last = grid->RowCount() - 1;
            EXPECT_TRUE(grid->SetCurrentCell(2, last));
            EXPECT_EQ(grid->GetCells(3, last)->Text().isEmpty(), !grid->SetCurrentCell(3, last));
            const int first = grid->FixedRows();
            ASSERT_TRUE(grid->GetCells(3, first));
            if (grid->GetCells(3, first)->Text().isEmpty()) {
                EXPECT_FALSE(grid->SetCurrentCell(3, first));
            }
        }
        frm.reset();
    }
}

TEST_F(MainWindowFramesTest, ALongCheckShowsItsNewestLineAfterASingleMoveOfTheJournal)
{
    // A node file of many values out of their limits: the open's check and F7 each log a line
    // for every one of them.
    constexpr int bad = 400;
    QString text = QStringLiteral("[FileInfo]\nFileName=many.eds\n\n[ManufacturerObjects]\n"
                                  "SupportedObjects=%1\n")
                       .arg(bad);
    for (int i = 0; i < bad; ++i)
        text += QStringLiteral("%1=0x%2\n").arg(i + 1).arg(0x2000 + i, 4, 16);
    for (int i = 0; i < bad; ++i)
        text += QStringLiteral("\n[%1]\nParameterName=P%2\nObjectType=0x7\nDataType=0x0006\n"
                               "AccessType=rw\nLowLimit=0\nHighLimit=15\nParameterValue=99\n")
                    .arg(0x2000 + i, 4, 16)
                    .arg(i);
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(text.toLatin1());
    out.close();

    // Every move of the journal's current row lays out all of its rows: a line at a time, a long
    // check would take time by the square of the journal.
    frm = std::make_unique<TfrmMain>(&ctrl);
    auto* grid = child<TMultiGrid>("mgdMsgs");
    int moves = 0;
    QObject::connect(grid->selectionModel(), &QItemSelectionModel::currentChanged,
                     [&moves] { ++moves; });
    ASSERT_TRUE(
        frm->FormCreate({QStringLiteral("-argsbase"), base, QStringLiteral("-open"), file}));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frm.get()));
    doc = frm->Document();
    auto showsItsNewestLine = [&](int lines) {
        EXPECT_EQ(frm->Messages()->Count(), lines);
        EXPECT_EQ(grid->RowCount(), lines + grid->FixedRows());
        EXPECT_EQ(grid->Row(), grid->RowCount() - 1);
        EXPECT_FALSE(grid->CellRect(2, grid->Row()).isEmpty()) << "the newest line is on screen";
        EXPECT_EQ(grid->GetCells(2, grid->Row())->Text(), lastMessage());
    };
    // The open: "Открытие файла" on its own, then the check's lines together.
    EXPECT_LE(moves, 2);
    EXPECT_EQ(messagesFrom(0).count(QStringLiteral("Некорректное значение параметра")), bad);
    showsItsNewestLine(1 + bad);

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        moves = 0;
        QTest::keyClick(frm.get(), Qt::Key_F7);
        EXPECT_EQ(moves, 1);
        EXPECT_EQ(lastMessage(), QStringLiteral("Некорректное значение параметра"));
        showsItsNewestLine((1 + round) * bad + 1);
    }
    // A line of its own still moves the journal to it at once.
    moves = 0;
    doc->AddMessage(0, QModelIndex(), QStringLiteral("Одна строка"), QStringLiteral("-"));
    EXPECT_EQ(moves, 1);
    showsItsNewestLine(3 * bad + 2);
}

TEST_F(MainWindowFramesTest, OpenReplacesTheFileOnlyWithOneThatWasRead)
{
    const QString other = path(QStringLiteral("другой.ini"));
    ASSERT_TRUE(QFile::copy(testsupport::dataFile("datasheet-document.ini"), other));
    const QString broken = path(QStringLiteral("сломанный.ini"));
    ASSERT_TRUE(QFile::copy(testsupport::dataFile("datasheet-bad-datatype.ini"), broken));
    start();
    // A message that points at a parameter.
    focus(node(0x2000));
    typeValue(QStringLiteral("99"));
    const int errorRow = frm->Messages()->Count();
    EXPECT_TRUE(frm->Messages()->FocusMessageNode(errorRow));
    EXPECT_EQ(doc->FocusedNode(), node(0x2000));
    typeValue(QStringLiteral("10"));
    focus(node(0x2000));

    // A file that cannot be read: the open file, its tree and its frames stay; the journal
    // says why.
    prompts.askAnswers = {Prompts::Answer::No};
    prompts.openAnswers = {broken};
    command("tlbtnOpen")->trigger();
    EXPECT_EQ(doc->FileName(), QFileInfo(file).absoluteFilePath());
    EXPECT_EQ(doc->FocusedNode(), node(0x2000));
    EXPECT_TRUE(shown("FrameDefaultEditor"));
    EXPECT_EQ(valueEdit()->text(), QStringLiteral("10"));
    EXPECT_EQ(tree->model()->rowCount(doc->Tree().Root()), 9);
    EXPECT_FALSE(doc->Loading());
    EXPECT_EQ(doc->Messages().last().Kind, 2);
    EXPECT_TRUE(frm->windowTitle().endsWith(QStringLiteral(" : узел 7.ini")));

    // Changes ask first; Cancel keeps everything.
    typeValue(QStringLiteral("11"));
    prompts.askAnswers = {Prompts::Answer::Cancel};
    prompts.openAnswers = {other};
    command("mnuMain_Open")->trigger();
    EXPECT_EQ(prompts.texts("ask"), QStringList(2, "Сохранить изменения?"));
    EXPECT_EQ(doc->FileName(), QFileInfo(file).absoluteFilePath());

    // No: the other file is opened, with a new tree focused on its root.
    prompts.askAnswers = {Prompts::Answer::No};
    command("mnuMain_Open")->trigger();
    EXPECT_EQ(doc->FileName(), QFileInfo(other).absoluteFilePath());
    EXPECT_EQ(tree->model()->data(doc->Tree().Root()).toString(), QStringLiteral("Узел 3"));
    EXPECT_TRUE(shown("FrameDictionaryData"));
    EXPECT_FALSE(doc->Modified());
    EXPECT_TRUE(frm->windowTitle().endsWith(QStringLiteral(" : другой.ini")));
    EXPECT_EQ(iniValue(file, "2000", "ParameterValue"), QStringLiteral("10"));
    // A message about the old tree points nowhere now.
    EXPECT_FALSE(frm->Messages()->FocusMessageNode(errorRow));
    EXPECT_EQ(doc->FocusedNode(), doc->Tree().Root());
}

TEST_F(MainWindowFramesTest, SaveAsWritesAnotherFileAndAFailedSaveKeepsTheWindow)
{
    start();
    focus(node(0x2000));
    typeValue(QStringLiteral("13"));
    const QString copy = path(QStringLiteral("копия.ini"));
    prompts.saveAnswers = {copy};
    command("tlbtnSaveAs")->trigger();
    EXPECT_EQ(doc->FileName(), QFileInfo(copy).absoluteFilePath());
    EXPECT_EQ(iniValue(copy, "2000", "ParameterValue"), QStringLiteral("13"));
    EXPECT_EQ(iniValue(file, "2000", "ParameterValue"), QStringLiteral("10"));
    EXPECT_TRUE(frm->windowTitle().endsWith(QStringLiteral(" : копия.ini")));

    // A save that cannot be written: reported, still modified, and closing with Yes stops.
    focus(node(0x2000));
    typeValue(QStringLiteral("14"));
    const QByteArray before = testsupport::readFile(copy);
    {
        testsupport::ScopedFileSizeLimit limit(100);
        prompts.askAnswers = {Prompts::Answer::Yes};
        EXPECT_FALSE(frm->close());
    }
    EXPECT_EQ(prompts.texts("error").size(), 1);
    EXPECT_TRUE(doc->Modified());
    EXPECT_FALSE(doc->LastSaveOk());
    EXPECT_TRUE(frm->isVisible());
    EXPECT_EQ(testsupport::readFile(copy), before);
    EXPECT_EQ(doc->Messages().last().Kind, 2);

    // Values in error: nothing is written, by Save or Save As.
    focus(node(0x2000));
    typeValue(QStringLiteral("99"));
    prompts.clear();
    prompts.saveAnswers = {path(QStringLiteral("третий.ini"))};
    command("mnuMain_SaveAs")->trigger();
    command("mnuMain_Save")->trigger();
    EXPECT_EQ(prompts.texts("error"), QStringList(2, Prompts::errorText("Данные содержат ошибки")));
    EXPECT_TRUE(prompts.texts("save").isEmpty());
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("третий.ini"))));
    EXPECT_EQ(ctrl.ExitCode, 2);
}

TEST_F(MainWindowFramesTest, DialogAndCaptionStartsKeepTheirLinesAndCaption)
{
    start({QStringLiteral("-dialog"), QStringLiteral("-caption"), QStringLiteral("Узел"),
           QStringLiteral("7"), QStringLiteral("/caption")});
    const QString caption = QStringLiteral("Ломей-Ziruv - Нодиконф : Узел 7");
    EXPECT_EQ(frm->windowTitle(), caption);
    EXPECT_FALSE(command("mnuMain_Open")->isVisible());
    EXPECT_FALSE(command("tlbtnSaveAs")->isVisible());
    EXPECT_FALSE(messagesFrom(0).contains("Открытие файла"));
    focus(node(0x2000));
    typeValue(QStringLiteral("12"));
    command("tlbtnSave")->trigger();
    ASSERT_FALSE(doc->Messages().isEmpty());
    EXPECT_EQ(doc->Messages().last().MessageText, QStringLiteral("Сохранение данных"));
    EXPECT_EQ(doc->Messages().last().ObjectText, QStringLiteral("-"));
    EXPECT_EQ(frm->windowTitle(), caption);
    EXPECT_FALSE(command("tlbtnSave")->isEnabled());
}

TEST_F(MainWindowFramesTest, WithoutASerialPortTheMenusSaySoAndDeviceCommandsFail)
{
    qputenv("NODI_PORTS", "");
    start();
    EXPECT_EQ(child<QToolButton>("tlbtnComPort")->text(), QStringLiteral("---"));
    QStringList items;
    for (QAction* a : child<QMenu>("mnuMain_SelectPort")->actions())
        items << a->text();
    EXPECT_EQ(items, QStringList{"COM-порты отсутствуют"});
    EXPECT_TRUE(messagesFrom(0).contains("COM-порты отсутствуют"));
    command("tlbtnReadVisible")->trigger();
    EXPECT_EQ(lastMessage(), QStringLiteral("Ошибка чтения параметров"));
    EXPECT_EQ(ctrl.ExitCode, 4);

    // The port menus follow the ports: a port that appears is listed when the action menu opens.
    qputenv("NODI_PORTS", path("line").toLocal8Bit());
    QMenu* action = nullptr;
    for (QAction* m : frm->menuBar()->actions())
        if (m->menu() && m->text() == QStringLiteral("&Действие"))
            action = m->menu();
    ASSERT_TRUE(action);
    emit action->aboutToShow();
    EXPECT_EQ(child<QToolButton>("tlbtnComPort")->text(), path("line"));
}

// The run context knows no window: the window follows its dialog and debug modes with its own
// items, also when a mode changes after the start.
TEST_F(MainWindowFramesTest, TheRunsModesShowHideEnableAndDisableTheWindowsItems)
{
    start();
    // name -> (visible, enabled); -1: not looked at
    using State = std::pair<int, int>;
    const struct
    {
        bool dialog;
        bool on;
        QMap<QString, State> expected;
    } cases[] = {
        {true,
         true,
         {{"mnuMain_Open", {0, 0}},
          {"mnuMain_SaveAs", {0, 0}},
          {"tlbtnOpen", {0, -1}},
          {"tlbtnSaveAs", {0, -1}}}},
        {true,
         false,
         {{"mnuMain_Open", {1, 1}},
          {"mnuMain_SaveAs", {1, 1}},
          {"tlbtnOpen", {1, -1}},
          {"tlbtnSaveAs", {1, -1}}}},
        {false,
         true,
         {{"tlbDebug", {1, -1}}, {"tlbtnTerminal", {1, -1}}, {"mnuMain_Terminal", {1, 1}}}},
        {false,
         false,
         {{"tlbDebug", {0, -1}}, {"tlbtnTerminal", {0, -1}}, {"mnuMain_Terminal", {0, 0}}}},
    };
    for (const auto& c : cases) {
        if (c.dialog)
            ctrl.SetDialogMode(c.on);
        else
            ctrl.SetDebugMode(c.on);
        QMap<QString, State> shown;
        for (auto it = c.expected.begin(); it != c.expected.end(); ++it) {
            const char* name = qPrintable(it.key());
            int visible = 0;
            int enabled = 0;
            if (QAction* item = frm->findChild<QAction*>(it.key())) {
                visible = item->isVisible();
                enabled = item->isEnabled();
            } else {
                visible = !child<QWidget>(name)->isHidden();
                enabled = child<QWidget>(name)->isEnabled();
            }
            shown[it.key()] = {visible, it.value().second < 0 ? -1 : enabled};
        }
        EXPECT_EQ(shown, c.expected) << "dialog " << c.dialog << " on " << c.on;
        EXPECT_EQ(c.dialog ? ctrl.DialogMode : ctrl.DebugMode, c.on);
    }
}

// A port that cannot be opened: the task-bar button flashes and the box names the port, then the
// operation fails as every failed read does.
TEST_F(MainWindowFramesTest, APortThatCannotBeOpenedFlashesAndShowsItsBox)
{
    start();
    prompts.clear();
    command("tlbtnReadVisible")->trigger();
    EXPECT_EQ(prompts.records.size(), 2);
    EXPECT_TRUE(testsupport::flashedThenShown(prompts, QStringLiteral("Порт ") + path("line") +
                                                           QStringLiteral(" недоступен")));
    EXPECT_EQ(lastMessage(), QStringLiteral("Ошибка чтения параметров"));
    EXPECT_EQ(ctrl.ExitCode, 4);
}

TEST_F(MainWindowFramesTest, DeviceCommandsThroughTheWindow)
{
    startDevice([](const QString& device) {
        setIniValue(device, "2000", "ParameterValue", "12");
        setIniValue(device, "2010sub2", "ParameterValue", "33");
    });
    start(deviceWords());
    ctrl.RunMode = TProcessCtrl::rmInteractive;

    // Compare finds the values the device holds otherwise, pointing at their parameters.
    command("mnuMain_ClearMsgs")->trigger();
    QTest::keyClick(frm.get(), Qt::Key_F7, Qt::ShiftModifier);
    QStringList differences;
    for (const TJournalEntry& m : doc->Messages())
        if (m.MessageText.startsWith(QStringLiteral("Значение в приборе: ")))
            differences << m.MessageText + QStringLiteral(" @ ") + m.ObjectText;
    // The key the file holds is a byte longer than the device keeps.
    EXPECT_EQ(differences,
              (QStringList{"Значение в приборе: 12 @ Порог", "Значение в приборе: 0A0B0C0D @ Ключ",
                           "Значение в приборе: 33 @ Задержка 2"}));
    EXPECT_EQ(ctrl.ExitCode, 0);

    // Read all (F5): the file's values become the device's, and the data are modified.
    focus(node(0x2000));
    QTest::keyClick(frm.get(), Qt::Key_F5);
    EXPECT_EQ(lastMessage(), QStringLiteral("Все параметры прочитанны успешно"));
    EXPECT_EQ(doc->Dictionary().FindIndex(0x2000)->DisplayValue(
                  doc->Dictionary().FindIndex(0x2000)->ParameterValue),
              QStringLiteral("12"));
    EXPECT_EQ(valueEdit()->text(), QStringLiteral("12"));
    EXPECT_TRUE(doc->Modified());

    // Write selected (Shift+F9) sends what was typed, without leaving the editor first.
    focus(node(0x2000));
    valueEdit()->setFocus();
    valueEdit()->selectAll();
    QTest::keyClicks(valueEdit(), QStringLiteral("9"));
    QTest::keyClick(frm.get(), Qt::Key_F9, Qt::ShiftModifier);
    EXPECT_EQ(lastMessage(), QStringLiteral("Параметр записан успешно"));
    // Read back through the window: the device holds it.
    doc->Dictionary().FindIndex(0x2000)->ParameterValue = QStringLiteral("1");
    focus(node(0x2000));
    command("tlbtnReadCurrent")->trigger();
    EXPECT_EQ(lastMessage(), QStringLiteral("Параметр прочитан успешно"));
    EXPECT_EQ(valueEdit()->text(), QStringLiteral("9"));

    // Write all (F9), then compare: equal.
    QTest::keyClick(frm.get(), Qt::Key_F9);
    EXPECT_EQ(lastMessage(), QStringLiteral("Все параметры записаны успешно"));
    command("tlbtnCompareVisible")->trigger();
    EXPECT_EQ(lastMessage(), QStringLiteral("Все параметры в файле и в приборе совпадают"));
    EXPECT_EQ(ctrl.ExitCode, 0);
    EXPECT_TRUE(prompts.texts("error").isEmpty());
}

TEST_F(MainWindowFramesTest, ThePanelsFollowTheirToggles)
{
    start({QStringLiteral("-debug")});
    ASSERT_TRUE(shown("pnlMsgs"));
    command("tlbtnMsgs")->trigger();
    EXPECT_FALSE(shown("pnlMsgs"));
    EXPECT_FALSE(command("mnuMain_Msgs")->isChecked());
    QTest::keyClick(frm.get(), Qt::Key_L, Qt::ControlModifier);
    EXPECT_TRUE(shown("pnlMsgs"));
    EXPECT_TRUE(command("tlbtnMsgs")->isChecked());
    child<QPushButton>("btnMsgsClose")->click();
    EXPECT_FALSE(shown("pnlMsgs"));

    // The terminal (a debug start shows its commands) opens and closes with Ctrl+T.
    TfrmTerminal terminal(frm.get());
    frm->SetTerminal(&terminal);
    QTest::keyClick(frm.get(), Qt::Key_T, Qt::ControlModifier);
    EXPECT_TRUE(terminal.isVisible());
    EXPECT_TRUE(command("tlbtnTerminal")->isChecked());
    command("tlbtnTerminal")->trigger();
    EXPECT_FALSE(terminal.isVisible());
    EXPECT_FALSE(command("mnuMain_Terminal")->isChecked());
    frm->SetTerminal(nullptr);
}

TEST_F(MainWindowFramesTest, AFormulaShowsInTheFormulaEditor)
{
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QFile::copy(testsupport::dataFile("datasheet-document-formulas.ini"), file));
    start();
    focus(node(0x2200));
    EXPECT_TRUE(shown("FrameFormulaEditor"));
    EXPECT_FALSE(shown("FrameDefaultEditor"));
    EXPECT_EQ(child<QPlainTextEdit>("sedtFormula")->toPlainText(), QStringLiteral("Y.b или Z.c"));
    EXPECT_EQ(child<QLabel>("lblParameterType")->text(), QStringLiteral("Переменная\nФормула"));
    // Without a default value a formula shows no limits.
    EXPECT_FALSE(shown("pnlLimitsDef"));
    // The catalogue of this window names none of its arguments: the formula is in error.
    EXPECT_EQ(doc->Tree().Icon(node(0x2200)), 0);
    focus(node(0x2000));
    EXPECT_FALSE(shown("FrameFormulaEditor"));
    EXPECT_TRUE(shown("FrameDefaultEditor"));
    focus(node(0x2201));
    EXPECT_FALSE(doc->Modified());
}

TEST_F(MainWindowFramesTest, ARateChosenShowsOnTheButtonAndInThePopUp)
{
    start();
    command("mnuMain_br9600")->trigger();
    EXPECT_EQ(child<QToolButton>("tlbtnBaudrate")->text(), QStringLiteral("9600"));
    EXPECT_EQ(doc->Port().baudRate(), 9600);
    emit child<QMenu>("pumBaudrate")->aboutToShow();
    EXPECT_TRUE(command("pumBaudrate_br9600")->isChecked());
    EXPECT_FALSE(command("pumBaudrate_br115200")->isChecked());
}
