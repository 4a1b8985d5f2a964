#include "DeviceProgress.h"

#include "Prompts.h"
#include "untProcessCtrl.h"

void TDeviceProgress::SetPhase(int phase)
{
    Phase = phase;
    if (phase == phDecoding)
        Position = Maximum;
}

void TDeviceProgress::Show()
{
    if (CancelFlag)
        *CancelFlag = false;
    Position = 0;
    Shown = true;
}

void TDeviceProgress::Close()
{
    if (!Shown)
        return;
    Shown = false;
    Position = Maximum;
}

void TDeviceProgress::StepProgress()
{
    if (Position < Maximum)
        ++Position;
}

void TDeviceProgress::ShowTransferError(const QString& text)
{
    TProcessCtrl* ctrl = TProcessCtrl::Of(m_processCtrl);
    if (!TProcessCtrl::IsBatchRun(ctrl)) {
        Prompts::instance().alert(nullptr);
        Prompts::instance().error(nullptr, text);
    }
    TProcessCtrl::SetExitCode(ctrl, 4);
}

void TDeviceProgress::Cancel()
{
    if (CancelFlag)
        *CancelFlag = true;
    Close();
}
