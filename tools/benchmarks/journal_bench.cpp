// A device's whole journals read through the journal reader of its kind against the device
// emulator on a pseudo-terminal: both headers, then the records of the fire journal and of the
// main journal.
//   journal_bench [busunit] rate [N]        as fast as the link goes: records per second
//   journal_bench [busunit] wire BAUD [N]   on a line paced to BAUD: time against the wire time
//                                           of the requests and answers that the read exchanged
// A controller's journals hold N records each (default 1000) and N of each are read. A bus unit's
// rings are full (508 fire records, 254 main records, both wrapped) and N of each are asked for
// (default 500): the fire journal gives min(N, 500), the main journal min(N, 254).

#include "BusJournalStore.h"
#include "DevSim.h"
#include "JournalStore.h"
#include "LinkTimes.h"
#include "SerialCapture.h"
#include "SerialPort.h"
#include "untConnection.h"
#include "untDataTransfer.h"
#include "untLog.h"
#include "untLogReaderType1.h"
#include "untLogReaderType2.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace nodilog;

namespace {

int fail(const char* what)
{
    std::fprintf(stderr, "journal_bench: %s\n", what);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool busUnit = !args.isEmpty() && args[0] == QLatin1String("busunit");
    if (busUnit)
        args.removeFirst();
    if (args.isEmpty() || (args[0] != QLatin1String("rate") && args[0] != QLatin1String("wire")))
        return fail("usage: journal_bench [busunit] rate [N] | journal_bench [busunit] wire BAUD "
                    "[N]");
    const bool wire = args[0] == QLatin1String("wire");
    const int baud = wire ? args.value(1).toInt() : 0;
    const int n =
        args.value(wire ? 2 : 1, busUnit ? QStringLiteral("500") : QStringLiteral("1000")).toInt();
    if ((wire && baud <= 0) || n <= 0 || n > devsim::JournalStore::Capacity)
        return fail("bad arguments");
    const char* const name = busUnit ? "busunit-journal-read" : "journal-read";

    devsim::DevSim sim;
    QString error;
    if (!sim.openPty(&error))
        return fail(qPrintable(error));
    const devsim::Address address =
        busUnit ? devsim::Address{1, 1, 0x80} : devsim::Address{1, 0, 0};
    const QDateTime start(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    int fireExpected = n, mainExpected = n;
    sim.with([&](devsim::Simulator& s) {
        devsim::Device& device = s.addDevice(address);
        if (busUnit) {
            using devsim::BusJournalStore;
            auto journals = devsim::BusJournalHandler::install(device);
            for (const auto journal : {BusJournalStore::Fire, BusJournalStore::Main}) {
                // A ring and a half: the ring is full and has wrapped.
                const int ring = BusJournalStore::ringRecords(journal);
                for (int i = 1; i <= ring + ring / 2; ++i)
                    journals->store().ring(journal).append(BusJournalStore::makeRecord(
                        0x01, 0x05, 0x02, 0x03,
                        devsim::JournalStore::packDateTime(start.addSecs(i))));
            }
            fireExpected = std::min({n, int(TLogReaderType1::Capacity),
                                     BusJournalStore::ringRecords(BusJournalStore::Fire)});
            mainExpected = std::min({n, int(TLogReaderType1::Capacity),
                                     BusJournalStore::ringRecords(BusJournalStore::Main)});
            return;
        }
        auto journals = devsim::JournalHandler::install(device);
        for (int i = 1; i <= n; ++i)
            for (const auto journal : {devsim::JournalStore::Fire, devsim::JournalStore::Main})
                journals->store().append(journal,
                                         devsim::JournalStore::makeRecord(
                                             0x01, 0x03, 0x01, {0x05, 0x02, 0, 0, 0, 0},
                                             devsim::JournalStore::packDateTime(start.addSecs(i))));
    });
    sim.setBaud(baud);
    if (!sim.start(&error))
        return fail(qPrintable(error));

    SerialPort port;
    port.setDeviceName(sim.path());
    port.setBaudRate(wire ? baud : 115200);
    SerialCapture capture(&port);
    TDataTransfer transfer(&capture);
    transfer.Controller = address.controller;
    transfer.Bus = address.bus;
    transfer.Node = address.node;
    QString linkError;
    transfer.OnError = [&linkError](const QString& text) { linkError = text; };
    // The records' one code has a description, so every record read is a sound one.
    QTemporaryDir folder;
    const QString events = folder.filePath(busUnit ? QStringLiteral("EventsType1.ini")
                                                   : QStringLiteral("EventsType2.ini"));
    QFile file(events);
    if (!folder.isValid() || !file.open(QIODevice::WriteOnly) ||
        file.write("[Event_1]\r\nID=01\r\nText=Fire\r\nType=Fire\r\n") < 0)
        return fail("cannot write the event description file");
    file.close();
    std::unique_ptr<TCustomLogReader> reader;
    if (busUnit)
        reader = std::make_unique<TLogReaderType1>(&transfer, events);
    else
        reader = std::make_unique<TLogReaderType2>(&transfer, events);
    bool cancel = false;

    // Once before the clock starts, so the first opening of the port is not timed.
    quint16 firePointer = 0, mainPointer = 0;
    QDateTime fireNewest, mainNewest;
    if (!reader->ReadFireHeader(firePointer, fireNewest, &cancel))
        return fail(qPrintable(QStringLiteral("warm-up header read failed: ") + linkError));

    LinkTimes counted(&port, &sim, wire ? baud : 115200);
    transfer.Connection()->SetTraceLines(&counted);
    TLog fire(QStringLiteral("fire")), main(QStringLiteral("main"));
    QElapsedTimer clock;
    clock.start();
    const bool ok = reader->ReadFireHeader(firePointer, fireNewest, &cancel) &&
                    reader->ReadMainHeader(mainPointer, mainNewest, &cancel) &&
                    reader->ReadFireLog(&fire, firePointer, &cancel, n) &&
                    reader->ReadMainLog(&main, mainPointer, &cancel, n);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    transfer.Connection()->SetTraceLines(nullptr);
    if (!ok)
        return fail(qPrintable(QStringLiteral("the read failed: ") + linkError));
    if (fire.Count() != fireExpected || main.Count() != mainExpected)
        return fail("the read gave the wrong number of records");
    for (const TLog* log : {&fire, &main})
        for (int i = 0; i < log->Count(); ++i)
            if (log->Item(i)->Invalid)
                return fail("the read gave an invalid record");

    const int records = fire.Count() + main.Count();
    if (!wire) {
        std::printf("%s-rate: %.0f records/s (%d records in %.2f s)\n", name, records / seconds,
                    records, seconds);
        return 0;
    }
    const double wireSeconds = double(counted.bytes) * 10 / baud;
    const double ratio = seconds / wireSeconds;
    std::printf("%s-wire: %.3f x wire time (%.2f s for %.2f s of wire, %d records, "
                "%lld bytes at %d baud)\n",
                name, ratio, seconds, wireSeconds, records, static_cast<long long>(counted.bytes),
                baud);
    counted.print(name);
    if (ratio > 1.05) {
        std::printf("%s-wire: above the 1.05 x limit\n", name);
        return 1;
    }
    return 0;
}
