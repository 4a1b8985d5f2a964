/*
 * Builds the request runner on the shared core and maps its two calls onto one Run, which collects
 * answers only when it is given a list.
 */
#include "untDataTransfer.h"

#include "untConnection.h"

#include <memory>

namespace nodilog {

TDataTransfer::TDataTransfer(SerialCapture* capture, TProcessCtrl* processCtrl)
    : TTransferCore(std::make_unique<TConnection>(
                        capture, Attempts, TConnection::PortErrorPolicy::ByRunMode, processCtrl),
                    Policy{/*closeAfterFailedLine=*/true, /*closeAfterRun=*/false})
{
}

bool TDataTransfer::Exchange(const QStringList& requests, QStringList& answers, const bool* cancel)
{
    return Run(requests, &answers, cancel);
}

bool TDataTransfer::Send(const QStringList& requests, const bool* cancel)
{
    // A null answer list tells Run to keep no answers.
    return Run(requests, nullptr, cancel);
}

} // namespace nodilog
