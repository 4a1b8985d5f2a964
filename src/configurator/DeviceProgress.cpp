/*
 * Maps a device operation's phase onto the progress state. It stores the phase first, then picks
 * the caption and whether Cancel works. The exchange caption is chosen by the operation the state
 * already holds.
 */
#include "DeviceProgress.h"

#include "ProgressState.h"

namespace nodiconf {

namespace DeviceProgress {

void SetPhase(TProgressState& state, quint8 phase)
{
    state.SetPhase(phase);
    switch (phase) {
    case phPreparing:
        state.SetCaption(QStringLiteral("  Подготовка данных"));
        state.SetCancelEnabled(false);
        break;
    case phExchanging:
        // The operation is read from the state, so it has to be set before the exchanging phase
        // comes. An operation outside the five listed leaves the caption as it was, while Cancel
        // is still enabled.
        switch (state.Operation()) {
        case opReadAll:
        case opReadSelected:
            state.SetCaption(QStringLiteral("  Чтение данных"));
            break;
        case opWriteAll:
        case opWriteSelected:
            state.SetCaption(QStringLiteral("  Запись данных"));
            break;
        case opCompare:
            state.SetCaption(QStringLiteral("  Сравнение данных"));
            break;
        default:
            break;
        }
        state.SetCancelEnabled(true);
        break;
    case phDecoding:
        state.SetCaption(QStringLiteral("  Декодирование данных"));
        state.SetCancelEnabled(false);
        state.Fill();
        break;
    default:
        break;
    }
}

} // namespace DeviceProgress

} // namespace nodiconf
