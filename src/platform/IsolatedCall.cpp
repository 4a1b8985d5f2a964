/*
 * Forks a child that runs the work under lowered limits of core size, processor time and address
 * space, and sends its output back through a pipe. The parent reads the pipe against a wall-clock
 * deadline and an output cap, and kills the child when either is exceeded. It then reaps the child
 * and turns its exit status into an Outcome; only Done keeps the output. The exit codes below tell
 * the parent which way the work ended.
 */
#include "IsolatedCall.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <exception>
#include <fcntl.h>
#include <new>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace IsolatedCall {

namespace {

constexpr int ExitRefused = 2;
constexpr int ExitOutOfMemory = 3;
constexpr int ExitThrew = 4;

// The address space of this process in bytes, read with plain system calls (the child runs
// this right after fork()).
qint64 currentAddressSpace()
{
    const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    char text[64];
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0)
        return -1;
    qint64 pages = 0;
    // The first field of statm is the total size in pages, read up to the first non-digit; "25000
    // ..." with 4096-byte pages gives 102400000 bytes.
    for (ssize_t i = 0; i < n && text[i] >= '0' && text[i] <= '9'; ++i)
        pages = pages * 10 + (text[i] - '0');
    return pages * ::sysconf(_SC_PAGESIZE);
}

void lower(int resource, rlim_t soft, rlim_t hard)
{
    rlimit old{};
    ::getrlimit(resource, &old);
    rlimit wanted{soft, hard};
    // An unprivileged process cannot raise its hard limit, so the wanted values are cut to a
    // finite old hard limit.
    if (old.rlim_max != RLIM_INFINITY) {
        wanted.rlim_max = std::min(wanted.rlim_max, old.rlim_max);
        wanted.rlim_cur = std::min(wanted.rlim_cur, wanted.rlim_max);
    }
    ::setrlimit(resource, &wanted);
}

[[noreturn]] void runChild(int out, const Work& work, const Limits& limits)
{
    ::signal(SIGPIPE, SIG_DFL);
    ::signal(SIGXCPU, SIG_DFL);
    // No core file when the child dies by a signal.
    lower(RLIMIT_CORE, 0, 0);
    // The soft limit ends the child with SIGXCPU, whose default action is restored above; one
    // second later the hard limit sends SIGKILL.
    lower(RLIMIT_CPU, rlim_t(limits.cpuSeconds), rlim_t(limits.cpuSeconds) + 1);
    const qint64 space = currentAddressSpace();
    // When the size cannot be read, no address-space limit is set. Otherwise an allocation past
    // the extra memoryBytes fails, and the resulting bad_alloc ends the child as ExitOutOfMemory.
    if (space > 0)
        lower(RLIMIT_AS, rlim_t(space + limits.memoryBytes), rlim_t(space + limits.memoryBytes));
    QByteArray output;
    bool ok = false;
    try {
        ok = work(output);
    } catch (const std::bad_alloc&) {
        ::_exit(ExitOutOfMemory);
    } catch (...) {
        ::_exit(ExitThrew);
    }
    if (!ok)
        ::_exit(ExitRefused);
    const char* data = output.constData();
    qsizetype left = output.size();
    // write() may take only part of the buffer, so the loop resumes after the bytes written and
    // retries an interrupted call. A failed write exits as ExitThrew, which the parent counts as
    // Crashed.
    while (left > 0) {
        const ssize_t n = ::write(out, data, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ::_exit(ExitThrew);
        data += n;
        left -= n;
    }
    ::_exit(0);
}

qint64 nowMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

} // namespace

Result run(const Work& work, const Limits& limits)
{
    Result result;
    int fds[2];
    // Close-on-exec, so that a program started by another thread meanwhile does not keep the
    // pipe open and the parent waiting.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return result;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return result;
    }
    if (pid == 0) {
        ::close(fds[0]);
        runChild(fds[1], work, limits);
    }
    ::close(fds[1]);

    bool timedOut = false;
    bool tooLarge = false;
    // The parent's write end is closed above, so the child holds the only one and a read of 0
    // bytes marks its end.
    const qint64 deadline = nowMs() + qint64(limits.wallSeconds) * 1000;
    char buffer[64 * 1024];
    for (;;) {
        const qint64 left = deadline - nowMs();
        pollfd p{fds[0], POLLIN, 0};
        // A deadline already past skips poll and counts as a time-out.
        const int ready = left > 0 ? ::poll(&p, 1, int(left)) : 0;
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0) {
            timedOut = true;
            break;
        }
        if (ready < 0)
            break;
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        // Checked before appending, so the output never exceeds maxOutputBytes.
        if (result.output.size() + n > limits.maxOutputBytes) {
            tooLarge = true;
            break;
        }
        result.output.append(buffer, n);
    }
    if (timedOut || tooLarge)
        ::kill(pid, SIGKILL);
    ::close(fds[0]);
    int status = 0;
    // Waits for the killed or finished child to end, leaving no zombie.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }

    // A time-out or oversize verdict takes precedence over the status the killed child ends with.
    if (timedOut)
        result.outcome = Outcome::TimedOut;
    else if (tooLarge)
        result.outcome = Outcome::OutputTooLarge;
    else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
        // The processor limit ends the child with SIGXCPU, its hard limit with SIGKILL.
        result.outcome = result.signal == SIGXCPU || result.signal == SIGKILL ? Outcome::TimedOut
                                                                              : Outcome::Crashed;
    } else if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
        switch (result.exitCode) {
        case 0:
            result.outcome = Outcome::Done;
            break;
        case ExitRefused:
            result.outcome = Outcome::Refused;
            break;
        case ExitOutOfMemory:
            result.outcome = Outcome::OutOfMemory;
            break;
        default:
            result.outcome = Outcome::Crashed;
        }
    } else {
        result.outcome = Outcome::Crashed;
    }
    // Output of any failed run, even if partly read, is dropped.
    if (result.outcome != Outcome::Done)
        result.output.clear();
    return result;
}

QString describe(const Result& result, const Limits& limits)
{
    switch (result.outcome) {
    case Outcome::Done:
        return QString();
    case Outcome::Refused:
        return QStringLiteral("данные отвергнуты");
    case Outcome::OutOfMemory:
        return QStringLiteral("не хватило отведённых %1 МБ памяти")
            .arg(limits.memoryBytes / (1024 * 1024));
    case Outcome::Crashed:
        return result.signal ? QStringLiteral("сбой при разборе (сигнал %1)").arg(result.signal)
                             : QStringLiteral("сбой при разборе (код %1)").arg(result.exitCode);
    case Outcome::TimedOut:
        return QStringLiteral("разбор не уложился в %1 с").arg(limits.cpuSeconds);
    case Outcome::OutputTooLarge:
        return QStringLiteral("результат разбора больше %1 МБ")
            .arg(limits.maxOutputBytes / (1024 * 1024));
    // NotStarted falls out of the switch to the text below.
    case Outcome::NotStarted:
        break;
    }
    return QStringLiteral("не удалось запустить разбор");
}

} // namespace IsolatedCall
