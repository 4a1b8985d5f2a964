#include "DevSim.h"
#include "EmulatorTest.h"
#include "Prompts.h"
#include "SerialCapture.h"
#include "SerialPort.h"
#include "TestSupport.h"
#include "untConnection.h"
#include "untProcessCtrl.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <memory>

using devsim::Address;
using devsim::DevSim;
using devsim::Faults;
using devsim::Simulator;

namespace {

const QString noAnswer = QStringLiteral("Прибор не отвечает");
const QString integrity = QStringLiteral("Нарушение целостности данных при передаче");
const QString transfer = QStringLiteral("Ошибка передачи данных");

// Request of object 0x2001, sub-index 1, of controller 1: the device holds 01 02 AB there.
const QString request = QStringLiteral("0101000020010103");
const QString goodReply =
    QStringLiteral("01010000200101") + QStringLiteral("03") + QStringLiteral("0102AB");

class TraceList : public TTraceLines
{
public:
    void Add(const QString& line) override { lines << line; }
    QStringList lines;
};

// The link over a real serial port to the emulator on a pseudo-terminal.
class ConnectionTest : public testsupport::EmulatorTest
{
protected:
    static constexpr int attempts = 3;
    static constexpr int answerTime = 300;

    void SetUp() override
    {
        ASSERT_TRUE(StartEmulator([](devsim::Simulator& s) {
            devsim::Device& d = s.addDevice(Address{1, 0, 0});
            d.store().set(0x2001, 1, QByteArray::fromHex("0102AB"));
            d.store().set(0x2000, 0, QByteArray::fromHex("01"));
        }));
        link = std::make_unique<TConnection>(&capture, attempts,
                                             TConnection::PortErrorPolicy::ByRunMode, &ctrl);
        link->SetAnswerTime(answerTime);
        showPortErrors(*link);
    }
    void TearDown() override
    {
        link.reset();
        EmulatorTest::TearDown();
    }

    void setFaults(const Faults& f)
    {
        sim.with([&](Simulator& s) {
            s.faults() = f;
            s.resetAttempts();
        });
    }
    int framesReceived()
    {
        return sim.with([](Simulator& s) { return s.stats().frames; });
    }

    // The link's port error shown as the programs' windows show it: a flash, then the box.
    void showPortErrors(TConnection& l)
    {
        QObject::connect(&l, &TConnection::PortUnavailable, [this](const QString& text) {
            prompts.alertError(nullptr, nullptr, text);
        });
    }

    TProcessCtrl ctrl;
    std::unique_ptr<TConnection> link;
    ScriptedPrompts prompts;
    ScopedPrompts promptsGuard{&prompts};
};

} // namespace

TEST(TConnectionChecksum, SumsTheDigitPairsModulo256)
{
    const struct
    {
        const char* line;
        const char* sum;
    } cases[] = {
        {"0102", "03"},
        {"FF01", "00"},
        {"", "00"},
        {"0G", "00"}, // a pair that is no hex number
        {"01G2", "00"},
        {"F", "0F"}, // a last single digit is a pair of its own
        {"0102F", "12"},
        {"FFFF", "FE"},
        {"ff", "FF"}, // read as a number, so lower case counts too
        {"0101000020010103", "27"},
        {"0201010521000102ABCD", "A5"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TConnection::Checksum(QLatin1String(c.line)), QLatin1String(c.sum)) << c.line;
        // The emulator computes it on its own; both must agree on every valid line.
        if (QByteArray(c.line).toUpper() == c.line) {
            EXPECT_EQ(Simulator::checksum(c.line), QByteArray(c.sum)) << c.line;
        }
    }
}

TEST(TConnectionMessage, AcceptsOnlyUpperCaseHexThatEchoesTheRequest)
{
    const QString echo = QStringLiteral("0101000020AB01");
    const QString before = QStringLiteral("previous");
    const struct
    {
        QString message;
        QString reply; // "previous" when rejected
    } cases[] = {
        {echo + "0102AB7C", echo + "0102AB"}, // the checksum is dropped unchecked
        {QStringLiteral("XY") + QChar(2) + echo + "0102AB7C", echo + "0102AB"},
        {QChar(2) + QString("AB") + QChar(2) + echo + "00FF", echo + "00"},
        {echo + "0102ab7C", before},
        {echo.toLower() + "0102AB7C", before},
        {"0101000020AB02" + QString("0102AB7C"), before}, // wrong echo
        {echo + "01 2AB7C", before},                      // a blank from a received 0x00
        {"0101", before},
        {"", before},
        {echo, echo.left(12)}, // 14 characters: accepted, checksum pair taken off
    };
    for (const auto& c : cases) {
        TConnection link(nullptr);
        // Without a port the request fails at once, but its echo is taken.
        bool cancel = false;
        ASSERT_FALSE(link.SendRequest(echo + "03", &cancel));
        EXPECT_EQ(link.GetErrorText(), transfer);
        const QString reset = link.GetReply();
        link.OnCaptureMessage(nullptr, c.message);
        EXPECT_EQ(link.GetReply(), c.reply == before ? reset : c.reply) << c.message.toStdString();
        EXPECT_FALSE(link.GetWaiting());
    }
}

TEST_F(ConnectionTest, GoodAnswerGivesTheReplyWithoutItsChecksum)
{
    ASSERT_TRUE(link->Open());
    bool cancel = false;
    ASSERT_TRUE(link->SendRequest(request, &cancel));
    EXPECT_EQ(link->GetReply(), goodReply);
    EXPECT_EQ(link->GetErrorText(), QString());
    EXPECT_EQ(framesReceived(), 1);
    // A second request on the open port.
    ASSERT_TRUE(link->SendRequest(QStringLiteral("0101000020000001"), &cancel));
    EXPECT_EQ(link->GetReply(), QStringLiteral("01010000200000") + "01" + "01");
    EXPECT_TRUE(link->Close());
}

TEST_F(ConnectionTest, DeviceFaultsGiveTheirResults)
{
    const auto fault = [](const char* faultText) {
        Faults f;
        EXPECT_TRUE(f.set(QLatin1String(faultText))) << faultText;
        return f;
    };
    const struct
    {
        const char* name;
        Faults faults;
        bool ok;
        QString reply; // on success
        QString error; // on failure
        int frames;    // frames the device received
    } cases[] = {
        {"stray start marker", fault("stray-start"), true, goodReply, {}, 1},
        {"lower-case hex", fault("lower-case"), false, {}, integrity, attempts},
        {"wrong echo", fault("wrong-echo"), false, {}, integrity, attempts},
        {"garbled", fault("garbled"), false, {}, integrity, attempts},
        {"silent", fault("silent"), false, {}, noAnswer, attempts},
        {"answer on the last attempt", fault("from-attempt=3"), true, goodReply, {}, attempts},
        {"answer after the last attempt", fault("from-attempt=4"), false, {}, noAnswer, attempts},
        {"refused", fault("refuse"), true, "0101000020010100", {}, 1},
        {"late answer taken in a later attempt", fault("delay=450"), true, goodReply, {}, 2},
    };
    ASSERT_TRUE(link->Open());
    for (const auto& c : cases) {
        setFaults(c.faults);
        const int before = framesReceived();
        bool cancel = false;
        const bool ok = link->SendRequest(request, &cancel);
        EXPECT_EQ(ok, c.ok) << c.name;
        if (c.ok)
            EXPECT_EQ(link->GetReply(), c.reply) << c.name;
        else
            EXPECT_EQ(link->GetErrorText(), c.error) << c.name;
        EXPECT_EQ(framesReceived() - before, c.frames) << c.name;
        // Let a late answer of this case go by before the next one starts.
        setFaults(Faults{});
        QTest::qWait(c.faults.delayMs + 50);
        link->Close();
        ASSERT_TRUE(link->Open());
    }
}

TEST_F(ConnectionTest, NobodyAtTheAddressMeansNoAnswer)
{
    ASSERT_TRUE(link->Open());
    bool cancel = false;
    EXPECT_FALSE(link->SendRequest(QStringLiteral("0102000020010103"), &cancel));
    EXPECT_EQ(link->GetErrorText(), noAnswer);
    EXPECT_EQ(framesReceived(), attempts);
}

TEST_F(ConnectionTest, CancelDuringTheWaitEndsTheRequestWithTrueAndKeepsReplyAndError)
{
    ASSERT_TRUE(link->Open());
    bool cancel = false;
    ASSERT_TRUE(link->SendRequest(request, &cancel));
    Faults silent;
    silent.silent = true;
    setFaults(silent);
    ASSERT_FALSE(link->SendRequest(request, &cancel));
    ASSERT_EQ(link->GetErrorText(), noAnswer);

    link->SetAttempts(7);
    link->SetAnswerTime(60000);
    const int before = framesReceived();
    QTimer::singleShot(50, [&] { cancel = true; });
    EXPECT_TRUE(link->SendRequest(QStringLiteral("0101000020000001"), &cancel));
    EXPECT_EQ(link->GetReply(), goodReply);
    EXPECT_EQ(link->GetErrorText(), noAnswer);
    EXPECT_FALSE(link->IsBusy());
    // Ended in the first attempt's wait: no second frame went out.
    QTest::qWait(20);
    EXPECT_EQ(framesReceived() - before, 1);
    // A flag already set sends nothing.
    EXPECT_TRUE(link->SendRequest(request, &cancel));
    EXPECT_EQ(framesReceived() - before, 1);
}

TEST_F(ConnectionTest, OpenTwiceOpensOnceAndCloseTwiceTouchesNothing)
{
    EXPECT_TRUE(link->Close()); // closed: nothing to do
    EXPECT_TRUE(link->Open());
    EXPECT_TRUE(link->Open());
    EXPECT_TRUE(link->GetIsOpen());
    EXPECT_TRUE(port.isOpen());
    EXPECT_TRUE(capture.isActive());
    EXPECT_TRUE(link->Close());
    EXPECT_FALSE(port.isOpen());
    EXPECT_FALSE(capture.isActive());
    EXPECT_TRUE(link->Close());
    EXPECT_FALSE(link->GetIsOpen());
    EXPECT_TRUE(prompts.records.isEmpty());
    // The port opens again after a close, and the link works on it.
    ASSERT_TRUE(link->Open());
    bool cancel = false;
    EXPECT_TRUE(link->SendRequest(request, &cancel));
}

TEST_F(ConnectionTest, RequestOnAClosedPortIsATransferError)
{
    bool cancel = false;
    EXPECT_FALSE(link->SendRequest(request, &cancel));
    EXPECT_EQ(link->GetErrorText(), transfer);
}

TEST_F(ConnectionTest, PortThatCannotBeOpenedFollowsTheRunMode)
{
    const QString missing = QStringLiteral("/nonexistent/ttyНет");
    const QString box = QStringLiteral("Порт ") + missing + QStringLiteral(" недоступен.");
    const struct
    {
        const char* name;
        TConnection::PortErrorPolicy policy;
        quint8 runMode;
        bool box;
        int exitCode;
    } cases[] = {
        {"interactive", TConnection::PortErrorPolicy::ByRunMode, TProcessCtrl::rmInteractive, true,
         8},
        {"batch read", TConnection::PortErrorPolicy::ByRunMode, TProcessCtrl::rmBatchRead, false,
         8},
        {"batch write", TConnection::PortErrorPolicy::ByRunMode, TProcessCtrl::rmBatchWrite, false,
         8},
        {"designer", TConnection::PortErrorPolicy::AlwaysShow, TProcessCtrl::rmBatchWrite, true, 0},
    };
    for (const auto& c : cases) {
        prompts.clear();
        ctrl.ExitCode = 0;
        ctrl.RunMode = c.runMode;
        SerialPort p;
        p.setDeviceName(missing);
        SerialCapture cap(&p);
        TConnection l(&cap, 5, c.policy, &ctrl);
        showPortErrors(l);
        EXPECT_FALSE(l.Open()) << c.name;
        EXPECT_FALSE(l.GetIsOpen()) << c.name;
        EXPECT_EQ(l.GetErrorText(), QString()) << c.name;
        EXPECT_EQ(prompts.texts("error"), c.box ? QStringList{box} : QStringList()) << c.name;
        EXPECT_EQ(prompts.texts("alert").size(), c.box ? 1 : 0) << c.name;
        EXPECT_EQ(ctrl.ExitCode, c.exitCode) << c.name;
    }
}

// The run context is handed to the link, never looked up: a link given none runs interactively,
// whatever other context exists, and keeps no exit code.
TEST_F(ConnectionTest, WithoutARunModeObjectTheLinkRunsInteractively)
{
    TProcessCtrl program;
    program.RunMode = TProcessCtrl::rmBatchRead;
    SerialPort p;
    p.setDeviceName(QStringLiteral("/nonexistent/tty0"));
    SerialCapture cap(&p);
    TConnection l(&cap);
    showPortErrors(l);
    EXPECT_FALSE(l.Open());
    EXPECT_EQ(prompts.texts("error"),
              QStringList{QStringLiteral("Порт /nonexistent/tty0 недоступен.")});
    EXPECT_EQ(program.ExitCode, 0);
}

TEST_F(ConnectionTest, TraceLinesShowEveryAttemptAndEveryMessageAsDelivered)
{
    TraceList trace;
    link->SetTraceLines(&trace);
    ASSERT_TRUE(link->Open());
    Faults f;
    f.strayStart = true;
    f.answerFromAttempt = 2;
    setFaults(f);
    bool cancel = false;
    ASSERT_TRUE(link->SendRequest(request, &cancel));
    const QString tx = QStringLiteral("<- TX\t ") + request + QStringLiteral("27");
    EXPECT_EQ(trace.lines, (QStringList{tx, tx,
                                        QStringLiteral("-> RX\t XY") + QChar(2) + goodReply +
                                            Simulator::checksum(goodReply.toLatin1())}));
    // Without trace lines nothing is added.
    link->SetTraceLines(nullptr);
    setFaults(Faults{});
    ASSERT_TRUE(link->SendRequest(request, &cancel));
    EXPECT_EQ(trace.lines.size(), 3);
}

TEST_F(ConnectionTest, LinkIsBusyDuringTheWaitAndRefusesASecondRequest)
{
    ASSERT_TRUE(link->Open());
    Faults f;
    f.delayMs = 100;
    setFaults(f);
    bool busy = false, nested = true;
    QString nestedError;
    QTimer::singleShot(30, [&] {
        busy = link->IsBusy();
        bool c = false;
        nested = link->SendRequest(QStringLiteral("0101000020000001"), &c);
        nestedError = link->GetErrorText();
    });
    bool cancel = false;
    EXPECT_TRUE(link->SendRequest(request, &cancel));
    EXPECT_TRUE(busy);
    EXPECT_FALSE(nested);
    EXPECT_EQ(nestedError, transfer);
    EXPECT_EQ(link->GetReply(), goodReply);
    EXPECT_FALSE(link->IsBusy());
}

TEST_F(ConnectionTest, DestroyingTheLinkDuringTheWaitEndsTheRequestSafely)
{
    ASSERT_TRUE(link->Open());
    Faults silent;
    silent.silent = true;
    setFaults(silent);
    link->SetAnswerTime(60000);
    TConnection* raw = link.get();
    QTimer::singleShot(30, [&] { link.reset(); });
    bool cancel = false;
    EXPECT_FALSE(raw->SendRequest(request, &cancel));
    EXPECT_EQ(link, nullptr);
    EXPECT_FALSE(port.isOpen()); // the destructor closed it
    // A message arriving afterwards reaches no destroyed link.
    capture.setActive(true);
    sim.with([](Simulator& s) { s.faults() = Faults{}; });
    EXPECT_TRUE(port.open());
    EXPECT_TRUE(port.write(Simulator::requestFrame(request.toLatin1())));
    QTest::qWait(50);
}

TEST_F(ConnectionTest, CaptureOrPortDestroyedFirstLeavesTheLinkUsable)
{
    ASSERT_TRUE(link->Open());
    auto* p = new SerialPort;
    p->setDeviceName(sim.path());
    auto* cap = new SerialCapture(p);
    auto l = std::make_unique<TConnection>(cap, 2, TConnection::PortErrorPolicy::ByRunMode, &ctrl);
    link.reset(); // frees the pseudo-terminal for the second port
    ASSERT_TRUE(l->Open());
    delete cap;
    delete p;
    bool cancel = false;
    EXPECT_FALSE(l->SendRequest(request, &cancel));
    EXPECT_EQ(l->GetErrorText(), transfer);
    EXPECT_TRUE(l->Close());
}

TEST_F(ConnectionTest, ALateAnswerToAnEarlierRequestIsNotTakenByTheNextOne)
{
    ASSERT_TRUE(link->Open());
    link->SetAttempts(1);
    Faults late;
    late.delayMs = 450; // after the 300 ms wait of the only attempt
    setFaults(late);
    bool cancel = false;
    EXPECT_FALSE(link->SendRequest(request, &cancel));
    EXPECT_EQ(link->GetErrorText(), noAnswer);

    // The value changes; the late answer with the old value arrives before the next request.
    sim.with([](Simulator& s) {
        s.faults() = Faults{};
        s.device(Address{1, 0, 0})->store().set(0x2001, 1, QByteArray::fromHex("0A0B0C"));
    });
    QTest::qWait(late.delayMs + 100);
    ASSERT_TRUE(link->SendRequest(request, &cancel));
    EXPECT_EQ(link->GetReply(), QStringLiteral("01010000200101030A0B0C"));
}

TEST_F(ConnectionTest, ExitingTheApplicationDuringTheWaitEndsTheRequestPromptly)
{
    ASSERT_TRUE(link->Open());
    Faults silent;
    silent.silent = true;
    setFaults(silent);
    link->SetAttempts(5);
    link->SetAnswerTime(1000);
    bool ok = true;
    qint64 elapsed = -1;
    // The request runs inside the application's own loop, as in the programs; exec() returning
    // also clears the exit request for the tests after this one.
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(100, [] { QCoreApplication::exit(0); });
        QElapsedTimer t;
        t.start();
        bool cancel = false;
        ok = link->SendRequest(request, &cancel);
        elapsed = t.elapsed();
    });
    QCoreApplication::exec();
    EXPECT_FALSE(ok);
    EXPECT_EQ(link->GetErrorText(), noAnswer);
    // Five attempts of a second each would take five seconds; ending at the exit takes one wait
    // at most.
    EXPECT_LT(elapsed, 2500);
}

TEST_F(ConnectionTest, ALineThatWentAwayIsATransferErrorNotASilentDevice)
{
    ASSERT_TRUE(link->Open());
    sim.hangUp(); // the adapter is pulled out
    bool cancel = false;
    EXPECT_FALSE(link->SendRequest(request, &cancel));
    EXPECT_EQ(link->GetErrorText(), transfer);
}
