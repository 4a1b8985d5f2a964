#pragma once

#include <QColor>
#include <QDateTime>
#include <QStringList>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

class QDialog;
class TMultiGrid;
class TMultiColumn;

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
