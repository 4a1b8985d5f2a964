#pragma once

#include "TMultiCell.h"
#include "TMultiGridModel.h"

#include <QColor>
#include <QElapsedTimer>
#include <QTableView>

class QDateTimeEdit;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;
class TWinSpinEdit;

// The grid whose every cell has its own type, colours, alignment and in-place editor: a text
// editor with an input mask, a pop-up list, a spin edit, a date or time picker, a dialog
// button, a progress bar or a check box. Cell coordinates (ACol, ARow) count the fixed rows
// and columns, as the cells' own do.
class TMultiGrid : public QTableView
{
    Q_OBJECT
public:
    explicit TMultiGrid(QWidget* parent = nullptr);
    ~TMultiGrid() override;

    // None for negative indexes or indexes beyond the counts.
    TMultiCell* GetCells(int col, int row) const;
    void SetCells(int col, int row, const TMultiCell& cell);
    TMultiColumn* GetColumn(int col) const;
    void SetColumn(int col, const TMultiColumn& column);

    int ColCount() const { return int(m_columns.size()); }
    void SetColCount(int n);
    int RowCount() const { return m_rowCount; }
    void SetRowCount(int n);
    int FixedCols() const { return m_fixedCols; }
    // Refused (false) unless below the column count.
    bool SetFixedCols(int n);
    int FixedRows() const { return m_fixedRows; }
    bool SetFixedRows(int n);

    int DefaultColWidth() const { return m_defaultColWidth; }
    void SetDefaultColWidth(int w);
    int DefaultRowHeight() const { return m_defaultRowHeight; }
    void SetDefaultRowHeight(int h);
    int ColWidths(int col) const;
    void SetColWidths(int col, int w);
    int RowHeights(int row) const;
    void SetRowHeights(int row, int h);

    QColor BackColor() const { return m_backColor; }
    void SetBackColor(const QColor& c);
    QColor FixedColor() const { return m_fixedColor; }
    void SetFixedColor(const QColor& c);
    TAlignmentH AlignmentH() const { return m_alignH; }
    void SetAlignmentH(TAlignmentH a);
    TAlignmentV AlignmentV() const { return m_alignV; }
    void SetAlignmentV(TAlignmentV a);
    int IndentH() const { return m_indentH; }
    void SetIndentH(int v);
    int IndentV() const { return m_indentV; }
    void SetIndentV(int v);
    int Tag() const { return m_tag; }
    void SetTag(int t);
    bool HideSelection() const { return m_hideSelection; }
    void SetHideSelection(bool on);
    bool HideFocus() const { return m_hideFocus; }
    void SetHideFocus(bool on);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool r);
    bool ToolTips() const { return m_toolTips; }
    void SetToolTips(bool on) { m_toolTips = on; }
    // Whole-row selection.
    bool RowSelect() const { return m_rowSelect; }
    void SetRowSelect(bool on);

    // The current cell.
    int Col() const { return m_col; }
    int Row() const { return m_row; }
    // Makes a cell outside the fixed rows and columns current (asking OnSelectCell first);
    // false when it is out of range or the handler refuses.
    bool SetCurrentCell(int col, int row);
    // Whether a cell is in the grid's selection (the current cell, or its row with RowSelect).
    bool IsSelected(int col, int row) const;

    QString GetEditorText() const;
    void SetEditorText(const QString& text);
    // Empties the text of every cell outside the fixed rows and columns.
    void Clear();
    // Redraws one cell.
    void MDrawCell(int col, int row);
    void HideControls();
    void DropDownMouseDown();
    void DlgBtnMouseDown();

    // The cell under a point of the grid (-1, -1 outside the cells).
    QPoint MouseCoord(const QPoint& pos) const;
    // The rectangle of a cell in the grid's coordinates (empty when it is not on screen).
    QRect CellRect(int col, int row) const;

    // The model of the non-fixed cells, brought up to date with the grid's counts.
    TMultiGridModel* gridModel() const;

    // The in-place editors and the list, for whoever needs to look at them.
    QLineEdit* textEditor() const { return m_edit; }
    TWinSpinEdit* spinEditor() const { return m_spin; }
    QDateTimeEdit* dateTimeEditor() const { return m_picker; }
    QPushButton* cellButton() const { return m_button; }
    QMenu* listMenu() const { return m_menu; }

    // Paints a cell into a rectangle (used by the view and by the headers).
    void paintCell(QPainter* painter, const QRect& rect, int col, int row) const;

signals:
    void OnEnter();
    void OnExit();
    void OnTopLeftChanged();
    void OnColCountChange();
    void OnRowCountChange();
    void OnBeforeClear();
    void OnAfterClear();
    void OnCellsTagChange(TMultiCell* cell, int col, int row, int value);
    void OnColumnsTagChange(int col, int value);
    void OnTagChange(int value);
    void OnSelectCell(int col, int row, bool& canSelect);
    void OnDialogShow(int col, int row, int btnTop, int btnLeft, int btnHeight, int btnWidth);
    void OnDialogClose(int col, int row, int modalResult);
    void OnMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y, int col,
                     int row);
    void OnMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y, int col,
                   int row);
    void OnMouseMove(Qt::KeyboardModifiers shift, int x, int y, int col, int row);
    void OnKeyDown(int& key, Qt::KeyboardModifiers shift);
    void OnKeyPress(QChar key);
    void OnKeyUp(int key, Qt::KeyboardModifiers shift);
    void OnEditorEnter(int col, int row, const QString& text);
    void OnEditorApply(int col, int row, const QString& text);
    void OnCheck(int col, int row, bool checked);
    void OnSetEditText(int col, int row, const QString& value);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyboardSearch(const QString&) override {}

private:
    friend class TMultiCell;
    friend class TMultiColumn;
    friend class TMultiGridModel;
    friend class TMultiGridHeader;

    enum class EditorKind
    {
        none,
        text,
        spin,
        picker
    };

    // Made by the constructor: the list button, the list, and the text, spin and date editors.
    void createEditors();
    // The editors' and the button's own events; true when one is eaten.
    bool editorEventFilter(QObject* watched, QEvent* event);
    void syncModel() const;
    void scheduleSync();
    void updateHeaders();
    QModelIndex indexOf(int col, int row) const;
    void cellChanged(const TMultiCell* cell);
    bool isCurrent(const TMultiCell* cell) const
    {
        return cell->Col() == m_col && cell->Row() == m_row;
    }
    void selectCell(int col, int row);
    // Selects the current cell again: opens or places its editor, raises OnSelectCell.
    void reselectCell();
    // Ends a move of the current cell: a scroll that came with it selects the cell again.
    void endMove(bool reselect);
    // The open editor when it has the focus (the user may be typing in it), else none.
    QWidget* typingEditor() const;
    void openEditor();
    void placeEditors();
    QRect editorRect() const;
    void focusEditor();
    void endEditor(EditorKind kind);
    void editorKey(EditorKind kind, int& key, Qt::KeyboardModifiers shift);
    void storeEditorText(const QString& text, bool apply);
    void focusChanged(QWidget* old, QWidget* now);
    void toggleCheck(TMultiCell* cell);
    void listChosen(const QString& caption);
    bool cellEditable(const TMultiCell* cell) const;
    void raiseMouse(QEvent* event, QWidget* source);
    QString plainEditText() const;

    TMultiCollection m_columns;
    int m_rowCount = 0;
    int m_fixedRows = 1;
    int m_fixedCols = 1;
    int m_defaultColWidth = 64;
    int m_defaultRowHeight = 24;
    std::vector<int> m_fixedColWidths;
    std::vector<int> m_fixedRowHeights;
    QColor m_backColor;
    QColor m_fixedColor;
    QRgb m_defaultFontColor;
    TAlignmentH m_alignH = mahLeft;
    TAlignmentV m_alignV = mavTop;
    int m_indentH = 2;
    int m_indentV = 2;
    int m_tag = 0;
    bool m_hideSelection = false;
    bool m_hideFocus = false;
    bool m_readOnly = false;
    bool m_toolTips = false;
    bool m_rowSelect = false;
    int m_col = 1;
    int m_row = 1;

    TMultiGridModel* m_model;
    TMultiGridHeader* m_hHeader;
    TMultiGridHeader* m_vHeader;
    QWidget* m_corner = nullptr;
    QPushButton* m_button;
    QMenu* m_menu;
    QLineEdit* m_edit;
    TWinSpinEdit* m_spin;
    QDateTimeEdit* m_picker;
    EditorKind m_openEditor = EditorKind::none;
    bool m_acceptMark = false;
    bool m_ending = false;
    mutable bool m_syncPending = false;
    QTimer* m_syncTimer;
    mutable QElapsedTimer m_lastSync;
    mutable bool m_resetPending = false;
    bool m_settingCurrent = false;
    // While the current cell moves, scrolling leaves the re-selection to the end of the move.
    bool m_moving = false;
    bool m_scrolledWhileMoving = false;
    bool m_inside = false;
    QPoint m_lastTopLeft{-1, -1};
};
