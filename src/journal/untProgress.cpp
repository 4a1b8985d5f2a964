#include "untProgress.h"

#include "Prompts.h"
#include "WindowPlacement.h"
#include "ui_untProgress.h"

#include <QCloseEvent>
#include <QPainter>

namespace nodilog {

namespace {

// The operation pictures, drawn rather than stored: an open journal, its lines read into the
// program by the arrow on the right. The current-part picture marks one line, the whole-journal
// picture all of them.
QPixmap operationPicture(bool all)
{
    constexpr int size = 24;
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);

    // The journal: a bound sheet with its lines.
    p.setPen(QPen(QColor(70, 60, 50), 1));
    p.setBrush(QColor(250, 246, 232));
    p.drawRect(QRectF(2.5, 1.5, 13, 21));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(150, 40, 40));
    p.drawRect(QRectF(2.5, 1.5, 3, 21));
    for (int i = 0; i < 5; ++i) {
        const double y = 5.5 + i * 3.5;
        const bool marked = all || i == 2;
        p.setPen(QPen(marked ? QColor(25, 110, 225) : QColor(170, 170, 170), marked ? 2 : 1));
        p.drawLine(QPointF(7, y), QPointF(14, y));
    }

    // The arrow out of the journal towards the program.
    const QColor arrow(25, 110, 225);
    p.setPen(QPen(arrow, 2.5, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(16, 12), QPointF(19, 12));
    QPolygonF head;
    head << QPointF(23.5, 12) << QPointF(18.5, 7.5) << QPointF(18.5, 16.5);
    p.setPen(Qt::NoPen);
    p.setBrush(arrow);
    p.drawPolygon(head);
    return pixmap;
}

} // namespace

TfrmProgress::TfrmProgress(QWidget* mainWindow, TProcessCtrl* processCtrl)
    // Not a child of the main window: disabling the main window would disable it too.
    : QDialog(nullptr), ui(std::make_unique<Ui::TfrmProgress>()), m_ownState(processCtrl),
      m_mainWindow(mainWindow)
{
    ui->setupUi(this);
    // A tool window without a close box: only the operation or Cancel closes it.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(346, 40);
    ui->imgReadCur->setPixmap(operationPicture(false));
    ui->imgReadAll->setPixmap(operationPicture(true));
    connect(ui->btnCancel, &QPushButton::clicked, this, &TfrmProgress::btnCancelClick);
    SetState(nullptr);
    // Centred on the screen, frame included, each time it is shown.
    WindowPlacement::KeepCentred(this);
}

TfrmProgress::~TfrmProgress()
{
    // A window destroyed while shown leaves the main window usable.
    if (m_state->Running() && m_mainWindow)
        m_mainWindow->setEnabled(true);
    detachState();
}

void TfrmProgress::detachState()
{
    if (!m_state)
        return;
    disconnect(m_state, nullptr, this, nullptr);
}

void TfrmProgress::SetState(TJournalProgressState* state)
{
    detachState();
    m_state = state ? state : &m_ownState;
    // A failed request's box shows over the main window (this one without it).
    connect(m_state, &TJournalProgressState::ErrorBoxWanted, this, [this](const QString& text) {
        QWidget* over = m_mainWindow ? m_mainWindow.data() : static_cast<QWidget*>(this);
        Prompts::instance().alertError(over, over, text);
    });
    connect(m_state, &TJournalProgressState::OperationChanged, this, &TfrmProgress::showOperation);
    connect(m_state, &TJournalProgressState::PositionChanged, this, &TfrmProgress::showPosition);
    connect(m_state, &TJournalProgressState::Started, this, &TfrmProgress::runStarted);
    connect(m_state, &TJournalProgressState::Finished, this, &TfrmProgress::runFinished);
    if (m_state != &m_ownState)
        connect(m_state, &QObject::destroyed, this, [this] {
            m_state = nullptr;
            SetState(nullptr);
        });
    showOperation();
    showPosition();
    if (m_state->Running())
        runStarted();
    else if (isVisible())
        runFinished();
}

void TfrmProgress::runStarted()
{
    if (m_mainWindow)
        m_mainWindow->setEnabled(false);
    show();
}

void TfrmProgress::runFinished()
{
    // Closed by the operation or by Cancel: the main window takes input again.
    if (m_mainWindow)
        m_mainWindow->setEnabled(true);
    hide();
}

QProgressBar* TfrmProgress::prbProgress() const
{
    return ui->prbProgress;
}

QLabel* TfrmProgress::lblPercent() const
{
    return ui->lblPercent;
}

QPushButton* TfrmProgress::btnCancel() const
{
    return ui->btnCancel;
}

QLabel* TfrmProgress::imgReadCur() const
{
    return ui->imgReadCur;
}

QLabel* TfrmProgress::imgReadAll() const
{
    return ui->imgReadAll;
}

void TfrmProgress::showOperation()
{
    ui->imgReadCur->hide();
    ui->imgReadAll->hide();
    switch (m_state->OperationPicture()) {
    case TJournalProgressState::Picture::ReadCur:
        ui->imgReadCur->show();
        break;
    case TJournalProgressState::Picture::ReadAll:
        ui->imgReadAll->show();
        break;
    case TJournalProgressState::Picture::None:
        break;
    }
    ui->btnCancel->setEnabled(m_state->CancelEnabled());
    setWindowTitle(m_state->Caption());
}

void TfrmProgress::showPosition()
{
    // The bar paints itself at once when its value moves it visibly. The percentage is painted
    // now as well, the operation keeps control until its next wait, but only when its text
    // changes: a step repainted whole costs as much as a short exchange with the device.
    ui->prbProgress->setMaximum(m_state->Maximum());
    ui->prbProgress->setValue(m_state->Position());
    const QString percent = m_state->PercentText();
    if (percent == ui->lblPercent->text())
        return;
    ui->lblPercent->setText(percent);
    if (isVisible())
        ui->lblPercent->repaint();
}

void TfrmProgress::btnCancelClick()
{
    m_state->Cancel();
}

void TfrmProgress::reject()
{
    if (ui->btnCancel->isEnabled())
        ui->btnCancel->click();
}

void TfrmProgress::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TfrmProgress::FormShow()
{
    // Shown by a caller rather than by the state: showing starts the run (runStarted then
    // disables the main window).
    if (!m_state->Running())
        m_state->Start();
}

void TfrmProgress::closeEvent(QCloseEvent* event)
{
    event->accept();
    FormClose();
}

void TfrmProgress::FormClose()
{
    m_state->Finish();
}

} // namespace nodilog
