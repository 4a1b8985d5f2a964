#pragma once

// The two views of a structure window over the model, without copies of it: the tree of the
// network, its controllers and the bus units that carry nodes (one record per tree node: its
// caption, its class filter and the container it stands for), and the node list of one
// container, whose rows only point at the container's nodes and ask them for every text and
// picture when drawn.

#include <QAbstractItemModel>
#include <QAbstractTableModel>
#include <QString>

#include <memory>
#include <vector>

class ImageList;

namespace nodiplan {

class TAddrNode;
class TAddrNodeContainer;
class TNetwork;
class TNodesClasses;

// One node of the structure tree.
struct TTreeRecord
{
    QString Caption;
    // Empty, "TDetector" or "TIOUnit": only children of exactly that class are listed.
    QString Filter;
    // Not owned; none once the container has been destroyed.
    TAddrNodeContainer* Container = nullptr;
    TTreeRecord* Parent = nullptr;
    int Row = 0;
    std::vector<std::unique_ptr<TTreeRecord>> Children;
};

class TStructureTreeModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    explicit TStructureTreeModel(QObject* parent = nullptr);
    ~TStructureTreeModel() override;

    // The tree anew: the network, each controller, and under each controller the bus units whose
    // catalogue type allows children, each with its detectors and input/output units.
    void Build(TNetwork& network, const TNodesClasses& classes);

    TTreeRecord* Record(const QModelIndex& index) const;
    QModelIndex IndexOf(const TTreeRecord* record) const;
    // Tree nodes counted in tree order from the root (0); invalid beyond the last.
    QModelIndex IndexAt(int absolute) const;
    int AbsoluteIndex(const QModelIndex& index) const;
    int RecordCount() const { return int(m_order.size()); }
    // The first tree node, in tree order, whose container the node owns; invalid when none.
    QModelIndex IndexOfOwner(const TAddrNode* node) const;
    void SetCaption(const QModelIndex& index, const QString& caption);
    // The container is gone: the tree nodes that stand for it stand for nothing.
    void ForgetContainer(const TAddrNodeContainer* container);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    TTreeRecord* add(TTreeRecord* parent, const QString& caption, const QString& filter,
                     TAddrNodeContainer* container);

    std::unique_ptr<TTreeRecord> m_root;
    // Every record in tree order.
    std::vector<TTreeRecord*> m_order;
};

class TNodeListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // The tile's detail lines (a string list: columns 0 to 2, and 3 for a node with zones).
    static constexpr int TileLinesRole = Qt::UserRole + 1;

    explicit TNodeListModel(QObject* parent = nullptr);

    // The pictures of column 0: the icon library's 32x32 and 16x16 lists (not owned).
    void SetImages(const ImageList* large, const ImageList* small);
    // Large pictures for the icon and tile views, small ones for the list and the table.
    void SetLargeImages(bool large);
    // Tile texts: columns 1 and 3 carry their labels.
    void SetTileTexts(bool tile);

    // One row per child of the container, in order, whose own class is the filter's (all with
    // an empty filter); no container: no rows.
    void Fill(TAddrNodeContainer* container, const QString& filter);
    TAddrNode* Node(int row) const;
    int RowOf(const TAddrNode* node) const;
    // The node is gone: its row goes.
    void ForgetNode(const TAddrNode* node);
    void Clear();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // A drag of list items carries this format only: the nodes themselves travel in the drag
    // manager's set.
    static QString MimeType() { return QStringLiteral("application/x-nodiplan-nodes"); }
    QStringList mimeTypes() const override { return {MimeType()}; }
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    // In-place editing hands the typed text on; the name itself is changed by the window's
    // rename command.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

signals:
    void captionEdited(TAddrNode* node, const QString& text);

private:
    std::vector<TAddrNode*> m_nodes;
    const ImageList* m_large = nullptr;
    const ImageList* m_small = nullptr;
    bool m_largeImages = true;
    bool m_tile = false;
};

} // namespace nodiplan
