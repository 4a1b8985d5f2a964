#pragma once

// Helpers of the designer's window tests: typing as a keyboard does and steps run once a modal
// window is up.

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace windowtest {

// Types the text one character at a time, as a keyboard does (any letter, not only ASCII).
inline void type(QWidget* edit, const QString& text)
{
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(edit, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(edit, &release);
    }
}

// Runs the steps once the modal window is up.
inline void whenShown(QWidget* window, std::function<void()> steps)
{
    QTimer::singleShot(0, window, [window, steps] {
        if (window->isVisible())
            steps();
        else
            whenShown(window, steps);
    });
}

// While `run` runs, the modal dialog of that object name gets `answer` once it shows; true when
// it showed.
inline bool whileModal(const QString& name, const std::function<void(QDialog*)>& answer,
                       const std::function<void()>& run)
{
    bool seen = false;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!seen && modal && modal->objectName() == name) {
            seen = true;
            answer(modal);
        }
    });
    timer.start();
    run();
    timer.stop();
    return seen;
}

} // namespace windowtest
