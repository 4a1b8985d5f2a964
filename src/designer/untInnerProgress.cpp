#include "untInnerProgress.h"

#include "DesignerImages.h"
#include "WindowPlacement.h"
#include "ui_untInnerProgress.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>

namespace nodiplan {

TfrmInnerProgress::TfrmInnerProgress(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfrmInnerProgress>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmInnerProgress"));
    // A tool window without a close box.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(352, 46);
    SetOperation(TInnerOperation::AddNodes);
    // Centred on the screen, frame included, each time it is shown.
    WindowPlacement::KeepCentred(this);
}

TfrmInnerProgress::~TfrmInnerProgress() = default;

QStringList TfrmInnerProgress::Captions()
{
    return {
        QStringLiteral("Добавление элементов..."), QStringLiteral("Перемещение элементов..."),
        QStringLiteral("Удаление элементов..."),   QStringLiteral("Открытие проекта..."),
        QStringLiteral("Сохранение проекта..."),   QStringLiteral("Визуализация элементов..."),
        QStringLiteral("Назначение зоны..."),      QStringLiteral("Переименование элементов..."),
        QStringLiteral("Создание проекта..."),     QStringLiteral("Копирование элементов..."),
        QStringLiteral("Адресация элементов...")};
}

QProgressBar* TfrmInnerProgress::prbProgress() const
{
    return ui->prbProgress;
}

QLabel* TfrmInnerProgress::lblPercent() const
{
    return ui->lblPercent;
}

QLabel* TfrmInnerProgress::imgImage() const
{
    return ui->imgImage;
}

void TfrmInnerProgress::SetOperation(TInnerOperation operation)
{
    const QStringList captions = Captions();
    const int index = int(operation);
    if (index < 0 || index >= captions.size())
        return;
    m_operation = index;
    setWindowTitle(captions.at(index));
    ui->imgImage->setPixmap(DesignerImages::InnerOperationPicture(index));
}

void TfrmInnerProgress::SetMaximum(int steps)
{
    m_state.SetMaximum(steps);
    showState();
}

void TfrmInnerProgress::Show()
{
    Reset();
    Tag = 1;
    if (!isVisible())
        show();
    // Painted before the operation takes the thread.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrmInnerProgress::StepIt()
{
    m_state.Step();
    showState();
}

void TfrmInnerProgress::Reset()
{
    m_state.Reset();
    showState();
}

void TfrmInnerProgress::SetPosition(int position)
{
    m_state.SetPosition(position);
    showState();
}

void TfrmInnerProgress::Close()
{
    if (!Tag)
        return;
    Tag = 0;
    m_closing = true;
    hide();
    m_closing = false;
}

void TfrmInnerProgress::closeEvent(QCloseEvent* event)
{
    if (!m_closing && Tag)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void ShowProgressState(const TProgressState& state, QProgressBar* bar, QLabel* percent)
{
    // An empty range is drawn as a bar of one step, empty or full as its percentage says.
    bar->setMaximum(std::max(1, state.Maximum()));
    bar->setValue(state.Maximum() > 0 ? state.Position() : (state.Percent() == 100 ? 1 : 0));
    percent->setText(state.PercentText());
}

} // namespace nodiplan
