/*
 * Builds the core with a 5-attempt connection that always shows port errors and a policy that
 * closes the port after a failed line and after each run; Exchange hands its lines to the core's
 * Run.
 */
#include "untDataTransfer.h"

#include "untConnection.h"

#include <memory>

namespace nodiplan {

TDataTransfer::TDataTransfer(SerialCapture* capture)
    : TTransferCore(std::make_unique<TConnection>(capture, Attempts,
                                                  TConnection::PortErrorPolicy::AlwaysShow),
                    Policy{/*closeAfterFailedLine=*/true, /*closeAfterRun=*/true})
{
}

bool TDataTransfer::Exchange(const QStringList& requests, QStringList& answers, const bool* cancel)
{
    // The answers are written into the caller's list.
    return Run(requests, &answers, cancel);
}

} // namespace nodiplan
