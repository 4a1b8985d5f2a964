// The model, headers and delegate through which the view shows a typed-cell grid.
#include "TMultiGridModel.h"

#include "PlainHint.h"
#include "TMultiGrid.h"

#include <QPainter>

// The grid is the model's parent, so the model is deleted with it.
TMultiGridModel::TMultiGridModel(TMultiGrid* grid) : QAbstractTableModel(grid), m_grid(grid) {}

int TMultiGridModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: any valid parent has no rows.
    return parent.isValid() ? 0 : m_rows;
}

int TMultiGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_cols;
}

Qt::ItemFlags TMultiGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Cells are never editable through the model, so the view never opens delegate editors; only
    // the grid's own editors are used.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QVariant TMultiGridModel::data(const QModelIndex& index, int role) const
{
    // Model indexes skip the fixed rows and columns. With one fixed row and one fixed column,
    // index (0, 0) is cell (1, 1).
    const TMultiCell* cell =
        m_grid->GetCells(index.column() + m_grid->FixedCols(), index.row() + m_grid->m_fixedRows);
    if (!cell)
        return {};
    const int col = cell->Col();
    const int row = cell->Row();
    switch (role) {
    case Qt::DisplayRole:
        return cell->DisplayText();
    case Qt::EditRole:
        return cell->Text();
    case Qt::BackgroundRole:
    case Qt::ForegroundRole: {
        const QPalette& pal = m_grid->palette();
        // The current cell keeps its own colours even inside a selected row, and so does every
        // cell when HideSelection is set.
        const bool plain = m_grid->m_hideSelection ||
                           (col == m_grid->m_col && row == m_grid->m_row) ||
                           !m_grid->IsSelected(col, row);
        if (role == Qt::BackgroundRole)
            return plain ? cell->BackColor() : pal.color(QPalette::Highlight);
        // A disabled cell's text is greyed whether or not it is selected.
        if (!cell->Enabled())
            return pal.color(QPalette::Disabled, QPalette::Text);
        return plain ? cell->FontColor() : pal.color(QPalette::HighlightedText);
    }
    case Qt::TextAlignmentRole: {
        const Qt::Alignment h = cell->AlignmentH() == mahLeft     ? Qt::AlignLeft
                                : cell->AlignmentH() == mahCenter ? Qt::AlignHCenter
                                                                  : Qt::AlignRight;
        const Qt::Alignment v = cell->AlignmentV() == mavTop      ? Qt::AlignTop
                                : cell->AlignmentV() == mavCenter ? Qt::AlignVCenter
                                                                  : Qt::AlignBottom;
        return QVariant::fromValue(h | v);
    }
    case Qt::CheckStateRole:
        // Only check cells have a check state.
        if (cell->CellType() == mctCheck)
            return cell->Checked() ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::ToolTipRole:
        // Tool tips show the cell's text through PlainHint, and only when ToolTips is on.
        return m_grid->m_toolTips ? QVariant(PlainHint(cell->Text())) : QVariant();
    default:
        return {};
    }
}

// ---------------------------------------------------------------------------------------------

TMultiGridHeader::TMultiGridHeader(Qt::Orientation orientation, TMultiGrid* grid)
    : QHeaderView(orientation, grid), m_grid(grid)
{
    setSectionsClickable(false);
    setHighlightSections(false);
}

QSize TMultiGridHeader::sizeHint() const
{
    // Summing the fixed sizes is enough; the view asks this often and the base class would look
    // at many sections.
    int total = 0;
    if (orientation() == Qt::Horizontal) {
        for (int r = 0; r < m_grid->m_fixedRows; ++r)
            total += m_grid->RowHeights(r) + 1;
        return {0, total};
    }
    for (int c = 0; c < m_grid->m_fixedCols; ++c)
        total += m_grid->ColWidths(c) + 1;
    return {total, 0};
}

// One section holds every fixed cell of its column (or row), stacked. Each cell is one pixel short
// so that its right and bottom lines fit; for example, two fixed rows of 24 start at 0 and 25.
void TMultiGridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    const QColor line = palette().color(QPalette::Dark);
    if (orientation() == Qt::Horizontal) {
        const int col = logicalIndex + m_grid->m_fixedCols;
        int y = rect.top();
        for (int r = 0; r < m_grid->m_fixedRows; ++r) {
            const int h = m_grid->RowHeights(r);
            const QRect cellRect(rect.left(), y, rect.width() - 1, h);
            m_grid->paintCell(painter, cellRect, col, r);
            painter->setPen(line);
            painter->drawLine(cellRect.topRight() + QPoint(1, 0),
                              cellRect.bottomRight() + QPoint(1, 1));
            painter->drawLine(cellRect.bottomLeft() + QPoint(0, 1),
                              cellRect.bottomRight() + QPoint(1, 1));
            y += h + 1;
        }
        return;
    }
    const int row = logicalIndex + m_grid->m_fixedRows;
    int x = rect.left();
    for (int c = 0; c < m_grid->m_fixedCols; ++c) {
        const int w = m_grid->ColWidths(c);
        const QRect cellRect(x, rect.top(), w, rect.height() - 1);
        m_grid->paintCell(painter, cellRect, c, row);
        painter->setPen(line);
        painter->drawLine(cellRect.topRight() + QPoint(1, 0),
                          cellRect.bottomRight() + QPoint(1, 1));
        painter->drawLine(cellRect.bottomLeft() + QPoint(0, 1),
                          cellRect.bottomRight() + QPoint(1, 1));
        x += w + 1;
    }
}

// ---------------------------------------------------------------------------------------------

TMultiGridDelegate::TMultiGridDelegate(TMultiGrid* grid) : QStyledItemDelegate(grid), m_grid(grid)
{
}

void TMultiGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const
{
    // Paints through the grid's paintCell with the fixed offsets added back. The option's state is
    // not used, so selection colours come only from paintCell.
    m_grid->paintCell(painter, option.rect, index.column() + m_grid->FixedCols(),
                      index.row() + m_grid->FixedRows());
}
