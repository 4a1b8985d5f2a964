#pragma once

// The structure window's node list: one list in four views over one item model and one
// selection. Icons, list and tiles are shown by a list view (tiles 320 x 80 with their detail
// lines), the table by a tree view with the four header columns.
//
// Both buttons drag the selection. A right press therefore only selects: the views ask for
// their context menu (customContextMenuRequested, at the press point in viewport coordinates)
// when the right button comes up without a drag having begun, and at the current item on the
// Menu key or Shift+F10.

#include <QStackedWidget>

#include <functional>

class QAbstractItemView;
class QItemSelectionModel;
class QListView;
class QTreeView;

namespace nodiplan {

class TNodeListModel;

class TNodeListView : public QStackedWidget
{
    Q_OBJECT

public:
    enum class ViewStyle
    {
        Icons,
        List,
        Table,
        Tiles
    };

    explicit TNodeListView(QWidget* parent = nullptr);
    ~TNodeListView() override;

    void SetModel(TNodeListModel* model);
    TNodeListModel* Model() const { return m_model; }
    QItemSelectionModel* SelectionModel() const;

    ViewStyle View() const { return m_style; }
    void SetView(ViewStyle style);
    // The view that shows the list now.
    QAbstractItemView* CurrentView() const;
    QListView* ListView() const { return m_list; }
    QTreeView* TableView() const { return m_table; }

    // The selected rows in list order.
    QList<int> SelectedRows() const;
    void SelectAll();
    // A name is being edited in place.
    bool Editing() const;

    // Called as a drag of the selected items begins, before Qt's drag runs.
    std::function<void()> OnStartDrag;
    // Called once that drag has ended, dropped or not.
    std::function<void()> OnEndDrag;
    // Carries out the drag of the view's selection in place of Qt's drag (QDrag::exec, which
    // returns only at the drop); none: Qt's drag. Tests watch a drag begin through it.
    std::function<void(QAbstractItemView* view, Qt::DropActions actions)> RunDrag;

private:
    QListView* m_list = nullptr;
    QTreeView* m_table = nullptr;
    TNodeListModel* m_model = nullptr;
    ViewStyle m_style = ViewStyle::Icons;
};

} // namespace nodiplan
