// The light built-ins: eight lights, the ambient colour and the lighting switch, kept in the
// table user shaders receive and forwarded to the fixed-function lights of the built-in
// shaders.
#include <cmath>

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Result.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Function/Function_Graphics3D_Internal.h"
#include "Files/Graphics/Graphics_Lights.h"
#include "Files/Graphics_API/DirectX11/RenderStateManagerM.h"
#include "Files/Graphics_API/Graphics_Light.h"

namespace gfx3dfn {
namespace {

#define LIGHT_BUILTIN(name) void F_##name(RValue& result, CInstance*, CInstance*, int argc, RValue* args)

// The light of an index argument, null after the error.
DrawLight* LightArg(const RValue* args) {
    int32_t index = Arg_GetInt32(args, 0);
    if (index < 0 || index > 7) {
        RaiseRuntimeError("Light index out of range - must be between 0 and 7 (inclusive)");
        return nullptr;
    }
    return &DrawLights.lights[index];
}

// A light's colour takes alpha as 0xFF whatever the top byte says.
void SetColour(DrawLight* light, uint32_t colour) {
    constexpr float kScale = 0.003921569f;
    light->colour[0] = float(colour & 0xFF) * kScale;
    light->colour[1] = float((colour >> 8) & 0xFF) * kScale;
    light->colour[2] = float((colour >> 16) & 0xFF) * kScale;
    light->colour[3] = 1.0f;
}

void SetVector(float out[4], float x, float y, float z, float w) {
    out[0] = x, out[1] = y, out[2] = z, out[3] = w;
}

LIGHT_BUILTIN(draw_light_define_ambient) {
    (void)result;
    if (!HasArgs(argc, 1, "draw_light_define_ambient")) return;
    uint32_t colour = uint32_t(Arg_GetInt32(args, 0));
    DrawLights.ambient = colour;
    Light_SetAmbient(colour);
}

// The stored direction points towards the light; a zero direction is stored as (0, 0, 0, 1) so
// that no NaN reaches a shader.
LIGHT_BUILTIN(draw_light_define_direction) {
    (void)result;
    if (!HasArgs(argc, 5, "draw_light_define_direction")) return;
    DrawLight* light = LightArg(args);
    if (!light) return;
    float dx = Arg_GetFloat(args, 1), dy = Arg_GetFloat(args, 2), dz = Arg_GetFloat(args, 3);
    uint32_t colour = uint32_t(Arg_GetInt32(args, 4));
    float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    float nx = 0.0f, ny = 0.0f, nz = 0.0f;
    if (length > 0.0f) nx = dx / length, ny = dy / length, nz = dz / length;
    light->type = 0;
    SetVector(light->direction, -nx, -ny, -nz, 1.0f);
    SetVector(light->position, 0.0f, 0.0f, 0.0f, 0.0f);
    SetColour(light, colour);
    Light_DefineDirection(int32_t(light - DrawLights.lights), nx, ny, nz, colour | 0xFF000000u);
}

LIGHT_BUILTIN(draw_light_define_point) {
    (void)result;
    if (!HasArgs(argc, 6, "draw_light_define_point")) return;
    DrawLight* light = LightArg(args);
    if (!light) return;
    float x = Arg_GetFloat(args, 1), y = Arg_GetFloat(args, 2), z = Arg_GetFloat(args, 3);
    float range = Arg_GetFloat(args, 4);
    uint32_t colour = uint32_t(Arg_GetInt32(args, 5));
    light->type = 1;
    SetVector(light->direction, 0.0f, 0.0f, 0.0f, 0.0f);
    SetVector(light->position, x, y, z, range);
    SetColour(light, colour);
    Light_DefinePoint(int32_t(light - DrawLights.lights), x, y, z, range, colour | 0xFF000000u);
}

LIGHT_BUILTIN(draw_light_enable) {
    (void)result;
    if (!HasArgs(argc, 2, "draw_light_enable")) return;
    DrawLight* light = LightArg(args);
    if (!light) return;
    bool enable = Arg_GetBool(args, 1);
    light->enabled = enable ? 1.0f : 0.0f;
    Light_Enable(int32_t(light - DrawLights.lights), enable);
}

LIGHT_BUILTIN(draw_set_lighting) {
    (void)result;
    if (!HasArgs(argc, 1, "draw_set_lighting")) return;
    bool on = Arg_GetBool(args, 0);
    DrawLights.lighting = on ? 1 : 0;
    GR_SetLighting(on);
}

LIGHT_BUILTIN(draw_get_lighting) {
    (void)argc, (void)args;
    RValue_AssignBool(&result, DrawLights.lighting != 0);
}

LIGHT_BUILTIN(draw_light_get_ambient) {
    (void)argc, (void)args;
    RValue_AssignReal(&result, double(DrawLights.ambient));
}

// [enabled, type, the given direction and 1 or the position and range, colour with alpha 0xFF].
LIGHT_BUILTIN(draw_light_get) {
    if (argc != 1) {
        RaiseRuntimeError("draw_light_get() - wrong number of arguments - should take light index");
        return;
    }
    int32_t index = Arg_GetInt32(args, 0);
    if (index < 0 || index > 7) {
        RaiseRuntimeError("draw_light_get() - light index out of range");
        return;
    }
    const DrawLight& light = DrawLights.lights[index];
    double values[7] = {light.enabled != 0.0f ? 1.0 : 0.0, double(light.type)};
    if (light.type == 0) {
        for (int32_t i = 0; i < 3; ++i) values[2 + i] = double(-light.direction[i]);
        values[5] = 1.0;
    } else {
        for (int32_t i = 0; i < 4; ++i) values[2 + i] = double(light.position[i]);
    }
    uint32_t colour = 0;
    for (int32_t i = 0; i < 4; ++i) colour |= uint32_t(light.colour[i] * 255.0f) << (8 * i);
    values[6] = double(colour);
    Result_SetRealArray(&result, values, 7);
}

const Row kLightRows[] = {
    {"draw_light_define_ambient", F_draw_light_define_ambient, 1},
    {"draw_light_define_direction", F_draw_light_define_direction, 5},
    {"draw_light_define_point", F_draw_light_define_point, 6},
    {"draw_light_enable", F_draw_light_enable, 2},
    {"draw_set_lighting", F_draw_set_lighting, 1},
    {"draw_light_get_ambient", F_draw_light_get_ambient, 0},
    {"draw_light_get", F_draw_light_get, 1},
    {"draw_get_lighting", F_draw_get_lighting, 0},
};

}  // namespace

RowList LightRows() { return Rows(kLightRows); }

}  // namespace gfx3dfn
