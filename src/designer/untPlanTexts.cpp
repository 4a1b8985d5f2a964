/*
 * Stateless helpers for the plan window, each working only from its arguments. One fits the plan
 * picture into the surface keeping its proportions, others build the escaped rich text of the
 * information panel, and the last place the node hint and give its plain header and lines.
 */
#include "untPlanTexts.h"

#include "untAddrNode.h"
#include "untPlans.h"

#include <algorithm>

namespace nodiplan {

namespace PlanTexts {

QRect FitPicture(const QSize& picture, const QSize& surface)
{
    // Widened to 64 bits so that the cross products below cannot overflow int.
    const qint64 PW = picture.width(), PH = picture.height();
    const qint64 W = surface.width(), H = surface.height();
    if (PW <= 0 || PH <= 0 || W <= 0 || H <= 0)
        return {};
    // H/W > PH/PW, compared as fractions.
    if (H * PW > PH * W) {
        // Example: a 400x200 picture in a 300x300 surface gives 300*400 > 200*300, so h =
        // 200*300/400 = 150 and the rectangle is (0, 75, 300, 150).
        const qint64 h = PH * W / PW;
        return QRect(0, int((H - h) / 2), int(W), int(h));
    }
    const qint64 w = PW * H / PH;
    return QRect(int((W - w) / 2), 0, int(w), int(H));
}

namespace {

// A text as it is held: markup escaped, blanks, tabs and line ends kept; it still wraps.
QString asHeld(const QString& text)
{
    return QStringLiteral("<span style='white-space:pre-wrap'>") + text.toHtmlEscaped() +
           QStringLiteral("</span>");
}

} // namespace

QString NodeInfoText(const TAddrNode& node)
{
    // The name and path go through asHeld; the address is a number and needs no escaping.
    QString text = QStringLiteral("<b><font color='blue' size='+2'>") + asHeld(node.Name()) +
                   QStringLiteral("</font><br><font color='#606060'>Ziruv: </font>") +
                   QString::number(node.Address());
    const QString path = node.AncestorPath();
    if (!path.isEmpty())
        text += QStringLiteral("<br><font color='#606060'>Размещение: </font>") + asHeld(path);
    return text + QStringLiteral("</b>");
}

QString PlanInfoText(const TPlan& plan)
{
    QString text = QStringLiteral("<b><font color='blue' size='+2'>") + asHeld(plan.Name) +
                   QStringLiteral("</font>");
    if (!plan.Description.isEmpty())
        text += QStringLiteral("<br>") + asHeld(plan.Description);
    return text + QStringLiteral("</b>");
}

QString NoPlansText()
{
    return QStringLiteral("<b><font color='#808080'>Нет графических планов</font></b>");
}

QPoint HintPosition(const QPoint& anchor, const QSize& hint, const QRect& area)
{
    constexpr int offset = 8;
    // Along one axis: after the anchor when it fits before the area's end, else before it.
    const auto place = [](int at, int length, int first, int last) {
        int start = at + offset;
        // Example: anchor 100, length 50, area end 120: start 108 would end at 157, past 120, so
        // start becomes 100-8-50 = 42.
        if (start + length - 1 > last)
            start = at - offset - length;
        // When neither side fits, the clamp to the area's start may let the hint cover the anchor.
        return std::max(start, first);
    };
    return {place(anchor.x(), hint.width(), area.left(), area.right()),
            place(anchor.y(), hint.height(), area.top(), area.bottom())};
}

QString HintHeader(const TAddrNode& node)
{
    return node.Name();
}

QString HintText(const TAddrNode& node)
{
    // Plain text, not rich text, so the model's texts are not escaped here.
    QString text = QStringLiteral("Ziruv: ") + QString::number(node.Address());
    const QString path = node.AncestorPath();
    if (!path.isEmpty())
        text += QStringLiteral("\nРазмещение: ") + path;
    return text;
}

} // namespace PlanTexts

} // namespace nodiplan
