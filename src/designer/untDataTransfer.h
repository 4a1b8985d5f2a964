#pragma once

// The designer's request runner for its only direct conversation with a device, the topology
// read: a link of 5 attempts over the structure window's capture component; every run opens the
// port and closes it again, also after a failed line. The read requests to the device (the
// address the core holds: the controller's, with bus and node 0) and the split of their answers
// are the core's (AddReadRequest, ParseAnswer).

#include "untTransferCore.h"

#include <QString>
#include <QStringList>

class SerialCapture;

namespace nodiplan {

class TDataTransfer : public TTransferCore
{
public:
    static constexpr int Attempts = 5;

    explicit TDataTransfer(SerialCapture* capture);

    // Runs the lines; one answer per line that went through. The cancel flag belongs to the
    // progress window and is only read.
    bool Exchange(const QStringList& requests, QStringList& answers, const bool* cancel);
};

} // namespace nodiplan
