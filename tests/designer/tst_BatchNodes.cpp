// The structure window's batch read and write of nodes end to end: the real configurator started
// for each node against the device emulator on a pseudo-terminal.

#include "SerialPort.h"
#include "StructureFixture.h"
#include "untBatchNodes.h"
#include "untStructureModels.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <cerrno>
#include <functional>
#include <iostream>

namespace {

// A controller (1) with a bus unit (1) carrying two detectors (5, 6), in the working folder of a
// new project, with the configurator beside the designer and the emulator playing the four
// devices from copies of their node files.
class BatchNodesTest : public StructureTest
{
protected:
    void SetUp() override
    {
        StructureTest::SetUp();
        const QString program = path("Программа/");
        ASSERT_TRUE(QFile::copy(QStringLiteral(NODI_PROGRAM_DIR "/Nodiconf"), program + "NK.exe"));
        QFile(program + "NK.exe")
            .setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        controller = add(Controllers, 1, nullptr, QStringLiteral("К1"));
        unit = add(BusUnits, 1, controller, QStringLiteral("БУ1"));
        d5 = add(Detectors, 5, unit, QStringLiteral("Д5"));
        d6 = add(Detectors, 6, unit, QStringLiteral("Д6"));
        if (!window())
            main->mnuMain_NewStructWndClick();
        ASSERT_NE(window(), nullptr);
        document->TellStructureChanged(true);
        line = path("line");
    }
    void TearDown() override
    {
        stopSim();
        StructureTest::TearDown();
    }

    // The emulator's description: each device loads its memory from a copy of its node file (the
    // bus unit its formulas compiled with the project's catalogue, unless `formulas` is off: it
    // then plays them empty); `extra` lines go into the device's section.
    void startSim(const std::map<TAddrNode*, QString>& extra = {}, bool formulas = true)
    {
        QString ini;
        const std::pair<TAddrNode*, const char*> devices[] = {
            {controller, "01.00.00"}, {unit, "01.01.80"}, {d5, "01.01.05"}, {d6, "01.01.06"}};
        for (const auto& [node, address] : devices) {
            const QString copy =
                path(QStringLiteral("dev-%1.ini").arg(node->Address() + node->Level() * 100));
            QFile::remove(copy);
            EXPECT_TRUE(QFile::copy(node->NodeFilePath(), copy));
            ini += QStringLiteral("[Device %1]\r\nParameters=%2\r\n")
                       .arg(QLatin1String(address), QFileInfo(copy).fileName());
            if (node == unit && formulas)
                ini += QStringLiteral("ArgsBase=") + TProject::WorkFolder() +
                       QStringLiteral("Templates/ArgsBus.sqlite\r\n");
            const auto it = extra.find(node);
            if (it != extra.end())
                ini += it->second + QStringLiteral("\r\n");
        }
        // In the code page the emulator reads, as a path with Cyrillic letters needs.
        ASSERT_TRUE(testsupport::writeCp1251(path("sim.ini"), ini));
        sim = std::make_unique<QProcess>();
        sim->start(QStringLiteral(NODI_PROGRAM_DIR "/devsim"),
                   {QStringLiteral("--verbose"), QStringLiteral("--link"), line, path("sim.ini")});
        ASSERT_TRUE(sim->waitForStarted());
        ASSERT_TRUE(sim->waitForReadyRead(5000));
        setPort(line);
        // The configurator offers only the ports present; the emulator's line is one of them.
        qputenv("NODI_PORTS", line.toLocal8Bit());
        // A silent device fails its request quickly.
        qputenv("NODI_TEST_ANSWER_TIME", "200");
    }
    // "NK.exe" becomes a script that, for the configurator started with the words `when` (e.g.
    // " -node 5 "), first runs the shell lines `action`, then becomes the real configurator.
    void wrapConfigurator(const QString& when, const QString& action)
    {
        const QString nk = path("Программа/NK.exe");
        QFile::remove(nk);
        ASSERT_TRUE(testsupport::writeFile(
            nk, QStringLiteral("#!/bin/sh\ncase \" $* \" in *\"%1\"*) %2 ;; esac\n"
                               "exec '" NODI_PROGRAM_DIR "/Nodiconf' \"$@\"\n")
                    .arg(when, action)
                    .toUtf8()));
        QFile(nk).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    void restoreConfigurator()
    {
        const QString nk = path("Программа/NK.exe");
        QFile::remove(nk);
        ASSERT_TRUE(QFile::copy(QStringLiteral(NODI_PROGRAM_DIR "/Nodiconf"), nk));
        QFile(nk).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    void stopSim()
    {
        qunsetenv("NODI_PORTS");
        qunsetenv("NODI_TEST_ANSWER_TIME");
        if (!sim)
            return;
        sim->terminate();
        sim->waitForFinished(5000);
        if (::testing::Test::HasFailure())
            std::cerr << sim->readAllStandardError().left(3000).toStdString()
                      << sim->readAllStandardOutput().left(3000).toStdString();
        sim.reset();
    }
    void setPort(const QString& name) { window()->Port()->setDeviceName(name); }

    // Focuses the tree node with the caption.
    void focusTree(const QString& caption) { ::focusTree(window(), caption); }
    void selectRows(std::initializer_list<int> rows)
    {
        for (int row : rows)
            window()->elvData()->SelectionModel()->select(window()->ListModel()->index(row, 0),
                                                          QItemSelectionModel::Select |
                                                              QItemSelectionModel::Rows);
    }

    QString fileValue(TAddrNode* node, const QString& section)
    {
        IniFile ini(node->NodeFilePath());
        return ini.readString(section, QStringLiteral("ParameterValue"), QString());
    }

    TAddrNode* controller = nullptr;
    TAddrNode* unit = nullptr;
    TAddrNode* d5 = nullptr;
    TAddrNode* d6 = nullptr;
    QString line;
    std::unique_ptr<QProcess> sim;
};

TEST_F(BatchNodesTest, ReadAndWriteTheWholeBranch)
{
    const QString formula = fileValue(unit, QStringLiteral("4001"));
    ASSERT_FALSE(formula.isEmpty());
    // The controller holds another sound time and another name ("К2" in code page 1251).
    startSim({{controller, QStringLiteral("2003.00=2A\r\n3001.00=CA 32 00")}});
    focusTree(QStringLiteral("К1"));
    // The structure window stays open while its run goes.
    bool closed = true;
    QTimer::singleShot(50, window(), [&] { closed = window()->close(); });
    EXPECT_TRUE(window()->ReadSystem());
    EXPECT_FALSE(closed);
    EXPECT_TRUE(window()->isVisible());
    EXPECT_EQ(log(), (QStringList{QStringLiteral(" - Начало чтения"),
                                  QStringLiteral(" - Чтение успешно завершено")}));
    EXPECT_EQ(deviceProgress->lblCurrent()->text(), QStringLiteral("Чтение завершено"));
    // Its line names nodes as they are held, also one that looks like markup.
    EXPECT_EQ(deviceProgress->lblCurrent()->textFormat(), Qt::PlainText);
    // A long name wraps within the window's fixed width rather than being cut at its edge.
    EXPECT_TRUE(deviceProgress->lblCurrent()->wordWrap());
    // Saved by the configurator, reloaded by the designer, shown in the rebuilt tree.
    EXPECT_EQ(fileValue(controller, QStringLiteral("2003")), QStringLiteral("0x2A"));
    EXPECT_EQ(controller->Name(), QStringLiteral("К2"));
    EXPECT_EQ(window()->TreeModel()->Record(window()->TreeModel()->IndexAt(1))->Caption,
              QStringLiteral("К2"));
    // The bus unit's formulas come back from the device as they were written.
    EXPECT_EQ(fileValue(unit, QStringLiteral("4001")), formula);
    EXPECT_EQ(deviceProgress->prbProgress()->value(), deviceProgress->prbProgress()->maximum());
    EXPECT_EQ(deviceProgress->prbProgress()->maximum(), 4);
    EXPECT_TRUE(deviceProgress->btnClose()->isEnabled());
    EXPECT_EQ(QApplication::activeModalWidget(), deviceProgress.get());
    deviceProgress->close();

    EXPECT_TRUE(window()->WriteSystem());
    EXPECT_EQ(log(), (QStringList{QStringLiteral(" - Начало записи"),
                                  QStringLiteral(" - Запись успешно завершена")}));
    deviceProgress->close();
}

TEST_F(BatchNodesTest, ExitCodesOfTheConfiguratorInTheLog)
{
    // The bus unit is silent: a transfer error for it alone; the detectors go through.
    startSim({{unit, QStringLiteral("Silent=1")}});
    focusTree(QStringLiteral("БУ1"));
    selectRows({0, 1});
    EXPECT_TRUE(window()->ReadSelected());
    EXPECT_EQ(log(), (QStringList{QStringLiteral(" - Начало чтения"),
                                  QStringLiteral(" - Чтение успешно завершено")}));
    deviceProgress->close();
    focusTree(QStringLiteral("К1"));
    EXPECT_FALSE(window()->WriteSystem());
    EXPECT_EQ(log(), (QStringList{QStringLiteral(" - Начало записи"),
                                  QStringLiteral(" - Ошибка передачи данных. Узел: БУ1 (1)"),
                                  QStringLiteral(" - Запись завершена с ошибками")}));
    deviceProgress->close();
}

// Each way a configurator of a whole-branch run can end, with the real configurator against the
// emulator: the log line for the node, and whether the run goes on and ends with its final line.
TEST_F(BatchNodesTest, EachEndOfTheConfiguratorInABranchRun)
{
    const QString catalogue = TProject::WorkFolder() + QStringLiteral("Templates/ArgsBus.sqlite");
    const QString d6Before = fileValue(d6, QStringLiteral("2001"));
    const struct
    {
        const char* name;
        bool write;
        std::function<void()> prepare, restore;
        // Shell lines run by the detector 5's configurator as it starts ("NK.exe" wrapped).
        const char* d5Start;
        std::map<TAddrNode*, QString> extra;
        bool formulas;
        QStringList log;
        bool d6Read; // the node after the detector 5 was read
    } cases[] = {
        {"a value out of its limits",
         true,
         [&] { setFileValue(d5, QStringLiteral("2001"), QStringLiteral("99")); },
         [&] { setFileValue(d5, QStringLiteral("2001"), QStringLiteral("15")); },
         nullptr,
         {},
         true,
         {QStringLiteral(" - Начало записи"),
          QStringLiteral(" - Данные содержат ошибки. Узел: Д5 (5)"),
          QStringLiteral(" - Запись завершена с ошибками")},
         false},
        {"empty formulas on the device",
         false,
         {},
         {},
         nullptr,
         {},
         false,
         {QStringLiteral(" - Начало чтения"),
          QStringLiteral(" - Ошибка декодирования данных. Узел: БУ1 (1)"),
          QStringLiteral(" - Чтение завершено с ошибками")},
         true},
        {"a missing argument catalogue",
         false,
         [&] { ASSERT_TRUE(QFile::rename(catalogue, catalogue + ".away")); },
         [&] { ASSERT_TRUE(QFile::rename(catalogue + ".away", catalogue)); },
         nullptr,
         {},
         false,
         {QStringLiteral(" - Начало чтения"),
          QStringLiteral(" - Не удается подключиться к базе данных аргументов. Узел: БУ1 (1)"),
          QStringLiteral(" - Не удается подключиться к базе данных аргументов. Узел: Д5 (5)"),
          QStringLiteral(" - Не удается подключиться к базе данных аргументов. Узел: Д6 (6)"),
          QStringLiteral(" - Чтение завершено с ошибками")},
         false},
        {"killed by a signal while it waits for the device",
         false,
         {},
         {},
         "(sleep 0.6; kill -KILL $$) &",
         {{d5, QStringLiteral("Silent=1")}},
         true,
         {QStringLiteral(" - Начало чтения"),
          QStringLiteral(" - Программа конфигурации завершилась аварийно. Узел: Д5 (5)"),
          QStringLiteral(" - Чтение завершено с ошибками")},
         true},
        // The line taken away after the designer's test of the port: the configurator cannot
        // open it, for this node and the next.
        {"a line the configurator cannot open",
         false,
         {},
         {},
         "rm -f \"$NODI_PORTS\"",
         {},
         true,
         {QStringLiteral(" - Начало чтения"),
          QStringLiteral(" - Ошибка передачи данных. Узел: Д5 (5)"),
          QStringLiteral(" - Ошибка передачи данных. Узел: Д6 (6)"),
          QStringLiteral(" - Чтение завершено с ошибками")},
         false},
        // Cancelled in the configurator's own window: the run stops there, without a final line.
        {"cancelled in the configurator",
         false,
         {},
         {},
         "NODI_TEST_SCRIPT=cancel; export NODI_TEST_SCRIPT",
         {{d5, QStringLiteral("Silent=1")}},
         true,
         {QStringLiteral(" - Начало чтения"),
          QStringLiteral(" - Операция чтения отменена пользователем")},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        stopSim();
        if (c.prepare)
            c.prepare();
        if (c.d5Start)
            wrapConfigurator(QStringLiteral(" -node 5 "), QString::fromUtf8(c.d5Start));
        // The emulator holds another threshold for the detector 6 than its file.
        auto extra = c.extra;
        extra[d6] += QStringLiteral("\r\n2001.00=0011");
        startSim(extra, c.formulas);
        focusTree(QStringLiteral("К1"));
        if (c.write)
            window()->WriteSystem();
        else
            window()->ReadSystem();
        EXPECT_EQ(log(), c.log);
        EXPECT_TRUE(deviceProgress->btnClose()->isEnabled());
        deviceProgress->close();
        if (!c.write) {
            EXPECT_EQ(fileValue(d6, QStringLiteral("2001")),
                      c.d6Read ? QStringLiteral("0x0011") : d6Before);
        }
        setFileValue(d6, QStringLiteral("2001"), d6Before);
        if (c.restore)
            c.restore();
        if (c.d5Start)
            restoreConfigurator();
    }
}

// Every code but 0 and 1 means the node was not done: each is logged with the node and its cause,
// and the run, which goes on with the next node, ends with errors and false.
TEST_F(BatchNodesTest, ANodeTheConfiguratorCouldNotDoFailsTheRun)
{
    startSim();
    const struct
    {
        int d5, d6; // the exit codes of the two detectors' configurators
        QStringList lines;
    } cases[] = {
        {8,
         7,
         {QStringLiteral(" - Порт недоступен. Узел: Д5 (5)"),
          QStringLiteral(" - Таблицы аргументов в файле и приборе различаются или превышено "
                         "максимальное количество аргументов. Узел: Д6 (6)")}},
        {0, 3, {QStringLiteral(" - Программа конфигурации завершилась с кодом 3. Узел: Д6 (6)")}},
        {42, 0, {QStringLiteral(" - Программа конфигурации завершилась с кодом 42. Узел: Д5 (5)")}},
    };
    for (const auto& c : cases) {
        for (const bool write : {false, true}) {
            SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.d5).arg(c.d6).arg(write).toStdString());
            // Each detector's configurator ends with its code, the others do their work.
            wrapConfigurator(
                QStringLiteral(" -node 5 "),
                QStringLiteral("exit %1 ;; *\" -node 6 \"*) exit %2").arg(c.d5).arg(c.d6));
            focusTree(QStringLiteral("БУ1"));
            selectRows({0, 1});
            const bool ok = write ? window()->WriteSelected() : window()->ReadSelected();
            EXPECT_FALSE(ok);
            EXPECT_EQ(log(), QStringList{write ? QStringLiteral(" - Начало записи")
                                               : QStringLiteral(" - Начало чтения")}
                                 << c.lines
                                 << (write ? QStringLiteral(" - Запись завершена с ошибками")
                                           : QStringLiteral(" - Чтение завершено с ошибками")));
            deviceProgress->close();
        }
    }
    restoreConfigurator();
}

// A node file the configurator cannot save is told as what it is, in the configurator's own
// words (its message beside exit code 4), never as a fault on the line: on a disk full from the
// first byte, full only when the file is synced, or failing at the sync of its folder. The disk is
// the detector 5's configurator's own, failing as a full disk fails (tests/common/FullDisk.c,
// preloaded into it); its node file stays as it was, the next node is read, and the run ends
// with errors.
TEST_F(BatchNodesTest, ANodeFileTheConfiguratorCannotSaveIsToldWithItsCause)
{
    // The system's words as the configurator gives them.
    const QString noSpace = testsupport::programErrorText(ENOSPC);
    const QString failing = testsupport::programErrorText(EIO);
    const QString d5File = QFileInfo(d5->NodeFilePath()).canonicalFilePath();
    const QString folder = QFileInfo(d5File).absolutePath();
    struct Case
    {
        const char* name;
        const char* mode; // the full disk's variable, set to 0
        QString why;
    };
    const Case cases[] = {
        {"no room at all", "NODI_FULL_DISK_ROOM", noSpace},
        {"full only at the file's sync", "NODI_FULL_DISK_AT_SYNC", noSpace},
        {"a folder whose sync fails", "NODI_FULL_DISK_FOLDER_SYNC", failing},
    };
    startSim({{d6, QStringLiteral("2001.00=0011")}});
    const QString d6Before = fileValue(d6, QStringLiteral("2001"));
    const QByteArray d5Before = testsupport::readFile(d5File);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The detector 5's configurator alone has the failing disk: its node file's folder.
        wrapConfigurator(
            QStringLiteral(" -node 5 "),
            QStringLiteral("LD_PRELOAD='%1' NODI_FULL_DISK_PATH='%2' %3=0 "
                           "ASAN_OPTIONS=\"$ASAN_OPTIONS:verify_asan_link_order=0\"; "
                           "export LD_PRELOAD NODI_FULL_DISK_PATH %3 ASAN_OPTIONS")
                .arg(QStringLiteral(NODI_FULL_DISK_LIBRARY), folder, QLatin1String(c.mode)));
        focusTree(QStringLiteral("БУ1"));
        selectRows({0, 1});
        EXPECT_FALSE(window()->ReadSelected());
        EXPECT_EQ(log(), (QStringList{QStringLiteral(" - Начало чтения"),
                                      QStringLiteral(" - Не удалось записать файл \"%1\": %2. "
                                                     "Узел: Д5 (5)")
                                          .arg(d5File, c.why),
                                      QStringLiteral(" - Чтение завершено с ошибками")}));
        deviceProgress->close();
        // The file that could not be saved is as it was (or, past its folder's sync, whole);
        // nothing is left half written beside it; the next node was read.
        if (qstrcmp(c.mode, "NODI_FULL_DISK_FOLDER_SYNC") != 0) {
            EXPECT_EQ(testsupport::readFile(d5File), d5Before);
        }
        EXPECT_EQ(QDir(folder).entryList(QDir::Files).filter(QStringLiteral(".ini.")),
                  QStringList{});
        EXPECT_EQ(fileValue(d6, QStringLiteral("2001")), QStringLiteral("0x0011"));
        setFileValue(d6, QStringLiteral("2001"), d6Before);
    }
    restoreConfigurator();
}

// A configurator that cannot be started ends a read run; the nodes read before it are shown.
TEST_F(BatchNodesTest, AReadThatCannotStartItsNextConfiguratorShowsTheNodesRead)
{
    // The controller's configurator takes "NK.exe" away as it starts.
    wrapConfigurator(QStringLiteral(" -node 0 -bus 0 "), QStringLiteral("rm -f \"$0\""));
    startSim({{controller, QStringLiteral("3001.00=CA 32 00")}});
    focusTree(QStringLiteral("К1"));
    EXPECT_FALSE(window()->ReadSystem());
    EXPECT_EQ(log(), (QStringList{QStringLiteral(" - Начало чтения"),
                                  QStringLiteral(" - Не возможно создать процесс чтения")}));
    EXPECT_EQ(controller->Name(), QStringLiteral("К2"));
    EXPECT_EQ(window()->TreeModel()->Record(window()->TreeModel()->IndexAt(1))->Caption,
              QStringLiteral("К2"));
    EXPECT_TRUE(deviceProgress->btnClose()->isEnabled());
    deviceProgress->close();
}

TEST_F(BatchNodesTest, NoPortOrNoConfigurator)
{
    setPort(path("no-such-port"));
    focusTree(QStringLiteral("К1"));
    EXPECT_FALSE(window()->ReadSystem());
    EXPECT_EQ(log(), QStringList{QStringLiteral(" - Порт ") + path("no-such-port") +
                                 QStringLiteral(" недоступен. Операция чтения отменена")});
    deviceProgress->close();

    startSim();
    QFile::remove(path("Программа/NK.exe"));
    EXPECT_FALSE(window()->WriteSystem());
    EXPECT_EQ(log(), (QStringList{QStringLiteral(" - Начало записи"),
                                  QStringLiteral(" - Не возможно создать процесс записи")}));
    EXPECT_TRUE(deviceProgress->btnClose()->isEnabled());
    deviceProgress->close();
}

TEST(BatchNodesOutcome, EachExitCode)
{
    TCompanionNode node;
    node.Name = QStringLiteral("Д5");
    node.Address = 5;
    const struct
    {
        quint32 code;
        const char* line;
        bool clears, cancels;
    } cases[] = {
        {0, "", false, false},
        {1, " - Операция чтения отменена пользователем", false, true},
        {2, " - Данные содержат ошибки. Узел: Д5 (5)", true, false},
        {4, " - Ошибка передачи данных. Узел: Д5 (5)", true, false},
        {5, " - Ошибка декодирования данных. Узел: Д5 (5)", true, false},
        {6, " - Не удается подключиться к базе данных аргументов. Узел: Д5 (5)", true, false},
        {7,
         " - Таблицы аргументов в файле и приборе различаются или превышено максимальное "
         "количество аргументов. Узел: Д5 (5)",
         true, false},
        {8, " - Порт недоступен. Узел: Д5 (5)", true, false},
        // Codes the configurator never sets: the node was not done all the same.
        {3, " - Программа конфигурации завершилась с кодом 3. Узел: Д5 (5)", true, false},
        {200, " - Программа конфигурации завершилась с кодом 200. Узел: Д5 (5)", true, false},
        {BatchNodes::CrashCode, " - Программа конфигурации завершилась аварийно. Узел: Д5 (5)",
         true, false},
    };
    for (const auto& c : cases) {
        const BatchNodes::Outcome o = BatchNodes::ExitCodeOutcome(c.code, false, node);
        EXPECT_EQ(o.Line, QString::fromUtf8(c.line)) << c.code;
        EXPECT_EQ(o.ClearsSuccess, c.clears) << c.code;
        EXPECT_EQ(o.Cancels, c.cancels) << c.code;
    }
    // Found held by another program after the node: a failure on the line is the port's, the
    // other ends are what they are.
    const struct
    {
        quint32 code;
        const char* line;
    } busy[] = {
        {0, ""},
        {1, " - Операция чтения отменена пользователем"},
        {2, " - Данные содержат ошибки. Узел: Д5 (5)"},
        {4, " - Порт занят другой программой. Узел: Д5 (5)"},
        {5, " - Ошибка декодирования данных. Узел: Д5 (5)"},
        {8, " - Порт занят другой программой. Узел: Д5 (5)"},
    };
    for (const auto& c : busy) {
        const BatchNodes::Outcome o =
            BatchNodes::ExitCodeOutcome(c.code, false, node, QString(), true);
        EXPECT_EQ(o.Line, QString::fromUtf8(c.line)) << c.code;
        EXPECT_EQ(o.ClearsSuccess, c.code > 1) << c.code;
    }
    // The configurator's own words name the cause it met, whoever holds the port afterwards.
    const BatchNodes::Outcome said = BatchNodes::ExitCodeOutcome(
        4, false, node, QStringLiteral("Не удалось записать файл \"5.ini\": нет места"), true);
    EXPECT_EQ(said.Line, " - Не удалось записать файл \"5.ini\": нет места. Узел: Д5 (5)");
    EXPECT_TRUE(said.ClearsSuccess);
}

} // namespace
