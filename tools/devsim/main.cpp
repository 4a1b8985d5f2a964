// devsim: plays the devices of a description file on a pseudo-terminal (or a serial device).
// The first line on standard output is the path a program opens to reach them.

#include "DevSim.h"
#include "IniFile.h"

#include <QFile>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <unistd.h>

namespace {

int usage()
{
    std::fprintf(stderr,
                 "usage: devsim [--link PATH] [--device DEV] [--baud N] [--fault NAME]... "
                 "[--verbose] DESCRIPTION.ini\n"
                 "  --link PATH    also make a symbolic link PATH to the pseudo-terminal\n"
                 "  --device DEV   serve a serial device instead of a pseudo-terminal\n"
                 "  --baud N       pace the answers as a line of N baud (the device's rate)\n"
                 "  --fault NAME   silent, garbled, lower-case, wrong-echo, stray-start, refuse,\n"
                 "                 from-attempt=K, delay=MS, silent-from=N (for every device)\n"
                 "  --verbose      log requests and answers on standard error\n");
    return 2;
}

QByteArray printable(const QByteArray& bytes)
{
    QByteArray r;
    for (char c : bytes) {
        if (c >= 0x20 && c < 0x7F)
            r += c;
        else
            r += "<" + QByteArray::number(uchar(c), 16).rightJustified(2, '0') + ">";
    }
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    QString link, device, description;
    int baud = 0;
    bool verbose = false;
    devsim::Faults faults;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        const bool hasValue = i + 1 < argc;
        if (a == QLatin1String("--link") && hasValue)
            link = QString::fromLocal8Bit(argv[++i]);
        else if (a == QLatin1String("--device") && hasValue)
            device = QString::fromLocal8Bit(argv[++i]);
        else if (a == QLatin1String("--baud") && hasValue)
            baud = QString::fromLocal8Bit(argv[++i]).toInt();
        else if (a == QLatin1String("--fault") && hasValue) {
            const QString faultText = QString::fromLocal8Bit(argv[++i]);
            if (!faults.set(faultText)) {
                std::fprintf(stderr, "devsim: unknown fault %s\n", qPrintable(faultText));
                return usage();
            }
        } else if (a == QLatin1String("--verbose"))
            verbose = true;
        else if (a.startsWith(QLatin1String("--")) || !description.isEmpty())
            return usage();
        else
            description = a;
    }
    if (description.isEmpty())
        return usage();
    if (!QFile::exists(description)) {
        std::fprintf(stderr, "devsim: %s: no such file\n", qPrintable(description));
        return 1;
    }

    devsim::DevSim sim;
    QString error;
    const IniFile ini(description);
    const bool loaded = sim.with([&](devsim::Simulator& s) {
        s.faults() = faults;
        return s.load(ini, &error);
    });
    if (!loaded) {
        std::fprintf(stderr, "devsim: %s: %s\n", qPrintable(description), qPrintable(error));
        return 1;
    }
    const bool opened = device.isEmpty() ? sim.openPty(&error)
                                         : sim.openDevice(device, baud ? baud : 115200, &error);
    if (!opened) {
        std::fprintf(stderr, "devsim: %s\n", qPrintable(error));
        return 1;
    }
    if (device.isEmpty())
        sim.setBaud(baud);
    if (verbose)
        sim.setLog([](const QByteArray& in, const QByteArray& out) {
            std::fprintf(stderr, "in  %s\nout %s\n", printable(in).constData(),
                         out.isEmpty() ? "(none)" : printable(out).constData());
        });

    // The signals end the program through sigwait below; the emulator's thread never sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    if (!link.isEmpty()) {
        ::unlink(link.toLocal8Bit().constData());
        if (::symlink(sim.path().toLocal8Bit().constData(), link.toLocal8Bit().constData()) != 0) {
            std::fprintf(stderr, "devsim: cannot make the link %s\n", qPrintable(link));
            return 1;
        }
    }
    if (!sim.start(&error)) {
        std::fprintf(stderr, "devsim: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("%s\n", qPrintable(sim.path()));
    std::fflush(stdout);
    int sig = 0;
    sigwait(&stopSignals, &sig);
    sim.stop();
    if (!link.isEmpty())
        ::unlink(link.toLocal8Bit().constData());
    return 0;
}
