// Copy and paste of 100 detectors between two bus units through a structure window's commands
// (Copy, then Paste with the other bus unit focused: new nodes with node files of their own), and
// the delete of the 100 pasted detectors through its Delete command, the question answered Yes.
// Target: each under 1 s.
//   bench_structure_paste
// Prints
//   structure-paste: 0.21 s
//   structure-delete: 0.05 s
// Medians of five runs on the system clock (every new node file takes a new time-stamp name,
// waits for a new stamp included), the inner progress window shown as in the designer.

#include "BenchProject.h"
#include "Paths.h"
#include "Prompts.h"
#include "untDragManager.h"
#include "untInnerProgress.h"
#include "untMain.h"
#include "untNodesBuffer.h"
#include "untStructure.h"
#include "untStructureModels.h"

#include <QAction>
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
    std::fprintf(stderr, "structure-paste failed: %s\n", qPrintable(why));
    return 1;
}

constexpr int kPasted = 100;

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (QString why; !setUpProgramFolder(dir.path(), &why))
        return failed(why);
    ScriptedPrompts prompts;
    ScopedPrompts installed(&prompts);

    auto model = std::make_unique<Model>();
    if (!model->project.New() || !model->project.Opened())
        return failed(QStringLiteral("no new project"));
    QString error;
    // One controller with two bus units; the second one's detectors go, so it takes the paste.
    if (!buildNetwork(model->classes, model->network, &error, 1, 2, kPasted))
        return failed(error);
    auto* target = static_cast<TParentAddrNode*>(
        static_cast<TParentAddrNode*>(model->network.Item(0))->Children()->Item(1));
    target->Children()->Clear();

    TfrmMain mainForm;
    TfrmInnerProgress progress(&mainForm);
    TNodesBuffer clipboard;
    TDragManager drag;
    TStructureContext context;
    context.Network = &model->network;
    context.Classes = &model->classes;
    context.ResLib = &model->resLib;
    context.Clipboard = &clipboard;
    context.DragManager = &drag;
    context.Plans = &model->plans;
    context.Progress = &progress;
    auto* w = new TfrmStructure(&mainForm, 1, context);
    w->resize(1000, 700);
    w->show();
    QApplication::processEvents();
    // Network, controller, then each bus unit with its two class nodes (the tree is rebuilt by
    // every paste, so the places are looked up each time).
    auto source = [w] { return w->TreeModel()->IndexAt(2); };
    auto into = [w] { return w->TreeModel()->IndexAt(5); };

    auto runs = [&](std::vector<double>& pastes, std::vector<double>& deletes) -> bool {
        for (int run = 0; run < kRuns; ++run) {
            w->vtvStructure()->setCurrentIndex(source());
            w->Command("mnuStructure_SelectAll")->trigger();
            w->Command("mnuStructure_Copy")->trigger();
            w->vtvStructure()->setCurrentIndex(into());
            QElapsedTimer t;
            t.start();
            w->Command("mnuStructure_Paste")->trigger();
            QApplication::processEvents();
            pastes.push_back(t.nsecsElapsed() / 1e9);
            if (target->Children()->Count() != kPasted || w->ListModel()->rowCount() != kPasted)
                return failed(QStringLiteral("%1 pasted").arg(target->Children()->Count())) == 0;

            w->Command("mnuStructure_SelectAll")->trigger();
            prompts.confirmAnswers = {true};
            t.restart();
            w->Command("mnuStructure_RemoveNode")->trigger();
            QApplication::processEvents();
            deletes.push_back(t.nsecsElapsed() / 1e9);
            if (target->Children()->Count() != 0 || w->ListModel()->rowCount() != 0)
                return failed(QStringLiteral("%1 left").arg(target->Children()->Count())) == 0;
        }
        return true;
    };
    std::vector<double> pastes, deletes;
    if (!runs(pastes, deletes))
        return 1;
    delete w;

    std::printf("structure-paste: %.3f s\n", median(pastes));
    std::printf("structure-delete: %.3f s\n", median(deletes));
    model->project.Close();
    return 0;
}
