#pragma once

// The boxes a run of the configurator's windowless parts wants shown, shown through the installed
// prompts as the configurator's windows show them (ShowRunBoxes), for the tests that check what a
// user sees without making a window. A document's own: DocumentBoxes.h.

#include "Prompts.h"
#include "untProcessCtrl.h"

namespace runboxes {

// The run context's error boxes, over no window.
inline void show(TProcessCtrl& ctrl)
{
    QObject::connect(&ctrl, &TProcessCtrl::ErrorBoxWanted,
                     [](const QString& text) { Prompts::instance().error(nullptr, text); });
}

} // namespace runboxes
