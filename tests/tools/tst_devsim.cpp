#include "DevSim.h"
#include "IniFile.h"
#include "Simulator.h"
#include "TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <memory>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

using namespace devsim;

namespace {

// The answer text of a frame (between 0x02 and 0x05), or "" for no answer.
QByteArray answers(Simulator& s, const QByteArray& line)
{
    QByteArray all;
    for (const auto& o : s.receive(Simulator::requestFrame(line)))
        all += o.bytes;
    return all;
}

QByteArray frame(const QByteArray& text)
{
    return '\x02' + text + Simulator::checksum(text) + '\x05';
}

Simulator demo()
{
    Simulator s;
    Device& d = s.addDevice(Address{1, 0, 0});
    d.store().set(0x2001, 1, QByteArray::fromHex("0102AB"));
    return s;
}

// Answers object 0x3000 itself with a counter, as later device contents will.
class CountingHandler : public AnswerHandler
{
public:
    std::optional<Reply> answer(const Request& r) override
    {
        if (r.subIndex != 0)
            return std::nullopt;
        return Reply::withData(QByteArray(1, char(++count)));
    }
    int count = 0;
};

} // namespace

TEST(DevSimRequest, SplitsTheRequestLine)
{
    const auto r = Request::parse("0201028021000203ABCDEF");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->command, 2);
    EXPECT_EQ(r->address, (Address{1, 2, 0x80}));
    EXPECT_EQ(r->index, 0x2100);
    EXPECT_EQ(r->subIndex, 2);
    EXPECT_EQ(r->length, 3);
    EXPECT_EQ(r->data, QByteArray::fromHex("ABCDEF"));
    for (const char* bad :
         {"", "01010000200101", "010100002001010G", "0101000020010103A", "0101000020010103ab"})
        EXPECT_FALSE(Request::parse(bad)) << bad;
}

TEST(DevSimSimulator, AnswersInTheAnswerLayoutWithEachFault)
{
    const QByteArray line = "0101000020010103";
    const QByteArray good = "01010000200101030102AB";
    const auto with = [](const char* faultText) {
        Faults f;
        EXPECT_TRUE(f.set(QLatin1String(faultText))) << faultText;
        return f;
    };
    Faults cut;
    cut.cut.insert(0x2001u << 8 | 1);
    const struct
    {
        const char* name;
        Faults faults;
        QByteArray expected;
    } cases[] = {
        {"none", Faults{}, frame(good)},
        {"silent", with("silent"), ""},
        {"lower-case", with("lower-case"), frame(good).toLower()},
        {"wrong echo", with("wrong-echo"), frame("01010000200100030102AB")},
        {"garbled", with("garbled"), frame("01010000200#01030102AB")},
        {"stray start", with("stray-start"), "\x02XY" + frame(good)},
        {"refused", with("refuse"), frame("0101000020010100")},
        {"answer from attempt 2", with("from-attempt=2"), ""},
        // The length field names 3 bytes, 2 follow.
        {"cut short", cut, frame("01010000200101030102")},
    };
    for (const auto& c : cases) {
        Simulator s = demo();
        s.faults() = c.faults;
        EXPECT_EQ(answers(s, line), c.expected) << c.name;
    }
    // Late answers carry their delay.
    Simulator s = demo();
    s.faults() = with("delay=250");
    const auto out = s.receive(Simulator::requestFrame(line));
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out[0].delayMs, 250);
}

TEST(DevSimSimulator, CountsAttemptsOfTheSameFrame)
{
    Simulator s = demo();
    s.faults().answerFromAttempt = 3;
    const QByteArray line = "0101000020010103";
    EXPECT_EQ(answers(s, line), "");
    EXPECT_EQ(answers(s, line), "");
    EXPECT_EQ(answers(s, line), frame("01010000200101030102AB"));
    // Another request starts the count again.
    EXPECT_EQ(answers(s, "0101000020000001"), "");
    EXPECT_EQ(s.stats().frames, 4);
    EXPECT_EQ(s.stats().answers, 1);
}

TEST(DevSimSimulator, IgnoresFramesItCannotTrust)
{
    Simulator s = demo();
    const struct
    {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"bad checksum", "\x01"
                         "010100002001010399\x05"},
        {"no device at the address", Simulator::requestFrame("0102000020010103")},
        {"too short", Simulator::requestFrame("01010000")},
        {"no start", "010100002001010327\x05"},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(s.receive(c.bytes).isEmpty()) << c.name;
    EXPECT_EQ(s.stats().badChecksum, 1);
    // Noise before a start marker and a frame split over reads still make one request.
    EXPECT_TRUE(s.receive("zz\x01"
                          "01010000")
                    .isEmpty());
    const auto out = s.receive("2001010327\x05");
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out[0].bytes, frame("01010000200101030102AB"));
}

TEST(DevSimSimulator, WritesStoreAndHandlersComeBeforeTheStore)
{
    Simulator s = demo();
    Device& d = *s.device(Address{1, 0, 0});
    auto handler = std::make_shared<CountingHandler>();
    d.addHandler(0x3000, handler);
    d.store().set(0x3000, 1, "\x07");
    EXPECT_EQ(answers(s, "0201000021000002BEEF"), frame("0201000021000002BEEF"));
    EXPECT_EQ(answers(s, "0101000021000002"), frame("0101000021000002BEEF"));
    EXPECT_EQ(answers(s, "0101000030000001"), frame("010100003000000101"));
    // The same frame again is attempt 2, answered all the same.
    EXPECT_EQ(answers(s, "0101000030000001"), frame("010100003000000102"));
    EXPECT_EQ(handler->count, 2);
    EXPECT_EQ(answers(s, "0101000030000101"), frame("010100003000010107"));
    EXPECT_EQ(answers(s, "0301000030000101"), frame("0301000030000100")); // unknown command
}

TEST(DevSimSimulator, LoadsADescriptionFile)
{
    IniFile ini;
    ini.setText(QStringLiteral(
        "[Faults]\nDelayMs=5\n"
        "[Device 01.02.80]\n2100.01=12 34\n2100=AB\nRefuse=2200,2300.01\nCut=2100.01\n"
        "AnswerFromAttempt=2\n"
        "[device 1.0.0]\n1000.00=00010203\n3001.00= \"K 1\" \n"));
    Simulator s;
    QString error;
    ASSERT_TRUE(s.load(ini, &error)) << error.toStdString();
    EXPECT_EQ(s.devices().size(), 2u);
    Device* bus = s.device(Address{1, 2, 0x80});
    ASSERT_TRUE(bus);
    EXPECT_EQ(bus->store().get(0x2100, 1), QByteArray::fromHex("1234"));
    EXPECT_EQ(bus->store().get(0x2100, 0), QByteArray::fromHex("AB"));
    EXPECT_TRUE(bus->faults().isRefused(0x2200, 7));
    EXPECT_TRUE(bus->faults().isRefused(0x2300, 1));
    EXPECT_FALSE(bus->faults().isRefused(0x2300, 2));
    EXPECT_TRUE(bus->faults().isCut(0x2100, 1));
    EXPECT_FALSE(bus->faults().isCut(0x2100, 0));
    EXPECT_EQ(bus->faults().answerFromAttempt, 2);
    EXPECT_EQ(s.faults().delayMs, 5);
    ASSERT_TRUE(s.device(Address{1, 0, 0}));
    // A text in double quotes: its characters and 00.
    EXPECT_EQ(s.device(Address{1, 0, 0})->store().get(0x3001, 0), QByteArray("K 1", 4));

    for (const char* bad :
         {"[Device 1.2]\n", "[Device 01.00.00]\n2000.00=ABC\n", "[Device 01.00.00]\nXYZ=00\n",
          "[Device 01.00.00]\nRefuse=2G00\n", "[Device 01.00.00]\nCut=2100.1G\n",
          "[Device 01.00.00]\n3001.00=\"no end\n"}) {
        IniFile b;
        b.setText(QString::fromLatin1(bad));
        Simulator t;
        QString e;
        EXPECT_FALSE(t.load(b, &e)) << bad;
        EXPECT_FALSE(e.isEmpty()) << bad;
    }
    // The demo installation loads.
    Simulator d;
    EXPECT_TRUE(d.load(IniFile(QStringLiteral(NODI_DEMO_INSTALLATION)), &error))
        << error.toStdString();
    // Its controller, two bus units and eight devices behind them.
    EXPECT_EQ(d.devices().size(), 11u);
    // Controller 1 tells its topology: bus unit 2 of type 01, and on bus unit 1 the devices of
    // addresses 32 to 63 (heat detector 40 of type 02).
    EXPECT_EQ(answers(d, "0101000024200212"),
              frame("0101000024200212" + QByteArray("01") + QByteArray(34, '0')));
    EXPECT_EQ(answers(d, "0101000024410220"),
              frame("0101000024410220" + QByteArray(16, '0') + "02" + QByteArray(46, '0')));
}

namespace {

// The emulator with one device on a line paced to `baud`, and the line opened raw as a program
// opens it.
struct PacedLine
{
    explicit PacedLine(int baud, bool recordTimes = false)
    {
        if (!sim.openPty())
            return;
        sim.with([](Simulator& s) {
            s.addDevice(Address{1, 0, 0}).store().set(0x2001, 1, QByteArray::fromHex("0102AB"));
        });
        sim.setBaud(baud);
        sim.recordAnswerTimes(recordTimes);
        if (!sim.start())
            return;
        fd = ::open(sim.path().toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
        termios t{};
        tcgetattr(fd, &t);
        cfmakeraw(&t);
        tcsetattr(fd, TCSANOW, &t);
    }
    ~PacedLine()
    {
        if (fd >= 0)
            ::close(fd);
    }
    bool send(const QByteArray& bytes)
    {
        return ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    }
    // What arrives until `size` bytes have (5 s at most).
    QByteArray receive(qsizetype size)
    {
        QByteArray got;
        QElapsedTimer clock;
        clock.start();
        while (got.size() < size && clock.elapsed() < 5000) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 100) > 0) {
                char buf[64];
                const ssize_t n = ::read(fd, buf, sizeof buf);
                if (n > 0)
                    got.append(buf, n);
            }
        }
        return got;
    }

    DevSim sim;
    int fd = -1;
};

} // namespace

TEST(DevSimLine, ServesAPseudoTerminalAtTheLineRateWhenThrottled)
{
    PacedLine line(1200); // 10 bits a byte: 120 bytes a second
    ASSERT_GE(line.fd, 0);
    const QByteArray request = Simulator::requestFrame("0101000020010103");
    const QByteArray expected = frame("01010000200101030102AB");
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(line.send(request));
    const QByteArray got = line.receive(expected.size());
    const qint64 elapsed = clock.elapsed();
    EXPECT_EQ(got, expected);
    // Both frames cross a 1200-baud line: (20 + 26) bytes take 383 ms; the answer cannot come
    // sooner than that.
    EXPECT_GE(elapsed, (request.size() + expected.size()) * 10 * 1000 / 1200 - 5);
}

TEST(DevSimLine, HandsAPacedAnswerOverInWholeBurstsAndKeepsItsTimes)
{
    PacedLine line(115200, true); // bursts of 11 bytes, a byte every 86.8 microseconds
    ASSERT_GE(line.fd, 0);
    const QByteArray request = Simulator::requestFrame("0101000020010103");
    const QByteArray expected = frame("01010000200101030102AB"); // 26 bytes: 11, 11 and 4
    const auto wire = [](qsizetype bytes) { return qint64(bytes) * 10 * 1000000000LL / 115200; };
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(line.send(request));
        EXPECT_EQ(line.receive(expected.size()), expected) << round;
    }
    const std::vector<DevSim::AnswerTimes> times = line.sim.takeAnswerTimes();
    ASSERT_EQ(times.size(), 2u);
    for (const DevSim::AnswerTimes& a : times) {
        // A whole burst, or more when the emulator woke late: never a part of one.
        EXPECT_GE(a.firstBytes, 11);
        // No byte leaves before it has crossed the line.
        EXPECT_GE(a.wireStart, a.requestIn);
        EXPECT_GE(a.firstOut - a.wireStart, wire(a.firstBytes));
        EXPECT_GE(a.lastOut - a.wireStart, wire(expected.size()));
    }
    EXPECT_TRUE(line.sim.takeAnswerTimes().empty()); // taken once
}

TEST(DevSimProgram, PrintsItsPathAndMakesTheLink)
{
    const QString program = QStringLiteral(NODI_PROGRAM_DIR "/devsim");
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("line"));
    QProcess p;
    p.start(program, {QStringLiteral("--link"), link, QStringLiteral(NODI_DEMO_INSTALLATION)});
    ASSERT_TRUE(p.waitForStarted());
    ASSERT_TRUE(p.waitForReadyRead(5000));
    const QString path = QString::fromLocal8Bit(p.readLine()).trimmed();
    EXPECT_TRUE(path.startsWith(QLatin1String("/dev/pts/"))) << path.toStdString();
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), path);
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(5000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(link)); // removed at the end

    // A description that makes no sense stops it with a message.
    QProcess bad;
    bad.start(program, {QStringLiteral("/nonexistent.ini")});
    ASSERT_TRUE(bad.waitForFinished(5000));
    EXPECT_NE(bad.exitCode(), 0);
    EXPECT_FALSE(bad.readAllStandardError().isEmpty());
}

// --link never takes a path that holds something of the user's: only a symbolic link to a
// pseudo-terminal (as an emulator that was killed leaves it) is replaced. And at the end only
// the link it made goes: a path that another emulator or the user took over since stays.
class DevSimLinkTest : public testsupport::TempDirTest
{
protected:
    std::unique_ptr<QProcess> start(const QString& link) const
    {
        auto p = std::make_unique<QProcess>();
        p->start(QStringLiteral(NODI_PROGRAM_DIR "/devsim"),
                 {QStringLiteral("--link"), link, QStringLiteral(NODI_DEMO_INSTALLATION)});
        return p;
    }
    // Its first line, the pseudo-terminal's path; empty when it ended before.
    static QString ptyOf(QProcess& p)
    {
        if (!p.waitForReadyRead(5000))
            return QString();
        return QString::fromLocal8Bit(p.readLine()).trimmed();
    }
    static void stop(QProcess& p)
    {
        p.terminate();
        ASSERT_TRUE(p.waitForFinished(5000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0);
    }
};

TEST_F(DevSimLinkTest, APathThatHoldsSomethingElseIsRefusedAndLeftAsItIs)
{
    ASSERT_TRUE(testsupport::writeFile(path("notes.txt"), "мои заметки\n"));
    ASSERT_TRUE(QDir().mkpath(path("folder")));
    ASSERT_TRUE(QFile::link(path("notes.txt"), path("to-notes")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), path("to-null")));
    for (const char* name : {"notes.txt", "folder", "to-notes", "to-null"}) {
        SCOPED_TRACE(name);
        const QString link = path(QString::fromLatin1(name));
        const QFileInfo before(link);
        const auto p = start(link);
        ASSERT_TRUE(p->waitForFinished(5000));
        EXPECT_EQ(p->exitCode(), 1);
        const QString said = QString::fromLocal8Bit(p->readAllStandardError());
        EXPECT_TRUE(said.contains(link) && said.contains("not a link to a pseudo-terminal"))
            << said.toStdString();
        EXPECT_TRUE(p->readAllStandardOutput().isEmpty());
        const QFileInfo after(link);
        EXPECT_EQ(after.isSymLink(), before.isSymLink());
        EXPECT_EQ(after.isDir(), before.isDir());
        EXPECT_EQ(after.symLinkTarget(), before.symLinkTarget());
    }
    EXPECT_EQ(testsupport::readFile(path("notes.txt")), "мои заметки\n");
}

TEST_F(DevSimLinkTest, ALinkLeftByAnotherEmulatorIsTakenOverAndOnlyItsOwnLinkGoes)
{
    const QString link = path("line");
    // A link to a pseudo-terminal that is gone, as a killed emulator leaves it.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/pts/999999"), link));
    const auto first = start(link);
    const QString firstPty = ptyOf(*first);
    ASSERT_TRUE(firstPty.startsWith("/dev/pts/")) << first->readAllStandardError().toStdString();
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), firstPty);

    // A second emulator takes the path over: the first, ending, leaves the second's link.
    const auto second = start(link);
    const QString secondPty = ptyOf(*second);
    ASSERT_TRUE(secondPty.startsWith("/dev/pts/")) << second->readAllStandardError().toStdString();
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), secondPty);
    stop(*first);
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), secondPty);

    // The user puts a file of their own there: the second, ending, leaves it too.
    ASSERT_TRUE(QFile::remove(link));
    ASSERT_TRUE(testsupport::writeFile(link, "of the user\n"));
    stop(*second);
    EXPECT_EQ(testsupport::readFile(link), "of the user\n");

    // Its own link, still there at the end, goes.
    ASSERT_TRUE(QFile::remove(link));
    const auto third = start(link);
    ASSERT_FALSE(ptyOf(*third).isEmpty());
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    stop(*third);
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(link));
}
