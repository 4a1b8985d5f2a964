// The journal reader's program end to end: started with the designer's command lines against the
// device emulator on a pseudo-terminal, its windows answered by the scripted run.

#include "InstalledLog.h"
#include "Prompts.h"
#include "SerialPort.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <memory>

namespace {

const char* const journals = "[Journal 01.00.00]\r\n"
                             "Fire=01 03 01 050200000000 2024-03-15 14:05:09\r\n"
                             "Fire=81 03 01 050200000000 2024-03-15 14:20:41\r\n"
                             "Main=0A 03 01 070000000000 2024-03-14 09:12:00\r\n"
                             "Main=8A 03 01 070000000000 2024-03-14 09:30:15\r\n"
                             "Main=30 11 00 0201000A0000 2024-03-15 08:00:02\r\n"
                             "[Journal 01.01.80]\r\n"
                             "Fire=01 05 02 03 2024-03-15 14:05:09\r\n"
                             "Fire=81 05 02 03 2024-03-15 14:20:41\r\n"
                             "Main=0A 00 FE 07 2024-03-14 09:12:00\r\n"
                             "Main=0C 81 00 02 2024-03-14 09:30:15\r\n"
                             "Main=05 05 02 03 2024-03-15 08:00:02\r\n";

// What the program reported: the read's result, the message journal and the grids' rows.
struct Report
{
    bool finished = false;
    int exitCode = -1;
    QString result;
    QList<std::pair<int, QString>> messages;
    QStringList boxes;
    // Per grid: the time of each row (the date's month follows the system's names), and
    // "Нет событий" rows as such.
    QMap<QString, QStringList> rows;
    // Per grid: the event text of each row.
    QMap<QString, QStringList> events;
    QString output;

    QStringList messageTexts() const
    {
        QStringList t;
        for (const auto& m : messages)
            t << m.second;
        return t;
    }
};

// A program folder as the designer lays it out: the journal reader as "NL.exe" and the journal
// folder "tmpprjct/Templates/Log" with the event descriptions and grid styles.
class NodilogTest : public testsupport::TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        prog = path("Программа с пробелом/");
        ASSERT_TRUE(QDir().mkpath(prog + "tmpprjct/Templates/Log"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(NODI_PROGRAM_DIR "/Nodilog"), prog + "NL.exe"));
        QFile(prog + "NL.exe")
            .setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        for (const char* f :
             {"EventsType1.ini", "EventsType2.ini", "MainGridStyle.ini", "ExportGridStyle.ini"})
            ASSERT_TRUE(QFile::copy(installedLogFile(QString::fromLatin1(f)),
                                    prog + "tmpprjct/Templates/Log/" + f));
        ASSERT_TRUE(testsupport::writeFile(path("sim.ini"), journals));
        line = path("line");
    }
    void TearDown() override { stopSim(); }

    // With verbose, the emulator logs every request it receives (see stopSim()).
    void startSim(const QStringList& faults = {}, bool verbose = false)
    {
        QStringList args{QStringLiteral("--link"), line};
        if (verbose)
            args << QStringLiteral("--verbose");
        for (const QString& f : faults)
            args << QStringLiteral("--fault") << f;
        args << path("sim.ini");
        sim = std::make_unique<QProcess>();
        sim->start(QStringLiteral(NODI_PROGRAM_DIR "/devsim"), args);
        ASSERT_TRUE(sim->waitForStarted());
        ASSERT_TRUE(sim->waitForReadyRead(5000));
    }
    // Ends the emulator; gives the number of requests it received (counted when it was started
    // verbose).
    int stopSim()
    {
        if (!sim)
            return 0;
        sim->terminate();
        sim->waitForFinished(5000);
        const int frames = int(sim->readAllStandardError().count("in  "));
        sim.reset();
        return frames;
    }

    // The designer's journal command line for the controller with address 1, or for its bus
    // unit 1, with the automatic read. The designer passes each value as one argument; a line
    // typed in a shell, unquoted, splits the values with blanks into words.
    QStringList designerLine(bool busUnit, bool split = false) const
    {
        const QString device =
            busUnit ? QStringLiteral("Контроллер (1)БУ (1)") : QStringLiteral("Контроллер (1)");
        // The folder as the designer writes it: the program folder, then the journal folder in
        // Windows form.
        const QString folder = prog + "tmpprjct\\Templates\\Log\\";
        const auto value = [split](const QString& text) {
            return split ? text.split(QLatin1Char(' ')) : QStringList{text};
        };
        QStringList words{"-dialog", "-type", busUnit ? "1" : "2", "-device"};
        words << value(device) << "/device"
              << "-dir" << value(folder) << "/dir";
        words << "-node" << (busUnit ? "128" : "0") << "-bus" << (busUnit ? "1" : "0") << "-ctrlr"
              << "1"
              << "-port" << line << "-baudrate"
              << "115200"
              << "-autoread";
        return words;
    }

    Report run(const QStringList& words, const QString& script) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("NODI_PORTS"), line);
        env.insert(QStringLiteral("NODI_TEST_ANSWER_TIME"), QStringLiteral("100"));
        env.insert(QStringLiteral("NODI_TEST_SCRIPT"), script);
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(prog);
        p.start(prog + "NL.exe", words);
        Report r;
        r.finished = p.waitForFinished(60000);
        if (!r.finished) {
            p.kill();
            p.waitForFinished(5000);
        }
        r.exitCode = p.exitCode();
        r.output = QString::fromUtf8(p.readAllStandardOutput());
        for (const QString& l : r.output.split(QLatin1Char('\n'))) {
            const QStringList f = l.split(QLatin1Char('\t'));
            if (f.value(0) == QLatin1String("result"))
                r.result = f.value(1);
            else if (f.value(0) == QLatin1String("message"))
                r.messages.append({f.value(1).toInt(), f.value(2)});
            else if (f.value(0) == QLatin1String("box"))
                r.boxes << f.value(1);
            else if (f.value(0) == QLatin1String("row")) {
                r.rows[f.value(1)] << (f.value(3).isEmpty() ? f.value(5) : f.value(3));
                r.events[f.value(1)] << f.value(5);
            }
        }
        return r;
    }

    QString prog;
    QString line;
    std::unique_ptr<QProcess> sim;
};

} // namespace

TEST_F(NodilogTest, TheDesignersLinesReadMergeAndShowTheJournalsAndTheProgramEndsWithZero)
{
    startSim();
    for (const bool busUnit : {false, true})
        for (const bool split : {false, true}) {
            SCOPED_TRACE(std::string(busUnit ? "bus unit" : "controller") +
                         (split ? ", split" : ""));
            const Report r = run(designerLine(busUnit, split), QStringLiteral("count 2;close"));
            ASSERT_TRUE(r.finished) << r.output.toStdString();
            EXPECT_EQ(r.exitCode, 0);
            EXPECT_EQ(r.result, QStringLiteral("true"));
            EXPECT_EQ(r.messageTexts(),
                      QStringList{QStringLiteral("Журналы событий прочитаны успешно")});
            EXPECT_TRUE(r.boxes.isEmpty());
            // The two newest records of each journal, and both merged newest first.
            EXPECT_EQ(r.rows.value("mgdFireLog"), (QStringList{"14:20:41", "14:05:09"}));
            EXPECT_EQ(r.rows.value("mgdMainLog"), (QStringList{"08:00:02", "09:30:15"}));
            // The event descriptions came from the folder named by "-dir".
            for (const QString& event : r.events.value("mgdCommonLog"))
                EXPECT_FALSE(event.startsWith(QLatin1String("[ "))) << event.toStdString();
            EXPECT_EQ(r.rows.value("mgdCommonLog"),
                      (QStringList{"14:20:41", "14:05:09", "08:00:02", "09:30:15"}));
        }
}

TEST_F(NodilogTest, AFailedOrCancelledReadSaysSoAndTheProgramStillEndsWithZero)
{
    const QString noSuccess = QStringLiteral("Журналы событий прочитаны успешно");
    struct Case
    {
        const char* name;
        QStringList faults;
        QString script;
        QString result;
        QStringList messages;
        bool deviceSilentBox;
    };
    const Case cases[] = {
        {"silent device",
         {"silent"},
         "count 2;close",
         "false",
         {"Ошибка чтения заголовочных данных журнала пожаров"},
         true},
        // Both headers and the first record are answered, then nothing.
        {"device falls silent in the records",
         {"silent-from=9"},
         "count 2;close",
         "true",
         {"Ошибка чтения журнала пожаров", "Ошибка чтения основного журнала",
          "Журналы событий прочитаны с ошибками"},
         true},
        {"cancel in the records",
         {},
         "count 2;cancel 1;close",
         "true",
         {"Ошибка чтения журнала пожаров", "Операция чтения отменена пользователем"},
         false},
        {"wizard cancelled",
         {},
         "count cancel;close",
         "true",
         {"Операция чтения отменена пользователем"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startSim(c.faults);
        QStringList words = designerLine(false);
        words << "-usereturncode";
        const Report r = run(words, c.script);
        stopSim();
        ASSERT_TRUE(r.finished) << r.output.toStdString();
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.messageTexts(), c.messages);
        EXPECT_FALSE(r.messageTexts().contains(noSuccess));
        if (c.deviceSilentBox) {
            ASSERT_FALSE(r.boxes.isEmpty());
            EXPECT_TRUE(r.boxes.first().startsWith(QStringLiteral("Прибор не отвечает")));
        } else {
            EXPECT_TRUE(r.boxes.isEmpty()) << r.boxes.join('|').toStdString();
        }
    }
}

// A first read cancelled, in the count dialog or among the records, shows nothing in the grids:
// each keeps its one empty row, since no read found that the journals hold no events.
TEST_F(NodilogTest, ACancelledFirstReadLeavesTheGridsEmpty)
{
    startSim();
    for (const char* script : {"count cancel;close", "count 2;cancel 1;close"}) {
        SCOPED_TRACE(script);
        const Report r = run(designerLine(false), QString::fromLatin1(script));
        ASSERT_TRUE(r.finished) << r.output.toStdString();
        EXPECT_TRUE(
            r.messageTexts().contains(QStringLiteral("Операция чтения отменена пользователем")))
            << r.output.toStdString();
        for (const char* grid : {"mgdFireLog", "mgdMainLog", "mgdCommonLog"})
            EXPECT_EQ(r.rows.value(QString::fromLatin1(grid)), QStringList{QString()}) << grid;
    }
}

// A second program on the port: the line is there, listed, and held by another program (this
// test). The journal reader reads nothing and says that the port is busy rather than missing.
TEST_F(NodilogTest, APortHeldByAnotherProgramIsToldAsBusy)
{
    startSim({}, true);
    SerialPort holder;
    holder.setDeviceName(line);
    ASSERT_TRUE(holder.open());
    QStringList words = designerLine(false);
    words << "-usereturncode";
    const Report r = run(words, QStringLiteral("count 2;close"));
    holder.close();
    EXPECT_EQ(stopSim(), 0);
    ASSERT_TRUE(r.finished) << r.output.toStdString();
    EXPECT_EQ(r.boxes.value(0), Prompts::errorText(QStringLiteral("Порт ") + line +
                                                   QStringLiteral(" занят другой программой")))
        << r.output.toStdString();
    for (const char* grid : {"mgdFireLog", "mgdMainLog", "mgdCommonLog"})
        EXPECT_FALSE(r.rows.value(QLatin1String(grid)).contains("14:20:41")) << grid;
}

TEST_F(NodilogTest, TheAutomaticReadOfAPortThatIsNotListedReadsNothingAndSaysSo)
{
    // The emulator's line is the only port listed, and the port named is another: were the first
    // listed port taken instead, the journals of another device would be read and shown.
    for (const QString& port : {QStringLiteral("/dev/ttyNOPE"), path("line2")}) {
        SCOPED_TRACE(port.toStdString());
        startSim({}, true);
        QStringList words = designerLine(false);
        words[words.indexOf(line)] = port;
        const Report r = run(words, QStringLiteral("count 2;close"));
        EXPECT_EQ(stopSim(), 0);
        ASSERT_TRUE(r.finished) << r.output.toStdString();
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.result, QStringLiteral("false"));
        const QString said =
            QStringLiteral("Порт \"%1\" отсутствует в списке портов, журналы событий не прочитаны")
                .arg(port);
        EXPECT_EQ(r.messageTexts(), QStringList{said});
        EXPECT_EQ(r.boxes, QStringList{Prompts::errorText(said)});
        for (const char* grid : {"mgdFireLog", "mgdMainLog", "mgdCommonLog"})
            EXPECT_FALSE(r.rows.value(QLatin1String(grid)).contains("14:20:41")) << grid;
    }
}
