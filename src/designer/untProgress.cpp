#include "untProgress.h"

#include "CodePage.h"
#include "DesignerImages.h"
#include "Prompts.h"
#include "SafeWrite.h"
#include "TimeFormat.h"
#include "ui_untProgress.h"
#include "untInnerProgress.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QTime>

namespace nodiplan {

namespace {

TProgressWindow::Rules rules()
{
    TProgressWindow::Rules rules;
    // Shown by BeginRun, closed by the user after the run.
    rules.followsRuns = false;
    // A failed request's box shows over this window while the main window's task-bar button
    // flashes.
    rules.flashesMainWindow = true;
    return rules;
}

} // namespace

TfrmProgress::TfrmProgress(QWidget* parent)
    : TProgressWindow(parent, std::make_unique<TDesignerProgressState>(), rules()),
      ui(std::make_unique<Ui::TfrmProgress>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmProgress"));
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(352, 296);
    ui->btnCancel->setVisible(false);
    connect(ui->btnSaveLog, &QPushButton::clicked, this, &TfrmProgress::btnSaveLogClick);
    connect(ui->btnClose, &QPushButton::clicked, this, &TfrmProgress::btnCloseClick);
    ShowOn(ui->prbProgress, ui->lblPercent, ui->btnCancel);
    SetOperation(opReadSystem);
}

TfrmProgress::~TfrmProgress() = default;

QPlainTextEdit* TfrmProgress::memLog() const
{
    return ui->memLog;
}
QLabel* TfrmProgress::lblCurrent() const
{
    return ui->lblCurrent;
}
QPushButton* TfrmProgress::btnSaveLog() const
{
    return ui->btnSaveLog;
}
QPushButton* TfrmProgress::btnClose() const
{
    return ui->btnClose;
}

void TfrmProgress::SetOperation(quint8 operation)
{
    State().SetOperation(operation);
}

void TfrmProgress::showOperation()
{
    const int operation = State().Operation();
    ui->imgImage->setPixmap(operation >= opReadSystem && operation <= opWriteSelected
                                ? DesignerImages::DeviceOperationPicture(quint8(operation))
                                : QPixmap());
}

void TfrmProgress::SetPhase(quint8 phase)
{
    State().SetPhase(phase);
    if (phase == 2)
        ui->lblPercent->repaint();
}

void TfrmProgress::SetMaximum(int steps)
{
    State().SetMaximum(steps);
}

void TfrmProgress::StepIt()
{
    State().Step();
    ui->lblPercent->repaint();
}

void TfrmProgress::FillBar()
{
    State().Fill();
    showPosition();
    ui->lblPercent->repaint();
}

void TfrmProgress::ShowTransferError(const QString& text)
{
    State().ShowTransferError(text);
}

void TfrmProgress::AddLogLine(const QString& text)
{
    ui->memLog->appendPlainText(TimeFormat::timeToStr(QTime::currentTime()) + text);
}

void TfrmProgress::BeginRun(bool* cancelFlag)
{
    State().SetOperationCancelFlag(cancelFlag);
    ui->btnClose->setVisible(false);
    ui->btnCancel->setVisible(true);
    ui->btnCancel->setEnabled(true);
    ui->btnSaveLog->setEnabled(false);
    ui->btnClose->setEnabled(false);
    if (isVisible())
        FormShow();
    else
        show();
}

void TfrmProgress::EndRun()
{
    // The flag belongs to the operation that has just ended; no later Cancel may reach it.
    State().SetOperationCancelFlag(nullptr);
    ui->btnCancel->setVisible(false);
    ui->btnClose->setVisible(true);
    ui->btnClose->setEnabled(true);
    ui->btnSaveLog->setEnabled(true);
}

void TfrmProgress::btnSaveLogClick()
{
    const QString file =
        Prompts::instance().saveFile(this, QStringLiteral("Сохранить отчет как..."), QString(),
                                     QStringLiteral("Текстовый файл (*.txt)"));
    if (file.isEmpty())
        return;
    const QString target =
        QFileInfo(file).suffix().isEmpty() ? file + QStringLiteral(".txt") : file;
    QString text = ui->memLog->toPlainText();
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    if (!text.isEmpty())
        text += QStringLiteral("\r\n");
    int replaced = 0;
    const QByteArray bytes = CodePage::encode(text, &replaced);
    QString error;
    if (!writeFileAtomic(target, bytes, &error)) {
        Prompts::instance().error(this, error);
        return;
    }
    // A text of the log that the code page lacks (a system message in another language) is
    // written as "?", and the user hears of it.
    if (replaced > 0)
        Prompts::instance().information(this, windowTitle(), CodePage::replacedText(replaced));
}

void TfrmProgress::btnCloseClick()
{
    close();
}

void TfrmProgress::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TfrmProgress::FormShow()
{
    ui->memLog->clear();
    State().Reset();
    Tag = 1;
}

void TfrmProgress::closeEvent(QCloseEvent* event)
{
    // A run still going keeps its window: it is ended by the run, not by the user.
    if (CancelFlag()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TfrmProgress::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    // Closed by its button, its close box or Esc; not merely minimised.
    if (!event->spontaneous())
        FormClose();
}

void TfrmProgress::FormClose()
{
    if (!Tag)
        return;
    Tag = 0;
    State().Fill();
}

void TfrmProgress::reject()
{
    if (!CancelFlag())
        QDialog::reject();
}

void TfrmProgress::showPosition()
{
    ShowProgressState(State(), ui->prbProgress, ui->lblPercent);
}

} // namespace nodiplan
