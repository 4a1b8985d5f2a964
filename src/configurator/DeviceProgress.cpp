#include "DeviceProgress.h"

#include "Prompts.h"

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
    if (m_hooks.interactive()) {
        Prompts::instance().alert(nullptr);
        Prompts::instance().error(nullptr, text);
    }
    m_hooks.exitCode(4);
}

void TDeviceProgress::Cancel()
{
    if (CancelFlag)
        *CancelFlag = true;
    Close();
}
