#include "DevSim.h"

#include "SerialPort.h"

#include <QList>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/timerfd.h>
#include <termios.h>
#include <unistd.h>

namespace devsim {

namespace {

using Clock = std::chrono::steady_clock;
using Nanos = std::chrono::nanoseconds;
constexpr Nanos spinTime(100000);

QString errnoText(const char* what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what),
                                        QString::fromLocal8Bit(strerror(errno)));
}

// The time a line of `baud` takes for `bytes` bytes of 10 bits.
Nanos wireTime(qsizetype bytes, int baud)
{
    if (baud <= 0)
        return Nanos(0);
    return Nanos(qint64(bytes) * 10 * 1000000000LL / baud);
}

// The first moment at which all of `bytes` bytes have crossed a line of `baud` that began
// sending them at 0: the time rounded up, so that the count of bytes sent by then is `bytes`.
Nanos crossedBy(qsizetype bytes, int baud)
{
    if (baud <= 0)
        return Nanos(0);
    return Nanos((qint64(bytes) * 10 * 1000000000LL + baud - 1) / baud);
}

// Arms a timer of CLOCK_MONOTONIC (the clock of std::chrono::steady_clock) for an absolute time.
void armTimer(int timer, Clock::time_point at)
{
    const qint64 ns = std::chrono::duration_cast<Nanos>(at.time_since_epoch()).count();
    itimerspec spec{};
    spec.it_value.tv_sec = time_t(ns / 1000000000LL);
    spec.it_value.tv_nsec = long(ns % 1000000000LL);
    if (spec.it_value.tv_sec == 0 && spec.it_value.tv_nsec == 0)
        spec.it_value.tv_nsec = 1; // zero would disarm it
    timerfd_settime(timer, TFD_TIMER_ABSTIME, &spec, nullptr);
}

void makeRaw(int fd)
{
    termios t{};
    if (tcgetattr(fd, &t) != 0)
        return;
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cflag &= ~(CRTSCTS | CSTOPB | PARENB);
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    tcsetattr(fd, TCSANOW, &t);
}

speed_t speedOf(int baud)
{
    switch (baud) {
    case 1200:
        return B1200;
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    default:
        return B0;
    }
}

} // namespace

DevSim::DevSim() = default;

DevSim::~DevSim()
{
    stop();
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_slaveFd >= 0)
        ::close(m_slaveFd);
}

bool DevSim::openPty(QString* error)
{
    if (m_fd >= 0) {
        if (error)
            *error = QStringLiteral("a line is open already");
        return false;
    }
    const int fd = posix_openpt(O_RDWR | O_NOCTTY);
    if (fd < 0 || grantpt(fd) != 0 || unlockpt(fd) != 0) {
        if (error)
            *error = errnoText("posix_openpt");
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    const char* name = ptsname(fd);
    if (!name) {
        if (error)
            *error = errnoText("ptsname");
        ::close(fd);
        return false;
    }
    m_path = QString::fromLocal8Bit(name);
    // The slave stays open here: without it the master reports a hang-up whenever the program
    // has closed its port, and the line would look dead between two sessions.
    m_slaveFd = ::open(name, O_RDWR | O_NOCTTY);
    if (m_slaveFd >= 0)
        makeRaw(m_slaveFd);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    m_fd = fd;
    return true;
}

bool DevSim::openDevice(const QString& device, int baud, QString* error)
{
    const speed_t speed = speedOf(baud);
    if (m_fd >= 0) {
        if (error)
            *error = QStringLiteral("a line is open already");
        return false;
    }
    if (speed == B0) {
        if (error)
            *error = QStringLiteral("unsupported rate %1").arg(baud);
        return false;
    }
    const int fd = ::open(device.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        if (error)
            *error = errnoText("open");
        return false;
    }
    makeRaw(fd);
    termios t{};
    tcgetattr(fd, &t);
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    t.c_cflag = (t.c_cflag & ~CSIZE) | CS8;
    tcsetattr(fd, TCSANOW, &t);
    m_fd = fd;
    m_path = device;
    return true;
}

bool DevSim::start(QString* error)
{
    if (m_fd < 0) {
        if (error)
            *error = QStringLiteral("no line open");
        return false;
    }
    if (m_thread.joinable())
        return true;
    if (pipe(m_wake) != 0) {
        if (error)
            *error = errnoText("pipe");
        return false;
    }
    m_timer = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_timer < 0) {
        if (error)
            *error = errnoText("timerfd_create");
        ::close(m_wake[0]);
        ::close(m_wake[1]);
        m_wake[0] = m_wake[1] = -1;
        return false;
    }
    m_stop = false;
    m_thread = std::thread([this] { run(); });
    return true;
}

void DevSim::stop()
{
    if (!m_thread.joinable())
        return;
    m_stop = true;
    const char c = 0;
    [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &c, 1);
    m_thread.join();
    ::close(m_wake[0]);
    ::close(m_wake[1]);
    m_wake[0] = m_wake[1] = -1;
    ::close(m_timer);
    m_timer = -1;
}

void DevSim::hangUp()
{
    stop();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void DevSim::recordAnswerTimes(bool on)
{
    m_recordTimes = on;
    if (!on) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_times.clear();
    }
}

std::vector<DevSim::AnswerTimes> DevSim::takeAnswerTimes()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<AnswerTimes> times;
    times.swap(m_times);
    return times;
}

void DevSim::run()
{
    // Wake-ups as exact as the kernel gives them: the pacing is measured in tens of microseconds.
    prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
    // A device has a processor of its own: where the system allows it, the emulator's thread
    // runs before ordinary ones, so a busy machine does not make its answers late. Its waits are
    // short and bounded, so it never holds a processor for long. Elsewhere it asks for short
    // time slices, which let it run soon after each wake-up.
    sched_param rt{};
    rt.sched_priority = 1;
    if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &rt) != 0)
        SerialPort::setShortTimeSlices(true);
    struct Pending
    {
        QByteArray bytes;
        Clock::time_point due; // when its first byte may go
        Clock::time_point requestIn;
        Clock::time_point firstOut{};
        qsizetype firstBytes = 0;
        Clock::time_point lastOut{};
    };
    std::deque<Pending> queue; // answers in the order they were asked for
    // Current transmission: bytes of the front answer already written and when it began.
    qsizetype sent = 0;
    Clock::time_point txStart{};
    bool sending = false;
    Clock::time_point rxFree = Clock::now(); // when the receive side of the line is idle
    Clock::time_point txFree = Clock::now(); // when the send side is idle

    char buf[4096];
    while (!m_stop) {
        const int baud = m_baud;
        const auto now = Clock::now();

        // Send what is due.
        bool wantWrite = false;
        Clock::time_point wake = now + std::chrono::seconds(1);
        while (!queue.empty()) {
            Pending& p = queue.front();
            if (!sending) {
                const auto begin = std::max(p.due, txFree);
                if (begin > now) {
                    wake = std::min(wake, begin);
                    break;
                }
                sending = true;
                sent = 0;
                txStart = begin;
            }
            // Bytes whose last bit would have left the line by now.
            qsizetype allowed = p.bytes.size();
            if (baud > 0) {
                const qint64 elapsed = std::chrono::duration_cast<Nanos>(now - txStart).count();
                allowed = qMin<qsizetype>(p.bytes.size(), elapsed * baud / 10 / 1000000000LL);
            }
            // A line with a receive buffer hands the bytes over in bursts of about a millisecond:
            // the next burst goes once its last byte has crossed the line (and all that is
            // overdue with it), the last burst when the answer's wire time is over.
            const qsizetype burst =
                baud > 0 ? qMax<qsizetype>(1, baud / 10 / 1000) : p.bytes.size();
            const qsizetype target = qMin(sent + burst, p.bytes.size());
            if (allowed >= target) {
                const auto writing = Clock::now();
                const ssize_t n = ::write(m_fd, p.bytes.constData() + sent, size_t(allowed - sent));
                if (n > 0) {
                    if (sent == 0) {
                        p.firstOut = writing;
                        p.firstBytes = n;
                    }
                    p.lastOut = writing;
                    sent += n;
                } else if (n < 0 && errno == EAGAIN)
                    wantWrite = true;
            }
            if (sent >= p.bytes.size()) {
                if (m_recordTimes) {
                    const auto ns = [](Clock::time_point t) {
                        return qint64(
                            std::chrono::duration_cast<Nanos>(t.time_since_epoch()).count());
                    };
                    const AnswerTimes times{ns(p.requestIn), ns(txStart), ns(p.firstOut),
                                            qint64(p.firstBytes), ns(p.lastOut)};
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_times.push_back(times);
                }
                txFree = txStart + wireTime(p.bytes.size(), baud);
                queue.pop_front();
                sending = false;
                continue;
            }
            if (wantWrite)
                break;
            // Wake when the next burst has crossed the line.
            wake = std::min(wake, txStart + crossedBy(qMin(sent + burst, p.bytes.size()), baud));
            break;
        }

        // Sleep until shortly before the next byte is due, on an absolute deadline so that no
        // wake-up's lateness carries over into the next; a sleep overshoots by the scheduler's
        // latency, so the last stretch is polled without sleeping and paced answers end when
        // their wire time says.
        pollfd fds[3] = {{m_fd, short(POLLIN | (wantWrite ? POLLOUT : 0)), 0},
                         {m_wake[0], POLLIN, 0},
                         {m_timer, POLLIN, 0}};
        const auto sleepUntil = wake - spinTime;
        int r;
        if (sleepUntil > Clock::now()) {
            armTimer(m_timer, sleepUntil);
            r = ::poll(fds, 3, -1);
        } else {
            r = ::poll(fds, 2, 0);
        }
        if (r < 0) {
            if (errno != EINTR)
                ::usleep(1000);
            continue;
        }
        if (fds[2].revents & POLLIN) {
            quint64 expirations = 0;
            [[maybe_unused]] const ssize_t n = ::read(m_timer, &expirations, sizeof expirations);
        }
        if (m_stop)
            break;
        if (fds[0].revents & POLLIN) {
            const ssize_t n = ::read(m_fd, buf, sizeof buf);
            if (n > 0) {
                const auto at = Clock::now();
                // The request is complete once all its bytes would have arrived.
                rxFree = std::max(rxFree, at) + wireTime(n, baud);
                QList<Simulator::Output> outs;
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    outs = m_sim.receive(QByteArray(buf, n));
                }
                const auto ready = baud > 0 ? rxFree : at;
                for (const auto& o : outs) {
                    queue.push_back({o.bytes, ready + std::chrono::milliseconds(o.delayMs), at});
                    if (m_log)
                        m_log(QByteArray(buf, n), o.bytes);
                }
                if (outs.isEmpty() && m_log)
                    m_log(QByteArray(buf, n), QByteArray());
            } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                // EIO: nobody holds the other side open (a device that went away).
                ::usleep(10000);
            }
        } else if (fds[0].revents & (POLLHUP | POLLERR)) {
            ::usleep(10000);
        }
    }
}

} // namespace devsim
