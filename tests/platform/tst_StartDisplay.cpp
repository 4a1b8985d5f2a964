// What a program finds before its application object exists: the platform Qt will use, the
// plugins, sockets and X displays that decide it, and the probe of an X display against an X
// server of the test's own (a server resets itself when its last client goes, and a connection
// made while it resets fails).

#include "StartDisplay.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

TEST(StartDisplay, AProbeThatAnsweredKeepsItsConnectionUntilReleased)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    // Without -noreset: the server resets whenever it is left without clients.
    QProcess server;
    server.start(xvfb,
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                  QStringLiteral("0"), QStringLiteral("640x480x24"), QStringLiteral("-nolisten"),
                  QStringLiteral("tcp")});
    ASSERT_TRUE(server.waitForReadyRead(10000));
    const QByteArray display = ':' + server.readAllStandardOutput().trimmed();

    EXPECT_FALSE(StartDisplay::HoldsConnection());
    // Each probe connects while the one before is still held, as the application object connects
    // after the program's probe: the server is never left without a client, never resets, and
    // every connection is taken. A probe that closed its connection at once would leave the
    // server to reset just as the next one connects, and now and then that one would fail.
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(StartDisplay::XDisplayAnswers(display)) << "probe " << i;
    EXPECT_TRUE(StartDisplay::HoldsConnection());
    StartDisplay::ReleaseHeldConnection();
    EXPECT_FALSE(StartDisplay::HoldsConnection());

    server.terminate();
    server.waitForFinished(5000);
    // A display without a server: nothing answers and nothing is held.
    EXPECT_FALSE(StartDisplay::XDisplayAnswers(":59321"));
    EXPECT_FALSE(StartDisplay::HoldsConnection());
}

namespace {

// The platform Qt will use, found from the environment as Qt finds it, with this machine's
// plugins, sockets and X servers played by the row.
TEST(StartDisplay, ThePlatformFoundIsTheOneQtWillUse)
{
    using StartDisplay::Kind;
    struct Case
    {
        const char* what;
        StartDisplay::Environment env;
        QList<QByteArray> plugins; // the platforms whose plugin is installed
        bool xAnswers;             // the X display named answers
        QByteArray socket;         // the one Unix socket that takes a connection
        Kind kind;
        QByteArray why;
        bool xAsked;
    };
    const QList<QByteArray> all = {"xcb", "wayland", "offscreen", "minimal", "vnc"};
    const QList<QByteArray> noWayland = {"xcb", "offscreen", "minimal", "vnc"};
    const QList<QByteArray> offscreenOnly = {"offscreen"};
    const QByteArray run = "/run/user/1000";
    const auto env = [](const char* qpa = "", const char* display = "", const char* wayland = "",
                        const char* session = "", const QByteArray& runtime = {}) {
        return StartDisplay::Environment{qpa, display, wayland, session, runtime};
    };
    const Case cases[] = {
        {"nothing set", env(), noWayland, false, "", Kind::None, "DISPLAY не задан", false},
        {"an X display that answers", env("", ":0"), noWayland, true, "", Kind::X, "", true},
        {"an X display that does not", env("", ":99"), noWayland, false, "", Kind::None,
         "DISPLAY=:99 не отвечает", true},
        // Wayland is tried first, but its plugin is not installed: its socket is no use.
        {"a dead X display and Wayland without its plugin", env("", ":99", "wayland-9", "", run),
         noWayland, false, run + "/wayland-9", Kind::None,
         "модуль Qt для Wayland не установлен, DISPLAY=:99 не отвечает", true},
        {"Wayland alone without its plugin", env("", "", "wayland-9", "", run), noWayland, false,
         run + "/wayland-9", Kind::None, "модуль Qt для Wayland не установлен, DISPLAY не задан",
         false},
        {"Wayland without its plugin and X that answers", env("", ":0", "wayland-9", "", run),
         noWayland, true, run + "/wayland-9", Kind::X, "", true},
        // With its plugin, Wayland comes before X.
        {"Wayland with its plugin and socket", env("", ":0", "wayland-9", "", run), all, true,
         run + "/wayland-9", Kind::Wayland, "", false},
        {"Wayland whose socket is gone, and X", env("", ":0", "wayland-9", "", run), all, true, "",
         Kind::X, "", true},
        {"Wayland whose socket is gone, and no X", env("", "", "wayland-9", "", run), all, false,
         "", Kind::None, "WAYLAND_DISPLAY=wayland-9 не отвечает, DISPLAY не задан", false},
        {"Wayland's socket at an absolute path", env("", "", "/srv/w/sock", "", run), all, false,
         "/srv/w/sock", Kind::Wayland, "", false},
        {"Wayland without a runtime folder", env("", "", "wayland-9", "", ""), all, false,
         "/wayland-9", Kind::None, "XDG_RUNTIME_DIR не задан, DISPLAY не задан", false},
        {"a Wayland session finds its default socket", env("", "", "", "wayland", run), all, false,
         run + "/wayland-0", Kind::Wayland, "", false},
        {"a Wayland session without its socket", env("", "", "", "wayland", run), all, false, "",
         Kind::None, "WAYLAND_DISPLAY не задан, DISPLAY не задан", false},
        {"an X session is no Wayland", env("", "", "", "x11", run), all, false, run + "/wayland-0",
         Kind::None, "DISPLAY не задан", false},
        // A platform named is the one tried, and it must be usable too.
        {"xcb named with a dead display", env("xcb", ":99"), all, false, "", Kind::None,
         "DISPLAY=:99 не отвечает", true},
        {"xcb named with a display that answers", env("xcb", ":0"), all, true, "", Kind::Named, "",
         true},
        {"offscreen named", env("offscreen", ":99"), noWayland, false, "", Kind::Named, "", false},
        {"a platform without its plugin", env("nodi-none", ":0"), all, true, "", Kind::None,
         "модуль Qt для платформы nodi-none не установлен", false},
        {"the next one named after a dead display", env("xcb;offscreen", ":99"), all, false, "",
         Kind::Named, "", true},
        {"a name with arguments, in capitals", env("VNC:size=800x600", ""), all, false, "",
         Kind::Named, "", false},
        {"Wayland named finds its default socket", env("wayland", "", "", "", run), all, false,
         run + "/wayland-0", Kind::Named, "", false},
        {"Wayland named without its plugin", env("wayland", ":0", "wayland-0", "", run), noWayland,
         true, run + "/wayland-0", Kind::None, "модуль Qt для Wayland не установлен", false},
        {"X without its plugin", env("", ":0"), offscreenOnly, true, "", Kind::None,
         "модуль Qt для X11 не установлен", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool asked = false;
        StartDisplay::Probes probes;
        probes.xAnswers = [&](const QByteArray& display) {
            EXPECT_EQ(display, c.env.display);
            asked = true;
            return c.xAnswers;
        };
        probes.pluginInstalled = [&](const QByteArray& platform) {
            return c.plugins.contains(platform);
        };
        probes.socketAnswers = [&](const QByteArray& path) {
            return !c.socket.isEmpty() && path == c.socket;
        };
        const StartDisplay::Finding found = StartDisplay::Find(c.env, probes);
        EXPECT_EQ(int(found.kind), int(c.kind));
        EXPECT_EQ(found.why, c.why);
        EXPECT_EQ(asked, c.xAsked);
        EXPECT_EQ(StartDisplay::CanShowWindows(found), c.kind != Kind::None);
    }
}

TEST(StartDisplay, TheRefusalIsOneLineNamingTheProgramAndWhy)
{
    StartDisplay::Probes probes;
    probes.pluginInstalled = [](const QByteArray&) { return true; };
    const StartDisplay::Finding none = StartDisplay::Find({}, probes);
    EXPECT_EQ(StartDisplay::RefusalLine("Nodiplan", none),
              "Nodiplan: нет дисплея (DISPLAY не задан), окно показать негде\n");
    EXPECT_EQ(StartDisplay::RefusalLine("Nodiconf", none, "иначе никак"),
              "Nodiconf: нет дисплея (DISPLAY не задан), окно показать негде; иначе никак\n");
}

class StartDisplayProbes : public testsupport::TempDirTest
{
};

// An environment variable set while it lives, then as it was.
class ScopedVariable
{
public:
    ScopedVariable(const char* name, const QByteArray& value)
        : m_name(name), m_was(qEnvironmentVariableIsSet(name)), m_before(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedVariable()
    {
        if (m_was)
            qputenv(m_name, m_before);
        else
            qunsetenv(m_name);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* m_name;
    bool m_was;
    QByteArray m_before;
};

// Only a socket that a compositor listens on takes a connection: one left behind by a compositor
// that ended, a plain file or nothing at all does not.
TEST_F(StartDisplayProbes, ASocketAnswersOnlyWhileSomethingListens)
{
    const auto listening = [](const QByteArray& path) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
        EXPECT_EQ(::listen(fd, 4), 0);
        return fd;
    };
    const QByteArray live = QFile::encodeName(path("wayland-1"));
    const QByteArray stale = QFile::encodeName(path("wayland-2"));
    const QByteArray plain = QFile::encodeName(path("wayland-3"));
    const int liveFd = listening(live);
    // A compositor that ended without removing its socket.
    ::close(listening(stale));
    ASSERT_TRUE(testsupport::writeFile(path("wayland-3"), "x"));
    const struct
    {
        QByteArray path;
        bool answers;
    } cases[] = {
        {live, true},   {stale, false},
        {plain, false}, {QFile::encodeName(path("wayland-4")), false},
        {"", false},    {'/' + QByteArray(200, 'a'), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StartDisplay::SocketAnswers(c.path), c.answers) << c.path.toStdString();
    }
    ::close(liveFd);
}

// A platform plugin is known by the key in its metadata, in any case, wherever Qt looks for it.
TEST_F(StartDisplayProbes, APluginIsFoundByItsKeyInTheFoldersQtSearches)
{
    const QString installed =
        QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms");
    const QString offscreen = installed + QStringLiteral("/libqoffscreen.so");
    ASSERT_TRUE(QFile::exists(offscreen));
    ASSERT_TRUE(QDir().mkpath(path("plugins/platforms")));
    ASSERT_TRUE(QFile::copy(offscreen, path("plugins/platforms/libanother.so")));
    ASSERT_TRUE(QDir().mkpath(path("not plugins")));
    ASSERT_TRUE(testsupport::writeFile(path("not plugins/libqnodi.so"), "nodi"));
    const QStringList copy = {path("plugins/platforms")};
    const struct
    {
        QStringList folders;
        QByteArray platform;
        bool found;
    } cases[] = {
        {copy, "offscreen", true},
        {copy, "OffScreen", true},
        {copy, "another", false},
        {copy, "xcb", false},
        {{path("not plugins")}, "nodi", false},
        {{path("not plugins")}, "qnodi", false},
        {{}, "offscreen", false},
        {{installed}, "xcb", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StartDisplay::PlatformPluginIn(c.folders, c.platform), c.found)
            << c.folders.join('|').toStdString() << " " << c.platform.toStdString();
    }

    // The folders Qt searches: its own, those of QT_PLUGIN_PATH and QT_QPA_PLATFORM_PLUGIN_PATH.
    QStringList folders;
    {
        const ScopedVariable pluginPath("QT_PLUGIN_PATH",
                                        QFile::encodeName(path("plugins") + ":" + path("more")));
        const ScopedVariable platformPath("QT_QPA_PLATFORM_PLUGIN_PATH",
                                          QFile::encodeName(path("not plugins")));
        folders = StartDisplay::PlatformPluginFolders();
    }
    for (const QString& folder :
         {installed, path("plugins/platforms"), path("more/platforms"), path("not plugins")}) {
        EXPECT_TRUE(folders.contains(folder)) << folder.toStdString();
    }
}

} // namespace
