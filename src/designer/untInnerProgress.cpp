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
    SetState(nullptr);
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

void TfrmInnerProgress::SetState(TProgressState* state)
{
    follow(state ? state : &m_ownState);
    showOperation(m_state->Operation());
    showState();
}

void TfrmInnerProgress::follow(TProgressState* state)
{
    FollowProgressState(
        this, m_state, state, static_cast<TProgressState&>(m_ownState), [this](TProgressState* s) {
            connect(s, &TProgressState::OperationChanged, this, &TfrmInnerProgress::showOperation);
            connect(s, &TProgressState::PositionChanged, this, [this] {
                showState();
                letOthersPaint();
            });
            connect(s, &TProgressState::StillWorking, this, [this] { letOthersPaint(); });
            connect(s, &TProgressState::Started, this, &TfrmInnerProgress::started);
            connect(s, &TProgressState::Finished, this, &TfrmInnerProgress::finished);
        });
}

void TfrmInnerProgress::SetOperation(TInnerOperation operation)
{
    m_state->SetOperation(int(operation));
}

void TfrmInnerProgress::showOperation(int operation)
{
    const QStringList captions = Captions();
    if (operation < 0 || operation >= captions.size())
        return;
    m_operation = operation;
    setWindowTitle(captions.at(operation));
    ui->imgImage->setPixmap(DesignerImages::InnerOperationPicture(operation));
}

void TfrmInnerProgress::SetMaximum(int steps)
{
    m_state->SetMaximum(steps);
}

void TfrmInnerProgress::Show()
{
    m_state->Start();
}

void TfrmInnerProgress::started()
{
    Tag = 1;
    if (!isVisible())
        show();
    // Painted before the operation takes the thread.
    letOthersPaint(true);
}

void TfrmInnerProgress::StepIt()
{
    m_state->Step();
}

void TfrmInnerProgress::Reset()
{
    m_state->Reset();
}

void TfrmInnerProgress::SetPosition(int position)
{
    m_state->SetPosition(position);
}

void TfrmInnerProgress::Close()
{
    m_state->Finish();
}

void TfrmInnerProgress::finished()
{
    if (!Tag)
        return;
    Tag = 0;
    m_closing = true;
    hide();
    m_closing = false;
}

void TfrmInnerProgress::showState()
{
    // A bar would repaint itself at once at each of its percents (an open moves it through all
    // hundred of them): it is painted with the rest of the window in the next round.
    QProgressBar* bar = prbProgress();
    const bool painting = bar->updatesEnabled();
    bar->setUpdatesEnabled(false);
    ShowProgressState(*m_state, bar, lblPercent());
    bar->setUpdatesEnabled(painting);
}

void TfrmInnerProgress::letOthersPaint(bool atOnce)
{
    // A round of the event loop at each step would cost more than the steps of a fast operation.
    constexpr qint64 kRoundEveryMs = 20;
    if (!Tag)
        return;
    if (!atOnce && m_sincePaint.isValid() && m_sincePaint.elapsed() < kRoundEveryMs)
        return;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    m_sincePaint.start();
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
