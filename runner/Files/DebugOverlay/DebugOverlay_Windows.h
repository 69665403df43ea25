#pragma once
// The built-in windows of the "Debug" menu besides "FPS", "Log" and "DebugView".
#include <cstdint>
#include <vector>

#include "Files/DebugOverlay/DebugOverlay_Window.h"

// "Audio": the mixer's output signal per channel and the engine's voices.
class KWAudioWindow : public KWDebugWindowBase {
public:
    KWAudioWindow();
    void Draw() override;
};

// "Memory": heap use and the collector, with their histories.
class KWMemoryView : public KWDebugWindowBase {
public:
    KWMemoryView();
    void Draw() override;
    // Appends this draw's samples, keeping at most 999 of each.
    void Sample();
    std::vector<double> inUse, overhead;
    std::vector<uint32_t> touched, collected;
    int32_t draws = 0;
};

// "Texture Groups": each group's status with load and unload buttons.
class KWTextureGroupView : public KWDebugWindowBase {
public:
    KWTextureGroupView();
    void Draw() override;
    std::vector<bool> prefetch;
};

// "Texture": one texture page with a checkerboard under it and a zoom tooltip.
class KWTextureView : public KWDebugWindowBase {
public:
    KWTextureView();
    void Draw() override;
    // The image's width for the available width: the largest power of two below it.
    static int32_t ImageWidth(float available);
    int32_t textureIndex = 0;
    bool grid = true;
    bool drawAlpha = false;
    bool tooltipZoom = true;
    float dark[3] = {0.125f, 0.125f, 0.125f};
    float light[3] = {0.5f, 0.5f, 0.5f};
    int32_t zoom = 1;
};

// Whether a texture group is hidden from the list: deleted, or named "__VX__..." in any case.
bool TextureGroup_IsHiddenFromOverlay(int32_t group);
