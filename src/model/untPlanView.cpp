/*
 * Binds the plans to the icon library and the node tree. TResLibPictureSizes gives a plan the size
 * of each icon's plan picture. FindPlanNode walks the network down to three levels to find the
 * node a plan file names, and PlanNodeLookup wraps that search as the callback
 * TPlan::CreateFromFile takes. TPlan::Draw visits the objects in list order, and each
 * TPlanObject::Draw takes its ScreenRect from the same library it draws the picture from, then
 * hands the node that rectangle.
 */
#include "untPlanView.h"

#include "untAddrNode.h"
#include "untAddrNodeContainer.h"
#include "untNodeKinds.h"
#include "untResLib.h"

#include <QFileInfo>
#include <QPainter>

namespace nodiplan {

namespace {

// Only the file name, without folders, is compared: TPlan::Save writes NodeFile the same way from
// the node's parameter file path.
QString nodeFileName(const TAddrNode* node)
{
    return QFileInfo(node->NodeFilePath()).fileName();
}

// A node that is not a TParentAddrNode has no children; the null result ends the loops of
// FindPlanNode at that level.
const TAddrNodeContainer* childrenOf(const TAddrNode* node)
{
    const auto* parent = dynamic_cast<const TParentAddrNode*>(node);
    return parent ? parent->Children() : nullptr;
}

} // namespace

QSize TResLibPictureSizes::PlanPictureSize(quint8 iconIndex) const
{
    const QImage* picture = m_lib.Picture(iconIndex);
    return picture ? picture->size() : QSize();
}

TAddrNode* FindPlanNode(const TAddrNodeContainer& network, const QString& nodeDir,
                        const QString& nodeFile)
{
    // A section missing either key therefore finds no node, and CreateFromFile drops that object.
    if (nodeDir.isEmpty() || nodeFile.isEmpty())
        return nullptr;
    for (int c = 0; c < network.Count(); ++c) {
        TAddrNode* controller = network.Item(c);
        // The folder is compared only at controller level; the units and devices under a matching
        // controller are matched by file name alone.
        if (!controller || controller->FolderName() != nodeDir)
            continue;
        if (nodeFileName(controller) == nodeFile)
            return controller;
        const TAddrNodeContainer* units = childrenOf(controller);
        for (int u = 0; units && u < units->Count(); ++u) {
            TAddrNode* unit = units->Item(u);
            if (!unit)
                continue;
            if (nodeFileName(unit) == nodeFile)
                return unit;
            const TAddrNodeContainer* devices = childrenOf(unit);
            for (int d = 0; devices && d < devices->Count(); ++d) {
                TAddrNode* device = devices->Item(d);
                if (device && nodeFileName(device) == nodeFile)
                    return device;
            }
        }
    }
    return nullptr;
}

TPlanNodeLookup PlanNodeLookup(const TAddrNodeContainer& network)
{
    // The network is captured by reference, not copied, so the lookup must not be called after the
    // network is gone.
    return [&network](const QString& nodeDir, const QString& nodeFile) {
        return FindPlanNode(network, nodeDir, nodeFile);
    };
}

void TPlanObject::Draw(QPainter& canvas, int PH, quint8 flash, int PW, const QRect& R,
                       const TResLib& lib) const
{
    if (!Node)
        return;
    // The rectangle's size comes from the same library as the picture, so the node is given a
    // rectangle exactly the size of its plan picture.
    const QRect rect = ScreenRect(PH, PW, R, TResLibPictureSizes(lib));
    const QImage* picture = lib.Picture(Node->IconIndex());
    if (rect.isEmpty() || !picture)
        return;
    // Null when the library has no state icon set; the node is then drawn without state icons.
    const QList<QImage>* stateIcons = lib.StateIcons() ? &lib.StateIcons()->images() : nullptr;
    // One node that cannot draw itself must not stop the plan's drawing.
    try {
        Node->Draw(canvas, *picture, stateIcons, flash, rect);
    } catch (...) {
    }
}

void TPlan::Draw(QPainter& canvas, int PH, quint8 flash, int PW, const QRect& R,
                 const TResLib& lib) const
{
    // Later objects paint over earlier ones, which is why TPlan::ObjectAt searches from the end.
    for (const TPlanObject* object : m_items)
        if (object)
            object->Draw(canvas, PH, flash, PW, R, lib);
}

} // namespace nodiplan
