#include "Files/Graphics_API/Graphics_Light.h"

#include "Files/Graphics_API/Graphics_StateBlock.h"

LightTable g_Lights = {{}, {}, {}, {}, {}, {0.0f, 0.0f, 0.0f, 1.0f}};

namespace {

void SetColour(float out[4], uint32_t colour) {
    out[0] = float(colour & 0xFF) / 255.0f;
    out[1] = float((colour >> 8) & 0xFF) / 255.0f;
    out[2] = float((colour >> 16) & 0xFF) / 255.0f;
    out[3] = 1.0f;
}

void Define(int32_t index, int32_t kind, float x, float y, float z, uint32_t colour) {
    g_Lights.kind[index] = kind;
    g_Lights.vector[index][0] = x;
    g_Lights.vector[index][1] = y;
    g_Lights.vector[index][2] = z;
    SetColour(g_Lights.colour[index], colour);
}

} // namespace

void Light_DefineDirection(int32_t index, float x, float y, float z, uint32_t colour) {
    g_StateManager.flags |= kStateDirtyLights;
    if (index < 0 || index >= kLightCount) return;
    Define(index, 0, x, y, z, colour);
}

void Light_DefinePoint(int32_t index, float x, float y, float z, float range, uint32_t colour) {
    g_StateManager.flags |= kStateDirtyLights;
    if (index < 0 || index >= kLightCount) return;
    Define(index, 1, x, y, z, colour);
    g_Lights.range[index] = range;
}

void Light_Enable(int32_t index, bool enabled) {
    g_StateManager.flags |= kStateDirtyLights;
    if (index < 0 || index >= kLightCount) return;
    g_Lights.enabled[index] = enabled;
}

void Light_SetAmbient(uint32_t colour) {
    g_StateManager.flags |= kStateDirtyLights;
    SetColour(g_Lights.ambient, colour);
}
