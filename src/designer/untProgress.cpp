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

namespace {

TProgressWindow::Rules rules()
{
    TProgressWindow::Rules rules;
    // Shown when a run begins, closed by the user after the run.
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

void TfrmProgress::SetState(TDesignerProgressState* state)
{
    ShowState(state);
}

void TfrmProgress::followState(TProgressState& shown)
{
    auto* s = static_cast<TDesignerProgressState*>(&shown);
    connect(s, &TDesignerProgressState::StatusChanged, this, &TfrmProgress::showStatus);
    connect(s, &TDesignerProgressState::LogLineAdded, this,
            [this](const QString& line) { ui->memLog->appendPlainText(line); });
    connect(s, &TDesignerProgressState::LogCleared, this, [this] { ui->memLog->clear(); });
    connect(s, &TDesignerProgressState::RunBegun, this, &TfrmProgress::runBegun);
    connect(s, &TDesignerProgressState::RunEnded, this, &TfrmProgress::runEnded);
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
}

void TfrmProgress::SetMaximum(int steps)
{
    State().SetMaximum(steps);
}

void TfrmProgress::StepIt()
{
    State().Step();
}

void TfrmProgress::FillBar()
{
    State().Fill();
}

void TfrmProgress::ShowTransferError(const QString& text)
{
    State().ShowTransferError(text);
}

void TfrmProgress::AddLogLine(const QString& text)
{
    State().AddLogLine(text);
}

void TfrmProgress::BeginRun(bool* cancelFlag)
{
    State().BeginRun(cancelFlag, true);
}

void TfrmProgress::EndRun()
{
    State().EndRun();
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
    ShowChange({ui->lblCurrent}, [this, &text] { ui->lblCurrent->setText(text); });
    raise();
}

void TfrmProgress::btnSaveLogClick()
{
    // The dialog's default extension, added before it asks about replacing an existing file.
    const QString target = Prompts::instance().saveFileWithExtension(
        this, QStringLiteral("Сохранить отчет как..."), QString(),
        QStringLiteral("Текстовый файл (*.txt)"), QStringLiteral("txt"));
    if (target.isEmpty())
        return;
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
    State().ClearLog();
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
    ShowChange({ui->prbProgress, ui->lblPercent},
               [this] { ShowProgressState(State(), ui->prbProgress, ui->lblPercent); });
}

} // namespace nodiplan
