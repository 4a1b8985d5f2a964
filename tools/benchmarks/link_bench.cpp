// Requests through the serial link against the device emulator on a pseudo-terminal.
//   link_bench rate [N]        N requests as fast as the link goes: requests per second
//   link_bench wire BAUD [N]   N requests on a line paced to BAUD: time against wire time
// A request is parameter-sized: a read of 4 bytes of one object.

#include "DevSim.h"
#include "LinkTimes.h"
#include "SerialCapture.h"
#include "SerialPort.h"
#include "untConnection.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

const QString requestLine = QStringLiteral("0101000020000104");

// Setup and usage failures exit with 2, which keeps them apart from the exit code 1 that wire mode
// uses when the link is too slow.
int fail(const char* what)
{
    std::fprintf(stderr, "link_bench: %s\n", what);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || (args[0] != QLatin1String("rate") && args[0] != QLatin1String("wire")))
        return fail("usage: link_bench rate [N] | link_bench wire BAUD [N]");
    const bool wire = args[0] == QLatin1String("wire");
    const int baud = wire ? args.value(1).toInt() : 0;
    // N is the second argument in wire mode (default 1000) and the first in rate mode (default
    // 5000).
    const int n =
        args.value(wire ? 2 : 1, wire ? QStringLiteral("1000") : QStringLiteral("5000")).toInt();
    if ((wire && baud <= 0) || n <= 0)
        return fail("bad arguments");

    devsim::DevSim sim;
    QString error;
    if (!sim.openPty(&error))
        return fail(qPrintable(error));
    sim.with([](devsim::Simulator& s) {
        s.addDevice(devsim::Address{1, 0, 0})
            .store()
            .set(0x2000, 1, QByteArray::fromHex("0000EA60"));
    });
    sim.setBaud(baud);
    if (!sim.start(&error))
        return fail(qPrintable(error));

    SerialPort port;
    port.setDeviceName(sim.path());
    port.setBaudRate(wire ? baud : 115200);
    SerialCapture capture(&port);
    TConnection link(&capture, 7, TConnection::PortErrorPolicy::AlwaysShow);
    if (!link.Open())
        return fail("cannot open the pseudo-terminal");
    // Twenty warm-up requests run before the clock starts and before the trace sink is attached,
    // so they count neither in the time nor in the traced bytes. cancel stays false throughout.
    bool cancel = false;
    for (int i = 0; i < 20; ++i)
        if (!link.SendRequest(requestLine, &cancel))
            return fail(qPrintable(link.GetErrorText()));

    std::unique_ptr<LinkTimes> times;
    if (wire) {
        times = std::make_unique<LinkTimes>(&port, &sim, baud);
        link.SetTraceLines(times.get());
    }
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < n; ++i)
        if (!link.SendRequest(requestLine, &cancel))
            return fail(qPrintable(link.GetErrorText()));
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    link.SetTraceLines(nullptr);
    link.Close();

    if (!wire) {
        std::printf("link-rate: %.0f requests/s\n", n / seconds);
        return 0;
    }
    // Each byte counts as 10 bits on the wire, so 20000 traced bytes at 9600 baud give 200000 /
    // 9600 = 20.83 s of wire time.
    const double wireSeconds = double(times->bytes) * 10 / baud;
    const double ratio = seconds / wireSeconds;
    std::printf("link-wire: %.3f x wire time (%.2f s for %.2f s of wire, %d requests at %d baud)\n",
                ratio, seconds, wireSeconds, n, baud);
    times->print("link-wire");
    // A run fails at a ratio of 1.06 and passes at 1.04.
    if (ratio > 1.05) {
        std::printf("link-wire: above the 1.05 x limit\n");
        return 1;
    }
    return 0;
}
