#pragma once

// The boxes a configurator document wants shown besides its run context's (RunBoxes.h), shown
// through the installed prompts as the configurator's windows show them (ShowRunBoxes and the
// progress window), for the tests that check what a user sees without making a window.

#include "ConfiguratorDocument.h"
#include "Prompts.h"
#include "untConnection.h"
#include "untDataTransfer.h"

namespace runboxes {

// A document's: its link's port error and its progress' failed request (a flash, then the box);
// the run context's are shown by show(ctrl) of RunBoxes.h.
inline void show(nodiconf::TConfiguratorDocument& document)
{
    const auto flashAndBox = [](const QString& text) {
        Prompts::instance().alertError(nullptr, nullptr, text);
    };
    QObject::connect(document.Transfer().Connection(), &TConnection::PortUnavailable, &document,
                     flashAndBox);
    QObject::connect(&document.Progress(), &TProgressState::ErrorBoxWanted, &document, flashAndBox);
}

} // namespace runboxes
