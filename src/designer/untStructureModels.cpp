/*
 * Mirrors the network as a tree of records and lists the nodes of one container as a table for the
 * structure views. The tree has four levels: the network, each controller, each unit whose type
 * allows subordinates, and under each such unit two leaves that share the unit's container but
 * filter it by class name. Each record is owned by its parent's Children, and the root by m_root.
 * m_order keeps raw pointers in creation order, which gives every record a stable absolute number.
 * Both models hold node and container pointers they do not own, so ForgetContainer and ForgetNode
 * must be called before those objects go away.
 */
#include "untStructureModels.h"

#include "ImageList.h"
#include "PlainHint.h"
#include "untAddrNode.h"
#include "untNetwork.h"
#include "untNodeKinds.h"
#include "untNodesClasses.h"
#include "untStructureTexts.h"

#include <QImage>
#include <QMimeData>

#include <algorithm>

namespace nodiplan {

TStructureTreeModel::TStructureTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

TStructureTreeModel::~TStructureTreeModel() = default;

// Row is the record's position among its siblings and is taken before the push, so it stays equal
// to the record's index in Children. A null parent replaces m_root, which destroys any earlier
// tree.
TTreeRecord* TStructureTreeModel::add(TTreeRecord* parent, const QString& caption,
                                      const QString& filter, TAddrNodeContainer* container)
{
    auto record = std::make_unique<TTreeRecord>();
    record->Caption = caption;
    record->Filter = filter;
    record->Container = container;
    record->Parent = parent;
    TTreeRecord* raw = record.get();
    if (parent) {
        raw->Row = int(parent->Children.size());
        parent->Children.push_back(std::move(record));
    } else {
        m_root = std::move(record);
    }
    m_order.push_back(raw);
    return raw;
}

// m_order is cleared before the old root is destroyed, so no raw pointer to a freed record is left
// in it. Controllers are added before their buses and buses before their leaves, so m_order ends
// up in depth-first preorder.
void TStructureTreeModel::Build(TNetwork& network, const TNodesClasses& classes)
{
    beginResetModel();
    m_order.clear();
    m_root.reset();
    TTreeRecord* root = add(nullptr, network.Name(), QString(), &network);
    for (int i = 0; i < network.Count(); ++i) {
        auto* controller = dynamic_cast<TParentAddrNode*>(network.Item(i));
        // An item counts only if the dynamic_cast succeeds and the node also reports
        // TParentAddrNode by name.
        if (!controller || !controller->InheritsFromName(QStringLiteral("TParentAddrNode")))
            continue;
        TTreeRecord* branch = add(root, controller->Name(), QString(), controller->Children());
        TAddrNodeContainer* units = controller->Children();
        for (int j = 0; j < units->Count(); ++j) {
            auto* unit = dynamic_cast<TParentAddrNode*>(units->Item(j));
            if (!unit || !unit->InheritsFromName(QStringLiteral("TParentAddrNode")))
                continue;
            const TNodeTypeData* type =
                classes.FindType(unit->TypeNumber(), unit->Level(), unit->Address());
            // A unit whose type cannot be found, or whose type has MaxSubs of zero, gets no bus
            // record.
            if (!type || type->MaxSubs == 0)
                continue;
            TTreeRecord* bus = add(branch, unit->Name(), QString(), unit->Children());
            // Both leaves point at the same container as their bus and differ only in Filter,
            // which TNodeListModel::Fill then applies.
            add(bus, QStringLiteral("Извещатели"), QStringLiteral("TDetector"), unit->Children());
            add(bus, QStringLiteral("Блоки ввода-вывода"), QStringLiteral("TIOUnit"),
                unit->Children());
        }
    }
    endResetModel();
}

TTreeRecord* TStructureTreeModel::Record(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<TTreeRecord*>(index.internalPointer()) : nullptr;
}

QModelIndex TStructureTreeModel::IndexOf(const TTreeRecord* record) const
{
    return record ? createIndex(record->Row, 0, const_cast<TTreeRecord*>(record)) : QModelIndex();
}

// Absolute numbers follow m_order. With one controller and one bus, the root is 0, the controller
// 1, the bus 2 and its two leaves 3 and 4.
QModelIndex TStructureTreeModel::IndexAt(int absolute) const
{
    if (absolute < 0 || absolute >= int(m_order.size()))
        return {};
    return IndexOf(m_order[size_t(absolute)]);
}

// A linear search. An invalid index gives a null record, which is never stored in m_order, so the
// result is -1.
int TStructureTreeModel::AbsoluteIndex(const QModelIndex& index) const
{
    const TTreeRecord* record = Record(index);
    const auto it = std::find(m_order.begin(), m_order.end(), record);
    return it == m_order.end() ? -1 : int(it - m_order.begin());
}

// Returns the first match in creation order. A bus and its leaves share one container, so the bus
// wins because it was added first. A null node always gives an invalid index.
QModelIndex TStructureTreeModel::IndexOfOwner(const TAddrNode* node) const
{
    for (const TTreeRecord* record : m_order)
        if (node && record->Container && record->Container->Owner() == node)
            return IndexOf(record);
    return {};
}

void TStructureTreeModel::SetCaption(const QModelIndex& index, const QString& caption)
{
    if (TTreeRecord* record = Record(index)) {
        record->Caption = caption;
        emit dataChanged(index, index, {Qt::DisplayRole});
    }
}

// The record stays in the tree with a null container, and IndexOfOwner then skips it.
void TStructureTreeModel::ForgetContainer(const TAddrNodeContainer* container)
{
    for (TTreeRecord* record : m_order)
        if (record->Container == container)
            record->Container = nullptr;
}

QModelIndex TStructureTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return {};
    // The top level has exactly one row, the root record.
    if (!parent.isValid())
        return row == 0 && m_root ? IndexOf(m_root.get()) : QModelIndex();
    const TTreeRecord* record = Record(parent);
    if (!record || row >= int(record->Children.size()))
        return {};
    return IndexOf(record->Children[size_t(row)].get());
}

QModelIndex TStructureTreeModel::parent(const QModelIndex& child) const
{
    const TTreeRecord* record = Record(child);
    // The root's Parent is null, so IndexOf gives an invalid index, which Qt reads as top level.
    return record ? IndexOf(record->Parent) : QModelIndex();
}

int TStructureTreeModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return m_root ? 1 : 0;
    const TTreeRecord* record = Record(parent);
    return record ? int(record->Children.size()) : 0;
}

int TStructureTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant TStructureTreeModel::data(const QModelIndex& index, int role) const
{
    const TTreeRecord* record = Record(index);
    if (record && role == Qt::DisplayRole)
        return record->Caption;
    return {};
}

// --- node list ---

TNodeListModel::TNodeListModel(QObject* parent) : QAbstractTableModel(parent) {}

// A full reset is used because the decoration of every row may change.
void TNodeListModel::SetImages(const ImageList* large, const ImageList* small)
{
    beginResetModel();
    m_large = large;
    m_small = small;
    endResetModel();
}

void TNodeListModel::SetLargeImages(bool large)
{
    if (m_largeImages == large)
        return;
    m_largeImages = large;
    // Only column 0 carries an icon, so only that column is reported as changed.
    if (!m_nodes.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::DecorationRole});
}

void TNodeListModel::SetTileTexts(bool tile)
{
    if (m_tile == tile)
        return;
    m_tile = tile;
    if (!m_nodes.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// The filter compares ClassName exactly, so subclasses do not match. An empty filter takes every
// non-null child. Null children are always skipped.
void TNodeListModel::Fill(TAddrNodeContainer* container, const QString& filter)
{
    beginResetModel();
    m_nodes.clear();
    if (container) {
        m_nodes.reserve(size_t(container->Count()));
        for (int i = 0; i < container->Count(); ++i) {
            TAddrNode* child = container->Item(i);
            if (child && (filter.isEmpty() || child->ClassName() == filter))
                m_nodes.push_back(child);
        }
    }
    endResetModel();
}

void TNodeListModel::Clear()
{
    Fill(nullptr, QString());
}

TAddrNode* TNodeListModel::Node(int row) const
{
    return row >= 0 && row < int(m_nodes.size()) ? m_nodes[size_t(row)] : nullptr;
}

int TNodeListModel::RowOf(const TAddrNode* node) const
{
    const auto it = std::find(m_nodes.begin(), m_nodes.end(), node);
    return it == m_nodes.end() ? -1 : int(it - m_nodes.begin());
}

// Removes the first row that holds the node, or does nothing when no row holds it.
void TNodeListModel::ForgetNode(const TAddrNode* node)
{
    const int row = RowOf(node);
    if (row < 0)
        return;
    beginRemoveRows({}, row, row);
    m_nodes.erase(m_nodes.begin() + row);
    endRemoveRows();
}

int TNodeListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_nodes.size());
}

int TNodeListModel::columnCount(const QModelIndex& parent) const
{
    // The four columns match the four captions in headerData.
    return parent.isValid() ? 0 : 4;
}

QVariant TNodeListModel::data(const QModelIndex& index, int role) const
{
    const TAddrNode* node = Node(index.row());
    if (!node)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return StructureTexts::ColumnText(*node, index.column(), m_tile);
    case Qt::EditRole:
        return node->Name();
    case Qt::DecorationRole: {
        const ImageList* images = m_largeImages ? m_large : m_small;
        if (index.column() != 0 || !images)
            return {};
        return images->image(node->IconIndex());
    }
    case Qt::ToolTipRole:
        // A name that looks like markup is shown as it is.
        return PlainHint(StructureTexts::HintText(*node));
    // Returns three tile lines, or four when the node has zones. Every line uses the tile form of
    // the column text.
    case TileLinesRole: {
        QStringList lines;
        const int count = node->HasZones() ? 4 : 3;
        for (int column = 0; column < count; ++column)
            lines << StructureTexts::ColumnText(*node, column, true);
        return lines;
    }
    default:
        return {};
    }
}

QVariant TNodeListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char* const captions[] = {"Название", "Ziruv", "Тип", "Зоны"};
    // Sections outside 0 to 3 get no caption.
    return section >= 0 && section < 4 ? QString::fromUtf8(captions[section]) : QVariant();
}

Qt::ItemFlags TNodeListModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid()) {
        f |= Qt::ItemIsDragEnabled;
        if (index.column() == 0)
            f |= Qt::ItemIsEditable;
    }
    return f;
}

// The payload holds only the number of indexes passed in, written as decimal text. It does not
// identify the nodes, and it counts each selected cell, not each row.
QMimeData* TNodeListModel::mimeData(const QModelIndexList& indexes) const
{
    if (indexes.isEmpty())
        return nullptr;
    auto* data = new QMimeData;
    data->setData(MimeType(), QByteArray::number(int(indexes.size())));
    return data;
}

// The node's name is not changed here. Only the captionEdited signal carries the new text, and
// true is returned so the editor closes.
bool TNodeListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    TAddrNode* node = Node(index.row());
    if (!node || role != Qt::EditRole || index.column() != 0)
        return false;
    emit captionEdited(node, value.toString());
    return true;
}

} // namespace nodiplan
