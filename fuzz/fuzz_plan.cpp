// The plan file over any bytes, read against a loaded branch whose nodes it may name; what reads
// is saved again.

#include "ModelSetup.h"
#include "untPlanView.h"
#include "untPlans.h"

namespace {
// Both live to the end of the run and are never destroyed: they would go after the program
// folder's name, which their destructors need.
nodiplan::TNetwork* g_network = nullptr;
// The plan made as the seed, kept: a plan deletes its file and its picture copy when it goes.
nodiplan::TPlan* g_seedPlan = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    using namespace nodiplan;
    fuzz::startApplication();
    const fuzz::SavedBranch& saved = fuzz::savedBranch();
    fuzz::restoreBranch();
    g_network = new TNetwork;
    QString error;
    if (!g_network->LoadController(saved.folderName, &error)) {
        fprintf(stderr, "%s\n", qPrintable(error));
        abort();
    }
    if (!QDir().mkpath(TPlan::PlansFolder()))
        abort();
    // A plan with a picture and every node of the branch placed, as the designer writes it.
    std::unique_ptr<TPlan> plan =
        TPlan::Create(QStringLiteral("Этаж 1"), QStringLiteral("Описание"),
                      fuzz::testData() + QStringLiteral("pictures/plan.bmp"), &error);
    if (!plan) {
        fprintf(stderr, "%s\n", qPrintable(error));
        abort();
    }
    std::function<void(TAddrNodeContainer*)> place = [&](TAddrNodeContainer* list) {
        for (int i = 0; i < list->Count(); ++i) {
            TAddrNode* node = list->Item(i);
            plan->Insert(std::make_unique<TPlanObject>(node, 10 * i, 20 * i));
            if (auto* parent = dynamic_cast<TParentAddrNode*>(node))
                place(parent->Children());
        }
    };
    place(g_network);
    if (!plan->Save(&error)) {
        fprintf(stderr, "%s\n", qPrintable(error));
        abort();
    }
    QFile f(plan->FilePath());
    if (!f.open(QIODevice::ReadOnly))
        abort();
    fuzz::addSeed(*argc, *argv, QStringLiteral("plan.ini"), f.readAll());
    g_seedPlan = plan.release();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace nodiplan;
    fuzz::writeFile(TPlan::PlansFolder() + QStringLiteral("fuzz.ini"), fuzz::bytes(data, size));
    QString error;
    std::unique_ptr<TPlan> plan =
        TPlan::CreateFromFile(QStringLiteral("fuzz.ini"), PlanNodeLookup(*g_network), &error);
    if (plan)
        plan->Save(&error);
    return 0;
}
