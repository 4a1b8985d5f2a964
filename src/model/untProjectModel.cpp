/*
 * Forwards the project's IProjectModel calls to the node catalogue, icon library, network, plan
 * list and alarm event list it was built on, and keeps no state beyond those references.
 * Controllers and plans are reached by index straight into the network and the plan list, so every
 * index must be in range for the list's current count. Plans are loaded against the network as it
 * stands, so the project must load controllers before plans. The alarm event list hears when the
 * index has been written and when the working folder is gone.
 */
#include "untProjectModel.h"

#include "untEventMessages.h"
#include "untNetwork.h"
#include "untNodesClasses.h"
#include "untPlanView.h"
#include "untPlans.h"
#include "untResLib.h"

namespace nodiplan {

TProjectModel::TProjectModel(TNodesClasses& classes, TResLib& resLib, TNetwork& network,
                             TPlansList& plans, TMessagesList& messages)
    : m_classes(classes), m_resLib(resLib), m_network(network), m_plans(plans), m_messages(messages)
{
}

bool TProjectModel::LoadTemplates(QString* error)
{
    return m_classes.LoadTemplates(error);
}

bool TProjectModel::LoadIcons(QString* error)
{
    return m_resLib.Load(error);
}

QString TProjectModel::NetworkName() const
{
    return m_network.Name();
}

void TProjectModel::SetNetworkName(const QString& name)
{
    m_network.SetName(name);
}

int TProjectModel::ControllerCount() const
{
    return m_network.Count();
}

QString TProjectModel::ControllerFolder(int index) const
{
    return m_network.Item(index)->FolderName();
}

bool TProjectModel::SaveStructure(int index, QString* error)
{
    return m_network.SaveStructure(index, error);
}

bool TProjectModel::LoadController(const QString& folder, QString* error,
                                   const std::function<void()>& working, bool* keepBranch)
{
    return m_network.LoadController(folder, error, working, keepBranch);
}

int TProjectModel::PlanCount() const
{
    return m_plans.Count();
}

QString TProjectModel::PlanFileName(int index) const
{
    return m_plans.Item(index)->FileName();
}

bool TProjectModel::SavePlan(int index, QString* error)
{
    return m_plans.Item(index)->Save(error);
}

bool TProjectModel::LoadPlan(const QString& fileName, QString* error)
{
    // The plan's placed nodes are resolved through a lookup over the network as loaded so far. A
    // null plan is a failure, with whatever text the factory left in error.
    std::unique_ptr<TPlan> plan = TPlan::CreateFromFile(fileName, PlanNodeLookup(m_network), error);
    if (!plan)
        return false;
    // Add says why a plan cannot be taken whole (its file or picture used by another plan).
    return m_plans.Add(std::move(plan), nullptr, error);
}

int TProjectModel::MessageCount() const
{
    return m_messages.Count();
}

void TProjectModel::WriteMessage(int index, IniFile& ini) const
{
    m_messages.Item(index)->WriteProjectValues(ini);
}

void TProjectModel::IndexWritten()
{
    m_messages.IndexWritten();
}

void TProjectModel::ReadMessage(int index, const IniFile& ini)
{
    m_messages.Item(index)->ReadProjectValues(ini);
}

void TProjectModel::EmptyModel()
{
    m_plans.Clear();
    m_network.Clear();
}

// Only the alarm event list is told, because the [Sounds] values it writes name copies in the
// working folder's Sounds.
void TProjectModel::WorkFolderDeleted()
{
    m_messages.ProjectClosed();
}

} // namespace nodiplan
