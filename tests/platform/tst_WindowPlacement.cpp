// Where the programs' windows stand, frame included: the geometry, and windows shown offscreen
// (whose platform gives every framed window a frame of its own).

#include "WindowPlacement.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

const QMargins kFrame(1, 20, 1, 5);

TEST(WindowPlacement, TheFrameIsCentredOnTheAreaAndNeverBeginsOutsideIt)
{
    struct Case
    {
        const char* what;
        QRect area;
        QSize client;
        QMargins frame;
        QRect placed;
    };
    const Case cases[] = {
        {"a dialog on a bare screen", QRect(0, 0, 1024, 768), QSize(317, 200), kFrame,
         QRect(353, 291, 317, 200)},
        {"without a frame", QRect(0, 0, 1024, 768), QSize(580, 420), QMargins(),
         QRect(222, 174, 580, 420)},
        {"below a panel", QRect(0, 30, 1920, 1050), QSize(352, 296), kFrame,
         QRect(784, 414, 352, 296)},
        {"larger than the area", QRect(0, 0, 1024, 768), QSize(1126, 912), kFrame,
         QRect(1, 20, 1126, 912)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const QRect placed = WindowPlacement::CentredClient(k.area, k.client, k.frame);
        EXPECT_EQ(placed, k.placed);
        const QRect outer = placed.marginsAdded(k.frame);
        EXPECT_GE(outer.top(), k.area.top());
        EXPECT_GE(outer.left(), k.area.left());
    }
}

TEST(WindowPlacement, AFittedWindowsFrameFitsTheAreaAndAWindowAlongTheTopSpansIt)
{
    const QRect screen(0, 0, 1024, 768);
    // The configurator's designed size is taller and wider than the screen with the frame.
    EXPECT_EQ(WindowPlacement::FittedClientSize(QSize(1126, 912), QSize(675, 570), screen, kFrame),
              QSize(1022, 743));
    EXPECT_EQ(WindowPlacement::FittedClientSize(QSize(1126, 912), QSize(675, 570),
                                                QRect(0, 0, 1920, 1080), kFrame),
              QSize(1126, 912));
    // Never below the least size the window takes.
    EXPECT_EQ(WindowPlacement::FittedClientSize(QSize(1126, 912), QSize(675, 570),
                                                QRect(0, 0, 640, 480), kFrame),
              QSize(675, 570));
    // The designer's main window: the frame on the top edge from side to side.
    const QRect strip = WindowPlacement::TopEdgeClient(screen, 57, kFrame);
    EXPECT_EQ(strip.marginsAdded(kFrame), QRect(0, 0, 1024, 82));
}

TEST(WindowPlacement, AWindowMovedWithinTheAreaKeepsItsWholeFrameOnIt)
{
    const QRect screen(0, 0, 1024, 768);
    struct Case
    {
        const char* what;
        QRect client;
        QRect placed;
    };
    const Case cases[] = {
        {"already within", QRect(100, 100, 446, 341), QRect(100, 100, 446, 341)},
        {"the title bar above the top", QRect(-13, -58, 446, 341), QRect(1, 20, 446, 341)},
        {"past the right and bottom", QRect(800, 600, 446, 341), QRect(577, 422, 446, 341)},
        {"larger than the area: left and top kept", QRect(-50, -50, 1126, 912),
         QRect(1, 20, 1126, 912)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(WindowPlacement::ClientWithin(k.client, screen, kFrame), k.placed);
    }
}

// The frame of a shown window, as the platform reports it.
QRect frameOf(QWidget* w)
{
    return w->geometry().marginsAdded(w->windowHandle()->frameMargins());
}

TEST(WindowPlacement, ShownWindowsStandWhereTheirPlacementPutsThem)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // A short window along the top, as the designer's main window, and a dialog of it.
    QWidget strip;
    strip.setFixedHeight(60);
    WindowPlacement::KeepAlongTop(&strip);
    QDialog dialog(&strip);
    dialog.setFixedSize(317, 200);
    WindowPlacement::KeepCentred(&dialog);
    // A window designed larger than the screen.
    QWidget large;
    large.resize(area.size() + QSize(300, 300));
    large.setMinimumSize(200, 150);
    WindowPlacement::KeepFitted(&large);

    strip.show();
    ASSERT_TRUE(WindowPlacement::WaitUntilShown(&strip));
    EXPECT_EQ(frameOf(&strip).topLeft(), area.topLeft());
    EXPECT_EQ(frameOf(&strip).width(), area.width());
    EXPECT_EQ(strip.height(), 60);

    for (int showing = 0; showing < 2; ++showing) {
        SCOPED_TRACE(showing == 0 ? "first showing" : "shown again after a move");
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        // Centred on the screen, not on the window it belongs to.
        EXPECT_LE((frameOf(&dialog).center() - area.center()).manhattanLength(), 2);
        dialog.hide();
        dialog.move(area.topLeft() + QPoint(5, 5));
    }

    large.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&large));
    EXPECT_TRUE(area.contains(frameOf(&large)))
        << frameOf(&large).width() << "x" << frameOf(&large).height();
}

} // namespace
