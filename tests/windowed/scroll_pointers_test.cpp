// The automatic-scroll pointers point the way their index says.
#include "windowed/scroll_pointers.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/windowed/qt_test_app.h"

namespace tsl {
namespace {

// The centre of the painted pixels, relative to the image's centre.
void Centroid(const QImage& image, double* x, double* y, int* painted)
{
    double sx = 0;
    double sy = 0;
    *painted = 0;
    for (int row = 0; row < image.height(); ++row)
        for (int column = 0; column < image.width(); ++column)
            if (qAlpha(image.pixel(column, row)) > 128) {
                // Adding 0.5 measures from the pixel's middle, so a symmetric image has its
                // centroid at exactly 0.
                sx += column + 0.5 - image.width() / 2.0;
                sy += row + 0.5 - image.height() / 2.0;
                ++*painted;
            }
    *x = *painted ? sx / *painted : 0;
    *y = *painted ? sy / *painted : 0;
}

TEST(ScrollPointersTest, EachArrowPointsItsWayAndTheRestingMarkNowhere)
{
    ASSERT_TRUE(test::TestApplication()->Ok());
    const double pi = std::acos(-1.0);
    for (int index = 1; index < kScrollPointerCount; ++index) {
        double x = 0;
        double y = 0;
        int painted = 0;
        Centroid(ScrollPointerImage(index), &x, &y, &painted);
        // An empty image would give a centroid of (0, 0), which has no direction, so this check
        // comes before the angle is taken.
        ASSERT_GT(painted, 20) << index;
        // Clockwise from up, in sixteenths of a turn.
        double turn = std::atan2(x, -y) / (2 * pi) * 16;
        // atan2 is negative for the left half. An arrow pointing left gives -4, which becomes 12
        // and so belongs to index 13.
        if (turn < 0)
            turn += 16;
        const double expected = index - 1;
        double off = std::fabs(turn - expected);
        // Differences wrap round the circle: an up arrow measured at 15.9 against 0 is off by 0.1,
        // not 15.9.
        off = off > 8 ? 16 - off : off;
        EXPECT_LT(off, 0.5) << "index " << index << " points at " << turn;
    }
    double x = 0;
    double y = 0;
    int painted = 0;
    Centroid(ScrollPointerImage(0), &x, &y, &painted);
    EXPECT_GT(painted, 40);
    EXPECT_LT(std::hypot(x, y), 0.5);
    // An index beyond those the loop walks gives an image with nothing painted.
    Centroid(ScrollPointerImage(17), &x, &y, &painted);
    EXPECT_EQ(painted, 0);
}

}  // namespace
}  // namespace tsl
