/*
 * Adds the journal reader's four operations to the shared progress state. SetOperation takes each
 * one's caption, picture and Cancel from a fixed table. Start, Finish and Cancel guard the run so
 * that a cancel flag serves only the run that Begin gave it to. TJournalExportProgress drives the
 * same state for an export.
 */
#include "JournalProgressState.h"

#include <iterator>

namespace nodilog {

TJournalProgressState::TJournalProgressState(TProcessCtrl* processCtrl, QObject* parent)
    : TProgressState(processCtrl, parent)
{
    SetOperation(opReadHeaders);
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
    // This is cleared first, so an operation outside the table, such as 7, has no picture but
    // keeps the earlier caption and Cancel.
    m_picture = Picture::None;
    if (operation >= 0 && operation < int(std::size(rows))) {
        const Row& row = rows[operation];
        m_picture = row.picture;
        SetCaption(QString::fromUtf8(row.caption));
        SetCancelEnabled(row.cancel);
    }
    Reset();
    TProgressState::SetOperation(operation);
}

void TJournalProgressState::Begin(int operation, int maximum, bool* cancelFlag)
{
    SetOperation(operation);
    SetMaximum(maximum);
    SetCancelFlag(cancelFlag);
}

void TJournalProgressState::Start()
{
    if (Running())
        return;
    // The flag is lowered before the run starts, so a flag raised by an earlier Cancel cannot stop
    // the new run at once.
    if (bool* flag = CancelFlag())
        *flag = false;
    TProgressState::Start();
}

void TJournalProgressState::Finish()
{
    if (!Running())
        return;
    // The flag belongs to the operation that ends here; the next one brings its own.
    SetCancelFlag(nullptr);
    TProgressState::Finish();
}

void TJournalProgressState::Cancel()
{
    bool* flag = CancelFlag();
    if (!flag || !CancelEnabled() || !Running())
        return;
    *flag = true;
    // Finish comes after the flag is raised because Finish lets go of the flag; in the other order
    // the raised value would never reach the operation.
    Finish();
}

void TJournalExportProgress::Begin(int maximum, bool* cancel)
{
    m_state.Begin(TJournalProgressState::opExport, maximum, cancel);
    m_state.Start();
}

void TJournalExportProgress::Step()
{
    m_state.Step();
}

void TJournalExportProgress::End()
{
    m_state.Finish();
}

} // namespace nodilog
