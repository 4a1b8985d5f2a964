#include "SerialPort.h"

#include <QFile>
#include <QSerialPortInfo>
#include <QSet>
#include <QThread>

#include <system_error>

#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>

namespace {
// Slave sides of Unix 98 pseudo-terminals use these major device numbers.
constexpr unsigned kPtySlaveMajorFirst = 136;
constexpr unsigned kPtySlaveMajorLast = 143;

// The first version of the kernel's sched_attr (SCHED_ATTR_SIZE_VER0); the C library has no
// wrapper for the calls that take it.
struct SchedAttr
{
    quint32 size;
    quint32 policy;
    quint64 flags;
    qint32 nice;
    quint32 priority;
    quint64 runtime;
    quint64 deadline;
    quint64 period;
};
static_assert(sizeof(SchedAttr) == 48);

// The shortest time slice the kernel grants a thread that asks for one.
constexpr quint64 kShortSliceNs = 100000;

// Ports open on the calling thread.
thread_local int openPortsOnThread = 0;

// While a port is open, the thread that serves it asks for short time slices.
void portOpenedOnThread()
{
    if (openPortsOnThread++ == 0)
        SerialPort::setShortTimeSlices(true);
}

void portClosedOnThread()
{
    if (openPortsOnThread > 0 && --openPortsOnThread == 0)
        SerialPort::setShortTimeSlices(false);
}

// The device a port name opens, as Qt finds it: a path as it is, a port name in /dev.
QString systemLocation(const QString& name)
{
    if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1String("./")) ||
        name.startsWith(QLatin1String("../")))
        return name;
    return QStringLiteral("/dev/") + name;
}
} // namespace

bool SerialPort::setShortTimeSlices(bool on)
{
    SchedAttr attr{};
    if (syscall(SYS_sched_getattr, 0, &attr, sizeof attr, 0) != 0)
        return false;
    if (attr.policy != SCHED_OTHER && attr.policy != SCHED_BATCH)
        return false;
    attr.size = sizeof attr;
    attr.flags = 0;
    attr.runtime = on ? kShortSliceNs : 0; // 0: the kernel's default slice again
    return syscall(SYS_sched_setattr, 0, &attr, 0) == 0;
}

SerialPort::SerialPort(QObject* parent) : QObject(parent)
{
    connect(&m_port, &QSerialPort::readyRead, this, [this] {
        m_receivedAt = monotonicNow();
        emit readyRead();
    });
}

qint64 SerialPort::monotonicNow()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

SerialPort::~SerialPort()
{
    releaseSlice();
}

void SerialPort::releaseSlice()
{
    if (m_sliceThread && m_sliceThread == QThread::currentThread())
        portClosedOnThread();
    m_sliceThread = nullptr;
}

bool SerialPort::setBaudRate(qint32 baud)
{
    if (baud < 1200 || baud > 115200)
        return false;
    m_baudRate = baud;
    if (m_port.isOpen())
        return m_port.setBaudRate(baud);
    return true;
}

QList<qint32> SerialPort::baudRates()
{
    return {1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000, 57600, 115200};
}

bool SerialPort::open(QString* error)
{
    if (m_port.isOpen())
        return true;
    m_port.setPortName(m_deviceName);
    m_port.setBaudRate(m_baudRate);
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setParity(QSerialPort::NoParity);
    m_port.setStopBits(QSerialPort::OneStop);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    m_busy = false;
    if (m_deviceName.isEmpty() || !m_port.open(QIODevice::ReadWrite)) {
        // Qt tells a port locked by another program, or opened by one for its exclusive use, as a
        // permission error, the same as a device this user may not open: the device's own
        // permissions tell them apart.
        m_busy =
            m_port.error() == QSerialPort::PermissionError &&
            ::access(QFile::encodeName(systemLocation(m_deviceName)).constData(), R_OK | W_OK) == 0;
        if (error)
            *error =
                m_deviceName.isEmpty() ? QStringLiteral("no port chosen") : m_port.errorString();
        return false;
    }
    // A pseudo-terminal has no modem lines; that it cannot clear them is no failure.
    const bool dtr = m_port.setDataTerminalReady(false);
    const bool rts = m_port.setRequestToSend(false);
    if ((!dtr || !rts) && !isPseudoTerminal(m_port.handle())) {
        if (error)
            *error = m_port.errorString();
        m_port.close();
        return false;
    }
    m_port.clearError();
    if (!m_sliceThread) {
        m_sliceThread = QThread::currentThread();
        portOpenedOnThread();
    }
    return true;
}

bool SerialPort::close(QString* error)
{
    if (!m_port.isOpen()) {
        releaseSlice();
        return true;
    }
    m_port.close();
    if (m_port.error() != QSerialPort::NoError && m_port.isOpen()) {
        if (error)
            *error = m_port.errorString();
        return false;
    }
    m_port.clearError();
    releaseSlice();
    return true;
}

bool SerialPort::purge()
{
    if (!m_port.isOpen())
        return false;
    return m_port.clear(QSerialPort::AllDirections);
}

bool SerialPort::write(const QByteArray& bytes)
{
    if (!m_port.isOpen())
        return false;
    m_port.clearError();
    m_sentAt = monotonicNow();
    if (m_port.write(bytes) != bytes.size())
        return false;
    // Hand the bytes to the driver now rather than on the next turn of the event loop. write()
    // only fills Qt's buffer, so a line that has gone away (hang-up, unplugged adapter) shows
    // only here; it must fail the request at once rather than look like a silent device.
    m_port.flush();
    const QSerialPort::SerialPortError e = m_port.error();
    return e != QSerialPort::ResourceError && e != QSerialPort::WriteError;
}

namespace {

// The listing itself, whichever thread asks.
QStringList listPorts()
{
    QStringList names;
    QSet<QString> seen;
    // For tests only: the ports of NODI_PORTS alone, so that a machine without ports can be
    // played on one that has them.
    const auto infos = qEnvironmentVariableIsSet("NODI_TEST_NO_SYSTEM_PORTS")
                           ? QList<QSerialPortInfo>()
                           : QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo& info : infos)
        if (!seen.contains(info.portName())) {
            seen.insert(info.portName());
            names << info.portName();
        }
    const QStringList paths =
        qEnvironmentVariable("NODI_PORTS").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString& p : paths)
        if (!seen.contains(p)) {
            seen.insert(p);
            names << p;
        }
    return names;
}

thread_local SerialPortListing* t_listing = nullptr;

} // namespace

QStringList SerialPort::availablePorts()
{
    if (const SerialPortListing* listing = SerialPortListing::current())
        return listing->ports();
    return listPorts();
}

SerialPortListing::SerialPortListing()
{
    if (t_listing) {
        m_ports = t_listing->m_ports;
        return;
    }
    // The system's list is read through its device database, which takes a few milliseconds
    // per reading on a machine with many terminals. Without a thread to spare, it is read when
    // first asked for.
    try {
        m_ports = std::async(std::launch::async, listPorts).share();
    } catch (const std::system_error&) {
        m_ports = std::async(std::launch::deferred, listPorts).share();
    }
    t_listing = this;
}

SerialPortListing::~SerialPortListing()
{
    // A list still being made is waited for by the last holder of it: its thread goes with it.
    if (t_listing == this)
        t_listing = nullptr;
}

QStringList SerialPortListing::ports() const
{
    return m_ports.get();
}

const SerialPortListing* SerialPortListing::current()
{
    return t_listing;
}

bool SerialPort::isPseudoTerminal(int fd)
{
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode))
        return false;
    const unsigned m = major(st.st_rdev);
    return m >= kPtySlaveMajorFirst && m <= kPtySlaveMajorLast;
}
