#include "JournalProgressState.h"

#include "Prompts.h"
#include "untProcessCtrl.h"

#include <algorithm>

TJournalProgressState::TJournalProgressState(TProcessCtrl* processCtrl, QObject* parent)
    : QObject(parent), m_processCtrl(processCtrl)
{
    SetOperation(opReadHeaders);
}

TProcessCtrl* TJournalProgressState::processCtrl() const
{
    return m_processCtrl ? m_processCtrl.data() : TProcessCtrl::Instance();
}

void TJournalProgressState::SetOperation(int operation)
{
    struct Row
    {
        const char* caption;
        Picture picture;
        bool cancel;
    };
    static const Row rows[] = {
        {"Чтение заголовочных данных", Picture::ReadCur, true},
        {"Чтение журналов событий", Picture::ReadAll, true},
        {"Визуализация данных", Picture::ReadCur, false},
        {"Экспорт журнала событий", Picture::ReadCur, false},
    };
    m_operation = operation;
    m_position = 0;
    m_picture = Picture::None;
    if (operation >= 0 && operation < int(std::size(rows))) {
        const Row& row = rows[operation];
        m_picture = row.picture;
        m_cancelEnabled = row.cancel;
        m_caption = QString::fromUtf8(row.caption);
    }
    emit OperationChanged();
    emit PositionChanged();
}

int TJournalProgressState::Percent() const
{
    return m_maximum > 0 ? m_position * 100 / m_maximum : 100;
}

QString TJournalProgressState::PercentText() const
{
    return QString::number(Percent()) + QLatin1Char('%');
}

void TJournalProgressState::SetMaximum(int maximum)
{
    m_maximum = std::max(0, maximum);
    m_position = std::min(m_position, m_maximum);
    emit PositionChanged();
}

void TJournalProgressState::Step()
{
    m_position = std::min(m_position + 1, m_maximum);
    emit PositionChanged();
}

void TJournalProgressState::Begin(int operation, int maximum, bool* cancelFlag)
{
    SetOperation(operation);
    SetMaximum(maximum);
    SetCancelFlag(cancelFlag);
}

void TJournalProgressState::Start()
{
    if (m_running)
        return;
    if (m_cancelFlag)
        *m_cancelFlag = false;
    m_position = 0;
    m_running = true;
    emit PositionChanged();
    emit Started();
}

void TJournalProgressState::Finish()
{
    if (!m_running)
        return;
    m_running = false;
    m_position = m_maximum;
    // The flag belongs to the operation that ends here; the next one brings its own.
    m_cancelFlag = nullptr;
    emit PositionChanged();
    emit Finished();
}

void TJournalProgressState::Cancel()
{
    if (!m_cancelFlag || !m_cancelEnabled || !m_running)
        return;
    *m_cancelFlag = true;
    Finish();
}

void TJournalProgressState::ShowTransferError(const QString& text)
{
    TProcessCtrl* ctrl = processCtrl();
    if (!ctrl || !ctrl->IsBatch()) {
        Prompts::instance().alert(m_promptWindow);
        Prompts::instance().error(m_promptWindow, text);
    }
    if (ctrl)
        ctrl->ExitCode = 4;
}
