// A structure window over a network of 16 controllers of 8 bus units of 100 detectors each
// (12,944 nodes) in a new project of the demo installation: the time from its creation to the
// window shown and drawn with its tree and the largest list (a bus unit's 100 detectors), and the
// time to switch the focused container between two bus units, list drawn. Targets: under 0.3 s
// to show, under 50 ms to switch.
//   bench_structure_show
// Prints
//   structure-show: 0.12 s
//   structure-switch: 9.1 ms
// Medians of five shows and of forty switches (icons and table view).

#include "BenchDocument.h"
#include "Clock.h"
#include "Paths.h"
#include "untMain.h"
#include "untStructure.h"
#include "untStructureModels.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeView>

#include <cstdio>

using namespace benchproject;

namespace {

int failed(const QString& why)
{
    std::fprintf(stderr, "structure-show failed: %s\n", qPrintable(why));
    return 1;
}

constexpr int kBenchControllers = 16;
constexpr int kBenchBusUnits = 8;
constexpr int kBenchDetectors = 100;

// The tree's index of the first bus unit of the controller (the network is 0, each controller
// is followed by its bus units, each bus unit by its two class nodes).
int busUnitRow(int controller, int busUnit)
{
    return 1 + controller * (1 + kBenchBusUnits * 3) + 1 + busUnit * 3;
}

void draw(QWidget* w)
{
    QApplication::processEvents();
    w->grab();
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (QString why; !setUpProgramFolder(dir.path(), &why))
        return failed(why);

    auto model = std::make_unique<DocumentModel>();
    if (!model->project.New() || !model->project.Opened())
        return failed(QStringLiteral("no new project"));
    QString error;
    if (!buildNetwork(model->classes, model->network, &error, kBenchControllers, kBenchBusUnits,
                      kBenchDetectors))
        return failed(error);

    TfrmMain mainForm;
    mainForm.Attach(&model->document, nullptr, nullptr);
    TStructureContext context;
    context.Document = &model->document;

    std::vector<double> shows;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer t;
        t.start();
        auto* w = new TfrmStructure(&mainForm, 1, context);
        w->resize(1000, 700);
        w->show();
        w->vtvStructure()->setCurrentIndex(w->TreeModel()->IndexAt(busUnitRow(0, 0)));
        draw(w);
        shows.push_back(t.nsecsElapsed() / 1e9);
        if (w->ListModel()->rowCount() != kBenchDetectors)
            return failed(QStringLiteral("the list holds %1 rows").arg(w->ListModel()->rowCount()));
        delete w;
    }

    auto* w = new TfrmStructure(&mainForm, 1, context);
    w->resize(1000, 700);
    w->show();
    draw(w);
    std::vector<double> switches;
    for (TNodeListView::ViewStyle style :
         {TNodeListView::ViewStyle::Icons, TNodeListView::ViewStyle::Table}) {
        w->SetViewStyle(style);
        for (int i = 0; i < 20; ++i) {
            const QModelIndex target =
                w->TreeModel()->IndexAt(busUnitRow(i % kBenchControllers, i % 2));
            QElapsedTimer t;
            t.start();
            w->vtvStructure()->setCurrentIndex(target);
            draw(w);
            switches.push_back(t.nsecsElapsed() / 1e6);
        }
    }
    delete w;

    std::printf("structure-show: %.3f s\n", median(shows));
    std::printf("structure-switch: %.1f ms\n", median(switches));
    model->project.Close();
    return 0;
}
