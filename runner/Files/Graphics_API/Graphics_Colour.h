#pragma once
// Colour conversions of the graphics unit on 0xBBGGRR colours (red in the low byte): HSV to and
// from RGB, blending and multiplying, and the three-byte blue-green-red record.
#include <cstdint>

// Hue, saturation and value, each 0..255 (hue 255 stands for 360 degrees).
struct HSVColour {
    float hue = 0, saturation = 0, value = 0;

    HSVColour() = default;
    // Each argument is clamped into 0..255.
    HSVColour(float h, float s, float v);
    // Channels rounded (+0.5, truncated) and clamped to 0..255; hue 360 counts as 0.
    uint32_t ToRGB() const;
};

HSVColour Colour_GetHSV(int32_t colour);
// Per channel c1 x (1 - amount) + c2 x amount in single precision, rounded to the nearest
// integer (ties to even) and kept to its low 8 bits: an amount outside 0..1 wraps.
uint32_t Colour_Merge(int32_t colour1, int32_t colour2, float amount);
// Per channel trunc(c1 x c2 / 255).
uint32_t Colour_Multiply(int32_t colour1, int32_t colour2);

// Three bytes: blue, green, red, in that order.
struct ColourBytes {
    uint8_t blue, green, red;
};
void Colour_ToBytes(ColourBytes* record, uint8_t red, uint8_t green, uint8_t blue);
uint32_t Colour_FromBytes(const ColourBytes* record);
