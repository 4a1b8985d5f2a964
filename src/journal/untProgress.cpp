#include "untProgress.h"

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

namespace {

TProgressWindow::Rules rules()
{
    TProgressWindow::Rules rules;
    rules.disablesMainWindow = true;
    // A failed request's box shows over the main window.
    rules.flashesMainWindow = true;
    rules.boxOverMainWindow = true;
    return rules;
}

} // namespace

TfrmProgress::TfrmProgress(QWidget* mainWindow, TProcessCtrl* processCtrl)
    : TProgressWindow(mainWindow, std::make_unique<TJournalProgressState>(processCtrl), rules()),
      ui(std::make_unique<Ui::TfrmProgress>())
{
    ui->setupUi(this);
    // A tool window without a close box: only the operation or Cancel closes it.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(346, 40);
    ui->imgReadCur->setPixmap(operationPicture(false));
    ui->imgReadAll->setPixmap(operationPicture(true));
    ShowOn(ui->prbProgress, ui->lblPercent, ui->btnCancel);
}

TfrmProgress::~TfrmProgress() = default;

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
    switch (State().OperationPicture()) {
    case TJournalProgressState::Picture::ReadCur:
        ui->imgReadCur->show();
        break;
    case TJournalProgressState::Picture::ReadAll:
        ui->imgReadAll->show();
        break;
    case TJournalProgressState::Picture::None:
        break;
    }
}

void TfrmProgress::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TfrmProgress::FormShow()
{
    // Shown by a caller rather than by the state: showing starts the run (the main window is
    // then disabled).
    if (!State().Running())
        State().Start();
}

void TfrmProgress::closeEvent(QCloseEvent* event)
{
    event->accept();
    FormClose();
}

void TfrmProgress::FormClose()
{
    State().Finish();
}

} // namespace nodilog
