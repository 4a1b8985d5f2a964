#pragma once

// The designer's progress as the shared progress state (TProgressState) keeps it, for both of
// its progress windows: the device operations with the caption of each phase, the designer's way
// with a bar without steps, and its way with the cancel flag. The bar, the percentage and the
// request runner's error callback are the shared state's; the windows show it.
//
// A bar without steps shows "0%" once emptied and "100%" once stepped, set or filled.
//
// The cancel flag belongs to the device operation that runs (SetOperationCancelFlag when the run
// begins, none when it ends): Cancel raises it and does nothing else, the operation sees it and
// ends the run; between runs Cancel does nothing.

#include "ProgressState.h"

namespace nodiplan {

class TDesignerProgressState : public TProgressState
{
    Q_OBJECT

public:
    // The device operations.
    static constexpr int opReadSystem = 0;
    static constexpr int opWriteSystem = 1;
    static constexpr int opReadSelected = 2;
    static constexpr int opWriteSelected = 3;

    using TProgressState::TProgressState;

    // 0 "Подготовка данных"; 1 "Запись данных" or "Чтение данных" by the operation (caption
    // unchanged for another operation); 2 "Декодирование данных" with the bar full. Another
    // phase leaves the caption.
    void SetPhase(int phase) override;

    // The Cancel button: raises the running operation's flag, when it brought one.
    void Cancel() override;

protected:
    int EmptyPercent() const override { return BarMoved() ? 100 : 0; }
};

} // namespace nodiplan
