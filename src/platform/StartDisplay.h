#pragma once

// Whether a program can show windows, found before its application object is made. On a display
// that cannot be opened, Qt's application object prints lines of its own and aborts the program;
// a program that finds this first can say so in one line and end, or (a run that needs no
// window) go on without a display.
//
// A platform named in QT_QPA_PLATFORM is taken as it is. Otherwise an X display named in DISPLAY
// is tried: a connection is opened, and a display whose server is not there, refuses the
// connection or does not answer within XAnswerTimeMs (the usual state of a broken "ssh -X"
// session) cannot show windows. A Wayland display (WAYLAND_DISPLAY) is taken as it is.
//
// The connection that answered stays open until the application object has made its own
// (ReleaseHeldConnection). An X server resets itself when its last client goes, and a connection
// made while it resets fails: on a server with no other client (a bare Xvfb, a kiosk started
// with xinit), closing the probe at once would let the server reset just as the application
// object connects, and the application object aborts the program when it cannot connect.

#include <QByteArray>
#include <functional>

namespace StartDisplay {

enum class Kind
{
    Named,      // QT_QPA_PLATFORM names a platform
    X,          // DISPLAY names an X display that answers
    Wayland,    // WAYLAND_DISPLAY is set (and no X display answers in its place)
    None,       // neither DISPLAY nor WAYLAND_DISPLAY is set
    Unanswered, // DISPLAY names an X display that cannot be opened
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

using XProbe = std::function<bool(const QByteArray& display)>;

// The kind of display from the three environment values; `xAnswers` tries an X display (asked
// only when DISPLAY is set and no platform is named).
Kind Find(const QByteArray& qpaPlatform, const QByteArray& display,
          const QByteArray& waylandDisplay, const XProbe& xAnswers = XDisplayAnswers);
// The same from this process's environment.
Kind FromEnvironment();

inline bool CanShowWindows(Kind kind)
{
    return kind != Kind::None && kind != Kind::Unanswered;
}

// The one line (with its line end) that a program prints on standard error when it has no
// display for its windows: the program's name, why, and `more` after "; " when given.
QByteArray RefusalLine(const char* program, Kind kind, const QByteArray& display,
                       const char* more = nullptr);

} // namespace StartDisplay
