// Copy and paste of 100 detectors between two bus units through a structure window's commands
// (Copy, then Paste with the other bus unit focused: new nodes with node files of their own), and
// the delete of the 100 pasted detectors through its Delete command, the question answered Yes.
// Target: each under 1 s. Then the copy and paste of a controller's whole branch of 2,001 nodes
// (16 bus units of 124 detectors) into the network, which makes 2,001 node files at once (target:
// under 0.3 s), and its delete.
//   bench_structure_paste
// Prints
//   structure-paste: 0.21 s
//   structure-delete: 0.05 s
//   structure-paste-branch: 0.25 s for 2001 nodes (target under 0.3 s)
//   structure-delete-branch: 0.12 s
// Medians of five runs on the system clock (every new node file takes a new time-stamp name), the
// inner progress window shown as in the designer.

#include "BenchDocument.h"
#include "Paths.h"
#include "Prompts.h"
#include "untDragManager.h"
#include "untInnerProgress.h"
#include "untMain.h"
#include "untNodeListView.h"
#include "untNodesBuffer.h"
#include "untStructure.h"
#include "untStructureModels.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QItemSelectionModel>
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
// The branch: a controller with the most bus units a controller takes, each with 124 detectors.
constexpr int kBranchBusUnits = 16;
constexpr int kBranchDetectors = 124;
constexpr int kBranchNodes = 1 + kBranchBusUnits * (1 + kBranchDetectors);

void selectRow(TfrmStructure* w, int row)
{
    QItemSelectionModel* selection = w->elvData()->SelectionModel();
    selection->clearSelection();
    const QModelIndex index = w->ListModel()->index(row, 0);
    selection->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (QString why; !setUpProgramFolder(dir.path(), &why))
        return failed(why);
    ScriptedPrompts prompts;
    ScopedPrompts installed(&prompts);

    auto model = std::make_unique<DocumentModel>();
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
    mainForm.Attach(&model->document, nullptr, nullptr);
    progress.SetState(&model->document.Progress());
    TStructureContext context;
    context.Document = &model->document;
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
    model->project.Close();

    // The branch: a project of one controller with its full branch; the controller copied and
    // pasted into the network, which gives it the next free address.
    auto branchModel = std::make_unique<DocumentModel>();
    if (!branchModel->project.New() || !branchModel->project.Opened())
        return failed(QStringLiteral("no new project for the branch"));
    if (!buildNetwork(branchModel->classes, branchModel->network, &error, 1, kBranchBusUnits,
                      kBranchDetectors))
        return failed(error);
    mainForm.Attach(&branchModel->document, nullptr, nullptr);
    progress.SetState(&branchModel->document.Progress());
    context.Document = &branchModel->document;
    w = new TfrmStructure(&mainForm, 1, context);
    w->resize(1000, 700);
    w->show();
    QApplication::processEvents();
    std::vector<double> branchPastes, branchDeletes;
    for (int run = 0; run < kRuns; ++run) {
        w->vtvStructure()->setCurrentIndex(w->TreeModel()->IndexAt(0));
        selectRow(w, 0);
        w->Command("mnuStructure_Copy")->trigger();
        // Nothing selected: the paste goes into the focused network, not into the controller.
        w->elvData()->SelectionModel()->clearSelection();
        QElapsedTimer t;
        t.start();
        w->Command("mnuStructure_Paste")->trigger();
        QApplication::processEvents();
        branchPastes.push_back(t.nsecsElapsed() / 1e9);
        if (countNodes(branchModel->network) != 2 * kBranchNodes)
            return failed(QStringLiteral("%1 nodes after the branch's paste")
                              .arg(countNodes(branchModel->network)));

        w->vtvStructure()->setCurrentIndex(w->TreeModel()->IndexAt(0));
        selectRow(w, 1);
        prompts.confirmAnswers = {true};
        t.restart();
        w->Command("mnuStructure_RemoveNode")->trigger();
        QApplication::processEvents();
        branchDeletes.push_back(t.nsecsElapsed() / 1e9);
        if (countNodes(branchModel->network) != kBranchNodes)
            return failed(QStringLiteral("%1 nodes after the branch's delete")
                              .arg(countNodes(branchModel->network)));
    }
    delete w;
    branchModel->project.Close();

    std::printf("structure-paste: %.3f s\n", median(pastes));
    std::printf("structure-delete: %.3f s\n", median(deletes));
    const double branchPaste = median(branchPastes);
    std::printf("structure-paste-branch: %.3f s for %d nodes (target under 0.3 s)\n", branchPaste,
                kBranchNodes);
    std::printf("structure-delete-branch: %.3f s\n", median(branchDeletes));
    if (branchPaste >= 0.3) {
        std::printf("structure-paste-branch: not under the 0.3 s target\n");
        return 1;
    }
    return 0;
}
