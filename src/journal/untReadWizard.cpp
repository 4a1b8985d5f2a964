#include "untReadWizard.h"

#include "WindowPlacement.h"
#include "Winspinedit.h"
#include "ui_untReadWizard.h"

#include <QLinearGradient>
#include <QPainter>

namespace nodilog {

namespace {

// The picture behind the two statuses, drawn rather than stored: a pale sheet of a journal with
// faint ruled lines, stretched over the group.
QPixmap backgroundPicture()
{
    QPixmap pixmap(320, 160);
    QPainter p(&pixmap);
    QLinearGradient fill(0, 0, 0, pixmap.height());
    fill.setColorAt(0, QColor(252, 250, 242));
    fill.setColorAt(1, QColor(232, 238, 248));
    p.fillRect(pixmap.rect(), fill);
    p.setPen(QPen(QColor(205, 215, 232), 1));
    for (int y = 18; y < pixmap.height(); y += 14)
        p.drawLine(0, y, pixmap.width(), y);
    p.setPen(QPen(QColor(235, 190, 190), 1));
    p.drawLine(pixmap.width() / 2, 0, pixmap.width() / 2, pixmap.height());
    return pixmap;
}

} // namespace

TfrmReadWizard::TfrmReadWizard(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfrmReadWizard>())
{
    ui->setupUi(this);
    setFixedSize(625, 215);
    ui->imgLast->setPixmap(backgroundPicture());
    ui->imgLast->lower();
    ui->wseCount->SetSigned(false);
    // The maximum first: the field takes no minimum above its maximum.
    ui->wseCount->SetMaxValue(TReadWizardModel::FormMaxCount);
    ui->wseCount->SetMinValue(TReadWizardModel::MinCount);
    ui->wseCount->SetValue(TReadWizardModel::DefaultCount);
    connect(ui->btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->wseCount, &TWinSpinEdit::OnKeyDown, this, &TfrmReadWizard::wseCountKeyDown);
    // Centred on the screen, frame included, each time it is shown.
    WindowPlacement::KeepCentred(this);
}

TfrmReadWizard::~TfrmReadWizard() = default;

void TfrmReadWizard::Prepare(quint16 largestCount, const QDateTime& fireNewest,
                             const QDateTime& fireLastRead, const QDateTime& mainNewest,
                             const QDateTime& mainLastRead)
{
    m_model.Prepare(largestCount, fireNewest, fireLastRead, mainNewest, mainLastRead);
    ui->lmdhtmlFireLast->setText(m_model.FireHtml);
    ui->lmdhtmlMainLast->setText(m_model.MainHtml);
    ui->wseCount->SetMaxValue(m_model.Maximum);
    // A maximum below the form's minimum is no limit for the field; the count is pulled into
    // range all the same.
    ui->wseCount->SetValue(m_model.CountFrom(ui->wseCount->Value()));
}

bool TfrmReadWizard::Execute(quint16 largestCount, const QDateTime& fireNewest,
                             const QDateTime& fireLastRead, const QDateTime& mainNewest,
                             const QDateTime& mainLastRead)
{
    Prepare(largestCount, fireNewest, fireLastRead, mainNewest, mainLastRead);
    return exec() == QDialog::Accepted;
}

int TfrmReadWizard::Count() const
{
    return m_model.CountFrom(ui->wseCount->Value());
}

void TfrmReadWizard::wseCountKeyDown(int& key, Qt::KeyboardModifiers)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        ui->btnOk->click();
}

void TfrmReadWizard::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    ui->wseCount->setFocus();
    ui->wseCount->selectAll();
}

TWinSpinEdit* TfrmReadWizard::wseCount() const
{
    return ui->wseCount;
}

QLabel* TfrmReadWizard::lmdhtmlFireLast() const
{
    return ui->lmdhtmlFireLast;
}

QLabel* TfrmReadWizard::lmdhtmlMainLast() const
{
    return ui->lmdhtmlMainLast;
}

QPushButton* TfrmReadWizard::btnOk() const
{
    return ui->btnOk;
}

QPushButton* TfrmReadWizard::btnCancel() const
{
    return ui->btnCancel;
}

} // namespace nodilog
