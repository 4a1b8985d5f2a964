/*
 * Implements an integer spin edit, a line edit with a TUpDown button pair laid over its right
 * edge. Button clicks, arrow keys and typing all pass through checkValue, which fits a value to
 * the limits, the step and the wrap. The value lives in m_value and the text is kept in line with
 * it: SetValue writes the text, and textChanged runs EditChange, which reads a typed number back
 * into the value. keyPressEvent lets only digits into the text, and on a signed edit a minus
 * negates the value. Pressing Enter or leaving the edit runs CorrectText, so the text then shows
 * the value that was taken.
 */
#include "Winspinedit.h"

#include "NumberText.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QStyle>
#include <QToolButton>
#include <limits>
#include <utility>

namespace {

// These are the bounds that the 64-bit working values are clamped to before they are turned back
// into an int.
constexpr qint64 kInt32Min = std::numeric_limits<qint32>::min();
constexpr qint64 kInt32Max = std::numeric_limits<qint32>::max();
constexpr int kUpDownWidth = 16;

} // namespace

TUpDown::TUpDown(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("UpDown"));
    setCursor(Qt::ArrowCursor);
    auto make = [this](const char* name, Qt::ArrowType arrow, TUDBtnType which) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setArrowType(arrow);
        // Holding a button down repeats its click, so the value keeps stepping.
        b->setAutoRepeat(true);
        // The edit keeps the focus while its buttons are pressed.
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRaise(false);
        connect(b, &QToolButton::clicked, this, [this, which] { emit clicked(which); });
        return b;
    };
    m_up = make("btnUp", Qt::UpArrow, TUDBtnType::btNext);
    m_down = make("btnDown", Qt::DownArrow, TUDBtnType::btPrev);
    // This is only a starting size; the owning edit's resizeEvent gives the buttons their width
    // and full height.
    resize(kUpDownWidth, 20);
}

void TUpDown::resizeEvent(QResizeEvent*)
{
    // With an odd height the lower button takes the extra pixel: a height of 21 gives 10 above and
    // 11 below.
    const int half = height() / 2;
    m_up->setGeometry(0, 0, width(), half);
    m_down->setGeometry(0, half, width(), height() - half);
}

TWinSpinEdit::TWinSpinEdit(QWidget* parent) : QLineEdit(parent)
{
    m_upDown = new TUpDown(this);
    connect(m_upDown, &TUpDown::clicked, this, [this](TUDBtnType b) { UDClick(b); });
    connect(this, &QLineEdit::textChanged, this, [this] { EditChange(); });
    // textEdited comes only from the user typing or pasting, never from setText, so m_typed never
    // holds text the program wrote.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) { m_typed = text; });
    setText(QStringLiteral("0"));
    SetAutoSize(true);
    SetEditRect();
}

TWinSpinEdit::~TWinSpinEdit() = default;

int TWinSpinEdit::checkValue(qint64 v, bool typed)
{
    // Equal limits, such as the starting 0 and 0, switch the range check off.
    const bool noLimits = m_minValue == m_maxValue;
    if (m_increment == 0 || (!m_signed && v < 0 && (typed || noLimits))) {
        // Typing is undone; a step or a value set by the program leaves the edit's text alone
        // (undoing there would take back whatever the user typed last) and keeps the value.
        if (typed)
            undo();
        return m_value;
    }
    if (noLimits || (v >= m_minValue && v <= m_maxValue)) {
        // Without limits the value saturates at the 32-bit range before it is put on a step;
        // the step moves it towards MinValue, so it stays inside.
        v = std::clamp(v, kInt32Min, kInt32Max);
        // With MinValue 0 and a step of 5, 12 becomes 10 and -7 becomes -5. With limits 0 to 100
        // and a step of 10, 37 becomes 30.
        return int(v - (v - m_minValue) % m_increment);
    }
    // Outside the limits the value goes to the nearer end, or with Wrap to the far end: with
    // limits 0 to 100, 105 gives 100, or 0 when wrapping.
    if (v < m_minValue)
        return m_wrap ? m_maxValue : m_minValue;
    return m_wrap ? m_minValue : m_maxValue;
}

void TWinSpinEdit::SetValue(qint64 v)
{
    // The program now owns the value, so nothing the user typed earlier is left for SettleText to
    // answer for.
    m_typed.reset();
    m_value = checkValue(v, false);
    // setText fires textChanged, but EditChange finds the text equal to the value and changes
    // nothing.
    setText(QString::number(m_value));
}

void TWinSpinEdit::step(int direction)
{
    // The sum is taken in 64 bits: stepping by 1 from 2147483647 gives 2147483648, which
    // checkValue then clamps or wraps.
    SetValue(qint64(m_value) + qint64(direction) * qint64(m_increment));
}

void TWinSpinEdit::SetMinValue(int v)
{
    // A limit that is negative on an unsigned edit, or that would pass the other limit, is
    // ignored.
    if ((v < 0 && !m_signed) || v > m_maxValue)
        return;
    // A new limit equal to the other one leaves the edit without limits, and the value stays as it
    // is; otherwise the value is pulled inside before the limit is stored.
    if (v != m_maxValue) {
        if (m_value < v)
            SetValue(v);
        if (m_value > m_maxValue)
            SetValue(m_maxValue);
    }
    m_minValue = v;
}

void TWinSpinEdit::SetMaxValue(int v)
{
    if ((v < 0 && !m_signed) || v < m_minValue)
        return;
    if (v != m_minValue) {
        if (m_value > v)
            SetValue(v);
        if (m_value < m_minValue)
            SetValue(m_minValue);
    }
    m_maxValue = v;
}

void TWinSpinEdit::SetSigned(bool s)
{
    // Turning unsigned lifts negative limits and a negative value to zero.
    if (!s) {
        if (m_maxValue < 0)
            m_maxValue = 0;
        if (m_minValue < 0)
            m_minValue = 0;
        if (m_value < 0)
            SetValue(0);
    }
    m_signed = s;
}

void TWinSpinEdit::CorrectText()
{
    const auto typed = NumberText::toInt32(text());
    if (!typed) {
        setText(QString::number(m_value));
        return;
    }
    // The number may be refused and the user's last change undone, which is why the text is read
    // again below.
    m_value = checkValue(*typed, true);
    // While typing the text is left as it is (a number may be on its way to the range); once
    // the user is done, the text shows the value that was taken.
    if (NumberText::toInt32(text()) != m_value)
        setText(QString::number(m_value));
}

bool TWinSpinEdit::SettleText()
{
    CorrectText();
    const std::optional<QString> typed = std::exchange(m_typed, std::nullopt);
    if (!typed)
        return true;
    // An empty or non-numeric typed text gives false, and so does a number outside the int range,
    // since it cannot equal the value.
    const auto v = NumberText::toInt64(*typed);
    return v && *v == m_value;
}

void TWinSpinEdit::RepaintBtn()
{
    m_upDown->update();
}

int TWinSpinEdit::GetMinHeight() const
{
    const int h = QFontMetrics(font()).height();
    const int s = QFontMetrics(QApplication::font()).height();
    const int border = 1;
    // With both fonts 16 pixels high this gives 4 + 16 + 4 + 2 = 26.
    return 4 * border + h + std::min(h, s) / 4 + 2;
}

void TWinSpinEdit::SetEditRect()
{
    setTextMargins(0, 0, m_upDown->width() + 2, 0);
}

void TWinSpinEdit::UDClick(TUDBtnType button)
{
    // A read-only edit does not step, but the click is still reported.
    if (!isReadOnly())
        step(button == TUDBtnType::btNext ? 1 : -1);
    emit OnBtnClick(button);
}

void TWinSpinEdit::EditChange()
{
    const auto typed = NumberText::toInt32(text());
    // This runs on every text change. Only a number that differs from the value is checked, and it
    // is checked as typed, so a change that cannot be taken is undone at once.
    if (typed && *typed != m_value)
        m_value = checkValue(*typed, true);
    emit OnChange();
}

void TWinSpinEdit::cutText()
{
    if (m_editorEnabled && !isReadOnly())
        cut();
}

void TWinSpinEdit::pasteText()
{
    if (m_editorEnabled && !isReadOnly())
        paste();
}

void TWinSpinEdit::keyPressEvent(QKeyEvent* event)
{
    // A read-only edit swallows every key, copy and navigation included, and sends none of the key
    // signals.
    if (isReadOnly()) {
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        pasteText();
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Cut)) {
        cutText();
        event->accept();
        return;
    }
    int key = event->key();
    bool handled = false;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Enter settles the text and still goes on to the line edit below.
        CorrectText();
    } else if (m_arrowKeys && (key == Qt::Key_Up || key == Qt::Key_Down)) {
        step(key == Qt::Key_Up ? 1 : -1);
        handled = true;
    }
    // OnKeyDown gets a reference to the local key; a handler that sets it to 0 swallows the key.
    emit OnKeyDown(key, event->modifiers());
    const QString chars = event->text();
    // Control and Meta combinations do not count as characters, so shortcuts such as select-all
    // reach the line edit.
    const bool isCharacter = !chars.isEmpty() && chars.at(0).isPrint() &&
                             !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
    if (isCharacter)
        emit OnKeyPress(chars.at(0));
    if ((key == 0 && event->key() != 0) || handled) {
        event->accept();
        return;
    }
    if (isCharacter) {
        const QChar c = chars.at(0);
        // A minus never enters the text. On a signed edit it negates the value in 64 bits, so
        // -2147483648 cannot overflow before it is clamped.
        if (c == QLatin1Char('-') && m_signed)
            SetValue(-qint64(m_value));
        if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9'))) {
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void TWinSpinEdit::keyReleaseEvent(QKeyEvent* event)
{
    emit OnKeyUp(event->key(), event->modifiers());
    QLineEdit::keyReleaseEvent(event);
}

void TWinSpinEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // The line edit selects everything itself when the focus comes by the keyboard.
    if (m_autoSelect && !(QApplication::mouseButtons() & Qt::LeftButton))
        selectAll();
    else if (!m_autoSelect)
        deselect();
    emit OnEnter();
}

void TWinSpinEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // A popup such as the context menu holds the focus only for a while, so the text is not
    // corrected and OnExit is not sent.
    if (event->reason() == Qt::PopupFocusReason)
        return;
    CorrectText();
    emit OnExit();
}

void TWinSpinEdit::SetAutoSize(bool on)
{
    m_autoSize = on;
    // The least height holds for every later sizing, shown or not.
    setMinimumHeight(on ? GetMinHeight() : 0);
}

void TWinSpinEdit::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    // A new font changes GetMinHeight, so the least height is worked out again.
    if (event->type() == QEvent::FontChange)
        SetAutoSize(m_autoSize);
}

void TWinSpinEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    // The buttons cover the right edge at full height; the margins then keep the text out from
    // under them.
    m_upDown->setGeometry(width() - m_upDown->width(), 0, m_upDown->width(), height());
    SetEditRect();
}

QSize TWinSpinEdit::sizeHint() const
{
    QSize s = QLineEdit::sizeHint();
    return {s.width(), std::max(s.height(), GetMinHeight())};
}

QSize TWinSpinEdit::minimumSizeHint() const
{
    QSize s = QLineEdit::minimumSizeHint();
    return {s.width() + m_upDown->width(), std::max(s.height(), GetMinHeight())};
}

void TWinSpinEdit::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu();
    const bool allowed = m_editorEnabled && !isReadOnly();
    for (QAction* a : menu->actions()) {
        // The standard menu's cut and paste actions are found by these object names. An action
        // that the line edit already disabled stays disabled.
        if (a->objectName() == QLatin1String("edit-cut") ||
            a->objectName() == QLatin1String("edit-paste"))
            a->setEnabled(a->isEnabled() && allowed);
    }
    // The menu is shown without blocking and deletes itself once it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}
