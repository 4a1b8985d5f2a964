#pragma once

// The large project of the project benchmarks: a new project from the demo installation's
// "templates.zip" with 13 controllers of 8 bus units of 124 detectors each (13,013 node files),
// made by the catalogue; and the helpers those benchmarks share.

#include "IniFile.h"
#include "Paths.h"
#include "ProgressState.h"
#include "ProjectQuestions.h"
#include "untEventMessages.h"
#include "untNetwork.h"
#include "untNodeFile.h"
#include "untNodeKinds.h"
#include "untNodesClasses.h"
#include "untPlans.h"
#include "untProject.h"
#include "untProjectModel.h"
#include "untResLib.h"
#include "untWorkFolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

using namespace nodiplan;

namespace benchproject {

inline constexpr int kControllers = 13;
inline constexpr int kBusUnits = 8;
inline constexpr int kDetectors = 124;
inline constexpr int kNodes = kControllers * (1 + kBusUnits * (1 + kDetectors));
inline constexpr int kRuns = 5;

class NoQuestions : public IProjectQuestions
{
public:
    bool AskPassword(const QString&, QString&) override { return false; }
    bool Confirm(const QString&, const QString&) override { return false; }
};

// The designer's model objects and a project on them, without windows.
struct Model
{
    TNodesClasses classes;
    TResLib resLib;
    TNetwork network;
    TPlansList plans{network.Events()};
    TMessagesList messages;
    TProjectModel model{classes, resLib, network, plans, messages};
    TProgressState progress;
    NoQuestions questions;
    TProject project{model, progress, questions};
};

inline double timed(const std::function<bool()>& work, bool* ok)
{
    QElapsedTimer t;
    t.start();
    *ok = work();
    return t.nsecsElapsed() / 1e9;
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The node count of the tree.
inline int countNodes(const TAddrNodeContainer& container)
{
    int n = container.Count();
    for (int i = 0; i < container.Count(); ++i)
        if (auto* parent = dynamic_cast<const TParentAddrNode*>(container.Item(i)))
            n += countNodes(*parent->Children());
    return n;
}

// Fills the network of a new project (by default the large project's). The first detector of each
// bus unit is made by the catalogue; the others are copies of its file with their own address, read
// back by the node factory (the catalogue writes every file through a synced atomic save, which
// would make the setup take minutes).
inline bool buildNetwork(TNodesClasses& classes, TNetwork& network, QString* error,
                         int controllers = kControllers, int busUnits = kBusUnits,
                         int detectors = kDetectors)
{
    auto add = [&](int classIndex, quint8 address, TAddrNode* parent) -> TAddrNode* {
        auto* owner = dynamic_cast<TParentAddrNode*>(parent);
        TAddrNodeContainer* siblings = owner ? owner->Children() : &network;
        std::unique_ptr<TAddrNode> node =
            classes.ClassTypes(classIndex)
                ->Item(0)
                ->CreateNode(address, parent, QString(), siblings, error);
        TAddrNode* raw = node.get();
        if (node)
            siblings->Insert(std::move(node));
        return raw;
    };
    for (int c = 0; c < controllers; ++c) {
        TAddrNode* controller = add(0, quint8(c + 1), nullptr);
        for (int b = 0; controller && b < busUnits; ++b) {
            TAddrNode* bus = add(1, quint8(b + 1), controller);
            TAddrNode* first = bus ? add(2, 1, bus) : nullptr;
            if (!first)
                return false;
            IniFile content(first->NodeFilePath());
            TAddrNodeContainer* children = static_cast<TParentAddrNode*>(bus)->Children();
            const QString folder = QFileInfo(first->NodeFilePath()).absolutePath() + '/';
            for (int d = 1; d < detectors; ++d) {
                content.writeInteger(NodeFile::NodeInfoSection(NodeFile::InfoAddress),
                                     NodeFile::ParameterValue, d + 1);
                const QString file = folder + NewTimeStamp() + QStringLiteral(".ini");
                QFile out(file);
                if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
                    out.write(content.toBytes()) < 0) {
                    *error = file;
                    return false;
                }
                out.close();
                std::unique_ptr<TAddrNode> node =
                    TNodesClasses::CreateNodeFromFile(file, bus, children);
                if (!node) {
                    *error = file;
                    return false;
                }
                children->Insert(std::move(node));
            }
        }
    }
    const int nodes = countNodes(network);
    if (nodes != controllers * (1 + busUnits * (1 + detectors))) {
        *error = QStringLiteral("the tree has %1 nodes").arg(nodes);
        return false;
    }
    return true;
}

// Makes "program" inside the folder the program folder, with the build's "templates.zip" beside
// it (the build folder comes in NODI_BENCH_BIN). False, with the reason, when it is not there.
inline bool setUpProgramFolder(const QString& folder, QString* error)
{
    const QString program = folder + QStringLiteral("/program/");
    QDir().mkpath(program);
    const QString bin = qEnvironmentVariable("NODI_BENCH_BIN");
    if (!QFile::copy(bin + QStringLiteral("/templates.zip"), program + "templates.zip")) {
        *error = QStringLiteral("no templates.zip in ") + bin;
        return false;
    }
    Paths::setProgramFolder(program);
    return true;
}

} // namespace benchproject
