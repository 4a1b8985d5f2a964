// The structure window's topology read end to end against the device emulator on a
// pseudo-terminal: the emulator plays the installation of its description file, the designer
// builds the nodes it finds.

#include "NodeBranch.h"
#include "SerialPort.h"
#include "StructureFixture.h"
#include "untStructureModels.h"

#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <map>

namespace {

class TopologyReadTest : public StructureTest
{
protected:
    void SetUp() override
    {
        StructureTest::SetUp();
        controller = add(Controllers, 1, nullptr, QStringLiteral("К1"));
        if (!window())
            main->mnuMain_NewStructWndClick();
        document->TellStructureChanged(true);
        window()->vtvStructure()->setCurrentIndex(window()->TreeModel()->IndexAt(1));
    }
    void TearDown() override
    {
        stopSim();
        StructureTest::TearDown();
    }
    void stopSim()
    {
        if (!sim)
            return;
        sim->terminate();
        sim->waitForFinished(5000);
        sim.reset();
    }
    void clearBranch()
    {
        TAddrNodeContainer* units = children(controller);
        while (units->Count() > 0)
            units->Remove(units->Item(0));
    }
    // Starts the emulator playing the description, in place of one that runs.
    void startSim(const QString& description)
    {
        ASSERT_TRUE(testsupport::writeFile(path("sim.ini"), description.toUtf8()));
        startSimOn(path("sim.ini"));
    }
    void startSimOn(const QString& descriptionFile)
    {
        stopSim();
        sim = std::make_unique<QProcess>();
        sim->start(QStringLiteral(NODI_PROGRAM_DIR "/devsim"),
                   {QStringLiteral("--link"), path("line"), descriptionFile});
        ASSERT_TRUE(sim->waitForStarted());
        ASSERT_TRUE(sim->waitForReadyRead(5000));
        window()->Port()->setDeviceName(path("line"));
    }
    static QStringList branch(TAddrNode* node) { return addressBranch(node); }

    TAddrNode* controller = nullptr;
    std::unique_ptr<QProcess> sim;
};

TEST_F(TopologyReadTest, BuildsTheBranchTheControllerReports)
{
    const TNodeTypeData* unit = type(BusUnits);
    const TNodeTypeData* detector = type(Detectors);
    // A type whose range reaches the last address of a bus unit's topology.
    TNodeTypeData* io = document->NodesClasses()->ClassTypes(IOUnits)->Item(0);
    io->MaxAddr = 255;
    const QString hexUnit = QString::number(unit->Number, 16);
    const QString hexDetector = QString::number(detector->Number, 16);
    const int a = detector->MinAddr, b = detector->MinAddr + 40;
    // Two bus units, the second with two detectors on different level-3 requests, a device of a
    // type the catalogue does not know, and one at the last address.
    startSim(QStringLiteral("[Device 01.00.00]\r\n"
                            "[Device 01.01.80]\r\nType=%1\r\n"
                            "[Device 01.03.80]\r\nType=%1\r\n"
                            "[Device 01.03.%3]\r\nType=%2\r\n"
                            "[Device 01.03.%4]\r\nType=%2\r\n"
                            "[Device 01.03.%5]\r\nType=EE\r\n"
                            "[Device 01.03.FF]\r\nType=%6\r\n")
                 .arg(hexUnit, hexDetector, QString::number(a, 16).rightJustified(2, '0'),
                      QString::number(b, 16).rightJustified(2, '0'),
                      QString::number(b + 1, 16).rightJustified(2, '0'),
                      QString::number(io->Number, 16).rightJustified(2, '0')));
    // Level 3 counts on from level 2's steps, yet the bar never shows more than 100 %.
    int highest = 0;
    // The window outlives this body (the fixture closes it): the watch must not.
    const QMetaObject::Connection watching =
        QObject::connect(deviceProgress->prbProgress(), &QProgressBar::valueChanged, [&](int v) {
            highest =
                std::max(highest, v * 100 / std::max(1, deviceProgress->prbProgress()->maximum()));
        });
    const auto stopWatching = qScopeGuard([&watching] { QObject::disconnect(watching); });
    window()->mnuStructure_ReadSimpleTopologyClick();
    EXPECT_LE(highest, 100);
    EXPECT_EQ(deviceProgress->prbProgress()->maximum(), 16);
    EXPECT_EQ(branch(controller),
              (QStringList{QStringLiteral("1:") + unit->Name + QStringLiteral(" 1"),
                           QStringLiteral("3:") + unit->Name + QStringLiteral(" 3"),
                           QStringLiteral("  %1:%2 %1").arg(a).arg(detector->Name),
                           QStringLiteral("  %1:%2 %1").arg(b).arg(detector->Name),
                           QStringLiteral("  255:%1 255").arg(io->Name)}));
    EXPECT_EQ(log(),
              (QStringList{QStringLiteral(" - Чтение упрощенной топологии уровня 2"),
                           QStringLiteral(" - Распознано элементов: 2, не распознано: 0"),
                           QStringLiteral(" - Чтение упрощенной топологии уровня 3"),
                           QStringLiteral(" - В элементе с адресом 1 распознано элементов: 0, не "
                                          "распознано: 0"),
                           QStringLiteral(" - В элементе с адресом 3 распознано элементов: 3, не "
                                          "распознано: 1"),
                           QStringLiteral(" - Чтение упрощенной топологии успешно завершено")}));
    EXPECT_EQ(deviceProgress->prbProgress()->value(), deviceProgress->prbProgress()->maximum());
    EXPECT_TRUE(deviceProgress->btnClose()->isVisible());
    EXPECT_FALSE(deviceProgress->btnCancel()->isVisible());
    deviceProgress->close();

    // A controller with children is not read again.
    window()->mnuStructure_ReadSimpleTopologyClick();
    EXPECT_TRUE(prompts.texts(QStringLiteral("information"))
                    .last()
                    .startsWith(QStringLiteral("Устройство \"К1\" содержит дочерние элементы.")));
}

// The bar counts on from level 2 into level 3: with three bus units its maximum becomes 24 while
// it stands at the 10 requests of level 2, and it never goes back.
TEST_F(TopologyReadTest, LevelThreeWidensTheBarWithoutEmptyingIt)
{
    const QString hexUnit = QString::number(type(BusUnits)->Number, 16);
    startSim(QStringLiteral("[Device 01.00.00]\r\n[Device 01.01.80]\r\nType=%1\r\n"
                            "[Device 01.02.80]\r\nType=%1\r\n[Device 01.03.80]\r\nType=%1\r\n")
                 .arg(hexUnit));
    QProgressBar* bar = deviceProgress->prbProgress();
    // Each position the bar takes, with the maximum it has then.
    QList<std::pair<int, int>> shown;
    // The window outlives this body (the fixture closes it): the trace must not.
    const QMetaObject::Connection tracing =
        QObject::connect(bar, &QProgressBar::valueChanged, bar, [&](int v) {
            shown << std::pair{v, bar->maximum()};
        });
    const auto stopTracing = qScopeGuard([&tracing] { QObject::disconnect(tracing); });
    window()->mnuStructure_ReadSimpleTopologyClick();
    EXPECT_EQ(log().last(), QStringLiteral(" - Чтение упрощенной топологии успешно завершено"));
    QStringList trace;
    for (const auto& [value, maximum] : shown)
        trace << QStringLiteral("%1/%2").arg(value).arg(maximum);
    SCOPED_TRACE(trace.join(QLatin1Char(' ')).toStdString());
    const auto widened =
        std::find_if(shown.begin(), shown.end(), [](const auto& p) { return p.second == 24; });
    ASSERT_NE(widened, shown.end());
    // The first step of level 3 goes on from 10.
    EXPECT_EQ(widened->first, 11);
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_EQ(shown.last(), (std::pair{24, 24}));
    deviceProgress->close();
}

// The emulator's demo description holds the demo project's installation: read from controller 1,
// it gives the tree of its own devices and their types, through the demo catalogue.
TEST_F(TopologyReadTest, TheDemoInstallationGivesTheTreeItsDescriptionHolds)
{
    const QString file = QStringLiteral(NODI_DEMO_INSTALLATION);
    const IniFile description(file);
    // Bus address -> "address:name" of the bus unit, then its devices by address.
    std::map<int, QString> units;
    std::map<int, std::map<int, QString>> devices;
    for (const QString& section : description.sections()) {
        const QStringList address = section.mid(7).split(QLatin1Char('.'));
        const QString code = description.readString(section, QStringLiteral("Type"));
        if (!section.startsWith(QLatin1String("Device ")) || address.size() != 3 ||
            code.isEmpty() || address.at(0).toInt(nullptr, 16) != 1)
            continue;
        const int bus = address.at(1).toInt(nullptr, 16), node = address.at(2).toInt(nullptr, 16);
        if (bus == 0)
            continue; // the controller itself, added by hand
        const bool unit = node == 0x80;
        const int at = unit ? bus : node;
        const TNodeTypeData* t = document->NodesClasses()->FindType(quint8(code.toInt(nullptr, 16)),
                                                                    unit ? 2 : 3, quint8(at));
        ASSERT_NE(t, nullptr) << section.toStdString() << ": no catalogue type";
        const QString line = QStringLiteral("%1:%2 %1").arg(at).arg(t->Name);
        if (unit)
            units[bus] = line;
        else
            devices[bus][node] = QStringLiteral("  ") + line;
    }
    ASSERT_GE(units.size(), 2u);
    QStringList expected;
    for (const auto& [bus, line] : units) {
        expected << line;
        for (const auto& [node, device] : devices[bus])
            expected << device;
    }
    // Only devices behind a bus unit that is there.
    for (const auto& [bus, list] : devices)
        EXPECT_TRUE(units.count(bus)) << bus;

    startSimOn(file);
    window()->mnuStructure_ReadSimpleTopologyClick();
    EXPECT_EQ(log().last(), QStringLiteral(" - Чтение упрощенной топологии успешно завершено"));
    EXPECT_EQ(branch(controller), expected);
    deviceProgress->close();
}

TEST_F(TopologyReadTest, AnAnswerOfAnotherLengthFailsItsLevel)
{
    const QString hexUnit = QString::number(type(BusUnits)->Number, 16);
    const struct
    {
        const char* controllerLine; // a line of the controller's section
        bool levelTwo;              // the failure comes at level 2
    } cases[] = {
        {"2420.03=00", true},                                     // short
        {"2420.03=00000000000000000000000000000000000000", true}, // 19 bytes
        {"2441.02=00", false},
        // The length field asked for, with a byte fewer behind it: the addresses after it
        // would shift.
        {"Cut=2441.02", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.controllerLine);
        clearBranch();
        startSim(QStringLiteral("[Device 01.00.00]\r\n%1\r\n[Device 01.01.80]\r\nType=%2\r\n")
                     .arg(QLatin1String(c.controllerLine), hexUnit));
        window()->mnuStructure_ReadSimpleTopologyClick();
        EXPECT_EQ(log().last(),
                  QStringLiteral(" - Чтение упрощенной топологии завершено с ошибками"));
        EXPECT_EQ(children(controller)->Count(), c.levelTwo ? 0 : 1);
        EXPECT_TRUE(deviceProgress->btnClose()->isVisible());
        deviceProgress->close();
    }
}

TEST_F(TopologyReadTest, TopologyTextsAndTheNodesMade)
{
    const TNodeTypeData* unit = type(BusUnits);
    const QString code = QStringLiteral("%1").arg(unit->Number, 2, 16, QLatin1Char('0'));
    const struct
    {
        QString text;
        bool ok;
        int recognised, unrecognised;
    } cases[] = {
        {QStringLiteral("00") + code + QStringLiteral("00EE"), true, 1, 1},
        // Address 0 is outside every bus unit's range: counted, not made.
        {code, true, 0, 1},
        // A pair that is no hex number ends the text; the node before it stays.
        {QStringLiteral("00") + code + QStringLiteral("G1"), false, 1, 0},
        // Never more than 256 addresses.
        {QString(600, QLatin1Char('0')), true, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        quint8 unrecognised = 9, recognised = 9;
        EXPECT_EQ(
            document->CreateNodesFromTopology(c.text, 2, unrecognised, recognised, controller),
            c.ok);
        EXPECT_EQ(recognised, c.recognised);
        EXPECT_EQ(unrecognised, c.unrecognised);
        clearBranch();
    }
}

TEST_F(TopologyReadTest, LevelTwoFailuresAndUnknownTypes)
{
    const QString hexUnit = QString::number(type(BusUnits)->Number, 16);
    const QString hexDetector = QString::number(type(Detectors)->Number, 16);
    const QString detector = QStringLiteral("  5:") + type(Detectors)->Name + QStringLiteral(" 5");
    const QString unit = QStringLiteral("2:") + type(BusUnits)->Name + QStringLiteral(" 2");
    const struct
    {
        const char* name;
        QString description;
        QStringList log;
        QStringList branch;
        bool errorBox;
    } cases[] = {
        // Every answer garbled: the link gives up after its attempts, nothing is made.
        {"garbled",
         QStringLiteral("[Device 01.00.00]\r\nGarbled=1\r\n[Device 01.02.80]\r\nType=%1\r\n")
             .arg(hexUnit),
         {QStringLiteral(" - Чтение упрощенной топологии уровня 2"),
          QStringLiteral(" - Чтение упрощенной топологии завершено с ошибками")},
         {},
         true},
        // A bus unit of a type the catalogue does not know is counted, not made, and not asked
        // about at level 3; the known one is.
        {"unknown type",
         QStringLiteral("[Device 01.00.00]\r\n[Device 01.02.80]\r\nType=%1\r\n"
                        "[Device 01.02.05]\r\nType=%2\r\n[Device 01.04.80]\r\nType=EE\r\n"
                        "[Device 01.04.06]\r\nType=%2\r\n")
             .arg(hexUnit, hexDetector),
         {QStringLiteral(" - Чтение упрощенной топологии уровня 2"),
          QStringLiteral(" - Распознано элементов: 1, не распознано: 1"),
          QStringLiteral(" - Чтение упрощенной топологии уровня 3"),
          QStringLiteral(" - В элементе с адресом 2 распознано элементов: 1, не распознано: 0"),
          QStringLiteral(" - Чтение упрощенной топологии успешно завершено")},
         {unit, detector},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearBranch();
        prompts.records.clear();
        startSim(c.description);
        window()->mnuStructure_ReadSimpleTopologyClick();
        EXPECT_EQ(log(), c.log);
        EXPECT_EQ(branch(controller), c.branch);
        EXPECT_EQ(!prompts.texts(QStringLiteral("error")).isEmpty(), c.errorBox);
        EXPECT_TRUE(deviceProgress->btnClose()->isVisible());
        EXPECT_FALSE(deviceProgress->btnCancel()->isVisible());
        deviceProgress->close();
    }
}

// Cancel while level 3 waits for its first answer: the read stops at once and ends with the
// cancel lines; the bus units made before stay. The structure window cannot be closed meanwhile.
TEST_F(TopologyReadTest, ACancelStopsTheReadAndTheWindowStaysOpen)
{
    const QString hexUnit = QString::number(type(BusUnits)->Number, 16);
    const QString hexDetector = QString::number(type(Detectors)->Number, 16);
    startSim(QStringLiteral("[Device 01.00.00]\r\nDelayMs=100\r\n[Device 01.01.80]\r\nType=%1\r\n"
                            "[Device 01.01.05]\r\nType=%2\r\n[Device 01.02.80]\r\nType=%1\r\n")
                 .arg(hexUnit, hexDetector));
    bool cancelled = false;
    bool closed = true;
    const QMetaObject::Connection watching =
        QObject::connect(deviceProgress->memLog(), &QPlainTextEdit::textChanged, window(), [&] {
            if (cancelled ||
                !deviceProgress->memLog()->toPlainText().contains(QStringLiteral("уровня 3")))
                return;
            cancelled = true;
            QTimer::singleShot(0, window(), [&] {
                closed = window()->close();
                deviceProgress->btnCancel()->click();
            });
        });
    const auto stopWatching = qScopeGuard([&watching] { QObject::disconnect(watching); });
    window()->mnuStructure_ReadSimpleTopologyClick();
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(closed);
    ASSERT_NE(window(), nullptr);
    EXPECT_TRUE(window()->isVisible());
    EXPECT_EQ(log(), (QStringList{QStringLiteral(" - Чтение упрощенной топологии уровня 2"),
                                  QStringLiteral(" - Распознано элементов: 2, не распознано: 0"),
                                  QStringLiteral(" - Чтение упрощенной топологии уровня 3"),
                                  QStringLiteral(" - Чтение упрощенной топологии отменено "
                                                 "пользователем")}));
    EXPECT_EQ(branch(controller),
              (QStringList{QStringLiteral("1:") + type(BusUnits)->Name + QStringLiteral(" 1"),
                           QStringLiteral("2:") + type(BusUnits)->Name + QStringLiteral(" 2")}));
    EXPECT_TRUE(deviceProgress->btnClose()->isVisible());
    deviceProgress->close();
    // Once the read has ended the window closes as usual.
    EXPECT_TRUE(window()->close());
}

// A node file that cannot be written fails the read where it happens, said with its cause: the
// device it stands for is no unrecognised one, nothing after it is made, and the read never ends
// as a whole one. The disk of the branch's node files fails as a full disk fails
// (tests/common/FullDisk.c, linked in): from the first byte, once level 3 begins, on a folder that
// cannot take another name, when the write-back started while the read goes on fails, or only at
// the sync at the end. The nodes made before stay, each with its whole file.
TEST_F(TopologyReadTest, ANodeFileThatCannotBeWrittenFailsTheRead)
{
    const TNodeTypeData* unit = type(BusUnits);
    const TNodeTypeData* detector = type(Detectors);
    const int a = detector->MinAddr;
    startSim(QStringLiteral("[Device 01.00.00]\r\n[Device 01.01.80]\r\nType=%1\r\n"
                            "[Device 01.01.%3]\r\nType=%2\r\n[Device 01.02.80]\r\nType=%1\r\n")
                 .arg(QString::number(unit->Number, 16), QString::number(detector->Number, 16),
                      QString::number(a, 16).rightJustified(2, '0')));
    const QString folder = QFileInfo(controller->NodeFilePath()).absolutePath();
    // The node files of the branch folder, named by the stamps of their making (the year first,
    // as the controller's own): the branch's index beside them is not on the failing disk.
    const QString disk = QFileInfo(folder).canonicalFilePath() + QLatin1Char('/') +
                         QFileInfo(controller->NodeFilePath()).fileName().left(2);
    const QString noSpace = qt_error_string(ENOSPC);
    const QString failing = qt_error_string(EIO);
    const QString levelTwo = QStringLiteral(" - Чтение упрощенной топологии уровня 2");
    const QString levelThree = QStringLiteral(" - Чтение упрощенной топологии уровня 3");
    const QString units = QStringLiteral(" - Распознано элементов: 2, не распознано: 0");
    const QString failed = QStringLiteral(" - Чтение упрощенной топологии завершено с ошибками");
    // The line of a node file of the branch folder that could not be written, its stamp name
    // given as "*".
    const auto notWritten = [](const QString& why) {
        return QStringLiteral(" - Не удалось записать файл \"*\": %1").arg(why);
    };
    const QString unitOne = QStringLiteral("1:") + unit->Name + QStringLiteral(" 1");
    const QString unitTwo = QStringLiteral("2:") + unit->Name + QStringLiteral(" 2");
    const QString device = QStringLiteral("  %1:%2 %1").arg(a).arg(detector->Name);
    // The log of the whole branch made, up to the sync at the end.
    const QStringList allMade{
        levelTwo, units, levelThree,
        QStringLiteral(" - В элементе с адресом 1 распознано элементов: 1, не распознано: 0"),
        QStringLiteral(" - В элементе с адресом 2 распознано элементов: 0, не распознано: 0")};
    // Once this file is there, the disk is full.
    const QString levelThreeBegun = path("level 3 begun");
    struct Case
    {
        const char* name;
        const char* mode; // the full disk's variable
        bool fromLevelThree;
        QStringList log;
        QStringList branch;
    };
    const Case cases[] = {
        {"no room at all",
         "NODI_FULL_DISK_ROOM",
         false,
         {levelTwo, notWritten(noSpace), failed},
         {}},
        {"no room once level 3 begins",
         "NODI_FULL_DISK_ROOM",
         true,
         {levelTwo, units, levelThree, notWritten(noSpace), failed},
         {unitOne, unitTwo}},
        {"a folder that cannot take another name",
         "NODI_FULL_DISK_NEW_NAME",
         false,
         {levelTwo, notWritten(noSpace), failed},
         {}},
        {"a write-back that fails while the read goes on",
         "NODI_FULL_DISK_WRITE_BACK",
         false,
         allMade + QStringList{notWritten(failing), failed},
         {unitOne, device, unitTwo}},
        {"a disk that is full only at the sync",
         "NODI_FULL_DISK_AT_SYNC",
         false,
         allMade + QStringList{notWritten(noSpace), failed},
         {unitOne, device, unitTwo}},
    };
    const auto sound = [] {
        for (const char* name :
             {"NODI_FULL_DISK_PATH", "NODI_FULL_DISK_WHEN", "NODI_FULL_DISK_ROOM",
              "NODI_FULL_DISK_NEW_NAME", "NODI_FULL_DISK_WRITE_BACK", "NODI_FULL_DISK_AT_SYNC"})
            qunsetenv(name);
    };
    const auto restore = qScopeGuard(sound);
    bool levelThreeSeen = false;
    const QMetaObject::Connection watching =
        QObject::connect(deviceProgress->memLog(), &QPlainTextEdit::textChanged, window(), [&] {
            if (!levelThreeSeen &&
                deviceProgress->memLog()->toPlainText().contains(QStringLiteral("уровня 3"))) {
                levelThreeSeen = true;
                ASSERT_TRUE(testsupport::writeFile(levelThreeBegun, ""));
            }
        });
    const auto stopWatching = qScopeGuard([&watching] { QObject::disconnect(watching); });
    int episode = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearBranch();
        QFile::remove(levelThreeBegun);
        levelThreeSeen = false;
        qputenv("NODI_FULL_DISK_PATH", QFile::encodeName(disk));
        // No room at all, or a failure of this case and run of its own (a write-back fails once
        // for each value).
        qputenv(c.mode, qstrcmp(c.mode, "NODI_FULL_DISK_ROOM") == 0
                            ? QByteArray("0")
                            : QFile::encodeName(path(QString::number(++episode))));
        if (c.fromLevelThree)
            qputenv("NODI_FULL_DISK_WHEN", QFile::encodeName(levelThreeBegun));
        window()->mnuStructure_ReadSimpleTopologyClick();
        sound();
        QStringList lines = log();
        const QString prefix = QStringLiteral(" - Не удалось записать файл \"") + folder + '/';
        for (QString& l : lines)
            if (const qsizetype end = l.indexOf(QStringLiteral(".ini\": "));
                l.startsWith(prefix) && end > prefix.size())
                l = notWritten(l.mid(end + 7));
        EXPECT_EQ(lines, c.log);
        EXPECT_EQ(branch(controller), c.branch);
        EXPECT_TRUE(deviceProgress->btnClose()->isVisible());
        deviceProgress->close();
        // Every node made has its whole file; no temporary file is left.
        QStringList files = QDir(folder).entryList(QDir::Files);
        files.removeAll(QStringLiteral("structure.ini"));
        QStringList named;
        const std::function<void(TAddrNode*)> collect = [&](TAddrNode* node) {
            named << QFileInfo(node->NodeFilePath()).fileName();
            for (int i = 0; children(node) && i < children(node)->Count(); ++i)
                collect(children(node)->Item(i));
        };
        collect(controller);
        files.sort();
        named.sort();
        EXPECT_EQ(files, named);
    }
}

TEST_F(TopologyReadTest, ASilentControllerEndsWithErrors)
{
    startSim(QStringLiteral("[Device 01.00.00]\r\nSilent=1\r\n"));
    window()->mnuStructure_ReadSimpleTopologyClick();
    EXPECT_EQ(log(), (QStringList{QStringLiteral(" - Чтение упрощенной топологии уровня 2"),
                                  QStringLiteral(" - Чтение упрощенной топологии завершено с "
                                                 "ошибками")}));
    EXPECT_EQ(branch(controller), QStringList{});
    EXPECT_TRUE(deviceProgress->btnClose()->isVisible());
    deviceProgress->close();
}

// A port that cannot be opened: the designer's link always shows its box, after the flash, and
// the read ends with errors.
TEST_F(TopologyReadTest, APortThatCannotBeOpenedFlashesAndShowsItsBox)
{
    const QString missing = path(QStringLiteral("нет порта"));
    window()->Port()->setDeviceName(missing);
    prompts.clear();
    window()->mnuStructure_ReadSimpleTopologyClick();
    EXPECT_TRUE(testsupport::flashedThenShown(prompts, QStringLiteral("Порт ") + missing +
                                                           QStringLiteral(" недоступен")));
    EXPECT_EQ(log().last(), QStringLiteral(" - Чтение упрощенной топологии завершено с ошибками"));
    deviceProgress->close();
}

} // namespace
