#pragma once

// What the structure window and its editing dialogs work out from the model without any window:
// the texts and pictures' captions of a node in the node list and the information panel, the
// room left for new nodes of a catalogue type in a container, the addresses a dialog offers, the
// zone limit of a selection and the nodes an addition will make.

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <vector>

namespace nodiplan {

class TAddrNode;
class TAddrNodeContainer;
class TNodeTypeData;

namespace StructureTexts {

// The longest node name the node file keeps.
inline constexpr int MaxNameLength = 32;

// Column texts of a node in the node list: 0 name, 1 address, 2 type identifier, 3 zones (empty
// for a node without zones). Tiles label columns 1 and 3.
QString ColumnText(const TAddrNode& node, int column, bool tile);
// "Зоны" for a node with several zones, else "Зона".
QString ZonesWord(const TAddrNode& node);
// The item's hint, one line each: name, address, type, and zones for a node with zones.
QString HintText(const TAddrNode& node);
// The information panel's rich text for n selected nodes, `node` being the one selected when n
// is 1. Every text of the model is escaped, so a name or type identifier is shown as it is.
QString InfoText(int selected, const TAddrNode* node);

} // namespace StructureTexts

namespace StructureLimits {

// How many nodes of the type the container may still take: the smallest of the room left for
// the type, for its class and the free addresses of its range. 0 or less when it is full (a
// container already over a limit gives a negative room).
int AddRoom(const TNodeTypeData& type, const TAddrNodeContainer& container);
// The addresses offered from lowest to highest, both included, in decimal; with `onlyFree` only
// those no node of the container uses. Empty when the range is empty.
QStringList AddressChoices(int lowest, int highest, const TAddrNodeContainer& container,
                           bool onlyFree);
// The highest zone every selected node with zones accepts: the smallest of their limits; -1
// when none of them has zones.
int ZoneLimit(const std::vector<TAddrNode*>& nodes);

// One node an addition makes.
struct TPlannedNode
{
    quint8 Address = 0;
    QString Name;
    bool operator==(const TPlannedNode&) const = default;
};
// The nodes of an addition of `count` nodes: addresses taken from the offered list from the
// chosen entry on, going round to its start; each named by the stem, a blank and its address,
// cut to the longest name a node keeps.
std::vector<TPlannedNode> PlanAdditions(int count, const QStringList& addresses, int chosen,
                                        const QString& stem);

} // namespace StructureLimits

} // namespace nodiplan
