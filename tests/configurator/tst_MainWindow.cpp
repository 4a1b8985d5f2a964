// The configurator's interactive window driven as a user drives it, through its menus, tool
// buttons and keys: its tree, the frames of the focused node, what is typed into them and the
// value check. Its commands, modes and device commands: tst_MainWindowCommands.cpp.
//
// With the environment variable NODI_SCREENSHOTS naming a folder, the frame tests leave a picture
// of the window for each kind of frame there.

#include "MainWindowFixture.h"
#include <QScopeGuard>
#include <QTextDocument>

using namespace mainwindowtest;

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
    // Hints show the texts whole, and as they are where they look like markup.
    const auto hint = [&](const QModelIndex& index) {
        const QString tip = model->data(index, Qt::ToolTipRole).toString();
        if (!Qt::mightBeRichText(tip))
            return tip;
        QTextDocument shown;
        shown.setHtml(tip);
        return shown.toPlainText();
    };
    EXPECT_EQ(hint(array), QStringLiteral("Задержки:"));
    EXPECT_EQ(hint(node(0x2010, 1).siblingAtColumn(1)), QStringLiteral("10"));
    const QString odd = QStringLiteral("Задержки & <b>все</b>\tдва  пробела");
    doc->Tree().SetText(array, odd);
    EXPECT_EQ(hint(array), odd);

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

// A value being typed that does not pass, then a command that checks the values: the value is
// taken over and checked, then checked again with the others, and the journal says it once.
TEST_F(MainWindowFramesTest, AValueBeingTypedThatDoesNotPassIsSaidOnceByACommand)
{
    const auto key = [this](Qt::Key k, Qt::KeyboardModifiers m = {}) {
        return std::function<void()>([this, k, m] { QTest::keyClick(frm.get(), k, m); });
    };
    const QString refused = QStringLiteral("Данные содержат ошибки");
    const struct
    {
        const char* command;
        std::function<void()> give;
        QString box; // the command's refusal (the check has none)
    } cases[] = {
        {"check (F7)", key(Qt::Key_F7), {}},
        {"save (Ctrl+S)", key(Qt::Key_S, Qt::ControlModifier), refused},
        {"save as", [this] { command("tlbtnSaveAs")->trigger(); }, refused},
        {"write all (F9)", key(Qt::Key_F9), refused},
        {"write selected (Shift+F9)", key(Qt::Key_F9, Qt::ShiftModifier), refused},
        {"close, saving",
         [this] {
             prompts.askAnswers = {Prompts::Answer::Yes};
             EXPECT_FALSE(frm->close());
         },
         refused},
    };
    start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        focus(node(0x2000));
        valueEdit()->setFocus();
        valueEdit()->selectAll();
        QTest::keyClicks(valueEdit(), QStringLiteral("99"));
        prompts.clear();
        const int before = int(doc->Messages().size());
        c.give();
        EXPECT_EQ(messagesFrom(before).count(QStringLiteral("Некорректное значение параметра")), 1)
            << messagesFrom(before).join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(doc->Tree().Icon(node(0x2000)), 0);
        EXPECT_EQ(prompts.texts("error"),
                  c.box.isEmpty() ? QStringList() : QStringList{Prompts::errorText(c.box)});
    }
    EXPECT_EQ(iniValue(file, "2000", "ParameterValue"), QStringLiteral("10"));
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
    // The window outlives this body (the fixture closes it): the count must not.
    const QMetaObject::Connection counting = QObject::connect(
        grid->selectionModel(), &QItemSelectionModel::currentChanged, [&moves] { ++moves; });
    const auto stopCounting = qScopeGuard([&counting] { QObject::disconnect(counting); });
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
