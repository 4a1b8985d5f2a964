#include "untProgress.h"

#include "DeviceProgress.h"
#include "ui_untProgress.h"
#include "untProcessCtrl.h"

#include <QCloseEvent>
#include <QPainter>
#include <QPainterPath>

namespace nodiconf {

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
        operation == DeviceProgress::opReadSelected || operation == DeviceProgress::opWriteSelected;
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
    case DeviceProgress::opReadAll:
    case DeviceProgress::opReadSelected:
        arrow(20, true, readColour);
        break;
    case DeviceProgress::opWriteAll:
    case DeviceProgress::opWriteSelected:
        arrow(20, false, writeColour);
        break;
    case DeviceProgress::opCompare:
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
    : TProgressWindow(mainWindow, std::make_unique<TProgressState>(processCtrl), Rules()),
      ui(std::make_unique<Ui::TfrmProgress>())
{
    ui->setupUi(this);
    // A title bar with the minimise and maximise icons only: no system menu, no close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    setFixedSize(352, 46);
    for (quint8 op = DeviceProgress::opReadAll; op <= DeviceProgress::opCompare; ++op)
        if (QLabel* image = OperationImage(op))
            image->setPixmap(operationPicture(op));
    // A failed request's box shows over this window, which holds the other windows.
    ShowOn(ui->prbProgress, ui->lblPercent, ui->btnCancel);
}

TfrmProgress::~TfrmProgress() = default;

QLabel* TfrmProgress::OperationImage(quint8 operation) const
{
    switch (operation) {
    case DeviceProgress::opReadAll:
        return ui->imgReadAll;
    case DeviceProgress::opWriteAll:
        return ui->imgWriteAll;
    case DeviceProgress::opReadSelected:
        return ui->imgReadCur;
    case DeviceProgress::opWriteSelected:
        return ui->imgWriteCur;
    case DeviceProgress::opCompare:
        return ui->imgCompare;
    default:
        return nullptr;
    }
}

void TfrmProgress::showOperation()
{
    for (QWidget* w : ui->pnlImage->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        w->hide();
    const int operation = State().Operation();
    if (operation >= 0 && operation <= 0xFF)
        if (QLabel* image = OperationImage(quint8(operation)))
            image->show();
}

void TfrmProgress::closeEvent(QCloseEvent* event)
{
    if (State().Running()) {
        // Only the operation ends its run.
        event->ignore();
        return;
    }
    event->accept();
}

} // namespace nodiconf
