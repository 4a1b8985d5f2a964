// The journal reader's three grids and its export over a controller's full journals: a fire and
// a main journal of N records each (the installation's event descriptions, every tenth record
// with a description of its own missing or checked invalid now and then) and their composite.
//
//   bench_journal_view grid LOGDIR N
//       fills the three grids as the reader does after a read, shows each, and prints the time
//       and the peak memory of the process
//   bench_journal_view export LOGDIR N TSV PAGE RUNS
//       writes the composite journal's rows as the page shows them to TSV (for the peer), then
//       exports the composite journal to PAGE RUNS times and prints the median time in ms
//
// LOGDIR is the installation's "Log" folder (event descriptions and grid styles).
#include "TMultiGrid.h"
#include "untJournalGrid.h"
#include "untLog.h"
#include "untLogExport.h"
#include "untLogReaderType2.h"
#include "untLogTexts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTabWidget>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

using namespace nodilog;

namespace {

void fillJournal(TLog& log, const TCustomLogReader& reader, int records, int secondsApart, int salt)
{
    const QDateTime newest(QDate(2026, 12, 12), QTime(18, 0, 0), Qt::UTC);
    const int events = reader.Events().Count();
    for (int i = 0; i < records; ++i) {
        const TEvent* event =
            (i + salt) % 10 == 0 ? nullptr : reader.Events().Item((i * 7 + salt) % events)->Value;
        const QString object = i % 13 == 0 ? QString()
                                           : QStringLiteral("Извещатель %1.%2 (зона %3)")
                                                 .arg(1 + i % 8)
                                                 .arg(1 + i % 127)
                                                 .arg(i % 250);
        log.Insert(std::make_unique<TLogEvent>(
            QStringLiteral("12345678"), (i + salt) % 97 == 0, object, event,
            newest.addSecs(-qint64(i) * secondsApart), QStringLiteral("0%1").arg(i % 8),
            QStringLiteral("%1").arg((i * 7 + salt) % 64, 2, 16, QLatin1Char('0')).toUpper()));
    }
}

struct Journals
{
    TLog fire{QStringLiteral("Журнал пожаров")};
    TLog main{QStringLiteral("Основной журнал")};
    TLog composite{QStringLiteral("Составной журнал")};
};

void makeJournals(Journals& j, const QString& logDir, int records)
{
    const TLogReaderType2 reader(nullptr, logDir + QStringLiteral("/EventsType2.ini"));
    fillJournal(j.fire, reader, records, 37, 1);
    fillJournal(j.main, reader, records, 23, 4);
    BuildCompositeLog(j.composite, j.fire, j.main, nullptr);
}

int grid(const QString& logDir, int records)
{
    Journals j;
    makeJournals(j, logDir, records);
    const TGridStyle style(logDir + QStringLiteral("/MainGridStyle.ini"));

    QElapsedTimer timer;
    timer.start();
    QTabWidget tabs;
    tabs.resize(1000, 700);
    struct Tab
    {
        const TLog* log;
        TJournalGridKind kind;
    };
    const Tab order[] = {{&j.composite, TJournalGridKind::Common},
                         {&j.fire, TJournalGridKind::Fire},
                         {&j.main, TJournalGridKind::Main}};
    std::vector<TMultiGrid*> grids;
    for (const Tab& t : order) {
        auto* g = new TMultiGrid;
        SetupJournalGrid(g, t.kind);
        tabs.addTab(g, t.log->Name);
        grids.push_back(g);
    }
    tabs.show();
    QApplication::processEvents();
    // The reader fills the fire, the main and then the composite journal's grid.
    for (const int i : {1, 2, 0})
        ShowLog(*order[i].log, grids[size_t(i)], nullptr, style);
    for (int i = 0; i < 3; ++i) {
        tabs.setCurrentIndex(i);
        FitEventColumn(grids[size_t(i)]);
        QApplication::processEvents();
        grids[size_t(i)]->repaint();
    }
    // Scrolled to the oldest record of the composite journal.
    tabs.setCurrentIndex(0);
    grids[0]->SetCurrentCell(3, grids[0]->RowCount() - 1);
    QApplication::processEvents();
    grids[0]->repaint();
    const double seconds = timer.nsecsElapsed() / 1e9;

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("journal-grid: %.2f s (%d + %d records and their composite of %d)\n", seconds,
                j.fire.Count(), j.main.Count(), j.composite.Count());
    std::printf("journal-grid-memory: %ld MB\n", usage.ru_maxrss / 1024);
    const bool whole = grids[0]->RowCount() == j.composite.Count() + 1 &&
                       grids[1]->RowCount() == j.fire.Count() + 1 &&
                       grids[2]->RowCount() == j.main.Count() + 1;
    return whole ? 0 : 1;
}

// One row a line: style class, indicator, time, date, event text, object text, separated by
// tabs (no text of the generated journals holds a tab or a line break).
bool writeRows(const QString& file, const TLog& log, const TGridStyle& style)
{
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const TLogTexts texts;
    for (int i = 0; i < log.Count(); ++i) {
        const TLogEvent& r = *log.Item(i);
        const QString type =
            r.Event && style.Has(r.Event->Type) ? r.Event->Type : TGridStyle::StyleDefault();
        const QStringList fields{type.toLower(),          TLogTexts::IndicatorName(r).toLower(),
                                 texts.Time(r.DateTime),  texts.Date(r.DateTime),
                                 TLogTexts::EventText(r), TLogTexts::ObjectText(r)};
        f.write(fields.join(QLatin1Char('\t')).toUtf8() + '\n');
    }
    return f.error() == QFile::NoError;
}

int exportPage(const QString& logDir, int records, const QString& tsv, const QString& page,
               int runs)
{
    Journals j;
    makeJournals(j, logDir, records);
    const TGridStyle style(logDir + QStringLiteral("/ExportGridStyle.ini"));
    if (!writeRows(tsv, j.composite, style)) {
        std::fprintf(stderr, "bench_journal_view: cannot write %s\n", qPrintable(tsv));
        return 2;
    }
    TLogPageInfo info;
    info.DeviceName = QStringLiteral("ППК №1");
    std::vector<double> times;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer timer;
        timer.start();
        QString error;
        if (ExportLog(page, j.composite, style, info, nullptr, &error) != TExportResult::Done) {
            std::fprintf(stderr, "bench_journal_view: %s\n", qPrintable(error));
            return 2;
        }
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    std::printf("%.1f\n", times[times.size() / 2]);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == QLatin1String("grid"))
        return grid(args[2], args[3].toInt());
    if (args.size() == 7 && args[1] == QLatin1String("export"))
        return exportPage(args[2], args[3].toInt(), args[4], args[5], args[6].toInt());
    std::fprintf(stderr, "usage: bench_journal_view grid LOGDIR N | export LOGDIR N TSV PAGE "
                         "RUNS\n");
    return 2;
}
