// devsim: plays the devices of a description file on a pseudo-terminal (or a serial device).
// The first line on standard output is the path a program opens to reach them.

#include "DevSim.h"
#include "IniFile.h"

#include <QFile>
#include <QStringList>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Exit status 2 tells a usage error apart from the status 1 of a failed load or open.
int usage()
{
    std::fprintf(
        stderr,
        "usage: devsim [--link PATH] [--device DEV] [--baud N] [--fault NAME]... "
        "[--verbose] DESCRIPTION.ini\n"
        "  --link PATH    also make a symbolic link PATH to the pseudo-terminal (a path that\n"
        "                 is taken is replaced only when it is such a link)\n"
        "  --device DEV   serve a serial device instead of a pseudo-terminal\n"
        "  --baud N       pace the answers as a line of N baud (the device's rate)\n"
        "  --fault NAME   silent, garbled, lower-case, wrong-echo, stray-start, refuse,\n"
        "                 from-attempt=K, delay=MS, silent-from=N (for every device)\n"
        "  --verbose      log requests and answers on standard error\n");
    return 2;
}

// Bytes outside printable ASCII appear as two lower-case hex digits in angle brackets, so 0x05
// shows as "<05>" and 0x1B as "<1b>".
QByteArray printable(const QByteArray& bytes)
{
    QByteArray r;
    for (char c : bytes) {
        if (c >= 0x20 && c < 0x7F)
            r += c;
        else
            r += "<" + QByteArray::number(uchar(c), 16).rightJustified(2, '0') + ">";
    }
    return r;
}

// The symbolic link of --link to the pseudo-terminal. A path that is taken is replaced only when
// it is a symbolic link to a pseudo-terminal (as an emulator that was killed leaves it); anything
// else there is the user's and stays. At the end the link goes only while it still is the one
// made here: another emulator may have taken the path over since.
class PtyLink
{
public:
    bool make(const QString& path, const QString& target, QString* error)
    {
        const QByteArray p = QFile::encodeName(path);
        const QByteArray t = QFile::encodeName(target);
        struct stat st;
        // lstat looks at the path itself, so a link whose target no longer exists still counts as
        // taken.
        if (::lstat(p.constData(), &st) == 0) {
            if (!S_ISLNK(st.st_mode) || !isPtyPath(linkText(p))) {
                *error = QStringLiteral("%1 exists and is not a link to a pseudo-terminal; it is "
                                        "left as it is (choose another --link path)")
                             .arg(path);
                return false;
            }
            ::unlink(p.constData());
        } else if (errno != ENOENT) {
            *error = QStringLiteral("cannot make the link %1: %2")
                         .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        // Fails rather than replaces when something took the path in the meantime.
        if (::symlink(t.constData(), p.constData()) != 0 || ::lstat(p.constData(), &st) != 0) {
            *error = QStringLiteral("cannot make the link %1: %2")
                         .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        // The device and inode of the new link are kept so that remove can tell this link from one
        // made later at the same path.
        m_path = p;
        m_target = t;
        m_device = st.st_dev;
        m_inode = st.st_ino;
        return true;
    }

    void remove()
    {
        // Does nothing if no link was made, or on a second call, since the path is cleared.
        if (m_path.isEmpty())
            return;
        struct stat st;
        if (::lstat(m_path.constData(), &st) == 0 && S_ISLNK(st.st_mode) && st.st_dev == m_device &&
            st.st_ino == m_inode && linkText(m_path) == m_target)
            ::unlink(m_path.constData());
        m_path.clear();
    }

private:
    static QByteArray linkText(const QByteArray& path)
    {
        char buffer[4096];
        const ssize_t n = ::readlink(path.constData(), buffer, sizeof buffer);
        // readlink writes no terminating NUL, so exactly n bytes are taken; a failure gives an
        // empty text, which is no pseudo-terminal path.
        return n > 0 ? QByteArray(buffer, int(n)) : QByteArray();
    }

    // "/dev/pts/" and a number: where the system's pseudo-terminals are.
    static bool isPtyPath(const QByteArray& text)
    {
        static const QByteArray prefix("/dev/pts/");
        // "/dev/pts/3" passes, while "/dev/pts/" and "/dev/pts/3a" do not.
        if (!text.startsWith(prefix) || text.size() == prefix.size())
            return false;
        for (qsizetype i = prefix.size(); i < text.size(); ++i)
            if (text.at(i) < '0' || text.at(i) > '9')
                return false;
        return true;
    }

    QByteArray m_path;
    QByteArray m_target;
    dev_t m_device = 0;
    ino_t m_inode = 0;
};

} // namespace

int main(int argc, char** argv)
{
    QString link, device, description;
    int baud = 0;
    bool verbose = false;
    devsim::Faults faults;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        // An option that needs a value is recognized only if one follows; otherwise the argument
        // falls through to the "--" test and ends in usage.
        const bool hasValue = i + 1 < argc;
        if (a == QLatin1String("--link") && hasValue)
            link = QString::fromLocal8Bit(argv[++i]);
        else if (a == QLatin1String("--device") && hasValue)
            device = QString::fromLocal8Bit(argv[++i]);
        else if (a == QLatin1String("--baud") && hasValue)
            baud = QString::fromLocal8Bit(argv[++i]).toInt();
        else if (a == QLatin1String("--fault") && hasValue) {
            const QString faultText = QString::fromLocal8Bit(argv[++i]);
            // Several --fault options add up in one Faults.
            if (!faults.set(faultText)) {
                std::fprintf(stderr, "devsim: unknown fault %s\n", qPrintable(faultText));
                return usage();
            }
        } else if (a == QLatin1String("--verbose"))
            verbose = true;
        else if (a.startsWith(QLatin1String("--")) || !description.isEmpty())
            return usage();
        else
            description = a;
    }
    if (description.isEmpty())
        return usage();
    if (!QFile::exists(description)) {
        std::fprintf(stderr, "devsim: %s: no such file\n", qPrintable(description));
        return 1;
    }

    devsim::DevSim sim;
    QString error;
    const IniFile ini(description);
    const bool loaded = sim.with([&](devsim::Simulator& s) {
        // The command-line faults are in place before load, so the [Faults] section's keys are
        // read with them as defaults.
        s.faults() = faults;
        return s.load(ini, &error);
    });
    if (!loaded) {
        std::fprintf(stderr, "devsim: %s: %s\n", qPrintable(description), qPrintable(error));
        return 1;
    }
    const bool opened = device.isEmpty() ? sim.openPty(&error)
                                         : sim.openDevice(device, baud ? baud : 115200, &error);
    if (!opened) {
        std::fprintf(stderr, "devsim: %s\n", qPrintable(error));
        return 1;
    }
    if (device.isEmpty())
        sim.setBaud(baud);
    if (verbose)
        sim.setLog([](const QByteArray& in, const QByteArray& out) {
            std::fprintf(stderr, "in  %s\nout %s\n", printable(in).constData(),
                         out.isEmpty() ? "(none)" : printable(out).constData());
        });

    // The signals end the program through sigwait below; the emulator's thread never sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    // The mask is set before start, so any thread that start creates inherits it.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    PtyLink ptyLink;
    if (!link.isEmpty() && !ptyLink.make(link, sim.path(), &error)) {
        std::fprintf(stderr, "devsim: %s\n", qPrintable(error));
        return 1;
    }
    // The link already exists when start is tried, so it has to be removed when start fails.
    if (!sim.start(&error)) {
        ptyLink.remove();
        std::fprintf(stderr, "devsim: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("%s\n", qPrintable(sim.path()));
    // Flushed at once, so a program reading the pipe gets the path while this one waits.
    std::fflush(stdout);
    int sig = 0;
    // Blocks until SIGINT, SIGTERM or SIGHUP arrives, then stops the emulator before removing the
    // link.
    sigwait(&stopSignals, &sig);
    sim.stop();
    ptyLink.remove();
    return 0;
}
