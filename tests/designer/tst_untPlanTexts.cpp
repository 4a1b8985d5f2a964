// Where the plan window draws a picture, and its texts.

#include "untPlanTexts.h"
#include "untPlans.h"

#include <gtest/gtest.h>

using namespace nodiplan;

namespace {

TEST(PlanTexts, FitPictureKeepsTheAspectRatioAndRefusesEmptySizes)
{
    struct Case
    {
        QSize picture, surface;
        QRect fitted;
    };
    const Case cases[] = {
        // Relatively taller surface: full width, centred vertically.
        {{1000, 500}, {600, 400}, QRect(0, 50, 600, 300)},
        // Relatively wider surface: full height, centred horizontally.
        {{1000, 500}, {800, 300}, QRect(100, 0, 600, 300)},
        // Same ratio: the whole surface.
        {{200, 100}, {400, 200}, QRect(0, 0, 400, 200)},
        // Integer division, never past the surface.
        {{3, 7}, {10, 10}, QRect(3, 0, 4, 10)},
        // A large picture in a small surface: no overflow.
        {{40000, 30000}, {10, 10}, QRect(0, 1, 10, 7)},
        // Nothing to fit: empty, no division by zero.
        {{0, 0}, {600, 400}, QRect()},
        {{100, 0}, {600, 400}, QRect()},
        {{100, 100}, {0, 400}, QRect()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlanTexts::FitPicture(c.picture, c.surface), c.fitted)
            << c.picture.width() << "x" << c.picture.height() << " in " << c.surface.width() << "x"
            << c.surface.height();
}

TEST(PlanTexts, TheHintStaysWholeOnTheScreen)
{
    const QRect screen(0, 0, 1024, 768);
    struct Case
    {
        const char* what;
        QPoint anchor;
        QSize hint;
        QPoint at;
    };
    const Case cases[] = {
        {"room below and right", {100, 100}, {200, 60}, {108, 108}},
        {"fits exactly", {816, 700}, {200, 60}, {824, 708}},
        {"near the right edge: left of the node", {900, 100}, {200, 60}, {692, 108}},
        {"near the bottom edge: above the node", {100, 740}, {200, 60}, {108, 672}},
        {"in the corner", {1000, 760}, {200, 60}, {792, 692}},
        {"wider than the room on either side", {100, 100}, {1100, 60}, {0, 108}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QPoint at = PlanTexts::HintPosition(c.anchor, c.hint, screen);
        EXPECT_EQ(at, c.at);
    }
    // A second screen to the right of the first.
    EXPECT_EQ(PlanTexts::HintPosition({2000, 100}, {200, 60}, QRect(1024, 0, 1024, 768)),
              QPoint(1792, 108));
}

TEST(PlanTexts, OneLineTurnsEveryLineBreakIntoABlank)
{
    EXPECT_EQ(PlanOneLine(QStringLiteral("a\r\nb\nc\rd")), QStringLiteral("a b c d"));
    EXPECT_EQ(PlanOneLine(QStringLiteral("plain")), QStringLiteral("plain"));
}

} // namespace
