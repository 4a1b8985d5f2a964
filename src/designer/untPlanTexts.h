#pragma once

// The plan window's windowless parts: where the picture is drawn in the drawing surface, where
// the hint about a placed node stands, and the texts of the information panel and of the hint.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

namespace nodiplan {

class TAddrNode;
class TPlan;

namespace PlanTexts {

// The rectangle a picture of that size takes in a surface of that size, keeping its aspect
// ratio: the full width and centred vertically when the surface is relatively taller, else the
// full height and centred horizontally (integer division). An empty rectangle when the picture
// or the surface has no area: nothing is then drawn, hit or dropped.
QRect FitPicture(const QSize& picture, const QSize& surface);

// The information panel's rich text about a placed node, about a plan without selected node,
// and without any plan. Every text of the model is escaped.
QString NodeInfoText(const TAddrNode& node);
QString PlanInfoText(const TPlan& plan);
QString NoPlansText();

// Where a hint of that size stands for a node at the anchor (screen coordinates): below and
// right of it, 8 pixels off; where that would reach past the area's right or bottom edge, left
// of it or above it instead, and never past the area's left or top edge.
QPoint HintPosition(const QPoint& anchor, const QSize& hint, const QRect& area);

// The hint about a placed node: its header and its lines.
QString HintHeader(const TAddrNode& node);
QString HintText(const TAddrNode& node);

} // namespace PlanTexts

} // namespace nodiplan
