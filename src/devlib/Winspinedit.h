#pragma once

#include <QLineEdit>
#include <QWidget>
#include <optional>

class QToolButton;

// Which arrow of the up-down buttons was pressed.
enum class TUDBtnType
{
    btNext,
    btPrev
};

// The up and down buttons at the right edge of a spin edit.
class TUpDown : public QWidget
{
    Q_OBJECT
public:
    explicit TUpDown(QWidget* parent);
    QToolButton* upButton() const { return m_up; }
    QToolButton* downButton() const { return m_down; }

signals:
    void clicked(TUDBtnType button);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* m_up;
    QToolButton* m_down;
};

// The integer input control: a one-line edit that takes digits (and a minus sign when signed),
// with up and down buttons, limits, a step and an optional wrap-around. Equal limits mean no
// limits. Values are 32-bit; every step and check is worked out in 64 bits so that nothing
// overflows at the ends of the range.
class TWinSpinEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TWinSpinEdit(QWidget* parent = nullptr);
    ~TWinSpinEdit() override;

    bool EditorEnabled() const { return m_editorEnabled; }
    void SetEditorEnabled(bool on) { m_editorEnabled = on; }
    bool ArrowKeys() const { return m_arrowKeys; }
    void SetArrowKeys(bool on) { m_arrowKeys = on; }
    bool Signed() const { return m_signed; }
    void SetSigned(bool s);
    bool Wrap() const { return m_wrap; }
    void SetWrap(bool on) { m_wrap = on; }
    bool AutoSelect() const { return m_autoSelect; }
    void SetAutoSelect(bool on) { m_autoSelect = on; }
    // With AutoSize the edit is never lower than GetMinHeight.
    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool on);

    int MinValue() const { return m_minValue; }
    void SetMinValue(int v);
    int MaxValue() const { return m_maxValue; }
    void SetMaxValue(int v);
    int Increment() const { return m_increment; }
    void SetIncrement(int v) { m_increment = v; }
    int Value() const { return m_value; }
    void SetValue(qint64 v);

    QString GetText() const { return text(); }
    void SetText(const QString& text) { setText(text); }

    // The value v becomes under the limits, the step and the wrap. A typed value that cannot be
    // taken (negative on an unsigned edit, or any value with a zero step) undoes the edit's last
    // change; a value set by the program or by a step never does.
    int CheckValue(qint64 v) { return checkValue(v, false); }
    // Takes the text's value when it is a number, else writes the value back as text.
    void CorrectText();
    // For a dialog's OK: takes the text as leaving the edit does, and tells whether what the user
    // typed last (if anything since the program last set the value) is the value taken. False
    // means the edit now shows a value the user did not type (a number outside the limits, a
    // wrap, an empty text): it must not be used before the user has seen it. Each call answers
    // for what was typed up to it, so a second OK takes the value shown.
    bool SettleText();
    void RepaintBtn();
    int GetMinHeight() const;
    void SetEditRect();

    TUpDown* upDown() const { return m_upDown; }

    // Cut and paste of the edit, refused unless the editor is enabled and not read-only.
    void cutText();
    void pasteText();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void OnBtnClick(TUDBtnType button);
    void OnChange();
    void OnEnter();
    void OnExit();
    // Every key that reaches the edit (not on a read-only edit); the handler may change it.
    void OnKeyDown(int& key, Qt::KeyboardModifiers shift);
    // Every printable character typed into a writable edit, before the edit filters it.
    void OnKeyPress(QChar key);
    void OnKeyUp(int key, Qt::KeyboardModifiers shift);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    int checkValue(qint64 v, bool typed);
    void step(int direction);
    void UDClick(TUDBtnType button);
    void EditChange();

    TUpDown* m_upDown = nullptr;
    bool m_editorEnabled = true;
    bool m_arrowKeys = true;
    bool m_signed = true;
    bool m_wrap = false;
    bool m_autoSelect = true;
    bool m_autoSize = true;
    int m_minValue = 0;
    int m_maxValue = 0;
    int m_increment = 1;
    int m_value = 0;
    // The text as the user last typed or pasted it, until the program sets the value or
    // SettleText answers for it.
    std::optional<QString> m_typed;
};
