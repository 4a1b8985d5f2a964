// A controller's whole journal read through the controller's journal reader against the device
// emulator on a pseudo-terminal: both headers, then N records of the fire journal and N of the
// main journal.
//   journal_bench rate [N]        as fast as the link goes: records per second
//   journal_bench wire BAUD [N]   on a line paced to BAUD: time against the wire time of the
//                                 requests and answers that the read exchanged

#include "DevSim.h"
#include "JournalStore.h"
#include "SerialCapture.h"
#include "SerialPort.h"
#include "untConnection.h"
#include "untDataTransfer.h"
#include "untLog.h"
#include "untLogReaderType2.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

int fail(const char* what)
{
    std::fprintf(stderr, "journal_bench: %s\n", what);
    return 2;
}

// Counts the bytes of the frames that cross the line: a sent frame is 0x01, the line with its
// checksum, 0x05; a received one 0x02, the answer text with its checksum, 0x05.
class WireBytes : public TTraceLines
{
public:
    void Add(const QString& line) override { bytes += line.size() - prefix + 2; }
    qint64 bytes = 0;

private:
    static constexpr int prefix = 7; // "<- TX\t " or "-> RX\t "
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || (args[0] != QLatin1String("rate") && args[0] != QLatin1String("wire")))
        return fail("usage: journal_bench rate [N] | journal_bench wire BAUD [N]");
    const bool wire = args[0] == QLatin1String("wire");
    const int baud = wire ? args.value(1).toInt() : 0;
    const int n = args.value(wire ? 2 : 1, QStringLiteral("1000")).toInt();
    if ((wire && baud <= 0) || n <= 0 || n > devsim::JournalStore::Capacity)
        return fail("bad arguments");

    devsim::DevSim sim;
    QString error;
    if (!sim.openPty(&error))
        return fail(qPrintable(error));
    sim.with([n](devsim::Simulator& s) {
        auto journals = devsim::JournalHandler::install(s.addDevice(devsim::Address{1, 0, 0}));
        const QDateTime start(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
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
    transfer.Controller = 1;
    QString linkError;
    transfer.OnError = [&linkError](const QString& text) { linkError = text; };
    // The records' one code has a description, so every record read is a sound one.
    QTemporaryDir folder;
    const QString events = folder.filePath(QStringLiteral("EventsType2.ini"));
    QFile file(events);
    if (!folder.isValid() || !file.open(QIODevice::WriteOnly) ||
        file.write("[Event_1]\r\nID=01\r\nText=Fire\r\nType=Fire\r\n") < 0)
        return fail("cannot write the event description file");
    file.close();
    TLogReaderType2 reader(&transfer, events);
    bool cancel = false;

    // Once before the clock starts, so the first opening of the port is not timed.
    quint16 firePointer = 0, mainPointer = 0;
    QDateTime fireNewest, mainNewest;
    if (!reader.ReadFireHeader(firePointer, fireNewest, &cancel))
        return fail(qPrintable(QStringLiteral("warm-up header read failed: ") + linkError));

    WireBytes counted;
    transfer.Connection()->SetTraceLines(&counted);
    TLog fire(QStringLiteral("fire")), main(QStringLiteral("main"));
    QElapsedTimer clock;
    clock.start();
    const bool ok = reader.ReadFireHeader(firePointer, fireNewest, &cancel) &&
                    reader.ReadMainHeader(mainPointer, mainNewest, &cancel) &&
                    reader.ReadFireLog(&fire, firePointer, &cancel, n) &&
                    reader.ReadMainLog(&main, mainPointer, &cancel, n);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    transfer.Connection()->SetTraceLines(nullptr);
    if (!ok)
        return fail(qPrintable(QStringLiteral("the read failed: ") + linkError));
    if (fire.Count() != n || main.Count() != n)
        return fail("the read gave the wrong number of records");
    for (const TLog* log : {&fire, &main})
        for (int i = 0; i < log->Count(); ++i)
            if (log->Item(i)->Invalid)
                return fail("the read gave an invalid record");

    const int records = fire.Count() + main.Count();
    if (!wire) {
        std::printf("journal-read-rate: %.0f records/s (%d records in %.2f s)\n", records / seconds,
                    records, seconds);
        return 0;
    }
    const double wireSeconds = double(counted.bytes) * 10 / baud;
    const double ratio = seconds / wireSeconds;
    std::printf("journal-read-wire: %.2f x wire time (%.2f s for %.2f s of wire, %d records, "
                "%lld bytes at %d baud)\n",
                ratio, seconds, wireSeconds, records, static_cast<long long>(counted.bytes), baud);
    if (ratio > 1.1) {
        std::printf("journal-read-wire: above the 1.1 x limit\n");
        return 1;
    }
    return 0;
}
