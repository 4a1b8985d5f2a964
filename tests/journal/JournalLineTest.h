#pragma once

// The link of the journal readers' end-to-end tests: the journal reader's request runner over a
// real serial port to the emulator on a pseudo-terminal, with one device whose journal objects
// are seen by a request log before the journals answer them.

#include "DevSim.h"
#include "EmulatorTest.h"
#include "IniFile.h"
#include "Prompts.h"
#include "SerialCapture.h"
#include "SerialPort.h"
#include "TestSupport.h"
#include "untConnection.h"
#include "untDataTransfer.h"
#include "untProcessCtrl.h"

#include <functional>
#include <initializer_list>
#include <memory>

using namespace nodilog;

// A controller's journals as a description section's lines: two fire records and three main ones.
inline const char* const controllerJournals = "Fire=01 03 01 050200000000 2024-03-15 14:05:09\n"
                                              "Fire=81 03 01 050200000000 2024-03-15 14:20:41\n"
                                              "Main=0A 03 01 070000000000 2024-03-14 09:12:00\n"
                                              "Main=8A 03 01 070000000000 2024-03-14 09:30:15\n"
                                              "Main=30 11 00 0201000A0000 2024-03-15 08:00:02\n";

// Keeps the request lines that reach the objects it is put on; a test's own log may answer some
// of them itself (answerFirst), before the device's journals do.
class RequestLog : public devsim::AnswerHandler
{
public:
    std::optional<devsim::Reply> answer(const devsim::Request& request) override
    {
        lines << QString::fromLatin1(request.line);
        return answerFirst(request);
    }
    QStringList lines;

protected:
    virtual std::optional<devsim::Reply> answerFirst(const devsim::Request&)
    {
        return std::nullopt;
    }
};

// Journals: the device's journal handler (install(Device&) -> shared_ptr, store().load(...)).
template <typename Log, typename Journals> class JournalLineTest : public testsupport::EmulatorTest
{
protected:
    // Starts the emulator with the device at the address, the log on the given objects, then the
    // device's journals; the runner is addressed to the device, its progress calls counted
    // (onProgress sees each count) and its error texts kept.
    void startLine(devsim::Address address, std::initializer_list<quint16> logged)
    {
        ASSERT_TRUE(StartEmulator([&](devsim::Simulator& s) {
            devsim::Device& d = s.addDevice(address);
            for (const quint16 index : logged)
                d.addHandler(index, requests);
            journals = Journals::install(d);
        }));
        transfer = std::make_unique<TDataTransfer>(&capture, &ctrl);
        transfer->Connection()->SetAnswerTime(300);
        transfer->Controller = address.controller;
        transfer->Bus = address.bus;
        transfer->Node = address.node;
        transfer->OnProgress = [this] {
            ++progress;
            if (onProgress)
                onProgress(progress);
        };
        transfer->OnError = [this](const QString& text) { errors << text; };
    }
    void TearDown() override
    {
        transfer.reset();
        EmulatorTest::TearDown();
    }

    // The requests that reached the logged objects since the last call.
    QStringList takeRequests()
    {
        return sim.with([this](devsim::Simulator&) {
            QStringList l = requests->lines;
            requests->lines.clear();
            return l;
        });
    }
    bool portOpen() const { return transfer->Connection()->GetIsOpen(); }
    // Loads the device's journals from the lines of a description section.
    void load(const QString& text)
    {
        sim.with([&](devsim::Simulator&) {
            IniFile ini;
            ini.setText("[J]\n" + text);
            QString error;
            ASSERT_TRUE(journals->store().load(ini, "J", &error)) << error.toStdString();
        });
    }

    std::shared_ptr<Log> requests = std::make_shared<Log>();
    std::shared_ptr<Journals> journals;
    TProcessCtrl ctrl;
    std::unique_ptr<TDataTransfer> transfer;
    ScriptedPrompts prompts;
    ScopedPrompts promptsGuard{&prompts};
    int progress = 0;
    std::function<void(int)> onProgress;
    QStringList errors;
    bool cancel = false;
};
