// The structure window's device commands: the batch read and write of nodes through the
// configurator, the automatic addressing, the topology read and the reports. The window asks what
// the user must answer and calls its document, which does the work and shows it on its progress.

#include "DesignerDocument.h"
#include "Prompts.h"
#include "untAddrNodeContainer.h"
#include "untReportCommand.h"
#include "untStructure.h"

#include <QAction>
#include <QCloseEvent>

namespace nodiplan {

void TfrmStructure::connectDeviceCommands()
{
    const std::pair<const char*, void (TfrmStructure::*)()> handlers[] = {
        {"mnuStructure_ReadSystem", &TfrmStructure::mnuStructure_ReadSystemClick},
        {"mnuStructure_WriteSystem", &TfrmStructure::mnuStructure_WriteSystemClick},
        {"mnuStructure_ReadSelected", &TfrmStructure::mnuStructure_ReadSelectedClick},
        {"mnuStructure_WriteSelected", &TfrmStructure::mnuStructure_WriteSelectedClick},
        {"mnuStructure_Addressing", &TfrmStructure::mnuStructure_AddressingClick},
        {"mnuStructure_ReadSimpleTopology", &TfrmStructure::mnuStructure_ReadSimpleTopologyClick},
        {"mnuStructure_Report", &TfrmStructure::mnuStructure_ReportClick},
        {"mnuFormula_Report", &TfrmStructure::mnuFormula_ReportClick},
    };
    for (const auto& [name, handler] : handlers)
        if (QAction* item = Command(QLatin1String(name)))
            connect(item, &QAction::triggered, this, handler);
}

void TfrmStructure::mnuStructure_ReportClick()
{
    ReportCommand::Run(this, CurrentController(), TStructureReport::Installation,
                       m_reportOpener ? m_reportOpener : OpenWithDesktop);
}

void TfrmStructure::mnuFormula_ReportClick()
{
    ReportCommand::Run(this, CurrentController(), TStructureReport::Formulas,
                       m_reportOpener ? m_reportOpener : OpenWithDesktop);
}

bool TfrmStructure::ReadSystem()
{
    TAddrNode* controller = CurrentController();
    if (!controller)
        return false;
    return runBatch(TDesignerProgressState::opReadSystem,
                    TDesignerDocument::SystemNodes(controller));
}

bool TfrmStructure::WriteSystem()
{
    TAddrNode* controller = CurrentController();
    if (!controller)
        return false;
    return runBatch(TDesignerProgressState::opWriteSystem,
                    TDesignerDocument::SystemNodes(controller));
}

bool TfrmStructure::ReadSelected()
{
    return runBatch(TDesignerProgressState::opReadSelected, SelectedNodes());
}

bool TfrmStructure::WriteSelected()
{
    return runBatch(TDesignerProgressState::opWriteSelected, SelectedNodes());
}

bool TfrmStructure::runBatch(int operation, const std::vector<TAddrNode*>& nodes)
{
    // The progress window is application-modal: from here until the user closes it no other
    // window takes input, so no node of the list can be deleted under the run.
    m_deviceRun = true;
    const bool result = m_context.Document->RunBatch(operation, nodes, *m_comm);
    m_deviceRun = false;
    return result;
}

void TfrmStructure::mnuStructure_AddressingClick()
{
    const TDesignerDocument::TAddressing addressing =
        TDesignerDocument::PlanAddressing(FocusedContainer(), SelectedNodes());
    if (addressing.Question.isEmpty())
        return;
    if (!Prompts::instance().confirm(this, windowTitle(), addressing.Question))
        return;
    // A node file that could not be written keeps that node's old address: the user hears of it.
    QString error;
    if (!m_context.Document->AddressLoops(addressing.Loops, &error))
        Prompts::instance().error(this, error);
}

void TfrmStructure::closeEvent(QCloseEvent* event)
{
    // Not while a device command of this window runs.
    if (m_deviceRun) {
        event->ignore();
        return;
    }
    TListedForm::closeEvent(event);
}

void TfrmStructure::mnuStructure_ReadSimpleTopologyClick()
{
    TAddrNode* controller = CurrentController();
    const QString refusal = TDesignerDocument::TopologyRefusal(controller);
    if (!refusal.isEmpty()) {
        Prompts::instance().information(this, windowTitle(), refusal);
        return;
    }
    m_deviceRun = true;
    m_context.Document->ReadTopology(controller, *m_capture);
    m_deviceRun = false;
    UpdateDuplicateAddressInfo();
}

} // namespace nodiplan
