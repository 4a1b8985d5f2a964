// The cells and columns of the typed-cell grid.
#include "TMultiCell.h"
#include "TMultiGrid.h"

#include "DateTimeText.h"

#include <QDialog>
#include <QPointer>

namespace {

// Used when a cell's own text format is empty, both by EffectiveDTTextFormat and by SetDTKind,
// which stores them.
const QString defaultDateTextFormat = QStringLiteral("dd/mm/yyyy");
const QString defaultTimeTextFormat = QStringLiteral("h:nn:ss");

} // namespace

// Properties that only some cell types use. A block exists only after the first write through
// extra(), and every reader goes through extraOrDefault, so a cell that was never written keeps no
// block and reads these initial values.
struct TMultiCell::Extra
{
    QStringList items;
    QString editMask;
    QString dlgBtnCaption = QStringLiteral("...");
    QString dtFormat;
    QString dtTextFormat;
    // The zero date of the class library is 30 December 1899.
    QDateTime minDate{QDate(1899, 12, 30), QTime(0, 0)};
    QDateTime maxDate{QDate(9999, 12, 31), QTime(0, 0)};
    // Becomes null when the dialog is destroyed, so DlgForm then returns null.
    QPointer<QDialog> dlgForm;
    QChar passwordChar;
    int maxValue = 0;
    int minValue = 0;
    int increment = 1;
    int maxLength = 0;
    int itemIndex = -1;
    int dlgBtnWidth = 18;
    int progress = 0;
    TDTKind dtKind = TDTKind::dtkDate;
    TDTDateMode dateMode = TDTDateMode::dmComboBox;
    TDTDateFormat dateFormat = TDTDateFormat::dfShort;
    TDTCalAlignment calAlignment = TDTCalAlignment::dtaLeft;
    TProgressOrientation progressOrient = TProgressOrientation::pbHorizontal;
    TCheckAlignment checkAlignment = TCheckAlignment::taRightJustify;
};

// A new cell takes the grid's current background, font colour, indents and alignment; the indents
// are cut to a byte.
TMultiCell::TMultiCell(TMultiColumn* column, int row) : m_column(column), m_row(row)
{
    const TMultiGrid* g = column->Grid();
    m_backColor = g->m_backColor.rgba();
    m_fontColor = g->m_defaultFontColor;
    m_indentH = quint8(g->m_indentH);
    m_indentV = quint8(g->m_indentV);
    m_alignH = g->m_alignH;
    m_alignV = g->m_alignV;
}

TMultiCell::~TMultiCell() = default;

TMultiGrid* TMultiCell::Grid() const
{
    return m_column->Grid();
}

int TMultiCell::Col() const
{
    return m_column->Index();
}

TMultiCell::Extra& TMultiCell::extra()
{
    // Made on first write: a setter that calls this gives the cell a block for good, even when it
    // writes a default value.
    if (!m_extra)
        m_extra = std::make_unique<Extra>();
    return *m_extra;
}

const TMultiCell::Extra& TMultiCell::extraOrDefault() const
{
    // One shared, read-only block of default values for every cell without its own.
    static const Extra defaults;
    return m_extra ? *m_extra : defaults;
}

void TMultiCell::redraw()
{
    Grid()->cellChanged(this);
}

void TMultiCell::Assign(const TMultiCell& other)
{
    if (&other == this)
        return;
    // The column counts its enabled cells; the count moves only when this cell's enabled state
    // actually changes.
    const bool wasEnabled = m_enabled;
    m_text = other.m_text;
    // A deep copy, so the two cells never share one block; a source without a block leaves this
    // cell without one too.
    m_extra = other.m_extra ? std::make_unique<Extra>(*other.m_extra) : nullptr;
    m_tag = other.m_tag;
    m_backColor = other.m_backColor;
    m_fontColor = other.m_fontColor;
    m_indentH = other.m_indentH;
    m_indentV = other.m_indentV;
    m_cellType = other.m_cellType;
    m_alignH = other.m_alignH;
    m_alignV = other.m_alignV;
    m_charCase = other.m_charCase;
    m_enabled = other.m_enabled;
    m_readOnly = other.m_readOnly;
    m_spinWrap = other.m_spinWrap;
    m_useEditText = other.m_useEditText;
    m_progressSmooth = other.m_progressSmooth;
    m_checked = other.m_checked;
    if (wasEnabled != m_enabled)
        m_column->m_enabledCells += m_enabled ? 1 : -1;
    redraw();
}

void TMultiCell::SetCellType(TCellType t)
{
    m_cellType = t;
    redraw();
}

bool TMultiCell::SetText(const QString& text)
{
    switch (CellType()) {
    case mctCombo:
        // First an exact match. Example: items "On" and "Off" with the text "off" find nothing
        // here, and the loop below then gives index 1.
        extra().itemIndex = int(extraOrDefault().items.indexOf(text));
        if (extraOrDefault().itemIndex < 0) {
            // The string list's search does not regard case.
            const QStringList& items = extraOrDefault().items;
            for (int i = 0; i < items.size(); ++i)
                if (items.at(i).compare(text, Qt::CaseInsensitive) == 0) {
                    extra().itemIndex = i;
                    break;
                }
        }
        // The text is stored as given, not in the item's spelling, and it is stored even when no
        // item matches (index -1).
        m_text = text;
        break;
    case mctDateTime:
        if (text.isEmpty()) {
            m_text.clear();
        } else {
            // The text is parsed and rewritten, so a date or time cell stores its text in
            // EffectiveDTTextFormat; a text that does not parse returns before any change or
            // redraw.
            const auto value = readDateTime(text);
            if (!value)
                return false;
            m_text = writeDateTime(*value);
        }
        break;
    // The text is left as it is, yet the cell is redrawn and the call reports success.
    case mctProgress:
        break;
    default:
        m_text = text;
        break;
    }
    redraw();
    TMultiGrid* g = Grid();
    // The current cell's editor follows, and shows again when Esc had closed it.
    const bool hasEditor =
        CellType() == mctText || CellType() == mctSpin || CellType() == mctDateTime;
    if (hasEditor && g->isCurrent(this) && !m_readOnly && g->GetEditorText() != m_text)
        g->SetEditorText(m_text);
    return true;
}

QString TMultiCell::DisplayText() const
{
    const QChar p = PasswordChar();
    // Only a text cell is masked: a list cell with a password character still shows its text.
    if (!p.isNull() && CellType() == mctText)
        return QString(m_text.size(), p);
    return m_text;
}

const QStringList& TMultiCell::Items() const
{
    return extraOrDefault().items;
}

void TMultiCell::SetItems(const QStringList& items)
{
    extra().items = items;
}

int TMultiCell::ItemIndex() const
{
    return extraOrDefault().itemIndex;
}

void TMultiCell::SetItemIndex(int i)
{
    extra().itemIndex = i;
    const QStringList& items = extraOrDefault().items;
    // An index outside the items' range empties the text, but the index itself is stored as given.
    m_text = i >= 0 && i < items.size() ? items.at(i) : QString();
    redraw();
}

QString TMultiCell::EditMask() const
{
    return extraOrDefault().editMask;
}

void TMultiCell::SetEditMask(const QString& mask)
{
    extra().editMask = mask;
}

void TMultiCell::SetAlignmentH(TAlignmentH a)
{
    m_alignH = a;
    redraw();
}

void TMultiCell::SetAlignmentV(TAlignmentV a)
{
    m_alignV = a;
    redraw();
}

void TMultiCell::SetBackColor(const QColor& c)
{
    m_backColor = c.rgba();
    redraw();
}

void TMultiCell::SetFontColor(const QColor& c)
{
    m_fontColor = c.rgba();
    redraw();
}

void TMultiCell::SetCharCase(TEditCharCase c)
{
    m_charCase = quint8(c);
}

void TMultiCell::SetIndentH(int v)
{
    // The indents are stored in a byte; a value outside 0 to 255 is ignored, with no redraw.
    if (v < 0 || v > 255)
        return;
    m_indentH = quint8(v);
    redraw();
}

void TMultiCell::SetIndentV(int v)
{
    if (v < 0 || v > 255)
        return;
    m_indentV = quint8(v);
    redraw();
}

void TMultiCell::SetTag(int t)
{
    m_tag = t;
    TMultiGrid* g = Grid();
    // A tag is not drawn, so there is no redraw; the grid's signal carries the cell, its column,
    // its row and the new tag.
    emit g->OnCellsTagChange(this, Col(), m_row, t);
}

int TMultiCell::MaxValue() const
{
    return extraOrDefault().maxValue;
}

void TMultiCell::SetMaxValue(int v)
{
    extra().maxValue = v;
    redraw();
}

int TMultiCell::MinValue() const
{
    return extraOrDefault().minValue;
}

void TMultiCell::SetMinValue(int v)
{
    extra().minValue = v;
    redraw();
}

int TMultiCell::Increment() const
{
    return extraOrDefault().increment;
}

void TMultiCell::SetIncrement(int v)
{
    extra().increment = v;
}

int TMultiCell::MaxLength() const
{
    return extraOrDefault().maxLength;
}

void TMultiCell::SetMaxLength(int v)
{
    extra().maxLength = v;
}

int TMultiCell::DlgBtnWidth() const
{
    return extraOrDefault().dlgBtnWidth;
}

void TMultiCell::SetDlgBtnWidth(int v)
{
    extra().dlgBtnWidth = v;
}

int TMultiCell::Progress() const
{
    return extraOrDefault().progress;
}

void TMultiCell::SetProgress(int p)
{
    Extra& e = extra();
    // The minimum is applied first and the maximum last, so the maximum wins when the two cross.
    // Example: with both at their initial 0, any progress becomes 0; after SetMaxValue(100),
    // SetProgress(150) stores 100 and SetProgress(-5) stores 0.
    if (p < e.minValue)
        p = e.minValue;
    if (p > e.maxValue)
        p = e.maxValue;
    e.progress = p;
    redraw();
}

void TMultiCell::SetEnabled(bool e)
{
    // The column's count changes only on a real change, and the column counts as enabled while any
    // one of its cells is.
    if (e != m_enabled)
        m_column->m_enabledCells += e ? 1 : -1;
    m_enabled = e;
    m_column->m_enabled = m_column->m_enabledCells > 0;
    TMultiGrid* g = Grid();
    // A disabled current cell loses its editor controls.
    if (!e && g->isCurrent(this))
        g->HideControls();
    redraw();
}

void TMultiCell::SetReadOnly(bool r)
{
    m_readOnly = r;
    // The column stays read-only only while it already was and this cell is too: making one cell
    // writable clears the column's flag, while making one read-only never sets it.
    m_column->m_readOnly = m_column->m_readOnly && r;
    TMultiGrid* g = Grid();
    if (r && g->isCurrent(this))
        g->HideControls();
}

void TMultiCell::SetSpinWrap(bool w)
{
    m_spinWrap = w;
}

void TMultiCell::SetUseEditText(bool u)
{
    m_useEditText = u;
}

void TMultiCell::SetProgressSmooth(bool s)
{
    m_progressSmooth = s;
    redraw();
}

void TMultiCell::SetChecked(bool c)
{
    m_checked = c;
    redraw();
    TMultiGrid* g = Grid();
    emit g->OnCheck(Col(), m_row, c);
}

QChar TMultiCell::PasswordChar() const
{
    // Reads the block directly, so a cell without one yields a null character, which DisplayText
    // takes as no masking.
    return m_extra ? m_extra->passwordChar : QChar();
}

void TMultiCell::SetPasswordChar(QChar c)
{
    extra().passwordChar = c;
    redraw();
}

QDateTime TMultiCell::MaxDate() const
{
    return extraOrDefault().maxDate;
}

void TMultiCell::SetMaxDate(const QDateTime& d)
{
    extra().maxDate = d;
}

QDateTime TMultiCell::MinDate() const
{
    return extraOrDefault().minDate;
}

void TMultiCell::SetMinDate(const QDateTime& d)
{
    extra().minDate = d;
}

QString TMultiCell::DlgBtnCaption() const
{
    return extraOrDefault().dlgBtnCaption;
}

void TMultiCell::SetDlgBtnCaption(const QString& c)
{
    extra().dlgBtnCaption = c;
}

QString TMultiCell::DTFormat() const
{
    return extraOrDefault().dtFormat;
}

void TMultiCell::SetDTFormat(const QString& f)
{
    extra().dtFormat = f;
}

QString TMultiCell::DTTextFormat() const
{
    return extraOrDefault().dtTextFormat;
}

QString TMultiCell::EffectiveDTTextFormat() const
{
    // An empty stored format falls back by kind, so a cell with no block writes dates as
    // dd/mm/yyyy.
    const QString f = DTTextFormat();
    if (!f.isEmpty())
        return f;
    return DTKind() == TDTKind::dtkTime ? defaultTimeTextFormat : defaultDateTextFormat;
}

std::optional<QDateTime> TMultiCell::readDateTime(const QString& text) const
{
    if (DTKind() == TDTKind::dtkTime) {
        const auto t = DateTimeText::strToTime(text, EffectiveDTTextFormat());
        if (!t)
            return std::nullopt;
        // A time keeps the class library's zero date as its date part, the same day as the minimum
        // date's default.
        return QDateTime(QDate(1899, 12, 30), *t);
    }
    const auto d = DateTimeText::strToDate(text, EffectiveDTTextFormat());
    if (!d)
        return std::nullopt;
    return QDateTime(*d, QTime(0, 0));
}

QString TMultiCell::writeDateTime(const QDateTime& value) const
{
    if (DTKind() == TDTKind::dtkTime)
        return DateTimeText::formatTime(EffectiveDTTextFormat(), value.time());
    return DateTimeText::formatDate(EffectiveDTTextFormat(), value.date());
}

bool TMultiCell::SetDTTextFormat(const QString& f)
{
    // An empty cell has nothing to rewrite, so the format is taken at once and nothing is redrawn.
    if (m_text.isEmpty()) {
        extra().dtTextFormat = f;
        return true;
    }
    // The text is read with the old format before the format changes; reading it afterwards would
    // parse the old text with the new format.
    const auto value = readDateTime(m_text);
    if (!value)
        return false;
    extra().dtTextFormat = f;
    m_text = writeDateTime(*value);
    redraw();
    return true;
}

TDTKind TMultiCell::DTKind() const
{
    return extraOrDefault().dtKind;
}

void TMultiCell::SetDTKind(TDTKind k)
{
    Extra& e = extra();
    e.dtKind = k;
    // Only an empty format is filled, so a format set earlier is kept when the kind changes.
    if (e.dtTextFormat.isEmpty())
        e.dtTextFormat = k == TDTKind::dtkTime ? defaultTimeTextFormat : defaultDateTextFormat;
}

TDTDateMode TMultiCell::DateMode() const
{
    return extraOrDefault().dateMode;
}

void TMultiCell::SetDateMode(TDTDateMode m)
{
    extra().dateMode = m;
}

TDTDateFormat TMultiCell::DateFormat() const
{
    return extraOrDefault().dateFormat;
}

void TMultiCell::SetDateFormat(TDTDateFormat f)
{
    extra().dateFormat = f;
}

TDTCalAlignment TMultiCell::CalAlignment() const
{
    return extraOrDefault().calAlignment;
}

void TMultiCell::SetCalAlignment(TDTCalAlignment a)
{
    extra().calAlignment = a;
}

QDialog* TMultiCell::DlgForm() const
{
    return m_extra ? m_extra->dlgForm.data() : nullptr;
}

void TMultiCell::SetDlgForm(QDialog* form)
{
    extra().dlgForm = form;
}

TProgressOrientation TMultiCell::ProgressOrient() const
{
    return extraOrDefault().progressOrient;
}

void TMultiCell::SetProgressOrient(TProgressOrientation o)
{
    extra().progressOrient = o;
    redraw();
}

TCheckAlignment TMultiCell::CheckAlignment() const
{
    return extraOrDefault().checkAlignment;
}

void TMultiCell::SetCheckAlignment(TCheckAlignment a)
{
    extra().checkAlignment = a;
    redraw();
}

// ---------------------------------------------------------------------------------------------

TMultiColumn::TMultiColumn(TMultiGrid* grid, int index, int rows) : m_grid(grid), m_index(index)
{
    resizeCells(rows);
}

void TMultiColumn::resizeCells(int rows)
{
    // New cells are appended with their position as their row, and each one starts enabled and
    // counted; a deque keeps the addresses of the remaining cells when it grows or shrinks at its
    // back.
    while (int(m_cells.size()) < rows) {
        m_cells.emplace_back(this, int(m_cells.size()));
        ++m_enabledCells;
    }
    while (int(m_cells.size()) > rows) {
        // A removed enabled cell leaves the count, so the count stays equal to the enabled cells
        // present.
        if (m_cells.back().m_enabled)
            --m_enabledCells;
        m_cells.pop_back();
    }
}

void TMultiColumn::Assign(const TMultiColumn& other)
{
    if (&other == this)
        return;
    m_tag = other.m_tag;
    m_readOnly = other.m_readOnly;
    m_enabled = other.m_enabled;
    // Only the rows that both columns have are copied; this column's other cells keep their
    // properties, and each cell's Assign keeps the enabled count in step.
    const size_t n = std::min(m_cells.size(), other.m_cells.size());
    for (size_t i = 0; i < n; ++i)
        m_cells[i].Assign(other.m_cells[i]);
}

void TMultiColumn::SetTag(int t)
{
    m_tag = t;
    emit m_grid->OnColumnsTagChange(m_index, t);
}

void TMultiColumn::SetReadOnly(bool r)
{
    m_readOnly = r;
    // The column's flag overrides each cell's own flag, and every cell is redrawn.
    for (TMultiCell& c : m_cells) {
        c.m_readOnly = r;
        c.redraw();
    }
}

void TMultiColumn::SetEnabled(bool e)
{
    m_enabled = e;
    for (TMultiCell& c : m_cells) {
        c.m_enabled = e;
        c.redraw();
    }
    // After all cells take the column's state, the count is either all of them or none.
    m_enabledCells = e ? int(m_cells.size()) : 0;
}
