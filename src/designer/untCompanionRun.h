#pragma once

// The windows' wait for a companion: starts it and waits for it to end in a local event loop, so
// the designer keeps painting and the desktop never takes it for hung; the caller holds the
// user's input for the time of the wait, so nothing can change under the companion. The loop is
// why this wait lives with the windows: the windowless code waits without one
// (Companions::RunToEnd) or is handed this wait by the main window.

#include "untCompanions.h"

#include <functional>

namespace nodiplan {

namespace Companions {

// Starts the command as Companions::Start does and waits, without a time bound, for it to end. True
// when it was started, whatever its exit code, which is then in `exitCode`; false when it could not
// be started (the exit code is then not written), with the reason in `error`. `started` is called
// once the companion runs. With `errorOutput` given, what the companion writes on its standard
// error is kept there (a batch run's message, BatchMessage), as Companions::Start keeps it.
bool RunAndWait(const TCompanionCommand& command, quint32* exitCode,
                const std::function<void()>& started = {}, QString* error = nullptr,
                QByteArray* errorOutput = nullptr);

} // namespace Companions

} // namespace nodiplan
