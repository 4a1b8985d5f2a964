#pragma once

#include <QBrush>
#include <QFont>
#include <QPen>
#include <QPoint>

class Canvas;

namespace nodiplan {

// Keeps a canvas's pen, brush, font (with its colour) and pen position across the drawing of one
// node, so that drawing leaves the canvas as it found it.
class TCanvasInstrStorage
{
public:
    // Saves the canvas and, with reset, puts it into the drawing start state.
    TCanvasInstrStorage(Canvas& canvas, bool reset);

    void Save(const Canvas& canvas);
    // Pen black, solid, width 1, copy mode; brush black and solid without pattern image; font
    // colour black and size 4 (its style unchanged); pen position (0, 0).
    static void Reset(Canvas& canvas);
    void Restore(Canvas& canvas) const;

private:
    QPen m_pen;
    QBrush m_brush;
    QFont m_font;
    QColor m_fontColor;
    QPoint m_penPos;
    int m_compositionMode = 0;
};

} // namespace nodiplan
