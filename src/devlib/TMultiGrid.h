#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QPointer>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTableView>
#include <deque>
#include <memory>
#include <vector>

class QDateTimeEdit;
class QDialog;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;
class TMultiGrid;
class TMultiColumn;
class TWinSpinEdit;

enum TCellType : quint8
{
    mctText,
    mctCombo,
    mctSpin,
    mctDateTime,
    mctDialog,
    mctProgress,
    mctCheck
};
enum TAlignmentH : quint8
{
    mahLeft,
    mahCenter,
    mahRight
};
enum TAlignmentV : quint8
{
    mavTop,
    mavCenter,
    mavBottom
};
enum class TEditCharCase : quint8
{
    ecNormal,
    ecUpperCase,
    ecLowerCase
};
enum class TDTKind : quint8
{
    dtkDate,
    dtkTime
};
enum class TDTDateMode : quint8
{
    dmComboBox,
    dmUpDown
};
enum class TDTDateFormat : quint8
{
    dfShort,
    dfLong
};
enum class TDTCalAlignment : quint8
{
    dtaLeft,
    dtaRight
};
enum class TProgressOrientation : quint8
{
    pbHorizontal,
    pbVertical
};
enum class TCheckAlignment : quint8
{
    taLeftJustify,
    taRightJustify,
    taCenter
};

// One cell of a TMultiGrid. Cells are plain objects kept by value in their column (tens of
// thousands of rows must stay cheap): the common properties sit in the cell itself, the ones
// that only list, spin, date, dialog and progress cells use live in a block made on first use.
class TMultiCell
{
public:
    TMultiCell(TMultiColumn* column, int row);
    TMultiCell(const TMultiCell&) = delete;
    TMultiCell& operator=(const TMultiCell&) = delete;
    ~TMultiCell();

    TMultiGrid* Grid() const;
    TMultiColumn* Column() const { return m_column; }
    int Col() const;
    int Row() const { return m_row; }

    // Copies every property of another cell (not its place in the grid).
    void Assign(const TMultiCell& other);

    TCellType CellType() const { return TCellType(m_cellType); }
    void SetCellType(TCellType t);

    QString Text() const { return m_text; }
    // By cell type: a list cell also finds the text among its Items; a date or time cell reads
    // the text and writes it in DTTextFormat (an empty text empties the cell); a progress cell
    // keeps its text. False, with the text unchanged, when a date or time cell is given a text
    // that is no date or time.
    bool SetText(const QString& text);
    // What the cell shows: the text, or for a cell with a PasswordChar as many of that character.
    QString DisplayText() const;

    const QStringList& Items() const;
    void SetItems(const QStringList& items);
    int ItemIndex() const;
    void SetItemIndex(int i);

    QString EditMask() const;
    void SetEditMask(const QString& mask);
    TAlignmentH AlignmentH() const { return TAlignmentH(m_alignH); }
    void SetAlignmentH(TAlignmentH a);
    TAlignmentV AlignmentV() const { return TAlignmentV(m_alignV); }
    void SetAlignmentV(TAlignmentV a);
    QColor BackColor() const { return QColor::fromRgba(m_backColor); }
    void SetBackColor(const QColor& c);
    QColor FontColor() const { return QColor::fromRgba(m_fontColor); }
    void SetFontColor(const QColor& c);
    TEditCharCase CharCase() const { return TEditCharCase(m_charCase); }
    void SetCharCase(TEditCharCase c);
    int IndentH() const { return m_indentH; }
    void SetIndentH(int v);
    int IndentV() const { return m_indentV; }
    void SetIndentV(int v);
    int Tag() const { return m_tag; }
    void SetTag(int t);

    int MaxValue() const;
    void SetMaxValue(int v);
    int MinValue() const;
    void SetMinValue(int v);
    int Increment() const;
    void SetIncrement(int v);
    int MaxLength() const;
    void SetMaxLength(int v);
    int DlgBtnWidth() const;
    void SetDlgBtnWidth(int v);
    int Progress() const;
    void SetProgress(int p);

    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool e);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool r);
    bool SpinWrap() const { return m_spinWrap; }
    void SetSpinWrap(bool w);
    bool UseEditText() const { return m_useEditText; }
    void SetUseEditText(bool u);
    bool ProgressSmooth() const { return m_progressSmooth; }
    void SetProgressSmooth(bool s);
    bool Checked() const { return m_checked; }
    void SetChecked(bool c);

    QChar PasswordChar() const;
    void SetPasswordChar(QChar c);
    QDateTime MaxDate() const;
    void SetMaxDate(const QDateTime& d);
    QDateTime MinDate() const;
    void SetMinDate(const QDateTime& d);
    QString DlgBtnCaption() const;
    void SetDlgBtnCaption(const QString& c);
    QString DTFormat() const;
    void SetDTFormat(const QString& f);
    // The format the text of a date or time cell is written in; empty means "dd/mm/yyyy" for a
    // date and "h:nn:ss" for a time.
    QString DTTextFormat() const;
    QString EffectiveDTTextFormat() const;
    // Rewrites the text in the new format; false, with format and text unchanged, when the
    // present text is no date or time.
    bool SetDTTextFormat(const QString& f);
    TDTKind DTKind() const;
    void SetDTKind(TDTKind k);
    TDTDateMode DateMode() const;
    void SetDateMode(TDTDateMode m);
    TDTDateFormat DateFormat() const;
    void SetDateFormat(TDTDateFormat f);
    TDTCalAlignment CalAlignment() const;
    void SetCalAlignment(TDTCalAlignment a);
    QDialog* DlgForm() const;
    void SetDlgForm(QDialog* form);
    TProgressOrientation ProgressOrient() const;
    void SetProgressOrient(TProgressOrientation o);
    TCheckAlignment CheckAlignment() const;
    void SetCheckAlignment(TCheckAlignment a);

    // The text read as a date or a time by DTKind (with the cell's text format).
    std::optional<QDateTime> readDateTime(const QString& text) const;
    QString writeDateTime(const QDateTime& value) const;

private:
    friend class TMultiGrid;
    friend class TMultiColumn;
    struct Extra;
    Extra& extra();
    const Extra& extraOrDefault() const;
    void redraw();
    void setTextQuiet(const QString& text) { m_text = text; }

    TMultiColumn* m_column;
    QString m_text;
    std::unique_ptr<Extra> m_extra;
    int m_row;
    int m_tag = 0;
    QRgb m_backColor;
    QRgb m_fontColor;
    quint8 m_indentH;
    quint8 m_indentV;
    quint8 m_cellType = mctText;
    quint8 m_alignH;
    quint8 m_alignV;
    quint8 m_charCase = 0;
    bool m_enabled : 1 = true;
    bool m_readOnly : 1 = false;
    bool m_spinWrap : 1 = false;
    bool m_useEditText : 1 = false;
    bool m_progressSmooth : 1 = false;
    bool m_checked : 1 = false;
};

// The cells of one column, one per row; a cell keeps its address while it exists.
using TMultiCellsList = std::deque<TMultiCell>;

// One column of a TMultiGrid, owning its cells.
class TMultiColumn
{
public:
    TMultiColumn(TMultiGrid* grid, int index, int rows);
    TMultiColumn(const TMultiColumn&) = delete;
    TMultiColumn& operator=(const TMultiColumn&) = delete;

    TMultiGrid* Grid() const { return m_grid; }
    int Index() const { return m_index; }
    TMultiCellsList& MultiCellsList() { return m_cells; }
    const TMultiCellsList& MultiCellsList() const { return m_cells; }

    // Copies the column's properties and its cells' properties (as far as both have rows).
    void Assign(const TMultiColumn& other);

    int Tag() const { return m_tag; }
    void SetTag(int t);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool r);
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool e);

private:
    friend class TMultiCell;
    friend class TMultiGrid;
    void resizeCells(int rows);

    TMultiGrid* m_grid;
    int m_index;
    int m_tag = 0;
    int m_enabledCells = 0;
    bool m_readOnly = false;
    bool m_enabled = true;
    TMultiCellsList m_cells;
};

// The columns of a grid, owned.
using TMultiCollection = std::vector<std::unique_ptr<TMultiColumn>>;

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
    bool m_inside = false;
    QPoint m_lastTopLeft{-1, -1};
};
