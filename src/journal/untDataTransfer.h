#pragma once

// The journal reader's request runner: owns the serial link to the device, holds the address of
// the device whose journals are read, builds the journal request lines, runs them and splits the
// answers into their fields (the lines and the answers as the core builds and splits them:
// AddReadRequest, AddWriteRequest, ParseAnswer).
//
// On the shared core: the link makes 5 send attempts; a failed line reported through OnError
// closes the port; a run that went through leaves the port open, because every header read and
// every journal read of the readers ends with ClosePort (also after a failure).

#include "untTransferCore.h"

#include <QString>
#include <QStringList>

class SerialCapture;
class TProcessCtrl;

namespace nodilog {

class TDataTransfer : public TTransferCore
{
public:
    static constexpr int Attempts = 5;

    // The link over the document's capture component (not owned), following the run-mode object
    // (not owned) when a port cannot be opened. Without one the link runs interactively: it tells
    // of the port (PortUnavailable) and keeps no exit code.
    explicit TDataTransfer(SerialCapture* capture, TProcessCtrl* processCtrl = nullptr);

    // Runs the lines and keeps one answer per line that went through. The cancel flag belongs
    // to the caller (the progress window) and is only read.
    bool Exchange(const QStringList& requests, QStringList& answers, const bool* cancel);
    // Runs the lines and keeps no answers.
    bool Send(const QStringList& requests, const bool* cancel);
};

} // namespace nodilog
