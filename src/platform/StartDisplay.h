#pragma once

// Whether a program can show windows, found before its application object is made. When no
// platform Qt tries can be used, Qt's application object prints lines of its own and aborts the
// program; a program that finds this first can say so in one line and end, or (a run that needs
// no window) go on without a display.
//
// The platforms are tried as Qt tries them: those named in QT_QPA_PLATFORM (separated by ";",
// each with its arguments after ":"), in their order; where it names none, Wayland first when
// WAYLAND_DISPLAY is set or XDG_SESSION_TYPE is "wayland", then X. The first one that can be used
// is the one Qt will use:
// - a platform whose plugin is not installed in Qt's plugin folders can never be used (the set-up
//   of this project installs none for Wayland);
// - Wayland needs its compositor's socket, XDG_RUNTIME_DIR/WAYLAND_DISPLAY ("wayland-0" when
//   WAYLAND_DISPLAY is not set) or WAYLAND_DISPLAY as an absolute path, to take a connection;
// - X needs the display named in DISPLAY to answer: a connection is opened, and a display whose
//   server is not there, refuses the connection or does not answer within XAnswerTimeMs (the
//   usual state of a broken "ssh -X" session) cannot show windows;
// - any other platform (offscreen, minimal, vnc ...) is taken as it is once its plugin is there.
//
// The X connection that answered stays open until the application object has made its own
// (ReleaseHeldConnection). An X server resets itself when its last client goes, and a connection
// made while it resets fails: on a server with no other client (a bare Xvfb, a kiosk started
// with xinit), closing the probe at once would let the server reset just as the application
// object connects, and the application object aborts the program when it cannot connect.

#include <QByteArray>
#include <QStringList>
#include <functional>

namespace StartDisplay {

enum class Kind
{
    Named,   // QT_QPA_PLATFORM names the platforms and one of them can be used
    X,       // Qt will use the X display named in DISPLAY, which answers
    Wayland, // Qt will use Wayland: its plugin is installed and its socket takes a connection
    None,    // no platform that Qt tries can be used
};

// How long an X server may take to accept a connection before it counts as not answering. A
// server that answers at all does so within milliseconds, also across an ssh link.
constexpr int XAnswerTimeMs = 5000;

// Opens a connection to the X display named, held open until ReleaseHeldConnection; false when
// none is open within XAnswerTimeMs.
bool XDisplayAnswers(const QByteArray& display);
// Closes the connection that XDisplayAnswers left open, if any; the program calls it once its
// application object is connected. Whether one is held.
void ReleaseHeldConnection();
bool HoldsConnection();

// The folders Qt loads its platform plugins from: QT_QPA_PLATFORM_PLUGIN_PATH, then the
// "platforms" folder of every plugin folder (those in QT_PLUGIN_PATH, Qt's own and the program's
// folder).
QStringList PlatformPluginFolders();
// Whether one of the folders holds a platform plugin for the platform named (its key, in any
// case, as Qt matches it; not its file name).
bool PlatformPluginIn(const QStringList& folders, const QByteArray& platform);
bool PlatformPluginInstalled(const QByteArray& platform);
// Whether a Unix socket at the path takes a connection (a compositor listens there).
bool SocketAnswers(const QByteArray& path);

// The environment values Qt chooses its platform by.
struct Environment
{
    QByteArray qpaPlatform;    // QT_QPA_PLATFORM
    QByteArray display;        // DISPLAY
    QByteArray waylandDisplay; // WAYLAND_DISPLAY
    QByteArray sessionType;    // XDG_SESSION_TYPE
    QByteArray runtimeDir;     // XDG_RUNTIME_DIR

    static Environment OfThisProcess();
};

// How each platform is tried; the defaults ask this machine.
struct Probes
{
    std::function<bool(const QByteArray& display)> xAnswers = XDisplayAnswers;
    std::function<bool(const QByteArray& platform)> pluginInstalled = PlatformPluginInstalled;
    std::function<bool(const QByteArray& socketPath)> socketAnswers = SocketAnswers;
};

struct Finding
{
    Kind kind = Kind::None;
    // Why no platform can be used: the reason of each one tried, in Qt's order, separated by
    // ", " ("DISPLAY не задан"). Empty where one can be used.
    QByteArray why;
};

// What Qt will use in that environment. Each platform is tried only until one can be used: the X
// display is asked only where X comes to be tried.
Finding Find(const Environment& environment, const Probes& probes = {});
// The same from this process's environment.
Finding FromEnvironment();

inline bool CanShowWindows(const Finding& found)
{
    return found.kind != Kind::None;
}

// The one line (with its line end) that a program prints on standard error when it has no
// display for its windows: the program's name, why, and `more` after "; " when given.
QByteArray RefusalLine(const char* program, const Finding& found, const char* more = nullptr);

} // namespace StartDisplay
