/*
 * Sets the device operations' phase captions, raises the running operation's cancel flag, and
 * keeps the status line and timestamped log, emitting a signal on each change. BeginRun and EndRun
 * bracket each run: the flag is held only between them.
 */
#include "DesignerProgressState.h"

#include "TimeFormat.h"

#include <QTime>

namespace nodiplan {

void TDesignerProgressState::SetPhase(int phase)
{
    // The base class handles the phase first; the caption set below then replaces whatever the
    // base class set for it.
    TProgressState::SetPhase(phase);
    switch (phase) {
    case 0:
        SetCaption(QStringLiteral("Подготовка данных"));
        break;
    case 1:
        if (Operation() == opWriteSystem || Operation() == opWriteSelected)
            SetCaption(QStringLiteral("Запись данных"));
        else if (Operation() == opReadSystem || Operation() == opReadSelected)
            SetCaption(QStringLiteral("Чтение данных"));
        break;
    case 2:
        Fill();
        SetCaption(QStringLiteral("Декодирование данных"));
        break;
    default:
        break;
    }
}

void TDesignerProgressState::Cancel()
{
    if (bool* flag = OperationCancelFlag())
        *flag = true;
}

void TDesignerProgressState::BeginRun(bool* cancelFlag, bool cancellable)
{
    SetOperationCancelFlag(cancelFlag);
    m_runGoing = true;
    ClearLog();
    Reset();
    // RunBegun comes after LogCleared, so a window already shows an empty log when it learns that
    // the run has begun.
    emit RunBegun(cancellable);
}

void TDesignerProgressState::EndRun()
{
    // The flag belongs to the operation that has just ended; no later Cancel may reach it.
    SetOperationCancelFlag(nullptr);
    m_runGoing = false;
    emit RunEnded();
}

void TDesignerProgressState::SetStatus(const QString& text)
{
    m_status = text;
    emit StatusChanged(text);
}

void TDesignerProgressState::AddLogLine(const QString& text)
{
    // No separator is added after the time: callers begin their text with " - ".
    const QString line = TimeFormat::timeToStr(QTime::currentTime()) + text;
    m_log << line;
    emit LogLineAdded(line);
}

void TDesignerProgressState::ClearLog()
{
    m_log.clear();
    emit LogCleared();
}

} // namespace nodiplan
