#include "untProcessCtrl.h"

namespace {
TProcessCtrl* programCtrl = nullptr;
}

TProcessCtrl::~TProcessCtrl()
{
    if (programCtrl == this)
        programCtrl = nullptr;
}

void TProcessCtrl::SetDialogMode(bool on)
{
    DialogMode = on;
    if (!m_window)
        return;
    for (const char* item : {"mnuMain_Open", "mnuMain_SaveAs"}) {
        m_window->SetItemVisible(QLatin1String(item), !on);
        m_window->SetItemEnabled(QLatin1String(item), !on);
    }
    for (const char* button : {"tlbtnOpen", "tlbtnSaveAs"})
        m_window->SetItemVisible(QLatin1String(button), !on);
}

void TProcessCtrl::SetDebugMode(bool on)
{
    DebugMode = on;
    if (!m_window)
        return;
    m_window->SetItemVisible(QStringLiteral("tlbDebug"), on);
    m_window->SetItemVisible(QStringLiteral("tlbtnTerminal"), on);
    m_window->SetItemVisible(QStringLiteral("mnuMain_Terminal"), on);
    m_window->SetItemEnabled(QStringLiteral("mnuMain_Terminal"), on);
}

TProcessCtrl* TProcessCtrl::Instance()
{
    return programCtrl;
}

void TProcessCtrl::SetInstance(TProcessCtrl* ctrl)
{
    programCtrl = ctrl;
}
