#pragma once

#include <QColor>
#include <QPoint>

class QPainter;

// The class library's canvas on a QPainter: the painter carries pen, brush and font, and the
// canvas adds what QPainter lacks, a pen position for MoveTo/LineTo and the font's colour.
// It does not own the painter.
class Canvas
{
public:
    explicit Canvas(QPainter* painter) : m_painter(painter) {}

    QPainter* painter() const { return m_painter; }

    QPoint penPos() const { return m_penPos; }
    void setPenPos(const QPoint& p) { m_penPos = p; }
    void moveTo(int x, int y) { m_penPos = QPoint(x, y); }
    // Draws a line with the pen from the pen position to the point, which becomes the position.
    void lineTo(int x, int y);

    QColor fontColor() const { return m_fontColor; }
    void setFontColor(const QColor& c) { m_fontColor = c; }

private:
    QPainter* m_painter;
    QPoint m_penPos;
    QColor m_fontColor = Qt::black;
};
