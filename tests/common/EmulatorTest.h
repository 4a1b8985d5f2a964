#pragma once

// The line that every end-to-end device test runs on: the device emulator on a pseudo-terminal
// and the program's serial port (with its capture) pointed at it. A fixture derives from
// EmulatorTest, adds its devices in StartEmulator and keeps its links as members of its own, so
// that they go before the port and the emulator.

#include "DevSim.h"
#include "SerialCapture.h"
#include "SerialPort.h"

#include <gtest/gtest.h>

#include <QString>
#include <functional>

namespace testsupport {

class EmulatorTest : public ::testing::Test
{
protected:
    // Opens the pseudo-terminal, lets `devices` fill the emulator (false with a reason stops the
    // start), starts serving and points the port at the line. For ASSERT_TRUE.
    ::testing::AssertionResult
    StartEmulator(const std::function<bool(devsim::Simulator&, QString& error)>& devices)
    {
        QString error;
        if (!sim.openPty(&error))
            return ::testing::AssertionFailure() << "no pseudo-terminal: " << error.toStdString();
        if (devices && !sim.with([&](devsim::Simulator& s) { return devices(s, error); }))
            return ::testing::AssertionFailure() << "devices: " << error.toStdString();
        if (!sim.start(&error))
            return ::testing::AssertionFailure() << "emulator: " << error.toStdString();
        port.setDeviceName(sim.path());
        return ::testing::AssertionSuccess();
    }
    ::testing::AssertionResult
    StartEmulator(const std::function<void(devsim::Simulator&)>& devices = {})
    {
        return StartEmulator([&](devsim::Simulator& s, QString&) {
            if (devices)
                devices(s);
            return true;
        });
    }

    void TearDown() override { sim.stop(); }

    devsim::DevSim sim;
    SerialPort port;
    SerialCapture capture{&port};
};

} // namespace testsupport
