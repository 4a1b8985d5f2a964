/*
 * A Qt item model over the data sheet: a single root row whose children are the shown objects,
 * each with its shown sub-entries. Every node is owned by its parent's Children, and each index
 * carries its Node as the internal pointer. Alongside the tree, m_byElement finds the node of an
 * entry, and m_order keeps every node but the root in tree order for walks. Build and Clear
 * replace the whole tree inside a model reset. The model has two columns, name and value, and only
 * the name can be edited; an edit writes the entry's UserText.
 */
#include "DictionaryTree.h"

#include "PlainHint.h"
#include "untDictionary.h"
#include "untIndex.h"
#include "untSub.h"

#include <algorithm>

namespace nodiconf {

TDictionaryTree::TDictionaryTree(QObject* parent)
    : QAbstractItemModel(parent), m_root(std::make_unique<Node>())
{
}

TDictionaryTree::~TDictionaryTree() = default;

// Leaves only an empty root with the given text. The reset drops every index and node the views
// held, including the persistent indexes kept on nodes.
void TDictionaryTree::Clear(const QString& rootText)
{
    beginResetModel();
    m_root = std::make_unique<Node>();
    m_root->Text = rootText;
    m_byElement.clear();
    m_order.clear();
    endResetModel();
}

// Row is the node's position among its parent's children, and indexOf builds every index from it.
// If an entry is added twice, QHash::insert keeps only the later node for FindElementNode.
TDictionaryTree::Node* TDictionaryTree::addChild(Node* parent, TElement* element,
                                                 const QString& text)
{
    auto child = std::make_unique<Node>();
    child->Element = element;
    child->Text = text;
    child->Parent = parent;
    child->Row = int(parent->Children.size());
    Node* raw = child.get();
    parent->Children.push_back(std::move(child));
    m_byElement.insert(element, raw);
    // Nodes are made in tree order: each object, then its sub-entries.
    m_order.push_back(raw);
    return raw;
}

// An object node is named "ParameterName:UserText" and a sub-entry node by its ParameterName
// alone. An object that is not a tree object, or is hidden, is skipped with all its sub-entries.
// An empty rootText falls back to the data sheet's NodeName.
void TDictionaryTree::Build(TDictionary& dictionary, const QString& rootText)
{
    beginResetModel();
    m_root = std::make_unique<Node>();
    m_root->Text = rootText.isEmpty() ? dictionary.NodeName : rootText;
    m_byElement.clear();
    m_order.clear();
    for (int i = 0; i < dictionary.Count(); ++i) {
        TIndex* object = dictionary.GetIndex(i);
        if (!IsTreeObjectIndex(object->Index) || object->Hidden)
            continue;
        Node* objectNode = addChild(m_root.get(), object,
                                    object->ParameterName + QLatin1Char(':') + object->UserText);
        // Formula objects start as Loaded, and every other object and each sub-entry added starts
        // as not Loaded.
        object->Loaded = object->DataType == TElement::DataTypeFormula;
        for (int j = 0; j < object->SubCount(); ++j) {
            TSub* sub = object->GetSub(j);
            if (!IsTreeSubIndex(sub->SubIndex) || sub->Hidden)
                continue;
            addChild(objectNode, sub, sub->ParameterName);
            sub->Loaded = false;
        }
    }
    endResetModel();
}

// An invalid index, or one made by another model, gives null, and each accessor below turns that
// into its empty result (-1, nullptr or an empty string).
TDictionaryTree::Node* TDictionaryTree::nodeOf(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<Node*>(index.internalPointer());
}

// A null node gives an invalid index. The const_cast is needed because createIndex stores a
// non-const pointer.
QModelIndex TDictionaryTree::indexOf(const Node* node, int column) const
{
    if (!node)
        return {};
    return createIndex(node->Row, column, const_cast<Node*>(node));
}

QModelIndex TDictionaryTree::Root() const
{
    return indexOf(m_root.get());
}

// Counts ancestors: 0 for the root, 1 for an object, 2 for a sub-entry.
int TDictionaryTree::Level(const QModelIndex& node) const
{
    const Node* n = nodeOf(node);
    if (!n)
        return -1;
    int level = 0;
    for (const Node* p = n->Parent; p; p = p->Parent)
        ++level;
    return level;
}

TElement* TDictionaryTree::Element(const QModelIndex& node) const
{
    const Node* n = nodeOf(node);
    return n ? n->Element : nullptr;
}

int TDictionaryTree::Icon(const QModelIndex& node) const
{
    const Node* n = nodeOf(node);
    return n ? n->Icon : -1;
}

// Nothing is emitted when the icon is already set, and only IconRole is announced otherwise.
void TDictionaryTree::SetIcon(const QModelIndex& node, int icon)
{
    Node* n = nodeOf(node);
    if (!n || n->Icon == icon)
        return;
    n->Icon = icon;
    const QModelIndex i = indexOf(n);
    emit dataChanged(i, i, {IconRole});
}

// The range runs from the node's first to its last column, so both name and value are redrawn.
void TDictionaryTree::RepaintNode(const QModelIndex& node)
{
    if (!nodeOf(node))
        return;
    const QModelIndex first = node.siblingAtColumn(0);
    emit dataChanged(first, first.siblingAtColumn(columnCount(first.parent()) - 1));
}

QString TDictionaryTree::Text(const QModelIndex& node) const
{
    const Node* n = nodeOf(node);
    return n ? n->Text : QString();
}

void TDictionaryTree::SetText(const QModelIndex& node, const QString& text)
{
    Node* n = nodeOf(node);
    if (!n)
        return;
    setNodeText(n, text);
    const QModelIndex i = indexOf(n);
    emit dataChanged(i, i, {Qt::DisplayRole});
}

// A null entry, or one with no node (skipped or hidden at build), gives an invalid index through
// indexOf(nullptr).
QModelIndex TDictionaryTree::FindElementNode(const TElement* element) const
{
    if (!element)
        return {};
    return indexOf(m_byElement.value(element, nullptr));
}

// For column 0 the node keeps one persistent index and returns it on every later call. Other
// columns and foreign indexes get a new one each time.
QPersistentModelIndex TDictionaryTree::PersistentIndex(const QModelIndex& node) const
{
    Node* n = nodeOf(node);
    if (!n || node.column() != 0)
        return QPersistentModelIndex(node);
    if (!n->Persistent.isValid())
        n->Persistent = QPersistentModelIndex(node);
    return n->Persistent;
}

// Only the root's direct children are returned; sub-entries are not included.
QList<QModelIndex> TDictionaryTree::ObjectNodes() const
{
    QList<QModelIndex> nodes;
    for (const auto& child : m_root->Children)
        nodes << indexOf(child.get());
    return nodes;
}

// Objects and sub-entries are returned in the order addChild made them, without the root.
QList<QModelIndex> TDictionaryTree::AllNodes() const
{
    QList<QModelIndex> nodes;
    nodes.reserve(qsizetype(m_order.size()));
    for (const Node* n : m_order)
        nodes << indexOf(n);
    return nodes;
}

void TDictionaryTree::ForEachNode(const std::function<void(const QModelIndex&)>& visit) const
{
    // A walk of every node (a check of every value) waits on memory for each node, then for its
    // entry, then for the entry's value text (and for a node that had a journal line, its object
    // text kept, whose count the next line takes), one after the other: those of the nodes a few
    // steps ahead are asked for meanwhile.
    const size_t count = m_order.size();
    for (size_t i = 0; i < count; ++i) {
        // Node k is fetched at step k-8, its entry at k-4 (by then its pointer is likely cached),
        // and its value text and kept object text at k-2, before visit reaches it at step k.
        if (i + 8 < count)
            __builtin_prefetch(m_order[i + 8]);
        if (i + 4 < count)
            __builtin_prefetch(m_order[i + 4]->Element);
        if (i + 2 < count) {
            const Node* ahead = m_order[i + 2];
            if (const TElement* e = ahead->Element)
                __builtin_prefetch(e->ParameterValue.constData());
            if (!ahead->Object.isNull())
                __builtin_prefetch(ahead->Object.data_ptr().d_ptr());
        }
        visit(indexOf(m_order[i]));
    }
}

QString TDictionaryTree::ObjectText(const QModelIndex& node) const
{
    const Node* n = nodeOf(node);
    if (!n)
        return QString();
    // A sub-entry's text kept is given before its object is looked at.
    if (!n->Object.isNull())
        return n->Object;
    if (!n->Parent || !n->Parent->Parent)
        return n->Text;
    // Made in one piece.
    const QStringView parts[] = {n->Parent->Text, u" \\ ", n->Text};
    QString text(parts[0].size() + parts[1].size() + parts[2].size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const QStringView part : parts)
        out = std::copy(part.begin(), part.end(), out);
    // Kept so that later calls, such as one for each journal line about this node, do not build
    // the text again.
    n->Object = text;
    return text;
}

// Children's kept texts are cleared too, because each of them begins with this node's text.
void TDictionaryTree::setNodeText(Node* node, const QString& text)
{
    node->Text = text;
    node->Object = QString();
    for (const auto& child : node->Children)
        child->Object = QString();
}

// The object rows form one range under the root, and each object's sub-entry rows form another
// range, because a dataChanged range must share one parent.
void TDictionaryTree::Repaint()
{
    if (m_root->Children.empty())
        return;
    emit dataChanged(index(0, 0, Root()), index(rowCount(Root()) - 1, ColumnValue, Root()));
    for (const auto& object : m_root->Children)
        if (!object->Children.empty())
            emit dataChanged(indexOf(object->Children.front().get()),
                             indexOf(object->Children.back().get(), ColumnValue));
}

// The invisible top level has exactly one row, the root, and columns run from 0 to ColumnValue.
QModelIndex TDictionaryTree::index(int row, int column, const QModelIndex& parent) const
{
    if (column < 0 || column > ColumnValue || row < 0)
        return {};
    if (!parent.isValid())
        return row == 0 ? indexOf(m_root.get(), column) : QModelIndex();
    const Node* p = nodeOf(parent);
    if (!p || row >= int(p->Children.size()))
        return {};
    return indexOf(p->Children[size_t(row)].get(), column);
}

QModelIndex TDictionaryTree::parent(const QModelIndex& child) const
{
    const Node* n = nodeOf(child);
    return n ? indexOf(n->Parent) : QModelIndex();
}

// Only column 0 has children, so views expand through the name column.
int TDictionaryTree::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return 1;
    if (parent.column() != 0)
        return 0;
    const Node* p = nodeOf(parent);
    return p ? int(p->Children.size()) : 0;
}

int TDictionaryTree::columnCount(const QModelIndex&) const
{
    return 2;
}

QVariant TDictionaryTree::data(const QModelIndex& index, int role) const
{
    const Node* n = nodeOf(index);
    if (!n)
        return {};
    if (role == IconRole)
        return n->Icon;
    // The editor receives UserText alone, without the "ParameterName:" prefix that the shown text
    // carries.
    if (role == Qt::EditRole && index.column() == ColumnName)
        return n->Element ? n->Element->UserText : QString();
    // The tree's hints show an entry's text whole, also where its column cuts it short, and
    // as it is where it looks like markup.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    QString text;
    if (index.column() == ColumnName) {
        text = n->Text;
    } else {
        const TElement* e = n->Element;
        // The root, and containers such as arrays or records, show an empty value.
        if (!e || e->IsContainer())
            return QString();
        text = e->DisplayValue(e->ParameterValue);
    }
    return role == Qt::ToolTipRole ? PlainHint(text) : text;
}

QVariant TDictionaryTree::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    if (section == ColumnName)
        return QStringLiteral("Параметр");
    if (section == ColumnValue)
        return QStringLiteral("Значение");
    return {};
}

// Only the name column of a node with an entry is editable, so the root cannot be renamed.
Qt::ItemFlags TDictionaryTree::flags(const QModelIndex& index) const
{
    const Node* n = nodeOf(index);
    if (!n)
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (n->Element && index.column() == ColumnName)
        f |= Qt::ItemIsEditable;
    return f;
}

bool TDictionaryTree::setData(const QModelIndex& index, const QVariant& value, int role)
{
    Node* n = nodeOf(index);
    if (!n || !n->Element || role != Qt::EditRole || index.column() != ColumnName)
        return false;
    // An editor closed without a change changes nothing.
    if (value.toString() == n->Element->UserText)
        return true;
    // The node's text is rebuilt as "ParameterName:UserText", and the kept object texts that began
    // with the old text are cleared. UserTextEdited follows dataChanged, so listeners see the new
    // text already shown.
    n->Element->UserText = value.toString();
    setNodeText(n, n->Element->ParameterName + QLatin1Char(':') + n->Element->UserText);
    const QModelIndex i = indexOf(n);
    emit dataChanged(i, i, {Qt::DisplayRole, Qt::EditRole});
    emit UserTextEdited(i);
    return true;
}

} // namespace nodiconf
