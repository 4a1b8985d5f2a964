/*
 * Draws the designer's toolbar, status and dialog pictures in code on transparent pixmaps, mostly
 * 24 pixels square, some 16, 25 or 32. Each picture function makes a Canvas, calls small shape
 * helpers that set their own pen and brush, and returns the finished pixmap from done().
 * ButtonPicture passes the structure-window indices to StructurePicture, and InnerOperationPicture
 * and StructurePicture reuse other pictures by index. ButtonIcon and StandardIcon keep the icons
 * they make in one function-static cache, which a Qt post routine empties when the application is
 * torn down.
 */
#include "DesignerImages.h"

#include <QCoreApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace nodiplan {

namespace DesignerImages {

namespace {

// Shared colours. kOutline is also the 1-pixel pen that every Canvas starts with, so shapes drawn
// without setting a pen get this outline.
const QColor kOutline(50, 55, 60);
const QColor kBlue(40, 100, 200);
const QColor kYellow(240, 195, 60);
const QColor kRed(205, 50, 40);
const QColor kGreen(40, 160, 60);

// A pixmap with a painter already begun on it. Callers draw through p() and call done() once,
// after the last stroke.
class Canvas
{
public:
    // The fill comes before begin(), because Qt refuses to fill a pixmap while a painter is active
    // on it; the transparent fill is what leaves the corners around each shape see-through.
    explicit Canvas(int size = 24) : m_pixmap(size, size)
    {
        m_pixmap.fill(Qt::transparent);
        m_painter.begin(&m_pixmap);
        m_painter.setRenderHint(QPainter::Antialiasing);
        m_painter.setPen(QPen(kOutline, 1));
    }
    QPainter& p() { return m_painter; }
    QPixmap done()
    {
        // Painting is ended before the pixmap is handed out, so the returned picture holds every
        // stroke.
        m_painter.end();
        return m_pixmap;
    }

private:
    // The pixmap is declared before the painter, so it exists when the constructor begins painting
    // on it and is destroyed after the painter.
    QPixmap m_pixmap;
    QPainter m_painter;
};

// A page with its top-right corner cut off 5 pixels each way and the fold drawn in. For New, r is
// (4.5, 2.5, 15, 19): right() is 19.5, so the cut runs from (14.5, 2.5) to (19.5, 7.5).
void sheet(QPainter& p, const QRectF& r)
{
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - 5, r.top());
    path.lineTo(r.right(), r.top() + 5);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(QPen(kOutline, 1));
    p.setBrush(Qt::white);
    p.drawPath(path);
    p.drawLine(QPointF(r.right() - 5, r.top()), QPointF(r.right() - 5, r.top() + 5));
    p.drawLine(QPointF(r.right() - 5, r.top() + 5), QPointF(r.right(), r.top() + 5));
}

// The back and tab are drawn first in the darker yellow; the slanted front face in kYellow goes
// last so it covers the lower part of the back.
void folder(QPainter& p)
{
    p.setPen(QPen(QColor(150, 110, 20), 1));
    p.setBrush(QColor(225, 175, 50));
    p.drawRect(QRectF(2.5, 6.5, 19, 14));
    p.drawRect(QRectF(2.5, 4.5, 8, 3));
    p.setBrush(kYellow);
    QPainterPath front;
    front.moveTo(2.5, 20.5);
    front.lineTo(6.5, 10.5);
    front.lineTo(23, 10.5);
    front.lineTo(21.5, 20.5);
    front.closeSubpath();
    p.drawPath(front);
}

// The label (top 38% of the height) and the shutter (bottom 40%) are placed relative to r, so the
// 19-pixel Save picture and the 16-pixel SaveAs picture share one drawing.
void floppy(QPainter& p, const QRectF& r)
{
    p.setPen(QPen(QColor(20, 50, 110), 1));
    p.setBrush(kBlue);
    p.drawRoundedRect(r, 1.5, 1.5);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(r.left() + 3, r.top() + 1, r.width() - 6, r.height() * 0.38));
    p.setBrush(QColor(190, 195, 205));
    p.drawRect(
        QRectF(r.left() + 4, r.bottom() - r.height() * 0.4, r.width() - 8, r.height() * 0.4 - 0.5));
}

// The shaft stops 5 pixels short of the tip so its round cap does not show through the head. The
// head is a filled triangle whose sides are 6 pixels long, 30 degrees either side of the line back
// from the tip. For (10,12) to (22,12) the shaft ends at x = 17 and the head's back corners lie
// near (16.8, 9) and (16.8, 15). The pen is left at NoPen, so later strokes must set their own.
void arrow(QPainter& p, QPointF from, QPointF to, const QColor& colour, double width = 2.5)
{
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
    const QLineF line(from, to);
    QLineF shaft(from, line.pointAt(1.0 - 5.0 / line.length()));
    p.drawLine(shaft);
    QLineF back(to, from);
    QLineF left = back;
    left.setLength(6);
    left.setAngle(back.angle() + 30);
    QLineF right = back;
    right.setLength(6);
    right.setAngle(back.angle() - 30);
    QPainterPath head;
    head.moveTo(to);
    head.lineTo(left.p2());
    head.lineTo(right.p2());
    head.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(head);
}

// A filled circle with one bold white 14-pixel letter centred in it, used for Help and About.
void letterDisc(QPainter& p, const QString& letter, const QColor& colour)
{
    p.setPen(QPen(colour.darker(140), 1));
    p.setBrush(colour);
    p.drawEllipse(QRectF(2.5, 2.5, 19, 19));
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(14);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(2.5, 2.5, 19, 19), Qt::AlignCenter, letter);
}

// The joining lines are drawn before the three boxes so the boxes cover their ends. Several
// pictures draw this tree first and add a mark in the free upper-right corner.
void tree(QPainter& p)
{
    p.setPen(QPen(kOutline, 1));
    p.drawLine(QPointF(6, 8), QPointF(6, 19));
    p.drawLine(QPointF(6, 12), QPointF(12, 12));
    p.drawLine(QPointF(6, 19), QPointF(12, 19));
    p.setBrush(QColor(215, 60, 50));
    p.drawRect(QRectF(2.5, 2.5, 8, 6));
    p.setBrush(kBlue);
    p.drawRect(QRectF(12.5, 9.5, 8, 5));
    p.setBrush(kGreen);
    p.drawRect(QRectF(12.5, 16.5, 8, 5));
}

void plan(QPainter& p)
{
    p.setPen(QPen(kOutline, 1));
    p.setBrush(QColor(245, 240, 225));
    p.drawRect(QRectF(2.5, 3.5, 19, 17));
    p.setPen(QPen(kOutline, 1.5));
    p.drawLine(QPointF(11, 3.5), QPointF(11, 10));
    p.drawLine(QPointF(11, 14), QPointF(11, 20.5));
    p.drawLine(QPointF(2.5, 12), QPointF(7, 12));
    p.setPen(Qt::NoPen);
    p.setBrush(kRed);
    p.drawEllipse(QRectF(14, 6, 4, 4));
    p.drawEllipse(QRectF(5, 15, 4, 4));
}

// Drawn in 24-unit coordinates and scaled. save() and restore() keep the scale, pen and brush from
// leaking into whatever the caller draws next.
void padlock(QPainter& p, double scale)
{
    p.save();
    p.scale(scale, scale);
    p.setPen(QPen(QColor(110, 110, 120), 2.2));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(7, 2.5, 10, 12), 0, 180 * 16);
    p.drawLine(QPointF(7, 8.5), QPointF(7, 11));
    p.drawLine(QPointF(17, 8.5), QPointF(17, 11));
    p.setPen(QPen(QColor(140, 95, 10), 1));
    p.setBrush(kYellow);
    p.drawRoundedRect(QRectF(4.5, 10.5, 15, 11), 1.5, 1.5);
    p.setBrush(kOutline);
    p.drawEllipse(QRectF(10.5, 13.5, 3, 3));
    p.drawRect(QRectF(11.5, 15.5, 1, 3));
    p.restore();
}

// A pencil at the lower right, lifted by `up` pixels.
void pencil(QPainter& p, double up)
{
    p.setPen(QPen(QColor(120, 70, 20), 1));
    p.setBrush(kYellow);
    QPainterPath pen;
    pen.moveTo(21.5, 10.5 + up);
    pen.lineTo(23, 12 + up);
    pen.lineTo(14, 21 + up);
    pen.lineTo(11.5, 22 + up);
    pen.lineTo(12.5, 19.5 + up);
    pen.closeSubpath();
    p.drawPath(pen);
}

// The device body takes only the left 15 pixels, leaving the right-hand strip for the arrow in
// DeviceOperationPicture.
void device(QPainter& p)
{
    p.setPen(QPen(QColor(35, 40, 45), 1));
    p.setBrush(QColor(88, 98, 110));
    p.drawRoundedRect(QRectF(0.5, 6.5, 14, 12), 2, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 230, 70));
    p.drawEllipse(QRectF(2.5, 9.5, 4, 4));
    p.setBrush(QColor(190, 215, 235));
    p.drawRect(QRectF(8, 9.5, 5, 6));
}

// The same connector in green, or in grey with a red cross over it when `present` is false.
void connector(QPainter& p, bool present)
{
    const QColor body = present ? kGreen : QColor(150, 150, 150);
    p.setPen(QPen(body.darker(150), 1));
    p.setBrush(body);
    QPainterPath d;
    d.moveTo(3.5, 7.5);
    d.lineTo(20.5, 7.5);
    d.lineTo(18, 16.5);
    d.lineTo(6, 16.5);
    d.closeSubpath();
    p.drawPath(d);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    for (int i = 0; i < 4; ++i)
        p.drawEllipse(QRectF(6.5 + i * 3, 10, 2, 2));
    p.setPen(QPen(body.darker(150), 2));
    p.drawLine(QPointF(12, 16.5), QPointF(12, 22));
    if (!present) {
        p.setPen(QPen(kRed, 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4, 3), QPointF(20, 21));
        p.drawLine(QPointF(20, 3), QPointF(4, 21));
    }
}

} // namespace

// Declared ahead because ButtonPicture passes some indices to it, and it is defined further down.
QPixmap StructurePicture(int index);

QPixmap ButtonPicture(int index)
{
    // These indices are drawn by StructurePicture, so the toolbar and the structure window show
    // the same picture. The range test takes every index whose value lies between ReadSelected and
    // Baudrate.
    if (index == OpenEditor || index == Cut || index == Copy || index == Paste || index == Rename ||
        index == ChangeAddress || index == Zone || index == Remove || index == SelectAll ||
        index == Log || index == Addressing || index == ReadTopology || index == Report ||
        index == FormulaReport || (index >= ReadSelected && index <= Baudrate))
        return StructurePicture(index);
    // Any index not handled below reaches default and comes back as an empty transparent 24-pixel
    // pixmap.
    Canvas c;
    QPainter& p = c.p();
    switch (index) {
    case New:
        sheet(p, QRectF(4.5, 2.5, 15, 19));
        p.setPen(Qt::NoPen);
        p.setBrush(kYellow);
        p.drawEllipse(QRectF(13, 13, 9, 9));
        break;
    case Open:
        folder(p);
        break;
    case Save:
        floppy(p, QRectF(2.5, 2.5, 19, 19));
        break;
    case SaveAs:
        // The floppy is shrunk toward the upper left so the pencil at the lower right does not
        // cover it.
        floppy(p, QRectF(1.5, 1.5, 16, 16));
        pencil(p, 0);
        break;
    case Exit:
        p.setPen(QPen(QColor(100, 70, 40), 1));
        p.setBrush(QColor(170, 120, 70));
        p.drawRect(QRectF(3.5, 2.5, 11, 19));
        arrow(p, QPointF(10, 12), QPointF(22, 12), kRed);
        break;
    case Port:
    case NoPort:
        // Port and NoPort share one drawing and differ only in the flag.
        connector(p, index == Port);
        break;
    case Help:
        letterDisc(p, QStringLiteral("?"), kBlue);
        break;
    case About:
        letterDisc(p, QStringLiteral("i"), kBlue);
        break;
    case Components:
        p.setBrush(kRed);
        p.drawRect(QRectF(2.5, 2.5, 8, 8));
        p.setBrush(kBlue);
        p.drawRect(QRectF(13.5, 2.5, 8, 8));
        p.setBrush(kGreen);
        p.drawRect(QRectF(2.5, 13.5, 8, 8));
        p.setBrush(kYellow);
        p.drawRect(QRectF(13.5, 13.5, 8, 8));
        break;
    case StructureWindow:
        tree(p);
        break;
    case PlanWindow:
        plan(p);
        break;
    case AlarmMessages: {
        QPainterPath t;
        t.moveTo(12, 2.5);
        t.lineTo(22, 21);
        t.lineTo(2, 21);
        t.closeSubpath();
        p.setPen(QPen(kRed.darker(130), 1));
        p.setBrush(kRed);
        p.drawPath(t);
        p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(12, 9), QPointF(12, 14.5));
        // A point drawn with the 2.5-pixel round-capped pen shows as a dot under the stroke,
        // completing the exclamation mark.
        p.drawPoint(QPointF(12, 18));
        break;
    }
    case Password:
        padlock(p, 1.0);
        break;
    default:
        break;
    }
    return c.done();
}

namespace {

// The icons drawn or read so far. They go with the application, before the statics: a picture
// must not outlive the application that made it.
struct IconCache
{
    // Toolbar icons keyed by the ButtonPicture index.
    QHash<int, QIcon> buttons;
    // Style icons keyed by the StandardPixmap value. They are valid only for `style`, so the map
    // is dropped whenever a different style is asked for.
    QHash<int, QIcon> standard;
    // A QPointer becomes null when the style is destroyed, so a new style created at the same
    // address still counts as a change.
    QPointer<const QStyle> style;
};

IconCache& iconCache()
{
    // Created on first use and shared by ButtonIcon and StandardIcon.
    static IconCache cache;
    return cache;
}

// Empties both maps and forgets the style while the application still exists, so no cached QIcon
// outlives it.
void forgetIcons()
{
    IconCache& cache = iconCache();
    cache.buttons.clear();
    cache.standard.clear();
    cache.style = nullptr;
}

// The first icon kept in an empty cache has it emptied with the application.
void keeping(const IconCache& cache)
{
    // The routine is registered only when both maps are empty, so once per filling of the cache.
    // After forgetIcons has emptied them, the next icon kept registers it again.
    if (cache.buttons.isEmpty() && cache.standard.isEmpty())
        qAddPostRoutine(forgetIcons);
}

} // namespace

// Each index is drawn once. Later calls return the cached icon.
QIcon ButtonIcon(int index)
{
    IconCache& cache = iconCache();
    const auto found = cache.buttons.constFind(index);
    if (found != cache.buttons.cend())
        return *found;
    const QIcon icon(ButtonPicture(index));
    // keeping() must run before the insert, because it tests whether the cache is still empty.
    keeping(cache);
    cache.buttons.insert(index, icon);
    return icon;
}

QIcon StandardIcon(const QStyle* style, QStyle::StandardPixmap which)
{
    // A null style yields a null icon and leaves the cache untouched.
    if (!style)
        return QIcon();
    IconCache& cache = iconCache();
    // Switching styles discards every cached standard icon, so an icon from one style is never
    // returned for another.
    if (cache.style != style) {
        cache.standard.clear();
        cache.style = style;
    }
    const auto found = cache.standard.constFind(int(which));
    if (found != cache.standard.cend())
        return *found;
    const QIcon icon = style->standardIcon(which);
    keeping(cache);
    cache.standard.insert(int(which), icon);
    return icon;
}

// Pictures for the numbered operations 0 to 10. Several reuse a button picture, and the unused
// canvas is then simply discarded. Any other number gives an empty pixmap.
QPixmap InnerOperationPicture(int operation)
{
    Canvas c;
    QPainter& p = c.p();
    switch (operation) {
    case 0: // add
        tree(p);
        p.setPen(QPen(kGreen, 3));
        // A green plus sign in the tree's free upper-right corner.
        p.drawLine(QPointF(18, 1), QPointF(18, 9));
        p.drawLine(QPointF(14, 5), QPointF(22, 5));
        break;
    case 1: // move
        tree(p);
        arrow(p, QPointF(2, 22), QPointF(22, 4), kBlue, 2);
        break;
    case 2: // delete
        tree(p);
        p.setPen(QPen(kRed, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(14, 2), QPointF(22, 10));
        p.drawLine(QPointF(22, 2), QPointF(14, 10));
        break;
    case 3:
        return ButtonPicture(Open);
    case 4:
        return ButtonPicture(Save);
    case 5:
        return ButtonPicture(StructureWindow);
    case 6:
        return ButtonPicture(Zone);
    case 7: { // rename
        QFont f = p.font();
        f.setBold(true);
        f.setPixelSize(13);
        p.setFont(f);
        p.setPen(kOutline);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1.5, 5.5, 21, 13));
        p.drawText(QRectF(1.5, 5.5, 21, 13), Qt::AlignCenter, QStringLiteral("Аб"));
        break;
    }
    case 8:
        return ButtonPicture(New);
    case 9:
        return ButtonPicture(Copy);
    case 10:
        return ButtonPicture(Addressing);
    default:
        break;
    }
    return c.done();
}

// Numbers 1 and 3 draw a red upward arrow, and the others a blue downward one. Numbers 2 and 3 add
// a yellow dot at the top left. Any other value draws as 0. StructurePicture maps 0 to ReadSystem,
// 1 to WriteSystem, 2 to ReadSelected and 3 to WriteSelected.
QPixmap DeviceOperationPicture(int operation)
{
    Canvas c;
    QPainter& p = c.p();
    device(p);
    const bool write = operation == 1 || operation == 3;
    const bool selected = operation == 2 || operation == 3;
    if (selected) {
        p.setPen(Qt::NoPen);
        p.setBrush(kYellow);
        p.drawEllipse(QRectF(0, 0, 6, 6));
    }
    if (write)
        arrow(p, QPointF(20, 22), QPointF(20, 2), kRed);
    else
        arrow(p, QPointF(20, 2), QPointF(20, 22), kBlue);
    return c.done();
}

QPixmap KeyPicture()
{
    Canvas c(32);
    // A 32/24 scale makes the 24-unit padlock fill the 32-pixel canvas.
    padlock(c.p(), 32.0 / 24.0);
    return c.done();
}

QPixmap Emblem(int size)
{
    Canvas c(size);
    QPainter& p = c.p();
    // The 24-unit drawing is scaled to the requested size, pen widths included. For example, size
    // 48 gives a scale of 2.
    p.scale(size / 24.0, size / 24.0);
    p.setPen(QPen(kRed.darker(140), 1));
    p.setBrush(kRed);
    p.drawEllipse(QRectF(1.5, 1.5, 21, 21));
    tree(p);
    return c.done();
}

namespace {

void scissors(QPainter& p)
{
    p.setPen(QPen(kOutline, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(3, 15, 6, 6));
    p.drawEllipse(QRectF(15, 15, 6, 6));
    p.setPen(QPen(QColor(120, 130, 140), 2));
    p.drawLine(QPointF(8, 15), QPointF(17, 2));
    p.drawLine(QPointF(16, 15), QPointF(7, 2));
}

void clipboardBoard(QPainter& p)
{
    p.setPen(QPen(QColor(110, 70, 30), 1));
    p.setBrush(QColor(190, 140, 80));
    p.drawRoundedRect(QRectF(3.5, 3.5, 15, 18), 1.5, 1.5);
    p.setBrush(QColor(170, 170, 180));
    p.drawRect(QRectF(7.5, 1.5, 7, 4));
}

void text(QPainter& p, const QRectF& r, const QString& t, const QColor& colour, int size)
{
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(size);
    p.setFont(f);
    p.setPen(colour);
    p.drawText(r, Qt::AlignCenter, t);
}

// A 25-pixel play triangle, in the given fill with a darker outline.
QPixmap playTriangle(const QColor& fill)
{
    Canvas c(25);
    QPainterPath t;
    t.moveTo(7, 4.5);
    t.lineTo(20.5, 12.5);
    t.lineTo(7, 20.5);
    t.closeSubpath();
    c.p().setPen(QPen(fill.darker(150), 1));
    c.p().setBrush(fill);
    c.p().drawPath(t);
    return c.done();
}

// A speaker outline about 16 units high, scaled by the caller: 1 for the 16-pixel marks, 2 for the
// 32-pixel Loudspeaker.
void speaker(QPainter& p, double scale, const QColor& colour)
{
    p.save();
    p.scale(scale, scale);
    QPainterPath s;
    s.moveTo(1.5, 5.5);
    s.lineTo(4.5, 5.5);
    s.lineTo(8.5, 2);
    s.lineTo(8.5, 14);
    s.lineTo(4.5, 10.5);
    s.lineTo(1.5, 10.5);
    s.closeSubpath();
    p.setPen(QPen(colour.darker(160), 1));
    p.setBrush(colour);
    p.drawPath(s);
    p.restore();
}

} // namespace

// Pictures for the structure window's commands, also used by ButtonPicture. Unknown indices give
// an empty 24-pixel pixmap.
QPixmap StructurePicture(int index)
{
    Canvas c;
    QPainter& p = c.p();
    switch (index) {
    case OpenEditor:
        device(p);
        // A negative `up` moves the pencil higher, here 8 pixels, so it sits to the right of the
        // device body.
        pencil(p, -8);
        break;
    case Cut:
        scissors(p);
        break;
    case Copy:
        sheet(p, QRectF(2.5, 2.5, 12, 15));
        sheet(p, QRectF(9.5, 6.5, 12, 15));
        break;
    case Paste:
        clipboardBoard(p);
        sheet(p, QRectF(10.5, 8.5, 11, 14));
        break;
    case Rename:
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1.5, 6.5, 21, 11));
        text(p, QRectF(1.5, 6.5, 17, 11), QStringLiteral("Аб"), kOutline, 10);
        p.setPen(QPen(kBlue, 1.5));
        p.drawLine(QPointF(19, 4), QPointF(19, 20));
        break;
    case ChangeAddress:
        p.setBrush(QColor(225, 235, 250));
        p.drawRoundedRect(QRectF(1.5, 4.5, 21, 15), 2, 2);
        text(p, QRectF(1.5, 4.5, 21, 15), QStringLiteral("#"), kBlue, 13);
        break;
    case Zone:
        p.setPen(QPen(kBlue, 1.5, Qt::DashLine));
        p.setBrush(QColor(200, 220, 250));
        p.drawRect(QRectF(2.5, 2.5, 19, 19));
        p.setPen(Qt::NoPen);
        p.setBrush(kRed);
        p.drawEllipse(QRectF(9, 9, 6, 6));
        break;
    case Remove:
        p.setPen(QPen(kRed, 3.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(5, 5), QPointF(19, 19));
        p.drawLine(QPointF(19, 5), QPointF(5, 19));
        break;
    case SelectAll:
        p.setPen(QPen(kBlue, 1, Qt::DashLine));
        p.setBrush(QColor(200, 220, 250, 140));
        p.drawRect(QRectF(1.5, 1.5, 21, 21));
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j)
                p.drawRect(QRectF(5 + i * 8, 5 + j * 8, 6, 6));
        break;
    case Log:
        sheet(p, QRectF(3.5, 2.5, 17, 19));
        p.setPen(QPen(kRed, 1.5));
        for (int i = 0; i < 4; ++i)
            p.drawLine(QPointF(6.5, 8 + i * 3.5), QPointF(17, 8 + i * 3.5));
        break;
    case Addressing:
        tree(p);
        // A small red number in the tree's upper-right corner, over the same tree the other
        // structure pictures use.
        text(p, QRectF(12, 0, 12, 10), QStringLiteral("12"), kRed, 10);
        break;
    case ReadTopology:
        tree(p);
        arrow(p, QPointF(20, 1), QPointF(20, 12), kBlue, 2);
        break;
    case Report:
        sheet(p, QRectF(3.5, 2.5, 17, 19));
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen);
        p.drawRect(QRectF(7, 14, 3, 5));
        p.setBrush(kBlue);
        p.drawRect(QRectF(11, 10, 3, 9));
        p.setBrush(kRed);
        p.drawRect(QRectF(15, 7, 3, 12));
        break;
    case FormulaReport:
        sheet(p, QRectF(3.5, 2.5, 17, 19));
        text(p, QRectF(3.5, 5, 15, 15), QStringLiteral("f"), kBlue, 14);
        break;
    case ReadSelected:
    case ReadSystem:
    case WriteSelected:
    case WriteSystem:
        // Each device command is turned into its DeviceOperationPicture number, so both sets of
        // pictures match.
        return DeviceOperationPicture(index == ReadSystem     ? 0
                                      : index == WriteSystem  ? 1
                                      : index == ReadSelected ? 2
                                                              : 3);
    case View:
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1.5, 3.5, 21, 17));
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        for (int i = 0; i < 3; ++i) {
            p.drawRect(QRectF(4, 6 + i * 5, 4, 3));
            p.fillRect(QRectF(10, 7 + i * 5, 10, 1.5), kOutline);
        }
        break;
    case Baudrate:
        p.setPen(QPen(kGreen, 2));
        p.setBrush(Qt::NoBrush);
        {
            QPainterPath wave;
            wave.moveTo(1, 16);
            // Four square-wave periods, each 5.5 pixels wide: high at y = 8, low at y = 16,
            // running from x = 1 to x = 23.
            for (int i = 0; i < 4; ++i) {
                wave.lineTo(1 + i * 5.5, 8);
                wave.lineTo(3.75 + i * 5.5, 8);
                wave.lineTo(3.75 + i * 5.5, 16);
                wave.lineTo(6.5 + i * 5.5, 16);
            }
            p.drawPath(wave);
        }
        break;
    default:
        break;
    }
    return c.done();
}

QPixmap InfoPicture(int index)
{
    Canvas c(32);
    QPainter& p = c.p();
    // Index 0 is an empty dashed frame, and any other index is three stacked cards.
    if (index == 0) {
        p.setPen(QPen(QColor(150, 150, 150), 1.5, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(4.5, 4.5, 23, 23), 3, 3);
    } else {
        // The cards are drawn back to front (i from 2 down to 0), so the front card, at (3.5,
        // 11.5) and in the stronger blue, is painted last over the others.
        for (int i = 2; i >= 0; --i) {
            p.setPen(QPen(kOutline, 1));
            p.setBrush(i == 0 ? QColor(200, 220, 250) : QColor(230, 235, 245));
            p.drawRoundedRect(QRectF(3.5 + i * 4, 11.5 - i * 4, 18, 18), 2, 2);
        }
    }
    return c.done();
}

QPixmap AddressStatePicture(bool free)
{
    Canvas c(16);
    QPainter& p = c.p();
    p.setPen(Qt::NoPen);
    // Green with a tick when the address is free, red with a cross otherwise.
    p.setBrush(free ? kGreen : kRed);
    p.drawEllipse(QRectF(1, 1, 14, 14));
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
    if (free) {
        p.drawLine(QPointF(4.5, 8), QPointF(7, 10.5));
        p.drawLine(QPointF(7, 10.5), QPointF(11.5, 5));
    } else {
        p.drawLine(QPointF(5, 5), QPointF(11, 11));
        p.drawLine(QPointF(11, 5), QPointF(5, 11));
    }
    return c.done();
}

QPixmap PlayGlyph()
{
    return playTriangle(kGreen);
}

QPixmap PlayDisabledGlyph()
{
    return playTriangle(QColor(175, 175, 175));
}

QPixmap StopGlyph()
{
    Canvas c(25);
    c.p().setPen(QPen(kRed.darker(150), 1));
    c.p().setBrush(kRed);
    c.p().drawRect(QRectF(6.5, 6.5, 12, 12));
    return c.done();
}

QPixmap SoundPresentMark()
{
    Canvas c(16);
    speaker(c.p(), 1, kBlue);
    c.p().setPen(QPen(kBlue, 1.2));
    c.p().setBrush(Qt::NoBrush);
    // Qt arc angles are in sixteenths of a degree. A 120-degree span starting at -60 degrees is
    // centred on three o'clock, so the two sound waves open to the right of the speaker.
    c.p().drawArc(QRectF(6, 4.5, 6, 7), -60 * 16, 120 * 16);
    c.p().drawArc(QRectF(5, 2, 10, 12), -60 * 16, 120 * 16);
    return c.done();
}

QPixmap NoSoundMark()
{
    Canvas c(16);
    speaker(c.p(), 1, QColor(150, 150, 150));
    // A red cross to the right of the grey speaker, in place of the sound waves.
    c.p().setPen(QPen(kRed, 1.6, Qt::SolidLine, Qt::RoundCap));
    c.p().drawLine(QPointF(10.5, 5.5), QPointF(15, 10.5));
    c.p().drawLine(QPointF(15, 5.5), QPointF(10.5, 10.5));
    return c.done();
}

QPixmap Loudspeaker()
{
    Canvas c(32);
    speaker(c.p(), 2, kYellow);
    c.p().setPen(QPen(kOutline, 2));
    c.p().setBrush(Qt::NoBrush);
    // The waves are drawn at twice the small mark's size, to match the speaker drawn at scale 2 on
    // the 32-pixel canvas.
    c.p().drawArc(QRectF(12, 9, 10, 14), -60 * 16, 120 * 16);
    c.p().drawArc(QRectF(10, 4, 18, 24), -60 * 16, 120 * 16);
    return c.done();
}

} // namespace DesignerImages

} // namespace nodiplan
