// Colour conversions: HSV both ways, merging, multiplying and the byte record.
#include <gtest/gtest.h>

#include <limits>

#include "Files/Graphics_API/Graphics_Colour.h"

namespace {

TEST(ColourTest, HsvOfColours) {
    struct Case {
        int32_t colour;
        float hue, saturation, value;
    } cases[] = {
        {0x0000FF, 0, 255, 255},    // red
        {0x00FF00, 85, 255, 255},   // green: 120 degrees
        {0xFF0000, 170, 255, 255},  // blue: 240 degrees
        {0x000000, 0, 0, 0},
        {0x808080, 0, 0, 128},
        {0xFF00FF, 212.5f, 255, 255},  // magenta: 300 degrees
    };
    for (const Case& c : cases) {
        HSVColour hsv = Colour_GetHSV(c.colour);
        EXPECT_FLOAT_EQ(hsv.hue, c.hue) << std::hex << c.colour;
        EXPECT_FLOAT_EQ(hsv.saturation, c.saturation) << std::hex << c.colour;
        EXPECT_FLOAT_EQ(hsv.value, c.value) << std::hex << c.colour;
    }
}

TEST(ColourTest, HsvToColour) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float h, s, v;
        uint32_t colour;
    } cases[] = {
        {255, 255, 255, 0x0000FF},  // hue 360 is red again
        {0, 255, 255, 0x0000FF},    {85, 255, 255, 0x00FF00}, {170, 255, 255, 0xFF0000},
        {0, 0, 128, 0x808080},      {400, 300, 300, 0x0000FF},  // clamped to 255
        {-5, -5, 255, 0xFFFFFF},    {nan, nan, nan, 0x000000},
    };
    for (const Case& c : cases) EXPECT_EQ(HSVColour(c.h, c.s, c.v).ToRGB(), c.colour) << c.h << " " << c.s << " " << c.v;
}

TEST(ColourTest, HsvRoundTripsEveryGrey) {
    for (int32_t g = 0; g < 256; ++g) {
        int32_t grey = g | g << 8 | g << 16;
        HSVColour hsv = Colour_GetHSV(grey);
        EXPECT_EQ(HSVColour(hsv.hue, hsv.saturation, hsv.value).ToRGB(), uint32_t(grey)) << g;
    }
}

TEST(ColourTest, MergeRoundsToEvenAndWraps) {
    struct Case {
        int32_t a, b;
        float amount;
        uint32_t merged;
    } cases[] = {
        {0x000000, 0xFFFFFF, 0.5f, 0x808080},  // 127.5 rounds to the even 128
        {0x000000, 0x0000FF, 2.0f, 0x0000FE},  // 510 mod 256
        {0x0000FF, 0x000000, 2.0f, 0x000001},  // -255 mod 256
        {0x102030, 0x405060, 0.0f, 0x102030},  {0x102030, 0x405060, 1.0f, 0x405060},
        {0x000000, 0x0000FF, 1e30f, 0x000000},  // far outside: still a defined channel
        {0x000000, 0x0000FF, std::numeric_limits<float>::infinity(), 0x000000},
    };
    for (const Case& c : cases) EXPECT_EQ(Colour_Merge(c.a, c.b, c.amount), c.merged) << c.amount;
}

TEST(ColourTest, MultiplyAndByteRecord) {
    EXPECT_EQ(Colour_Multiply(0xFFFFFF, 0x123456), 0x123456u);
    EXPECT_EQ(Colour_Multiply(0x808080, 0x808080), 0x404040u);  // 128 x 128 / 255 = 64.25
    ColourBytes record{};
    Colour_ToBytes(&record, 0x11, 0x22, 0x33);
    EXPECT_EQ(record.blue, 0x33);
    EXPECT_EQ(record.green, 0x22);
    EXPECT_EQ(record.red, 0x11);
    EXPECT_EQ(Colour_FromBytes(&record), 0x332211u);
}

}  // namespace
