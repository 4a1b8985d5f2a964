#include "untProgress.h"

#include "CodePage.h"
#include "DesignerImages.h"
#include "Prompts.h"
#include "SafeWrite.h"
#include "TimeFormat.h"
#include "WindowPlacement.h"
#include "ui_untProgress.h"
#include "untInnerProgress.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QTime>

namespace nodiplan {

TfrmProgress::TfrmProgress(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfrmProgress>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmProgress"));
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(352, 296);
    ui->btnCancel->setVisible(false);
    connect(ui->btnSaveLog, &QPushButton::clicked, this, &TfrmProgress::btnSaveLogClick);
    connect(ui->btnClose, &QPushButton::clicked, this, &TfrmProgress::btnCloseClick);
    connect(ui->btnCancel, &QPushButton::clicked, this, &TfrmProgress::btnCancelClick);
    // A failed request's box shows over this window while the main window's task-bar button
    // flashes.
    QWidget* alerted = parent ? parent->window() : this;
    connect(&m_state, &TProgressState::ErrorBoxWanted, this, [this, alerted](const QString& text) {
        Prompts::instance().alertError(alerted, this, text);
    });
    connect(&m_state, &TProgressState::CaptionChanged, this, &TfrmProgress::setWindowTitle);
    connect(&m_state, &TProgressState::PositionChanged, this, &TfrmProgress::showState);
    SetOperation(opReadSystem);
    // Centred on the screen, frame included, each time it is shown.
    WindowPlacement::KeepCentred(this);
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
QLabel* TfrmProgress::lblPercent() const
{
    return ui->lblPercent;
}
QProgressBar* TfrmProgress::prbProgress() const
{
    return ui->prbProgress;
}
QPushButton* TfrmProgress::btnSaveLog() const
{
    return ui->btnSaveLog;
}
QPushButton* TfrmProgress::btnClose() const
{
    return ui->btnClose;
}
QPushButton* TfrmProgress::btnCancel() const
{
    return ui->btnCancel;
}

void TfrmProgress::SetOperation(quint8 operation)
{
    m_state.SetOperation(operation);
    ui->imgImage->setPixmap(operation <= opWriteSelected
                                ? DesignerImages::DeviceOperationPicture(operation)
                                : QPixmap());
}

void TfrmProgress::SetPhase(quint8 phase)
{
    m_state.SetPhase(phase);
    if (phase == 2)
        ui->lblPercent->repaint();
}

void TfrmProgress::SetMaximum(int steps)
{
    m_state.SetMaximum(steps);
}

void TfrmProgress::StepIt()
{
    m_state.Step();
    ui->lblPercent->repaint();
}

void TfrmProgress::FillBar()
{
    m_state.Fill();
    showState();
    ui->lblPercent->repaint();
}

void TfrmProgress::ShowTransferError(const QString& text)
{
    m_state.ShowTransferError(text);
}

void TfrmProgress::AddLogLine(const QString& text)
{
    ui->memLog->appendPlainText(TimeFormat::timeToStr(QTime::currentTime()) + text);
}

void TfrmProgress::BeginRun(bool* cancelFlag)
{
    m_state.SetOperationCancelFlag(cancelFlag);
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
    m_state.SetOperationCancelFlag(nullptr);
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

void TfrmProgress::btnCancelClick()
{
    m_state.Cancel();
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
    m_state.Reset();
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
    m_state.Fill();
}

void TfrmProgress::reject()
{
    if (!CancelFlag())
        QDialog::reject();
}

void TfrmProgress::showState()
{
    ShowProgressState(m_state, ui->prbProgress, ui->lblPercent);
}

} // namespace nodiplan
