#include "untProgress.h"

#include "Prompts.h"
#include "ui_untProgress.h"
#include "untProcessCtrl.h"

#include <QCloseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

namespace {

// The operation pictures, drawn rather than stored: a device at the top left, a sheet of data at
// the bottom left, and an arrow on the right in the direction of the transfer (down for a read,
// up for a write, both ways for the compare). "All" shows a full sheet, "selected" one marked
// line on it.
QPixmap operationPicture(quint8 operation)
{
    constexpr int size = 24;
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);

    // The device: a dark case with a green lamp and a display slot.
    p.setPen(QPen(QColor(35, 40, 45), 1));
    p.setBrush(QColor(88, 98, 110));
    p.drawRoundedRect(QRectF(0.5, 0.5, 15, 10), 2, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 230, 70));
    p.drawEllipse(QRectF(2.5, 3.5, 4, 4));
    p.setBrush(QColor(190, 215, 235));
    p.drawRect(QRectF(8, 3.5, 5.5, 4));

    // The sheet.
    p.setPen(QPen(QColor(80, 80, 80), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(0.5, 12.5, 15, 11));
    const bool selected =
        operation == TfrmProgress::opReadSelected || operation == TfrmProgress::opWriteSelected;
    for (int i = 0; i < 3; ++i) {
        const double y = 15.5 + i * 3;
        const bool marked = selected && i == 1;
        if (marked) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(40, 100, 220));
            p.drawRect(QRectF(2, y - 1.5, 12, 3));
        } else {
            p.setPen(QPen(selected ? QColor(205, 205, 205) : QColor(120, 120, 120), 1));
            p.drawLine(QPointF(3, y), QPointF(13, y));
        }
    }

    auto arrow = [&p](double x, bool down, const QColor& colour) {
        const double top = 1;
        const double bottom = 23;
        p.setPen(QPen(colour, 2.5, Qt::SolidLine, Qt::FlatCap));
        if (down)
            p.drawLine(QPointF(x, top), QPointF(x, bottom - 5));
        else
            p.drawLine(QPointF(x, top + 5), QPointF(x, bottom));
        QPainterPath head;
        const double tip = down ? bottom : top;
        const double base = down ? bottom - 6 : top + 6;
        head.moveTo(x, tip);
        head.lineTo(x - 3.5, base);
        head.lineTo(x + 3.5, base);
        head.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawPath(head);
    };
    const QColor readColour(25, 110, 225);
    const QColor writeColour(215, 55, 35);
    switch (operation) {
    case TfrmProgress::opReadAll:
    case TfrmProgress::opReadSelected:
        arrow(20, true, readColour);
        break;
    case TfrmProgress::opWriteAll:
    case TfrmProgress::opWriteSelected:
        arrow(20, false, writeColour);
        break;
    case TfrmProgress::opCompare:
        arrow(18, true, readColour);
        arrow(22, false, writeColour);
        break;
    default:
        break;
    }
    return pixmap;
}

} // namespace

TfrmProgress::TfrmProgress(QWidget* mainWindow, TProcessCtrl* processCtrl)
    : QDialog(mainWindow), ui(std::make_unique<Ui::TfrmProgress>()), m_mainWindow(mainWindow),
      m_processCtrl(processCtrl)
{
    ui->setupUi(this);
    // A title bar with the minimise and maximise icons only: no system menu, no close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(352, 46);
    for (quint8 op = opReadAll; op <= opCompare; ++op)
        if (QLabel* image = OperationImage(op))
            image->setPixmap(operationPicture(op));
    connect(ui->btnCancel, &QPushButton::clicked, this, &TfrmProgress::btnCancelClick);
    SetOperation(opReadAll);
}

TfrmProgress::~TfrmProgress() = default;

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

QLabel* TfrmProgress::OperationImage(quint8 operation) const
{
    switch (operation) {
    case opReadAll:
        return ui->imgReadAll;
    case opWriteAll:
        return ui->imgWriteAll;
    case opReadSelected:
        return ui->imgReadCur;
    case opWriteSelected:
        return ui->imgWriteCur;
    case opCompare:
        return ui->imgCompare;
    default:
        return nullptr;
    }
}

TProcessCtrl* TfrmProgress::processCtrl() const
{
    return m_processCtrl ? m_processCtrl.data() : TProcessCtrl::Instance();
}

void TfrmProgress::SetOperation(quint8 operation)
{
    Operation = operation;
    for (QWidget* w : ui->pnlImage->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        w->hide();
    if (QLabel* image = OperationImage(operation))
        image->show();
}

void TfrmProgress::SetPhase(quint8 phase)
{
    Phase = phase;
    switch (phase) {
    case phPreparing:
        setWindowTitle(QStringLiteral("  Подготовка данных"));
        ui->btnCancel->setEnabled(false);
        break;
    case phExchanging:
        switch (Operation) {
        case opReadAll:
        case opReadSelected:
            setWindowTitle(QStringLiteral("  Чтение данных"));
            break;
        case opWriteAll:
        case opWriteSelected:
            setWindowTitle(QStringLiteral("  Запись данных"));
            break;
        case opCompare:
            setWindowTitle(QStringLiteral("  Сравнение данных"));
            break;
        default:
            break;
        }
        // Once pressed, Cancel stays pressed for the rest of the operation.
        ui->btnCancel->setEnabled(!m_cancelled);
        break;
    case phDecoding:
        setWindowTitle(QStringLiteral("  Декодирование данных"));
        ui->btnCancel->setEnabled(false);
        showPercent(QStringLiteral("100%"));
        ui->prbProgress->setValue(ui->prbProgress->maximum());
        break;
    default:
        break;
    }
}

void TfrmProgress::showPercent(const QString& text)
{
    ui->lblPercent->setText(text);
    // Painted now: the operation keeps control until its next wait.
    ui->lblPercent->repaint();
}

void TfrmProgress::StepProgress()
{
    QProgressBar* bar = ui->prbProgress;
    const int position = std::min(bar->value() + 1, bar->maximum());
    bar->setValue(std::max(position, bar->minimum()));
    // A bar without steps (maximum 0) has nothing left to do.
    const int percent = bar->maximum() > 0 ? bar->value() * 100 / bar->maximum() : 100;
    showPercent(QString::number(percent) + QLatin1Char('%'));
}

void TfrmProgress::ShowTransferError(const QString& text)
{
    TProcessCtrl* ctrl = processCtrl();
    if (!ctrl || ctrl->RunMode == TProcessCtrl::rmInteractive) {
        Prompts::instance().alert(m_mainWindow ? m_mainWindow.data() : this);
        Prompts::instance().error(this, text);
    }
    if (ctrl)
        ctrl->ExitCode = 4;
}

void TfrmProgress::btnCancelClick()
{
    if (!IsRunning()) {
        // Nothing runs: there is nothing to wait for.
        hide();
        return;
    }
    if (CancelFlag)
        *CancelFlag = true;
    m_cancelled = true;
    // The other windows stay blocked until the operation has seen the flag and finished; the
    // link sees it at once, in its wait for the current answer.
    ui->btnCancel->setEnabled(false);
}

void TfrmProgress::reject()
{
    if (ui->btnCancel->isEnabled())
        ui->btnCancel->click();
}

void TfrmProgress::FinishOperation()
{
    m_finishing = true;
    close();
    m_finishing = false;
    // A window that was never shown still ends the run.
    if (IsRunning())
        FormClose();
}

void TfrmProgress::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Restoring the minimised window shows it again, but the operation goes on.
    if (IsRunning())
        return;
    if (!m_placed) {
        m_placed = true;
        if (QScreen* s = screen())
            move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    }
    FormShow();
}

void TfrmProgress::FormShow()
{
    if (CancelFlag)
        *CancelFlag = false;
    m_cancelled = false;
    ui->prbProgress->setValue(ui->prbProgress->minimum());
    ui->lblPercent->setText(QStringLiteral("0%"));
    Tag = 1;
}

void TfrmProgress::closeEvent(QCloseEvent* event)
{
    if (IsRunning() && !m_finishing) {
        // Only the operation ends its run.
        event->ignore();
        return;
    }
    event->accept();
    FormClose();
}

void TfrmProgress::FormClose()
{
    if (Tag == 0)
        return;
    Tag = 0;
    m_cancelled = false;
    ui->prbProgress->setValue(ui->prbProgress->maximum());
    ui->lblPercent->setText(QStringLiteral("100%"));
}

TProgressRun::TProgressRun(TfrmProgress& form, quint8 operation, bool* cancelFlag) : m_form(&form)
{
    form.CancelFlag = cancelFlag;
    form.SetOperation(operation);
    form.show();
}

TProgressRun::~TProgressRun()
{
    if (m_form)
        m_form->FinishOperation();
}
