#include "Files/Graphics_API/Graphics_Colour.h"

#include <cmath>

namespace {

// NaN counts as the low end.
float ClampByteRange(float x) { return x > 0.0f ? (x < 255.0f ? x : 255.0f) : 0.0f; }

uint32_t ChannelToByte(float x) {
    float rounded = std::trunc(x * 255.0f + 0.5f);
    if (!(rounded >= 0.0f)) return 0;
    return rounded > 254.0f ? 255u : uint32_t(rounded);
}

uint32_t MergeChannel(int32_t a, int32_t b, float amount) {
    float v = float(a) * (1.0f - amount) + float(b) * amount;
    double rounded = std::nearbyint(double(v));
    // Taken modulo 256 in floating point: an amount far outside 0..1 must not overflow a
    // conversion to an integer. A channel of no value (infinite or NaN amount) becomes 0.
    if (!std::isfinite(rounded)) return 0;
    // Whole numbers that fit an integer wrap by their low byte (two's complement gives the
    // same residue as the floating-point remainder below).
    if (std::fabs(rounded) < 9.0e15) return uint32_t(int64_t(rounded) & 0xFF);
    double wrapped = std::fmod(rounded, 256.0);
    if (wrapped < 0) wrapped += 256.0;
    return uint32_t(wrapped);
}

}  // namespace

HSVColour::HSVColour(float h, float s, float v)
    : hue(ClampByteRange(h)), saturation(ClampByteRange(s)), value(ClampByteRange(v)) {}

uint32_t HSVColour::ToRGB() const {
    float h = hue * 360.0f / 255.0f;
    if (h == 360.0f) h = 0.0f;
    float s = saturation / 255.0f, v = value / 255.0f;
    float r = v, g = v, b = v;
    if (s != 0.0f) {
        int32_t i = int32_t(h / 60.0f);
        float f = h / 60.0f - float(i);
        float p = v * (1.0f - s), q = v * (1.0f - s * f), t = v * (1.0f - s * (1.0f - f));
        switch (i) {
        case 0: r = v, g = t, b = p; break;
        case 1: r = q, g = v, b = p; break;
        case 2: r = p, g = v, b = t; break;
        case 3: r = p, g = q, b = v; break;
        case 4: r = t, g = p, b = v; break;
        default: r = v, g = p, b = q; break;
        }
    }
    return ChannelToByte(b) << 16 | ChannelToByte(g) << 8 | ChannelToByte(r);
}

HSVColour Colour_GetHSV(int32_t colour) {
    float r = float(colour & 0xFF) / 255.0f, g = float((colour >> 8) & 0xFF) / 255.0f;
    float b = float((colour >> 16) & 0xFF) / 255.0f;
    float max = std::fmax(r, std::fmax(g, b)), min = std::fmin(r, std::fmin(g, b));
    float delta = max - min;
    float saturation = max == 0.0f ? 0.0f : delta / max;
    float hue = 0.0f;
    if (saturation != 0.0f) {
        if (r == max)
            hue = 60.0f * (g - b) / delta;
        else if (g == max)
            hue = 60.0f * (b - r) / delta + 120.0f;
        else
            hue = 60.0f * (r - g) / delta + 240.0f;
        if (hue < 0.0f) hue += 360.0f;
    }
    HSVColour out;
    out.hue = ClampByteRange(hue * 255.0f / 360.0f);
    out.saturation = ClampByteRange(saturation * 255.0f);
    out.value = ClampByteRange(max * 255.0f);
    return out;
}

uint32_t Colour_Merge(int32_t colour1, int32_t colour2, float amount) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8)
        out |= MergeChannel((colour1 >> shift) & 0xFF, (colour2 >> shift) & 0xFF, amount) << shift;
    return out;
}

uint32_t Colour_Multiply(int32_t colour1, int32_t colour2) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8)
        out |= uint32_t(((colour1 >> shift) & 0xFF) * ((colour2 >> shift) & 0xFF) / 255) << shift;
    return out;
}

void Colour_ToBytes(ColourBytes* record, uint8_t red, uint8_t green, uint8_t blue) {
    record->blue = blue;
    record->green = green;
    record->red = red;
}

uint32_t Colour_FromBytes(const ColourBytes* record) {
    return uint32_t(record->blue) << 16 | uint32_t(record->green) << 8 | record->red;
}
