// The journal reader's main window, offscreen, found by its components' names.

#include "CodePage.h"
#include "DevSim.h"
#include "InstalledLog.h"
#include "JournalLineTest.h"
#include "JournalStore.h"
#include "Prompts.h"
#include "SerialPort.h"
#include "TMultiCell.h"
#include "TMultiGrid.h"
#include "TestSupport.h"
#include "Winspinedit.h"
#include "untConnection.h"
#include "untDataTransfer.h"
#include "untLogReader.h"
#include "untMain.h"
#include "untMsgsList.h"
#include "untProcessCtrl.h"
#include "untProgress.h"
#include "untReadWizard.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <optional>

using namespace nodilog;

using nodilog::TfrmMain;
using testsupport::findChild;

namespace {

class MainWindowTest : public testsupport::TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // The event descriptions of both reader types in the data folder.
        for (const char* f : {"EventsType1.ini", "EventsType2.ini"})
            ASSERT_TRUE(QFile::copy(installedLogFile(QString::fromLatin1(f)), path(f)));
    }

    std::unique_ptr<TfrmMain> start(QStringList words = {})
    {
        auto w = std::make_unique<TfrmMain>(&ctrl);
        words << "-dir" << dir() << "/dir";
        w->FormCreate(words);
        w->SetOpenExported([this](const QString& file) {
            opened << file;
            return desktopOpens;
        });
        return w;
    }
    QStringList messageTexts(const TfrmMain& w, int kind) const
    {
        QStringList t;
        for (int i = 0; i < w.Messages()->Count(); ++i)
            if (w.Messages()->GetMessage(i)->Kind == kind)
                t << w.Messages()->GetMessage(i)->MessageText;
        return t;
    }

    QStringList opened;
    // Whether the desktop has a program for the exported page.
    bool desktopOpens = true;
    TProcessCtrl ctrl;
    ScriptedPrompts prompts;
    ScopedPrompts guard{&prompts};
};

} // namespace

TEST_F(MainWindowTest, TheTabShownIsTheJournalSaveExports)
{
    auto w = start();
    auto* pages = findChild<QTabWidget>(w.get(), "lmdpcLog");
    const struct
    {
        const char* tab;
        TLog* log;
        QString caption;
    } tabs[] = {
        {"lmdtsCommon", w->Document()->CompositeLog(), "Составной журнал"},
        {"lmdtsFire", w->Document()->FireLog(), "Журнал пожаров"},
        {"lmdtsMain", w->Document()->MainLog(), "Основной журнал"},
    };
    // At start: the composite journal, shown and current.
    EXPECT_EQ(pages->currentWidget()->objectName(), "lmdtsCommon");
    EXPECT_EQ(w->Document()->CurrentLog(), w->Document()->CompositeLog());
    for (const auto& t : tabs) {
        SCOPED_TRACE(t.tab);
        auto* page = findChild<QWidget>(w.get(), t.tab);
        EXPECT_EQ(pages->tabText(pages->indexOf(page)), t.caption);
        pages->setCurrentWidget(page);
        EXPECT_EQ(w->Document()->CurrentLog(), t.log);

        // Save exports the journal of that tab.
        t.log->Clear();
        t.log->Insert(std::make_unique<TLogEvent>(
            "00000000", false, "Объект " + t.caption, nullptr,
            QDateTime(QDate(2024, 3, 15), QTime(14, 5, 9), Qt::UTC), "0102", "2A"));
        const QString file = path(QStringLiteral("%1.html").arg(t.tab));
        prompts.saveAnswers.push_back(file);
        findChild<QAction>(w.get(), "tlbtnSave")->trigger();
        const QByteArray page_ = testsupport::readFile(file);
        const QString text =
            page_.contains(t.caption.toUtf8()) ? QString::fromUtf8(page_) : CodePage::decode(page_);
        EXPECT_TRUE(text.contains(t.caption)) << text.toStdString();
        EXPECT_EQ(opened.value(opened.size() - 1), file);
        EXPECT_TRUE(text.contains("Объект " + t.caption));
        for (const auto& other : tabs) {
            if (other.log != t.log) {
                EXPECT_FALSE(text.contains("Объект " + other.caption));
            }
        }
    }
}

// Save on a machine without a program for web pages: the page written stays, and the error
// display says where it is; where the page opens, nothing is said.
TEST_F(MainWindowTest, AnExportedPageThatCannotBeOpenedIsKeptAndSaidSo)
{
    auto w = start();
    w->Document()->CompositeLog()->Insert(std::make_unique<TLogEvent>(
        "00000000", false, "Объект", nullptr,
        QDateTime(QDate(2024, 3, 15), QTime(14, 5, 9), Qt::UTC), "0102", "2A"));
    for (const bool opens : {true, false}) {
        SCOPED_TRACE(opens ? "opened" : "not opened");
        prompts.clear();
        desktopOpens = opens;
        const QString file =
            path(opens ? QStringLiteral("открыт.html") : QStringLiteral("журнал 100% \"%1\".html"));
        prompts.saveAnswers.push_back(file);
        findChild<QAction>(w.get(), "mnuMain_Save")->trigger();
        EXPECT_EQ(opened.value(opened.size() - 1), file);
        EXPECT_TRUE(testsupport::readFile(file).endsWith("</html>\r\n"));
        const QStringList said =
            opens ? QStringList()
                  : QStringList{Prompts::errorText(
                        "Журнал событий записан в файл \"" + file +
                        "\", но открыть его не удается. Возможно, не установлен веб-браузер")};
        EXPECT_EQ(prompts.texts(QStringLiteral("error")), said);
    }
}

TEST_F(MainWindowTest, AReaderTypeWithoutAReaderIsRefusedAndTheLastValidOneStays)
{
    auto w = start({"-type", "2"});
    ASSERT_NE(w->Document()->Reader(), nullptr);
    EXPECT_EQ(w->Document()->Reader()->ReaderType(), 2);
    // A record keeps its description when the reader that loaded it goes.
    const TEvent* fire = w->Document()->Reader()->FindEvent("01");
    ASSERT_NE(fire, nullptr);
    const QString text = fire->Text;
    w->Document()->FireLog()->Insert(
        std::make_unique<TLogEvent>("00000000", false, "", fire, QDateTime(), "", "01"));

    auto* edit = findChild<TWinSpinEdit>(w.get(), "wseLogType");
    EXPECT_EQ(edit->Value(), 2);
    for (const int refused : {3, 0}) {
        SCOPED_TRACE(refused);
        edit->SetValue(refused);
        EXPECT_EQ(w->Document()->LogType(), 2);
        ASSERT_NE(w->Document()->Reader(), nullptr);
        EXPECT_EQ(w->Document()->Reader()->ReaderType(), 2);
        EXPECT_EQ(edit->Value(), 2);
    }
    EXPECT_EQ(messageTexts(*w, TMsgsList::mkError).size(), 2);
    edit->SetValue(1);
    EXPECT_EQ(w->Document()->Reader()->ReaderType(), 1);
    ASSERT_TRUE(w->Document()->FireLog()->Item(0)->Event);
    EXPECT_EQ(w->Document()->FireLog()->Item(0)->Event->Text, text);
}

// The run context knows no window: the window follows its debug mode with its own items, also
// when the mode changes after the start.
TEST_F(MainWindowTest, TheRunsDebugModeShowsAndHidesTheDebugItems)
{
    auto w = start();
    for (const bool on : {true, false, true}) {
        SCOPED_TRACE(on);
        ctrl.SetDebugMode(on);
        EXPECT_EQ(findChild<QToolBar>(w.get(), "tlbDebug")->isVisibleTo(w.get()), on);
        EXPECT_EQ(findChild<QAction>(w.get(), "tlbtnTerminal")->isVisible(), on);
        EXPECT_EQ(findChild<QAction>(w.get(), "mnuMain_Terminal")->isVisible(), on);
        EXPECT_EQ(findChild<QAction>(w.get(), "mnuMain_Terminal")->isEnabled(), on);
    }
}

// A read through a port that cannot be opened: the task-bar button flashes and the box names
// the port. The emulator's line held by another program is told as busy.
TEST_F(MainWindowTest, APortThatCannotBeOpenedFlashesAndShowsItsBox)
{
    devsim::DevSim sim;
    QString error;
    ASSERT_TRUE(sim.openPty(&error) && sim.start(&error)) << error.toStdString();
    SerialPort holder;
    holder.setDeviceName(sim.path());
    ASSERT_TRUE(holder.open());
    const struct
    {
        QString port;
        QString box;
    } cases[] = {
        {path(QStringLiteral("нет порта")), QStringLiteral(" недоступен")},
        {sim.path(), QStringLiteral(" занят другой программой")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port.toStdString());
        auto w = start();
        w->Document()->Port().setDeviceName(c.port);
        prompts.clear();
        ctrl.ExitCode = 0;
        EXPECT_FALSE(w->ReadLogs());
        EXPECT_TRUE(
            testsupport::flashedThenShown(prompts, QStringLiteral("Порт ") + c.port + c.box));
        EXPECT_EQ(ctrl.ExitCode, 8);
    }
    holder.close();
    sim.stop();
}

// The port menus list the ports present, take the port and the rate of the command line, and
// list the ports again when asked, as often as asked.
TEST_F(MainWindowTest, ThePortMenusFollowThePortsAndTheCommandLine)
{
    // Only the ports of NODI_PORTS, which the test changes; both as they were at the end.
    struct Ports
    {
        bool set = qEnvironmentVariableIsSet("NODI_PORTS");
        QByteArray listed = qgetenv("NODI_PORTS");
        Ports() { qputenv("NODI_TEST_NO_SYSTEM_PORTS", "1"); }
        ~Ports()
        {
            qunsetenv("NODI_TEST_NO_SYSTEM_PORTS");
            if (set)
                qputenv("NODI_PORTS", listed);
            else
                qunsetenv("NODI_PORTS");
        }
    } ports;
    qputenv("NODI_PORTS", "/dev/nodi-a:/dev/nodi-b");
    auto w = start({"-port", "/DEV/NODI-B", "-baudrate", "9600"});
    const auto captions = [&](const char* menu) {
        QStringList shown;
        for (QAction* a : findChild<QMenu>(w.get(), menu)->actions())
            shown << a->text() + (a->isChecked() ? "*" : "");
        return shown;
    };
    auto* port = findChild<QToolButton>(w.get(), "tlbtnComPort");
    for (const char* menu : {"mnuMain_SelectPort", "pumComPort"})
        EXPECT_EQ(captions(menu), QStringList({"/dev/nodi-a", "/dev/nodi-b*"})) << menu;
    EXPECT_EQ(port->text(), "/dev/nodi-b");
    EXPECT_EQ(w->Document()->Port().deviceName(), "/dev/nodi-b");
    EXPECT_EQ(findChild<QToolButton>(w.get(), "tlbtnBaudrate")->text(), "9600");
    EXPECT_EQ(w->Document()->Port().baudRate(), 9600);
    EXPECT_TRUE(findChild<QAction>(w.get(), "mnuMain_br9600")->isChecked());
    EXPECT_TRUE(findChild<QAction>(w.get(), "pumBaudrate_br9600")->isChecked());

    // A port chosen in the pop-up is checked in the menu as well.
    findChild<QMenu>(w.get(), "pumComPort")->actions().at(0)->trigger();
    EXPECT_EQ(captions("mnuMain_SelectPort"), QStringList({"/dev/nodi-a*", "/dev/nodi-b"}));
    EXPECT_EQ(w->Document()->Port().deviceName(), "/dev/nodi-a");

    // The ports go, and come back: the device kept while it is listed, else the first port.
    prompts.clear();
    qputenv("NODI_PORTS", "");
    w->FillPortMenus();
    for (const char* menu : {"mnuMain_SelectPort", "pumComPort"})
        EXPECT_EQ(captions(menu), QStringList{"COM-порты отсутствуют"}) << menu;
    EXPECT_EQ(port->text(), "---");
    EXPECT_TRUE(w->Document()->Port().deviceName().isEmpty());
    EXPECT_EQ(messageTexts(*w, TMsgsList::mkError), QStringList{"COM-порты отсутствуют"});
    qputenv("NODI_PORTS", "/dev/nodi-b:/dev/nodi-c");
    w->FillPortMenus();
    w->FillPortMenus();
    EXPECT_EQ(captions("pumComPort"), QStringList({"/dev/nodi-b*", "/dev/nodi-c"}));
    EXPECT_EQ(port->text(), "/dev/nodi-b");
}

TEST_F(MainWindowTest, BadOptionValuesAreNamedAndTheStartCompletes)
{
    auto w = start(
        {"-type", "два", "-bus", "5", "-node", "узел", "-ctrlr", "1", "-type", "7", "-debug"});
    // The start went through: reader, address, debug bar.
    ASSERT_NE(w->Document()->Reader(), nullptr);
    EXPECT_EQ(w->Document()->LogType(), 1);
    EXPECT_EQ(w->Document()->Transfer()->Bus, 5);
    EXPECT_EQ(w->Document()->Transfer()->Node, 0);
    EXPECT_EQ(w->Document()->Transfer()->Controller, 1);
    EXPECT_TRUE(findChild<QToolBar>(w.get(), "tlbDebug")->isVisibleTo(w.get()));
    EXPECT_EQ(findChild<TWinSpinEdit>(w.get(), "wseBus")->Value(), 5);
    const QStringList errors = messageTexts(*w, TMsgsList::mkError);
    EXPECT_TRUE(errors.filter("-type").size() >= 1) << errors.join('|').toStdString();
    EXPECT_EQ(errors.filter("-node").size(), 1);
    EXPECT_EQ(errors.filter(" 7 ").size(), 1);
    EXPECT_TRUE(w->MessagesPanelVisible());
}

// A bad option logs its message while the start makes the window, before it is shown; the
// message column takes the width the panel leaves it from then on, as the window's size changes.
TEST_F(MainWindowTest, TheMessageColumnTakesThePanelsWidthFromTheFirstMessageOn)
{
    auto w = start({"-type", "x"});
    const QStringList errors = messageTexts(*w, TMsgsList::mkError);
    ASSERT_EQ(errors.filter("-type").size(), 1) << errors.join('|').toStdString();
    ASSERT_TRUE(w->MessagesPanelVisible());
    auto* grid = findChild<TMultiGrid>(w.get(), "mgdMsgs");
    const auto left = [grid] {
        return grid->viewport()->width() - grid->ColWidths(0) - grid->ColWidths(1) - 3;
    };
    const int textWidth = grid->fontMetrics().horizontalAdvance(errors.filter("-type").value(0));
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    const QSize shown = w->size();
    const struct
    {
        const char* what;
        QSize size;
    } steps[] = {
        {"as shown", shown},
        {"wider", shown + QSize(300, 0)},
        {"narrower", shown - QSize(200, 0)},
        {"taller", shown + QSize(0, 150)},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        w->resize(step.size);
        EXPECT_TRUE(QTest::qWaitFor([&] { return w->size() == step.size; }));
        EXPECT_TRUE(QTest::qWaitFor([&] { return grid->ColWidths(2) == left(); }))
            << grid->ColWidths(2) << " of " << left();
        // The whole message is read in its column.
        EXPECT_GT(grid->ColWidths(2), textWidth);
    }
}

TEST_F(MainWindowTest, TheClearToolButtonAndMenuCommandBothEmptyTheMessageJournal)
{
    auto w = start();
    for (const char* name : {"tlbtnClearMsgs", "mnuMain_ClearMsgs"}) {
        SCOPED_TRACE(name);
        w->Messages()->AddMessage(TMsgsList::mkError, "a");
        w->Messages()->AddMessage(TMsgsList::mkWarning, "b");
        findChild<QAction>(w.get(), name)->trigger();
        EXPECT_EQ(w->Messages()->Count(), 0);
        EXPECT_EQ(findChild<TMultiGrid>(w.get(), "mgdMsgs")->RowCount(), 2);
    }
}

// Before any read each journal's grid shows its header and one empty row: "Нет событий" belongs
// to a read that found none.
TEST_F(MainWindowTest, TheGridsStartWithAnEmptyRowBelowTheirHeader)
{
    auto w = start();
    for (const char* name : {"mgdCommonLog", "mgdFireLog", "mgdMainLog"}) {
        SCOPED_TRACE(name);
        const auto* grid = findChild<TMultiGrid>(w.get(), name);
        ASSERT_EQ(grid->RowCount(), 2);
        EXPECT_EQ(grid->GetCells(3, 0)->Text(), QStringLiteral("Событие"));
        for (int c = 0; c < grid->ColCount(); ++c) {
            EXPECT_EQ(grid->GetCells(c, 1)->Text(), QString()) << c;
            EXPECT_EQ(grid->GetCells(c, 1)->BackColor(), grid->palette().color(QPalette::Base));
        }
    }
}

// Each journal saved before any read, so without records: a page valid in its own XHTML 1.1 that
// keeps the table's head row and says there are no events.
TEST_F(MainWindowTest, AnEmptyJournalSavesAsAValidPage)
{
    auto w = start();
    auto* pages = findChild<QTabWidget>(w.get(), "lmdpcLog");
    for (const char* tab : {"lmdtsCommon", "lmdtsFire", "lmdtsMain"}) {
        SCOPED_TRACE(tab);
        pages->setCurrentWidget(findChild<QWidget>(w.get(), tab));
        ASSERT_EQ(w->Document()->CurrentLog()->Count(), 0);
        const QString file = path(QStringLiteral("%1.html").arg(tab));
        prompts.saveAnswers.push_back(file);
        findChild<QAction>(w.get(), "mnuMain_Save")->trigger();
        ASSERT_EQ(opened.value(opened.size() - 1), file);
        EXPECT_EQ(testsupport::xmllint(file, {QStringLiteral("--valid")}), QString());
        const QString page = CodePage::decode(testsupport::readFile(file));
        EXPECT_TRUE(page.contains(QStringLiteral("<th class=\"event\">Событие</th>")));
        EXPECT_TRUE(page.contains(QStringLiteral("<p>Количество событий: 0</p>")));
    }
}

namespace {

// The main window reading a controller at 1.0.0 on the emulator's line (the line's own runner
// stays unused), with its progress window
// and read wizard; the wizard is answered with `count` (none: cancelled) once it shows, and the
// progress window's Cancel is pressed at step `cancelAt` of the journals' read.
class MainWindowReadTest : public JournalLineTest<RequestLog, devsim::JournalHandler>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        startLine(devsim::Address{1, 0, 0}, {});
        load(controllerJournals);
        // The emulator's line is the port listed.
        ports = qgetenv("NODI_PORTS");
        qputenv("NODI_PORTS", sim.path().toLocal8Bit());

        w = std::make_unique<TfrmMain>(&ctrl);
        progress = std::make_unique<TfrmProgress>(w.get(), &ctrl);
        wizard = std::make_unique<TfrmReadWizard>(w.get());
        w->SetProgress(progress.get());
        w->SetReadWizard(wizard.get());
        w->FormCreate({"-type", "2", "-ctrlr", "1", "-bus", "0", "-node", "0", "-dir",
                       QStringLiteral(NODI_INSTALLED_LOG_DIR), "/dir", "-port", sim.path()});
        w->SetOpenExported([](const QString&) { return true; });
        w->Document()->Transfer()->Connection()->SetAnswerTime(100);
        w->show();

        QObject::connect(&progress->State(), &TProgressState::PositionChanged, [this] {
            const TJournalProgressState& state = progress->State();
            if (cancelAt > 0 && state.Running() &&
                state.Operation() == TJournalProgressState::opReadLogs &&
                state.Position() >= cancelAt)
                progress->btnCancel()->click();
        });
        // The wizard is modal: it is answered from its own loop.
        answering.setInterval(20);
        QObject::connect(&answering, &QTimer::timeout, [this] {
            auto* shown = qobject_cast<TfrmReadWizard*>(QApplication::activeModalWidget());
            if (!shown)
                return;
            if (count) {
                shown->wseCount()->SetValue(*count);
                shown->btnOk()->click();
            } else {
                shown->btnCancel()->click();
            }
        });
        answering.start();
    }
    void TearDown() override
    {
        answering.stop();
        w->SetProgress(nullptr);
        w->SetReadWizard(nullptr);
        // The wizard is the window's child.
        wizard.reset();
        progress.reset();
        w.reset();
        if (ports.isNull())
            qunsetenv("NODI_PORTS");
        else
            qputenv("NODI_PORTS", ports);
        JournalLineTest::TearDown();
    }

    void read() { findChild<QAction>(w.get(), "mnuMain_ReadLogs")->trigger(); }
    // The time column of a grid's rows below its header.
    QStringList rows(const char* grid) const
    {
        const auto* g = findChild<TMultiGrid>(w.get(), grid);
        QStringList times;
        for (int r = 1; r < g->RowCount(); ++r)
            times << g->GetCells(1, r)->Text();
        return times;
    }
    // Saves the journal of a tab through the Save command; the page's text.
    QString save(const char* tab)
    {
        findChild<QTabWidget>(w.get(), "lmdpcLog")
            ->setCurrentWidget(findChild<QWidget>(w.get(), tab));
        const QString file = folder.filePath(QStringLiteral("%1-%2.html").arg(tab).arg(++saved));
        prompts.saveAnswers.push_back(file);
        findChild<QAction>(w.get(), "tlbtnSave")->trigger();
        return CodePage::decode(testsupport::readFile(file));
    }

    QTemporaryDir folder;
    QByteArray ports;
    std::unique_ptr<TfrmMain> w;
    std::unique_ptr<TfrmProgress> progress;
    std::unique_ptr<TfrmReadWizard> wizard;
    QTimer answering;
    std::optional<int> count = 2;
    int cancelAt = 0;
    int saved = 0;
};

} // namespace

// An address typed in the debug tool bar is asked at as it is shown: a number above the
// largest address shows as the address taken before the read starts.
TEST_F(MainWindowReadTest, TheDebugAddressShownIsTheOneRead)
{
    auto* node = findChild<TWinSpinEdit>(w.get(), "wseNode");
    node->selectAll();
    QTest::keyClicks(node, QStringLiteral("300"));
    ASSERT_EQ(node->text(), QStringLiteral("300"));
    QString shownAtTheRead;
    QObject::connect(&progress->State(), &TProgressState::OperationChanged, [&] {
        if (shownAtTheRead.isEmpty())
            shownAtTheRead = node->text();
    });
    count.reset();
    read();
    EXPECT_EQ(w->Document()->Transfer()->Node, 255);
    EXPECT_EQ(shownAtTheRead, QStringLiteral("255"));
}

// What the grids show is what Save exports: a read that is cancelled, or that finds the device
// silent, leaves the journals the earlier read gave, in the grids and in the exported pages.
TEST_F(MainWindowReadTest, AReadThatEndsEarlyLeavesTheJournalsTheGridsShowAndSaveExports)
{
    const struct
    {
        const char* tab;
        const char* grid;
        QStringList times;
    } journals[] = {
        {"lmdtsFire", "mgdFireLog", {"14:20:41", "14:05:09"}},
        {"lmdtsMain", "mgdMainLog", {"08:00:02", "09:30:15"}},
        {"lmdtsCommon", "mgdCommonLog", {"14:20:41", "14:05:09", "08:00:02", "09:30:15"}},
    };
    read();
    for (const auto& j : journals)
        ASSERT_EQ(rows(j.grid), j.times) << j.grid;

    enum class Ending
    {
        WizardCancelled,
        CancelledInTheRecords,
        DeviceSilent,
    };
    const struct
    {
        const char* name;
        Ending ending;
        QString said;
    } endings[] = {
        {"wizard cancelled", Ending::WizardCancelled,
         QStringLiteral("Операция чтения отменена пользователем")},
        {"cancelled in the records", Ending::CancelledInTheRecords,
         QStringLiteral("Операция чтения отменена пользователем")},
        {"device silent", Ending::DeviceSilent,
         QStringLiteral("Ошибка чтения заголовочных данных журнала пожаров")},
    };
    for (const auto& e : endings) {
        SCOPED_TRACE(e.name);
        count = 2;
        cancelAt = 0;
        switch (e.ending) {
        case Ending::WizardCancelled:
            count.reset();
            break;
        case Ending::CancelledInTheRecords:
            cancelAt = 1;
            break;
        case Ending::DeviceSilent:
            sim.with([](devsim::Simulator& s) {
                s.device(devsim::Address{1, 0, 0})->faults().silent = true;
            });
            break;
        }
        read();
        sim.with([](devsim::Simulator& s) { s.device(devsim::Address{1, 0, 0})->faults() = {}; });
        const TMsgsList& messages = *w->Messages();
        ASSERT_GT(messages.Count(), 0);
        EXPECT_EQ(messages.GetMessage(messages.Count() - 1)->MessageText, e.said);

        for (const auto& j : journals) {
            SCOPED_TRACE(j.tab);
            EXPECT_EQ(rows(j.grid), j.times);
            const QString page = save(j.tab);
            EXPECT_TRUE(
                page.contains(QStringLiteral("<p>Количество событий: %1</p>").arg(j.times.size())));
            for (const QString& time : j.times)
                EXPECT_TRUE(page.contains(time)) << time.toStdString();
        }
    }
}
