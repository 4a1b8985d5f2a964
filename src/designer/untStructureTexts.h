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
class TNodesClasses;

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
// The name the group-rename pattern gives the node with the running number: "\\" a backslash,
// "\a" the address, "\b" the bus unit's address (a detector's or input/output unit's parent's,
// a bus unit's own, "0" for others; the node's own class decides), "\c" the number, "\i" the
// present name, "\t" the type identifier, "\z" the zones text; any other escape vanishes with
// its letter, a backslash at the end stays. Cut to the longest name a node keeps.
QString PatternName(const TAddrNode& node, const QString& pattern, qint64 number);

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
// True when the catalogue's limits allow the nodes in the target besides its children: for every
// type of every class, neither the type's MaxObjects nor its class's is exceeded by the
// target's children and the nodes of that class (and type number) together.
bool QuantitiesAllow(const TNodesClasses& classes, const std::vector<TAddrNode*>& nodes,
                     const TAddrNodeContainer& target);

// Where a drop on the node list lands: the node dropped onto (none between items), the node
// next to the insert mark with the mark's side (1 before it, 2 after it), and the nodes of the
// list in order. Nodes, not view items: a list refilled meanwhile cannot leave it dangling, and
// a node destroyed meanwhile is taken out (Forget).
struct TDropPlace
{
    static constexpr int Before = 1;
    static constexpr int After = 2;
    TAddrNode* Target = nullptr;
    TAddrNode* InsertMark = nullptr;
    int Position = 0;
    std::vector<TAddrNode*> Items;
    void Forget(const TAddrNode* node);
};
// The node a drop between items inserts before: the mark's node (before it), the node after the
// mark's (after it; none after the last), none without a mark or for another position.
TAddrNode* DropInsertBefore(const TDropPlace& place);

} // namespace StructureLimits

} // namespace nodiplan
