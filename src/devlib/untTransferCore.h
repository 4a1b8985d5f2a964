#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TConnection;

// The core of every program's request runner: runs a list of request lines through the serial
// link. Opens the port when it is closed; sends the lines one by one while none has failed and
// the cancel flag is clear; calls the progress callback after each line; on a failure calls the
// error callback with the link's error text. What happens to the port after a failed line is the
// program's choice: closed at once, or left open (the next run's end or the link's destruction
// closes it; the next run's open finds it open and goes on).
class TTransferCore
{
public:
    enum class PortAfterFailure
    {
        Close,
        // Only when an error callback is set; without one the run ends as after a cancel.
        LeaveOpen,
    };

    // Takes the link over.
    TTransferCore(std::unique_ptr<TConnection> connection, PortAfterFailure portAfterFailure);
    // Deletes the link, which closes the port when it is open.
    ~TTransferCore();

    TTransferCore(const TTransferCore&) = delete;
    TTransferCore& operator=(const TTransferCore&) = delete;

    // How a program's runner shapes a run.
    struct Steps
    {
        // Lines that are no request: not sent, but each gets its progress call. None: every line
        // is a request.
        std::function<bool(const QString& line)> isMarker;
        // Called after a request line came back true (answered, or cut short by the cancel
        // flag) and its progress call; returns the position of the next line. None: the next.
        std::function<int(int position)> answered;
    };

    // Runs the lines. True when every line ran and the cancel flag is still clear. False at once,
    // without a callback, when the port cannot be opened (the link has reported it). The cancel
    // flag belongs to the caller and is only read; it may be null.
    bool Run(const QStringList& lines, const bool* cancel, const Steps& steps = Steps());

    // The serial link; owned.
    const std::unique_ptr<TConnection> Connection;
    // Called after each line; may be empty.
    std::function<void()> OnProgress;
    // Called with the link's error text when a line fails; may be empty.
    std::function<void(const QString& error)> OnError;

private:
    const PortAfterFailure m_portAfterFailure;
};
