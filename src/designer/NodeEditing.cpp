// The designer's editing of the tree on its document: adding, deleting, renaming, zoning and
// readdressing nodes, reloading one after the configurator, and the clipboard's and the drag
// set's paste. Each shows its work on many nodes on the model's progress and tells what changed.

#include "DesignerDocument.h"

#include "ModelProgress.h"
#include "SafeWrite.h"
#include "untAddrNodeContainer.h"
#include "untNetwork.h"
#include "untNodeKinds.h"
#include "untNodesBuffer.h"
#include "untNodesClasses.h"
#include "untPlans.h"
#include "untProject.h"

#include <QFile>

namespace nodiplan {

namespace {

bool isParent(const TAddrNode* node)
{
    return dynamic_cast<const TParentAddrNode*>(node) != nullptr;
}

TAddrNodeContainer* childrenOf(TAddrNode* node)
{
    auto* parent = dynamic_cast<TParentAddrNode*>(node);
    return parent ? parent->Children() : nullptr;
}

} // namespace

// --- adding ---

QString TDesignerDocument::AdditionRefusal(const TNodeTypeData& type,
                                           const TAddrNodeContainer& target)
{
    const int level = target.OwnerLevel();
    if (level + 1 == int(type.Level))
        return QString();
    QString text = QStringLiteral("Компонент \"") + type.Name +
                   QStringLiteral("\" невозможно добавить выбранному к компоненту");
    if (level < int(type.Level))
        text += QStringLiteral(". Необходимо использовать промежуточные компоненты");
    return text;
}

QStringList TDesignerDocument::AddNodes(const TNodeTypeData& type, TAddrNodeContainer* target,
                                        TAddrNode* before,
                                        const std::vector<StructureLimits::TPlannedNode>& planned)
{
    QStringList failures;
    if (!target)
        return failures;
    {
        m_progress.SetMaximum(int(planned.size()));
        TProgressRun run(m_progress, int(TInnerOperation::AddNodes));
        for (const StructureLimits::TPlannedNode& p : planned) {
            QString error;
            std::unique_ptr<TAddrNode> node =
                type.CreateNode(p.Address, target->Owner(), p.Name, target, &error);
            if (node)
                target->Insert(std::move(node),
                               before && target->contains(before) ? before : nullptr);
            else
                failures << QStringLiteral("Не удалось добавить \"%1\": %2").arg(p.Name, error);
            m_progress.Step();
        }
        // Controllers always stand in the tree, whatever their type's MaxSubs.
        TellStructureChanged(type.MaxSubs != 0 || type.Level == 1);
    }
    return failures;
}

// --- deleting ---

void TDesignerDocument::DeleteNodes(const std::vector<TAddrNode*>& nodes)
{
    m_progress.SetMaximum(int(nodes.size()));
    TProgressRun run(m_progress, int(TInnerOperation::DeleteNodes));
    bool rebuild = false;
    for (TAddrNode* node : nodes) {
        m_progress.Step();
        // Plan objects of the node and of everything below it go before the nodes; the
        // clipboard, the drag set and every window let go of each node as it is destroyed.
        m_plansList->RemoveNodeObjects(node);
        rebuild = rebuild || isParent(node);
        if (TAddrNodeContainer* siblings = node->Siblings(); siblings && siblings->contains(node))
            siblings->Remove(node);
    }
    TellStructureChanged(rebuild);
    TellPlansChanged(true);
}

// --- names, zones and addresses ---

QStringList TDesignerDocument::RenameNodes(const std::vector<TAddrNode*>& nodes,
                                           const QString& pattern, int first, int step)
{
    QStringList failures;
    m_progress.SetMaximum(int(nodes.size()));
    TProgressRun run(m_progress, int(TInnerOperation::RenameNodes));
    bool rebuild = false;
    // The start and the step are each up to the largest 32-bit number: their sum goes on past it
    // rather than round to negative names.
    qint64 counter = first;
    for (TAddrNode* node : nodes) {
        m_progress.Step();
        QString error;
        if (!node->SetName(StructureTexts::PatternName(*node, pattern, counter), &error))
            failures
                << QStringLiteral("Не удалось переименовать \"%1\": %2").arg(node->Name(), error);
        rebuild = rebuild || isParent(node);
        TellNodeRenamed(node);
        counter += step;
    }
    TellStructureChanged(rebuild);
    TellPlansChanged(false);
    return failures;
}

bool TDesignerDocument::RenameNode(TAddrNode* node, const QString& name, QString* error)
{
    if (!node)
        return false;
    const bool renamed = node->SetName(name.left(StructureTexts::MaxNameLength), error);
    TellNodeRenamed(node);
    return renamed;
}

QStringList TDesignerDocument::SetZone(const std::vector<TAddrNode*>& nodes, quint8 zone)
{
    QStringList failures;
    m_progress.SetMaximum(int(nodes.size()));
    TProgressRun run(m_progress, int(TInnerOperation::SetZone));
    for (TAddrNode* node : nodes) {
        m_progress.Step();
        QString error;
        if (node->HasZones() && !node->SetZone(zone, &error))
            failures << error;
    }
    TellStructureChanged(false);
    TellPlansChanged(false);
    return failures;
}

bool TDesignerDocument::SetAddress(TAddrNode* node, int address, QString* error)
{
    const bool set = !node || address < 0 || node->SetAddress(quint8(address), error);
    TellStructureChanged(false);
    TellPlansChanged(false);
    return set;
}

bool TDesignerDocument::ReloadNode(TAddrNode* node)
{
    if (!node || !node->LoadFromNodeFile())
        return false;
    if (isParent(node))
        TellNodeRenamed(node);
    TellStructureChanged(false);
    TellPlansChanged(false);
    return true;
}

// --- clipboard, drag set and paste ---

void TDesignerDocument::TakeNodes(TNodesBuffer* set, quint8 mode, TAddrNodeContainer* source,
                                  const std::vector<TAddrNode*>& nodes)
{
    set->Clear();
    set->Mode = mode;
    set->Source = source;
    for (TAddrNode* node : nodes)
        set->Insert(node);
}

bool TDesignerDocument::CheckQuantities(TNodesBuffer* buffer, TAddrNodeContainer* target) const
{
    if (!buffer || !target)
        return false;
    // A moved node that the target holds already adds nothing to it; a copy always adds one.
    const bool move = buffer->Mode == TNodesBuffer::ModeCut;
    std::vector<TAddrNode*> nodes;
    for (int i = 0; i < buffer->Count(); ++i)
        if (!move || !target->contains(buffer->Item(i)))
            nodes.push_back(buffer->Item(i));
    return StructureLimits::QuantitiesAllow(*m_nodesClasses, nodes, *target);
}

TDesignerDocument::TPaste TDesignerDocument::PasteInto(TAddrNode* target,
                                                       TAddrNodeContainer* focused,
                                                       TAddrNode* before, TNodesBuffer* buffer)
{
    TPaste paste;
    // Nodes deleted since they were taken have left the set; a source gone is nothing to paste.
    if (!buffer || buffer->Count() == 0 || buffer->Mode == TNodesBuffer::ModeNone ||
        !buffer->Source)
        return paste;
    const int sourceLevel = buffer->Source->OwnerLevel();
    TAddrNodeContainer* container = target ? childrenOf(target) : focused;
    if (target && !container) {
        paste.Notice = QStringLiteral("Невозможно совершить вставку в компонент \"") +
                       target->Name() + QStringLiteral("\" из-за несоответствия уровней иерархии");
        return paste;
    }
    if (!container)
        return paste;
    if (container->OwnerLevel() != sourceLevel) {
        paste.Notice =
            QStringLiteral("Невозможно совершить вставку из-за несоответствия уровней иерархии");
        return paste;
    }
    paste = PasteNodes(buffer, container, before);
    paste.Tried = true;
    return paste;
}

TDesignerDocument::TPaste
TDesignerDocument::PasteNodes(TNodesBuffer* buffer, TAddrNodeContainer* target, TAddrNode* before)
{
    TPaste paste;
    if (!buffer || !target || buffer->Mode == TNodesBuffer::ModeNone)
        return paste;
    paste.Tried = true;
    const bool copy = buffer->Mode == TNodesBuffer::ModeCopy;
    std::vector<TAddrNode*> nodes;
    for (int i = 0; i < buffer->Count(); ++i)
        nodes.push_back(buffer->Item(i));
    m_progress.SetMaximum(int(nodes.size()));
    TProgressRun run(m_progress,
                     int(copy ? TInnerOperation::CopyNodes : TInnerOperation::MoveNodes));
    // Nodes moved within the container that holds them are only put in another order. Where a
    // cut's nodes have left their container since (a drag took them elsewhere), pasting them back
    // adds them to it again: that is checked like any other paste.
    bool reorder = !copy && target == buffer->Source;
    for (TAddrNode* node : nodes)
        reorder = reorder && target->contains(node);
    const bool allowed = reorder || CheckQuantities(buffer, target);
    // The copies are written one after another and synced together before the paste ends (a
    // move syncs its copies itself, before the old files go).
    PendingSyncs syncs;
    // The old files of nodes moved into another branch: they go once the index names the copies.
    QStringList oldFiles;
    if (allowed) {
        bool pasted = false;
        for (TAddrNode* node : nodes) {
            // A node destroyed meanwhile has left the set.
            if (!buffer->contains(node))
                continue;
            QString error;
            const bool ok = copy ? CopyNodeTo(node, target, before, &error, &syncs)
                                 : MoveNodeTo(node, target, before, &error, &oldFiles);
            if (!ok)
                paste.Failures << (copy ? QStringLiteral("Не удалось скопировать \"%1\": %2")
                                        : QStringLiteral("Не удалось переместить \"%1\": %2"))
                                      .arg(node->Name(), error);
            pasted = pasted || ok;
            m_progress.Step();
        }
        if (!copy)
            buffer->Clear();
        QString error;
        if (!syncs.sync(&error)) {
            paste.Failures << error;
        } else if (pasted && oldFiles.isEmpty() && !m_project->WriteIndex(&error)) {
            // The index names what was pasted before the paste is shown, not half a second later
            // by the timer: a crash in between brought the project back without it, its files
            // left in the working folder named by nothing.
            paste.Failures << error;
        }
        if (!oldFiles.isEmpty()) {
            // Written at once, the gaining branch first: until the index names the copies, a
            // crash would leave the moved nodes named by neither branch. If it cannot be written
            // now, the old files stay behind as strays rather than go too early.
            TAddrNode* owner = target->Owner();
            const QString gaining = owner ? RootController(owner)->FolderName() : QString();
            if (m_project->WriteIndexAfterMove(gaining))
                for (const QString& old : std::as_const(oldFiles))
                    QFile::remove(old);
        }
    }
    TellStructureChanged(true);
    if (!allowed)
        paste.Notice = QStringLiteral("Вставка элементов недопустима, поскольку будут превышены "
                                      "количественные параметры");
    return paste;
}

} // namespace nodiplan
