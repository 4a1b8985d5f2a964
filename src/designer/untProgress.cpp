#include "untProgress.h"

#include "CodePage.h"
#include "DesignerImages.h"
#include "Prompts.h"
#include "SafeWrite.h"
#include "ui_untProgress.h"
#include "untInnerProgress.h"

#include <QCloseEvent>
#include <QFileInfo>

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
    m_alerted = parent ? parent->window() : this;
    SetState(nullptr);
    SetOperation(opReadSystem);
}

void TfrmProgress::SetState(TDesignerProgressState* state)
{
    follow(state ? state : &m_ownState);
    showOperation(m_state->Operation());
    showState();
}

void TfrmProgress::follow(TDesignerProgressState* state)
{
    FollowProgressState(this, m_state, state, m_ownState, [this](TDesignerProgressState* s) {
        // A failed request's box shows over this window while the main window's task-bar
        // button flashes.
        connect(s, &TProgressState::ErrorBoxWanted, this, [this](const QString& text) {
            Prompts::instance().alertError(m_alerted, this, text);
        });
        connect(s, &TProgressState::CaptionChanged, this, &TfrmProgress::setWindowTitle);
        connect(s, &TProgressState::PositionChanged, this, &TfrmProgress::showState);
        connect(s, &TProgressState::OperationChanged, this, &TfrmProgress::showOperation);
        connect(s, &TDesignerProgressState::StatusChanged, this, &TfrmProgress::showStatus);
        connect(s, &TDesignerProgressState::LogLineAdded, this,
                [this](const QString& line) { ui->memLog->appendPlainText(line); });
        connect(s, &TDesignerProgressState::LogCleared, this, [this] { ui->memLog->clear(); });
        connect(s, &TDesignerProgressState::RunBegun, this, &TfrmProgress::runBegun);
        connect(s, &TDesignerProgressState::RunEnded, this, &TfrmProgress::runEnded);
    });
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
    m_state->SetOperation(operation);
}

void TfrmProgress::showOperation(int operation)
{
    ui->imgImage->setPixmap(operation >= opReadSystem && operation <= opWriteSelected
                                ? DesignerImages::DeviceOperationPicture(quint8(operation))
                                : QPixmap());
}

void TfrmProgress::SetPhase(quint8 phase)
{
    m_state->SetPhase(phase);
}

void TfrmProgress::SetMaximum(int steps)
{
    m_state->SetMaximum(steps);
}

void TfrmProgress::StepIt()
{
    m_state->Step();
}

void TfrmProgress::FillBar()
{
    m_state->Fill();
}

void TfrmProgress::ShowTransferError(const QString& text)
{
    m_state->ShowTransferError(text);
}

void TfrmProgress::AddLogLine(const QString& text)
{
    m_state->AddLogLine(text);
}

void TfrmProgress::BeginRun(bool* cancelFlag)
{
    m_state->BeginRun(cancelFlag, true);
}

void TfrmProgress::EndRun()
{
    m_state->EndRun();
}

void TfrmProgress::runBegun(bool cancellable)
{
    // A batch run is cancelled in the configurator's own window: Close shows, disabled until
    // the run has ended.
    ui->btnCancel->setVisible(cancellable);
    ui->btnCancel->setEnabled(cancellable);
    ui->btnClose->setVisible(!cancellable);
    ui->btnClose->setEnabled(false);
    ui->btnSaveLog->setEnabled(false);
    if (isVisible())
        FormShow();
    else
        show();
}

void TfrmProgress::runEnded()
{
    ui->btnCancel->setVisible(false);
    ui->btnClose->setVisible(true);
    ui->btnClose->setEnabled(true);
    ui->btnSaveLog->setEnabled(true);
    raise();
}

void TfrmProgress::showStatus(const QString& text)
{
    ui->lblCurrent->setText(text);
    // The operation keeps the thread until its next wait: the line is painted now.
    ui->lblCurrent->repaint();
    raise();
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
    m_state->Cancel();
}

void TfrmProgress::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TfrmProgress::FormShow()
{
    m_state->ClearLog();
    m_state->Reset();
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
    m_state->Fill();
}

void TfrmProgress::reject()
{
    if (!CancelFlag())
        QDialog::reject();
}

void TfrmProgress::showState()
{
    ShowProgressState(*m_state, ui->prbProgress, ui->lblPercent);
    // The operation keeps the thread until its next wait: the percentage is painted now.
    ui->lblPercent->repaint();
}

} // namespace nodiplan
