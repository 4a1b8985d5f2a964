#include "WindowPlacement.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace WindowPlacement {

namespace {

// The last frame a framed window of the program reported: the best guess for a window that has
// not been shown yet, as a window manager draws the same frame around them all; one for windows
// of a fixed size and one for the others, as a window manager may draw no resize handle around
// the first ones.
QMargins g_lastFrame[2];

bool fixedSize(const QWidget* window)
{
    return window->minimumSize() == window->maximumSize();
}

void reportFrame(const QWidget* window, const QMargins& frame)
{
    g_lastFrame[fixedSize(window)] = frame;
}

QMargins reportedFrame(const QWidget* window);

QMargins lastFrame(const QWidget* window)
{
    const bool fixed = fixedSize(window);
    if (!g_lastFrame[fixed].isNull())
        return g_lastFrame[fixed];
    if (!g_lastFrame[!fixed].isNull())
        return g_lastFrame[!fixed];
    // No window placed here has shown yet: the frame of a shown window placed otherwise.
    QMargins any;
    for (const QWidget* shown : QApplication::topLevelWidgets()) {
        if (shown == window || !shown->isVisible())
            continue;
        const QMargins frame = reportedFrame(shown);
        if (frame.isNull())
            continue;
        if (fixedSize(shown) == fixed)
            return frame;
        any = frame;
    }
    return any;
}

// How long after its showing a window still follows what the window system reports of its frame.
constexpr int kSettleMs = 2000;

bool hasFrame(const QWidget* window)
{
    if (window->windowFlags() & Qt::FramelessWindowHint)
        return false;
    switch (window->windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::SplashScreen:
    case Qt::Desktop:
        return false;
    default:
        return true;
    }
}

// The frame the window system reports for the window; none while it has not told it. A frame
// with negative sides, which Qt may make up from the window's own size, is none either.
QMargins reportedFrame(const QWidget* window)
{
    const QWindow* handle = window->windowHandle();
    if (!handle || !hasFrame(window))
        return QMargins();
    const QMargins frame = handle->frameMargins();
    if (frame.left() < 0 || frame.top() < 0 || frame.right() < 0 || frame.bottom() < 0)
        return QMargins();
    return frame;
}

QRect availableArea(const QWidget* window)
{
    const QScreen* screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QMargins grown(const QMargins& frame)
{
    return QMargins(std::max(frame.left(), 0), std::max(frame.top(), 0), std::max(frame.right(), 0),
                    std::max(frame.bottom(), 0));
}

enum class Mode
{
    Centred,
    Fitted,
    AlongTop
};

// Places its window each time it is shown, and once more when the window system has told the
// window's frame.
class Placer : public QObject
{
public:
    Placer(QWidget* window, Mode mode)
        : QObject(window), m_window(window), m_mode(mode), m_designed(window->size())
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && event->type() == QEvent::Show && !event->spontaneous()) {
            watchHandle();
            place(ExpectedFrame(m_window));
            m_settling = true;
            m_since.start();
        } else if (watched == m_handle && m_settling && !m_placing &&
                   (event->type() == QEvent::Expose || event->type() == QEvent::Move ||
                    event->type() == QEvent::Resize)) {
            settle();
        }
        return false;
    }

private:
    void watchHandle()
    {
        QWindow* handle = m_window->windowHandle();
        if (handle == m_handle)
            return;
        if (m_handle)
            m_handle->removeEventFilter(this);
        m_handle = handle;
        if (m_handle)
            m_handle->installEventFilter(this);
    }

    void settle()
    {
        // Only a shown window's frame counts: while the window manager takes a window over, Qt
        // may report a frame of its own making. Until it has told it, the frame is not taken
        // for none either: the window stays where the frame expected put it.
        if (!m_handle || !m_handle->isExposed())
            return;
        const QMargins frame = reportedFrame(m_window);
        if (!frame.isNull()) {
            reportFrame(m_window, frame);
            if (frame != m_used)
                place(frame);
        }
        // A window manager tells the frame by the window's first exposure; a window whose frame
        // is still untold a while after keeps its place.
        if (!frame.isNull() || !hasFrame(m_window) || m_since.elapsed() > kSettleMs)
            m_settling = false;
    }

    void place(const QMargins& frame)
    {
        const QRect area = availableArea(m_window);
        m_used = frame;
        if (!area.isValid())
            return;
        QRect client;
        switch (m_mode) {
        case Mode::Centred:
            client = CentredClient(area, m_window->size(), frame);
            break;
        case Mode::Fitted:
            client = CentredClient(
                area, FittedClientSize(m_designed, m_window->minimumSize(), area, frame), frame);
            break;
        case Mode::AlongTop:
            client = TopEdgeClient(area, m_window->height(), frame);
            break;
        }
        if (client == m_window->geometry() && m_window->testAttribute(Qt::WA_Moved))
            return;
        m_placing = true;
        m_window->setGeometry(client);
        m_placing = false;
    }

    QWidget* m_window;
    QPointer<QWindow> m_handle;
    Mode m_mode;
    QSize m_designed;
    QMargins m_used;
    QElapsedTimer m_since;
    bool m_settling = false;
    bool m_placing = false;
};

const QString kPlacerName = QStringLiteral("windowPlacement");

void keep(QWidget* window, Mode mode)
{
    // One placement per window.
    if (!window || window->findChild<QObject*>(kPlacerName, Qt::FindDirectChildrenOnly))
        return;
    (new Placer(window, mode))->setObjectName(kPlacerName);
}

} // namespace

QRect CentredClient(const QRect& area, const QSize& client, const QMargins& frame)
{
    const QMargins f = grown(frame);
    const QSize outer(client.width() + f.left() + f.right(),
                      client.height() + f.top() + f.bottom());
    const int left = std::max(area.left() + (area.width() - outer.width()) / 2, area.left());
    const int top = std::max(area.top() + (area.height() - outer.height()) / 2, area.top());
    return QRect(QPoint(left + f.left(), top + f.top()), client);
}

QRect ClientWithin(const QRect& client, const QRect& area, const QMargins& frame)
{
    const QMargins f = grown(frame);
    const QRect outer = client.marginsAdded(f);
    const int left =
        std::max(std::min(outer.left(), area.right() + 1 - outer.width()), area.left());
    const int top = std::max(std::min(outer.top(), area.bottom() + 1 - outer.height()), area.top());
    return QRect(QPoint(left + f.left(), top + f.top()), client.size());
}

QSize FittedClientSize(const QSize& wanted, const QSize& minimum, const QRect& area,
                       const QMargins& frame)
{
    const QMargins f = grown(frame);
    const QSize room(area.width() - f.left() - f.right(), area.height() - f.top() - f.bottom());
    return wanted.boundedTo(room).expandedTo(minimum);
}

QRect TopEdgeClient(const QRect& area, int height, const QMargins& frame)
{
    const QMargins f = grown(frame);
    return QRect(area.left() + f.left(), area.top() + f.top(),
                 std::max(area.width() - f.left() - f.right(), 1), height);
}

void KeepCentred(QWidget* window)
{
    keep(window, Mode::Centred);
}

void KeepFitted(QWidget* window)
{
    keep(window, Mode::Fitted);
}

void KeepAlongTop(QWidget* window)
{
    keep(window, Mode::AlongTop);
}

QMargins ExpectedFrame(const QWidget* window)
{
    if (!window || !hasFrame(window))
        return QMargins();
    const QMargins own = reportedFrame(window);
    return own.isNull() ? lastFrame(window) : own;
}

bool WaitUntilShown(QWidget* window, int timeoutMs)
{
    QWindow* handle = window ? window->windowHandle() : nullptr;
    if (!handle || !window->isVisible())
        return false;
    if (handle->isExposed())
        return true;
    QEventLoop loop;
    struct Watch : QObject
    {
        QWindow* handle = nullptr;
        QEventLoop* loop = nullptr;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (watched == handle && event->type() == QEvent::Expose && handle->isExposed())
                loop->quit();
            return false;
        }
    } watch;
    watch.handle = handle;
    watch.loop = &loop;
    handle->installEventFilter(&watch);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    handle->removeEventFilter(&watch);
    return handle->isExposed();
}

} // namespace WindowPlacement
