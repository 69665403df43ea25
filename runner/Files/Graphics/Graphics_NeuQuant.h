#pragma once
// The NeuQuant colour quantiser (Kohonen network, floating-point form with three reserved
// entries: black, white and the background) that finds a 256-colour palette for a GIF frame.
#include <cstdint>
#include <vector>

class NeuQuant {
public:
    // Pixels as read from a surface: red in bits 0-7, green 8-15, blue 16-23.
    NeuQuant(const int32_t* pixels, int32_t count);
    // Trains the network on samples of the pixels, then builds the colour map and its index.
    void Learn();
    // The palette entry (a position of the colour map, sorted by green) closest to the colour.
    int32_t Search(int32_t b, int32_t g, int32_t r) const;
    // Entry n of the palette: blue, green, red (after Learn).
    const int32_t* Colour(int32_t n) const { return m_Colours[n]; }

private:
    int32_t Contest(double b, double g, double r);
    void Move(int32_t j, double a, double b, double g, double r);
    void BuildColourMap();
    void BuildIndex();

    const int32_t* m_Pixels;
    int32_t m_Count;
    double m_Network[256][3];  // blue, green, red
    int32_t m_Colours[256][4]; // blue, green, red, entry number (sorted by green after BuildIndex)
    int32_t m_GreenIndex[256];
    double m_Bias[256];
    double m_Frequency[256];
};
