#include "DesignerProgressState.h"

namespace nodiplan {

void TDesignerProgressState::SetPhase(int phase)
{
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

} // namespace nodiplan
