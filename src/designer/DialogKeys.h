#pragma once

// The editing dialogs' one key handler: Enter in the form or any of its controls clicks the OK
// button, Escape the cancel button, whatever control has the focus (a spin edit or a drop-down
// list would otherwise keep the key).

#include <QObject>
#include <QPointer>

class QAbstractButton;
class QWidget;

namespace nodiplan {

class TDialogKeys : public QObject
{
public:
    // Watches the form and every control it holds now.
    TDialogKeys(QWidget* form, QAbstractButton* ok, QAbstractButton* cancel);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QAbstractButton> m_ok;
    QPointer<QAbstractButton> m_cancel;
};

// For an OK button: settles every spin edit of the form (TWinSpinEdit::SettleText). False when
// one of them now shows a value the user did not type (a number outside its limits, a wrap, an
// empty text); that edit has the focus with its text selected, so the user sees the value that
// a second OK takes.
bool SpinEditsSettled(QWidget* form);

} // namespace nodiplan
