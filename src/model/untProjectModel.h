#pragma once

// The project's view of the program-wide model objects: the node catalogue, the icon library, the
// network, the plan list and the alarm event list, as the designer's entry creates them.

#include "untProject.h"

namespace nodiplan {

class TMessagesList;
class TNetwork;
class TNodesClasses;
class TPlansList;
class TResLib;

class TProjectModel final : public IProjectModel
{
public:
    // The objects are not owned and must outlive this view.
    TProjectModel(TNodesClasses& classes, TResLib& resLib, TNetwork& network, TPlansList& plans,
                  TMessagesList& messages);

    bool LoadTemplates(QString* error) override;
    bool LoadIcons(QString* error) override;

    QString NetworkName() const override;
    void SetNetworkName(const QString& name) override;
    int ControllerCount() const override;
    QString ControllerFolder(int index) const override;
    bool SaveStructure(int index, QString* error) override;
    bool LoadController(const QString& folder, QString* error, const std::function<void()>& working,
                        bool* keepBranch) override;

    int PlanCount() const override;
    QString PlanFileName(int index) const override;
    bool SavePlan(int index, QString* error) override;
    // Placed nodes are looked up in the network, which must be loaded first.
    bool LoadPlan(const QString& fileName, QString* error) override;

    int MessageCount() const override;
    void WriteMessage(int index, IniFile& ini) const override;
    void IndexWritten() override;
    void ReadMessage(int index, const IniFile& ini) override;

    // The plans go first, so that no plan is left pointing at a deleted node.
    void EmptyModel() override;
    void WorkFolderDeleted() override;

private:
    TNodesClasses& m_classes;
    TResLib& m_resLib;
    TNetwork& m_network;
    TPlansList& m_plans;
    TMessagesList& m_messages;
};

} // namespace nodiplan
