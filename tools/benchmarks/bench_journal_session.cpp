// A whole automatic read of the journal reader, as the designer starts it on a controller: the
// main window created from the command line, both headers, the read wizard answered, both
// journals of N records each (default 1000) read on a line paced to BAUD, merged and shown in
// the three grids; against the wire time of the exchanges, counted from the terminal's trace.
//   bench_journal_session BAUD [N]

#include "DevSim.h"
#include "JournalStore.h"
#include "JournalTestSteps.h"
#include "untMain.h"
#include "untProcessCtrl.h"
#include "untProgress.h"
#include "untReadWizard.h"
#include "untTerminal.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

using namespace nodilog;

namespace {

int fail(const char* what)
{
    std::fprintf(stderr, "bench_journal_session: %s\n", what);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const int baud = args.value(0).toInt();
    const int n = args.value(1, QStringLiteral("1000")).toInt();
    if (baud <= 0 || n <= 0 || n > devsim::JournalStore::Capacity)
        return fail("usage: bench_journal_session BAUD [N]");

    devsim::DevSim sim;
    QString error;
    if (!sim.openPty(&error))
        return fail(qPrintable(error));
    const QDateTime start(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    sim.with([&](devsim::Simulator& s) {
        auto journals = devsim::JournalHandler::install(s.addDevice({1, 0, 0}));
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
    qputenv("NODI_PORTS", sim.path().toLocal8Bit());

    QTemporaryDir folder;
    QFile events(folder.filePath(QStringLiteral("EventsType2.ini")));
    if (!folder.isValid() || !events.open(QIODevice::WriteOnly) ||
        events.write("[Event_1]\r\nID=01\r\nText=Fire\r\nType=Fire\r\n") < 0)
        return fail("cannot write the event description file");
    events.close();
    std::FILE* report =
        qEnvironmentVariableIsSet("BENCH_DEBUG") ? stderr : std::fopen("/dev/null", "w");
    if (!report)
        return fail("cannot open /dev/null");

    TProcessCtrl ctrl;
    QElapsedTimer clock;
    clock.start();
    nodilog::TfrmMain main(&ctrl);
    TfrmProgress progress(&main, &ctrl);
    TfrmTerminal terminal(&main);
    TfrmReadWizard wizard(&main);
    main.SetProgress(&progress);
    main.SetTerminal(&terminal);
    main.SetReadWizard(&wizard);
    main.FormCreate({"-dialog",  "-type",   "2",        "-device",     "Контроллер",
                     "(1)",      "/device", "-dir",     folder.path(), "/dir",
                     "-node",    "0",       "-bus",     "0",           "-ctrlr",
                     "1",        "-port",   sim.path(), "-baudrate",   QString::number(baud),
                     "-autoread"});
    new TJournalTestSteps(QStringLiteral("count %1").arg(n), &main, &progress, report);
    bool ok = false;
    double seconds = 0;
    qint64 bytes = 0;
    // Taken before the loop ends: quitting closes the window, which lets its journals go.
    QObject::connect(&main, &nodilog::TfrmMain::ReadLogsDone, &app, [&](bool result) {
        seconds = double(clock.nsecsElapsed()) / 1e9;
        const TJournalDocument* document = main.Document();
        ok = result && document && document->FireLog()->Count() == n &&
             document->MainLog()->Count() == n && document->CompositeLog()->Count() == 2 * n;
        // Each trace line is "<- TX\t " or "-> RX\t " and the frame's text; a frame on the wire
        // has a start and an end byte besides.
        for (const QString& line : terminal.Lines())
            if (line.size() > 7)
                bytes += line.size() - 7 + 2;
        app.quit();
    });
    main.show();
    QApplication::exec();
    if (report != stderr)
        std::fclose(report);
    if (!ok)
        return fail("the read did not give both journals whole");
    const double wireSeconds = double(bytes) * 10 / baud;
    const double ratio = seconds / wireSeconds;
    std::printf("journal-session-wire: %.3f x wire time (%.2f s for %.2f s of wire, %d records, "
                "%lld bytes at %d baud)\n",
                ratio, seconds, wireSeconds, 2 * n, static_cast<long long>(bytes), baud);
    if (ratio > 1.05) {
        std::printf("journal-session-wire: above the 1.05 x limit\n");
        return 1;
    }
    return 0;
}
