#pragma once

#include <QAbstractItemModel>
#include <QHash>
#include <QList>
#include <QPersistentModelIndex>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TDictionary;
class TElement;

namespace nodiconf {

// The parameter tree of the configurator as a model without a window: one root node for the data
// sheet, under it one node per object the user works with (index 0x2000 to 0x5FFF, not hidden),
// in data-sheet order, and under each object node one node per sub-entry (sub-index neither 0
// nor 255, not hidden). Every node has an icon (-1 none, 0 value in error, 1 value valid), the
// text of its first column and the data-sheet entry it shows (none for the root; not owned).
//
// The entries belong to the data sheet the tree was built from; the tree must be rebuilt or
// cleared before that data sheet changes its objects.
class TDictionaryTree : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum Column
    {
        ColumnName = 0,
        ColumnValue = 1,
    };
    enum Role
    {
        // The node's icon number (int).
        IconRole = Qt::UserRole + 1,
    };

    explicit TDictionaryTree(QObject* parent = nullptr);
    ~TDictionaryTree() override;

    // The objects and sub-entries that appear in the tree.
    static bool IsTreeObjectIndex(quint16 index) { return index > 0x1FFF && index <= 0x5FFF; }
    static bool IsTreeSubIndex(quint8 subIndex) { return subIndex != 0 && subIndex != 255; }

    // Rebuilds the tree from the data sheet. Marks every formula object as to be compiled and
    // clears the mark of every sub-entry shown, as the checks that follow expect.
    void Build(TDictionary& dictionary, const QString& rootText);
    // Only the root node, with that text.
    void Clear(const QString& rootText = QString());

    QModelIndex Root() const;
    // 0 for the root, 1 for an object node, 2 for a sub-entry node; -1 for no node.
    int Level(const QModelIndex& node) const;
    TElement* Element(const QModelIndex& node) const;
    int Icon(const QModelIndex& node) const;
    void SetIcon(const QModelIndex& node, int icon);
    // The views show the node's row again (its value text changed).
    void RepaintNode(const QModelIndex& node);
    QString Text(const QModelIndex& node) const;
    void SetText(const QModelIndex& node, const QString& text);
    // The node of an entry, or an invalid index when the entry has none.
    QModelIndex FindElementNode(const TElement* element) const;
    // A persistent index of the node, made once per node of the first column and kept with it
    // until the tree is rebuilt: a journal line per value in error takes a copy, where a new
    // persistent index would each time look the node up in the model's table of them, which
    // for tens of thousands of lines costs more than the rest of the line.
    QPersistentModelIndex PersistentIndex(const QModelIndex& node) const;
    // The object nodes in tree order.
    QList<QModelIndex> ObjectNodes() const;
    // Every node below the root, depth first (each object followed by its sub-entries).
    QList<QModelIndex> AllNodes() const;
    // Gives every node of AllNodes in its order without making the list, which for a check of
    // every value would be megabytes written and read again.
    void ForEachNode(const std::function<void(const QModelIndex&)>& visit) const;
    // The journal's object text of a node: its text, for a sub-entry the object's text, " \ "
    // and the sub-entry's.
    QString ObjectText(const QModelIndex& node) const;
    // Tells the views that values and icons may have changed everywhere.
    void Repaint();

    // QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // The name column of an object or sub-entry is edited as its entry's user text: the editor
    // opens with the user text alone, and the node then shows the parameter's name, a colon and
    // the new text. The root is not edited.
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    // An entry's user text was changed through the tree.
    void UserTextEdited(const QModelIndex& node);

private:
    struct Node
    {
        // What a check of every value reads of each node first, in one line of memory.
        TElement* Element = nullptr;
        Node* Parent = nullptr;
        int Row = 0;
        int Icon = -1;
        // Made by PersistentIndex when first asked for.
        QPersistentModelIndex Persistent;
        QString Text;
        std::vector<std::unique_ptr<Node>> Children;
        // A sub-entry's journal object text, made when first asked for and kept until its text
        // or its object's changes: a check logs a line for each value in error, every time.
        mutable QString Object;
    };

    Node* nodeOf(const QModelIndex& index) const;
    QModelIndex indexOf(const Node* node, int column = 0) const;
    Node* addChild(Node* parent, TElement* element, const QString& text);
    // The node's text changed: the object texts made of it are made again when next asked for.
    static void setNodeText(Node* node, const QString& text);

    std::unique_ptr<Node> m_root;
    QHash<const TElement*, Node*> m_byElement;
    // Every node below the root, depth first.
    std::vector<Node*> m_order;
};

} // namespace nodiconf
