#pragma once

// The core that the request runners (TDataTransfer) of the three programs share: it owns the
// serial link and runs lists of request lines through it.
//
// A run: open the port when it is closed (when that fails the link has shown the port error;
// the run returns false without either callback); then, while the last line went through and
// the cancel flag is clear, send the next line, call OnProgress, and keep the link's reply in
// the answer list when one is given. When a line fails and OnError is set, OnError gets the
// link's error text and the run returns false at once, without OnProgress for that line; when
// OnError is not set the failed line still gets its OnProgress and ends the run with false. The
// run returns true when the cancel flag is clear and the last line went through. A cancel during
// a line makes the link return success, so that line gets its OnProgress and the link's last
// reply once more.
//
// What the programs do differently is a policy:
//   - closeAfterFailedLine: the port is closed when a failed line has been reported through
//     OnError (the designer and the journal reader); the configurator leaves it open.
//   - closeAfterRun: the port is closed at the end of every run that did not return at a
//     reported failure (the designer and the configurator); the journal reader's readers close
//     it themselves at the end of each header or journal read (ClosePort).
// Runners whose lists hold lines that are not requests build their own loop on OpenPort and
// RunLine.
//
// The request line, the same in every program: upper-case ASCII hex without separators: the
// command ("01" read, "02" write), the device's controller, bus and node (2 digits each), the
// object index (4), the sub-index (2), the length in bytes (2), and for a write the data. The
// core holds the device's address and builds the line's start up to the index (RequestPrefix);
// each runner adds the sub-index, length and data of its own requests.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TConnection;

class TTransferCore
{
public:
    struct Policy
    {
        bool closeAfterFailedLine = true;
        bool closeAfterRun = true;
    };
    enum class LineResult
    {
        Sent,     // the line went through (or the cancel flag ended its wait)
        Failed,   // the line failed and no OnError is set: the run ends after this line
        Reported, // the line failed and OnError has been called: the run returns at once
    };

    // Takes the link over.
    TTransferCore(std::unique_ptr<TConnection> connection, Policy policy);
    // Deletes the link, which closes the port when it is open.
    ~TTransferCore();

    TTransferCore(const TTransferCore&) = delete;
    TTransferCore& operator=(const TTransferCore&) = delete;

    // Runs the lines as described above; the answer list (when given) is emptied first and gets
    // one reply per line that went through. The cancel flag belongs to the caller and may be
    // null.
    bool Run(const QStringList& lines, QStringList* answers, const bool* cancel);

    // Opens the port when it is closed; false when it cannot be opened.
    bool OpenPort();
    // Closes the port when it is open.
    void ClosePort();
    // One line of a run: sends it; on a failure calls OnError (closing the port when the policy
    // says so); calls OnProgress unless the failure was reported; appends the reply of a line
    // that went through to the answers when given.
    LineResult RunLine(const QString& line, QStringList* answers, const bool* cancel);

    static constexpr quint8 CommandRead = 0x01;
    static constexpr quint8 CommandWrite = 0x02;
    // The command, Controller, Bus, Node and the index in four digits.
    QString RequestPrefix(quint8 command, quint16 index) const;

    TConnection* Connection() const { return m_connection.get(); }
    const Policy& GetPolicy() const { return m_policy; }

    std::function<void()> OnProgress;
    std::function<void(const QString&)> OnError;

    // The address of the device the lines are for; 0, 0, 0 at creation.
    quint8 Bus = 0;
    quint8 Node = 0;
    quint8 Controller = 0;

private:
    std::unique_ptr<TConnection> m_connection;
    Policy m_policy;
};
