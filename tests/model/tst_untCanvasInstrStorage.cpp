/*
 * Checks that a canvas-state store built with reset on sets the painter and canvas to black
 * defaults: a one-pixel solid pen, a 4-point font keeping its style, and the pen at the origin.
 * Restore then puts back the state saved at construction.
 */
#include "Canvas.h"
#include "TestSupport.h"
#include "untCanvasInstrStorage.h"

#include <QPainter>

using namespace nodiplan;

TEST(CanvasInstrStorage, ResetThenRestoreGivesTheCanvasBack)
{
    QImage img(20, 20, QImage::Format_ARGB32);
    QPainter p(&img);
    Canvas canvas(&p);
    const QPen pen(QBrush(Qt::red), 3, Qt::DashLine);
    const QBrush brush(Qt::blue, Qt::Dense4Pattern);
    QFont font = p.font();
    font.setPointSize(17);
    font.setBold(true);
    p.setPen(pen);
    p.setBrush(brush);
    p.setFont(font);
    canvas.setFontColor(Qt::green);
    canvas.moveTo(7, 9);

    TCanvasInstrStorage storage(canvas, true);
    EXPECT_EQ(p.pen().color(), QColor(Qt::black));
    EXPECT_EQ(p.pen().width(), 1);
    EXPECT_EQ(p.pen().style(), Qt::SolidLine);
    EXPECT_EQ(p.brush(), QBrush(Qt::black, Qt::SolidPattern));
    EXPECT_EQ(p.font().pointSize(), 4);
    EXPECT_TRUE(p.font().bold()); // the style is not changed
    EXPECT_EQ(canvas.fontColor(), QColor(Qt::black));
    EXPECT_EQ(canvas.penPos(), QPoint(0, 0));

    canvas.lineTo(5, 5);
    p.setPen(Qt::NoPen);
    // Restore follows a lineTo and a NoPen change, so it must also undo changes made after the
    // reset.
    storage.Restore(canvas);
    EXPECT_EQ(p.pen(), pen);
    EXPECT_EQ(p.brush(), brush);
    EXPECT_EQ(p.font(), font);
    EXPECT_EQ(canvas.fontColor(), QColor(Qt::green));
    EXPECT_EQ(canvas.penPos(), QPoint(7, 9));
}
