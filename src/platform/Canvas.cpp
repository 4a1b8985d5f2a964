/*
 * Draws the canvas's line from its pen position and moves the pen.
 */
#include "Canvas.h"

#include <QPainter>

void Canvas::lineTo(int x, int y)
{
    m_painter->drawLine(m_penPos, QPoint(x, y));
    m_penPos = QPoint(x, y);
}
