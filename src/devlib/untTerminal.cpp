#include "untTerminal.h"

#include "WindowPlacement.h"

#include "ui_untTerminal.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QScreen>
#include <QScrollBar>

TfrmTerminal::TfrmTerminal(QWidget* mainWindow)
    : QWidget(nullptr, Qt::Window), ui(std::make_unique<Ui::TfrmTerminal>()),
      m_mainWindow(mainWindow)
{
    ui->setupUi(this);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setBold(true);
    ui->memTerminal->setFont(font);
    // Tab stops every eight characters, as a terminal has them.
    ui->memTerminal->setTabStopDistance(8 *
                                        QFontMetricsF(font).horizontalAdvance(QLatin1Char(' ')));
    connect(ui->btnClearTerminal, &QPushButton::clicked, this,
            &TfrmTerminal::btnClearTerminalClick);
    connect(ui->chbAlwaysOnTop, &QCheckBox::clicked, this, &TfrmTerminal::chbAlwaysOnTopClick);
}

TfrmTerminal::~TfrmTerminal() = default;

QPlainTextEdit* TfrmTerminal::memTerminal() const
{
    return ui->memTerminal;
}

QCheckBox* TfrmTerminal::chbAlwaysOnTop() const
{
    return ui->chbAlwaysOnTop;
}

QPushButton* TfrmTerminal::btnClearTerminal() const
{
    return ui->btnClearTerminal;
}

void TfrmTerminal::Add(const QString& line)
{
    // A long read traces thousands of lines; laid out one by one in a memo nobody sees they
    // would cost more than the exchanges themselves. They wait until the window shows.
    if (!isVisible()) {
        m_pending << line;
        return;
    }
    ui->memTerminal->appendPlainText(line);
}

void TfrmTerminal::flushPending()
{
    if (m_pending.isEmpty())
        return;
    ui->memTerminal->appendPlainText(m_pending.join(QLatin1Char('\n')));
    m_pending.clear();
}

QStringList TfrmTerminal::Lines() const
{
    const QString text = ui->memTerminal->toPlainText();
    QStringList lines = text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    return lines + m_pending;
}

void TfrmTerminal::btnClearTerminalClick()
{
    m_pending.clear();
    ui->memTerminal->clear();
}

void TfrmTerminal::chbAlwaysOnTopClick()
{
    const bool onTop = ui->chbAlwaysOnTop->isChecked();
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop)
        return;
    // Changing a window's flags hides it; a showing terminal is shown again where it was.
    const bool wasVisible = isVisible();
    const QPoint where = pos();
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (wasVisible) {
        move(where);
        show();
    }
}

void TfrmTerminal::showEvent(QShowEvent* event)
{
    flushPending();
    if (!m_placed) {
        m_placed = true;
        // Centred on the main window, its frame (title bar included) kept on the screen.
        const QMargins frame = WindowPlacement::ExpectedFrame(this);
        const QScreen* s = m_mainWindow ? m_mainWindow->window()->screen() : screen();
        const QRect screenArea = s ? s->availableGeometry() : QRect();
        const QRect area = m_mainWindow ? m_mainWindow->window()->frameGeometry() : screenArea;
        if (area.isValid()) {
            QRect client = WindowPlacement::CentredClient(area, size(), frame);
            if (screenArea.isValid())
                client = WindowPlacement::ClientWithin(client, screenArea, frame);
            setGeometry(client);
        }
    }
    QWidget::showEvent(event);
    emit TerminalShownChanged(true);
}

void TfrmTerminal::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted())
        emit TerminalShownChanged(false);
}
