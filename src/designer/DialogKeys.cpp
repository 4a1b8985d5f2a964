/*
 * Routes Enter to a dialog's OK button and Escape to its cancel button, whichever of the form's
 * controls has the focus. It also settles each spin edit before an OK is accepted.
 */
#include "DialogKeys.h"

#include "Winspinedit.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QKeyEvent>
#include <QWidget>

namespace nodiplan {

TDialogKeys::TDialogKeys(QWidget* form, QAbstractButton* ok, QAbstractButton* cancel)
    : QObject(form), m_ok(ok), m_cancel(cancel)
{
    form->installEventFilter(this);
    // Only the controls the form holds now are watched; a control added later keeps its own keys.
    for (QWidget* w : form->findChildren<QWidget*>())
        w->installEventFilter(this);
}

bool TDialogKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    // An open drop-down list takes its own keys.
    if (qobject_cast<QAbstractItemView*>(watched))
        return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_ok) {
        // A disabled OK still swallows Enter, so the focused control never acts on it either.
        if (m_ok->isEnabled())
            m_ok->click();
        return true;
    }
    if (key == Qt::Key_Escape && m_cancel) {
        m_cancel->click();
        return true;
    }
    return false;
}

bool SpinEditsSettled(QWidget* form)
{
    bool settled = true;
    for (TWinSpinEdit* edit : form->findChildren<TWinSpinEdit*>()) {
        // SettleText runs on every edit, even after one has failed; only the first unsettled edit
        // takes the focus.
        if (edit->SettleText() || !settled)
            continue;
        settled = false;
        edit->setFocus();
        edit->selectAll();
    }
    return settled;
}

} // namespace nodiplan
