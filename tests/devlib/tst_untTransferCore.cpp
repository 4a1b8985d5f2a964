#include "untTransferCore.h"

#include "DevSim.h"
#include "Prompts.h"
#include "SerialCapture.h"
#include "SerialPort.h"
#include "TestSupport.h"
#include "untConnection.h"

#include <gtest/gtest.h>

namespace {

// The core over a real link to the emulator on a pseudo-terminal; the device 1.0.0 holds object
// 0x2000 and nothing else.
class TransferCoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(sim.openPty(&error)) << error.toStdString();
        sim.with([](devsim::Simulator& s) {
            devsim::Device& d = s.addDevice(devsim::Address{1, 0, 0});
            d.store().set(0x2000, 0, QByteArray::fromHex("01"));
        });
        ASSERT_TRUE(sim.start(&error)) << error.toStdString();
        port.setDeviceName(sim.path());
    }
    void TearDown() override { sim.stop(); }

    std::unique_ptr<TTransferCore> makeCore(TTransferCore::PortAfterFailure rule)
    {
        auto link = std::make_unique<TConnection>(&capture, 2);
        link->SetAnswerTime(300);
        auto core = std::make_unique<TTransferCore>(std::move(link), rule);
        core->OnProgress = [this] { ++progress; };
        return core;
    }
    int framesReceived()
    {
        return sim.with([](devsim::Simulator& s) { return s.stats().frames; });
    }

    devsim::DevSim sim;
    ScriptedPrompts prompts;
    ScopedPrompts promptsGuard{&prompts};
    SerialPort port;
    SerialCapture capture{&port};
    int progress = 0;
};

const QString good = QStringLiteral("0101000020000001");
// A line the emulator never answers: its address has no device.
const QString unanswered = QStringLiteral("0109000020000001");

TEST_F(TransferCoreTest, AFailedLineEndsTheRunByThePortRule)
{
    const struct
    {
        TTransferCore::PortAfterFailure rule;
        bool withErrorCallback;
        bool portOpenAfter;
        int progressCalls;
    } cases[] = {
        {TTransferCore::PortAfterFailure::Close, true, false, 1},
        {TTransferCore::PortAfterFailure::Close, false, false, 1},
        {TTransferCore::PortAfterFailure::LeaveOpen, true, true, 1},
        // Without a callback there is nobody to tell: the run ends as after a cancel.
        {TTransferCore::PortAfterFailure::LeaveOpen, false, false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.rule) * 2 + int(c.withErrorCallback));
        auto core = makeCore(c.rule);
        QStringList errors;
        if (c.withErrorCallback)
            core->OnError = [&](const QString& e) { errors << e; };
        progress = 0;
        const int before = framesReceived();
        bool cancel = false;
        EXPECT_FALSE(core->Run({good, unanswered, good}, &cancel));
        EXPECT_EQ(core->Connection->GetIsOpen(), c.portOpenAfter);
        EXPECT_EQ(progress, c.progressCalls);
        // The first line, both attempts of the failed one, nothing after it.
        EXPECT_EQ(framesReceived() - before, 1 + 2);
        EXPECT_EQ(errors, c.withErrorCallback ? QStringList{QStringLiteral("Прибор не отвечает")}
                                              : QStringList());
    }
}

TEST_F(TransferCoreTest, MarkersAreCountedAndAnsweredLinesChooseTheNext)
{
    auto core = makeCore(TTransferCore::PortAfterFailure::Close);
    TTransferCore::Steps steps;
    steps.isMarker = [](const QString& line) { return line == QLatin1String("mark"); };
    QList<int> answered;
    // After the first line jump over the second (which would fail) to the marker.
    steps.answered = [&](int i) {
        answered << i;
        return i == 0 ? 2 : i + 1;
    };
    bool cancel = false;
    EXPECT_TRUE(core->Run({good, unanswered, "mark", good}, &cancel, steps));
    EXPECT_EQ(answered, (QList<int>{0, 3}));
    EXPECT_EQ(progress, 3);
    EXPECT_EQ(framesReceived(), 2);
    EXPECT_FALSE(core->Connection->GetIsOpen());

    // A set cancel flag sends nothing and the run reports false.
    cancel = true;
    progress = 0;
    EXPECT_FALSE(core->Run({good}, &cancel, steps));
    EXPECT_EQ(progress, 0);
    EXPECT_EQ(framesReceived(), 2);
}

} // namespace
