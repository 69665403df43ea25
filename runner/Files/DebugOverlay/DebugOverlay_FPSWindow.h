#pragma once
// The "FPS" window: the frame's timing zones as a bar against the frame budget, and a scrolling
// plot of the frame time (and, stacked, of each zone) over the last seconds.
#include <cstdint>
#include <vector>

#include "Files/DebugOverlay/DebugOverlay_Window.h"

class KWFPSWindow : public KWDebugWindowBase {
public:
    KWFPSWindow();
    void Draw() override;

    // Points (time, value) appended until full, then overwriting the oldest.
    struct History {
        static constexpr int32_t kCapacity = 2000;
        int32_t offset = 0;
        std::vector<float> xs, ys;
        void Add(float x, float y);
    };
    // The samples of one frame: the histories follow the frame's zones (rebuilt when their
    // number changes) and the plot's y range grows to fit frames shorter than 1/30 s.
    void Sample(float deltaTime);

    std::vector<History> histories;
    double yMax = 0;
    float accumulated = 0;
    float span = 10.0f;
    bool stacked = false;
    int32_t warmUp = 5;
    int32_t zoneCount = 0;
    int32_t colormap = -1;
};
