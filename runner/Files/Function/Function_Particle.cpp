// The particle built-ins: systems, particles, emitters, types, assets and the legacy effects,
// registered in one group ("Particle..") in the order below.
#include <cstring>

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Code/Code_Result.h"
#include "Files/Graphics_API/Graphics_Matrix.h"
#include "Files/Particle/Particle_Asset.h"
#include "Files/Particle/Particle_Emitter.h"
#include "Files/Particle/Particle_Legacy.h"
#include "Files/Particle/Particle_Simulation.h"
#include "Files/Particle/Particle_System.h"
#include "Files/Particle/Particle_Type.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "Files/Runner/Runner_ChunkReaders.h"
#include "Files/Sprite/Sprite_Main.h"

#define KW_BUILTIN(name) \
    void name([[maybe_unused]] RValue& result, CInstance*, CInstance*, [[maybe_unused]] int argc, [[maybe_unused]] RValue* args)

namespace {

constexpr int32_t kSystemTag = 0x4000004;
constexpr int32_t kEmitterTag = 0x4000008;
constexpr int32_t kTypeTag = 0x4000010;
constexpr int32_t kAssetTag = 0x100000B;
constexpr int32_t kSpriteTag = 0x1000001;
constexpr int32_t kLayerTag = 0x8000006;

int32_t SystemArg(const RValue* args, int32_t i) {
    return Arg_GetRefIndexChecked(args, i, kSystemTag, [](int32_t id) { return ParticleSystem_Exists(id); }, false, false);
}

int32_t EmitterArg(const RValue* args, int32_t i, int32_t system) {
    const ParticleSystem* s = ParticleSystem_Get(system);
    return Arg_GetRefIndex(args, i, kEmitterTag, s ? s->emitterCount : 0,
                           s ? reinterpret_cast<void* const*>(s->emitters) : nullptr, false, false);
}

int32_t TypeArg(const RValue* args, int32_t i) {
    return Arg_GetRefIndex(args, i, kTypeTag, ParticleType_GetSlotCount(),
                           reinterpret_cast<void* const*>(ParticleType_Table()), false, false);
}

int32_t SpriteArg(const RValue* args, int32_t i) {
    return Arg_GetRefIndex(args, i, kSpriteTag, g_SpriteCount, reinterpret_cast<void* const*>(g_SpriteTable), false,
                           false);
}

int32_t AssetArg(const RValue* args, int32_t i) {
    return Arg_GetRefIndexChecked(args, i, kAssetTag, [](int32_t id) { return ParticleSystemAsset_Exists(id); }, false,
                                  false);
}

// A handle of the tag or a plain number, without any error: false for anything else.
bool LenientIndex(const RValue* v, int32_t tag, int32_t* out) {
    switch (RValue_Kind(v)) {
    case VALUE_REF:
        if (Ref_Tag(v->v64) != tag) return false;
        *out = Ref_Index(v->v64);
        return true;
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL: *out = Arg_GetInt32(v, 0); return true;
    default: return false;
    }
}

// A layer by name (a string) or id, in the room layer functions target; null, after the error,
// when there is none.
CRoomLayer* LayerArg(const char* name, const RValue* args, int32_t i) {
    CRoom* room = Layer_GetTargetRoom();
    if (RValue_Kind(&args[i]) == VALUE_STRING) {
        const char* text = Arg_GetString(args, i);
        CRoomLayer* layer = room ? Layer_FindByName(room, text) : nullptr;
        if (!layer) RaiseRuntimeError("%s invalid argument %d layer name (%s) does not exist", name, i + 1, text);
        return layer;
    }
    const auto id = static_cast<int32_t>(Arg_GetRefOrIndex(args, i, kLayerTag, false));
    CRoomLayer* layer = room ? Layer_FindById(room, id) : nullptr;
    if (!layer) RaiseRuntimeError("%s invalid argument %d layer ID (%d) does not exist", name, i + 1, id);
    return layer;
}

// An asset argument with creation's own message; -1 (after the error) for a missing asset.
int32_t CreationAsset(const char* name, const RValue* args, int32_t i) {
    const auto index = static_cast<int32_t>(Arg_GetRefOrIndex(args, i, kAssetTag, false));
    if (ParticleSystemAsset_Exists(index)) return index;
    RaiseRuntimeError("%s particle system resource %d does not exist", name, index);
    return -1;
}

void SetSystem(RValue& result, int32_t id) { Result_SetRef(&result, kSystemTag, id); }
void SetReal(RValue& result, double v) { RValue_AssignReal(&result, v); }

// ---- Systems.

KW_BUILTIN(F_part_system_create) {
    const int32_t asset = argc > 0 ? CreationAsset("part_system_create", args, 0) : -1;
    SetSystem(result, asset >= 0 ? ParticleSystem_Create(asset, -1, true, nullptr, -1)
                                 : ParticleSystem_CreateOnLayer(-1, true, -1));
}

KW_BUILTIN(F_part_system_create_layer) {
    CRoomLayer* layer = LayerArg("part_system_create_layer", args, 0);
    if (!layer) return;
    const bool persistent = argc > 1 && Arg_GetBool(args, 1);
    const int32_t asset = argc > 2 ? CreationAsset("part_system_create_layer", args, 2) : -1;
    SetSystem(result, asset >= 0 ? ParticleSystem_Create(asset, layer->id, persistent, nullptr, -1)
                                 : ParticleSystem_CreateOnLayer(layer->id, persistent, -1));
}

KW_BUILTIN(F_part_system_destroy) {
    int32_t id = -1;
    if (LenientIndex(&args[0], kSystemTag, &id)) ParticleSystem_Destroy(id);
}

KW_BUILTIN(F_part_system_exists) {
    int32_t id = -1;
    SetReal(result, LenientIndex(&args[0], kSystemTag, &id) && ParticleSystem_Exists(id) ? 1 : 0);
}

KW_BUILTIN(F_part_system_clear) { ParticleSystem_Clear(SystemArg(args, 0), true); }

KW_BUILTIN(F_part_system_draw_order) {
    const int32_t s = SystemArg(args, 0);
    ParticleSystem_SetDrawOrder(s, Arg_GetBool(args, 1));
}

KW_BUILTIN(F_part_system_depth) {
    const int32_t s = SystemArg(args, 0);
    ParticleSystem_SetDepth(s, Arg_GetFloat(args, 1));
}

KW_BUILTIN(F_part_system_color) {
    const int32_t s = SystemArg(args, 0);
    const int32_t colour = Arg_GetInt32(args, 1);
    ParticleSystem_SetColour(s, static_cast<uint32_t>(colour), Arg_GetFloat(args, 2));
}

KW_BUILTIN(F_part_system_position) {
    const int32_t s = SystemArg(args, 0);
    const float x = Arg_GetFloat(args, 1);
    ParticleSystem_SetPosition(s, x, Arg_GetFloat(args, 2));
}

KW_BUILTIN(F_part_system_angle) {
    const int32_t s = SystemArg(args, 0);
    ParticleSystem_SetAngle(s, Arg_GetFloat(args, 1));
}

KW_BUILTIN(F_part_system_automatic_update) {
    const int32_t s = SystemArg(args, 0);
    ParticleSystem_SetAutomaticUpdate(s, Arg_GetBool(args, 1));
}

KW_BUILTIN(F_part_system_automatic_draw) {
    const int32_t s = SystemArg(args, 0);
    ParticleSystem_SetAutomaticDraw(s, Arg_GetBool(args, 1));
}

KW_BUILTIN(F_part_system_global_space) {
    const int32_t s = SystemArg(args, 0);
    ParticleSystem_SetGlobalSpace(s, Arg_GetBool(args, 1));
}

KW_BUILTIN(F_part_system_update) { ParticleSystem_Update(SystemArg(args, 0)); }

KW_BUILTIN(F_part_system_drawit) {
    const ParticleSystem* s = ParticleSystem_Get(SystemArg(args, 0));
    if (!s) return;
    float world[16], combined[16];
    GR_GetMatrix(MATRIX_WORLD, world);
    // Row vectors: the system's transform first, then the current world matrix.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += s->transform[r * 4 + k] * world[k * 4 + c];
            combined[r * 4 + c] = sum;
        }
    GR_SetMatrix(MATRIX_WORLD, combined);
    ParticleSystem_Draw(s->id, 0xFFFFFF, 1);
    GR_SetMatrix(MATRIX_WORLD, world);
}

KW_BUILTIN(F_part_system_get_layer) { SetReal(result, ParticleSystem_GetLayer(SystemArg(args, 0))); }

KW_BUILTIN(F_part_system_layer) {
    const int32_t s = SystemArg(args, 0);
    CRoomLayer* layer = LayerArg("part_system_layer", args, 1);
    if (!layer) return;
    ParticleSystem_SetLayer(s, layer->id);
}

// ---- Particles.

KW_BUILTIN(F_part_particles_create) {
    const int32_t s = SystemArg(args, 0);
    const float x = Arg_GetFloat(args, 1), y = Arg_GetFloat(args, 2);
    const int32_t type = TypeArg(args, 3);
    ParticleSystem_CreateParticles(s, x, y, type, Arg_GetInt32(args, 4));
}

KW_BUILTIN(F_part_particles_create_color) {
    const int32_t s = SystemArg(args, 0);
    const float x = Arg_GetFloat(args, 1), y = Arg_GetFloat(args, 2);
    const int32_t type = TypeArg(args, 3);
    const int32_t colour = Arg_GetInt32(args, 4);
    ParticleSystem_CreateParticlesColour(s, x, y, type, colour, Arg_GetInt32(args, 5));
}

KW_BUILTIN(F_part_particles_burst) {
    const int32_t s = SystemArg(args, 0);
    const float x = Arg_GetFloat(args, 1), y = Arg_GetFloat(args, 2);
    ParticleSystem_BurstAsset(s, x, y, AssetArg(args, 3));
}

KW_BUILTIN(F_part_particles_clear) { ParticleSystem_ClearParticles(SystemArg(args, 0)); }

KW_BUILTIN(F_part_particles_count) { SetReal(result, ParticleSystem_CountParticles(SystemArg(args, 0))); }

// ---- Emitters.

KW_BUILTIN(F_part_emitter_create) {
    Result_SetRef(&result, kEmitterTag, ParticleEmitter_Create(SystemArg(args, 0)));
}

KW_BUILTIN(F_part_emitter_destroy) {
    int32_t s = -1, e = -1;
    if (LenientIndex(&args[0], kSystemTag, &s) && LenientIndex(&args[1], kEmitterTag, &e)) ParticleEmitter_Destroy(s, e);
}

KW_BUILTIN(F_part_emitter_destroy_all) { ParticleEmitter_DestroyAll(SystemArg(args, 0)); }

KW_BUILTIN(F_part_emitter_clear) {
    const int32_t s = SystemArg(args, 0);
    ParticleEmitter_Clear(s, EmitterArg(args, 1, s));
}

KW_BUILTIN(F_part_emitter_exists) {
    int32_t s = -1, e = -1;
    SetReal(result, LenientIndex(&args[0], kSystemTag, &s) && LenientIndex(&args[1], kEmitterTag, &e) &&
                            ParticleEmitter_Exists(s, e)
                        ? 1
                        : 0);
}

KW_BUILTIN(F_part_emitter_enable) {
    const int32_t s = SystemArg(args, 0);
    const int32_t e = EmitterArg(args, 1, s);
    ParticleEmitter_Enable(s, e, Arg_GetBool(args, 2));
}

KW_BUILTIN(F_part_emitter_relative) {
    const int32_t s = SystemArg(args, 0);
    const int32_t e = EmitterArg(args, 1, s);
    ParticleEmitter_SetRelative(s, e, Arg_GetBool(args, 2));
}

KW_BUILTIN(F_part_emitter_region) {
    const int32_t s = SystemArg(args, 0);
    const int32_t e = EmitterArg(args, 1, s);
    const float xmin = Arg_GetFloat(args, 2), xmax = Arg_GetFloat(args, 3);
    const float ymin = Arg_GetFloat(args, 4), ymax = Arg_GetFloat(args, 5);
    const int32_t shape = Arg_GetInt32(args, 6);
    ParticleEmitter_SetRegion(s, e, xmin, xmax, ymin, ymax, shape, Arg_GetInt32(args, 7));
}

KW_BUILTIN(F_part_emitter_burst) {
    const int32_t s = SystemArg(args, 0);
    const int32_t e = EmitterArg(args, 1, s);
    const int32_t type = TypeArg(args, 2);
    ParticleEmitter_Burst(s, e, type, static_cast<float>(Arg_GetInt32(args, 3)));
}

KW_BUILTIN(F_part_emitter_stream) {
    const int32_t s = SystemArg(args, 0);
    const int32_t e = EmitterArg(args, 1, s);
    const int32_t type = TypeArg(args, 2);
    ParticleEmitter_Stream(s, e, type, static_cast<float>(Arg_GetInt32(args, 3)));
}

// Delay and interval: the unit must be a time-source unit (0 seconds, 1 frames).
template <void (*Set)(int32_t, int32_t, double, double, int32_t)>
void Timer(const char* name, RValue* args) {
    const int32_t s = SystemArg(args, 0);
    const int32_t e = EmitterArg(args, 1, s);
    const double min = Arg_GetReal(args, 2), max = Arg_GetReal(args, 3);
    const int32_t unit = Arg_GetInt32(args, 4);
    if (unit != 0 && unit != 1) {
        RaiseRuntimeError("%s invalid argument %d expecting a time source unit", name, 5);
        return;
    }
    Set(s, e, min, max, unit);
}

KW_BUILTIN(F_part_emitter_delay) { Timer<ParticleEmitter_SetDelay>("part_emitter_delay", args); }
KW_BUILTIN(F_part_emitter_interval) { Timer<ParticleEmitter_SetInterval>("part_emitter_interval", args); }

// ---- Types.

KW_BUILTIN(F_part_type_create) { Result_SetRef(&result, kTypeTag, ParticleType_Create()); }
KW_BUILTIN(F_part_type_destroy) { ParticleType_Destroy(TypeArg(args, 0)); }
KW_BUILTIN(F_part_type_exists) {
    int32_t t = -1;
    SetReal(result, LenientIndex(&args[0], kTypeTag, &t) && ParticleType_Exists(t) ? 1 : 0);
}
KW_BUILTIN(F_part_type_clear) { ParticleType_Clear(TypeArg(args, 0)); }

KW_BUILTIN(F_part_type_shape) {
    const int32_t t = TypeArg(args, 0);
    ParticleType_SetShape(t, Arg_GetInt32(args, 1));
}

KW_BUILTIN(F_part_type_sprite) {
    const int32_t t = TypeArg(args, 0);
    const int32_t sprite = SpriteArg(args, 1);
    const bool animate = Arg_GetBool(args, 2), stretch = Arg_GetBool(args, 3);
    ParticleType_SetSprite(t, sprite, animate, stretch, Arg_GetBool(args, 4));
}

KW_BUILTIN(F_part_type_subimage) {
    const int32_t t = TypeArg(args, 0);
    ParticleType_SetSubimage(t, Arg_GetInt32(args, 1));
}

// The families of four numbers after the type.
template <void (*Set)(int32_t, float, float, float, float)>
void Four(RValue* args) {
    const int32_t t = TypeArg(args, 0);
    const float a = Arg_GetFloat(args, 1), b = Arg_GetFloat(args, 2), c = Arg_GetFloat(args, 3);
    Set(t, a, b, c, Arg_GetFloat(args, 4));
}

KW_BUILTIN(F_part_type_size) { Four<ParticleType_SetSize>(args); }
KW_BUILTIN(F_part_type_size_x) { Four<ParticleType_SetSizeX>(args); }
KW_BUILTIN(F_part_type_size_y) { Four<ParticleType_SetSizeY>(args); }
KW_BUILTIN(F_part_type_speed) { Four<ParticleType_SetSpeed>(args); }
KW_BUILTIN(F_part_type_direction) { Four<ParticleType_SetDirection>(args); }

KW_BUILTIN(F_part_type_scale) {
    const int32_t t = TypeArg(args, 0);
    const float x = Arg_GetFloat(args, 1);
    ParticleType_SetScale(t, x, Arg_GetFloat(args, 2));
}

KW_BUILTIN(F_part_type_life) {
    const int32_t t = TypeArg(args, 0);
    const int32_t min = Arg_GetInt32(args, 1);
    ParticleType_SetLife(t, min, Arg_GetInt32(args, 2));
}

KW_BUILTIN(F_part_type_step) {
    const int32_t t = TypeArg(args, 0);
    const int32_t n = Arg_GetInt32(args, 1);
    ParticleType_SetStep(t, n, static_cast<int32_t>(Arg_GetRefOrIndex(args, 2, kTypeTag, true)));
}

KW_BUILTIN(F_part_type_death) {
    const int32_t t = TypeArg(args, 0);
    const int32_t n = Arg_GetInt32(args, 1);
    ParticleType_SetDeath(t, n, static_cast<int32_t>(Arg_GetRefOrIndex(args, 2, kTypeTag, true)));
}

KW_BUILTIN(F_part_type_orientation) {
    const int32_t t = TypeArg(args, 0);
    const float a = Arg_GetFloat(args, 1), b = Arg_GetFloat(args, 2), c = Arg_GetFloat(args, 3);
    const float d = Arg_GetFloat(args, 4);
    ParticleType_SetOrientation(t, a, b, c, d, Arg_GetBool(args, 5));
}

KW_BUILTIN(F_part_type_gravity) {
    const int32_t t = TypeArg(args, 0);
    const float amount = Arg_GetFloat(args, 1);
    ParticleType_SetGravity(t, amount, Arg_GetFloat(args, 2));
}

KW_BUILTIN(F_part_type_color1) {
    const int32_t t = TypeArg(args, 0);
    ParticleType_SetColour1(t, Arg_GetInt32(args, 1));
}

KW_BUILTIN(F_part_type_color2) {
    const int32_t t = TypeArg(args, 0);
    const int32_t a = Arg_GetInt32(args, 1);
    ParticleType_SetColour2(t, a, Arg_GetInt32(args, 2));
}

KW_BUILTIN(F_part_type_color3) {
    const int32_t t = TypeArg(args, 0);
    const int32_t a = Arg_GetInt32(args, 1), b = Arg_GetInt32(args, 2);
    ParticleType_SetColour3(t, a, b, Arg_GetInt32(args, 3));
}

KW_BUILTIN(F_part_type_color_mix) {
    const int32_t t = TypeArg(args, 0);
    const int32_t a = Arg_GetInt32(args, 1);
    ParticleType_SetColourMix(t, a, Arg_GetInt32(args, 2));
}

template <void (*Set)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)>
void Six(RValue* args) {
    const int32_t t = TypeArg(args, 0);
    int32_t v[6];
    for (int32_t k = 0; k < 6; ++k) v[k] = Arg_GetInt32(args, k + 1);
    Set(t, v[0], v[1], v[2], v[3], v[4], v[5]);
}

KW_BUILTIN(F_part_type_color_rgb) { Six<ParticleType_SetColourRGB>(args); }
KW_BUILTIN(F_part_type_color_hsv) { Six<ParticleType_SetColourHSV>(args); }

KW_BUILTIN(F_part_type_alpha1) {
    const int32_t t = TypeArg(args, 0);
    ParticleType_SetAlpha1(t, Arg_GetFloat(args, 1));
}

KW_BUILTIN(F_part_type_alpha2) {
    const int32_t t = TypeArg(args, 0);
    const float a = Arg_GetFloat(args, 1);
    ParticleType_SetAlpha2(t, a, Arg_GetFloat(args, 2));
}

KW_BUILTIN(F_part_type_alpha3) {
    const int32_t t = TypeArg(args, 0);
    const float a = Arg_GetFloat(args, 1), b = Arg_GetFloat(args, 2);
    ParticleType_SetAlpha3(t, a, b, Arg_GetFloat(args, 3));
}

KW_BUILTIN(F_part_type_blend) {
    const int32_t t = TypeArg(args, 0);
    ParticleType_SetBlend(t, Arg_GetBool(args, 1));
}

// ---- Assets.

KW_BUILTIN(F_particle_delete) {
    ParticleSystemAsset* a = ParticleSystemAsset_Get(AssetArg(args, 0));
    if (!a) return;
    ParticleSystemAsset_Free(a);
    delete a;
}

KW_BUILTIN(F_particle_exists) {
    int32_t index = -1;
    RValue_AssignBool(&result, LenientIndex(&args[0], kAssetTag, &index) && ParticleSystemAsset_Exists(index));
}

// ---- Legacy effects.

KW_BUILTIN(F_effect_clear) { LegacyEffects_Clear(); }

void Effect(int32_t system, const RValue* args, int32_t first) {
    const int32_t kind = Arg_GetInt32(args, first);
    const float x = Arg_GetFloat(args, first + 1), y = Arg_GetFloat(args, first + 2);
    const int32_t size = Arg_GetInt32(args, first + 3);
    LegacyEffects_Create(system, kind, x, y, size, Arg_GetInt32(args, first + 4));
}

KW_BUILTIN(F_effect_create_above) {
    LegacyEffects_Init();
    Effect(LegacyEffects_FrontSystem(), args, 0);
}

KW_BUILTIN(F_effect_create_below) {
    LegacyEffects_Init();
    Effect(LegacyEffects_BackSystem(), args, 0);
}

// The layer's own effect system, made when it has none alive.
void LayerEffect(CRoomLayer* layer, const RValue* args) {
    if (!ParticleSystem_Exists(layer->effectSystem)) layer->effectSystem = ParticleSystem_CreateOnLayer(layer->id, false, -1);
    Effect(layer->effectSystem, args, 1);
}

KW_BUILTIN(F_effect_create_depth) {
    const int32_t depth = Arg_GetInt32(args, 0);
    CRoom* room = Layer_GetTargetRoom();
    if (!room) return;
    CRoomLayer* layer = Layer_FindByDepth(room, depth, true);
    if (!layer) layer = Layer_CreateAtDepth(room, depth);
    LayerEffect(layer, args);
}

KW_BUILTIN(F_effect_create_layer) {
    CRoomLayer* layer = LayerArg("effect_create_layer", args, 0);
    if (!layer) {
        RaiseRuntimeError("Specified layer does not exist");
        return;
    }
    LayerEffect(layer, args);
}

struct Row {
    const char* name;
    BuiltinFunction function;
    int32_t argc;
};

} // namespace

// Struct forms of assets and systems (their own unit).
void F_particle_add(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_particle_get_info(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_part_system_get_info(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

void Particle_RegisterFunctions() {
    static const Row kRows[] = {
        {"part_system_create", F_part_system_create, -1},
        {"part_system_create_layer", F_part_system_create_layer, -1},
        {"part_system_destroy", F_part_system_destroy, 1},
        {"part_system_exists", F_part_system_exists, 1},
        {"part_system_clear", F_part_system_clear, 1},
        {"part_system_draw_order", F_part_system_draw_order, 2},
        {"part_system_depth", F_part_system_depth, 2},
        {"part_system_color", F_part_system_color, 3},
        {"part_system_colour", F_part_system_color, 3},
        {"part_system_position", F_part_system_position, 3},
        {"part_system_angle", F_part_system_angle, 2},
        {"part_system_automatic_update", F_part_system_automatic_update, 2},
        {"part_system_automatic_draw", F_part_system_automatic_draw, 2},
        {"part_system_global_space", F_part_system_global_space, 2},
        {"part_system_update", F_part_system_update, 1},
        {"part_system_drawit", F_part_system_drawit, 1},
        {"part_system_get_layer", F_part_system_get_layer, 1},
        {"part_system_layer", F_part_system_layer, 2},
        {"part_system_get_info", F_part_system_get_info, 1},
        {"part_particles_create", F_part_particles_create, 5},
        {"part_particles_create_color", F_part_particles_create_color, 6},
        {"part_particles_create_colour", F_part_particles_create_color, 6},
        {"part_particles_burst", F_part_particles_burst, 4},
        {"part_particles_clear", F_part_particles_clear, 1},
        {"part_particles_count", F_part_particles_count, 1},
        {"part_emitter_create", F_part_emitter_create, 1},
        {"part_emitter_destroy", F_part_emitter_destroy, 2},
        {"part_emitter_destroy_all", F_part_emitter_destroy_all, 1},
        {"part_emitter_clear", F_part_emitter_clear, 2},
        {"part_emitter_exists", F_part_emitter_exists, 2},
        {"part_emitter_enable", F_part_emitter_enable, 3},
        {"part_emitter_relative", F_part_emitter_relative, 3},
        {"part_emitter_region", F_part_emitter_region, 8},
        {"part_emitter_burst", F_part_emitter_burst, 4},
        {"part_emitter_stream", F_part_emitter_stream, 4},
        {"part_emitter_delay", F_part_emitter_delay, 5},
        {"part_emitter_interval", F_part_emitter_interval, 5},
        {"part_type_create", F_part_type_create, 0},
        {"part_type_destroy", F_part_type_destroy, 1},
        {"part_type_exists", F_part_type_exists, 1},
        {"part_type_clear", F_part_type_clear, 1},
        {"part_type_shape", F_part_type_shape, 2},
        {"part_type_sprite", F_part_type_sprite, 5},
        {"part_type_subimage", F_part_type_subimage, 2},
        {"part_type_size", F_part_type_size, 5},
        {"part_type_size_x", F_part_type_size_x, 5},
        {"part_type_size_y", F_part_type_size_y, 5},
        {"part_type_scale", F_part_type_scale, 3},
        {"part_type_life", F_part_type_life, 3},
        {"part_type_step", F_part_type_step, 3},
        {"part_type_death", F_part_type_death, 3},
        {"part_type_speed", F_part_type_speed, 5},
        {"part_type_direction", F_part_type_direction, 5},
        {"part_type_orientation", F_part_type_orientation, 6},
        {"part_type_gravity", F_part_type_gravity, 3},
        {"part_type_color1", F_part_type_color1, 2},
        {"part_type_colour1", F_part_type_color1, 2},
        {"part_type_color2", F_part_type_color2, 3},
        {"part_type_colour2", F_part_type_color2, 3},
        {"part_type_color3", F_part_type_color3, 4},
        {"part_type_colour3", F_part_type_color3, 4},
        {"part_type_color_mix", F_part_type_color_mix, 3},
        {"part_type_colour_mix", F_part_type_color_mix, 3},
        {"part_type_color_rgb", F_part_type_color_rgb, 7},
        {"part_type_colour_rgb", F_part_type_color_rgb, 7},
        {"part_type_color_hsv", F_part_type_color_hsv, 7},
        {"part_type_colour_hsv", F_part_type_color_hsv, 7},
        {"part_type_alpha1", F_part_type_alpha1, 2},
        {"part_type_alpha2", F_part_type_alpha2, 3},
        {"part_type_alpha3", F_part_type_alpha3, 4},
        {"part_type_blend", F_part_type_blend, 2},
        {"particle_add", F_particle_add, 1},
        {"particle_delete", F_particle_delete, 1},
        {"particle_exists", F_particle_exists, 1},
        {"particle_get_info", F_particle_get_info, 1},
        {"effect_clear", F_effect_clear, 0},
        {"effect_create_above", F_effect_create_above, 5},
        {"effect_create_below", F_effect_create_below, 5},
        {"effect_create_depth", F_effect_create_depth, 6},
        {"effect_create_layer", F_effect_create_layer, 6},
    };
    static_assert(sizeof kRows / sizeof kRows[0] == 80, "the particle group registers 80 built-ins");
    for (const Row& r : kRows) Function_Add(r.name, r.function, r.argc, false);
}

void InitFunctions_Particle() {
    // A pre-scan that runs again in the same process finds the names registered already.
    int32_t id = -1;
    if (Function_Find("part_system_create", &id) && id >= 0 && id < g_BuiltinFunctionCount) return;
    Particle_RegisterFunctions();
}
