// Opens a node parameter file in the configurator's interactive window, as a user does, and
// checks every value (F7).
//
//   bench_config open FILE BASE      prints the time in ms from the start of the window until
//                                    the tree is shown with every value checked, and the peak
//                                    memory of the process in MB
//   bench_config check FILE BASE RUNS  checks every value RUNS times (at least 2) with the
//                                    journal kept, then RUNS times with the journal cleared
//                                    before each check (Ctrl+Del), and prints: the number of the
//                                    data sheet's entries (objects and sub-entries); with the
//                                    journal kept, the time in ms of the first check, the median
//                                    and the last of the repeated ones, the growth of the memory
//                                    held in MB per repeated check and the journal lines each
//                                    check adds; with the journal cleared, the median time of the
//                                    repeated checks and the growth per check; the peak memory in
//                                    MB
//   bench_config pair SMALL LARGE BASE RUNS  opens both files in two windows of one process and
//                                    checks them in turns RUNS times each (the journal cleared
//                                    before each check), and prints the median time in ms of the
//                                    smaller file's repeated checks, that of the larger's, and the
//                                    median of the ratios of the two checks of each turn
#include "ConfiguratorDocument.h"
#include "untDictionary.h"
#include "untIndex.h"
#include "untMain.h"
#include "untMsgsList.h"
#include "untProcessCtrl.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

using namespace nodiconf;

namespace {

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// The memory the process holds now (not its peak).
double residentMegabytes()
{
    FILE* f = std::fopen("/proc/self/statm", "r");
    long pages = 0, resident = 0;
    if (f) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Two files in two windows of one process, their checks (the journal cleared before each) in
// turns: each pair of checks runs within a few tens of milliseconds, so a machine whose speed
// swings swings for both alike; and each check starts after the other file's, with its own
// data no longer in the processor's caches, as a check in use starts after other work.
int checkInTurns(int argc, char* argv[])
{
    if (argc < 6) {
        std::fprintf(stderr, "usage: bench_config pair SMALL LARGE BASE RUNS\n");
        return 2;
    }
    const int runs = std::max(2, atoi(argv[5]));
    TProcessCtrl smallCtrl, largeCtrl;
    auto open = [&](TProcessCtrl& ctrl, const char* file) {
        auto window = std::make_unique<TfrmMain>(&ctrl);
        const QStringList words{QStringLiteral("-argsbase"), QString::fromLocal8Bit(argv[4]),
                                QStringLiteral("-open"), QString::fromLocal8Bit(file)};
        if (!window->FormCreate(words))
            return std::unique_ptr<TfrmMain>();
        QApplication::processEvents();
        return window;
    };
    auto smallWindow = open(smallCtrl, argv[2]);
    auto largeWindow = open(largeCtrl, argv[3]);
    if (!smallWindow || !largeWindow) {
        std::fprintf(stderr, "a window did not start\n");
        return 1;
    }
    QElapsedTimer timer;
    auto timedCheck = [&](TfrmMain& window) {
        window.findChild<QAction*>(QStringLiteral("mnuMain_ClearMsgs"))->trigger();
        QApplication::processEvents();
        timer.restart();
        window.findChild<QAction*>(QStringLiteral("mnuMain_Check"))->trigger();
        QApplication::processEvents();
        return double(timer.nsecsElapsed()) / 1e6;
    };
    std::vector<double> smallTimes, largeTimes, ratios;
    for (int i = 0; i < runs; ++i) {
        const double s = timedCheck(*smallWindow);
        const double l = timedCheck(*largeWindow);
        if (i == 0)
            continue;
        smallTimes.push_back(s);
        largeTimes.push_back(l);
        ratios.push_back(l / s);
    }
    std::printf("%.2f %.2f %.3f\n", median(smallTimes), median(largeTimes), median(ratios));
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_config open|check FILE BASE [RUNS]\n");
        return 2;
    }
    TProcessCtrl ctrl;
    QApplication app(argc, argv);
    const QString mode = QString::fromLocal8Bit(argv[1]);
    if (mode == QLatin1String("pair"))
        return checkInTurns(argc, argv);
    const QStringList words{QStringLiteral("-argsbase"), QString::fromLocal8Bit(argv[3]),
                            QStringLiteral("-open"), QString::fromLocal8Bit(argv[2])};
    QElapsedTimer timer;
    timer.start();
    TfrmMain window(&ctrl);
    if (!window.FormCreate(words)) {
        std::fprintf(stderr, "the window did not start\n");
        return 1;
    }
    // Shown: the tree and the frames are laid out and painted once.
    QApplication::processEvents();
    window.findChild<QTreeView*>(QStringLiteral("vtvDictionary"))->viewport()->repaint();
    const double openMs = double(timer.nsecsElapsed()) / 1e6;
    if (mode == QLatin1String("open")) {
        std::printf("%.1f %.1f\n", openMs, peakMegabytes());
        return 0;
    }
    const int runs = argc > 4 ? std::max(2, atoi(argv[4])) : 5;
    auto* check = window.findChild<QAction*>(QStringLiteral("mnuMain_Check"));
    auto* clear = window.findChild<QAction*>(QStringLiteral("mnuMain_ClearMsgs"));
    // RUNS checks, the journal cleared before each one or kept: their times, and the growth of
    // the memory held from the end of the first one to the end of the last one, per check.
    auto series = [&](bool clearFirst, std::vector<double>& times, double& growth) {
        double residentAfterFirst = 0;
        for (int i = 0; i < runs; ++i) {
            if (clearFirst)
                clear->trigger();
            timer.restart();
            check->trigger();
            QApplication::processEvents();
            times.push_back(double(timer.nsecsElapsed()) / 1e6);
            if (i == 0)
                residentAfterFirst = residentMegabytes();
        }
        growth = (residentMegabytes() - residentAfterFirst) / (runs - 1);
    };
    std::vector<double> kept, cleared;
    double keptGrowth = 0, clearedGrowth = 0;
    const int linesBefore = window.Messages()->Count();
    series(false, kept, keptGrowth);
    const double lines = double(window.Messages()->Count() - linesBefore) / runs;
    series(true, cleared, clearedGrowth);
    auto repeated = [](const std::vector<double>& times) {
        return median(std::vector<double>(times.begin() + 1, times.end()));
    };
    // The data sheet's entries: its objects and their sub-entries.
    const TDictionary& sheet = window.Document()->Dictionary();
    long long entries = sheet.Count();
    for (int i = 0; i < sheet.Count(); ++i)
        entries += sheet.GetIndex(i)->SubCount();
    std::printf("%lld %.1f %.1f %.1f %.2f %.0f %.1f %.2f %.1f\n", entries, kept.front(),
                repeated(kept), kept.back(), keptGrowth, lines, repeated(cleared), clearedGrowth,
                peakMegabytes());
    return 0;
}
