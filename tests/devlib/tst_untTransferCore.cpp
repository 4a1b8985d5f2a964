/*
 * Tests TTransferCore, which sends request lines through a TConnection and collects their answers.
 * RequestPrefix is checked alone, with no port. The other tests run against the emulator over a
 * serial port, with one device at 1.0.0. Each Policy pair decides whether the port stays open
 * after a run and after a failed line. The tests check answers, progress calls, error texts and
 * port state, and that a port left open serves the next run.
 */
#include "DevSim.h"
#include "EmulatorTest.h"
#include "Prompts.h"
#include "SerialCapture.h"
#include "SerialPort.h"
#include "TestSupport.h"
#include "untConnection.h"
#include "untProcessCtrl.h"
#include "untTransferCore.h"

#include <memory>

using devsim::Address;
using devsim::DevSim;
using devsim::Simulator;

namespace {

// Follows the layout tested in the prefix test: command 01, controller 01, bus 00, node 00, index
// 2000, then 01.
const QString good = "0101000020000001";
const QString goodReply = "01010000200000"
                          "01"
                          "01";
// The same request sent to controller 09.
const QString nobody = "0109000020000001"; // no device at controller 9

// The shared run over a real serial port to the emulator, under each program's port policy.
class TransferCoreTest : public testsupport::EmulatorTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartEmulator([](devsim::Simulator& s) {
            // The device's address and index 0x2000 match the controller, bus, node and index in
            // good, so good is answered.
            s.addDevice(Address{1, 0, 0}).store().set(0x2000, 0, QByteArray::fromHex("01"));
        }));
    }

    // Builds a fresh connection per call and hands it to the core. The answer time bounds the wait
    // on the unanswered request to controller 9.
    std::unique_ptr<TTransferCore> core(TTransferCore::Policy policy)
    {
        auto link = std::make_unique<TConnection>(&capture, 2,
                                                  TConnection::PortErrorPolicy::ByRunMode, &ctrl);
        link->SetAnswerTime(250);
        return std::make_unique<TTransferCore>(std::move(link), policy);
    }

    TProcessCtrl ctrl;
    ScriptedPrompts prompts;
    ScopedPrompts promptsGuard{&prompts};
};

} // namespace

TEST(TransferCoreRequest, ALineStartsWithTheCommandControllerBusNodeAndIndex)
{
    // No port is given, because RequestPrefix only formats text.
    TTransferCore core(std::make_unique<TConnection>(nullptr, 1), {true, true});
    const struct
    {
        quint8 command, controller, bus, node;
        quint16 index;
        const char* prefix;
    } cases[] = {
        {TTransferCore::CommandRead, 0x0A, 0x0B, 0x0C, 0x2001, "010A0B0C2001"},
        {TTransferCore::CommandWrite, 0xFF, 0x01, 0x80, 0x4005, "02FF01804005"},
        {TTransferCore::CommandRead, 1, 0, 0, 0xAB, "0101000000AB"}, // the index in four digits
    };
    for (const auto& c : cases) {
        core.Controller = c.controller;
        core.Bus = c.bus;
        core.Node = c.node;
        EXPECT_EQ(core.RequestPrefix(c.command, c.index), QLatin1String(c.prefix));
    }
}

TEST_F(TransferCoreTest, EachPolicyLeavesThePortAsItsProgramNeeds)
{
    struct Program
    {
        const char* name;
        TTransferCore::Policy policy;
    };
    const Program programs[] = {
        {"designer", {true, true}},
        {"configurator", {false, true}},
        {"journal reader", {true, false}},
    };
    enum Scenario
    {
        WentThrough,
        Cancelled,
        ReportedFailure,
        SilentFailure, // no error callback set
    };
    for (const Program& p : programs) {
        for (const Scenario s : {WentThrough, Cancelled, ReportedFailure, SilentFailure}) {
            const auto c = core(p.policy);
            int progress = 0;
            QStringList errors;
            c->OnProgress = [&] { ++progress; };
            if (s != SilentFailure)
                c->OnError = [&](const QString& e) { errors << e; };
            bool cancel = s == Cancelled;
            // Starts non-empty; every scenario expects "stale" to be gone after Run.
            QStringList answers{"stale"};
            // The failing scenarios put nobody between two good lines.
            const QStringList lines = s == ReportedFailure || s == SilentFailure
                                          ? QStringList{good, nobody, good}
                                          : QStringList{good, good};
            const bool ok = c->Run(lines, &answers, &cancel);
            const bool open = c->Connection()->GetIsOpen();
            const std::string what = std::string(p.name) + " scenario " + std::to_string(s);

            EXPECT_EQ(ok, s == WentThrough) << what;
            switch (s) {
            case WentThrough:
                EXPECT_EQ(answers, QStringList({goodReply, goodReply})) << what;
                EXPECT_EQ(progress, 2) << what;
                EXPECT_EQ(open, !p.policy.closeAfterRun) << what;
                break;
            case Cancelled:
                EXPECT_TRUE(answers.isEmpty()) << what;
                EXPECT_EQ(progress, 0) << what;
                EXPECT_EQ(open, !p.policy.closeAfterRun) << what;
                break;
            case ReportedFailure:
                EXPECT_EQ(answers, QStringList{goodReply}) << what;
                EXPECT_EQ(progress, 1) << what;
                EXPECT_EQ(errors, QStringList{"Прибор не отвечает"}) << what;
                EXPECT_EQ(open, !p.policy.closeAfterFailedLine) << what;
                break;
            case SilentFailure:
                // Without OnError the run goes on past the failed line: it gives two progress
                // calls but only the first line's answer, returns false, and leaves the port as
                // closeAfterRun says.
                EXPECT_EQ(answers, QStringList{goodReply}) << what;
                EXPECT_EQ(progress, 2) << what;
                EXPECT_EQ(open, !p.policy.closeAfterRun) << what;
                break;
            }
            // A port left open is found open by the next run, which goes on over it.
            QStringList next;
            // A null cancel flag is accepted.
            EXPECT_TRUE(c->Run({good}, &next, nullptr)) << what;
            EXPECT_EQ(next, QStringList{goodReply}) << what;
        }
    }
    EXPECT_TRUE(prompts.records.isEmpty());
}

TEST_F(TransferCoreTest, RunLineLetsARunnerSkipLinesOfItsOwn)
{
    // A runner whose lists hold marker lines walks them itself and sends only the requests.
    const auto c = core({false, true});
    int progress = 0;
    c->OnProgress = [&] { ++progress; };
    // RunLine expects the port to be opened by the caller first.
    ASSERT_TRUE(c->OpenPort());
    QStringList answers;
    for (const QString& line : {good, QString("Section Break"), good}) {
        if (line == "Section Break")
            continue;
        EXPECT_EQ(c->RunLine(line, &answers, nullptr), TTransferCore::LineResult::Sent);
    }
    EXPECT_EQ(c->RunLine(nobody, &answers, nullptr), TTransferCore::LineResult::Failed);
    EXPECT_EQ(answers, QStringList({goodReply, goodReply}));
    // The failed line counts toward progress too: two sent lines plus one failure give 3.
    EXPECT_EQ(progress, 3);
    c->ClosePort();
    EXPECT_FALSE(c->Connection()->GetIsOpen());
    EXPECT_EQ(sim.with([](Simulator& s) { return s.stats().frames; }), 2 + 2);
}
