/*
 * Holds the formula frame and its helpers. TFormulaTextEdit is a one-line editor whose keys reach
 * the frame first through keyPressed; TFormulaHighlighter colours words, numbers and symbols;
 * TFormulaItemPopup lists completions drawn by ItemDelegate. The frame loads the focused entry's
 * formula in ShowData and switches in SetEditState between editing (apply and restore buttons) and
 * the result view (the emulator grid and the true or false panel). It hands itself to the
 * document's ApplyFormula through the Editor adapter, which sends errors and success back. The
 * emulator grid writes each argument's value into the dictionary's ArgTable and evaluates the
 * formula again at once.
 */
#include "untFrameFormulaEditor.h"

#include "ConfiguratorDocument.h"
#include "FormulaEmulator.h"
#include "FormulaLanguage.h"
#include "NumberText.h"
#include "Prompts.h"
#include "TMultiGrid.h"
#include "Winspinedit.h"
#include "ui_untFrameFormulaEditor.h"
#include "untArgTable.h"
#include "untDictionary.h"
#include "untElement.h"
#include "untProcessCtrl.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QVBoxLayout>

namespace nodiconf {

namespace {

// The two texts used both for a result and in the combo cells; combo index 0 is kFalse, so the
// index is also the value stored for an argument.
const QString kTrue = QStringLiteral("Истина");
const QString kFalse = QStringLiteral("Ложь");

bool isCtrlSpace(const QKeyEvent* e, bool shift)
{
    // Other modifiers such as the keypad flag are masked out; Shift must match exactly as asked,
    // so Ctrl+Alt+Space matches neither form.
    const Qt::KeyboardModifiers mods =
        e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    return e->key() == Qt::Key_Space &&
           mods == (shift ? (Qt::ControlModifier | Qt::ShiftModifier) : Qt::ControlModifier);
}

void infoColours(QWidget* w)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0xE1));
    pal.setColor(QPalette::WindowText, Qt::black);
    w->setPalette(pal);
    // Filling the background makes the palette's window colour show on a label.
    w->setAutoFillBackground(true);
}

QLabel* hintPopup(QWidget* parent, const char* name)
{
    // A tool-tip window that is shown without activation, so the editor keeps the focus while it
    // is up.
    auto* label = new QLabel(parent, Qt::ToolTip | Qt::FramelessWindowHint);
    label->setObjectName(QLatin1String(name));
    label->setAttribute(Qt::WA_ShowWithoutActivating);
    label->setFrameShape(QFrame::Box);
    label->setMargin(2);
    infoColours(label);
    label->hide();
    return label;
}

// One line of the item list: the word in its colour (an argument's brackets with the words for
// its numbers in italics), and the description from the second column on.
class ItemDelegate : public QAbstractItemDelegate
{
public:
    explicit ItemDelegate(TFormulaItemPopup* popup) : QAbstractItemDelegate(popup), m_popup(popup)
    {
    }
    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        // The delegate reads the popup's item list, not the list widget's text, so the rows and
        // m_items must stay in the same order.
        const QList<FormulaAssist::Item>& items = m_popup->Items();
        if (index.row() < 0 || index.row() >= items.size())
            return;
        const FormulaAssist::Item& item = items.at(index.row());
        const bool selected = option.state & QStyle::State_Selected;
        p->save();
        if (selected)
            p->fillRect(option.rect, option.palette.highlight());
        // On a selected row every colour becomes the highlighted-text colour, so the words stay
        // readable on the highlight.
        const QColor black = selected ? option.palette.highlightedText().color() : Qt::black;
        auto colour = [&](const QColor& c) { return selected ? black : c; };
        QFont font = option.font;
        int x = option.rect.left() + 2;
        // The baseline centres the text vertically: with a row 20 high, ascent 12 and descent 3 it
        // lies (20 + 12 - 3) / 2 = 14 below the top.
        const int base =
            option.rect.top() +
            (option.rect.height() + p->fontMetrics().ascent() - p->fontMetrics().descent()) / 2;
        auto draw = [&](const QString& text, const QColor& c, bool italic) {
            font.setItalic(italic);
            p->setFont(font);
            p->setPen(c);
            p->drawText(x, base, text);
            // Each piece moves x on by its own width in its own font, italic included, so the
            // pieces follow one another without gaps.
            x += QFontMetrics(font).horizontalAdvance(text);
        };
        draw(item.word, colour(TFormulaHighlighter::ColorOf(item.kind)), false);
        // With Brackets::Two the loop words and a comma come before the address words; with any
        // other bracket kind only the address words stand between the brackets.
        if (item.brackets != FormulaAssist::Brackets::None) {
            const QColor symbol = colour(TFormulaHighlighter::SymbolColor());
            draw(QStringLiteral("["), symbol, false);
            if (item.brackets == FormulaAssist::Brackets::Two) {
                draw(FormulaAssist::LoopWords(), black, true);
                draw(QStringLiteral(","), black, false);
            }
            draw(FormulaAssist::AddressWords(item.brackets == FormulaAssist::Brackets::Two), black,
                 true);
            draw(QStringLiteral("]"), symbol, false);
        }
        // The description starts at the popup's first-column width whatever the length of this
        // row's word, so descriptions line up in a column.
        x = option.rect.left() + 2 + m_popup->FirstColumnWidth();
        draw(item.description, black, false);
        p->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        // The width is only a hint; the row height is the font height plus 2, the same rowHeight
        // SetItems sizes the popup with.
        return QSize(100, option.fontMetrics.height() + 2);
    }

private:
    TFormulaItemPopup* m_popup;
};

} // namespace

// --- The line editor ---------------------------------------------------------------------------

TFormulaTextEdit::TFormulaTextEdit(QWidget* parent) : QPlainTextEdit(parent)
{
    // A fixed-pitch font is asked for, with a monospace hint to fall back on when the named one is
    // missing.
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(13);
    setFont(font);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Text, Qt::black);
    setPalette(pal);
    // Lines wrap at the widget's width, but no key enters a break, so the text stays one logical
    // line shown over several rows.
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves the focus on, unless the frame has already taken it to choose an item.
    setTabChangesFocus(true);
    // The widget then emits customContextMenuRequested, which the frame answers with its own menu.
    setContextMenuPolicy(Qt::CustomContextMenu);
}

void TFormulaTextEdit::keyPressEvent(QKeyEvent* event)
{
    bool accepted = false;
    // The frame's handler runs first and takes the key by setting accepted.
    emit keyPressed(event, accepted);
    if (accepted) {
        event->accept();
        return;
    }
    // One line: no key breaks it or enters a tab.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        event->ignore();
        return;
    default:
        break;
    }
    // The text is read before the base class handles the event.
    const QString typed = event->text();
    QPlainTextEdit::keyPressEvent(event);
    // Only a single printable character typed into a writable editor raises characterTyped;
    // Backspace and the arrows do not.
    if (typed.size() == 1 && typed.at(0).isPrint() && !isReadOnly())
        emit characterTyped(typed.at(0));
}

void TFormulaTextEdit::typeCharacter(QChar c)
{
    if (isReadOnly())
        return;
    // Inserting by code raises the same characterTyped a keystroke would, so a pending character
    // from a chosen item opens its popup too.
    insertPlainText(QString(c));
    emit characterTyped(c);
}

void TFormulaTextEdit::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    // A pop-up of the editor never takes the focus, so losing it means leaving the editor.
    if (event->reason() != Qt::PopupFocusReason)
        emit focusLeft();
}

bool TFormulaTextEdit::canInsertFromMimeData(const QMimeData* source) const
{
    // Any text is accepted; its line breaks are flattened when it is inserted.
    return source->hasText();
}

void TFormulaTextEdit::insertFromMimeData(const QMimeData* source)
{
    QString text = source->text();
    // CR LF pairs become one space first, so "a\r\nb" pastes as "a b", not with two spaces.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    for (QChar& c : text)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t'))
            c = QLatin1Char(' ');
    insertPlainText(text);
}

// --- Colours -------------------------------------------------------------------------------------

TFormulaHighlighter::TFormulaHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {}

QColor TFormulaHighlighter::ColorOf(FormulaAssist::Kind kind)
{
    // Identifier, and any value not handled above, gets the identifier colour.
    switch (kind) {
    case FormulaAssist::Kind::KeyWord:
        return KeyWordColor();
    case FormulaAssist::Kind::Symbol:
        return SymbolColor();
    case FormulaAssist::Kind::Identifier:
        break;
    }
    return IdentifierColor();
}

void TFormulaHighlighter::highlightBlock(const QString& text)
{
    auto format = [](const QColor& c, bool bold) {
        QTextCharFormat f;
        f.setForeground(c);
        f.setFontWeight(bold ? QFont::Bold : QFont::Normal);
        return f;
    };
    // Brackets, comma, dot and the angle signs never count as letters here, so each is coloured
    // alone as a symbol.
    auto isLetter = [](QChar c) {
        return Formula::IsIdentifierChar(c) && !QStringLiteral("(),.<>[]").contains(c);
    };
    int i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        // Spaces keep their default format.
        if (c == QLatin1Char(' ')) {
            ++i;
            continue;
        }
        if (!isLetter(c)) {
            // Each non-letter character is coloured alone as a bold symbol.
            setFormat(i, 1, format(SymbolColor(), true));
            ++i;
            continue;
        }
        const int start = i;
        while (i < text.size() && isLetter(text.at(i)))
            ++i;
        // Words are compared in lower case, so the keywords match in whatever case they were
        // typed.
        const QString word = text.mid(start, i - start).toLower();
        // Four words take the keyword colour without bold; a word NumberText reads as a 32-bit
        // integer takes the number colour; any other word is a bold identifier.
        if (word == QStringLiteral("и") || word == QStringLiteral("или") ||
            word == QStringLiteral("иск") || word == QStringLiteral("не"))
            setFormat(start, i - start, format(KeyWordColor(), false));
        else if (NumberText::toInt32(word).has_value())
            setFormat(start, i - start, format(NumberColor(), true));
        else
            setFormat(start, i - start, format(IdentifierColor(), true));
    }
}

// --- The item list -------------------------------------------------------------------------------

TFormulaItemPopup::TFormulaItemPopup(QWidget* parent)
    : QFrame(parent, Qt::ToolTip | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("scpFormulaItem"));
    // Shown without activation and with a list that never takes the focus, so keys keep going to
    // the editor, which passes the moves on through MoveKey.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFrameShape(QFrame::Box);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("lstFormulaItem"));
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setItemDelegate(new ItemDelegate(this));
    m_list->setUniformItemSizes(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette pal = m_list->palette();
    pal.setColor(QPalette::Base, QColor(0xFF, 0xFB, 0xF0));
    m_list->setPalette(pal);
    layout->addWidget(m_list);
    connect(m_list, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { emit chosen(m_list->row(item)); });
    hide();
}

void TFormulaItemPopup::SetItems(const FormulaAssist::ItemList& list)
{
    m_items = list.items;
    m_list->clear();
    for (int i = 0; i < m_items.size(); ++i)
        m_list->addItem(m_items.at(i).word);
    const QFontMetrics fm(m_list->font());
    // The first column is as wide as the widest word the list reports, and every description
    // starts after it.
    m_firstColumn = fm.horizontalAdvance(list.widest);
    // 450 pixels, or as wide as the longest description needs beside the first column.
    int description = 0;
    for (const FormulaAssist::Item& i : std::as_const(m_items))
        description = std::max(description, fm.horizontalAdvance(i.description));
    const int scrollBar = m_list->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // Example: first column 120, descriptions 260 and a scroll bar of 16 give 408, which is raised
    // to 450; anything above 900 is capped at 900.
    const int width = std::clamp(m_firstColumn + description + scrollBar + 12, 450, 900);
    const int rowHeight = fm.height() + 2;
    // Between 1 and 15 rows are shown; an empty list still gets one row's height.
    const int rows = std::min<int>(15, std::max<int>(1, int(m_items.size())));
    resize(width, rows * rowHeight + 2 * m_list->frameWidth() + 2);
    // The first row is current after each fill; SetCurrent does nothing on an empty list.
    SetCurrent(0);
}

int TFormulaItemPopup::Current() const
{
    return m_list->currentRow();
}

void TFormulaItemPopup::SetCurrent(int row)
{
    if (m_items.isEmpty())
        return;
    // Clamping makes moves stop at the ends: Up on row 0 stays at 0, and PageDown near the end
    // lands on the last row.
    m_list->setCurrentRow(std::clamp(row, 0, int(m_items.size()) - 1));
}

bool TFormulaItemPopup::MoveKey(int key)
{
    // A page is 14 rows, one less than the 15 the popup shows at most, so one row stays in view
    // after a page move.
    const int page = 14;
    switch (key) {
    case Qt::Key_Up:
        SetCurrent(Current() - 1);
        return true;
    case Qt::Key_Down:
        SetCurrent(Current() + 1);
        return true;
    case Qt::Key_PageUp:
        SetCurrent(Current() - page);
        return true;
    case Qt::Key_PageDown:
        SetCurrent(Current() + page);
        return true;
    default:
        return false;
    }
}

void TFormulaItemPopup::SelectPrefix(const QString& prefix)
{
    if (prefix.isEmpty())
        return;
    for (int i = 0; i < m_items.size(); ++i) {
        // The first item whose word starts with the typed text, ignoring case, becomes current;
        // with no match the current row stays as it was.
        if (m_items.at(i).word.startsWith(prefix, Qt::CaseInsensitive)) {
            SetCurrent(i);
            return;
        }
    }
}

// --- The editor as the formula operations see it -------------------------------------------------

class TframeFormulaEditor::Editor : public FormulaEdit
{
public:
    explicit Editor(TframeFormulaEditor* frame) : m_frame(frame) {}
    QString text() const override { return m_frame->sedtFormula()->toPlainText(); }
    // The caret goes to the end, where typing would continue.
    void setText(const QString& text) override
    {
        m_frame->sedtFormula()->setPlainText(text);
        m_frame->sedtFormula()->moveCursor(QTextCursor::End);
    }
    void clearUndo() override { m_frame->sedtFormula()->document()->clearUndoRedoStacks(); }
    bool isVisible() const override { return m_frame->sedtFormula()->isVisible(); }
    void showError(int wordPosition, const QString& expected) override
    {
        // ApplyFormula reports what it finds through showError and applied, which the frame turns
        // into the error popup or the result view.
        m_frame->scpErrorExecute(wordPosition, expected);
    }
    // A successful apply leaves editing, which rebuilds the emulator grid and shows the result.
    void applied() override { m_frame->SetEditState(false); }

private:
    TframeFormulaEditor* m_frame;
};

// --- The frame -----------------------------------------------------------------------------------

TframeFormulaEditor::TframeFormulaEditor(QWidget* parent)
    : TframeData(parent), ui(std::make_unique<Ui::TframeFormulaEditor>()),
      m_edit(std::make_unique<Editor>(this))
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrameFormulaEditor"));
    // The highlighter is parented to the editor's document and goes with it.
    sgsFormula = new TFormulaHighlighter(ui->sedtFormula->document());
    sgsFormula->setObjectName(QStringLiteral("sgsFormula"));
    // The height is fixed at three lines of text plus 12 pixels: with 15-pixel lines the editor is
    // 57 pixels high.
    ui->sedtFormula->setFixedHeight(ui->sedtFormula->fontMetrics().height() * 3 + 12);

    QFont bold = ui->pnlFormulaResult->font();
    bold.setBold(true);
    ui->pnlFormulaResult->setFont(bold);
    infoColours(ui->pnlFormulaResult);
    infoColours(ui->pnlFormulaEmuNoArgs);
    ui->pnlFormulaResult->hide();

    // The popups are children of the frame but tool-tip windows, so they float over the other
    // widgets at global positions.
    m_itemPopup = new TFormulaItemPopup(this);
    m_paramsPopup = hintPopup(this, "scpFormulaParams");
    m_errorPopup = hintPopup(this, "scpError");
    buildMenu();

    // One fixed header row, whose texts InitData sets, and one data row to start with; column 0 is
    // later widened to fill the viewport.
    TMultiGrid* grid = ui->mgdFormulaEmu;
    grid->SetColCount(2);
    grid->SetRowCount(2);
    grid->SetFixedCols(0);
    grid->SetFixedRows(1);
    grid->SetDefaultRowHeight(22);
    grid->SetColWidths(0, 284);
    grid->SetColWidths(1, 127);
    grid->SetAlignmentH(mahCenter);
    grid->SetAlignmentV(mavCenter);
    grid->SetIndentH(2);
    grid->SetIndentV(2);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ui->pnlFormulaEmuNoArgs->hide();

    TFormulaTextEdit* edit = ui->sedtFormula;
    connect(edit, &QPlainTextEdit::textChanged, this, &TframeFormulaEditor::sedtFormulaChange);
    connect(edit, &TFormulaTextEdit::keyPressed, this, &TframeFormulaEditor::editorKey);
    connect(edit, &TFormulaTextEdit::characterTyped, this, &TframeFormulaEditor::characterTyped);
    // Leaving the editor closes the popups and writes the text into the entry.
    connect(edit, &TFormulaTextEdit::focusLeft, this, [this] {
        ClosePopups();
        sedtFormulaExit();
    });
    connect(edit, &QWidget::customContextMenuRequested, this,
            &TframeFormulaEditor::pumFormulaEditorPopup);
    connect(ui->btnApplyFormula, &QPushButton::clicked, this,
            &TframeFormulaEditor::btnApplyFormulaClick);
    connect(ui->btnRestoreFormula, &QPushButton::clicked, this,
            &TframeFormulaEditor::btnRestoreFormulaClick);
    connect(m_itemPopup, &TFormulaItemPopup::chosen, this, &TframeFormulaEditor::chooseItem);
    connect(grid, &TMultiGrid::OnSetEditText, this, &TframeFormulaEditor::mgdFormulaEmuSetEditText);
    // The viewport filter catches the double clicks that toggle true and false; the panel filter
    // catches resizes.
    grid->viewport()->installEventFilter(this);
    ui->pnlFormulaEditorEmu->installEventFilter(this);
    // A spin value counts at every change, not only when the cell is left.
    connect(grid->spinEditor(), &QLineEdit::textChanged, this, [this, grid](const QString& text) {
        // Changes are counted only while the spin editor is shown.
        if (grid->spinEditor()->isVisible())
            mgdFormulaEmuSetEditText(grid->Col(), grid->Row(), text);
    });
}

TframeFormulaEditor::~TframeFormulaEditor()
{
    // The editor loses the focus while the widgets go, after this frame's own parts have gone.
    ui->sedtFormula->disconnect(this);
    ui->mgdFormulaEmu->disconnect(this);
    // The spin editor is a separate object, so its connection to this frame is cut as well.
    ui->mgdFormulaEmu->spinEditor()->disconnect(this);
}

TFormulaTextEdit* TframeFormulaEditor::sedtFormula() const
{
    return ui->sedtFormula;
}

TMultiGrid* TframeFormulaEditor::mgdFormulaEmu() const
{
    return ui->mgdFormulaEmu;
}

FormulaEdit& TframeFormulaEditor::Edit()
{
    return *m_edit;
}

TElement* TframeFormulaEditor::CurrentElement() const
{
    // No document or no valid node gives no entry, and every handler below checks for that.
    if (!m_document || !m_node.isValid())
        return nullptr;
    return m_document->Tree().Element(m_node);
}

bool TframeFormulaEditor::InitData()
{
    // The catalogue is the document's, opened by the main window before the frames.
    Align = Alignment::Client;
    ShowLater = true;
    // Header texts go into row 0, the one fixed row.
    ui->mgdFormulaEmu->GetCells(0, 0)->SetText(QStringLiteral("Аргумент"));
    ui->mgdFormulaEmu->GetCells(1, 0)->SetText(QStringLiteral("Значение"));
    return true;
}

void TframeFormulaEditor::ShowData()
{
    TElement* e = CurrentElement();
    if (!e)
        return;
    // m_filling keeps sedtFormulaChange from treating the loaded text as an edit.
    m_filling = true;
    ui->sedtFormula->setPlainText(e->ParameterValue);
    m_filling = false;
    ui->sedtFormula->setReadOnly(e->AccessType == 1 || e->AccessType == 6);
    // Clearing undo after loading means Undo cannot bring back the previous entry's text.
    ui->sedtFormula->document()->clearUndoRedoStacks();
    // An entry marked Loaded starts in the editing state and is then applied at once, and the
    // applied call from the document switches to the result view; any other entry shows the grid
    // and result straight away.
    SetEditState(e->Loaded);
    if (e->Loaded && m_document)
        m_document->ApplyFormula(m_node, Edit());
}

void TframeFormulaEditor::HideData()
{
    ClosePopups();
}

void TframeFormulaEditor::ClosePopups()
{
    m_errorPopup->hide();
    m_itemPopup->hide();
    m_paramsPopup->hide();
}

void TframeFormulaEditor::SetEditState(bool editing)
{
    m_editing = editing;
    // The buttons go away: the one that was pressed gives the focus back to the formula.
    if (!editing && (ui->btnApplyFormula->hasFocus() || ui->btnRestoreFormula->hasFocus()))
        ui->sedtFormula->setFocus();
    ui->btnApplyFormula->setVisible(editing);
    ui->btnRestoreFormula->setVisible(editing);
    // Editing hides the result and the emulator; leaving it rebuilds the grid for the current
    // formula and evaluates it with every argument at 0.
    ui->pnlFormulaResult->setVisible(!editing);
    if (editing) {
        ui->pnlFormulaEditorEmu->hide();
        return;
    }
    FillEmulatorGrid();
    ShowResult();
}

void TframeFormulaEditor::sedtFormulaChange()
{
    // Ignored while ShowData fills the editor or the host changes focus, so only the user's typing
    // counts.
    if (m_filling || !m_host || m_host->FocusChanging())
        return;
    SetEditState(true);
    if (TElement* e = CurrentElement())
        e->Loaded = true;
    m_host->SetValueChanged(true);
    m_host->SetModified(true);
}

void TframeFormulaEditor::sedtFormulaExit()
{
    TElement* e = CurrentElement();
    if (!e)
        return;
    // The raw text goes into ParameterValue on every focus loss, applied or not, and the node is
    // repainted to show it.
    e->ParameterValue = ui->sedtFormula->toPlainText();
    if (m_document)
        m_document->Tree().RepaintNode(m_node);
}

void TframeFormulaEditor::btnApplyFormulaClick()
{
    // The typing the pop-ups helped with is over; a new error opens its pop-up again.
    ClosePopups();
    // ApplyFormula works on the node through Edit(); a failure comes back through showError and a
    // success through applied.
    if (m_document && CurrentElement())
        m_document->ApplyFormula(m_node, Edit());
}

void TframeFormulaEditor::btnRestoreFormulaClick()
{
    ClosePopups();
    TElement* e = CurrentElement();
    if (!e || !m_document)
        return;
    QString text;
    // DecodeFormula rebuilds the text from the stored FormulaCode; on success its trimmed form
    // replaces both the entry's value and the editor's text.
    if (m_document->Formulas().DecodeFormula(e->FormulaCode, text)) {
        e->ParameterValue = text.trimmed();
        // setText fires textChanged, which switches to editing and marks the document, so
        // SetEditState(false) has to come after it to return to the result view.
        Edit().setText(e->ParameterValue);
        SetEditState(false);
        m_document->Tree().SetIcon(m_node, 1);
    } else {
        // In a batch run no box is shown; the node is only repainted.
        if (!TProcessCtrl::IsBatchRun(m_document->RunContext()))
            Prompts::instance().error(this, QStringLiteral("Не возможно восстановить формулу"));
        m_document->Tree().RepaintNode(m_node);
    }
}

// --- Keys and pop-ups ----------------------------------------------------------------------------

QString TframeFormulaEditor::lineText() const
{
    return ui->sedtFormula->toPlainText();
}

int TframeFormulaEditor::caretPosition() const
{
    return ui->sedtFormula->textCursor().position();
}

QRect TframeFormulaEditor::caretRect() const
{
    const QRect r = ui->sedtFormula->cursorRect();
    // The caret rectangle is mapped to screen coordinates because the popups are top-level
    // windows.
    return QRect(ui->sedtFormula->viewport()->mapToGlobal(r.topLeft()), r.size());
}

void TframeFormulaEditor::placePopup(QWidget* popup, const QRect& under)
{
    QPoint at = under.bottomLeft() + QPoint(0, 1);
    if (const QScreen* screen = QApplication::screenAt(at)) {
        const QRect area = screen->availableGeometry();
        // The popup is kept inside the screen's free area: pulled left at the right edge, and put
        // above the caret when it would run past the bottom.
        at.setX(std::min(at.x(), area.right() - popup->width()));
        if (at.y() + popup->height() > area.bottom())
            at.setY(under.top() - popup->height() - 1);
    }
    popup->move(at);
    popup->show();
    // The filter follows the window the frame is in now and is removed from the previous one, so
    // moving or hiding that window closes the popups.
    if (QWidget* top = window(); top != m_popupWindow) {
        if (m_popupWindow)
            m_popupWindow->removeEventFilter(this);
        m_popupWindow = top;
        top->installEventFilter(this);
    }
}

void TframeFormulaEditor::editorKey(QKeyEvent* event, bool& accepted)
{
    // While the item list is up it gets the navigation keys first.
    if (m_itemPopup->isVisible()) {
        if (m_itemPopup->MoveKey(event->key())) {
            accepted = true;
            return;
        }
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        // Tab chooses as well, so while the list is up the editor's own Tab handling is not
        // reached.
        case Qt::Key_Tab:
            accepted = true;
            chooseItem(m_itemPopup->Current());
            return;
        case Qt::Key_Escape:
            accepted = true;
            m_itemPopup->hide();
            return;
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
            // The caret leaves the place the list was opened for.
            m_itemPopup->hide();
            // These keys are not taken, so after the list closes they still move the caret or
            // delete as usual.
            break;
        default:
            break;
        }
    }
    // Ctrl+Space opens the item list and Ctrl+Shift+Space the parameter hint, whether the list was
    // up or not.
    if (isCtrlSpace(event, false)) {
        accepted = true;
        scpFormulaItemExecute();
        return;
    }
    if (isCtrlSpace(event, true)) {
        accepted = true;
        scpFormulaParamsExecute();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Escape:
        // Escape is taken only when it closes a hint or an error; otherwise it goes on to the
        // editor.
        if (m_paramsPopup->isVisible() || m_errorPopup->isVisible()) {
            accepted = true;
            m_paramsPopup->hide();
            m_errorPopup->hide();
        }
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // "Применить" is the frame's default button.
        accepted = true;
        // Enter is always taken, even when nothing is being edited, so it never reaches the line
        // editor.
        if (m_editing)
            btnApplyFormulaClick();
        return;
    default:
        break;
    }
}

void TframeFormulaEditor::characterTyped(QChar c)
{
    if (m_itemPopup->isVisible()) {
        const int caret = caretPosition();
        // The typed text runs from where the list opened to the caret: with "x.abc" and the list
        // opened at 2, caret 5 gives "abc".
        const QString typed = lineText().mid(m_listAnchor, caret - m_listAnchor);
        bool word = caret > m_listAnchor;
        for (QChar t : typed)
            word = word && Formula::IsIdentifierChar(t) && t != QLatin1Char('.');
        if (word) {
            m_itemPopup->SelectPrefix(typed);
            return;
        }
        m_itemPopup->hide();
    }
    // A dot or a space opens the item list for what follows; a bracket, angle sign or comma opens
    // the parameter hint, with the character as the word to fall back on.
    if (c == QLatin1Char('.') || c == QLatin1Char(' ')) {
        scpFormulaItemExecute();
        return;
    }
    if (c == QLatin1Char('[') || c == QLatin1Char('<') || c == QLatin1Char('>') ||
        c == QLatin1Char(','))
        scpFormulaParamsExecute(QString(c));
}

bool TframeFormulaEditor::scpFormulaItemExecute()
{
    m_itemPopup->hide();
    // No list is offered in a read-only editor or without a document.
    if (ui->sedtFormula->isReadOnly() || !m_document)
        return false;
    FormulaAssist assist(m_document->Formulas().Catalogue());
    FormulaAssist::ItemList list;
    // Proposals gets the word before the caret; false means there is nothing to propose and no
    // popup opens.
    if (!assist.Proposals(FormulaAssist::WordBeforeCaret(lineText(), caretPosition()), list))
        return false;
    m_paramsPopup->hide();
    m_itemPopup->SetItems(list);
    // The anchor is where the list opened; what is typed after it picks a row and is replaced by
    // the chosen item.
    m_listAnchor = caretPosition();
    placePopup(m_itemPopup, caretRect());
    return true;
}

bool TframeFormulaEditor::scpFormulaParamsExecute(const QString& currentWord)
{
    m_paramsPopup->hide();
    if (!m_document)
        return false;
    QString word = FormulaAssist::WordAtCaret(lineText(), caretPosition());
    // With no word at the caret, the text passed in, a typed symbol or an item's hint word, is
    // looked up instead.
    if (word.isEmpty())
        word = currentWord;
    FormulaAssist assist(m_document->Formulas().Catalogue());
    QStringList lines;
    if (!assist.ParameterHint(word, lines))
        return false;
    // The hint lines go into the label one per line, and the label is sized to them before it is
    // placed.
    m_paramsPopup->setText(lines.join(QLatin1Char('\n')));
    m_paramsPopup->adjustSize();
    placePopup(m_paramsPopup, caretRect());
    return true;
}

void TframeFormulaEditor::scpErrorExecute(int wordPosition, const QString& expected)
{
    // From the start of the line one word per position: the word at fault is selected, or the
    // caret stands at the end when the formula ended too early.
    const QString text = lineText();
    QList<QPair<int, int>> words;
    // If IsIdentifierChar accepts letters and refuses spaces, "ab cd" gives the words (0, 2) and
    // (3, 5), so wordPosition 1 selects "cd".
    for (int i = 0; i < text.size();) {
        if (!Formula::IsIdentifierChar(text.at(i))) {
            ++i;
            continue;
        }
        const int start = i;
        while (i < text.size() && Formula::IsIdentifierChar(text.at(i)))
            ++i;
        words.append({start, i});
    }
    QTextCursor cursor = ui->sedtFormula->textCursor();
    // A position past the last word, or a negative one, puts the caret at the end of the text.
    if (wordPosition >= 0 && wordPosition < words.size()) {
        cursor.setPosition(words.at(wordPosition).first);
        cursor.setPosition(words.at(wordPosition).second, QTextCursor::KeepAnchor);
    } else {
        cursor.movePosition(QTextCursor::End);
    }
    ui->sedtFormula->setTextCursor(cursor);
    // The popup is placed under the start of the selection, not its end.
    QTextCursor start = cursor;
    start.setPosition(cursor.selectionStart());
    const QRect r = ui->sedtFormula->cursorRect(start);
    m_errorPopup->setText(QStringLiteral("Ожидается:") + expected);
    m_errorPopup->adjustSize();
    placePopup(m_errorPopup,
               QRect(ui->sedtFormula->viewport()->mapToGlobal(r.topLeft()), r.size()));
}

void TframeFormulaEditor::chooseItem(int row)
{
    const QList<FormulaAssist::Item>& items = m_itemPopup->Items();
    m_itemPopup->hide();
    // An out-of-range row only closes the list.
    if (row < 0 || row >= items.size())
        return;
    const FormulaAssist::Insertion insertion = FormulaAssist::Insert(items.at(row).insert);
    TFormulaTextEdit* edit = ui->sedtFormula;
    QTextCursor cursor = edit->textCursor();
    // What was typed to pick the row gives way to the row's text.
    if (cursor.position() > m_listAnchor) {
        // Example: list opened at 4 and "ab" typed, caret at 6: positions 4 to 6 are selected and
        // replaced by the item's text.
        cursor.setPosition(m_listAnchor);
        cursor.setPosition(edit->textCursor().position(), QTextCursor::KeepAnchor);
    }
    cursor.insertText(insertion.text);
    // caretBack moves the caret left into the inserted text: inserting "f()" with caretBack 1
    // leaves it before the closing bracket.
    if (insertion.caretBack > 0)
        cursor.movePosition(QTextCursor::Left, QTextCursor::MoveAnchor, insertion.caretBack);
    edit->setTextCursor(cursor);
    if (!insertion.hintWord.isEmpty())
        scpFormulaParamsExecute(insertion.hintWord);
    // The pending character is typed through typeCharacter, so it raises characterTyped and opens
    // its popup like a keystroke; PendingChar is emptied before that call, so the handlers run
    // during it see none.
    if (!insertion.pending.isNull()) {
        PendingChar = insertion.pending;
        const QChar c = PendingChar;
        PendingChar = QChar();
        edit->typeCharacter(c);
    }
}

// --- The context menu ----------------------------------------------------------------------------

void TframeFormulaEditor::buildMenu()
{
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("pumFormulaEditor"));
    TFormulaTextEdit* e = ui->sedtFormula;
    struct Entry
    {
        const char* name;
        const char16_t* text;
        std::function<void()> run;
    };
    // Entries with no name stand for separators.
    const Entry entries[] = {
        {"pumFormulaEditor_Undo", u"&Отменить", [e] { e->undo(); }},
        {"pumFormulaEditor_Redo", u"&Повторить", [e] { e->redo(); }},
        {nullptr, nullptr, {}},
        {"pumFormulaEditor_Cut", u"&Вырезать", [e] { e->cut(); }},
        {"pumFormulaEditor_Copy", u"&Копировать", [e] { e->copy(); }},
        {"pumFormulaEditor_Paste", u"Вст&авить", [e] { e->paste(); }},
        {"pumFormulaEditor_Delete", u"&Удалить", [e] { e->textCursor().removeSelectedText(); }},
        {nullptr, nullptr, {}},
        {"pumFormulaEditor_SelectAll", u"В&ыделить все", [e] { e->selectAll(); }},
    };
    for (const Entry& entry : entries) {
        if (!entry.name) {
            m_menu->addSeparator();
            continue;
        }
        QAction* a = m_menu->addAction(QString::fromUtf16(entry.text));
        a->setObjectName(QLatin1String(entry.name));
        // The actions are found again by object name when the menu opens, so each name must be
        // unique in the menu.
        connect(a, &QAction::triggered, this, entry.run);
    }
}

void TframeFormulaEditor::pumFormulaEditorPopup(const QPoint& pos)
{
    TFormulaTextEdit* e = ui->sedtFormula;
    const bool writable = !e->isReadOnly();
    const bool selection = e->textCursor().hasSelection();
    auto item = [this](const char* name) {
        return m_menu->findChild<QAction*>(QLatin1String(name));
    };
    // Item states are set afresh on each request: every edit needs a writable editor, while Copy
    // needs only a selection.
    item("pumFormulaEditor_Undo")->setEnabled(writable && e->document()->isUndoAvailable());
    item("pumFormulaEditor_Redo")->setEnabled(writable && e->document()->isRedoAvailable());
    item("pumFormulaEditor_Cut")->setEnabled(writable && selection);
    item("pumFormulaEditor_Copy")->setEnabled(selection);
    item("pumFormulaEditor_Delete")->setEnabled(writable && selection);
    item("pumFormulaEditor_Paste")->setEnabled(writable && e->canPaste());
    m_menu->popup(e->viewport()->mapToGlobal(pos));
}

// --- The emulator --------------------------------------------------------------------------------

void TframeFormulaEditor::FillEmulatorGrid()
{
    TMultiGrid* grid = ui->mgdFormulaEmu;
    // Any open cell editor is closed before the rows are rebuilt.
    grid->HideControls();
    // Row 1 is reset to an empty plain-text row, which stays as the only data row when there are
    // no arguments.
    grid->SetRowCount(2);
    for (int c = 0; c < 2; ++c) {
        TMultiCell* cell = grid->GetCells(c, 1);
        cell->SetCellType(mctText);
        cell->SetText(QString());
        cell->SetReadOnly(false);
    }
    TElement* e = CurrentElement();
    QList<EmulatorArgument> arguments;
    if (e && m_document) {
        FormulaEngine& engine = m_document->Formulas();
        // The arguments come from the entry's formula code, and the engine turns each coded
        // argument into its word.
        arguments = EmulatorArguments(e->FormulaCode, *m_document->Dictionary().ArgTable,
                                      [&engine](const QString& text, QString& word) {
                                          return engine.DecodeArgument(text, word);
                                      });
    }
    TArgTable* table = m_document ? m_document->Dictionary().ArgTable.get() : nullptr;
    // One header row plus one per argument, or two rows when there are none: 3 arguments give 4
    // rows.
    grid->SetRowCount(int(arguments.size()) + 1 + (arguments.isEmpty() ? 1 : 0));
    for (int i = 0; i < arguments.size(); ++i) {
        const EmulatorArgument& a = arguments.at(i);
        const int r = i + 1;
        TMultiCell* name = grid->GetCells(0, r);
        name->SetCellType(mctText);
        name->SetText(a.name);
        name->SetReadOnly(true);
        TMultiCell* value = grid->GetCells(1, r);
        value->SetReadOnly(false);
        value->SetTag(a.slot);
        // Every argument starts at 0 in ArgTable, matching the 0 or false its cell shows, so the
        // first result uses those values.
        table->SetValue(a.slot, 0);
        // Numeric arguments get a spin from 0 to 255 that wraps at both ends; the others get a
        // false-or-true combo whose index is the value.
        if (a.numeric) {
            value->SetCellType(mctSpin);
            value->SetMinValue(0);
            value->SetMaxValue(255);
            value->SetSpinWrap(true);
            value->SetText(QStringLiteral("0"));
        } else {
            value->SetCellType(mctCombo);
            value->SetItems({kFalse, kTrue});
            value->SetItemIndex(0);
        }
    }
    const bool any = !arguments.isEmpty();
    // With no arguments the grid gives way to the no-arguments panel.
    grid->setVisible(any);
    ui->pnlFormulaEmuNoArgs->setVisible(!any);
    ui->pnlFormulaEditorEmu->show();
    pnlFormulaEditorEmuResize();
}

void TframeFormulaEditor::pnlFormulaEditorEmuResize()
{
    // The names take what the values leave.
    TMultiGrid* grid = ui->mgdFormulaEmu;
    // Example: viewport 420 wide and value column 127 leave 291 for the names; the name column is
    // never narrower than 50.
    grid->SetColWidths(0, std::max(50, grid->viewport()->width() - grid->ColWidths(1) - 2));
}

void TframeFormulaEditor::ShowResult()
{
    const TElement* e = CurrentElement();
    // No entry or no document shows false.
    const bool value =
        e && m_document && EvaluateFormula(e->FormulaCode, *m_document->Dictionary().ArgTable);
    ui->pnlFormulaResult->setText(value ? kTrue : kFalse);
}

void TframeFormulaEditor::mgdFormulaEmuSetEditText(int col, int row, const QString& text)
{
    const TMultiCell* cell = ui->mgdFormulaEmu->GetCells(col, row);
    if (!cell || !m_document)
        return;
    int value = 0;
    // A combo cell gives its index and a spin cell its text as a number, 0 when the text is no
    // number; any other cell changes nothing.
    if (cell->CellType() == mctCombo)
        value = cell->ItemIndex();
    else if (cell->CellType() == mctSpin)
        value = NumberText::toInt32(text).value_or(0);
    else
        return;
    // A negative value is stored as 0, and the result is evaluated again at once.
    m_document->Dictionary().ArgTable->SetValue(cell->Tag(), std::max(0, value));
    ShowResult();
}

bool TframeFormulaEditor::event(QEvent* event)
{
    // The pop-ups stand above every window: they go with the activation of the frame's window
    // (a box, a dialog or another program in front).
    if (event->type() == QEvent::WindowDeactivate)
        ClosePopups();
    return TframeData::event(event);
}

bool TframeFormulaEditor::eventFilter(QObject* watched, QEvent* event)
{
    // Moving, resizing, changing the state of or hiding the watched top window closes the popups,
    // which would otherwise stay at their old screen position.
    if (watched == m_popupWindow) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowStateChange:
        case QEvent::Hide:
            ClosePopups();
            break;
        default:
            break;
        }
        return TframeData::eventFilter(watched, event);
    }
    TMultiGrid* grid = ui->mgdFormulaEmu;
    if (watched == ui->pnlFormulaEditorEmu && event->type() == QEvent::Resize)
        pnlFormulaEditorEmuResize();
    if (watched == grid->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        // The click is mapped from viewport to grid coordinates before MouseCoord turns it into a
        // column and row.
        const QPoint cell = grid->MouseCoord(grid->viewport()->mapTo(grid, at));
        if (grid->GetCells(cell.x(), cell.y()) && grid->SetCurrentCell(cell.x(), cell.y())) {
            mgdFormulaEmuDblClick();
            return true;
        }
    }
    return TframeData::eventFilter(watched, event);
}

void TframeFormulaEditor::mgdFormulaEmuDblClick()
{
    TMultiGrid* grid = ui->mgdFormulaEmu;
    TMultiCell* cell = grid->GetCells(grid->Col(), grid->Row());
    if (!cell || cell->CellType() != mctCombo)
        return;
    // The index toggles between 0 and 1; any other index becomes 1.
    cell->SetItemIndex(cell->ItemIndex() == 1 ? 0 : 1);
    // The new value goes through the same path as an edit, which stores it and refreshes the
    // result.
    mgdFormulaEmuSetEditText(grid->Col(), grid->Row(), cell->Text());
}

} // namespace nodiconf
