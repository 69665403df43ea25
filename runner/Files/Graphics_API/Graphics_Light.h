#pragma once
// The eight fixed-function lights and the ambient colour that the built-in shaders read.
// Colours come as 0xBBGGRR; every change marks the light constants dirty.
#include <cstdint>

constexpr int32_t kLightCount = 8;

struct LightTable {
    int32_t kind[kLightCount];        // 0 directional, 1 point
    float colour[kLightCount][4];
    float vector[kLightCount][3];     // direction or position
    float range[kLightCount];
    bool enabled[kLightCount];
    float ambient[4];
};
extern LightTable g_Lights;

void Light_DefineDirection(int32_t index, float x, float y, float z, uint32_t colour);
void Light_DefinePoint(int32_t index, float x, float y, float z, float range, uint32_t colour);
// The caller checks the index.
void Light_Enable(int32_t index, bool enabled);
void Light_SetAmbient(uint32_t colour);
