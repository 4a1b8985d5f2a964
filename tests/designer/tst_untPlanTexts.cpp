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

TEST(PlanTexts, OneLineTurnsEveryLineBreakIntoABlank)
{
    EXPECT_EQ(PlanOneLine(QStringLiteral("a\r\nb\nc\rd")), QStringLiteral("a b c d"));
    EXPECT_EQ(PlanOneLine(QStringLiteral("plain")), QStringLiteral("plain"));
}

} // namespace
