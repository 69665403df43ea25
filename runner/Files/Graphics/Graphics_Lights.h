#pragma once
// The light table that scripts describe with the draw_light_* built-ins, as user shaders
// receive it (kw_Lights_*, kw_AmbientColour, kw_LightingEnabled). Only those built-ins change
// it; room and shader changes leave it alone. Main thread only.
#include <cstdint>

struct DrawLight {
    int32_t type;      // 0 directional, 1 point
    float enabled;     // 1.0 or 0.0
    float direction[4];
    float position[4];  // x, y, z, range
    float colour[4];
};

struct DrawLightTable {
    DrawLight lights[8];
    uint32_t ambient;  // 0x00BBGGRR with the top byte kept as given
    uint8_t lighting;
};
extern DrawLightTable DrawLights;
