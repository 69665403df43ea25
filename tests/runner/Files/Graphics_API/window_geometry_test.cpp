#include <gtest/gtest.h>

#include "Files/Graphics_API/DirectX11/Graphics_DisplayM.h"
#include "Files/Graphics_API/Graphics_Window.h"

namespace {

TEST(DisplayPickTest, LargestOverlapElseNearestByGap) {
    const DisplayRect displays[] = {{0, 0, 1920, 1080}, {1920, 0, 3840, 1080}, {-1280, 200, 0, 1224}};
    struct Case {
        int32_t x, y, w, h;
        bool nearest;
        int32_t picked;
    } cases[] = {
        {100, 100, 640, 480, true, 0},
        {1800, 100, 640, 480, true, 1},    // more of it on the second display
        {1600, 100, 640, 480, true, 0},    // equal halves: the first wins
        {-100, 500, 640, 480, false, 0},
        {5000, 100, 640, 480, true, 1},    // off every display: the nearest
        {5000, 100, 640, 480, false, -1},
        {-2000, 1300, 100, 100, true, 2},  // below and left: the gap is diagonal
        {0, 1080, 100, 100, true, 0},      // touching is not overlapping; the first gap of 0 wins
    };
    for (const Case& c : cases)
        EXPECT_EQ(Display_PickForRect(c.x, c.y, c.w, c.h, displays, 3, c.nearest), c.picked)
            << c.x << "," << c.y << " nearest " << c.nearest;
    EXPECT_EQ(Display_PickForRect(0, 0, 10, 10, displays, 0, true), -1);
}

} // namespace
