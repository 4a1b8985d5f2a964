#include "StartDisplay.h"

#include <xcb/xcb.h>

#include <chrono>
#include <condition_variable>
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

HeldConnection& held()
{
    static HeldConnection h;
    return h;
}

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
    const auto outcome = std::make_shared<Outcome>();
    std::thread([outcome, display] {
        xcb_connection_t* c = xcb_connect(display.constData(), nullptr);
        const bool answered = c && xcb_connection_has_error(c) == 0;
        {
            const std::lock_guard lock(outcome->mutex);
            outcome->done = true;
            outcome->answered = answered;
            if (answered && !outcome->abandoned) {
                outcome->connection = c;
                c = nullptr;
            }
            outcome->ended.notify_all();
        }
        if (c)
            xcb_disconnect(c);
    }).detach();
    std::unique_lock lock(outcome->mutex);
    if (!outcome->ended.wait_for(lock, std::chrono::milliseconds(XAnswerTimeMs),
                                 [&] { return outcome->done; })) {
        outcome->abandoned = true;
        return false;
    }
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

Kind Find(const QByteArray& qpaPlatform, const QByteArray& display,
          const QByteArray& waylandDisplay, const XProbe& xAnswers)
{
    if (!qpaPlatform.isEmpty())
        return Kind::Named;
    if (!display.isEmpty()) {
        if (xAnswers(display))
            return Kind::X;
        return waylandDisplay.isEmpty() ? Kind::Unanswered : Kind::Wayland;
    }
    return waylandDisplay.isEmpty() ? Kind::None : Kind::Wayland;
}

Kind FromEnvironment()
{
    return Find(qgetenv("QT_QPA_PLATFORM"), qgetenv("DISPLAY"), qgetenv("WAYLAND_DISPLAY"));
}

QByteArray RefusalLine(const char* program, Kind kind, const QByteArray& display, const char* more)
{
    QByteArray line = QByteArray(program) + ": нет дисплея (";
    line += kind == Kind::Unanswered ? "DISPLAY=" + display + " не отвечает" : "DISPLAY не задан";
    line += "), окно показать негде";
    if (more)
        line += QByteArray("; ") + more;
    return line + '\n';
}

} // namespace StartDisplay
