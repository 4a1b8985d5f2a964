#include "DevSim.h"
#include "EmulatorTest.h"
#include "IniFile.h"
#include "JournalStore.h"
#include "Prompts.h"
#include "SerialCapture.h"
#include "SerialPort.h"
#include "TestSupport.h"
#include "untConnection.h"
#include "untDataTransfer.h"
#include "untLogReaderType2.h"
#include "untProcessCtrl.h"

#include <QTimer>
#include <memory>

using namespace nodilog;

using devsim::Address;
using devsim::DevSim;
using devsim::JournalStore;
using devsim::Simulator;

namespace {

const QString noAnswer = QStringLiteral("Прибор не отвечает");

std::unique_ptr<TDataTransfer> transferAt(quint8 controller, quint8 bus, quint8 node)
{
    auto t = std::make_unique<TDataTransfer>(nullptr);
    t->Controller = controller;
    t->Bus = bus;
    t->Node = node;
    return t;
}

} // namespace

TEST(JournalRequestLines, ReadAndWriteLinesCarryTheAddressAndTheCallersFigures)
{
    struct Case
    {
        quint8 controller, bus, node;
        bool write;
        quint16 index;
        quint8 sub;
        int count; // count of a read, length of a write
        QString data;
        QString line;
    };
    const Case cases[] = {
        // A controller: its own address, bus 0, node 0.
        {5, 0, 0, false, 0x2501, 3, 16, {}, "0105000025010310"},
        {5, 0, 0, false, 0x2501, 4, 16, {}, "0105000025010410"},
        {1, 0, 0, true, 0x2623, 1, 12, "00101002012C", "020100002623010C00101002012C"},
        // A bus unit: its controller, its own address, node 128.
        {1, 5, 128, false, 0x4004, 0, 2, {}, "0101058040040002"},
        {0xFE, 0xAB, 0xCD, false, 0x400A, 0xFF, 255, {}, "01FEABCD400AFFFF"},
        // The index always in four digits, as every program's lines carry it: an index below
        // 0x1000 written shorter would shift the sub-index and count into the index field.
        {1, 0, 0, false, 0x25, 3, 4, {}, "0101000000250304"},
        {1, 0, 0, false, 0x125, 3, 4, {}, "0101000001250304"},
        {1, 0, 0, true, 0x0FFF, 1, 1, "07", "020100000FFF010107"},
        // The count and length as the caller gives them, whatever the data holds.
        {1, 0, 0, false, 0x2623, 3, 256, {}, "01010000262303100"},
        {1, 0, 0, true, 0x2623, 1, 2, "00101002012C", "020100002623010200101002012C"},
        {1, 0, 0, true, 0x2623, 1, 0, {}, "0201000026230100"},
    };
    for (const Case& c : cases) {
        const auto t = transferAt(c.controller, c.bus, c.node);
        QStringList list{"first"};
        if (c.write)
            t->AddWriteRequest(c.index, c.sub, list, c.data, c.count);
        else
            t->AddReadRequest(c.index, c.sub, list, c.count);
        ASSERT_EQ(list.size(), 2);
        EXPECT_EQ(list[0], "first");
        EXPECT_EQ(list[1], c.line);
    }
}

TEST(JournalAnswers, ParseAnswerSplitsTheFieldsByPosition)
{
    const QString record = "00030101050200000000" + QString("4931EE61") + "D501";
    // Echo of the request's first 8 characters, index, sub-index, length, data.
    const auto line = [](const char* index, const char* sub, const char* length,
                         const QString& data) {
        return QString("01010000") + index + sub + length + data;
    };
    struct Case
    {
        QString answer;
        bool ok;
        quint16 index;
        quint8 sub;
        quint8 length;
        QString data;
    };
    const Case cases[] = {
        {line("2623", "03", "10", record), true, 0x2623, 3, 16, record},
        {line("2623", "03", "10", record + "77"), true, 0x2623, 3, 16, record},
        {line("2623", "01", "00", ""), true, 0x2623, 1, 0, ""},
        {line("abcd", "0f", "02", "1234"), true, 0xABCD, 15, 2, "1234"},
        // Data that ends before the length it announces is no record: the fields are kept, the
        // data is not taken.
        {line("2623", "03", "10", record.left(20)), false, 0x2623, 3, 16, {}},
        // A field that is no hex number ends the split; fields before it keep their values.
        {line("25G1", "03", "10", record), false, 0, 0, 0, {}},
        {line("2501", "0Z", "10", record), false, 0x2501, 0, 0, {}},
        {line("2501", "03", "1 ", record), false, 0x2501, 3, 0, {}},
        // So does a field cut short by the end of the line.
        {line("2501", "03", "1", ""), false, 0x2501, 3, 0, {}},
        {line("2501", "03", "", ""), false, 0x2501, 3, 0, {}},
        {line("25", "", "", ""), false, 0, 0, 0, {}},
        {"", false, 0, 0, 0, {}},
    };
    for (const Case& c : cases) {
        quint16 index = 0;
        quint8 sub = 0, length = 0;
        QString data;
        EXPECT_EQ(TDataTransfer::ParseAnswer(c.answer, index, data, length, sub), c.ok)
            << c.answer.toStdString();
        EXPECT_EQ(index, c.index) << c.answer.toStdString();
        EXPECT_EQ(sub, c.sub) << c.answer.toStdString();
        EXPECT_EQ(length, c.length) << c.answer.toStdString();
        EXPECT_EQ(data, c.data) << c.answer.toStdString();
    }
}

namespace {

// The journal reader's runner over a real serial port to the emulator on a pseudo-terminal:
// controller 1 answers, nobody answers at controller 9, controller 2 answers late.
class JournalTransferTest : public testsupport::EmulatorTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartEmulator([this](devsim::Simulator& s) {
            devsim::Device& d = s.addDevice(Address{1, 0, 0});
            d.store().set(0x2000, 0, QByteArray::fromHex("01"));
            d.store().set(0x2001, 1, QByteArray::fromHex("0102AB"));
            journals = devsim::JournalHandler::install(d);
            devsim::Device& late = s.addDevice(Address{2, 0, 0});
            late.store().set(0x2000, 0, QByteArray::fromHex("02"));
            late.faults().delayMs = 1500;
        }));
        transfer = std::make_unique<TDataTransfer>(&capture, &ctrl);
        transfer->Connection()->SetAnswerTime(300);
        transfer->Controller = 1;
        transfer->OnProgress = [this] { ++progress; };
        transfer->OnError = [this](const QString& text) { errors << text; };
        // The link's port error shown as the windows show it.
        QObject::connect(
            transfer->Connection(), &TConnection::PortUnavailable,
            [this](const QString& text) { prompts.alertError(nullptr, nullptr, text); });
    }
    void TearDown() override
    {
        transfer.reset();
        EmulatorTest::TearDown();
    }
    int framesReceived()
    {
        return sim.with([](Simulator& s) { return s.stats().frames; });
    }
    bool portOpen() const { return transfer->Connection()->GetIsOpen(); }

    std::shared_ptr<devsim::JournalHandler> journals;
    TProcessCtrl ctrl;
    std::unique_ptr<TDataTransfer> transfer;
    ScriptedPrompts prompts;
    ScopedPrompts promptsGuard{&prompts};
    int progress = 0;
    QStringList errors;
};

const QString read2000 = "0101000020000001";
const QString read2001 = "0101000020010103";
const QString reply2000 = "01010000200000"
                          "01"
                          "01";
const QString reply2001 = "01010000200101"
                          "03"
                          "0102AB";
const QString nobody = "0109000020000001";

} // namespace

TEST_F(JournalTransferTest, EmptyListOpensThePortAndSendsNothing)
{
    for (const bool cancelled : {false, true}) {
        transfer->ClosePort();
        bool cancel = cancelled;
        QStringList answers{"stale"};
        EXPECT_EQ(transfer->Exchange({}, answers, &cancel), !cancelled);
        EXPECT_TRUE(answers.isEmpty());
        EXPECT_TRUE(portOpen());
        // A cancel flag set before the call: the port opens, nothing goes out.
        EXPECT_EQ(transfer->Exchange({read2000, read2001}, answers, &cancel), !cancelled);
        EXPECT_EQ(answers, cancelled ? QStringList() : QStringList({reply2000, reply2001}));
    }
    EXPECT_EQ(framesReceived(), 2);
    EXPECT_EQ(progress, 2);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(JournalTransferTest, RunsThatGoThroughLeaveThePortOpenUntilClosePort)
{
    bool cancel = false;
    QStringList answers;
    ASSERT_TRUE(transfer->Exchange({read2000, read2001}, answers, &cancel));
    EXPECT_EQ(answers, QStringList({reply2000, reply2001}));
    EXPECT_TRUE(portOpen());
    // Send keeps no answers; the port is still the same open port.
    ASSERT_TRUE(transfer->Send({read2001}, &cancel));
    EXPECT_TRUE(portOpen());
    EXPECT_EQ(progress, 3);
    transfer->ClosePort();
    EXPECT_FALSE(portOpen());
    transfer->ClosePort(); // closing a closed port does nothing
    EXPECT_FALSE(portOpen());
    EXPECT_TRUE(prompts.records.isEmpty());
}

TEST_F(JournalTransferTest, AFailedLineIsReportedAndClosesThePort)
{
    const QStringList lines = {read2000, read2001, nobody, read2000, read2001};
    bool cancel = false;
    QStringList answers;
    EXPECT_FALSE(transfer->Exchange(lines, answers, &cancel));
    EXPECT_EQ(answers, QStringList({reply2000, reply2001}));
    EXPECT_EQ(progress, 2);
    EXPECT_EQ(errors, QStringList{noAnswer});
    EXPECT_FALSE(portOpen());
    // Two lines, then five attempts at the third; nothing after it.
    EXPECT_EQ(framesReceived(), 2 + TDataTransfer::Attempts);

    // Send fails the same way.
    progress = 0;
    errors.clear();
    EXPECT_FALSE(transfer->Send({nobody, read2000}, &cancel));
    EXPECT_EQ(progress, 0);
    EXPECT_EQ(errors, QStringList{noAnswer});
    EXPECT_FALSE(portOpen());
}

TEST_F(JournalTransferTest, WithoutAnErrorCallbackAFailedLineEndsTheRunAndLeavesThePortOpen)
{
    transfer->OnError = nullptr;
    bool cancel = false;
    QStringList answers;
    EXPECT_FALSE(transfer->Exchange({read2000, nobody, read2001}, answers, &cancel));
    EXPECT_EQ(answers, QStringList{reply2000});
    EXPECT_EQ(progress, 2); // the failed line gets its progress call too
    EXPECT_TRUE(portOpen());
    EXPECT_EQ(framesReceived(), 1 + TDataTransfer::Attempts);
}

TEST_F(JournalTransferTest, ACancelDuringAWaitCountsTheLineAndStopsTheRun)
{
    transfer->Connection()->SetAnswerTime(3000);
    bool cancel = false;
    // After the first line, the cancel button is pressed while the late device is awaited.
    transfer->OnProgress = [&] {
        if (++progress == 1)
            QTimer::singleShot(100, [&] { cancel = true; });
    };
    QStringList answers;
    const QString lateRead = "0102000020000001";
    EXPECT_FALSE(transfer->Exchange({read2000, lateRead, read2001}, answers, &cancel));
    // The cancelled line counts as sent and repeats the link's last reply.
    EXPECT_EQ(answers, QStringList({reply2000, reply2000}));
    EXPECT_EQ(progress, 2);
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(framesReceived(), 2);
}

TEST_F(JournalTransferTest, APortThatCannotBeOpenedFailsWithoutCallbacks)
{
    port.setDeviceName("/dev/no-such-port");
    bool cancel = false;
    QStringList answers{"stale"};
    EXPECT_FALSE(transfer->Exchange({read2000}, answers, &cancel));
    EXPECT_FALSE(transfer->Send({read2000}, &cancel));
    EXPECT_TRUE(answers.isEmpty());
    EXPECT_EQ(progress, 0);
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(ctrl.ExitCode, 8);
    EXPECT_EQ(prompts.texts("error"), QStringList({"Порт /dev/no-such-port недоступен.",
                                                   "Порт /dev/no-such-port недоступен."}));
    EXPECT_EQ(framesReceived(), 0);
}

TEST_F(JournalTransferTest, AHeaderAndRecordsOfAControllerJournalComeThroughTheLink)
{
    // Three fire records: 17999 (oldest) wraps to 1 (newest), so N = 2.
    sim.with([this](Simulator&) {
        IniFile ini;
        ini.setText("[J]\nFireStart=17999\n"
                    "Fire=01 03 01 050200000000 2024-03-15 14:05:09\n"
                    "Fire=0A 03 01 050000000000 2024-03-15 14:06:00\n"
                    "Fire=81 11 00 0201000A0000 2024-03-16 08:00:00\n");
        QString error;
        ASSERT_TRUE(journals->store().load(ini, "J", &error)) << error.toStdString();
    });
    const TLogReaderType2 reader(transfer.get(), QString());
    bool cancel = false;

    // The fire journal's header.
    QStringList requests, answers;
    transfer->AddReadRequest(0x2501, 3, requests, 16);
    ASSERT_TRUE(transfer->Exchange(requests, answers, &cancel));
    ASSERT_EQ(answers.size(), 1);
    quint16 index = 0;
    quint8 sub = 0, length = 0;
    QString data;
    ASSERT_TRUE(TDataTransfer::ParseAnswer(answers[0], index, data, length, sub));
    EXPECT_EQ(index, 0x2501);
    EXPECT_EQ(sub, 3);
    EXPECT_EQ(length, 16);
    ASSERT_EQ(data.size(), 32);
    const int n = data.mid(6, 2).toInt(nullptr, 16) << 8 | data.mid(4, 2).toInt(nullptr, 16);
    const quint16 newest = quint16(n - 1);
    EXPECT_EQ(newest, 1);

    // The three records newest first: select each, then read it.
    struct Expect
    {
        int number;
        QString code;
        QString objectClass;
        QDateTime time;
    };
    const Expect expected[] = {
        {1, "81", "11", QDateTime(QDate(2024, 3, 16), QTime(8, 0, 0), Qt::UTC)},
        {18000, "0A", "03", QDateTime(QDate(2024, 3, 15), QTime(14, 6, 0), Qt::UTC)},
        {17999, "01", "03", QDateTime(QDate(2024, 3, 15), QTime(14, 5, 9), Qt::UTC)},
    };
    int number = newest;
    for (const Expect& e : expected) {
        ASSERT_EQ(number, e.number);
        QStringList select;
        transfer->AddWriteRequest(0x2623, 1, select,
                                  "001010"
                                  "02" +
                                      QString("%1").arg(number, 4, 16, QChar('0')).toUpper(),
                                  12);
        ASSERT_TRUE(transfer->Send(select, &cancel));
        QStringList read, recordAnswers;
        transfer->AddReadRequest(0x2623, 3, read, 16);
        ASSERT_TRUE(transfer->Exchange(read, recordAnswers, &cancel));
        ASSERT_EQ(recordAnswers.size(), 1);
        ASSERT_TRUE(TDataTransfer::ParseAnswer(recordAnswers[0], index, data, length, sub));
        ASSERT_EQ(data.size(), 32);
        EXPECT_EQ(data.mid(2, 2), e.objectClass) << e.number;
        EXPECT_EQ(data.mid(6, 2), e.code) << e.number;
        EXPECT_EQ(reader.DecodeDateTime(data.mid(20, 8)), e.time) << e.number;
        number = number <= 1 ? 18000 : number - 1;
    }
    transfer->ClosePort();
    EXPECT_FALSE(portOpen());
    EXPECT_EQ(progress, 7);
    EXPECT_TRUE(errors.isEmpty());
}
