#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QStringList>

#include <future>

class QThread;

// The port component of the serial link: one serial port at 8 data bits, no parity, 1 stop bit,
// no flow control in either direction and the DTR and RTS lines off, at a rate the user sets
// (115200 unless set otherwise). Opening, closing, purging and writing report failure by their
// result and an error text; nothing raises.
class SerialPort : public QObject
{
    Q_OBJECT

public:
    explicit SerialPort(QObject* parent = nullptr);
    ~SerialPort() override;

    // The device name as the user chose it: a port name of the system list ("ttyUSB0") or a
    // device path ("/dev/pts/3", a path named in NODI_PORTS).
    QString deviceName() const { return m_deviceName; }
    void setDeviceName(const QString& name) { m_deviceName = name; }

    qint32 baudRate() const { return m_baudRate; }
    // False (and the rate unchanged) for a rate outside 1200 to 115200 baud. An open port takes
    // the new rate at once.
    bool setBaudRate(qint32 baud);
    // The rates the port menus offer.
    static QList<qint32> baudRates();

    bool open(QString* error = nullptr);
    // The last open() failed because another program holds the port: its lock, or its exclusive
    // use of the device, where the device is there and this user may open it.
    bool busy() const { return m_busy; }
    bool close(QString* error = nullptr);
    bool isOpen() const { return m_port.isOpen(); }
    // Drops whatever the receive and send buffers hold.
    bool purge();
    // Queues the bytes and starts sending them; false when the port is closed or refuses.
    bool write(const QByteArray& bytes);
    // The bytes received so far.
    QByteArray readAll() { return m_port.readAll(); }

    // When bytes last arrived and when the last write was handed to the driver, in nanoseconds
    // of the monotonic clock (0: never): the program's turnaround between an answer and its next
    // request is measured from them.
    qint64 receivedAt() const { return m_receivedAt; }
    qint64 sentAt() const { return m_sentAt; }
    // The monotonic clock these times are read on.
    static qint64 monotonicNow();

    // The ports a user can choose: the system's serial ports by port name, then the paths named
    // in the environment variable NODI_PORTS (separated by ':'), which is how pseudo-terminals
    // such as the device emulator's are offered. Each name once. While a SerialPortListing lives
    // on the calling thread, its list.
    static QStringList availablePorts();
    // The calling thread asks the scheduler for short time slices (or the default ones again):
    // a thread that runs briefly at each answer and must run at once when one arrives, also on
    // a machine whose processors are all busy, where a default slice lets other programs keep
    // the processor for milliseconds. Its share of the processor stays the same. Kernels without
    // custom slices (before 6.12) ignore it; a thread under another scheduling policy is left as
    // it is (false). An open port asks for them on the thread that opened it until it closes.
    static bool setShortTimeSlices(bool on);
    // True for an open file descriptor of a pseudo-terminal's slave side.
    static bool isPseudoTerminal(int fd);

signals:
    void readyRead();

private:
    // Gives back the short time slices asked for at the opening (see SerialPort.cpp).
    void releaseSlice();

    QSerialPort m_port;
    QString m_deviceName;
    qint32 m_baudRate = 115200;
    bool m_busy = false;
    QThread* m_sliceThread = nullptr; // the thread that asked for short slices at the opening
    qint64 m_receivedAt = 0;
    qint64 m_sentAt = 0;
};

// The ports present, listed once for the windows made together (a project's windows after its
// open), each of which would otherwise list them itself: while a listing lives on the thread
// that made it, SerialPort::availablePorts() there answers with its list. The list is made on
// another thread from the listing's start, so that the work between the start and the windows
// (the project's open) hides its time. A listing made while another lives on the same thread
// shares the other's list. Other threads, and calls after the listing has gone, list anew.
class SerialPortListing
{
public:
    SerialPortListing();
    ~SerialPortListing();
    SerialPortListing(const SerialPortListing&) = delete;
    SerialPortListing& operator=(const SerialPortListing&) = delete;

    // The list; waits for it while it is being made.
    QStringList ports() const;

    // The listing that lives on the calling thread; none when none does.
    static const SerialPortListing* current();

private:
    std::shared_future<QStringList> m_ports;
};
