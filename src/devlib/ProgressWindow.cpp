#include "ProgressWindow.h"

#include "ProgressState.h"
#include "Prompts.h"
#include "WindowPlacement.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <vector>

TProgressWindow::TProgressWindow(QWidget* mainWindow, std::unique_ptr<TProgressState> ownState,
                                 const Rules& rules)
    // A window that disables the main window is none of its children: it would be disabled too.
    : QDialog(rules.disablesMainWindow ? nullptr : mainWindow), m_rules(rules),
      m_mainWindow(mainWindow), m_ownState(std::move(ownState)), m_state(m_ownState.get())
{
    if (!rules.disablesMainWindow)
        setWindowModality(Qt::ApplicationModal);
    // Centred on the screen, frame included, each time it is shown.
    WindowPlacement::KeepCentred(this);
}

TProgressWindow::~TProgressWindow()
{
    // A window destroyed while shown leaves the main window usable.
    if (m_rules.followsRuns && m_rules.disablesMainWindow && m_state->Running() && m_mainWindow)
        m_mainWindow->setEnabled(true);
    disconnect(m_state, nullptr, this, nullptr);
}

void TProgressWindow::ShowOn(QProgressBar* bar, QLabel* percent, QPushButton* cancel)
{
    m_bar = bar;
    m_percent = percent;
    m_cancel = cancel;
    connect(cancel, &QPushButton::clicked, this, &TProgressWindow::btnCancelClick);
    ShowState(nullptr);
}

void TProgressWindow::ShowState(TProgressState* state)
{
    if (m_state)
        disconnect(m_state, nullptr, this, nullptr);
    m_state = state ? state : m_ownState.get();
    connect(m_state, &TProgressState::ErrorBoxWanted, this, &TProgressWindow::showErrorBox);
    connect(m_state, &TProgressState::OperationChanged, this, [this] { showOperation(); });
    connect(m_state, &TProgressState::CaptionChanged, this, &TProgressWindow::setWindowTitle);
    if (m_cancel)
        connect(m_state, &TProgressState::CancelEnabledChanged, m_cancel, &QPushButton::setEnabled);
    connect(m_state, &TProgressState::PositionChanged, this, [this] { showPosition(); });
    if (m_rules.followsRuns) {
        connect(m_state, &TProgressState::Started, this, &TProgressWindow::runStarted);
        connect(m_state, &TProgressState::Finished, this, &TProgressWindow::runFinished);
    }
    if (m_state != m_ownState.get())
        // A state that goes first leaves the window its own.
        connect(m_state, &QObject::destroyed, this, [this] {
            m_state = nullptr;
            ShowState(nullptr);
        });
    followState(*m_state);
    showOperation();
    if (!m_state->Caption().isEmpty())
        setWindowTitle(m_state->Caption());
    m_cancel->setEnabled(m_state->CancelEnabled());
    showPosition();
    if (!m_rules.followsRuns)
        return;
    if (m_state->Running())
        runStarted();
    else if (isVisible())
        runFinished();
}

void TProgressWindow::showPosition()
{
    ShowChange({m_bar, m_percent}, [this] {
        m_bar->setMaximum(m_state->Maximum());
        m_bar->setValue(m_state->Position());
        const QString percent = m_state->PercentText();
        if (percent != m_percent->text())
            m_percent->setText(percent);
    });
}

void TProgressWindow::ShowChange(std::initializer_list<QWidget*> widgets,
                                 const std::function<void()>& show)
{
    if (!isVisible()) {
        show();
        return;
    }
    // A progress bar paints itself at once when its value moves far enough: its paints are held
    // too. Enabling the paints again marks the widgets for the next turn of the event loop.
    std::vector<QWidget*> held;
    held.reserve(widgets.size());
    for (QWidget* w : widgets)
        if (w && w->updatesEnabled()) {
            w->setUpdatesEnabled(false);
            held.push_back(w);
        }
    show();
    for (QWidget* w : held)
        w->setUpdatesEnabled(true);
    if (m_paintedAtOnce.isValid() && !m_paintedAtOnce.hasExpired(m_paintAtOnceEvery))
        return;
    // What is marked is painted now, each widget once, as the event loop would paint it.
    QEvent paintNow(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(window(), &paintNow);
    m_paintedAtOnce.start();
}

void TProgressWindow::showErrorBox(const QString& text)
{
    QWidget* self = this;
    QWidget* flashed = m_rules.flashesMainWindow && m_mainWindow ? m_mainWindow->window() : self;
    QWidget* over = m_rules.boxOverMainWindow && m_mainWindow ? m_mainWindow.data() : self;
    Prompts::instance().alertError(flashed, over, text);
}

void TProgressWindow::runStarted()
{
    if (m_rules.disablesMainWindow && m_mainWindow)
        m_mainWindow->setEnabled(false);
    show();
    // A window apart from the main window is not activated by every window manager when it
    // shows: the keys would go to the disabled main window, and Esc would not reach Cancel.
    if (m_rules.disablesMainWindow) {
        raise();
        activateWindow();
    }
}

void TProgressWindow::runFinished()
{
    // Closed by the operation or by Cancel: the main window takes input again.
    if (m_rules.disablesMainWindow && m_mainWindow)
        m_mainWindow->setEnabled(true);
    hide();
}

void TProgressWindow::btnCancelClick()
{
    if (m_rules.followsRuns && !m_state->Running()) {
        // Nothing runs: there is nothing to wait for.
        hide();
        return;
    }
    m_state->Cancel();
}

void TProgressWindow::reject()
{
    if (m_cancel->isEnabled())
        m_cancel->click();
}
