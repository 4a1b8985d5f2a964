#include "untPlanView.h"

#include "untAddrNode.h"
#include "untAddrNodeContainer.h"
#include "untNodeKinds.h"
#include "untResLib.h"

#include <QFileInfo>
#include <QPainter>

namespace nodiplan {

namespace {

QString nodeFileName(const TAddrNode* node)
{
    return QFileInfo(node->NodeFilePath()).fileName();
}

const TAddrNodeContainer* childrenOf(const TAddrNode* node)
{
    const auto* parent = dynamic_cast<const TParentAddrNode*>(node);
    return parent ? parent->Children() : nullptr;
}

// What a node whose icon index has no plan picture shows, so that it can still be seen, hit
// and moved: a grey square with a cross.
const QImage& placeholder()
{
    static const QImage picture = [] {
        QImage image(PlanPlaceholderSize, PlanPlaceholderSize, QImage::Format_RGB32);
        image.fill(QColor(224, 224, 224));
        QPainter p(&image);
        p.setPen(QColor(96, 96, 96));
        p.drawRect(0, 0, PlanPlaceholderSize - 1, PlanPlaceholderSize - 1);
        p.drawLine(0, 0, PlanPlaceholderSize - 1, PlanPlaceholderSize - 1);
        p.drawLine(0, PlanPlaceholderSize - 1, PlanPlaceholderSize - 1, 0);
        return image;
    }();
    return picture;
}

const QImage* planPicture(const TResLib& lib, quint8 iconIndex)
{
    const QImage* picture = lib.Picture(iconIndex);
    return picture && !picture->isNull() ? picture : &placeholder();
}

} // namespace

QSize TResLibPictureSizes::PlanPictureSize(quint8 iconIndex) const
{
    return planPicture(m_lib, iconIndex)->size();
}

TAddrNode* FindPlanNode(const TAddrNodeContainer& network, const QString& nodeDir,
                        const QString& nodeFile)
{
    if (nodeDir.isEmpty() || nodeFile.isEmpty())
        return nullptr;
    for (int c = 0; c < network.Count(); ++c) {
        TAddrNode* controller = network.Item(c);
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
    return [&network](const QString& nodeDir, const QString& nodeFile) {
        return FindPlanNode(network, nodeDir, nodeFile);
    };
}

void TPlanObject::Draw(QPainter& canvas, int PH, quint8 flash, int PW, const QRect& R,
                       const TResLib& lib) const
{
    if (!Node)
        return;
    const QRect rect = ScreenRect(PH, PW, R, TResLibPictureSizes(lib));
    const QImage* picture = planPicture(lib, Node->IconIndex());
    if (rect.isEmpty())
        return;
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
    for (const TPlanObject* object : m_items)
        if (object)
            object->Draw(canvas, PH, flash, PW, R, lib);
}

} // namespace nodiplan
