/*
 * Finds, before the application object exists, whether Qt can show windows by trying each platform
 * in Qt's order and collecting why each one fails. The X probe connects on a detached thread and
 * passes a connection that answered to one process-wide holder, which keeps it open until
 * ReleaseHeldConnection; a later probe that answers replaces the earlier connection and closes it.
 * The plugin check reads only plugin metadata from Qt's platform folders, and the Wayland check
 * makes a non-blocking connect to the compositor's socket. Find stops at the first usable
 * platform, so no probe after it runs.
 */
#include "StartDisplay.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QPluginLoader>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace StartDisplay {

namespace {

// The connection of the last probe that answered, until released.
struct HeldConnection
{
    std::mutex mutex;
    xcb_connection_t* connection = nullptr;
};

// A function-local static: made on first use, with one mutex shared by every probe and by
// ReleaseHeldConnection.
HeldConnection& held()
{
    static HeldConnection h;
    return h;
}

// Swaps under the lock but disconnects after it, so xcb_disconnect never runs while the mutex is
// held; hold(nullptr) just closes whatever was held.
void hold(xcb_connection_t* c)
{
    xcb_connection_t* before = nullptr;
    {
        const std::lock_guard lock(held().mutex);
        before = std::exchange(held().connection, c);
    }
    if (before)
        xcb_disconnect(before);
}

} // namespace

bool XDisplayAnswers(const QByteArray& display)
{
    // The connection is tried on a thread of its own: a server that accepts and never answers
    // would hold the caller for ever. Such a thread is left behind, blocked; it ends with the
    // process.
    struct Outcome
    {
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
        bool answered = false;
        // The caller stopped waiting: the thread closes what it opened.
        bool abandoned = false;
        xcb_connection_t* connection = nullptr;
    };
    // Shared by the caller and the thread, so a thread that outlives a caller that timed out still
    // writes into live state.
    const auto outcome = std::make_shared<Outcome>();
    std::thread([outcome, display] {
        xcb_connection_t* c = xcb_connect(display.constData(), nullptr);
        const bool answered = c && xcb_connection_has_error(c) == 0;
        {
            const std::lock_guard lock(outcome->mutex);
            outcome->done = true;
            outcome->answered = answered;
            // When the caller has already given up, c stays set and the thread closes it below;
            // otherwise ownership moves to outcome and c is cleared so it is not closed twice.
            if (answered && !outcome->abandoned) {
                outcome->connection = c;
                c = nullptr;
            }
            outcome->ended.notify_all();
        }
        // Reached for a connection in an error state, which xcb still requires to be disconnected,
        // and for one the caller abandoned.
        if (c)
            xcb_disconnect(c);
    }).detach();
    std::unique_lock lock(outcome->mutex);
    // The predicate covers a notify sent before the wait began as well as spurious wakeups.
    if (!outcome->ended.wait_for(lock, std::chrono::milliseconds(XAnswerTimeMs),
                                 [&] { return outcome->done; })) {
        // Set while the lock is still held, so the thread sees it before deciding who closes the
        // connection.
        outcome->abandoned = true;
        return false;
    }
    // The caller takes the connection out; hold closes any connection an earlier probe left held.
    if (outcome->connection)
        hold(std::exchange(outcome->connection, nullptr));
    return outcome->answered;
}

void ReleaseHeldConnection()
{
    hold(nullptr);
}

bool HoldsConnection()
{
    const std::lock_guard lock(held().mutex);
    return held().connection != nullptr;
}

QStringList PlatformPluginFolders()
{
    QStringList folders;
    const QString own = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH");
    if (!own.isEmpty())
        folders << own;
    QStringList roots =
        qEnvironmentVariable("QT_PLUGIN_PATH").split(QDir::listSeparator(), Qt::SkipEmptyParts);
    roots << QLibraryInfo::path(QLibraryInfo::PluginsPath);
    // Qt looks beside the program too; the application object that tells its folder is not
    // there yet.
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (!program.isEmpty())
        roots << QFileInfo(program).path();
    for (const QString& root : std::as_const(roots))
        folders << root + QStringLiteral("/platforms");
    // removeDuplicates keeps the first occurrence, so the folders keep the order in which Qt
    // searches them.
    folders.removeDuplicates();
    return folders;
}

bool PlatformPluginIn(const QStringList& folders, const QByteArray& platform)
{
    const QString key = QString::fromLocal8Bit(platform);
    for (const QString& folder : folders) {
        const QFileInfoList files =
            QDir(folder).entryInfoList({QStringLiteral("*.so")}, QDir::Files | QDir::Readable);
        for (const QFileInfo& file : files) {
            // The plugin's metadata is read from the file; nothing of it is loaded or run.
            const QJsonObject meta = QPluginLoader(file.absoluteFilePath()).metaData();
            // Only platform integration plugins count; every other .so in the folder is skipped.
            if (!meta.value(QStringLiteral("IID"))
                     .toString()
                     .startsWith(QStringLiteral(
                         "org.qt-project.Qt.QPA.QPlatformIntegrationFactoryInterface")))
                continue;
            const QJsonArray keys = meta.value(QStringLiteral("MetaData"))
                                        .toObject()
                                        .value(QStringLiteral("Keys"))
                                        .toArray();
            for (const QJsonValue& k : keys)
                if (k.toString().compare(key, Qt::CaseInsensitive) == 0)
                    return true;
        }
    }
    return false;
}

bool PlatformPluginInstalled(const QByteArray& platform)
{
    return PlatformPluginIn(PlatformPluginFolders(), platform);
}

bool SocketAnswers(const QByteArray& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path must keep room for the terminating zero, which the zero-initialised address
    // supplies, so a path that fills all of sun_path is refused.
    if (path.isEmpty() || size_t(path.size()) >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    // Without blocking: a compositor too busy to take the connection at once is there all the
    // same, and the start never waits on it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    // EAGAIN on a Unix stream socket means the listener's backlog is full, so the compositor is
    // still there.
    const bool answers =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 ||
        errno == EAGAIN || errno == EINPROGRESS;
    ::close(fd);
    return answers;
}

Environment Environment::OfThisProcess()
{
    return {qgetenv("QT_QPA_PLATFORM"), qgetenv("DISPLAY"), qgetenv("WAYLAND_DISPLAY"),
            qgetenv("XDG_SESSION_TYPE"), qgetenv("XDG_RUNTIME_DIR")};
}

namespace {

// Why a platform cannot be used, empty when it can.
QByteArray whyNot(const QByteArray& platform, const Environment& env, const Probes& probes)
{
    const bool x = platform == "xcb";
    // A prefix match, so variants such as "wayland-egl" are checked like Wayland.
    const bool wayland = platform.startsWith("wayland");
    if (!probes.pluginInstalled(platform)) {
        if (x)
            return "модуль Qt для X11 не установлен";
        if (wayland)
            return "модуль Qt для Wayland не установлен";
        return "модуль Qt для платформы " + platform + " не установлен";
    }
    if (x) {
        if (env.display.isEmpty())
            return "DISPLAY не задан";
        return probes.xAnswers(env.display) ? QByteArray()
                                            : "DISPLAY=" + env.display + " не отвечает";
    }
    if (wayland) {
        // As the Wayland client library finds its compositor.
        const QByteArray name = env.waylandDisplay.isEmpty() ? "wayland-0" : env.waylandDisplay;
        QByteArray socket;
        if (name.startsWith('/'))
            socket = name;
        else if (!env.runtimeDir.isEmpty())
            socket = env.runtimeDir + '/' + name;
        if (!socket.isEmpty() && probes.socketAnswers(socket))
            return {};
        // The reasons go from the least to the most specific: an unset variable, then no runtime
        // folder, then a socket that does not answer.
        if (env.waylandDisplay.isEmpty())
            return "WAYLAND_DISPLAY не задан";
        if (socket.isEmpty())
            return "XDG_RUNTIME_DIR не задан";
        return "WAYLAND_DISPLAY=" + name + " не отвечает";
    }
    // Any other platform needs only its plugin.
    return {};
}

} // namespace

Finding Find(const Environment& env, const Probes& probes)
{
    QList<QByteArray> platforms;
    if (!env.qpaPlatform.isEmpty()) {
        for (const QByteArray& named : env.qpaPlatform.split(';')) {
            // The platform's arguments follow its name after ":".
            const QByteArray platform = named.split(':').constFirst().toLower();
            if (!platform.isEmpty())
                platforms << platform;
        }
    } else {
        // Without QT_QPA_PLATFORM, Wayland is tried only when the session suggests it, and X
        // always comes last.
        if (!env.waylandDisplay.isEmpty() || env.sessionType == "wayland")
            platforms << "wayland";
        platforms << "xcb";
    }
    Finding found;
    QList<QByteArray> reasons;
    for (const QByteArray& platform : std::as_const(platforms)) {
        const QByteArray why = whyNot(platform, env, probes);
        if (why.isEmpty()) {
            // Named whenever QT_QPA_PLATFORM is set, whichever of its platforms answered.
            found.kind = !env.qpaPlatform.isEmpty() ? Kind::Named
                         : platform == "xcb"        ? Kind::X
                                                    : Kind::Wayland;
            return found;
        }
        // "xcb;xcb" with DISPLAY unset gives "DISPLAY не задан" only once.
        if (!reasons.contains(why))
            reasons << why;
    }
    // A QT_QPA_PLATFORM of only ";" yields no platforms to try, so kind stays None and why stays
    // empty.
    found.why = reasons.join(", ");
    return found;
}

Finding FromEnvironment()
{
    return Find(Environment::OfThisProcess());
}

QByteArray RefusalLine(const char* program, const Finding& found, const char* more)
{
    // For program "prog" with why "DISPLAY не задан": "prog: нет дисплея (DISPLAY не задан), окно
    // показать негде\n".
    QByteArray line =
        QByteArray(program) + ": нет дисплея (" + found.why + "), окно показать негде";
    if (more)
        line += QByteArray("; ") + more;
    return line + '\n';
}

} // namespace StartDisplay
