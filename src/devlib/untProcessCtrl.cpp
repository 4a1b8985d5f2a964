/*
 * Each setter stores its flag, then emits the new value.
 */
#include "untProcessCtrl.h"

void TProcessCtrl::SetDialogMode(bool on)
{
    DialogMode = on;
    emit DialogModeChanged(on);
}

void TProcessCtrl::SetDebugMode(bool on)
{
    DebugMode = on;
    emit DebugModeChanged(on);
}
