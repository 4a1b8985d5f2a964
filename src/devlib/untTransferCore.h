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
// The request lines and the answers are the codec's (RequestCodec): the core holds the address
// of the device the lines are for, builds the lines for it and splits the answers.

#include "RequestCodec.h"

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

    static constexpr quint8 CommandRead = RequestCodec::CommandRead;
    static constexpr quint8 CommandWrite = RequestCodec::CommandWrite;
    // Controller, Bus and Node.
    RequestCodec::Address DeviceAddress() const { return {Controller, Bus, Node}; }
    // The command, Controller, Bus, Node and the index in four digits.
    QString RequestPrefix(quint8 command, quint16 index) const;
    // A whole line to this device (RequestCodec::Line).
    QString RequestLine(quint8 command, quint16 index, quint8 sub, qint64 length,
                        const QString& data = QString()) const;
    // Appends the read line: the count of bytes asked for as the caller gives it.
    void AddReadRequest(quint16 index, quint8 sub, QStringList& list, int count) const;
    // Appends the write line: the length as the caller gives it, then the data text unchanged.
    void AddWriteRequest(quint16 index, quint8 sub, QStringList& list, const QString& data,
                         int length) const;
    // Splits an answer line (RequestCodec::Split): false when a field is no hex number or is cut
    // short, or when the data is shorter than the length says; the fields read before the fault
    // keep their values in the outputs, and the data is set only for a whole answer.
    static bool ParseAnswer(const QString& answer, quint16& index, QString& data, quint8& length,
                            quint8& sub);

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
