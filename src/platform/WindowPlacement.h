#pragma once

// Where the programs' top-level windows stand on the screen: centred on it, fitted into it, or
// across its top edge. What is placed is the whole window as the user sees it, the frame that the
// window manager draws around it (title bar included) with it, on the screen's available area.
//
// Qt places a window's inner (client) area, and an X window manager tells the frame's extents
// only once it has taken the window over; before the first showing of a program's first window
// nobody knows them. A window is therefore placed as it is shown with the best known frame (its
// own, else the last one any window of the program reported, else none) and placed once more
// when the window system reports its real frame, which it does by the window's first exposure.
// A window shown again later is placed anew each time, the user's own moves in between are not
// kept.

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

namespace WindowPlacement {

// The client rectangle whose frame (the client grown by `frame`) stands centred on `area`,
// moved right and down where the frame would otherwise begin left of or above the area.
QRect CentredClient(const QRect& area, const QSize& client, const QMargins& frame);

// The client rectangle moved (not resized) so that its frame lies within `area`; where the frame
// is larger than the area, its left and top edges are kept on it.
QRect ClientWithin(const QRect& client, const QRect& area, const QMargins& frame);

// The client size no larger than `wanted` whose frame fits into `area`, never below `minimum`.
QSize FittedClientSize(const QSize& wanted, const QSize& minimum, const QRect& area,
                       const QMargins& frame);

// The client rectangle of a window `height` pixels high whose frame spans the area's top edge
// from its left to its right side.
QRect TopEdgeClient(const QRect& area, int height, const QMargins& frame);

// Each time the window is shown, its frame is centred on the screen.
void KeepCentred(QWidget* window);
// Each time the window is shown, its designed size (its size now) is bounded so that its frame
// fits into the screen, and its frame is centred on the screen.
void KeepFitted(QWidget* window);
// Each time the window is shown, its frame spans the screen's top edge (its height is kept).
void KeepAlongTop(QWidget* window);

// The frame that the window has, or would have once shown: its own where the window system has
// told it, else the last one reported for a framed window of the program of its kind (of a fixed
// size or not), else for any, else none; none for a window without a frame.
QMargins ExpectedFrame(const QWidget* window);

// Lets the program run until the window system has shown the window (and so told its frame),
// at most `timeoutMs` milliseconds; user input waits. True when it was shown within that time.
bool WaitUntilShown(QWidget* window, int timeoutMs = 2000);

} // namespace WindowPlacement
