/*
 * Window-free helpers for the structure window. StructureTexts turns a node into the captions,
 * hints, panel text and pattern names the views show. StructureLimits works out how many nodes a
 * container may still take, which addresses to offer and the zone limit of a selection. It also
 * plans the names and addresses of an addition and resolves where a drop lands. None of the
 * functions keeps state between calls.
 */
#include "untStructureTexts.h"

#include "untAddrNode.h"
#include "untAddrNodeContainer.h"
#include "untNodesClasses.h"

#include <algorithm>

namespace nodiplan {

namespace StructureTexts {

QString ZonesWord(const TAddrNode& node)
{
    return node.HasSeveralZones() ? QStringLiteral("Зоны") : QStringLiteral("Зона");
}

// A column outside 0 to 3 gives an empty text. In tile mode, only the address and the zones get a
// label.
QString ColumnText(const TAddrNode& node, int column, bool tile)
{
    switch (column) {
    case 0:
        return node.Name();
    case 1:
        return (tile ? QStringLiteral("Ziruv:  ") : QString()) + QString::number(node.Address());
    case 2:
        return node.TypeIdentifier();
    case 3:
        if (!node.HasZones())
            return QString();
        return (tile ? ZonesWord(node) + QStringLiteral(":  ") : QString()) + node.ZonesText();
    default:
        return QString();
    }
}

// Plain text with lines separated by line feeds. Nothing is escaped, unlike InfoText.
QString HintText(const TAddrNode& node)
{
    QString hint = node.Name() + QStringLiteral("\nZiruv:  ") + QString::number(node.Address()) +
                   QStringLiteral("\nТип:  ") + node.TypeIdentifier();
    if (node.HasZones())
        hint += QLatin1Char('\n') + ZonesWord(node) + QStringLiteral(":  ") + node.ZonesText();
    return hint;
}

// A count of 1 with no node reads as no selection. With two or more, only the count is shown and
// the node is ignored. The name never appears, and only the type identifier and zones text are
// escaped.
QString InfoText(int selected, const TAddrNode* node)
{
    if (selected <= 0 || (selected == 1 && !node))
        return QStringLiteral("<b><font color='#808080'>Нет выделенных объектов</font></b>");
    if (selected >= 2)
        return QStringLiteral("<b><font color='#606060'>Выделено объектов: </font>") +
               QString::number(selected) + QStringLiteral("</b>");
    QString text = QStringLiteral("<b><font color='#606060'>Ziruv: </font>") +
                   QString::number(node->Address()) +
                   QStringLiteral("<br><font color='#606060'>Тип: </font>") +
                   node->TypeIdentifier().toHtmlEscaped();
    if (node->HasZones())
        text += QStringLiteral("<br><font color='#606060'>") + ZonesWord(*node) +
                QStringLiteral(": </font>") + node->ZonesText().toHtmlEscaped();
    return text + QStringLiteral("</b>");
}

// For example, the pattern "Det \b-\a" for a detector at address 5 under a bus unit at address 3
// gives "Det 3-5". An unknown escape drops both characters. The cut to MaxNameLength comes after
// all substitutions.
QString PatternName(const TAddrNode& node, const QString& pattern, qint64 number)
{
    QString name;
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c != QLatin1Char('\\') || i + 1 >= pattern.size()) {
            name += c;
            continue;
        }
        switch (pattern.at(++i).unicode()) {
        case '\\':
            name += QLatin1Char('\\');
            break;
        case 'a':
            name += QString::number(node.Address());
            break;
        case 'b': {
            // The class name must match exactly, so a subclass counts as "others". A detector or
            // input/output unit without a parent gives "0".
            const QString kind = node.ClassName();
            if ((kind == QLatin1String("TDetector") || kind == QLatin1String("TIOUnit")) &&
                node.Parent())
                name += QString::number(node.Parent()->Address());
            else if (kind == QLatin1String("TBusUnit"))
                name += QString::number(node.Address());
            else
                name += QLatin1Char('0');
            break;
        }
        case 'c':
            name += QString::number(number);
            break;
        case 'i':
            name += node.Name();
            break;
        case 't':
            name += node.TypeIdentifier();
            break;
        case 'z':
            name += node.ZonesText();
            break;
        default:
            break;
        }
    }
    return name.left(MaxNameLength);
}

} // namespace StructureTexts

namespace StructureLimits {

// For example, MaxObjects 10 with 8 of the type present leaves 2. ClassMaxObjects 20 with 5 of the
// class leaves 15. With 40 free addresses, the result is 2. A range with MaxAddr below MinAddr has
// no free addresses, so it gives 0.
int AddRoom(const TNodeTypeData& type, const TAddrNodeContainer& container)
{
    const int typeRoom = int(type.MaxObjects) - container.CountOfType(type.Number, type.NodeClass);
    const int classRoom = int(type.ClassMaxObjects) - container.CountOfClass(type.NodeClass);
    const int range = int(type.MaxAddr) - int(type.MinAddr) + 1;
    // The free count is capped at the range's size.
    const int free =
        range <= 0 ? 0 : std::min(range, container.CountFreeAddresses(type.MinAddr, type.MaxAddr));
    return std::min({typeRoom, classRoom, free});
}

QStringList AddressChoices(int lowest, int highest, const TAddrNodeContainer& container,
                           bool onlyFree)
{
    QStringList choices;
    // The range is clamped to 0 to 255, so the cast to quint8 never wraps; -5 to 300 offers 0 to
    // 255.
    for (int address = std::max(lowest, 0); address <= std::min(highest, 255); ++address)
        if (!onlyFree || container.IsAddressFree(quint8(address)))
            choices << QString::number(address);
    return choices;
}

int ZoneLimit(const std::vector<TAddrNode*>& nodes)
{
    int limit = -1;
    for (const TAddrNode* node : nodes)
        if (node && node->HasZones())
            limit = limit < 0 ? node->ZoneLimit() : std::min(limit, int(node->ZoneLimit()));
    return limit;
}

// For example, count 3, addresses "5", "6", "7", chosen 2 and stem "Det" give 7 "Det 7", then 5
// "Det 5", then 6 "Det 6". A negative chosen starts at the first entry. A count larger than the
// list repeats addresses. An entry that is not a number gives address 0.
std::vector<TPlannedNode> PlanAdditions(int count, const QStringList& addresses, int chosen,
                                        const QString& stem)
{
    std::vector<TPlannedNode> planned;
    if (addresses.isEmpty())
        return planned;
    int j = std::max(chosen, 0);
    for (int i = 0; i < count; ++i, ++j) {
        if (j >= addresses.size())
            j = 0;
        const QString& address = addresses.at(j);
        planned.push_back(
            {quint8(address.toInt()),
             (stem + QLatin1Char(' ') + address).left(StructureTexts::MaxNameLength)});
    }
    return planned;
}

// Node classes are compared without regard to case. Each node of a class counts against every type
// of that class, while only nodes with the same type number count against the type itself. With no
// nodes, the result is false only when the target already exceeds a limit.
bool QuantitiesAllow(const TNodesClasses& classes, const std::vector<TAddrNode*>& nodes,
                     const TAddrNodeContainer& target)
{
    for (int c = 0; c < classes.Count(); ++c) {
        const TNodeClassTypes* types = classes.ClassTypes(c);
        if (!types)
            continue;
        for (int t = 0; t < types->Count(); ++t) {
            const TNodeTypeData* type = types->Item(t);
            int ofClass = 0;
            int ofType = 0;
            for (const TAddrNode* node : nodes) {
                if (!node || node->ClassName().compare(type->NodeClass, Qt::CaseInsensitive) != 0)
                    continue;
                ++ofClass;
                if (node->TypeNumber() == type->Number)
                    ++ofType;
            }
            const int typeRoom =
                int(type->MaxObjects) - target.CountOfType(type->Number, type->NodeClass) - ofType;
            const int classRoom =
                int(type->ClassMaxObjects) - target.CountOfClass(type->NodeClass) - ofClass;
            if (std::min(typeRoom, classRoom) < 0)
                return false;
        }
    }
    return true;
}

// Clearing the mark also resets Position, so DropInsertBefore then gives none. Every occurrence of
// the node is removed from Items.
void TDropPlace::Forget(const TAddrNode* node)
{
    if (Target == node)
        Target = nullptr;
    if (InsertMark == node) {
        InsertMark = nullptr;
        Position = 0;
    }
    Items.erase(std::remove(Items.begin(), Items.end(), node), Items.end());
}

// For example, with Items A, B, C: a mark on B after gives C, and a mark on C after gives none. A
// mark not found in Items also gives none.
TAddrNode* DropInsertBefore(const TDropPlace& place)
{
    if (!place.InsertMark)
        return nullptr;
    if (place.Position == TDropPlace::Before)
        return place.InsertMark;
    if (place.Position != TDropPlace::After)
        return nullptr;
    const auto it = std::find(place.Items.begin(), place.Items.end(), place.InsertMark);
    if (it == place.Items.end() || it + 1 == place.Items.end())
        return nullptr;
    return *(it + 1);
}

} // namespace StructureLimits

} // namespace nodiplan
