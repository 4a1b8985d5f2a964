// The configurator's interactive window driven as a user drives it: its file commands, the run's
// modes and boxes, the device commands against the emulator on a pseudo-terminal, the panels and
// the port and rate choices.

#include "MainWindowFixture.h"
#include "SerialPort.h"

#include <QFileInfo>

using namespace mainwindowtest;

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

// Another program (the designer renaming the node, a second editor) writes the node file while
// the window has it open. Save then asks before it writes over that work: No keeps the other
// program's file and the window's changes, unsaved (closing with Yes to saving stops there); Yes
// writes the window's data. The window's own saves, and a file whose time alone was touched, are
// saved without a question.
TEST_F(MainWindowFramesTest, ASaveOverAFileAnotherProgramWroteAsksFirst)
{
    start();
    const QString question =
        QStringLiteral("Файл \"") + QFileInfo(file).absoluteFilePath() +
        QStringLiteral("\" изменён другой программой. Записать данные поверх него? Изменения, "
                       "сделанные другой программой, будут потеряны.");
    const auto nodeName = [&] { return iniValue(file, "DeviceComissioning", "NodeName"); };
    const auto rename = [&](const QString& name) {
        setIniValue(file, "DeviceComissioning", "NodeName", name);
    };
    struct Case
    {
        const char* name;
        std::function<void()> change;
        bool asked;
        bool yes;
    };
    const Case cases[] = {
        {"saved by this window", [] {}, false, false},
        {"its time alone changed, an hour later",
         [&] { ASSERT_TRUE(testsupport::touchAnHourLater(file)); }, false, false},
        {"renamed by another program, No", [&] { rename(QStringLiteral("Узел у входа")); }, true,
         false},
        {"renamed by another program, Yes", [&] { rename(QStringLiteral("Узел у входа")); }, true,
         true},
    };
    int value = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        focus(node(0x2000));
        typeValue(QString::number(++value));
        c.change();
        const QByteArray theirs = testsupport::readFile(file);
        prompts.clear();
        prompts.confirmAnswers = {c.yes};
        command("mnuMain_Save")->trigger();
        EXPECT_EQ(prompts.texts("confirm"), c.asked ? QStringList{question} : QStringList());
        EXPECT_TRUE(prompts.texts("error").isEmpty());
        if (c.asked && !c.yes) {
            EXPECT_EQ(testsupport::readFile(file), theirs);
            EXPECT_TRUE(doc->Modified());
            EXPECT_FALSE(doc->LastSaveOk());
            // Closing with Yes to saving asks again and, refused, keeps the window open.
            prompts.clear();
            prompts.askAnswers = {Prompts::Answer::Yes};
            prompts.confirmAnswers = {false};
            EXPECT_FALSE(frm->close());
            EXPECT_EQ(prompts.texts("confirm"), QStringList{question});
            EXPECT_TRUE(frm->isVisible());
            EXPECT_EQ(testsupport::readFile(file), theirs);
            continue;
        }
        EXPECT_EQ(iniValue(file, "2000", "ParameterValue"), QString::number(value));
        EXPECT_EQ(nodeName(), QStringLiteral("Узел 7"));
        EXPECT_FALSE(doc->Modified());
        EXPECT_TRUE(doc->LastSaveOk());
    }
    // Save As onto another program's file: its dialog asked about the file already there.
    const QString other = path(QStringLiteral("чужой.ini"));
    ASSERT_TRUE(QFile::copy(file, other));
    rename(QStringLiteral("Узел у входа"));
    prompts.clear();
    prompts.saveAnswers = {other};
    command("mnuMain_SaveAs")->trigger();
    EXPECT_TRUE(prompts.texts("confirm").isEmpty());
    EXPECT_EQ(doc->FileName(), QFileInfo(other).absoluteFilePath());
    EXPECT_EQ(iniValue(other, "2000", "ParameterValue"), QString::number(value));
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
            const QByteArray name = it.key().toLatin1();
            int visible = 0;
            int enabled = 0;
            if (QAction* item = frm->findChild<QAction*>(it.key())) {
                visible = item->isVisible();
                enabled = item->isEnabled();
            } else {
                visible = !child<QWidget>(name.constData())->isHidden();
                enabled = child<QWidget>(name.constData())->isEnabled();
            }
            shown[it.key()] = {visible, it.value().second < 0 ? -1 : enabled};
        }
        EXPECT_EQ(shown, c.expected) << "dialog " << c.dialog << " on " << c.on;
        EXPECT_EQ(c.dialog ? ctrl.DialogMode : ctrl.DebugMode, c.on);
    }
}

// A port that cannot be opened: the task-bar button flashes and the box names the port, then the
// operation fails as every failed read does. A port that is there but held by another program
// (the emulator's line, opened by another program of the system) is told as busy.
TEST_F(MainWindowFramesTest, APortThatCannotBeOpenedFlashesAndShowsItsBox)
{
    SerialPort holder;
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held by another program" : "not there");
        QString port = path("line");
        if (held) {
            startDevice();
            port = sim.path();
            holder.setDeviceName(port);
            ASSERT_TRUE(holder.open());
        }
        start(held ? deviceWords() : QStringList());
        prompts.clear();
        ctrl.ExitCode = 0;
        command("tlbtnReadVisible")->trigger();
        EXPECT_EQ(prompts.records.size(), 2);
        EXPECT_TRUE(testsupport::flashedThenShown(
            prompts, QStringLiteral("Порт ") + port +
                         (held ? QStringLiteral(" занят другой программой")
                               : QStringLiteral(" недоступен"))));
        EXPECT_EQ(lastMessage(), QStringLiteral("Ошибка чтения параметров"));
        EXPECT_EQ(ctrl.ExitCode, 4);
    }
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
