/*
 * Builds the journal in a grid. The constructor writes the headers and ties double-clicks to
 * FocusMessageNode. Every AddMessage goes through append, which stores the message, grows the grid
 * by one row and fills its cells. BeginUpdate and EndUpdate count nesting in m_updates; while it
 * is above zero, append shares one time text and only notes m_movePending. Clear shrinks the grid
 * back to the header row and one empty row.
 */
#include "untMsgsList.h"

#include "Clock.h"
#include "TMultiGrid.h"
#include "TimeFormat.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>
#include <QItemSelectionModel>
#include <algorithm>
#include <utility>

namespace {

// Grid column positions; kColObject exists only with Columns::WithObject.
constexpr int kColTime = 0;
constexpr int kColKind = 1;
constexpr int kColMessage = 2;
constexpr int kColObject = 3;

// The journal's time texts: hours and minutes of a 24-hour clock.
const QString kJournalTimeFormat = QStringLiteral("hh:mm");

} // namespace

TEditorMsg::TEditorMsg(int kind, const QPersistentModelIndex& node, const QString& messageText,
                       const QString& objectText)
    : Kind(kind), Node(node), ObjectText(objectText), MessageText(messageText)
{
}

TEditorMsg::TEditorMsg(int kind, const QString& messageText) : Kind(kind), MessageText(messageText)
{
}

TMsgsList::TMsgsList(TMultiGrid* grid, Columns columns) : m_grid(grid), m_columns(columns)
{
    if (!grid)
        return;
    // Writes a header into row 0 of a column, skipping a column the grid gives no cell for.
    auto header = [grid](int col, const QString& text) {
        if (TMultiCell* cell = grid->GetCells(col, 0))
            cell->SetText(text);
    };
    // The time column's header stays empty: the panel's close and clear buttons sit over it.
    header(kColKind, QStringLiteral("Тип"));
    header(kColMessage, QStringLiteral("Сообщение"));
    if (HasObjectColumn())
        header(kColObject, QStringLiteral("Объект"));
    // FocusMessageNode takes the clicked row plus FixedRows as a grid row and subtracts FixedRows
    // again to find the message. The lambda captures this, so the connection is kept in order to
    // cut it.
    m_doubleClick = QObject::connect(grid, &QAbstractItemView::doubleClicked, grid,
                                     [this, grid](const QModelIndex& index) {
                                         if (index.isValid())
                                             FocusMessageNode(index.row() + grid->FixedRows());
                                     });
}

TMsgsList::~TMsgsList()
{
    // Cut before anything else, so no double-click reaches a journal being destroyed.
    QObject::disconnect(m_doubleClick);
    Clear();
}

void TMsgsList::SetupGrid(TMultiGrid* grid, Columns columns)
{
    const bool withObject = columns == Columns::WithObject;
    // Default widths; below they are only ever raised, never lowered.
    QList<int> widths = withObject ? QList<int>{36, 85, 311, 375} : QList<int>{36, 85, 689};
    // The widths suit a small system font; where this platform's font is wider, the time and
    // kind columns grow so that their texts are never cut.
    const QFontMetrics metrics(grid->font());
    // Example: if the widest kind text measures 90 pixels, the kind column becomes max(85, 90 + 8)
    // = 98.
    const int padding = 2 * 2 + 4;
    int kindWidth = 0;
    // Kind 3 has no text of its own and measures as the default "Сообщение".
    for (int kind : {mkInformation, mkWarning, mkError, 3, mkConfirmation})
        kindWidth = std::max(kindWidth, metrics.horizontalAdvance(KindText(kind)));
    widths[kColTime] =
        std::max(widths[kColTime], metrics.horizontalAdvance(QStringLiteral("00:00")) + padding);
    widths[kColKind] = std::max(widths[kColKind], kindWidth + padding);
    grid->SetColCount(int(widths.size()));
    // Row 0 is the fixed header; row 1 is waiting for the first message.
    grid->SetRowCount(2);
    grid->SetFixedRows(1);
    grid->SetFixedCols(0);
    grid->SetDefaultRowHeight(18);
    for (int c = 0; c < widths.size(); ++c)
        grid->SetColWidths(c, widths[c]);
    grid->SetRowSelect(true);
    grid->SetReadOnly(true);
    grid->SetToolTips(true);
    grid->SetHideSelection(true);
    grid->SetHideFocus(true);
    grid->SetAlignmentH(mahCenter);
    grid->SetAlignmentV(mavCenter);
    grid->SetIndentH(2);
    grid->SetIndentV(2);
    // Column sizing by the user; fixed lines both ways are the view's grid lines.
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid->setShowGrid(true);
}

QString TMsgsList::KindText(int kind)
{
    switch (kind) {
    case mkInformation:
        return QStringLiteral("Информация");
    case mkWarning:
        return QStringLiteral("Внимание");
    case mkError:
        return QStringLiteral("Ошибка");
    case mkConfirmation:
        return QStringLiteral("Подтверждение");
    default:
        return QStringLiteral("Сообщение");
    }
}

QColor TMsgsList::KindColor(int kind)
{
    switch (kind) {
    case mkInformation:
        return QColor(0, 0, 255);
    case mkWarning:
        return QColor(128, 128, 0);
    case mkError:
        return QColor(255, 0, 0);
    case mkConfirmation:
        return QColor(0, 128, 0);
    default:
        // Unknown kinds are drawn in the application palette's window text colour.
        return QApplication::palette().color(QPalette::WindowText);
    }
}

void TMsgsList::AddMessage(quint8 kind, const QPersistentModelIndex& node,
                           const QString& messageText, const QString& objectText)
{
    append(TEditorMsg(kind, node, messageText, objectText));
}

void TMsgsList::AddMessage(int kind, const QString& messageText)
{
    append(TEditorMsg(kind, messageText));
}

void TMsgsList::append(TEditorMsg&& added)
{
    TMultiGrid* grid = m_grid;
    // The first message fills the empty row 1 the grid already has, so the grid grows only once
    // messages exist.
    if (grid && !Messages.empty())
        grid->SetRowCount(grid->RowCount() + 1);
    // Adding at the end of a deque moves no element, so this pointer stays valid for the rest of
    // the call.
    const TEditorMsg* message = &Messages.emplace_back(std::move(added));

    // The journal changes the program-wide long time format for good; every later time text
    // that uses it follows.
    TimeFormat::setLongTimeFormat(kJournalTimeFormat);
    // Without a grid the message is still stored, so Count and GetMessage see it.
    if (!grid)
        return;
    // The new message's row is always the last: row 1 for message 0.
    const int r = grid->RowCount() - 1;
    // The lines given together in one update share one time text: reading the clock and
    // formatting the time cost more than the rest of a line.
    const auto timeNow = [] { return TimeFormat::timeToStr(Clock::instance().now().time()); };
    // BeginUpdate nulls the shared text, so each update reads the clock at its first line.
    if (m_updates > 0 && m_updateTime.isNull())
        m_updateTime = timeNow();
    const QString time = m_updates > 0 ? m_updateTime : timeNow();

    // The loop also stops at the grid's real column count, so a grid with fewer columns is never
    // asked for a missing cell.
    const int lastCol = HasObjectColumn() ? kColObject : kColMessage;
    const TAlignmentH alignH = HasObjectColumn() ? mahCenter : mahLeft;
    for (int c = kColTime; c <= lastCol && c < grid->ColCount(); ++c) {
        TMultiCell* cell = grid->GetCells(c, r);
        if (!cell)
            continue;
        switch (c) {
        case kColTime:
            cell->SetText(time);
            break;
        case kColKind:
            cell->SetFontColor(KindColor(message->Kind));
            cell->SetText(KindText(message->Kind));
            break;
        case kColMessage:
            cell->SetText(message->MessageText);
            break;
        case kColObject:
            cell->SetText(message->ObjectText);
            break;
        }
        cell->SetReadOnly(true);
        // A new cell mostly has the journal's alignment from its grid already, and each setter
        // repaints the cell.
        if (cell->AlignmentV() != mavCenter)
            cell->SetAlignmentV(mavCenter);
        if (cell->AlignmentH() != alignH)
            cell->SetAlignmentH(alignH);
    }
    if (m_updates > 0)
        m_movePending = true;
    else
        moveToLastRow();
}

void TMsgsList::moveToLastRow()
{
    TMultiGrid* grid = m_grid;
    if (!grid)
        return;
    // The current column is kept, but clamped into the non-fixed columns.
    grid->SetCurrentCell(std::clamp(grid->Col(), grid->FixedCols(), grid->ColCount() - 1),
                         grid->RowCount() - 1);
}

void TMsgsList::BeginUpdate()
{
    // Only the outermost BeginUpdate resets the shared time; nested calls just count.
    if (m_updates++ == 0)
        m_updateTime = QString();
}

void TMsgsList::EndUpdate()
{
    // An unmatched EndUpdate is ignored instead of driving the count below zero; an inner one only
    // decrements it.
    if (m_updates == 0 || --m_updates > 0)
        return;
    // The flag is cleared before the move, so the next update starts with nothing pending.
    if (std::exchange(m_movePending, false))
        moveToLastRow();
}

const TEditorMsg* TMsgsList::GetMessage(int position) const
{
    if (position < 0 || size_t(position) >= Messages.size())
        return nullptr;
    return &Messages[size_t(position)];
}

void TMsgsList::Clear()
{
    Messages.clear();
    // No row of a message is left to move to.
    m_movePending = false;
    if (TMultiGrid* grid = m_grid) {
        grid->SetRowCount(2);
        grid->Clear();
    }
}

bool TMsgsList::FocusMessageNode(int gridRow)
{
    const TMultiGrid* grid = m_grid;
    // With one fixed row, grid row 1 is message 0; the header row has no message and so gives
    // false.
    const TEditorMsg* message = grid ? GetMessage(gridRow - grid->FixedRows()) : nullptr;
    QAbstractItemView* view = m_nodeView;
    // A message about another tree, or one whose node was removed, leaves the view untouched.
    if (!message || !view || !message->Node.isValid() || message->Node.model() != view->model())
        return false;
    const QModelIndex node = message->Node;
    view->setCurrentIndex(node);
    // Replaces any earlier selection with the whole row; a view without a selection model only
    // gets its current index set.
    if (QItemSelectionModel* selection = view->selectionModel())
        selection->select(node, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view->scrollTo(node);
    return true;
}
