// The designer's plan commands on its document: making a plan, its properties, clearing and
// removing it, and placing, ordering and removing the nodes placed on it. The windows ask the
// user (the confirmations, the properties dialog) and turn their screen points into the picture's
// before they call; each operation tells the windows what changed.

#include "DesignerDocument.h"

#include "ModelProgress.h"
#include "untPlans.h"

#include <QFileInfo>

namespace nodiplan {

// --- the plans ---

bool TDesignerDocument::AddPlan(const QString& name, const QString& description,
                                const QString& picture, QString* error)
{
    std::unique_ptr<TPlan> plan =
        TPlan::Create(PlanOneLine(name), PlanOneLine(description), picture, error);
    if (!plan)
        return false;
    m_plansList->Add(std::move(plan), nullptr, error);
    TellPlansChanged(true);
    return true;
}

bool TDesignerDocument::SetPlanProperties(TPlan* plan, const QString& name,
                                          const QString& description, const QString& picture,
                                          const QSize& pictureSize, QString* error)
{
    if (!plan)
        return false;
    const QString oneLine = PlanOneLine(name);
    // The plan's own copy chosen again is no new picture.
    const auto samePicture = [plan](const QString& path) {
        if (path == plan->Image())
            return true;
        const QString own = QFileInfo(plan->ImagePath()).canonicalFilePath();
        return !own.isEmpty() && QFileInfo(path).canonicalFilePath() == own;
    };
    const bool newPicture = !picture.isEmpty() && !samePicture(picture);
    const bool changed = oneLine != plan->Name || newPicture;
    if (newPicture) {
        QString why;
        if (pictureSize.isEmpty() ||
            !plan->SetImage(picture, pictureSize.height(), pictureSize.width(), &why)) {
            if (error)
                *error = why.isEmpty() ? QStringLiteral("Не удается загрузить изображение") : why;
            return false;
        }
    }
    plan->Name = oneLine;
    plan->Description = PlanOneLine(description);
    const bool saved = plan->Save(error);
    if (newPicture)
        emit PlanPictureChanged(plan);
    TellPlansChanged(changed);
    return saved;
}

void TDesignerDocument::ClearPlan(TPlan* plan)
{
    if (!plan)
        return;
    plan->Clear();
    TellPlansChanged(false);
}

void TDesignerDocument::RemovePlan(TPlan* plan)
{
    if (!plan)
        return;
    m_plansList->Remove(plan);
    TellPlansChanged(true);
}

// --- the nodes placed on a plan ---

void TDesignerDocument::PlaceNodes(TPlan* plan, const std::vector<TPlacement>& placements)
{
    if (!plan)
        return;
    {
        m_progress.SetMaximum(int(placements.size()));
        TProgressRun run(m_progress, int(TInnerOperation::MoveNodes));
        for (const TPlacement& p : placements) {
            m_progress.Step();
            // A node destroyed meanwhile has left the plan's reach.
            if (p.Node)
                plan->Insert(std::make_unique<TPlanObject>(p.Node, p.At.x(), p.At.y()));
        }
    }
    TellPlansChanged(false);
}

void TDesignerDocument::BringToFront(TPlan* plan, TPlanObject* object)
{
    if (!plan || !object)
        return;
    plan->BringToFront(object);
    TellPlansChanged(false);
}

void TDesignerDocument::SendToBack(TPlan* plan, TPlanObject* object)
{
    if (!plan || !object)
        return;
    plan->SendToBack(object);
    TellPlansChanged(false);
}

void TDesignerDocument::RemovePlanObject(TPlan* plan, TPlanObject* object)
{
    if (!plan || !object)
        return;
    plan->Remove(object);
    TellPlansChanged(false);
}

void TDesignerDocument::MovePlanObject(TPlanObject* object, const QPoint& to)
{
    if (!object)
        return;
    object->X = to.x();
    object->Y = to.y();
    TellPlansChanged(false);
}

} // namespace nodiplan
