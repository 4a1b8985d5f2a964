#include "untNodeListView.h"

#include "untStructureModels.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <algorithm>

namespace nodiplan {

namespace {

constexpr QSize kTile(320, 80);

// A tile: the 32x32 picture at the left, the detail lines beside it, the first in bold.
class TileDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    bool tiles = false;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return tiles ? kTile - QSize(4, 4) : QStyledItemDelegate::sizeHint(option, index);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        if (!tiles) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QStringList lines = index.data(TNodeListModel::TileLinesRole).toStringList();
        opt.text.clear();
        opt.icon = QIcon();
        // The whole tile is highlighted: the style would mark only the (empty) text.
        const bool selected = opt.state & QStyle::State_Selected;
        if (selected)
            painter->fillRect(opt.rect, opt.palette.brush(QPalette::Highlight));
        const QRect r = opt.rect.adjusted(6, 6, -6, -6);
        const QImage picture = index.data(Qt::DecorationRole).value<QImage>();
        if (!picture.isNull())
            painter->drawImage(QRect(r.left(), r.top() + (r.height() - 32) / 2, 32, 32), picture);
        const QRect text = r.adjusted(44, 0, 0, 0);
        const int lineHeight = opt.fontMetrics.height();
        const int top = text.top() + (text.height() - lineHeight * int(lines.size())) / 2;
        painter->save();
        const QColor first =
            opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        const QColor others = selected ? first : opt.palette.color(QPalette::PlaceholderText);
        painter->setPen(first);
        for (int i = 0; i < lines.size(); ++i) {
            QFont f = opt.font;
            f.setBold(i == 0);
            painter->setFont(f);
            const QRect line(text.left(), top + i * lineHeight, text.width(), lineHeight);
            painter->drawText(
                line, Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(f).elidedText(lines.at(i), Qt::ElideRight, line.width()));
            if (i == 0)
                painter->setPen(others);
        }
        painter->restore();
    }
};

// The views tell the list when a drag of their items begins. The right button selects and may
// begin a drag as the left one does (the drop then asks what to do), so its press opens no menu:
// the context menu opens at the press point when the button comes up without a drag begun.
template <typename View> class DragView : public View
{
public:
    DragView(TNodeListView* owner) : View(owner), m_owner(owner) {}

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        m_rightPress = event->button() == Qt::RightButton;
        m_pressAt = event->position().toPoint();
        View::mousePressEvent(event);
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        const bool menu = m_rightPress && event->button() == Qt::RightButton;
        if (event->button() == Qt::RightButton)
            m_rightPress = false;
        View::mouseReleaseEvent(event);
        if (menu)
            emit this->customContextMenuRequested(m_pressAt);
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Menu ||
            (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier)) {
            event->accept();
            emit this->customContextMenuRequested(keyboardMenuPoint());
            return;
        }
        View::keyPressEvent(event);
    }

    bool viewportEvent(QEvent* event) override
    {
        // The platform's menu request of a mouse press (or release): the release above opens it.
        if (event->type() == QEvent::ContextMenu &&
            static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Mouse) {
            event->accept();
            return true;
        }
        return View::viewportEvent(event);
    }

    void startDrag(Qt::DropActions actions) override
    {
        m_rightPress = false;
        if (m_owner->OnStartDrag)
            m_owner->OnStartDrag();
        if (m_owner->RunDrag)
            m_owner->RunDrag(this, actions);
        else
            View::startDrag(actions);
        if (m_owner->OnEndDrag)
            m_owner->OnEndDrag();
    }

private:
    // A menu asked for by the keyboard opens at the current item.
    QPoint keyboardMenuPoint() const
    {
        const QRect r = this->visualRect(this->currentIndex());
        const QRect shown = this->viewport()->rect();
        return r.isValid() && shown.intersects(r) ? r.center() : shown.topLeft();
    }

    TNodeListView* m_owner;
    // A right press whose release opens the context menu (no drag began since).
    bool m_rightPress = false;
    QPoint m_pressAt;
};

} // namespace

TNodeListView::TNodeListView(QWidget* parent) : QStackedWidget(parent)
{
    m_list = new DragView<QListView>(this);
    m_list->setObjectName(QStringLiteral("elvDataList"));
    m_list->setItemDelegate(new TileDelegate(m_list));
    m_table = new DragView<QTreeView>(this);
    m_table->setObjectName(QStringLiteral("elvDataTable"));
    m_table->setRootIsDecorated(false);
    m_table->setUniformRowHeights(true);
    m_table->setAllColumnsShowFocus(true);
    m_table->setIconSize(QSize(16, 16));
    for (QAbstractItemView* v :
         {static_cast<QAbstractItemView*>(m_list), static_cast<QAbstractItemView*>(m_table)}) {
        v->setSelectionMode(QAbstractItemView::ExtendedSelection);
        v->setSelectionBehavior(QAbstractItemView::SelectRows);
        v->setEditTriggers(QAbstractItemView::EditKeyPressed);
        v->setContextMenuPolicy(Qt::CustomContextMenu);
        v->setDragEnabled(true);
        v->viewport()->setAcceptDrops(true);
        addWidget(v);
    }
    SetView(ViewStyle::Icons);
}

TNodeListView::~TNodeListView() = default;

void TNodeListView::SetModel(TNodeListModel* model)
{
    m_model = model;
    m_list->setModel(model);
    m_table->setModel(model);
    // One selection for both views.
    QItemSelectionModel* old = m_table->selectionModel();
    m_table->setSelectionModel(m_list->selectionModel());
    delete old;
    const int widths[] = {200, 50, 200, 90};
    for (int i = 0; i < 4; ++i)
        m_table->setColumnWidth(i, widths[i]);
}

QItemSelectionModel* TNodeListView::SelectionModel() const
{
    return m_list->selectionModel();
}

QAbstractItemView* TNodeListView::CurrentView() const
{
    return m_style == ViewStyle::Table ? static_cast<QAbstractItemView*>(m_table)
                                       : static_cast<QAbstractItemView*>(m_list);
}

void TNodeListView::SetView(ViewStyle style)
{
    m_style = style;
    auto* delegate = static_cast<TileDelegate*>(m_list->itemDelegate());
    delegate->tiles = style == ViewStyle::Tiles;
    if (m_model) {
        m_model->SetLargeImages(style == ViewStyle::Icons || style == ViewStyle::Tiles);
        m_model->SetTileTexts(style == ViewStyle::Tiles);
    }
    switch (style) {
    case ViewStyle::Icons:
        m_list->setViewMode(QListView::IconMode);
        m_list->setIconSize(QSize(32, 32));
        m_list->setGridSize(QSize(96, 72));
        m_list->setWordWrap(true);
        break;
    case ViewStyle::List:
        m_list->setViewMode(QListView::ListMode);
        m_list->setFlow(QListView::TopToBottom);
        m_list->setWrapping(true);
        m_list->setIconSize(QSize(16, 16));
        m_list->setGridSize(QSize());
        break;
    case ViewStyle::Tiles:
        m_list->setViewMode(QListView::IconMode);
        m_list->setIconSize(QSize(32, 32));
        m_list->setGridSize(kTile);
        break;
    case ViewStyle::Table:
        break;
    }
    m_list->setMovement(QListView::Static);
    // A static list turns dragging and drops off; the window's drag and drop wants both.
    m_list->setDragEnabled(true);
    m_list->viewport()->setAcceptDrops(true);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setSelectionRectVisible(true);
    setCurrentWidget(CurrentView());
    m_list->doItemsLayout();
}

QList<int> TNodeListView::SelectedRows() const
{
    QList<int> rows;
    if (QItemSelectionModel* s = SelectionModel())
        for (const QModelIndex& i : s->selectedRows(0))
            rows << i.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TNodeListView::SelectAll()
{
    CurrentView()->selectAll();
}

bool TNodeListView::Editing() const
{
    // The in-place editor is a child of the view's viewport while it is open.
    QWidget* focus = QApplication::focusWidget();
    return focus && focus != CurrentView() && CurrentView()->isAncestorOf(focus);
}

} // namespace nodiplan
