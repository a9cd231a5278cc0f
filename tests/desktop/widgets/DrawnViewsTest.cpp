// The drawn views' pure rules: how much of the progress bar is filled, and how far the badge's text is
// moved down to sit in the middle.
#include "widgets/TWColoredProgressIndicatorBar.h"
#include "widgets/TWVerticallyCenteredTextFieldCell.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// The filled width is (value - min) / (max - min) of the bounds' width: 15 in a range of 10 to 20
// is half, so 100 of 200.
TEST(TWColoredProgressIndicatorBar, FillsTheValuesShareOfTheWidthUnclampedAndNothingForAnEmptyRange)
{
    const QRectF bounds(0, 0, 200, 10);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double min, max, value, width;
        const char *what;
    };
    // The two empty ranges would break a plain division in different ways, 0 / 0 giving NaN and (7
    // - 5) / 0 infinity; both must give width 0. A value of 12 in 0 to 10 gives 1.2 * 200 = 240,
    // so keeping the bar inside its bounds is left to the caller.
    const Case cases[] = {
        { 0, 10, 2.5, 50, "a quarter" },
        { 0, 10, 0, 0, "nothing yet" },
        { 0, 10, 10, 200, "all" },
        { 10, 20, 15, 100, "from a minimum other than 0" },
        { 0, 10, 12, 240, "past the maximum: not clamped" },
        { 0, 0, 0, 0, "a bar reset to all zeros: background only" },
        { 5, 5, 7, 0, "max == min with a value: background only" },
        { 0, 10, nan, 0, "a value that is not a number" },
    };
    for (const Case &c : cases) {
        const QRectF bar = TWColoredProgressIndicatorBar::barRect(bounds, c.min, c.max, c.value);
        EXPECT_DOUBLE_EQ(bar.width(), c.width) << c.what;
        EXPECT_EQ(bar.height(), 10) << c.what;
        EXPECT_EQ(bar.topLeft(), QPointF(0, 0)) << c.what;
    }
    EXPECT_EQ(TWColoredProgressIndicatorBar::barRect(QRectF(4, 6, 100, 8), 0, 4, 1), QRectF(4, 6, 25, 8))
        << "starts at the bounds' own corner";
}

TEST(TWVerticallyCenteredTextFieldCell, InsetsByHalfTheRoomLeftRoundedDown)
{
    // Ascender 12 and descender -3 make a 15-point line.
    EXPECT_EQ(TWVerticallyCenteredTextFieldCell::adjustedFrameToVerticallyCenterText(
                  QRectF(10, 20, 80, 30), 12, -3),
        QRectF(10, 27, 80, 16))
        << "floor((30 - 15) / 2) = 7 down, 14 less high";
    EXPECT_EQ(
        TWVerticallyCenteredTextFieldCell::adjustedFrameToVerticallyCenterText(QRectF(0, 0, 80, 16), 12, -3),
        QRectF(0, 0, 80, 16))
        << "floor(0.5) = 0";
    // The floor matters below zero: cutting -2.5 to -2 would give a height of 14, too low for the
    // 15-point line, while -3 moves the frame up to 7 and makes it 10 + 6 = 16 high.
    EXPECT_EQ(
        TWVerticallyCenteredTextFieldCell::adjustedFrameToVerticallyCenterText(QRectF(0, 10, 80, 10), 12, -3),
        QRectF(0, 7, 80, 16))
        << "lower than the line: floor(-2.5) = -3, so it grows";
}

} // namespace
