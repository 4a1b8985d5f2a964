#include "untTerminal.h"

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
    ui->memTerminal->appendPlainText(line);
}

QStringList TfrmTerminal::Lines() const
{
    const QString text = ui->memTerminal->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

void TfrmTerminal::btnClearTerminalClick()
{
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
    if (!m_placed) {
        m_placed = true;
        QRect area;
        if (m_mainWindow)
            area = m_mainWindow->window()->frameGeometry();
        else if (QScreen* s = screen())
            area = s->availableGeometry();
        if (area.isValid())
            move(area.center() - QPoint(width() / 2, height() / 2));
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
