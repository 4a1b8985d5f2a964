#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class QEventLoop;
class SerialCapture;
class SerialPort;
class TProcessCtrl;

// Where the link echoes the frames it sends and the messages it receives: the terminal window's
// lines. The owner sets it before each device operation.
class TTraceLines
{
public:
    virtual ~TTraceLines() = default;
    virtual void Add(const QString& line) = 0;
};

// The serial link to one device: frames a request line, sends it, waits for the device's answer
// while the interface stays alive, checks the answer and keeps either the answer or an error text
// for its caller; opens and closes the port.
//
// Request frame: 0x01, the request line, two checksum digits, 0x05. Answer: anything, 0x02, the
// answer text (the request's first 14 characters, the data, two checksum characters), 0x05; the
// capture delivers what lies between 0x02 and 0x05.
//
// Each program sets the number of send attempts and what a port that cannot be opened or closed
// does: the configurator's and the journal reader's links follow the run-mode object (no box in a
// batch run, exit code 8), the designer's always shows the box and records no exit code. The link
// shows nothing itself: it tells (PortUnavailable), and the program's windows show the box.
class TConnection : public QObject
{
    Q_OBJECT

public:
    enum class PortErrorPolicy
    {
        ByRunMode,  // box unless the run mode is a batch mode; exit code 8 in the run-mode object
        AlwaysShow, // box always; no exit code
    };
    static constexpr int DefaultAttempts = 7;
    static constexpr int DefaultAnswerTime = 2000;

    // The capture and its port belong to whoever runs the link (the configurator's and the
    // journal reader's documents, the designer's structure window); the link only uses them, and
    // copes with their being destroyed first. A link that follows the run mode and is given no
    // run-mode object (not owned) runs interactively and keeps no exit code.
    explicit TConnection(SerialCapture* capture, int attempts = DefaultAttempts,
                         PortErrorPolicy policy = PortErrorPolicy::ByRunMode,
                         TProcessCtrl* processCtrl = nullptr);
    // Closes the port. Destroying the link while it waits for an answer ends the wait; the
    // request then returns false without touching the destroyed link.
    ~TConnection() override;

    TConnection(const TConnection&) = delete;
    TConnection& operator=(const TConnection&) = delete;

    // Opens the port unless it is open; false (after the port error) when it cannot be opened.
    bool Open();
    // Closes the port if it is open; false (after the port error) when it cannot be closed.
    bool Close();
    // One request and its answer. True for an accepted answer and for a cancel (the caller tells
    // a cancel by its flag; Reply and LastError then keep their values). The cancel flag belongs
    // to the caller and is only read; it may be null.
    bool SendRequest(const QString& line, const bool* cancel);
    // The last accepted answer without its checksum characters.
    QString GetReply() const { return Reply; }
    // The error text of the last failed request.
    QString GetErrorText() const { return LastError; }

    // The two upper-case hex digits of the checksum of a request line: the sum of its digit
    // pairs modulo 256 ("00" when a pair is no hex number).
    static QString Checksum(const QString& hex);

    // The wait of one attempt: up to ms milliseconds in a local event loop, ended early by an
    // answer or the cancel flag.
    void WaitReply(int ms, const bool* cancel);
    // A message of the capture: ends the wait, and is accepted as the answer when it is
    // upper-case hex beginning with the request's first 14 characters.
    void OnCaptureMessage(SerialCapture* capture, const QString& message);

    // The terminal's lines (not owned) or none.
    void SetTraceLines(TTraceLines* lines) { TraceLines = lines; }
    TTraceLines* GetTraceLines() const { return TraceLines; }

    int GetAttempts() const { return Attempts; }
    void SetAttempts(int attempts) { Attempts = attempts; }
    int GetAnswerTime() const { return AnswerTime; }
    void SetAnswerTime(int ms) { AnswerTime = ms; }

    bool GetIsOpen() const { return IsOpen; }
    bool GetWaiting() const { return Waiting; }
    // A request is running: its owner must not close or destroy the link now.
    bool IsBusy() const { return m_busy; }
    SerialPort* GetPort() const;

signals:
    // The port could not be opened or closed and the user is to hear of it (not in a batch run
    // of a link that follows the run mode): the program's task-bar button flashes once and the
    // error box shows the text, "Порт " + the port's device name + " недоступен" (" занят другой
    // программой" when another program holds it), before the operation goes on.
    void PortUnavailable(const QString& text);

private:
    void PortError();

    QPointer<SerialPort> Port;
    QPointer<SerialCapture> Capture;
    TTraceLines* TraceLines = nullptr;
    int Attempts = DefaultAttempts;
    int AnswerTime = DefaultAnswerTime;
    bool IsOpen = false;
    bool Waiting = false;
    bool ReplyOk = false;
    QString Echo;
    QString Reply;
    QString LastError;

    PortErrorPolicy m_policy;
    QPointer<TProcessCtrl> m_processCtrl;
    bool m_busy = false;
    bool m_exiting = false;        // the application is exiting: no further attempt is waited for
    QEventLoop* m_loop = nullptr;  // the wait in progress
    std::shared_ptr<bool> m_alive; // false once the destructor has run
    QMetaObject::Connection m_captureConnection; // capture messages -> OnCaptureMessage
};
