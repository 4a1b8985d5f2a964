/*
 * Paints the state pictures of detectors, I/O units, bus units and controllers onto a canvas, and
 * builds their state texts. Each Draw function creates one Painter for the call; it saves the
 * painter and canvas state on entry and restores both on return. An unmonitored node is hatched
 * and stops there. Otherwise the body is filled by its active states, then its key or table cells,
 * and finish() lays the picture over them, plus a cross when a Lost-class state is active.
 * Flashing colours are drawn white while the args' flash flag is off. The text functions join
 * active state texts into rich-text strings.
 */
#include "untNodeDrawing.h"

#include "Canvas.h"
#include "untCanvasInstrStorage.h"

#include <QPainter>

namespace nodiplan {

using namespace NodeColors;

namespace {

// State names passed to TStateView's IsActive and AnyActiveOfClass; the draw functions test them
// in a fixed order, and the first active one picks the colour.
const QString kFire = QStringLiteral("Fire");
const QString kAttention = QStringLiteral("Attention");
const QString kFailure = QStringLiteral("Failure");
const QString kDisconnect = QStringLiteral("Disconnect");
const QString kNotResponse = QStringLiteral("NotResponse");
const QString kTest = QStringLiteral("Test");
const QString kAddressing = QStringLiteral("Addressing");
const QString kLost = QStringLiteral("Lost");
const QString kOnOff = QStringLiteral("OnOff");

// One drawing: keeps the canvas, paints half-open areas, and puts picture, cross and the canvas
// back at the end.
class Painter
{
public:
    // R and B are one past the last pixel, so every area below is half-open: width 56 from left 10
    // gives R = 66, and the area spans pixels 10..65.
    explicit Painter(const TNodeDrawArgs& a)
        : m_a(a), m_p(a.canvas->painter()), m_storage(*a.canvas, true), L(a.rect.left()),
          T(a.rect.top()), R(a.rect.left() + a.rect.width()), B(a.rect.top() + a.rect.height())
    {
        m_p->save();
        m_p->setPen(Qt::NoPen);
        m_p->setBackgroundMode(Qt::TransparentMode);
    }
    // The painter is restored first, then the canvas instruments saved in the constructor, so
    // nothing a draw function sets outlives the call.
    ~Painter()
    {
        m_p->restore();
        m_storage.Restore(*m_a.canvas);
    }

    // A flashing colour is the colour itself while flash is on and white while it is off.
    QColor flash(const QColor& c) const { return m_a.flash ? c : White; }

    // An empty or inverted area (r <= l or b <= t) paints nothing, so cells of a node drawn too
    // small simply vanish.
    void fill(int l, int t, int r, int b, const QColor& c)
    {
        if (r > l && b > t)
            m_p->fillRect(QRect(l, t, r - l, b - t), c);
    }
    // Cream underneath keeps the gaps of the silver diagonal-cross brush from showing what was
    // painted before.
    void hatch(int l, int t, int r, int b)
    {
        if (r <= l || b <= t)
            return;
        fill(l, t, r, b, Cream);
        m_p->fillRect(QRect(l, t, r - l, b - t), QBrush(Silver, Qt::DiagCrossPattern));
    }
    void icon(int index, int x, int y)
    {
        // No icon list, or an index past its end, draws nothing.
        if (!m_a.stateIcons || index >= m_a.stateIcons->size())
            return;
        const QImage& img = m_a.stateIcons->at(index);
        if (!img.isNull())
            m_p->drawImage(QPoint(x, y), img);
    }
    // The width of the list's icons (all of one size).
    int iconWidth() const
    {
        return m_a.stateIcons && !m_a.stateIcons->isEmpty() ? m_a.stateIcons->first().width() : 0;
    }
    bool hasIcons() const { return m_a.stateIcons != nullptr; }

    // The picture stretched over everything painted before; a node without picture keeps its
    // state colours only.
    void picture()
    {
        if (m_a.picture && !m_a.picture->isNull() && R > L && B > T)
            m_p->drawImage(QRect(L, T, R - L, B - T), *m_a.picture);
    }
    // Both diagonals reach one pixel past each corner of the area; the 2-wide maroon pen is set on
    // the painter before the lines are drawn through the canvas.
    void cross()
    {
        Canvas& c = *m_a.canvas;
        m_p->setPen(QPen(QBrush(Maroon), 2, Qt::SolidLine));
        c.moveTo(L - 1, T - 1);
        c.lineTo(R + 1, B + 1);
        c.moveTo(R + 1, T - 1);
        c.lineTo(L - 1, B + 1);
    }
    // The picture goes over the state colours, and the cross over the picture.
    void finish(bool crossed)
    {
        picture();
        if (crossed)
            cross();
    }

private:
    const TNodeDrawArgs& m_a;
    QPainter* m_p;
    TCanvasInstrStorage m_storage;

public:
    const int L, T, R, B;
};

// An unmonitored node: hatched whole, with its picture, whatever its states.
bool drawUnmonitored(Painter& p, const TNodeDrawArgs& a)
{
    // Returns true when it has drawn the node, so the caller stops; an unmonitored node never gets
    // a cross.
    if (a.monitoring)
        return false;
    p.hatch(p.L, p.T, p.R, p.B);
    p.picture();
    return true;
}

// The fill of a unit or detector area: fire, attention or failure, disconnection, no answer,
// else normal.
QColor unitColour(const Painter& p, const TStateView& u)
{
    // Fire wins over everything: a unit with both Fire and Failure active flashes red, not yellow.
    if (u.IsActive(kFire))
        return p.flash(Red);
    if (u.IsActive(kAttention) || u.IsActive(kFailure))
        return p.flash(Yellow);
    if (u.IsActive(kDisconnect))
        return Silver;
    if (u.IsActive(kNotResponse))
        return p.flash(Silver);
    return Lime;
}

// An area whose table is not valid: flash silver while the unit does not answer, else hatched.
void invalidArea(Painter& p, const TStateView& u, int l, int t, int r, int b)
{
    // This takes the unit's NotResponse state even when the area is a key or table of that unit.
    if (u.IsActive(kNotResponse))
        p.fill(l, t, r, b, p.flash(Silver));
    else
        p.hatch(l, t, r, b);
}

const TStateView* at(std::span<const TStateView* const> s, size_t i)
{
    // A span shorter than the cells drawn yields null for the rest, and those cells are drawn as
    // invalid areas.
    return i < s.size() ? s[i] : nullptr;
}

} // namespace

namespace NodeDrawing {

void DrawDetector(const TNodeDrawArgs& a, const TStateView& d)
{
    Painter p(a);
    if (drawUnmonitored(p, a))
        return;
    if (d.Valid()) {
        p.fill(p.L, p.T, p.R, p.B, unitColour(p, d));
        if (p.hasIcons() && d.IsActive(kTest))
            p.icon(0, p.R + 1, p.T);
    } else {
        invalidArea(p, d, p.L, p.T, p.R, p.B);
    }
    // The cross is only drawn for a valid detector, so an invalid one never shows Lost.
    p.finish(d.Valid() && d.AnyActiveOfClass(kLost));
}

void DrawIOUnit(const TNodeDrawArgs& a, const TStateView& u,
                std::span<const TStateView* const> keys)
{
    Painter p(a);
    if (drawUnmonitored(p, a))
        return;
    if (u.Valid()) {
        // The body leaves the bottom 14 pixels for the key row, which starts at B - 15 and so
        // covers the body's last row.
        p.fill(p.L, p.T, p.R, p.B - 14, unitColour(p, u));
        if (p.hasIcons() && u.IsActive(kTest))
            p.icon(0, p.R + 1, p.T);
    } else {
        invalidArea(p, u, p.L, p.T, p.R, p.B - 14);
    }
    for (int i = 0; i < 4; ++i) {
        const TStateView* k = at(keys, size_t(i));
        // Each cell is width - 42 wide and shifted 14 to the right. At width 56 the four cells
        // tile the bottom row as 14-pixel squares; on a wider node they overlap, and later cells
        // cover earlier ones.
        const int l = p.L + 14 * i, t = p.B - 15, r = p.R - 42 + 14 * i, b = p.B;
        if (k && k->Valid()) {
            QColor c = Lime;
            // A key's NotResponse is not tested; only the unit's not answering flashes the key
            // silver.
            if (k->IsActive(kFire))
                c = p.flash(Red);
            else if (k->IsActive(kFailure))
                c = p.flash(Yellow);
            else if (k->IsActive(kDisconnect))
                c = Silver;
            else if (k->IsActive(kOnOff))
                c = SkyBlue;
            else if (u.IsActive(kNotResponse))
                c = p.flash(Silver);
            p.fill(l, t, r, b, c);
        } else {
            // A missing key and an invalid key look the same.
            invalidArea(p, u, l, t, r, b);
        }
    }
    p.finish(u.Valid() && u.AnyActiveOfClass(kLost));
}

void DrawBusUnit(const TNodeDrawArgs& a, const TStateView& u, const TStateView& loop,
                 std::span<const TStateView* const> keys)
{
    Painter p(a);
    if (drawUnmonitored(p, a))
        return;
    if (u.Valid()) {
        QColor body = Lime;
        // Unlike the other kinds, any active state of the Failure class turns the body yellow, and
        // neither Fire nor Attention is tested here.
        if (u.AnyActiveOfClass(kFailure))
            body = p.flash(Yellow);
        else if (u.IsActive(kDisconnect))
            body = Silver;
        else if (u.IsActive(kNotResponse))
            body = p.flash(Silver);
        p.fill(p.L, p.T + 14, p.R, p.B, body);
        if (loop.Valid()) {
            QColor band = Lime;
            if (loop.IsActive(kFire))
                band = p.flash(Red);
            else if (loop.IsActive(kAttention) || loop.AnyActiveOfClass(kFailure))
                band = p.flash(Yellow);
            else if (loop.IsActive(kNotResponse))
                band = p.flash(Silver);
            // The loop band covers T..T+14 and overlaps the body's first row; it is painted after
            // the body, so it wins there.
            p.fill(p.L, p.T, p.R, p.T + 15, band);
            if (p.hasIcons()) {
                if (loop.IsActive(kTest))
                    p.icon(0, p.R + 1, p.T + 15);
                if (loop.IsActive(kAddressing))
                    p.icon(1, p.R + 1, p.T);
                // The disconnect icon sits just left of the area: with 16-pixel icons it starts 17
                // pixels left of L.
                if (loop.IsActive(kDisconnect))
                    p.icon(2, p.L - p.iconWidth() - 1, p.T);
            }
        }
    } else {
        invalidArea(p, u, p.L, p.T, p.R, p.B);
    }
    for (int i = 0; i < 4; ++i) {
        const TStateView* k = at(keys, size_t(i));
        // At width 71 each key column is 14 wide, from L + 15 + 14i to L + 29 + 14i, and the last
        // one ends at R.
        const int l = p.L + 15 + 14 * i, r = p.R - 42 + 14 * i;
        if (k && k->Valid()) {
            QColor upper = Lime;
            if (k->IsActive(kFire))
                upper = p.flash(Red);
            else if (k->IsActive(kFailure))
                upper = p.flash(Yellow);
            else if (u.IsActive(kNotResponse))
                upper = p.flash(Silver);
            p.fill(l, p.B - 29, r, p.B - 15, upper);
            // The lower half is the reverse of an I/O unit's key: sky blue by default, lime when
            // OnOff is active.
            QColor lower = SkyBlue;
            if (k->IsActive(kDisconnect))
                lower = Silver;
            else if (k->IsActive(kOnOff))
                lower = Lime;
            else if (u.IsActive(kNotResponse))
                lower = p.flash(Silver);
            p.fill(l, p.B - 15, r, p.B, lower);
        } else {
            // Even when the unit itself is invalid, each key column is drawn again over its
            // hatched body.
            invalidArea(p, u, l, p.B - 29, r, p.B);
        }
    }
    p.finish(u.Valid() && u.AnyActiveOfClass(kLost));
}

void DrawController(const TNodeDrawArgs& a, const TStateView& u,
                    std::span<const TStateView* const> failures,
                    std::span<const TStateView* const> signalTables)
{
    Painter p(a);
    if (drawUnmonitored(p, a))
        return;
    // The controller has no colour for Disconnect; that state only shows as the icon left of it.
    if (u.Valid()) {
        QColor c = Lime;
        if (u.IsActive(kFire))
            c = p.flash(Red);
        else if (u.IsActive(kAttention) || u.IsActive(kFailure))
            c = p.flash(Yellow);
        else if (u.IsActive(kNotResponse))
            c = p.flash(Silver);
        p.fill(p.L, p.T, p.R, p.B, c);
        if (p.hasIcons()) {
            if (u.IsActive(kTest))
                p.icon(0, p.R + 1, p.T + 15);
            if (u.IsActive(kAddressing))
                p.icon(1, p.R + 1, p.T);
            if (u.IsActive(kDisconnect))
                p.icon(2, p.L - p.iconWidth() - 1, p.T);
        }
    } else {
        invalidArea(p, u, p.L, p.T, p.R, p.B);
    }
    // While the controller does not answer, every valid box flashes silver whatever its own state;
    // otherwise OnOff gives the row's own colour and anything else sky blue.
    auto box = [&](const TStateView* t, int l, int top, int r, int b, const QColor& on) {
        if (t && t->Valid()) {
            QColor c = SkyBlue;
            if (u.IsActive(kNotResponse))
                c = p.flash(Silver);
            else if (t->IsActive(kOnOff))
                c = on;
            p.fill(l, top, r, b, c);
        } else {
            invalidArea(p, u, l, top, r, b);
        }
    };
    // At width 127 the five failure boxes are 21 wide from L + 22 to R. The eight signal boxes
    // below are 14 wide from L + 15 to R and cover the failure row's last pixel row.
    for (int i = 0; i < 5; ++i)
        box(at(failures, size_t(i)), p.L + 22 + 21 * i, p.B - 29, p.R - 84 + 21 * i, p.B - 14,
            p.flash(Yellow));
    for (int j = 0; j < 8; ++j)
        box(at(signalTables, size_t(j)), p.L + 15 + 14 * j, p.B - 15, p.R - 98 + 14 * j, p.B, Lime);
    p.finish(u.Valid() && u.AnyActiveOfClass(kLost));
}

QString TablePart(const TStateView& t)
{
    return t.ActiveTexts().join(QStringLiteral(", "));
}

QString UnitPart(const TStateView& u)
{
    const QString part = TablePart(u);
    if (!part.isEmpty())
        return part;
    // An empty active list reads as the valid-state text or, for an invalid table, the
    // undetermined one.
    return u.Valid() ? QStringLiteral("Норма") : QStringLiteral("Не определено");
}

QString ChannelEntries(std::span<const TStateView* const> tables)
{
    QString out;
    // Null tables and tables with no active text add nothing, so no states at all gives an empty
    // string.
    for (const TStateView* t : tables) {
        if (!t)
            continue;
        const QString part = TablePart(*t);
        if (!part.isEmpty())
            out += QStringLiteral("<u>") + t->TableName() + QStringLiteral(":</u> ") + part +
                   QStringLiteral(";   ");
    }
    return out;
}

QString DetectorStateText(const TStateView& d)
{
    return UnitPart(d);
}

QString CompositeStateText(const TStateView& u, std::span<const TStateView* const> channels)
{
    // The line break follows the unit part even when no channel has an entry.
    return UnitPart(u) + QStringLiteral(";<br>") + ChannelEntries(channels);
}

} // namespace NodeDrawing

} // namespace nodiplan
