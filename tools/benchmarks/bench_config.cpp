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
