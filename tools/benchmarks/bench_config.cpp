// Opens a node parameter file in the configurator's interactive window, as a user does, and
// checks every value (F7).
//
//   bench_config open FILE BASE      prints the time in ms from the start of the window until
//                                    the tree is shown with every value checked, and the peak
//                                    memory of the process in MB
//   bench_config check FILE BASE RUNS  prints the median time in ms of "check every value"
#include "ConfiguratorDocument.h"
#include "untMain.h"
#include "untProcessCtrl.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

using namespace nodiconf;

namespace {

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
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
    TProcessCtrl::SetInstance(&ctrl);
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
    const int runs = argc > 4 ? std::max(1, atoi(argv[4])) : 5;
    auto* check = window.findChild<QAction*>(QStringLiteral("mnuMain_Check"));
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        timer.restart();
        check->trigger();
        QApplication::processEvents();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::printf("%.1f %.1f\n", median(times), peakMegabytes());
    TProcessCtrl::SetInstance(nullptr);
    return 0;
}
