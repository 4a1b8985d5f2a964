#pragma once

// How the node kinds draw themselves on a plan and tell their states as text, written over a
// read-only view of their state tables so that the rules stand apart from where the states live.

#include <QColor>
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <span>

class Canvas;

namespace nodiplan {

// What drawing and state texts read of one state table.
class TStateView
{
public:
    virtual ~TStateView() = default;
    // The table's name ("" for a node's own table).
    virtual QString TableName() const = 0;
    // The table's states are valid at all.
    virtual bool Valid() const = 0;
    // The state stored under this key is active (keys compare exactly).
    virtual bool IsActive(const QString& key) const = 0;
    // Any state of this state class is active.
    virtual bool AnyActiveOfClass(const QString& stateClass) const = 0;
    // The texts of the active states, in table order.
    virtual QStringList ActiveTexts() const = 0;
};

namespace NodeColors {
inline const QColor Red{255, 0, 0};
inline const QColor Yellow{255, 255, 0};
inline const QColor White{255, 255, 255};
inline const QColor Silver{192, 192, 192};
inline const QColor Lime{0, 255, 0};
inline const QColor Cream{255, 251, 240};
inline const QColor SkyBlue{166, 202, 240};
inline const QColor Maroon{128, 0, 0};
} // namespace NodeColors

// The arguments of one node drawing. The rectangle's right and bottom edges are exclusive
// (left, top, left + width, top + height). Picture and state icons may be none; the state icons
// are the 10x10 list of the icon library (ImageList::images()).
struct TNodeDrawArgs
{
    Canvas* canvas = nullptr;
    const QImage* picture = nullptr;
    const QList<QImage>* stateIcons = nullptr;
    bool flash = true;
    QRect rect;
    bool monitoring = true;
};

namespace NodeDrawing {

void DrawDetector(const TNodeDrawArgs& a, const TStateView& d);
void DrawIOUnit(const TNodeDrawArgs& a, const TStateView& u,
                std::span<const TStateView* const> keys);
void DrawBusUnit(const TNodeDrawArgs& a, const TStateView& u, const TStateView& loop,
                 std::span<const TStateView* const> keys);
void DrawController(const TNodeDrawArgs& a, const TStateView& u,
                    std::span<const TStateView* const> failures,
                    std::span<const TStateView* const> signalTables);

// The active states of a table joined by ", ".
QString TablePart(const TStateView& t);
// The unit's part, or "Норма" (valid) / "Не определено" (not valid) when no state is active.
QString UnitPart(const TStateView& u);
// For each table whose part is not empty: "<u>", its name, ":</u> ", the part, ";   ".
QString ChannelEntries(std::span<const TStateView* const> tables);

QString DetectorStateText(const TStateView& d);
// The unit part, ";<br>", then the channel entries of the tables in the order given.
QString CompositeStateText(const TStateView& u, std::span<const TStateView* const> channels);

} // namespace NodeDrawing

} // namespace nodiplan
