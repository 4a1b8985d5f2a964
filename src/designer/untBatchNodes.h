#pragma once

// The batch read and write of nodes: the configurator's batch command line for one node, and
// what each of its exit codes leaves in the run's log and flags. The run itself belongs to the
// structure window, which shows it.

#include "untCompanions.h"

#include <QString>

namespace nodiplan {
namespace BatchNodes {

// The exit code a companion gets when it ends by a signal or a crash.
inline constexpr quint32 CrashCode = 0xFFFFFFFFu;

// The configurator in batch mode ("-read" or "-write" with "-usereturncode") on the node's file;
// the port and the rate are always written.
TCompanionCommand Command(const TCompanionNode& node, bool write, const QString& portName,
                          int baudRate);

// What one exit code does to the run.
struct Outcome
{
    // The log text after the time (" - ..."); empty: no line.
    QString Line;
    bool ClearsSuccess = false;
    bool Cancels = false;
};
// 0 is silent; 1 cancels; every other code (2 to 8, an end by a crash, a code the configurator
// never sets) means the node was not done: it is logged with the node and its cause and clears
// the success flag. The cause is the configurator's message where it left one (BatchMessage: a
// node file it could not save, under code 4), else what the code stands for. A transfer error or
// a port error (4, 8) without a message while another program holds the port (`portBusy`, as the
// designer finds it after the node) is logged as the port being busy.
Outcome ExitCodeOutcome(quint32 code, bool write, const TCompanionNode& node,
                        const QString& message = QString(), bool portBusy = false);

} // namespace BatchNodes

} // namespace nodiplan
