// The typed-cell grid: its counts, cells, painting and events.
#include "TMultiGrid.h"

#include "TMultiGridEditors.h"

#include "Clock.h"
#include "NumberText.h"
#include "Winspinedit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTimeEdit>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStyleOptionProgressBar>
#include <QTimer>
#include <QToolTip>
#include <limits>
#include <utility>

using namespace MultiGridEditors;

namespace {

constexpr qint64 syncInterval = 100; // ms

} // namespace

// ---------------------------------------------------------------------------------------------

TMultiGrid::TMultiGrid(QWidget* parent) : QTableView(parent)
{
    // Colours are taken from the application palette rather than the widget's, so a new grid
    // starts with the platform's base, button and text colours until a Set call replaces them.
    const QPalette pal = QApplication::palette();
    m_backColor = pal.color(QPalette::Base);
    m_fixedColor = pal.color(QPalette::Button);
    m_defaultFontColor = pal.color(QPalette::Text).rgba();

    m_model = new TMultiGridModel(this);
    // The single-shot timer carries the deferred sync: scheduleSync starts it and syncModel stops
    // it, so at most one sync is pending at a time.
    m_syncTimer = new QTimer(this);
    m_syncTimer->setSingleShot(true);
    connect(m_syncTimer, &QTimer::timeout, this, [this] { syncModel(); });
    // The horizontal header holds the fixed rows and the vertical header the fixed columns;
    // updateHeaders hides each one while it has no fixed cells to show.
    m_hHeader = new TMultiGridHeader(Qt::Horizontal, this);
    m_vHeader = new TMultiGridHeader(Qt::Vertical, this);
    setHorizontalHeader(m_hHeader);
    setVerticalHeader(m_vHeader);
    setModel(m_model);
    setItemDelegate(new TMultiGridDelegate(this));
    // The grid moves the current cell and opens its editors itself (selectCell, openEditor), so
    // the view's own selection and edit triggers are turned off.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    m_hHeader->setDefaultSectionSize(m_defaultColWidth);
    // A minimum size of zero lets SetColWidths or SetRowHeights shrink a section to nothing, since
    // both accept any width or height from 0 up.
    m_hHeader->setMinimumSectionSize(0);
    m_hHeader->setSectionResizeMode(QHeaderView::Interactive);
    m_vHeader->setDefaultSectionSize(m_defaultRowHeight);
    m_vHeader->setMinimumSectionSize(0);
    // Columns can be dragged to a new width; rows keep the heights the grid sets.
    m_vHeader->setSectionResizeMode(QHeaderView::Fixed);
    // Beyond the last row or column the headers show the grid's own background.
    for (QHeaderView* header :
         {static_cast<QHeaderView*>(m_hHeader), static_cast<QHeaderView*>(m_vHeader)}) {
        QPalette headerPalette = header->palette();
        headerPalette.setColor(QPalette::Window, pal.color(QPalette::Base));
        headerPalette.setColor(QPalette::Button, pal.color(QPalette::Base));
        header->setPalette(headerPalette);
    }
    // Presses, releases and moves over the header viewports pass through eventFilter to
    // raiseMouse, so clicks on fixed cells are reported with grid coordinates just like clicks in
    // the viewport.
    m_hHeader->viewport()->installEventFilter(this);
    m_vHeader->viewport()->installEventFilter(this);
    // m_corner keeps the last direct button child found; eventFilter paints the fixed cells on it
    // and turns its mouse events into grid events.
    for (auto* b : findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly)) {
        // The corner over both headers shows the fixed cells that both share.
        m_corner = b;
        b->installEventFilter(this);
    }
    // Mouse tracking lets moves with no button held reach mouseMoveEvent, so OnMouseMove fires
    // while the pointer only hovers.
    viewport()->setMouseTracking(true);

    createEditors();

    // Focus is followed application-wide because it can pass to an editor rather than the grid
    // itself; focusChanged turns the transitions into OnEnter and OnExit.
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget* old, QWidget* now) { focusChanged(old, now); });
    // Editors sit over their cell, so a resize of any column or row has to move them.
    connect(m_hHeader, &QHeaderView::sectionResized, this, [this] { placeEditors(); });
    connect(m_vHeader, &QHeaderView::sectionResized, this, [this] { placeEditors(); });

    SetColCount(3);
    SetRowCount(3);
    // Growing the row count only schedules a sync, so the view is brought level with the 3 by 3
    // grid here rather than on the timer.
    syncModel();
}

TMultiGrid::~TMultiGrid()
{
    // The editors go before the cells, so nothing they report reaches a cell that is gone.
    disconnect(qApp, nullptr, this, nullptr);
    m_ending = true;
    delete m_spin;
    delete m_edit;
    delete m_picker;
    m_spin = nullptr;
    m_edit = nullptr;
    m_picker = nullptr;
}

TMultiGridModel* TMultiGrid::gridModel() const
{
    // Syncing first lets a caller outside the grid see model counts that match the grid's counts
    // even while a deferred sync is still pending.
    syncModel();
    return m_model;
}

TMultiCell* TMultiGrid::GetCells(int col, int row) const
{
    // Any coordinate outside the grid gives null, while fixed cells are returned like others;
    // SetCells and MDrawCell rely on that null to do nothing.
    if (col < 0 || row < 0 || col >= ColCount() || row >= m_rowCount)
        return nullptr;
    // The const_cast lets const members such as paintCell reach a cell through this getter.
    return const_cast<TMultiCell*>(&m_columns[size_t(col)]->m_cells[size_t(row)]);
}

void TMultiGrid::SetCells(int col, int row, const TMultiCell& cell)
{
    if (TMultiCell* target = GetCells(col, row))
        target->Assign(cell);
}

TMultiColumn* TMultiGrid::GetColumn(int col) const
{
    if (col < 0 || col >= ColCount())
        return nullptr;
    return m_columns[size_t(col)].get();
}

void TMultiGrid::SetColumn(int col, const TMultiColumn& column)
{
    if (TMultiColumn* target = GetColumn(col))
        target->Assign(column);
}

void TMultiGrid::SetColCount(int n)
{
    // The count is clamped to at least one, and an unchanged count does nothing, not even emit
    // OnColCountChange.
    n = std::max(n, 1);
    if (n == ColCount())
        return;
    // When the current column is about to go, its editor is hidden before the column holding its
    // cell is destroyed.
    if (n < ColCount() && m_col >= n)
        HideControls();
    while (ColCount() < n)
        m_columns.push_back(std::make_unique<TMultiColumn>(this, ColCount(), m_rowCount));
    while (ColCount() > n)
        m_columns.pop_back();
    // At least one column stays unfixed: with 3 columns and 3 fixed, SetColCount(3) never gets
    // here, but SetColCount(2) leaves 1 fixed, and the changed split forces a model reset.
    if (m_fixedCols >= n) {
        m_fixedCols = n - 1;
        m_resetPending = true;
    }
    // m_fixedColWidths always has one entry per fixed column; entries added here start at the
    // default width.
    m_fixedColWidths.resize(size_t(m_fixedCols), m_defaultColWidth);
    if (m_col >= n)
        m_col = n - 1;
    // Column changes reach the view at once, unlike added rows, which may wait for the timer.
    syncModel();
    emit OnColCountChange();
    viewport()->update();
}

void TMultiGrid::SetRowCount(int n)
{
    n = std::max(n, 1);
    if (n == m_rowCount)
        return;
    if (n < m_rowCount && m_row >= n)
        HideControls();
    const int oldCount = m_rowCount;
    // Each column resizes its own cell list, keeping all columns at n cells.
    for (auto& column : m_columns)
        column->resizeCells(n);
    m_rowCount = n;
    if (m_fixedRows >= n) {
        m_fixedRows = n - 1;
        m_resetPending = true;
    }
    // As with columns, the fixed heights shrink or grow to match the fixed row count.
    m_fixedRowHeights.resize(size_t(m_fixedRows), m_defaultRowHeight);
    if (m_row >= n)
        m_row = n - 1;
    // Rows that are gone leave the view at once; new ones may wait for the next update.
    if (n < oldCount)
        syncModel();
    else
        scheduleSync();
    emit OnRowCountChange();
    // Rows added or removed below the visible ones (a journal growing at its end) need no
    // repaint of what is shown.
    const int firstChanged = std::min(n, oldCount) - m_fixedRows;
    if (firstChanged < 0 ||
        (firstChanged < m_model->m_rows &&
         m_vHeader->sectionViewportPosition(firstChanged) <= viewport()->height()))
        viewport()->update();
}

bool TMultiGrid::SetFixedCols(int n)
{
    // Refused when no unfixed column would be left; asking for the current count counts as success
    // with no change.
    if (n < 0 || n >= ColCount())
        return false;
    if (n == m_fixedCols)
        return true;
    HideControls();
    m_fixedCols = n;
    m_fixedColWidths.resize(size_t(n), m_defaultColWidth);
    // The current cell cannot be fixed, so it is pushed to the first scrollable column when
    // needed.
    m_col = std::max(m_col, n);
    // Every view index now maps to another grid column, so the next sync resets the model rather
    // than inserting or removing at the end.
    m_resetPending = true;
    syncModel();
    return true;
}

bool TMultiGrid::SetFixedRows(int n)
{
    if (n < 0 || n >= m_rowCount)
        return false;
    if (n == m_fixedRows)
        return true;
    HideControls();
    m_fixedRows = n;
    m_fixedRowHeights.resize(size_t(n), m_defaultRowHeight);
    // As in SetFixedCols, the current row moves out of the fixed area, and the changed mapping
    // forces a model reset.
    m_row = std::max(m_row, n);
    m_resetPending = true;
    syncModel();
    return true;
}

void TMultiGrid::SetDefaultColWidth(int w)
{
    m_defaultColWidth = w;
    // Every column width, fixed and scrollable, becomes w, so widths set one by one are lost; the
    // loop resizes each view section explicitly.
    std::fill(m_fixedColWidths.begin(), m_fixedColWidths.end(), w);
    m_hHeader->setDefaultSectionSize(w);
    for (int i = 0; i < m_hHeader->count(); ++i)
        m_hHeader->resizeSection(i, w);
    updateHeaders();
}

void TMultiGrid::SetDefaultRowHeight(int h)
{
    m_defaultRowHeight = h;
    // Unlike SetDefaultColWidth, this resizes no existing view row explicitly; it only sets the
    // fixed heights and the header's default.
    std::fill(m_fixedRowHeights.begin(), m_fixedRowHeights.end(), h);
    m_vHeader->setDefaultSectionSize(h);
    updateHeaders();
}

int TMultiGrid::ColWidths(int col) const
{
    if (col < 0 || col >= ColCount())
        return 0;
    // Fixed columns are not view columns, so their widths live in the grid itself. Other columns
    // are header sections offset by m_fixedCols: with 2 fixed columns, column 5 is section 3.
    if (col < m_fixedCols)
        return m_fixedColWidths[size_t(col)];
    // A sync first makes sure the section for a newly added column exists.
    syncModel();
    return m_hHeader->sectionSize(col - m_fixedCols);
}

void TMultiGrid::SetColWidths(int col, int w)
{
    // A negative width or a column outside the grid is ignored.
    if (col < 0 || col >= ColCount() || w < 0)
        return;
    if (col < m_fixedCols) {
        m_fixedColWidths[size_t(col)] = w;
        updateHeaders();
        return;
    }
    syncModel();
    m_hHeader->resizeSection(col - m_fixedCols, w);
}

int TMultiGrid::RowHeights(int row) const
{
    if (row < 0 || row >= m_rowCount)
        return 0;
    if (row < m_fixedRows)
        return m_fixedRowHeights[size_t(row)];
    // As in ColWidths, rows beyond the fixed ones are read from the vertical header after a sync,
    // at section row - m_fixedRows.
    syncModel();
    return m_vHeader->sectionSize(row - m_fixedRows);
}

void TMultiGrid::SetRowHeights(int row, int h)
{
    if (row < 0 || row >= m_rowCount || h < 0)
        return;
    if (row < m_fixedRows) {
        m_fixedRowHeights[size_t(row)] = h;
        updateHeaders();
        return;
    }
    syncModel();
    m_vHeader->resizeSection(row - m_fixedRows, h);
}

void TMultiGrid::SetBackColor(const QColor& c)
{
    m_backColor = c;
    // Every cell's own background is overwritten, so colours set cell by cell before are lost.
    // Fixed cells paint with m_fixedColor, so for them only the header repaint matters.
    for (auto& column : m_columns)
        for (TMultiCell& cell : column->m_cells)
            cell.m_backColor = c.rgba();
    viewport()->update();
    updateHeaders();
}

void TMultiGrid::SetFixedColor(const QColor& c)
{
    m_fixedColor = c;
    updateHeaders();
}

void TMultiGrid::SetAlignmentH(TAlignmentH a)
{
    m_alignH = a;
    // Like SetBackColor, the grid-wide alignment is copied into every cell, replacing any
    // alignment set on a single cell.
    for (auto& column : m_columns)
        for (TMultiCell& cell : column->m_cells)
            cell.m_alignH = a;
    viewport()->update();
    updateHeaders();
}

void TMultiGrid::SetAlignmentV(TAlignmentV a)
{
    m_alignV = a;
    for (auto& column : m_columns)
        for (TMultiCell& cell : column->m_cells)
            cell.m_alignV = a;
    viewport()->update();
    updateHeaders();
}

void TMultiGrid::SetIndentH(int v)
{
    // Each cell stores its indent as a quint8, so values outside 0..255 are dropped rather than
    // cut down.
    if (v < 0 || v > 255)
        return;
    m_indentH = v;
    for (auto& column : m_columns)
        for (TMultiCell& cell : column->m_cells)
            cell.m_indentH = quint8(v);
    viewport()->update();
    updateHeaders();
}

void TMultiGrid::SetIndentV(int v)
{
    if (v < 0 || v > 255)
        return;
    m_indentV = v;
    for (auto& column : m_columns)
        for (TMultiCell& cell : column->m_cells)
            cell.m_indentV = quint8(v);
    viewport()->update();
    updateHeaders();
}

void TMultiGrid::SetTag(int t)
{
    // OnTagChange is emitted even when the tag is unchanged.
    m_tag = t;
    emit OnTagChange(t);
}

void TMultiGrid::SetHideSelection(bool on)
{
    m_hideSelection = on;
    viewport()->update();
}

void TMultiGrid::SetHideFocus(bool on)
{
    m_hideFocus = on;
    viewport()->update();
}

void TMultiGrid::SetReadOnly(bool r)
{
    m_readOnly = r;
    // The flag goes to every cell, and any open editor is hidden whether the grid turns read-only
    // or editable again.
    for (auto& column : m_columns)
        for (TMultiCell& cell : column->m_cells)
            cell.m_readOnly = r;
    HideControls();
    viewport()->update();
}

void TMultiGrid::SetRowSelect(bool on)
{
    m_rowSelect = on;
    viewport()->update();
}

bool TMultiGrid::IsSelected(int col, int row) const
{
    // Only the current row can hold selected cells. With row select on and 1 fixed column, (0,
    // m_row) is not selected but (1, m_row) is; with it off, only (m_col, m_row) is.
    if (row != m_row)
        return false;
    return m_rowSelect ? col >= m_fixedCols : col == m_col;
}

// --- the model behind the view ---------------------------------------------------------------

void TMultiGrid::scheduleSync()
{
    // A pending sync will already pick up this change.
    if (m_syncPending)
        return;
    m_syncPending = true;
    // Every change of the view's row count lays the view out and repaints it, so rows added one
    // by one (a journal of tens of thousands of records, with the window messages let through
    // every few rows) reach the view at most every syncInterval; whatever needs the view's
    // coordinates brings it up to date at once.
    const qint64 since = m_lastSync.isValid() ? m_lastSync.elapsed() : syncInterval;
    m_syncTimer->start(int(std::max<qint64>(0, syncInterval - since)));
}

void TMultiGrid::syncModel() const
{
    // syncModel is const so that const getters can bring the view up to date, though it changes
    // both the model and the view.
    auto* self = const_cast<TMultiGrid*>(this);
    m_syncPending = false;
    m_syncTimer->stop();
    m_lastSync.start();
    TMultiGridModel* model = m_model;
    // While the grid is being made it has columns before it has rows, so fewer rows than fixed
    // ones: the view then holds none (a negative count would leave it a row ahead for good).
    const int rows = std::max(0, m_rowCount - m_fixedRows);
    const int cols = std::max(0, ColCount() - m_fixedCols);
    // Setting the current index here must not look like a user move, so currentChanged sees
    // m_settingCurrent and emits no OnSelectCell. The old value is restored afterwards, so a sync
    // inside SetCurrentCell keeps that call's flag.
    const bool wasSetting = self->m_settingCurrent;
    self->m_settingCurrent = true;
    // Headers are laid out again only when the columns or the fixed split changed; a change of
    // rows alone skips that work.
    const bool layoutChanged = m_resetPending || cols != model->m_cols;
    if (m_resetPending) {
        m_resetPending = false;
        model->beginResetModel();
        model->m_rows = rows;
        model->m_cols = cols;
        model->endResetModel();
    } else {
        // Without a reset, columns and rows are only added or removed at the end, so the view
        // keeps its sections for the cells that remain.
        if (cols > model->m_cols) {
            model->beginInsertColumns({}, model->m_cols, cols - 1);
            model->m_cols = cols;
            model->endInsertColumns();
        } else if (cols < model->m_cols) {
            model->beginRemoveColumns({}, cols, model->m_cols - 1);
            model->m_cols = cols;
            model->endRemoveColumns();
        }
        if (rows > model->m_rows) {
            model->beginInsertRows({}, model->m_rows, rows - 1);
            model->m_rows = rows;
            model->endInsertRows();
        } else if (rows < model->m_rows) {
            model->beginRemoveRows({}, rows, model->m_rows - 1);
            model->m_rows = rows;
            model->endRemoveRows();
        }
    }
    // After the counts change, the view's current index is pointed back at the grid's current
    // cell; for a fixed cell indexOf gives an invalid index and the view is left as it is.
    const QModelIndex current = indexOf(m_col, m_row);
    if (current.isValid() && currentIndex() != current)
        self->setCurrentIndex(current);
    self->m_settingCurrent = wasSetting;
    if (layoutChanged)
        self->updateHeaders();
}

void TMultiGrid::updateHeaders()
{
    // Each header is shown only while it has fixed cells to draw. updateGeometries then lays out
    // the viewport again, since the headers' sizes follow the fixed widths and heights.
    m_hHeader->setVisible(m_fixedRows > 0);
    m_vHeader->setVisible(m_fixedCols > 0);
    updateGeometries();
    m_hHeader->viewport()->update();
    m_vHeader->viewport()->update();
    if (m_corner)
        m_corner->update();
}

QModelIndex TMultiGrid::indexOf(int col, int row) const
{
    // Fixed cells have no view index. Other cells shift by the fixed counts: with 1 fixed column
    // and 1 fixed row, grid cell (3, 2) is view row 1, column 2.
    if (col < m_fixedCols || row < m_fixedRows)
        return {};
    return m_model->index(row - m_fixedRows, col - m_fixedCols);
}

void TMultiGrid::cellChanged(const TMultiCell* cell)
{
    const int col = cell->Col();
    const int row = cell->Row();
    // A change in a fixed cell only repaints the headers and the corner that draw it.
    if (col < m_fixedCols || row < m_fixedRows) {
        if (isVisible())
            updateHeaders();
        return;
    }
    // A row or column the model does not hold yet is skipped; the pending sync will draw it.
    if (!isVisible() || row - m_fixedRows >= m_model->m_rows ||
        col - m_fixedCols >= m_model->m_cols)
        return;
    // Only a cell on screen is worth a repaint; a fill of many rows changes mostly cells that
    // are not.
    const int y = m_vHeader->sectionViewportPosition(row - m_fixedRows);
    // A row whose bottom lies above the viewport or whose top lies below it is not repainted: a
    // row at y = -30 with height 20 ends at -10 and is skipped.
    if (y + m_vHeader->sectionSize(row - m_fixedRows) < 0 || y > viewport()->height())
        return;
    const QModelIndex index = m_model->index(row - m_fixedRows, col - m_fixedCols);
    emit m_model->dataChanged(index, index);
}

// --- painting ----------------------------------------------------------------------------------

void TMultiGrid::MDrawCell(int col, int row)
{
    // Repaints go through cellChanged, so only cells on screen are redrawn.
    if (const TMultiCell* cell = GetCells(col, row))
        cellChanged(cell);
}

void TMultiGrid::paintCell(QPainter* painter, const QRect& rect, int col, int row) const
{
    const TMultiCell* cell = GetCells(col, row);
    if (!cell || rect.isEmpty())
        return;
    const QPalette& pal = palette();
    const bool fixed = col < m_fixedCols || row < m_fixedRows;
    const bool current = col == m_col && row == m_row;
    QColor back;
    QColor text;
    // A cell gets the highlight colours only when it is selected, is not the current cell, and
    // selection is not hidden; the current cell keeps its own colours and gets the focus frame
    // instead.
    if (m_hideSelection || current || !IsSelected(col, row)) {
        back = fixed ? m_fixedColor : cell->BackColor();
        text = cell->Enabled() ? cell->FontColor() : pal.color(QPalette::Disabled, QPalette::Text);
    } else {
        back = pal.color(QPalette::Highlight);
        text = cell->Enabled() ? pal.color(QPalette::HighlightedText)
                               : pal.color(QPalette::Disabled, QPalette::Text);
    }
    painter->save();
    painter->setClipRect(rect);
    painter->fillRect(rect, back);
    const TCellType type = cell->CellType();
    // Every type up to mctDialog in the enum draws its display text, which depends on that order.
    if (type <= mctDialog) {
        const QString shown = cell->DisplayText();
        if (!shown.isEmpty()) {
            const QFontMetrics fm(font());
            const int tw = fm.horizontalAdvance(shown);
            const int th = fm.height();
            // Left alignment uses IndentH, and right alignment uses it from the other side, while
            // centring ignores it: in a rect at x 0 that is 100 wide, a 40-pixel text starts at
            // 30.
            int x = rect.left() + cell->IndentH();
            if (cell->AlignmentH() == mahCenter)
                x = rect.left() + rect.width() / 2 - tw / 2;
            else if (cell->AlignmentH() == mahRight)
                x = rect.left() + rect.width() - tw - cell->IndentH();
            int y = rect.top() + cell->IndentV();
            if (cell->AlignmentV() == mavCenter)
                y = rect.top() + rect.height() / 2 - th / 2;
            else if (cell->AlignmentV() == mavBottom)
                y = rect.top() + rect.height() - th - cell->IndentV();
            painter->setPen(text);
            // drawText takes the baseline here, so the top of the text is moved down by the
            // ascent.
            painter->drawText(QPoint(x, y + fm.ascent()), shown);
        }
    } else if (type == mctProgress) {
        QStyleOptionProgressBar bar;
        bar.initFrom(this);
        bar.rect = rect.adjusted(1, 1, -1, -1);
        bar.minimum = cell->MinValue();
        bar.maximum = cell->MaxValue();
        bar.progress = cell->Progress();
        bar.textVisible = false;
        bar.state = QStyle::State_None;
        if (cell->Enabled())
            bar.state |= QStyle::State_Enabled;
        if (cell->ProgressOrient() == TProgressOrientation::pbHorizontal)
            bar.state |= QStyle::State_Horizontal;
        style()->drawControl(QStyle::CE_ProgressBar, &bar, painter, this);
    } else if (type == mctCheck) {
        // The area starts IndentH and IndentV inside the cell, and the centring below takes the
        // indents off once more.
        const QRect area = rect.adjusted(cell->IndentH(), cell->IndentV(), 0, 0);
        QStyleOptionButton box;
        box.initFrom(this);
        box.state = cell->Checked() ? QStyle::State_On : QStyle::State_Off;
        if (cell->Enabled())
            box.state |= QStyle::State_Enabled;
        box.palette.setColor(QPalette::Base, back);
        box.palette.setColor(QPalette::Window, back);
        const int iw = style()->pixelMetric(QStyle::PM_IndicatorWidth, &box, this);
        const int ih = style()->pixelMetric(QStyle::PM_IndicatorHeight, &box, this);
        const QString caption = cell->Text();
        const QFontMetrics fm(font());
        // A four-pixel gap separates the box from its caption, and none is left when there is no
        // caption.
        const int spacing = caption.isEmpty() ? 0 : 4;
        // With a cell 24 high, IndentV 2 and an indicator 13 high, the area is 22 high and the box
        // starts 3 pixels below the area's top.
        const int iy = area.top() + std::max(0, (area.height() - cell->IndentV() - ih) / 2);
        int ix = area.left();
        int tx = ix + iw + spacing;
        // Right justify leaves the box at the left with the text after it. Left justify puts the
        // text first and the box after it: with a 50-pixel caption, 100 width, indent 2 and box
        // 13, the box sits at left + min(54, 85) = left + 54.
        switch (cell->CheckAlignment()) {
        case TCheckAlignment::taLeftJustify: // the text on the left, the box after it
            tx = area.left();
            ix = area.left() + std::min(fm.horizontalAdvance(caption) + spacing,
                                        std::max(0, area.width() - cell->IndentH() - iw));
            break;
        case TCheckAlignment::taCenter:
            ix = area.left() + std::max(0, (area.width() - cell->IndentH() - iw) / 2);
            tx = ix + iw + spacing;
            break;
        case TCheckAlignment::taRightJustify:
            break;
        }
        box.rect = QRect(ix, iy, iw, ih);
        style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, this);
        if (!caption.isEmpty()) {
            painter->setPen(text);
            painter->drawText(QRect(tx, area.top(), area.right() - tx, area.height()),
                              Qt::AlignVCenter | Qt::AlignLeft, caption);
        }
    }
    // The dotted frame marks only the current scrollable cell, and is left out when m_hideFocus is
    // set and the grid lacks focus.
    if (current && !fixed && !(m_hideFocus && !hasFocus())) {
        QStyleOptionFocusRect focusRect;
        focusRect.initFrom(this);
        focusRect.rect = rect.adjusted(0, 0, -1, -1);
        focusRect.backgroundColor = back;
        painter->setPen(QPen(text, 1, Qt::DotLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(focusRect.rect);
    }
    painter->restore();
}

void TMultiGrid::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    // The open spin editor's button is drawn again once the table has painted.
    if (m_openEditor == EditorKind::spin)
        m_spin->RepaintBtn();
}

// --- the current cell and its editor ---------------------------------------------------------

bool TMultiGrid::SetCurrentCell(int col, int row)
{
    // Only scrollable cells can become current. The call fails for any cell outside the grid, or
    // when a handler of OnSelectCell clears canSelect.
    if (col < m_fixedCols || row < m_fixedRows || col >= ColCount() || row >= m_rowCount)
        return false;
    syncModel();
    // Choosing the cell that is already current asks no handler but still scrolls to it and opens
    // its editor again.
    if (col != m_col || row != m_row) {
        bool canSelect = true;
        emit OnSelectCell(col, row, canSelect);
        if (!canSelect)
            return false;
    }
    // m_moving stays set while the view scrolls, so a scroll only notes m_scrolledWhileMoving;
    // endMove then reselects the cell once, after the move is done.
    const bool wasMoving = std::exchange(m_moving, true);
    m_settingCurrent = true;
    setCurrentIndex(indexOf(col, row));
    m_settingCurrent = false;
    scrollTo(indexOf(col, row));
    selectCell(col, row);
    m_moving = wasMoving;
    endMove(true);
    return true;
}

void TMultiGrid::endMove(bool reselect)
{
    // Moves can nest; only the outermost one, with m_moving restored to false, reselects. When
    // reselect is false, as after a refused move, the scroll is forgotten and nothing is
    // reselected.
    if (m_moving)
        return;
    if (std::exchange(m_scrolledWhileMoving, false) && reselect)
        reselectCell();
}

void TMultiGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // The view scrolls to the new cell before the grid selects it; that scroll selects again
    // the cell that is current once the move is done, never the one being left.
    const bool wasMoving = std::exchange(m_moving, true);
    QTableView::currentChanged(current, previous);
    m_moving = wasMoving;
    // A change the grid made itself, or an invalid index, needs no OnSelectCell.
    if (m_settingCurrent || !current.isValid())
        return endMove(true);
    // The view's index is mapped back to grid coordinates by adding the fixed counts.
    const int col = current.column() + m_fixedCols;
    const int row = current.row() + m_fixedRows;
    if (col == m_col && row == m_row)
        return endMove(true);
    bool canSelect = true;
    emit OnSelectCell(col, row, canSelect);
    // When a handler refuses, the view is set back on the old cell; m_settingCurrent keeps that
    // from coming back here as a new move.
    if (!canSelect) {
        m_moving = true;
        m_settingCurrent = true;
        setCurrentIndex(indexOf(m_col, m_row));
        m_settingCurrent = false;
        m_moving = wasMoving;
        return endMove(false);
    }
    m_moving = true;
    selectCell(col, row);
    m_moving = wasMoving;
    endMove(true);
}

void TMultiGrid::selectCell(int col, int row)
{
    // An editor being typed in ends as when it loses the focus: its text goes to the cell it
    // edits before another cell becomes current.
    if (typingEditor())
        endEditor(m_openEditor);
    HideControls();
    const int oldCol = m_col;
    const int oldRow = m_row;
    m_col = col;
    m_row = row;
    // In row-select mode a change of row changes the colours of two whole rows, so the viewport is
    // repainted; otherwise only the old and new cells are.
    if (m_rowSelect && oldRow != row) {
        viewport()->update();
    } else {
        MDrawCell(oldCol, oldRow);
        MDrawCell(col, row);
    }
    openEditor();
}

void TMultiGrid::Clear()
{
    emit OnBeforeClear();
    // Only scrollable cells lose their text; fixed cells and every other cell property stay as
    // they were.
    for (int c = m_fixedCols; c < ColCount(); ++c) {
        TMultiCellsList& cells = m_columns[size_t(c)]->m_cells;
        for (int r = m_fixedRows; r < m_rowCount; ++r)
            cells[size_t(r)].SetText(QString());
    }
    viewport()->update();
    emit OnAfterClear();
}

void TMultiGrid::toggleCheck(TMultiCell* cell)
{
    cell->SetChecked(!cell->Checked());
}

// --- events ----------------------------------------------------------------------------------

void TMultiGrid::keyPressEvent(QKeyEvent* event)
{
    int key = event->key();
    TMultiCell* cell = GetCells(m_col, m_row);
    // Return, Enter and Space act on an editable scrollable current cell by its type: text, spin
    // and date cells focus their editor, combo and dialog cells open theirs, and check cells
    // toggle.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) &&
        cellEditable(cell) && m_col >= m_fixedCols && m_row >= m_fixedRows) {
        switch (cell->CellType()) {
        case mctText:
        case mctSpin:
        case mctDateTime:
            focusEditor();
            break;
        case mctCombo:
            DropDownMouseDown();
            break;
        case mctDialog:
            DlgBtnMouseDown();
            break;
        case mctCheck:
            toggleCheck(cell);
            break;
        case mctProgress:
            break;
        }
    }
    emit OnKeyDown(key, event->modifiers());
    // OnKeyPress fires only for keys that give a printable character.
    if (!event->text().isEmpty() && event->text().at(0).isPrint())
        emit OnKeyPress(event->text().at(0));
    // Return, Enter and Space stop here whether or not the cell acted on them, so the view never
    // handles them.
    if ((key == 0 && event->key() != 0) || key == Qt::Key_Return || key == Qt::Key_Enter ||
        key == Qt::Key_Space) {
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void TMultiGrid::keyReleaseEvent(QKeyEvent* event)
{
    emit OnKeyUp(event->key(), event->modifiers());
    QTableView::keyReleaseEvent(event);
}

QPoint TMultiGrid::MouseCoord(const QPoint& pos) const
{
    syncModel();
    // pos is in grid coordinates; the viewport part is found by the view's columnAt and rowAt, the
    // fixed part by walking the fixed sizes.
    const QPoint inViewport = viewport()->mapFrom(this, pos);
    const QRect area = viewport()->geometry();
    int col = -1;
    int row = -1;
    // Columns: the fixed ones sit in the vertical header, left of the viewport.
    if (pos.x() >= area.left()) {
        const int c = columnAt(inViewport.x());
        if (c >= 0)
            col = c + m_fixedCols;
    } else if (m_vHeader->isVisible()) {
        int x = m_vHeader->geometry().left();
        for (int c = 0; c < m_fixedCols; ++c) {
            // Each fixed span is one pixel wider for the grid line, as in the corner painting.
            // With fixed widths 40 and 30 from x 0, x 45 falls in 41..71, which is column 1.
            const int w = ColWidths(c) + 1;
            if (pos.x() >= x && pos.x() < x + w)
                col = c;
            x += w;
        }
    }
    if (pos.y() >= area.top()) {
        const int r = rowAt(inViewport.y());
        if (r >= 0)
            row = r + m_fixedRows;
    } else if (m_hHeader->isVisible()) {
        int y = m_hHeader->geometry().top();
        for (int r = 0; r < m_fixedRows; ++r) {
            const int h = RowHeights(r) + 1;
            if (pos.y() >= y && pos.y() < y + h)
                row = r;
            y += h;
        }
    }
    // A point that misses on either axis gives (-1, -1) as a whole.
    if (col < 0 || row < 0)
        return {-1, -1};
    return {col, row};
}

QRect TMultiGrid::CellRect(int col, int row) const
{
    syncModel();
    const QModelIndex index = indexOf(col, row);
    if (!index.isValid())
        return {};
    // The rect covers only the visible part of the cell and is moved into grid coordinates; fixed
    // cells and cells scrolled out of view give an empty rect.
    const QRect r = visualRect(index).intersected(viewport()->rect());
    if (r.isEmpty())
        return {};
    return r.translated(viewport()->pos());
}

void TMultiGrid::raiseMouse(QEvent* event, QWidget* source)
{
    auto* me = static_cast<QMouseEvent*>(event);
    // Positions arrive in the source widget's coordinates and are mapped to the grid, so handlers
    // get one coordinate system whether the source is the viewport, a header or the corner.
    const QPoint pos = source->mapTo(this, me->position().toPoint());
    const QPoint cell = MouseCoord(pos);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // A press toggles a check cell wherever it lies, in the fixed rows and columns too.
        if (TMultiCell* pressed = GetCells(cell.x(), cell.y());
            pressed && pressed->CellType() == mctCheck && cellEditable(pressed))
            toggleCheck(pressed);
        // OnMouseDown comes after the toggle, so handlers see a check cell's new state.
        emit OnMouseDown(me->button(), me->modifiers(), pos.x(), pos.y(), cell.x(), cell.y());
        break;
    case QEvent::MouseButtonRelease:
        emit OnMouseUp(me->button(), me->modifiers(), pos.x(), pos.y(), cell.x(), cell.y());
        break;
    case QEvent::MouseMove:
        emit OnMouseMove(me->modifiers(), pos.x(), pos.y(), cell.x(), cell.y());
        break;
    default:
        break;
    }
}

void TMultiGrid::mousePressEvent(QMouseEvent* event)
{
    // The view handles the press first, so the current cell has already moved through
    // currentChanged when OnMouseDown is emitted.
    QTableView::mousePressEvent(event);
    raiseMouse(event, viewport());
}

void TMultiGrid::mouseReleaseEvent(QMouseEvent* event)
{
    QTableView::mouseReleaseEvent(event);
    raiseMouse(event, viewport());
}

void TMultiGrid::mouseMoveEvent(QMouseEvent* event)
{
    // No drag selection: the grid selects one cell at a time.
    raiseMouse(event, viewport());
}

bool TMultiGrid::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        // Every tooltip event is consumed here: a cell with a hint shows it, any other position
        // hides the tip, so the view's own tooltip handling never runs.
        auto* help = static_cast<QHelpEvent*>(event);
        // The cell's hint as the model gives it (none where hints are off).
        const QModelIndex index = indexAt(help->pos());
        const QString hint = index.isValid() ? index.data(Qt::ToolTipRole).toString() : QString();
        if (!hint.isEmpty())
            QToolTip::showText(help->globalPos(), hint, viewport(), visualRect(index));
        else
            QToolTip::hideText();
        return true;
    }
    return QTableView::viewportEvent(event);
}

bool TMultiGrid::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == m_hHeader->viewport() || watched == m_vHeader->viewport()) {
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
            type == QEvent::MouseMove)
            raiseMouse(event, static_cast<QWidget*>(watched));
        // Header events go on to the header after being reported, so interactive column resizing
        // keeps working.
        return false;
    }
    if (watched == m_corner && (type == QEvent::MouseButtonPress ||
                                type == QEvent::MouseButtonRelease || type == QEvent::MouseMove)) {
        raiseMouse(event, m_corner);
        // Mouse events on the corner are consumed after being reported, so the button never acts
        // as a button.
        return true;
    }
    if (watched == m_corner && type == QEvent::Paint) {
        QPainter painter(m_corner);
        const QColor line = palette().color(QPalette::Dark);
        int y = 0;
        // The corner draws each cell where fixed rows and fixed columns cross, with a one-pixel
        // line right of and below each cell, which matches the +1 spans in MouseCoord.
        for (int r = 0; r < m_fixedRows; ++r) {
            int x = 0;
            const int h = RowHeights(r);
            for (int c = 0; c < m_fixedCols; ++c) {
                const int w = ColWidths(c);
                const QRect cellRect(x, y, w, h);
                paintCell(&painter, cellRect, c, r);
                painter.setPen(line);
                painter.drawLine(cellRect.topRight() + QPoint(1, 0),
                                 cellRect.bottomRight() + QPoint(1, 1));
                painter.drawLine(cellRect.bottomLeft() + QPoint(0, 1),
                                 cellRect.bottomRight() + QPoint(1, 1));
                x += w + 1;
            }
            y += h + 1;
        }
        return true;
    }
    // Events for the editors get a chance before the view sees them.
    if (editorEventFilter(watched, event))
        return true;
    return QTableView::eventFilter(watched, event);
}

void TMultiGrid::focusChanged(QWidget* old, QWidget* now)
{
    Q_UNUSED(old);
    const bool inside = insideOf(this, now);
    // m_inside keeps the last answer of insideOf, so OnEnter and OnExit fire only when that answer
    // changes, not on each focus move.
    if (!m_inside && inside) {
        m_inside = true;
        viewport()->update();
        reselectCell();
        emit OnEnter();
    } else if (m_inside && !inside) {
        m_inside = false;
        if (m_hideFocus)
            HideControls();
        viewport()->update();
        emit OnExit();
    }
}

void TMultiGrid::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    // Only a change of the first visible cell counts as a scroll of cells; a scroll within a cell
    // only moves the editors.
    const QPoint topLeft(columnAt(0), rowAt(0));
    if (topLeft != m_lastTopLeft) {
        m_lastTopLeft = topLeft;
        viewport()->update();
        // During a move the reselect waits for endMove, so the scroll is only noted here.
        if (m_moving) {
            m_scrolledWhileMoving = true;
            placeEditors();
        } else {
            reselectCell();
        }
        emit OnTopLeftChanged();
    } else {
        placeEditors();
    }
}

void TMultiGrid::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    // Editors follow the cells when the grid changes size.
    placeEditors();
}

void TMultiGrid::showEvent(QShowEvent* event)
{
    // The view is brought level with the grid's counts before it is first painted.
    syncModel();
    QTableView::showEvent(event);
}
