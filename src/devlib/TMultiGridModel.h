#pragma once

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QStyledItemDelegate>

class TMultiGrid;

// The model the grid's view reads its non-fixed cells from; fixed rows and columns are painted
// by the grid's headers. Rows and columns count from the first non-fixed one.
class TMultiGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TMultiGridModel(TMultiGrid* grid);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    friend class TMultiGrid;
    TMultiGrid* m_grid;
    int m_rows = 0;
    int m_cols = 0;
};

// The header of a grid that draws its fixed rows (horizontal) or fixed columns (vertical).
class TMultiGridHeader : public QHeaderView
{
    Q_OBJECT
public:
    TMultiGridHeader(Qt::Orientation orientation, TMultiGrid* grid);
    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    TMultiGrid* m_grid;
};

class TMultiGridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit TMultiGridDelegate(TMultiGrid* grid);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    TMultiGrid* m_grid;
};
