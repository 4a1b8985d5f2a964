/*
 * Owns the designer's model objects, creating them in dependency order and tearing them down in a
 * fixed order. It connects the node sets and the plans list to the network's events, so they hear
 * of nodes going away. As the project's question handler, it passes each question to the handler
 * set through SetQuestions, and declines when there is none. Change notices go out first as
 * signals to the windows and then to the project through TellModelChanged.
 */
#include "DesignerDocument.h"

#include "untDragManager.h"
#include "untEventMessages.h"
#include "untNetwork.h"
#include "untNodesBuffer.h"
#include "untNodesClasses.h"
#include "untPlans.h"
#include "untProject.h"
#include "untProjectModel.h"
#include "untResLib.h"

namespace nodiplan {

TDesignerDocument::TDesignerDocument(QObject* parent) : QObject(parent)
{
    m_copyPasteBuffer = std::make_unique<TNodesBuffer>();
    m_dragManager = std::make_unique<TDragManager>();
    m_nodesClasses = std::make_unique<TNodesClasses>();
    m_resLib = std::make_unique<TResLib>();
    // The network is made before the two sets and the plans list, because each of them is handed
    // the network's event source.
    m_network = std::make_unique<TNetwork>();
    // The sets and the plans let go of every node of the network as it is destroyed.
    m_copyPasteBuffer->Follow(m_network->Events());
    m_dragManager->Follow(m_network->Events());
    m_plansList = std::make_unique<TPlansList>(m_network->Events());
    m_messagesList = std::make_unique<TMessagesList>();
    m_model = std::make_unique<TProjectModel>(*m_nodesClasses, *m_resLib, *m_network, *m_plansList,
                                              *m_messagesList);
    IProjectQuestions& questions = *this;
    m_project = std::make_unique<TProject>(*m_model, m_progress, questions);
}

TDesignerDocument::~TDesignerDocument()
{
    // The project goes first, then the model it is built on. Here the network goes before the
    // plans and messages lists, the reverse of what their declared order would give.
    m_project.reset();
    m_model.reset();
    m_network.reset();
    m_plansList.reset();
    m_messagesList.reset();
    m_nodesClasses.reset();
    m_resLib.reset();
    m_dragManager.reset();
    m_copyPasteBuffer.reset();
}

bool TDesignerDocument::HoldsWork() const
{
    if (m_network->Count() > 0 || m_plansList->Count() > 0)
        return true;
    // Any alarm class with a sound counts as work. For example, an empty tree with no plans still
    // holds work if one class has a sound.
    for (int i = 0; i < m_messagesList->Count(); ++i)
        if (m_messagesList->Item(i)->HasSound())
            return true;
    return false;
}

bool TDesignerDocument::AskPassword(const QString& refusal, QString& password)
{
    return m_questions && m_questions->AskPassword(refusal, password);
}

bool TDesignerDocument::Confirm(const QString& caption, const QString& text)
{
    return m_questions && m_questions->Confirm(caption, text);
}

bool TDesignerDocument::AskNewPassword(const QString& reason, QString& password)
{
    return m_questions && m_questions->AskNewPassword(reason, password);
}

void TDesignerDocument::TellStructureChanged(bool rebuildTree)
{
    emit StructureChanged(rebuildTree);
    TellModelChanged();
}

void TDesignerDocument::TellNodeRenamed(TAddrNode* node)
{
    emit NodeRenamed(node);
    TellModelChanged();
}

void TDesignerDocument::TellPlansChanged(bool rebuildPlanList)
{
    emit PlansChanged(rebuildPlanList);
    TellModelChanged();
}

void TDesignerDocument::TellModelChanged()
{
    m_project->ModelChanged();
}

} // namespace nodiplan
