// A plan window showing a plan of 1,000 placed nodes on a picture of 4,000 x 3,000 pixels, in a
// new project of the demo installation: the time of a full repaint of the plan (picture
// stretched, every node drawn, into the back buffer and onto the screen) and of a hit test of a
// point. Targets: under 16 ms per repaint, under 1 ms per hit test.
//   bench_plan_paint
// Prints
//   plan-paint: 9.1 ms
//   plan-hit: 0.02 ms
// Medians of fifty repaints and of a thousand hit tests at random points.

#include "BenchDocument.h"
#include "Paths.h"
#include "untMain.h"
#include "untPlanForm.h"
#include "untPlanView.h"
#include "untPlans.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

using namespace benchproject;

namespace {

int failed(const QString& why)
{
    std::fprintf(stderr, "plan-paint failed: %s\n", qPrintable(why));
    return 1;
}

constexpr int kPlaced = 1000;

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
    if (!buildNetwork(model->classes, model->network, &error, 1, 10, 100))
        return failed(error);

    QImage picture(4000, 3000, QImage::Format_RGB32);
    picture.fill(Qt::white);
    const QString file = dir.path() + QStringLiteral("/floor.bmp");
    if (!picture.save(file))
        return failed(QStringLiteral("no picture"));
    std::unique_ptr<TPlan> created = TPlan::Create(QStringLiteral("Этаж"), QString(), file, &error);
    if (!created)
        return failed(error);
    TPlan* plan = created.get();
    model->plans.Add(std::move(created));

    // Every node of the network placed at a random point, the first ones again up to 1,000.
    std::vector<TAddrNode*> nodes;
    std::function<void(TAddrNodeContainer*)> collect = [&](TAddrNodeContainer* c) {
        for (int i = 0; c && i < c->Count(); ++i) {
            nodes.push_back(c->Item(i));
            if (auto* parent = dynamic_cast<TParentAddrNode*>(c->Item(i)))
                collect(parent->Children());
        }
    };
    collect(&model->network);
    QRandomGenerator random(36);
    for (int i = 0; i < kPlaced; ++i)
        plan->Insert(std::make_unique<TPlanObject>(nodes[size_t(i) % nodes.size()],
                                                   random.bounded(4000), random.bounded(3000)));

    TfrmMain mainForm;
    mainForm.Attach(&model->document, nullptr, nullptr);
    TPlanContext context;
    context.Document = &model->document;
    auto* w = new TfrmPlan(&mainForm, 1, context);
    w->resize(1200, 900);
    w->show();
    QApplication::processEvents();
    if (w->CurrentPlan() != plan || w->FittedRect().isEmpty())
        return failed(QStringLiteral("the plan is not shown"));

    std::vector<double> paints;
    for (int i = 0; i < 50; ++i) {
        QElapsedTimer t;
        t.start();
        w->PaintPlan();
        w->repaint();
        paints.push_back(t.nsecsElapsed() / 1e6);
    }
    const QRect fit = w->FittedRect();
    const TResLibPictureSizes sizes(model->resLib);
    std::vector<double> hits;
    int found = 0;
    for (int i = 0; i < 1000; ++i) {
        const QPoint at(fit.left() + random.bounded(fit.width()),
                        fit.top() + random.bounded(fit.height()));
        QElapsedTimer t;
        t.start();
        found += plan->ObjectAt(at, 3000, 4000, fit, sizes) != nullptr;
        hits.push_back(t.nsecsElapsed() / 1e6);
    }
    delete w;

    std::printf("plan-paint: %.1f ms\n", median(paints));
    std::printf("plan-hit: %.3f ms (%d of 1000 points on a node)\n", median(hits), found);
    model->project.Close();
    return 0;
}
