// The sampler-state built-ins (all eight stages at once, or one stage with the _ext forms) and
// the state snapshots: gpu_get_state copies the render and sampler states into a new ds_map,
// gpu_set_state applies such a map back.
#include <cstdio>
#include <cstring>

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Code/Code_String.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Function/Function_Graphics3D_Internal.h"
#include "Files/Graphics_API/DirectX11/RenderStateManagerM.h"
#include "Files/Support/Support_Data_Structures.h"

namespace gfx3dfn {
namespace {

// ---- Setters ------------------------------------------------------------------------------------

enum class Value {
    Filter,  // linear (bool): 1, else 0
    Repeat,  // repeat (bool): 0 wrap, else 1 clamp
    Int,     // int32 as given
    Float,   // the bits of a float
    Aniso,   // int32 in 1..16, else a console message and nothing set
};

struct SamplerSetter {
    int32_t first, second;  // the states written; second -1 for one state
    Value value;
    const char* wrongCount;
};

uint32_t ReadValue(Value kind, const RValue* args, int32_t i) {
    switch (kind) {
    case Value::Filter: return Arg_GetBool(args, i) ? 1 : 0;
    case Value::Repeat: return Arg_GetBool(args, i) ? 0 : 1;
    case Value::Float: return FloatBits(Arg_GetFloat(args, i));
    default: return uint32_t(Arg_GetInt32(args, i));
    }
}

// Stage -1 writes every stage; a stage outside 0..7 writes nothing.
template <const SamplerSetter& S, bool PerStage>
void SetSampler(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_AssignReal(&result, -1.0);
    if (argc != (PerStage ? 2 : 1)) {
        RaiseRuntimeError("%s", S.wrongCount);
        return;
    }
    int32_t at = PerStage ? 1 : 0;
    uint32_t value = ReadValue(S.value, args, at);
    if (S.value == Value::Aniso && (int32_t(value) < 1 || int32_t(value) > 16)) {
        g_DebugConsole.Output("gpu_set_tex_max_aniso() - value must be between 1 and 16\n");
        return;
    }
    int32_t first = 0, last = kSamplerStages - 1;
    if (PerStage) {
        first = last = Arg_GetInt32(args, 0);
        if (first < 0 || first >= kSamplerStages) return;
    }
    for (int32_t stage = first; stage <= last; ++stage) {
        g_RenderStateManager.SetSamplerState(stage, S.first, value);
        if (S.second >= 0) g_RenderStateManager.SetSamplerState(stage, S.second, value);
    }
}

constexpr SamplerSetter kFilter = {SS_MAGFILTER, SS_MINFILTER, Value::Filter,
    "gpu_set_texfilter() - should be passed a single parameter"};
constexpr SamplerSetter kFilterExt = {SS_MAGFILTER, SS_MINFILTER, Value::Filter,
    "gpu_set_texfilter_ext() - incorrect number of parameters, should be (stage,linear)"};
constexpr SamplerSetter kRepeat = {SS_ADDRESSU, SS_ADDRESSV, Value::Repeat,
    "gpu_set_texrepeat() - should be passed a single parameter"};
constexpr SamplerSetter kRepeatExt = {SS_ADDRESSU, SS_ADDRESSV, Value::Repeat,
    "gpu_set_texrepeat_ext() - incorrect number of parameters, should be (stage,repeat)"};
constexpr SamplerSetter kMipFilter = {SS_MIPFILTER, -1, Value::Int, "gpu_set_texmipfilter() - should be passed a single parameter"};
constexpr SamplerSetter kMipFilterExt = {SS_MIPFILTER, -1, Value::Int,
    "gpu_set_texmipfilter_ext() - incorrect number of parameters, should be (stage,filter)"};
constexpr SamplerSetter kMipBias = {SS_MIPBIAS, -1, Value::Float, "gpu_set_texmipbias() - should be passed a single parameter"};
constexpr SamplerSetter kMipBiasExt = {SS_MIPBIAS, -1, Value::Float,
    "gpu_set_texmipbias_ext() - incorrect number of parameters, should be (stage,bias)"};
constexpr SamplerSetter kMinMip = {SS_MINMIP, -1, Value::Float, "gpu_set_texminmip() - should be passed a single parameter"};
constexpr SamplerSetter kMinMipExt = {SS_MINMIP, -1, Value::Float,
    "gpu_set_texminmip_ext() - incorrect number of parameters, should be (stage,minmip)"};
constexpr SamplerSetter kMaxMip = {SS_MAXMIP, -1, Value::Float, "gpu_set_texmaxmip() - should be passed a single parameter"};
constexpr SamplerSetter kMaxMipExt = {SS_MAXMIP, -1, Value::Float,
    "gpu_set_texmaxmip_ext() - incorrect number of parameters, should be (stage,maxmip)"};
constexpr SamplerSetter kMaxAniso = {SS_MAXANISOTROPY, -1, Value::Aniso,
    "gpu_set_texmaxaniso() - should be passed a single parameter"};
constexpr SamplerSetter kMaxAnisoExt = {SS_MAXANISOTROPY, -1, Value::Aniso,
    "gpu_set_texmaxaniso_ext() - incorrect number of parameters, should be (stage,maxaniso)"};
constexpr SamplerSetter kMipEnable = {SS_MIPENABLE, -1, Value::Int, "gpu_set_texmipenable() - should be passed a single parameter"};
constexpr SamplerSetter kMipEnableExt = {SS_MIPENABLE, -1, Value::Int,
    "gpu_set_texmipenable_ext() - incorrect number of parameters, should be (stage,mipenable)"};

// ---- Getters ------------------------------------------------------------------------------------

enum class Answer {
    IsOne,   // bool: the state equals 1 (preset false)
    IsZero,  // bool: the state equals 0 (preset false)
    Number,  // the state as an unsigned number (preset -1)
    Float,   // the state read as a float (preset -1)
};

struct SamplerGetter {
    int32_t state;
    Answer answer;
    const char* wrongCount;
};

// Stage 0 without an argument; the _ext forms take exactly the stage and answer the preset for
// one outside 0..7.
template <const SamplerGetter& G, bool PerStage>
void GetSampler(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    bool isBool = G.answer == Answer::IsOne || G.answer == Answer::IsZero;
    if (isBool) RValue_AssignBool(&result, false);
    else RValue_AssignReal(&result, -1.0);
    if (argc != (PerStage ? 1 : 0)) {
        RaiseRuntimeError("%s", G.wrongCount);
        return;
    }
    int32_t stage = PerStage ? Arg_GetInt32(args, 0) : 0;
    if (stage < 0 || stage >= kSamplerStages) return;
    uint32_t v = g_RenderStateManager.GetSamplerState(stage, G.state);
    switch (G.answer) {
    case Answer::IsOne: RValue_AssignBool(&result, v == 1); break;
    case Answer::IsZero: RValue_AssignBool(&result, v == 0); break;
    case Answer::Number: RValue_AssignReal(&result, double(v)); break;
    case Answer::Float: RValue_AssignReal(&result, double(BitsFloat(v))); break;
    }
}

constexpr SamplerGetter kGetFilter = {SS_MAGFILTER, Answer::IsOne, "gpu_get_texfilter() - shouldn't take any arguments"};
constexpr SamplerGetter kGetFilterExt = {SS_MAGFILTER, Answer::IsOne,
    "gpu_get_texfilter_ext() - wrong number of arguments - should take stage index"};
constexpr SamplerGetter kGetRepeat = {SS_ADDRESSU, Answer::IsZero, "gpu_get_texrepeat() - shouldn't take any arguments"};
constexpr SamplerGetter kGetRepeatExt = {SS_ADDRESSU, Answer::IsZero,
    "gpu_get_texrepeat_ext() - wrong number of arguments - should take stage index"};
constexpr SamplerGetter kGetMipFilter = {SS_MIPFILTER, Answer::Number, "gpu_get_texmipfilter() - shouldn't take any arguments"};
constexpr SamplerGetter kGetMipFilterExt = {SS_MIPFILTER, Answer::Number,
    "gpu_get_texmipfilter_ext() - incorrect number of parameters, should take stage index"};
constexpr SamplerGetter kGetMipBias = {SS_MIPBIAS, Answer::Float, "gpu_get_texmipbias() - shouldn't take any parameters"};
constexpr SamplerGetter kGetMipBiasExt = {SS_MIPBIAS, Answer::Float,
    "gpu_get_texmipbias_ext() - incorrect number of parameters, should take stage index"};
constexpr SamplerGetter kGetMinMip = {SS_MINMIP, Answer::Float, "gpu_get_texminmip() - shouldn't take any parameters"};
constexpr SamplerGetter kGetMinMipExt = {SS_MINMIP, Answer::Float,
    "gpu_get_texminmip_ext() - incorrect number of parameters, should take stage index"};
constexpr SamplerGetter kGetMaxMip = {SS_MAXMIP, Answer::Float, "gpu_get_texmaxmip() - shouldn't take any parameters"};
constexpr SamplerGetter kGetMaxMipExt = {SS_MAXMIP, Answer::Float, "gpu_get_texmaxmip_ext() - should take stage index"};
constexpr SamplerGetter kGetMaxAniso = {SS_MAXANISOTROPY, Answer::Number, "gpu_get_texmaxaniso() - shouldn't take any parameters"};
constexpr SamplerGetter kGetMaxAnisoExt = {SS_MAXANISOTROPY, Answer::Number, "gpu_get_texmaxaniso_ext() - should take stage index"};
constexpr SamplerGetter kGetMipEnable = {SS_MIPENABLE, Answer::Number, "gpu_get_texmipenable() - shouldn't take any parameters"};
constexpr SamplerGetter kGetMipEnableExt = {SS_MIPENABLE, Answer::Number, "gpu_get_texmipenable_ext() - should take stage index"};

// ---- Snapshots ----------------------------------------------------------------------------------

struct GpuStateKey {
    const char* key;
    int32_t state;
    bool isFloat;
};

// Lighting (21) and the blend operations (36, 37) are not part of a snapshot.
constexpr GpuStateKey kRenderStateKeys[] = {
    {"blendenable", RS_ALPHABLENDENABLE, false}, {"ztestenable", RS_ZENABLE, false},
    {"zfunc", RS_ZFUNC, false},                  {"zwriteenable", RS_ZWRITEENABLE, false},
    {"fogenable", RS_FOGENABLE, false},          {"fogcolor", RS_FOGCOLOR, false},
    {"fogstart", RS_FOGSTART, true},             {"fogend", RS_FOGEND, true},
    {"cullmode", RS_CULLMODE, false},            {"srcblend", RS_SRCBLEND, false},
    {"destblend", RS_DESTBLEND, false},          {"srcblendalpha", RS_SRCBLENDALPHA, false},
    {"destblendalpha", RS_DESTBLENDALPHA, false}, {"sepalphaenable", RS_SEPARATEALPHABLENDENABLE, false},
    {"colorwriteenable", RS_COLORWRITEENABLE, false}, {"alphatestenable", RS_ALPHATESTENABLE, false},
    {"alphatestref", RS_ALPHAREF, false},        {"alphatestfunc", RS_ALPHAFUNC, false},
    {"stencilenable", RS_STENCILENABLE, false},  {"stencilfunc", RS_STENCILFUNC, false},
    {"stencilref", RS_STENCILREF, false},        {"stencilreadmask", RS_STENCILMASK, false},
    {"stencilwritemask", RS_STENCILWRITEMASK, false}, {"stencilfail", RS_STENCILFAIL, false},
    {"stencilzfail", RS_STENCILZFAIL, false},    {"stencilpass", RS_STENCILPASS, false},
};

constexpr GpuStateKey kSamplerKeys[] = {
    {"magfilter", SS_MAGFILTER, false}, {"minfilter", SS_MINFILTER, false}, {"mipfilter", SS_MIPFILTER, false},
    {"addressu", SS_ADDRESSU, false},   {"addressv", SS_ADDRESSV, false},   {"mipmip", SS_MINMIP, true},
    {"maxmip", SS_MAXMIP, true},        {"mipbias", SS_MIPBIAS, true},      {"maxaniso", SS_MAXANISOTROPY, false},
    {"mipenable", SS_MIPENABLE, false},
};

double SnapshotValue(uint32_t state, bool isFloat) { return isFloat ? double(BitsFloat(state)) : double(state); }

uint32_t MapValue(const RValue* value, bool isFloat) {
    return isFloat ? FloatBits(Arg_GetFloat(value, 0)) : uint32_t(Arg_GetInt32(value, 0));
}

// The decimal number at the start of the text, 0 when none; one past the stages when larger.
int32_t LeadingStage(const char* text) {
    int32_t stage = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        stage = stage * 10 + (*text - '0');
        if (stage >= kSamplerStages) return kSamplerStages;
    }
    return stage;
}

void ApplyEntry(const MapEntry& entry) {
    if (RValue_Kind(&entry.key) != VALUE_STRING) return;
    const char* key = RValue_StringOrEmpty(&entry.key);
    for (const GpuStateKey& k : kRenderStateKeys) {
        if (std::strcmp(key, k.key) == 0) {
            SetState(k.state, MapValue(&entry.value, k.isFloat));
            return;
        }
    }
    for (const GpuStateKey& k : kSamplerKeys) {
        size_t length = std::strlen(k.key);
        if (std::strncmp(key, k.key, length) != 0) continue;
        // Stages outside 0..7 are ignored by the manager.
        g_RenderStateManager.SetSamplerState(LeadingStage(key + length), k.state, MapValue(&entry.value, k.isFloat));
        return;
    }
}

void F_gpu_get_state(RValue& result, CInstance*, CInstance*, int, RValue*) {
    RValue_AssignReal(&result, -1.0);
    DsMutexLock lock;
    int32_t index = BuildDsMap(0);
    CDS_Map* map = GetDsMap(index);
    if (!map) return;
    for (const GpuStateKey& k : kRenderStateKeys) map->AddEntry(k.key, SnapshotValue(State(k.state), k.isFloat), nullptr);
    for (const GpuStateKey& k : kSamplerKeys) {
        for (int32_t stage = 0; stage < kSamplerStages; ++stage) {
            char key[32];
            std::snprintf(key, sizeof key, "%s%d", k.key, stage);
            map->AddEntry(key, SnapshotValue(g_RenderStateManager.GetSamplerState(stage, k.state), k.isFloat), nullptr);
        }
    }
    RValue_AssignReal(&result, double(index));
}

// Entries in the map's own order; each one that names a state sets it.
void F_gpu_set_state(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_AssignReal(&result, -1.0);
    if (argc != 1) {
        RaiseRuntimeError("gpu_set_state() - wrong number of arguments - should take ds_map");
        return;
    }
    const RValue* handle = &args[0];
    bool isRef = RValue_Kind(handle) == VALUE_REF && Ref_Tag(handle->v64) == DS_TAG_MAP;
    int32_t index = isRef ? int32_t(uint32_t(handle->v64)) : Arg_GetInt32(args, 0);
    DsMutexLock lock;
    CDS_Map* map = GetDsMap(index);
    if (!map) {
        RaiseRuntimeError("gpu_set_state() - ds_map index is invalid");
        return;
    }
    for (MapEntry* e = map->FindFirst(); e; e = map->FindNext(&e->key)) ApplyEntry(*e);
}

const Row kSetterRows[] = {
    {"gpu_set_texfilter", SetSampler<kFilter, false>, 1},
    {"gpu_set_texfilter_ext", SetSampler<kFilterExt, true>, 2},
    {"gpu_set_texrepeat", SetSampler<kRepeat, false>, 1},
    {"gpu_set_texrepeat_ext", SetSampler<kRepeatExt, true>, 2},
    {"gpu_set_tex_filter", SetSampler<kFilter, false>, 1},
    {"gpu_set_tex_filter_ext", SetSampler<kFilterExt, true>, 2},
    {"gpu_set_tex_repeat", SetSampler<kRepeat, false>, 1},
    {"gpu_set_tex_repeat_ext", SetSampler<kRepeatExt, true>, 2},
    {"gpu_set_tex_mip_filter", SetSampler<kMipFilter, false>, 1},
    {"gpu_set_tex_mip_filter_ext", SetSampler<kMipFilterExt, true>, 2},
    {"gpu_set_tex_mip_bias", SetSampler<kMipBias, false>, 1},
    {"gpu_set_tex_mip_bias_ext", SetSampler<kMipBiasExt, true>, 2},
    {"gpu_set_tex_min_mip", SetSampler<kMinMip, false>, 1},
    {"gpu_set_tex_min_mip_ext", SetSampler<kMinMipExt, true>, 2},
    {"gpu_set_tex_max_mip", SetSampler<kMaxMip, false>, 1},
    {"gpu_set_tex_max_mip_ext", SetSampler<kMaxMipExt, true>, 2},
    {"gpu_set_tex_max_aniso", SetSampler<kMaxAniso, false>, 1},
    {"gpu_set_tex_max_aniso_ext", SetSampler<kMaxAnisoExt, true>, 2},
    {"gpu_set_tex_mip_enable", SetSampler<kMipEnable, false>, 1},
    {"gpu_set_tex_mip_enable_ext", SetSampler<kMipEnableExt, true>, 2},
};

const Row kGetterRows[] = {
    {"gpu_get_texfilter", GetSampler<kGetFilter, false>, 0},
    {"gpu_get_texfilter_ext", GetSampler<kGetFilterExt, true>, 1},
    {"gpu_get_texrepeat", GetSampler<kGetRepeat, false>, 0},
    {"gpu_get_texrepeat_ext", GetSampler<kGetRepeatExt, true>, 1},
    {"gpu_get_tex_filter", GetSampler<kGetFilter, false>, 0},
    {"gpu_get_tex_filter_ext", GetSampler<kGetFilterExt, true>, 1},
    {"gpu_get_tex_repeat", GetSampler<kGetRepeat, false>, 0},
    {"gpu_get_tex_repeat_ext", GetSampler<kGetRepeatExt, true>, 1},
    {"gpu_get_tex_mip_filter", GetSampler<kGetMipFilter, false>, 0},
    {"gpu_get_tex_mip_filter_ext", GetSampler<kGetMipFilterExt, true>, 1},
    {"gpu_get_tex_mip_bias", GetSampler<kGetMipBias, false>, 0},
    {"gpu_get_tex_mip_bias_ext", GetSampler<kGetMipBiasExt, true>, 1},
    {"gpu_get_tex_min_mip", GetSampler<kGetMinMip, false>, 0},
    {"gpu_get_tex_min_mip_ext", GetSampler<kGetMinMipExt, true>, 1},
    {"gpu_get_tex_max_mip", GetSampler<kGetMaxMip, false>, 0},
    {"gpu_get_tex_max_mip_ext", GetSampler<kGetMaxMipExt, true>, 1},
    {"gpu_get_tex_max_aniso", GetSampler<kGetMaxAniso, false>, 0},
    {"gpu_get_tex_max_aniso_ext", GetSampler<kGetMaxAnisoExt, true>, 1},
    {"gpu_get_tex_mip_enable", GetSampler<kGetMipEnable, false>, 0},
    {"gpu_get_tex_mip_enable_ext", GetSampler<kGetMipEnableExt, true>, 1},
};

const Row kSnapshotRows[] = {
    {"gpu_get_state", F_gpu_get_state, 0},
    {"gpu_set_state", F_gpu_set_state, 1},
};

}  // namespace

RowList SamplerSetterRows() { return Rows(kSetterRows); }
RowList SamplerGetterRows() { return Rows(kGetterRows); }
RowList SnapshotRows() { return Rows(kSnapshotRows); }

}  // namespace gfx3dfn
