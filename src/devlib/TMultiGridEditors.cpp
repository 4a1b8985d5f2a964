// The in-place editors of the typed-cell grid: the text editor, the spin edit, the date or time
// picker, the list and the dialog button.
#include "TMultiGridEditors.h"
#include "TMultiGrid.h"

#include "Clock.h"
#include "NumberText.h"
#include "Winspinedit.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <limits>

namespace MultiGridEditors {

namespace {

bool isMaskMeta(QChar c)
{
    return QStringLiteral("AaNnXx90Dd#HhBb").contains(c);
}

} // namespace

// Reads a mask of the form "mask;save literals;blank". With three or more fields, the last field
// is the blank character (only its first character counts). Of the fields left, the last is the
// save-literals flag when there are two or more. The rest is joined back with ';'. For example,
// "!000-000;0;_" gives blank '_', saveLiterals false and mask "!000-000", which becomes
// "999-999;_". An empty mask gives an empty Qt mask, which clears any mask on the edit.
EditMaskParts toQtInputMask(const QString& classMask)
{
    EditMaskParts out;
    if (classMask.isEmpty())
        return out;
    QStringList fields = classMask.split(QLatin1Char(';'));
    QChar blank = QLatin1Char('_');
    if (fields.size() >= 3) {
        const QString b = fields.takeLast();
        if (!b.isEmpty())
            blank = b.at(0);
    }
    // With only two fields, as in "000;0", the second field is the flag and the blank stays '_';
    // any value but "0" keeps the literals.
    if (fields.size() >= 2)
        out.saveLiterals = fields.takeLast() != QLatin1String("0");
    const QString mask = fields.join(QLatin1Char(';'));
    QString qt;
    for (int i = 0; i < mask.size(); ++i) {
        const QChar c = mask.at(i);
        switch (c.unicode()) {
        case 'L':
            qt += QLatin1Char('A');
            break; // letter, required
        case 'l':
            qt += QLatin1Char('a');
            break;
        case 'A':
            qt += QLatin1Char('N');
            break; // letter or digit
        case 'a':
            qt += QLatin1Char('n');
            break;
        case 'C':
            qt += QLatin1Char('X');
            break; // any character
        case 'c':
            qt += QLatin1Char('x');
            break;
        case '0':
            qt += QLatin1Char('9');
            break; // digit, required
        case '9':
            qt += QLatin1Char('0');
            break;
        case '#':
            qt += QLatin1Char('#');
            break;
        case '!':
            break; // blanks are trimmed at the start: no Qt counterpart needed
        case '_':
            qt += QLatin1Char(' ');
            break;
        case '>':
            // Only the pair "><" is read as one item, so ">" followed by anything else is an
            // ordinary upper-case switch.
            if (i + 1 < mask.size() && mask.at(i + 1) == QLatin1Char('<')) {
                qt += QLatin1Char('!'); // "<>": case conversion off
                ++i;
            } else {
                qt += QLatin1Char('>');
            }
            break;
        case '<':
            qt += QLatin1Char('<');
            break;
        // The escaped character is copied behind a Qt backslash. A lone backslash at the very end
        // is dropped.
        case '\\':
            if (i + 1 < mask.size()) {
                qt += QLatin1Char('\\');
                qt += mask.at(++i);
            }
            break;
        default:
            // Unhandled letters, Qt placeholder characters and Qt's own control characters are
            // escaped so that Qt shows them literally instead of reading them as input positions
            // or switches. Other characters, such as '-', are literals in Qt already and pass
            // through unchanged.
            if (c.isLetter() || isMaskMeta(c) || QStringLiteral("<>![]{}").contains(c))
                qt += QLatin1Char('\\');
            qt += c;
            break;
        }
    }
    // Qt takes the blank character after the last ';' of the mask.
    out.qtMask = qt + QLatin1Char(';') + blank;
    return out;
}

// Walks the Qt mask and the shown text side by side. Case switches and brackets use no shown
// position. An escaped literal uses one position and is skipped. A placeholder position is kept
// unless it shows the blank. For example, mask "999-999;_" and shown "12_-456" give "12456".
// Without a one-character ";blank" ending, the blank is a space. The walk stops when the shown
// text runs out.
QString stripMaskLiterals(const QString& mask, const QString& shown)
{
    QString body = mask;
    QChar blank = QLatin1Char(' ');
    const int semi = int(body.lastIndexOf(QLatin1Char(';')));
    if (semi >= 0 && semi == body.size() - 2) {
        blank = body.at(semi + 1);
        body.truncate(semi);
    }
    QString out;
    int pos = 0;
    for (int i = 0; i < body.size() && pos < shown.size(); ++i) {
        const QChar c = body.at(i);
        if (c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('!') ||
            c == QLatin1Char('[') || c == QLatin1Char(']') || c == QLatin1Char('{') ||
            c == QLatin1Char('}'))
            continue;
        if (c == QLatin1Char('\\')) {
            ++i; // an escaped literal
            ++pos;
            continue;
        }
        if (isMaskMeta(c) && shown.at(pos) != blank)
            out += shown.at(pos);
        ++pos;
    }
    return out;
}

// Walks up the parent chain from w; a null w gives false.
bool insideOf(const QWidget* owner, const QWidget* w)
{
    for (; w; w = w->parentWidget())
        if (w == owner)
            return true;
    return false;
}

} // namespace MultiGridEditors

using namespace MultiGridEditors;

void TMultiGrid::createEditors()
{
    // All the editors are children of the viewport, so they are placed in viewport coordinates, as
    // visualRect gives them. The button takes no focus, so a click on it leaves the focus where it
    // was.
    m_button = new QPushButton(QStringLiteral("..."), viewport());
    m_button->setObjectName(QStringLiteral("btnCell"));
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->hide();
    // The installed filters send the button's, the text editor's and the picker's events to the
    // grid's eventFilter. The spin edit gets no filter; its signals are connected below instead.
    m_button->installEventFilter(this);

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("mnuCellList"));

    m_edit = new QLineEdit(viewport());
    m_edit->setObjectName(QStringLiteral("edtCell"));
    m_edit->setFrame(false);
    m_edit->hide();
    m_edit->installEventFilter(this);
    // Qt emits textEdited only for user edits, not for setText, so forcing the case here does not
    // run the lambda again. The cursor is restored because setText moves it to the end.
    connect(m_edit, &QLineEdit::textEdited, this, [this](const QString& text) {
        const TMultiCell* cell = GetCells(m_col, m_row);
        if (!cell || cell->CharCase() == TEditCharCase::ecNormal)
            return;
        const QString forced =
            cell->CharCase() == TEditCharCase::ecUpperCase ? text.toUpper() : text.toLower();
        if (forced != text) {
            const int pos = m_edit->cursorPosition();
            m_edit->setText(forced);
            m_edit->setCursorPosition(pos);
        }
    });

    m_spin = new TWinSpinEdit(viewport());
    m_spin->setObjectName(QStringLiteral("spnCell"));
    m_spin->setFrame(false);
    m_spin->SetAutoSize(false); // it fits the cell it edits
    m_spin->hide();
    // Does for the spin edit what a FocusIn does for the other editors in editorEventFilter: it
    // sets the accept mark so that leaving the editor stores its value.
    connect(m_spin, &TWinSpinEdit::OnEnter, this, [this] {
        m_acceptMark = true;
        if (const TMultiCell* cell = GetCells(m_col, m_row))
            emit OnEditorEnter(m_col, m_row, cell->Text());
    });
    connect(m_spin, &TWinSpinEdit::OnExit, this, [this] { endEditor(EditorKind::spin); });
    connect(m_spin, &TWinSpinEdit::OnKeyDown, this, [this](int& key, Qt::KeyboardModifiers shift) {
        editorKey(EditorKind::spin, key, shift);
    });
    // Characters and key releases go on to the grid's handlers, as from the other editors.
    connect(m_spin, &TWinSpinEdit::OnKeyPress, this, [this](QChar key) { emit OnKeyPress(key); });
    connect(m_spin, &TWinSpinEdit::OnKeyUp, this,
            [this](int key, Qt::KeyboardModifiers shift) { emit OnKeyUp(key, shift); });
    // Each arrow click stores the spin value into the cell at once and raises OnSetEditText, but
    // not OnEditorApply.
    connect(m_spin, &TWinSpinEdit::OnBtnClick, this, [this](TUDBtnType) {
        if (m_openEditor != EditorKind::spin || m_spin->isReadOnly())
            return;
        if (TMultiCell* cell = GetCells(m_col, m_row)) {
            cell->SetText(m_spin->text());
            emit OnSetEditText(m_col, m_row, cell->Text());
        }
    });

    m_picker = new QDateTimeEdit(viewport());
    m_picker->setObjectName(QStringLiteral("dtpCell"));
    m_picker->setFrame(false);
    m_picker->hide();
    m_picker->installEventFilter(this);
}

// A null cell is not editable.
bool TMultiGrid::cellEditable(const TMultiCell* cell) const
{
    // The grid's read-only flag acts only through the cells it was given to: a cell made
    // writable afterwards, or added afterwards, can be edited.
    return cell && cell->Enabled() && !cell->ReadOnly();
}

// Empty when indexOf gives no valid index for the current cell.
QRect TMultiGrid::editorRect() const
{
    const QModelIndex index = indexOf(m_col, m_row);
    if (!index.isValid())
        return {};
    return visualRect(index);
}

void TMultiGrid::openEditor()
{
    TMultiCell* cell = GetCells(m_col, m_row);
    // Fixed cells and cells that are disabled or read-only get no editor, and m_openEditor stays
    // none.
    if (!cellEditable(cell) || m_col < m_fixedCols || m_row < m_fixedRows)
        return;
    const QRect rect = editorRect();
    // The one-pixel inset keeps the cell's grid lines visible around the editor.
    const QRect inner = rect.adjusted(1, 1, -1, -1);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, cell->BackColor());
    pal.setColor(QPalette::Text, cell->FontColor());
    switch (cell->CellType()) {
    case mctText:
        m_edit->setPalette(pal);
        // A MaxLength of zero or less means no limit of the cell's own, and 32767 is used. The
        // password character only switches the echo mode; which character it is does not matter.
        m_edit->setMaxLength(cell->MaxLength() > 0 ? cell->MaxLength() : 32767);
        m_edit->setEchoMode(cell->PasswordChar().isNull() ? QLineEdit::Normal
                                                          : QLineEdit::Password);
        // The mask is set before the text so that the text is fitted to this cell's mask and not
        // the last one.
        m_edit->setInputMask(toQtInputMask(cell->EditMask()).qtMask);
        m_edit->setText(cell->Text());
        m_edit->setGeometry(inner);
        m_edit->show();
        m_openEditor = EditorKind::text;
        break;
    case mctSpin: {
        m_spin->setPalette(pal);
        // From whatever limits the last spin cell left, in the order the spin edit takes them.
        m_spin->SetSigned(true);
        // For example, if the last cell left a minimum of 100 and this cell's maximum is 50, the
        // minimum is lowered first so that the new maximum is not held up by the old minimum.
        m_spin->SetMinValue(std::numeric_limits<int>::min());
        m_spin->SetMaxValue(cell->MaxValue());
        m_spin->SetMinValue(cell->MinValue());
        m_spin->SetIncrement(cell->Increment());
        m_spin->SetWrap(cell->SpinWrap());
        // A text that is not a 32-bit integer opens at the cell's minimum.
        m_spin->SetValue(NumberText::toInt32(cell->Text()).value_or(cell->MinValue()));
        m_spin->setGeometry(inner);
        m_spin->show();
        m_openEditor = EditorKind::spin;
        break;
    }
    case mctDateTime: {
        m_picker->setPalette(pal);
        // The range is opened wide before the value is set, so that the previous cell's limits
        // cannot clamp it. The cell's own range is applied at the end.
        m_picker->setDateTimeRange(QDateTime(QDate(1899, 12, 30), QTime(0, 0)),
                                   QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59)));
        const bool time = cell->DTKind() == TDTKind::dtkTime;
        QString display = cell->DTFormat();
        if (display.isEmpty()) {
            const QLocale locale;
            display = time ? locale.timeFormat(QLocale::LongFormat)
                           : locale.dateFormat(cell->DateFormat() == TDTDateFormat::dfLong
                                                   ? QLocale::LongFormat
                                                   : QLocale::ShortFormat);
            // Qt's 't' (time zone) is taken out of the locale's long time format. " t" goes first
            // so its leading space is removed as well.
            if (time)
                display.remove(QLatin1String(" t")).remove(QLatin1Char('t'));
        }
        m_picker->setDisplayFormat(display);
        m_picker->setCalendarPopup(!time && cell->DateMode() == TDTDateMode::dmComboBox);
        // A text that does not read as a date or time opens at the current date or time from
        // Clock.
        const auto value = cell->readDateTime(cell->Text());
        const QDateTime now = Clock::instance().now();
        if (time)
            m_picker->setTime(value ? value->time() : now.time());
        else
            m_picker->setDate(value ? value->date() : now.date());
        m_picker->setDateTimeRange(cell->MinDate(), cell->MaxDate());
        m_picker->setGeometry(inner);
        m_picker->show();
        m_openEditor = EditorKind::picker;
        break;
    }
    case mctCombo:
    // List and dialog cells get only the button at the right edge of the cell (18 pixels wide for
    // a list, DlgBtnWidth for a dialog). m_openEditor stays none, so focusEditor has nothing to
    // focus for them.
    case mctDialog: {
        const bool list = cell->CellType() == mctCombo;
        const int w = list ? 18 : cell->DlgBtnWidth();
        m_button->setText(list ? QStringLiteral("...") : cell->DlgBtnCaption());
        m_button->setGeometry(rect.right() + 1 - w, rect.top() + 1, w, rect.height() - 2);
        m_button->show();
        break;
    }
    case mctProgress:
    case mctCheck:
        break;
    }
}

void TMultiGrid::placeEditors()
{
    // The editors are null until createEditors has run.
    if (!m_edit)
        return;
    const QRect rect = editorRect();
    const QRect inner = rect.adjusted(1, 1, -1, -1);
    if (m_edit->isVisible())
        m_edit->setGeometry(inner);
    if (m_spin->isVisible())
        m_spin->setGeometry(inner);
    if (m_picker->isVisible())
        m_picker->setGeometry(inner);
    // The button keeps the width openEditor gave it and only follows the cell's position and
    // height.
    if (m_button->isVisible())
        m_button->setGeometry(rect.right() + 1 - m_button->width(), rect.top() + 1,
                              m_button->width(), rect.height() - 2);
}

void TMultiGrid::HideControls()
{
    if (!m_edit)
        return;
    // Hiding is no end of editing: nothing is stored, even when an editor had the focus.
    const bool wasEnding = m_ending;
    // While m_ending is set, an endEditor that comes from the editor's losing focus returns at
    // once. The old value is restored rather than cleared, so a caller already inside endEditor
    // keeps its guard.
    m_ending = true;
    QWidget* focused = QApplication::focusWidget();
    // The focus moves to the grid only when it is on one of the viewport's children, such as an
    // open editor.
    if (focused && focused != this && insideOf(viewport(), focused))
        setFocus(Qt::OtherFocusReason);
    m_button->hide();
    m_edit->hide();
    m_spin->hide();
    m_picker->hide();
    m_openEditor = EditorKind::none;
    m_ending = wasEnding;
}

void TMultiGrid::focusEditor()
{
    // For list, dialog, progress and check cells openEditor leaves none open, so nothing gets the
    // focus.
    if (m_openEditor == EditorKind::none)
        openEditor();
    switch (m_openEditor) {
    case EditorKind::text:
        m_edit->setFocus(Qt::OtherFocusReason);
        break;
    case EditorKind::spin:
        m_spin->setFocus(Qt::OtherFocusReason);
        break;
    case EditorKind::picker:
        m_picker->setFocus(Qt::OtherFocusReason);
        break;
    case EditorKind::none:
        break;
    }
}

QString TMultiGrid::plainEditText() const
{
    // With UseEditText the text as the mask shows it, literals and blanks included; else the
    // edit's text, which keeps the literals only when the mask says so.
    const TMultiCell* cell = GetCells(m_col, m_row);
    // Order matters here: an edit without a mask and a null cell both give the plain text.
    // Stripping happens only when the cell's mask says not to save literals.
    if (m_edit->inputMask().isEmpty())
        return m_edit->text();
    if (cell && cell->UseEditText())
        return m_edit->displayText();
    if (!cell || toQtInputMask(cell->EditMask()).saveLiterals)
        return m_edit->text();
    return stripMaskLiterals(m_edit->inputMask(), m_edit->displayText());
}

// Reads the widget that matches the cell's type, whether or not it is open, so a closed editor
// gives what it last held. List, dialog, progress and check cells give an empty text.
QString TMultiGrid::GetEditorText() const
{
    const TMultiCell* cell = GetCells(m_col, m_row);
    if (!cell)
        return {};
    switch (cell->CellType()) {
    case mctText:
        return m_edit->text();
    case mctSpin:
        return m_spin->text();
    case mctDateTime:
        return cell->writeDateTime(m_picker->dateTime());
    default:
        return {};
    }
}

void TMultiGrid::SetEditorText(const QString& text)
{
    const TMultiCell* cell = GetCells(m_col, m_row);
    if (!cell)
        return;
    // Opens the editor first so the text lands in a visible editor. The cell's own text changes
    // only when the editor ends with the accept mark set.
    if (m_openEditor == EditorKind::none)
        openEditor();
    switch (cell->CellType()) {
    case mctText:
        m_edit->setText(text);
        break;
    case mctSpin:
        // A text that is not an integer gives the spin edit's current minimum.
        m_spin->SetValue(NumberText::toInt32(text).value_or(m_spin->MinValue()));
        break;
    case mctDateTime: {
        const auto value = cell->readDateTime(text);
        const QDateTime now = Clock::instance().now();
        if (cell->DTKind() == TDTKind::dtkTime)
            m_picker->setTime(value ? value->time() : now.time());
        else
            m_picker->setDate(value ? value->date() : now.date());
        break;
    }
    default:
        break;
    }
    reselectCell();
}

QWidget* TMultiGrid::typingEditor() const
{
    QWidget* editor = m_openEditor == EditorKind::text     ? static_cast<QWidget*>(m_edit)
                      : m_openEditor == EditorKind::spin   ? static_cast<QWidget*>(m_spin)
                      : m_openEditor == EditorKind::picker ? static_cast<QWidget*>(m_picker)
                                                           : nullptr;
    // The focus may be on a child of the editor, such as a spin or picker's inner line edit, so
    // the whole chain is checked.
    return editor && insideOf(editor, QApplication::focusWidget()) ? editor : nullptr;
}

void TMultiGrid::reselectCell()
{
    if (m_col < m_fixedCols || m_row < m_fixedRows || !GetCells(m_col, m_row))
        return;
    // The editor that is open keeps what it holds (typing in progress, or a text the program
    // put there); only a closed one opens with the cell's text.
    if (m_openEditor == EditorKind::none)
        openEditor();
    else
        placeEditors();
    MDrawCell(m_col, m_row);
    // The cell is current already: what the handler answers changes nothing.
    bool canSelect = true;
    emit OnSelectCell(m_col, m_row, canSelect);
}

void TMultiGrid::endEditor(EditorKind kind)
{
    // Returns for a nested call and for a kind that is not the one open, for instance a late
    // focus-out from an editor already replaced by another.
    if (m_ending || m_openEditor != kind)
        return;
    m_ending = true;
    QString text;
    const TMultiCell* cell = GetCells(m_col, m_row);
    if (kind == EditorKind::text)
        text = plainEditText();
    else if (kind == EditorKind::spin)
        text = m_spin->text();
    else if (cell)
        text = cell->writeDateTime(m_picker->dateTime());
    m_ending = false;
    HideControls();
    // The mark is set when the editor gets the focus and cleared by Escape. Leaving by focus
    // therefore stores the value, while Escape discards it.
    if (m_acceptMark)
        storeEditorText(text, true);
}

void TMultiGrid::storeEditorText(const QString& text, bool apply)
{
    TMultiCell* cell = GetCells(m_col, m_row);
    if (!cell)
        return;
    // Both signals carry the cell's text as read back after SetText.
    cell->SetText(text);
    emit OnSetEditText(m_col, m_row, cell->Text());
    if (apply)
        emit OnEditorApply(m_col, m_row, cell->Text());
}

void TMultiGrid::editorKey(EditorKind kind, int& key, Qt::KeyboardModifiers shift)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
        // Return and Enter accept, Escape discards. The editor is ended before OnKeyDown, so the
        // handler sees it closed and the cell already updated.
        m_acceptMark = key != Qt::Key_Escape;
        endEditor(kind);
        emit OnKeyDown(key, shift);
        // The editor is done with this key.
        key = 0;
        return;
    }
    // For other keys a handler may set the key to 0, which the callers take as the key being
    // eaten.
    emit OnKeyDown(key, shift);
}

void TMultiGrid::DropDownMouseDown()
{
    const TMultiCell* cell = GetCells(m_col, m_row);
    if (!cell || cell->CellType() != mctCombo)
        return;
    // The list is rebuilt from the cell's items each time it opens.
    m_menu->clear();
    const int col = m_col;
    const int row = m_row;
    for (const QString& line : cell->Items()) {
        QAction* a = m_menu->addAction(line);
        // The choice goes to the cell captured when the list opened, even if the current cell has
        // moved since. It sets the text directly and raises OnSetEditText, but not OnEditorApply.
        connect(a, &QAction::triggered, this, [this, col, row, line] {
            TMultiCell* target = GetCells(col, row);
            if (!target)
                return;
            target->SetText(line);
            HideControls();
            emit OnSetEditText(col, row, target->Text());
        });
    }
    const QRect rect = editorRect();
    // The list opens just below the cell's bottom-left corner.
    m_menu->popup(viewport()->mapToGlobal(rect.bottomLeft() + QPoint(0, 1)));
}

void TMultiGrid::DlgBtnMouseDown()
{
    const TMultiCell* cell = GetCells(m_col, m_row);
    if (!cell || cell->CellType() != mctDialog)
        return;
    const int col = m_col;
    const int row = m_row;
    if (!m_button->isVisible())
        openEditor();
    // The button's rectangle is reported in grid coordinates.
    const QRect b(m_button->mapTo(this, QPoint(0, 0)), m_button->size());
    emit OnDialogShow(col, row, b.top(), b.left(), b.height(), b.width());
    // Without a dialog window nothing was shown: reported as a dialog closed without choice.
    int result = QDialog::Rejected;
    // The cell is looked up again because OnDialogShow handlers may have changed the grid.
    cell = GetCells(col, row);
    if (cell && cell->DlgForm())
        result = cell->DlgForm()->exec();
    emit OnDialogClose(col, row, result);
    // The focus returns to the grid once the modal dialog closes.
    setFocus(Qt::OtherFocusReason);
}

bool TMultiGrid::editorEventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == m_button && type == QEvent::MouseButtonPress) {
        const TMultiCell* cell = GetCells(m_col, m_row);
        auto* me = static_cast<QMouseEvent*>(event);
        if (cell && cell->CellType() == mctCombo) {
            // A list opens on any mouse button, while a dialog button answers only to the left
            // one. A press on the button in any other case is not eaten.
            DropDownMouseDown(); // any mouse button opens the list
            return true;
        }
        if (cell && cell->CellType() == mctDialog && me->button() == Qt::LeftButton) {
            DlgBtnMouseDown();
            return true;
        }
        return false;
    }
    if (watched == m_edit || watched == m_picker) {
        const EditorKind kind = watched == m_edit ? EditorKind::text : EditorKind::picker;
        if (type == QEvent::FocusIn) {
            m_acceptMark = true;
            if (const TMultiCell* cell = GetCells(m_col, m_row))
                emit OnEditorEnter(m_col, m_row, cell->Text());
        } else if (type == QEvent::FocusOut) {
            // A focus loss to a pop-up, such as the picker's calendar, does not end the edit.
            if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
                endEditor(kind);
        } else if (type == QEvent::KeyPress) {
            auto* ke = static_cast<QKeyEvent*>(event);
            int key = ke->key();
            editorKey(kind, key, ke->modifiers());
            // Only printable characters raise OnKeyPress, so Return, Enter and Escape do not.
            if (!ke->text().isEmpty() && ke->text().at(0).isPrint())
                emit OnKeyPress(ke->text().at(0));
            // A handler that cleared the key has eaten it.
            if (key == 0 && ke->key() != 0)
                return true;
        } else if (type == QEvent::KeyRelease) {
            auto* ke = static_cast<QKeyEvent*>(event);
            emit OnKeyUp(ke->key(), ke->modifiers());
        }
    }
    // Every other event goes on to the watched widget as usual.
    return false;
}
