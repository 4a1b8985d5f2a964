#pragma once

// Starts a companion and waits for it to end. The wait runs a local event loop, so the designer
// keeps painting and the desktop never takes it for hung; the caller holds the user's input for
// the time of the wait (the windows' part), so nothing can change under the companion.

#include "untCompanions.h"

#include <functional>

namespace nodiplan {

namespace Companions {

// Starts the command in the program folder (the companion's current folder) with the designer's
// environment and waits, without a time bound, for it to end. True when it was started, whatever
// its exit code, which is then in `exitCode`; false when it could not be started (the exit code
// is then not written), with the reason in `error`. `started` is called once the companion runs.
// With `errorOutput` given, what the companion writes on its standard error is kept there (a
// batch run's message, BatchMessage), and still passed on to the designer's own as it comes.
bool RunAndWait(const TCompanionCommand& command, quint32* exitCode,
                const std::function<void()>& started = {}, QString* error = nullptr,
                QByteArray* errorOutput = nullptr);

} // namespace Companions

} // namespace nodiplan
