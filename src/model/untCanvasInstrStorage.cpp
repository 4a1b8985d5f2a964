/*
 * Saves a canvas's painter pen, brush, font and composition mode, with the canvas's own font
 * colour and pen position, and puts them back afterwards. Reset sets a fixed start state between
 * the two calls.
 */
#include "untCanvasInstrStorage.h"

#include "Canvas.h"

#include <QPainter>

namespace nodiplan {

TCanvasInstrStorage::TCanvasInstrStorage(Canvas& canvas, bool reset)
{
    // The save comes before the reset, so that Restore gives back the caller's state and not the
    // start state.
    Save(canvas);
    if (reset)
        Reset(canvas);
}

void TCanvasInstrStorage::Save(const Canvas& canvas)
{
    const QPainter* p = canvas.painter();
    m_pen = p->pen();
    m_brush = p->brush();
    m_font = p->font();
    m_compositionMode = int(p->compositionMode());
    m_fontColor = canvas.fontColor();
    m_penPos = canvas.penPos();
}

void TCanvasInstrStorage::Reset(Canvas& canvas)
{
    QPainter* p = canvas.painter();
    p->setPen(QPen(QBrush(Qt::black), 1, Qt::SolidLine));
    p->setCompositionMode(QPainter::CompositionMode_SourceOver); // copy mode
    p->setBrush(QBrush(Qt::black, Qt::SolidPattern));
    QFont f = p->font();
    f.setPointSize(4);
    p->setFont(f);
    canvas.setFontColor(Qt::black);
    canvas.moveTo(0, 0);
}

void TCanvasInstrStorage::Restore(Canvas& canvas) const
{
    QPainter* p = canvas.painter();
    p->setPen(m_pen);
    p->setBrush(m_brush);
    p->setFont(m_font);
    p->setCompositionMode(QPainter::CompositionMode(m_compositionMode));
    canvas.setFontColor(m_fontColor);
    canvas.setPenPos(m_penPos);
}

} // namespace nodiplan
