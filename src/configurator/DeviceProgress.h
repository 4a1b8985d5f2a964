#pragma once

#include <QtGlobal>

class TProgressState;

namespace nodiconf {

// The configurator's device operations as the progress state numbers and shows them: the
// operations, their phases, and the caption and Cancel that each phase gives.
namespace DeviceProgress {

// Operations.
constexpr quint8 opReadAll = 0;
constexpr quint8 opWriteAll = 1;
constexpr quint8 opReadSelected = 2;
constexpr quint8 opWriteSelected = 3;
constexpr quint8 opCompare = 4;
// Phases.
constexpr quint8 phPreparing = 0;
constexpr quint8 phExchanging = 1;
constexpr quint8 phDecoding = 2;

// Keeps the phase and sets caption and Cancel by it: preparing "  Подготовка данных" with Cancel
// disabled; exchanging "  Чтение данных", "  Запись данных" or "  Сравнение данных" by the
// operation (an unknown operation keeps the caption) with Cancel enabled; decoding
// "  Декодирование данных" with Cancel disabled and the bar full. Another phase is only kept.
void SetPhase(TProgressState& state, quint8 phase);

} // namespace DeviceProgress

} // namespace nodiconf
