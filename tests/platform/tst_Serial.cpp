/*
 * Tests the serial layer against pseudo-terminals the test opens itself, whose master side plays
 * the device. CaptureFramer is fed raw chunks and hands back the messages found between a start
 * byte and a finish byte. SerialPort is checked for its port list, its rates, opening and closing,
 * and the scheduler time slice it asks for while any port is open. SerialCapture passes each
 * framed message of an open port to its signal, but only while active. The port-list tests depend
 * on the process environment (NODI_PORTS, NODI_TEST_NO_SYSTEM_PORTS), which they set and unset
 * themselves.
 */
#include "SerialCapture.h"
#include "SerialPort.h"
#include "TestSupport.h"

#include <QSignalSpy>
#include <QTest>

#include <fcntl.h>
#include <optional>
#include <stdlib.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

// Lets the event loop run until the condition holds or a second has passed.
template <typename F> bool waitFor(F condition)
{
    // Up to 100 waits of 10 ms each, so about a second. The condition is checked once more after
    // the loop, so a condition that first holds on the last wait still counts as met.
    for (int i = 0; i < 100 && !condition(); ++i)
        QTest::qWait(10);
    return condition();
}

// A pseudo-terminal whose master side the test writes to, as a device would.
class Pty
{
public:
    Pty()
    {
        // O_NOCTTY keeps the pty from becoming the test's controlling terminal. grantpt and
        // unlockpt must both succeed before the slave path can be opened; if any step fails,
        // m_path stays empty, which the tests check before going on.
        m_master = posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master >= 0 && grantpt(m_master) == 0 && unlockpt(m_master) == 0)
            m_path = QString::fromLocal8Bit(ptsname(m_master));
    }
    ~Pty()
    {
        if (m_master >= 0)
            ::close(m_master);
    }
    QString path() const { return m_path; }
    bool send(const QByteArray& bytes)
    {
        // A short write counts as a failure, and so does a write on m_master == -1, because
        // ::write returns -1.
        return ::write(m_master, bytes.constData(), size_t(bytes.size())) == bytes.size();
    }
    QByteArray receive()
    {
        QByteArray r;
        char buf[256];
        // With the master non-blocking, the read loop ends once nothing is left instead of waiting
        // for more. A read that finds nothing returns -1 and ends the loop.
        fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
        ssize_t n;
        while ((n = ::read(m_master, buf, sizeof buf)) > 0)
            r.append(buf, n);
        return r;
    }

private:
    int m_master = -1;
    QString m_path;
};

// The time slice the scheduler gives the calling thread, in nanoseconds (0: not told).
quint64 threadSlice()
{
    // Laid out like the Linux sched_attr up to its period field, and zero-filled so fields the
    // kernel does not write stay 0. Passing pid 0 queries the calling thread.
    struct
    {
        quint32 size, policy;
        quint64 flags;
        qint32 nice;
        quint32 priority;
        quint64 runtime, deadline, period;
    } attr{};
    if (syscall(SYS_sched_getattr, 0, &attr, sizeof attr, 0) != 0)
        return 0;
    return attr.runtime;
}

} // namespace

TEST(CaptureFramer, DeliversWhatLiesBetweenTheMarkers)
{
    const QByteArray longText(1200, 'A');
    // Each case feeds its chunks in order to a new framer and joins what every feed returns. In
    // the last case, 5 'B' and 1200 'A' lie between the markers, 1205 characters in all; keeping
    // only the last 999 leaves nothing but 'A'.
    const struct
    {
        const char* name;
        QList<QByteArray> chunks;
        QList<QByteArray> messages;
    } cases[] = {
        {"plain",
         {"\x02"
          "0102\x05"},
         {"0102"}},
        {"noise before the start is dropped",
         {"xx\x05zz\x02"
          "AB\x05"},
         {"AB"}},
        {"a start marker inside is kept",
         {"\x02XY\x02"
          "AB\x05"},
         {"XY\x02"
          "AB"}},
        {"a byte 0 becomes a blank",
         {QByteArray("\x02"
                     "A\0B\x05",
                     5)},
         {"A B"}},
        {"split over chunks",
         {"\x02"
          "01",
          "02", "03\x05"},
         {"010203"}},
        {"two messages in one chunk",
         {"\x02"
          "A\x05\x02"
          "B\x05"},
         {"A", "B"}},
        {"empty message", {"\x02\x05"}, {""}},
        {"no finish yet",
         {"\x02"
          "ABC"},
         {}},
        {"only the last 999 characters",
         {"\x02" + QByteArray(5, 'B') + longText + "\x05"},
         {QByteArray(999, 'A')}},
    };
    for (const auto& c : cases) {
        CaptureFramer f;
        QList<QByteArray> got;
        for (const QByteArray& chunk : c.chunks)
            got += f.feed(chunk);
        EXPECT_EQ(got, c.messages) << c.name;
    }
}

TEST(CaptureFramer, ResetForgetsAHalfReceivedMessage)
{
    CaptureFramer f;
    // Nothing is returned while a message lacks its finish byte. After reset, "03" plus the finish
    // byte has no start before it, so it gives nothing.
    EXPECT_TRUE(f.feed("\x02"
                       "0102")
                    .isEmpty());
    f.reset();
    EXPECT_TRUE(f.feed("03\x05").isEmpty());
    EXPECT_EQ(f.feed("\x02"
                     "04\x05"),
              QList<QByteArray>{"04"});
}

TEST(SerialPort, ListsTheSystemPortsAndThePathsOfNodiPorts)
{
    qputenv("NODI_PORTS", "/tmp/sim-a::/tmp/sim-b:/tmp/sim-a");
    const QStringList ports = SerialPort::availablePorts();
    qunsetenv("NODI_PORTS");
    ASSERT_GE(ports.size(), 2);
    EXPECT_EQ(ports.mid(ports.size() - 2), (QStringList{"/tmp/sim-a", "/tmp/sim-b"}));
    for (const QString& p : ports.mid(0, ports.size() - 2))
        EXPECT_FALSE(p.startsWith(QLatin1Char('/'))) << "system ports are listed by name";
}

TEST(SerialPortListing, WindowsMadeTogetherShareOneListOfThePortsPresent)
{
    // With system ports kept out, each port list compared below is exact.
    qputenv("NODI_TEST_NO_SYSTEM_PORTS", "1");
    qputenv("NODI_PORTS", "/tmp/sim-a");
    std::optional<SerialPortListing> listing(std::in_place);
    EXPECT_EQ(SerialPortListing::current(), &*listing);
    EXPECT_EQ(SerialPort::availablePorts(), QStringList{"/tmp/sim-a"});
    // A port that comes while the listing lives is not listed to this thread: the windows made
    // together show the same ports.
    qputenv("NODI_PORTS", "/tmp/sim-a:/tmp/sim-b");
    EXPECT_EQ(SerialPort::availablePorts(), QStringList{"/tmp/sim-a"});
    {
        // A listing made while another lives does not become current; it reports the outer
        // listing's ports.
        SerialPortListing inner;
        EXPECT_EQ(inner.ports(), QStringList{"/tmp/sim-a"});
        EXPECT_EQ(SerialPortListing::current(), &*listing);
    }
    EXPECT_EQ(SerialPortListing::current(), &*listing);
    // Another thread lists for itself.
    QStringList elsewhere;
    // The new thread has no listing of its own, so it reads NODI_PORTS afresh and sees both paths.
    std::thread([&elsewhere] { elsewhere = SerialPort::availablePorts(); }).join();
    EXPECT_EQ(elsewhere, (QStringList{"/tmp/sim-a", "/tmp/sim-b"}));
    listing.reset();
    EXPECT_EQ(SerialPortListing::current(), nullptr);
    EXPECT_EQ(SerialPort::availablePorts(), (QStringList{"/tmp/sim-a", "/tmp/sim-b"}));
    qunsetenv("NODI_PORTS");
    qunsetenv("NODI_TEST_NO_SYSTEM_PORTS");
}

TEST(SerialPort, TakesRatesFrom1200To115200)
{
    SerialPort p;
    EXPECT_EQ(p.baudRate(), 115200);
    for (qint32 baud : SerialPort::baudRates()) {
        EXPECT_TRUE(p.setBaudRate(baud)) << baud;
        EXPECT_EQ(p.baudRate(), baud);
    }
    EXPECT_TRUE(SerialPort::baudRates().contains(56000));
    for (qint32 baud : {0, 1199, 115201, -9600})
        EXPECT_FALSE(p.setBaudRate(baud)) << baud;
    EXPECT_EQ(p.baudRate(), 115200);
}

TEST(SerialPort, OpensAPseudoTerminalDespiteItsMissingModemLines)
{
    Pty pty;
    ASSERT_FALSE(pty.path().isEmpty());
    SerialPort p;
    p.setDeviceName(pty.path());
    ASSERT_TRUE(p.setBaudRate(56000));
    QString error;
    ASSERT_TRUE(p.open(&error)) << error.toStdString();
    EXPECT_TRUE(p.isOpen());
    EXPECT_TRUE(p.open()); // open already
    EXPECT_TRUE(p.purge());
    // The length 7 is given explicitly so the zero byte and the byte after it are kept. A plain
    // string literal would end at the zero.
    const QByteArray frame("\x01"
                           "0102\x00\x05",
                           7);
    ASSERT_TRUE(p.write(frame));
    // Gives the bytes time to reach the master before its non-blocking read.
    QTest::qWait(20);
    EXPECT_EQ(pty.receive(), frame); // raw: no byte changed or added
    EXPECT_TRUE(p.close());
    EXPECT_FALSE(p.isOpen());
    // Closing a closed port still returns true, while write and purge on it fail.
    EXPECT_TRUE(p.close());
    EXPECT_FALSE(p.write("x"));
    EXPECT_FALSE(p.purge());
}

TEST(SerialPort, AsksForShortTimeSlicesWhileAPortIsOpen)
{
    Pty pty, other;
    ASSERT_FALSE(pty.path().isEmpty());
    ASSERT_FALSE(other.path().isEmpty());
    const quint64 before = threadSlice();
    SerialPort a, b;
    a.setDeviceName(pty.path());
    b.setDeviceName(other.path());
    ASSERT_TRUE(a.open());
    // 100000 ns is 0.1 ms. The test is skipped when opening a port does not leave that slice in
    // place.
    if (threadSlice() != 100000)
        GTEST_SKIP() << "the kernel grants no custom time slices";
    ASSERT_TRUE(b.open());
    EXPECT_TRUE(a.close());
    // The short slice lasts while any port is open: only closing the last open one restores the
    // value read before.
    EXPECT_EQ(threadSlice(), 100000u); // b is open still
    EXPECT_TRUE(a.close());            // closed already: no second release
    EXPECT_EQ(threadSlice(), 100000u);
    EXPECT_TRUE(b.close());
    EXPECT_EQ(threadSlice(), before);
    // A port destroyed while open gives its slices back too.
    {
        SerialPort c;
        c.setDeviceName(pty.path());
        ASSERT_TRUE(c.open());
        EXPECT_EQ(threadSlice(), 100000u);
    }
    EXPECT_EQ(threadSlice(), before);
}

TEST(SerialPort, ReportsAPortThatCannotBeOpened)
{
    // Covers a missing folder, an empty name and a bare name no system port has.
    for (const char* name : {"/nonexistent/ttyS9", "", "ttyNoSuchPort"}) {
        SerialPort p;
        p.setDeviceName(QString::fromUtf8(name));
        QString error;
        EXPECT_FALSE(p.open(&error)) << name;
        EXPECT_FALSE(error.isEmpty()) << name;
        EXPECT_FALSE(p.isOpen()) << name;
    }
}

TEST(SerialPort, TellsPseudoTerminalsFromOtherFiles)
{
    Pty pty;
    // Opens the slave side through the path the Pty found, to check a real pseudo-terminal
    // descriptor.
    const int slave = ::open(pty.path().toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    EXPECT_TRUE(SerialPort::isPseudoTerminal(slave));
    ::close(slave);
    const int null = ::open("/dev/null", O_RDWR);
    EXPECT_FALSE(SerialPort::isPseudoTerminal(null));
    ::close(null);
    EXPECT_FALSE(SerialPort::isPseudoTerminal(-1));
}

TEST(SerialCapture, DeliversEachMessageAsOneEventWhileActive)
{
    Pty pty;
    SerialPort p;
    p.setDeviceName(pty.path());
    ASSERT_TRUE(p.open());
    SerialCapture cap(&p);
    QSignalSpy spy(&cap, &SerialCapture::message);

    // Inactive: what arrives is dropped.
    ASSERT_TRUE(pty.send("\x02"
                         "AA\x05"));
    QTest::qWait(30);
    EXPECT_EQ(spy.count(), 0);

    cap.setActive(true);
    // Length 16 keeps the zero byte. The noise before the first start byte is dropped and the zero
    // comes out as a blank.
    ASSERT_TRUE(pty.send(QByteArray("noise\x02"
                                    "01\0AB\x05\x02\xCF\xEE\x05",
                                    16)));
    ASSERT_TRUE(waitFor([&] { return spy.count() >= 2; })) << spy.count();
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("01 AB"));
    EXPECT_EQ(spy.at(1).at(0).toString(), QStringLiteral("По")); // code page 1251

    // A reset forgets the half-received message.
    ASSERT_TRUE(pty.send("\x02"
                         "12"));
    // Lets the half message arrive and be buffered before reset, so the reset really has something
    // to forget. "34" then arrives without a start byte and is dropped.
    QTest::qWait(30);
    cap.reset();
    ASSERT_TRUE(pty.send("34\x05\x02"
                         "56\x05"));
    ASSERT_TRUE(waitFor([&] { return spy.count() >= 3; })) << spy.count();
    EXPECT_EQ(spy.count(), 3);
    EXPECT_EQ(spy.at(2).at(0).toString(), QStringLiteral("56"));
}
