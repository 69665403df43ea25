// The render-state built-ins: thin translations between script values and the render states of
// the render-state manager (which reach the pipeline at the next flush), the depth of 2-D
// drawing, sprite culling, the scissor rectangle, the GPU state stack and the two flushes.
#include <cstring>

#include "Files/Base/GC_Main.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_Result.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Function/Function_Graphics3D_Internal.h"
#include "Files/Graphics_API/DirectX11/Graphics_TargetsM.h"
#include "Files/Graphics_API/DirectX11/RenderStateManagerM.h"
#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"
#include "Files/Graphics_API/Graphics_Depth.h"
#include "Files/Networking/Network_Main.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Sprite/Sprite_Class.h"

namespace gfx3dfn {

uint32_t State(int32_t index) { return g_RenderStateManager.GetRenderState(index); }
void SetState(int32_t index, uint32_t value) { g_RenderStateManager.SetRenderState(index, value); }

uint32_t FloatBits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

float BitsFloat(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

bool NoArgs(int argc, const char* name) {
    if (argc == 0) return true;
    RaiseRuntimeError("%s() - shouldn't take any arguments", name);
    return false;
}

namespace {

#define STATE_BUILTIN(name) void F_##name(RValue& result, CInstance*, CInstance*, int argc, RValue* args)

constexpr int32_t kGraphicsEvents = 4;  // the debugger's graphics event category

// ---- Setters of one render state ----------------------------------------------------------------

enum class Read { Bool, Int32 };
enum class Check { None, CmpFunc, StencilOp };

struct StateSetter {
    int32_t state;
    Read read;
    Check check;
    const char* wrongCount;
};

// One argument into one state; the result is -1 whatever happens.
template <const StateSetter& S>
void SetOne(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_AssignReal(&result, -1.0);
    if (argc != 1) {
        RaiseRuntimeError("%s", S.wrongCount);
        return;
    }
    uint32_t value = S.read == Read::Bool ? uint32_t(Arg_GetBool(args, 0)) : uint32_t(Arg_GetInt32(args, 0));
    if (S.check != Check::None && (value < 1 || value > 8)) {
        RaiseRuntimeError(S.check == Check::CmpFunc ? "Invalid argument cmp_func - should be one of the cmpfunc_* constants"
                                                    : "Invalid argument stencil_op - should be one of the stencilop_* constants");
        return;
    }
    SetState(S.state, value);
}

constexpr StateSetter kAlphaTestEnable = {RS_ALPHATESTENABLE, Read::Bool, Check::None,
    "gpu_set_alphatestenable() - wrong number of parameters (takes a single true/false parameter)"};
constexpr StateSetter kAlphaTestRef = {RS_ALPHAREF, Read::Int32, Check::None,
    "gpu_set_alphatestref() - wrong number of parameters (takes a single alpha value (0-255) parameter)"};
constexpr StateSetter kBlendEnable = {RS_ALPHABLENDENABLE, Read::Int32, Check::None,
    "gpu_set_blendenable() - wrong number of parameters (takes a single true/false parameter)"};
constexpr StateSetter kCullMode = {RS_CULLMODE, Read::Int32, Check::None,
    "gpu_set_cullmode() - should be passed a single parameter"};
constexpr StateSetter kStencilEnable = {RS_STENCILENABLE, Read::Bool, Check::None,
    "gpu_set_stencil_enable() - should be passed a single parameter"};
constexpr StateSetter kStencilFunc = {RS_STENCILFUNC, Read::Int32, Check::CmpFunc,
    "gpu_set_stencil_func() - should be given a single parameter"};
constexpr StateSetter kStencilRef = {RS_STENCILREF, Read::Int32, Check::None,
    "gpu_set_stencil_ref() - should be given a single parameter"};
constexpr StateSetter kStencilReadMask = {RS_STENCILMASK, Read::Int32, Check::None,
    "gpu_set_stencil_read_mask() - should be given a single parameter"};
constexpr StateSetter kStencilWriteMask = {RS_STENCILWRITEMASK, Read::Int32, Check::None,
    "gpu_set_stencil_write_mask() - should be given a single parameter"};
constexpr StateSetter kStencilFail = {RS_STENCILFAIL, Read::Int32, Check::StencilOp,
    "gpu_set_stencil_fail() - should be passed a single parameter"};
constexpr StateSetter kStencilDepthFail = {RS_STENCILZFAIL, Read::Int32, Check::StencilOp,
    "gpu_set_stencil_depth_fail() - should be passed a single parameter"};
constexpr StateSetter kStencilPass = {RS_STENCILPASS, Read::Int32, Check::StencilOp,
    "gpu_set_stencil_pass() - should be passed a single parameter"};
constexpr StateSetter kZFunc = {RS_ZFUNC, Read::Int32, Check::None, "gpu_set_zfunc() - should be passed a single parameter"};
constexpr StateSetter kZTestEnable = {RS_ZENABLE, Read::Int32, Check::None,
    "gpu_set_ztestenable() - wrong number of parameters (takes a single true/false parameter)"};
constexpr StateSetter kZWriteEnable = {RS_ZWRITEENABLE, Read::Bool, Check::None,
    "gpu_set_zwriteenable() - wrong number of parameters (takes a single true/false parameter)"};

// ---- Getters of one render state ----------------------------------------------------------------

struct StateGetter {
    const char* name;
    int32_t state;
    bool asBool;  // the state compared with 0, else the state as an unsigned number
};

template <const StateGetter& G>
void GetOne(RValue& result, CInstance*, CInstance*, int argc, RValue*) {
    RValue_AssignReal(&result, 0.0);
    if (!NoArgs(argc, G.name)) return;
    if (G.asBool) RValue_AssignBool(&result, State(G.state) != 0);
    else RValue_AssignReal(&result, double(State(G.state)));
}

constexpr StateGetter kGetAlphaTestEnable = {"gpu_get_alphatestenable", RS_ALPHATESTENABLE, true};
constexpr StateGetter kGetAlphaTestRef = {"gpu_get_alphatestref", RS_ALPHAREF, false};
constexpr StateGetter kGetBlendEnable = {"gpu_get_blendenable", RS_ALPHABLENDENABLE, true};
constexpr StateGetter kGetBlendSrc = {"gpu_get_blendmode_src", RS_SRCBLEND, false};
constexpr StateGetter kGetBlendDest = {"gpu_get_blendmode_dest", RS_DESTBLEND, false};
constexpr StateGetter kGetBlendSrcAlpha = {"gpu_get_blendmode_srcalpha", RS_SRCBLENDALPHA, false};
constexpr StateGetter kGetBlendDestAlpha = {"gpu_get_blendmode_destalpha", RS_DESTBLENDALPHA, false};
constexpr StateGetter kGetCullMode = {"gpu_get_cullmode", RS_CULLMODE, false};
constexpr StateGetter kGetStencilEnable = {"gpu_get_stencil_enable", RS_STENCILENABLE, true};
constexpr StateGetter kGetStencilFunc = {"gpu_get_stencil_func", RS_STENCILFUNC, false};
constexpr StateGetter kGetStencilRef = {"gpu_get_stencil_ref", RS_STENCILREF, false};
constexpr StateGetter kGetStencilReadMask = {"gpu_get_stencil_read_mask", RS_STENCILMASK, false};
constexpr StateGetter kGetStencilWriteMask = {"gpu_get_stencil_write_mask", RS_STENCILWRITEMASK, false};
constexpr StateGetter kGetStencilFail = {"gpu_get_stencil_fail", RS_STENCILFAIL, false};
constexpr StateGetter kGetStencilDepthFail = {"gpu_get_stencil_depth_fail", RS_STENCILZFAIL, false};
constexpr StateGetter kGetStencilPass = {"gpu_get_stencil_pass", RS_STENCILPASS, false};
constexpr StateGetter kGetZFunc = {"gpu_get_zfunc", RS_ZFUNC, false};
constexpr StateGetter kGetZTestEnable = {"gpu_get_ztestenable", RS_ZENABLE, true};
constexpr StateGetter kGetZWriteEnable = {"gpu_get_zwriteenable", RS_ZWRITEENABLE, true};

void AnswerStates(RValue& result, const int32_t* states, int32_t n, uint32_t (*convert)(uint32_t)) {
    double values[4];
    for (int32_t i = 0; i < n; ++i) values[i] = double(convert(State(states[i])));
    Result_SetRealArray(&result, values, n);
}

uint32_t Unchanged(uint32_t v) { return v; }

// ---- Blending -----------------------------------------------------------------------------------

// Script equations 1 add, 2 maximum, 3 reverse subtract, 4 minimum, 5 subtract; the states hold
// 0 add, 1 reverse subtract, 2 subtract, 3 minimum, 4 maximum.
uint32_t EquationToState(int32_t equation) {
    switch (equation) {
    case 2: return 4;
    case 3: return 1;
    case 4: return 3;
    case 5: return 2;
    default: return 0;
    }
}

uint32_t StateToEquation(uint32_t state) {
    switch (state) {
    case 1: return 3;
    case 2: return 5;
    case 3: return 4;
    case 4: return 2;
    default: return 1;
    }
}

// The arguments of an array form: the `count` separate arguments, or the elements of a single
// array argument of exactly `count` values (at least `count` with atLeast); null after the error.
const RValue* FormArgs(int argc, const RValue* args, int32_t count, bool atLeast, const char* wrongCount,
                       const char* badArray) {
    if (argc == count) return args;
    if (argc != 1) {
        RaiseRuntimeError("%s", wrongCount);
        return nullptr;
    }
    const RValue* a = &args[0];
    bool ok = RValue_Kind(a) == VALUE_ARRAY && a->arr &&
              (atLeast ? a->arr->length >= count : a->arr->length == count);
    if (!ok) {
        RaiseRuntimeError("%s", badArray);
        return nullptr;
    }
    return a->arr->items;
}

void SetBlend(uint32_t src, uint32_t dest, uint32_t srcAlpha, uint32_t destAlpha, uint32_t separate) {
    SetState(RS_SRCBLEND, src);
    SetState(RS_DESTBLEND, dest);
    SetState(RS_SRCBLENDALPHA, srcAlpha);
    SetState(RS_DESTBLENDALPHA, destAlpha);
    SetState(RS_SEPARATEALPHABLENDENABLE, separate);
}

STATE_BUILTIN(gpu_set_blendmode) {
    RValue_AssignReal(&result, -1.0);
    if (argc != 1) {
        RaiseRuntimeError("gpu_set_blendmode() - should be passed a single parameter");
        return;
    }
    struct Mode {
        uint32_t src, dest, op;
    };
    static const Mode kModes[] = {{5, 6, 0}, {5, 2, 0}, {5, 4, 0}, {1, 4, 0}, {2, 2, 3}, {5, 2, 2}};
    int32_t mode = Arg_GetInt32(args, 0);
    const Mode& m = kModes[mode >= 0 && mode <= 5 ? mode : 0];
    SetBlend(m.src, m.dest, m.src, m.dest, 0);
    SetState(RS_BLENDOP, m.op);
    SetState(RS_BLENDOPALPHA, m.op);
}

STATE_BUILTIN(gpu_set_blendmode_ext) {
    RValue_AssignReal(&result, -1.0);
    const RValue* a = FormArgs(argc, args, 2, true, "gpu_set_blendmode_ext() - should be passed two parameters",
                               "gpu_set_blendmode_ext() - invalid array (must be 2 values)");
    if (!a) return;
    uint32_t src = uint32_t(Arg_GetInt32(a, 0)), dest = uint32_t(Arg_GetInt32(a, 1));
    SetBlend(src, dest, src, dest, 0);
}

STATE_BUILTIN(gpu_set_blendmode_ext_sepalpha) {
    RValue_AssignReal(&result, -1.0);
    const RValue* a = FormArgs(argc, args, 4, false, "gpu_set_blendmode_ext_sepalpha() - should be passed four parameters",
                               "gpu_set_blendmode_ext_sepalpha() - invalid array (must be 4 values)");
    if (!a) return;
    uint32_t v[4];
    for (int32_t i = 0; i < 4; ++i) v[i] = uint32_t(Arg_GetInt32(a, i));
    SetBlend(v[0], v[1], v[2], v[3], 1);
}

STATE_BUILTIN(gpu_set_blendequation) {
    RValue_AssignReal(&result, -1.0);
    if (argc != 1) {
        RaiseRuntimeError("gpu_set_blendequation() - should be passed a single parameter");
        return;
    }
    uint32_t op = EquationToState(Arg_GetInt32(args, 0));
    SetState(RS_BLENDOP, op);
    SetState(RS_BLENDOPALPHA, op);
    SetState(RS_SEPARATEALPHABLENDENABLE, 0);
}

STATE_BUILTIN(gpu_set_blendequation_sepalpha) {
    RValue_AssignReal(&result, -1.0);
    if (argc != 2) {
        RaiseRuntimeError("gpu_set_blendequation() - should be passed two parameters");
        return;
    }
    uint32_t op = EquationToState(Arg_GetInt32(args, 0)), alphaOp = EquationToState(Arg_GetInt32(args, 1));
    SetState(RS_BLENDOP, op);
    SetState(RS_BLENDOPALPHA, alphaOp);
    SetState(RS_SEPARATEALPHABLENDENABLE, 1);
}

STATE_BUILTIN(gpu_set_colourwriteenable) {
    RValue_AssignReal(&result, -1.0);
    const RValue* a = FormArgs(argc, args, 4, false, "gpu_set_colourwriteenable() - should be passed four parameters",
                               "gpu_set_colourwriteenable() - invalid array (must be 4 values)");
    if (!a) return;
    uint32_t mask = 0;
    for (int32_t i = 0; i < 4; ++i) mask |= uint32_t(Arg_GetInt32(a, i) != 0) << i;
    SetState(RS_COLORWRITEENABLE, mask);
}

STATE_BUILTIN(gpu_get_blendmode) {
    RValue_AssignReal(&result, -1.0);
    if (!NoArgs(argc, "gpu_get_blendmode")) return;
    (void)args;
    uint32_t src = State(RS_SRCBLEND), dest = State(RS_DESTBLEND);
    if (src != State(RS_SRCBLENDALPHA) || dest != State(RS_DESTBLENDALPHA)) return;
    static const uint32_t kPairs[][2] = {{5, 6}, {5, 2}, {5, 4}, {1, 4}};
    for (int32_t mode = 0; mode < 4; ++mode)
        if (kPairs[mode][0] == src && kPairs[mode][1] == dest) RValue_AssignReal(&result, double(mode));
}

STATE_BUILTIN(gpu_get_blendmode_ext) {
    RValue_AssignReal(&result, 0.0);
    if (!NoArgs(argc, "gpu_get_blendmode_ext")) return;
    (void)args;
    static const int32_t kStates[] = {RS_SRCBLEND, RS_DESTBLEND};
    AnswerStates(result, kStates, 2, Unchanged);
}

STATE_BUILTIN(gpu_get_blendmode_ext_sepalpha) {
    RValue_AssignReal(&result, 0.0);
    if (!NoArgs(argc, "gpu_get_blendmode_ext_sepalpha")) return;
    (void)args;
    static const int32_t kStates[] = {RS_SRCBLEND, RS_DESTBLEND, RS_SRCBLENDALPHA, RS_DESTBLENDALPHA};
    AnswerStates(result, kStates, 4, Unchanged);
}

STATE_BUILTIN(gpu_get_blendequation) {
    RValue_AssignReal(&result, 0.0);
    if (!NoArgs(argc, "gpu_get_blendequation")) return;
    (void)args;
    RValue_AssignReal(&result, double(StateToEquation(State(RS_BLENDOP))));
}

STATE_BUILTIN(gpu_get_blendequation_sepalpha) {
    RValue_AssignReal(&result, 0.0);
    if (!NoArgs(argc, "gpu_get_blendequation_sepalpha")) return;
    (void)args;
    static const int32_t kStates[] = {RS_BLENDOP, RS_BLENDOPALPHA};
    AnswerStates(result, kStates, 2, StateToEquation);
}

STATE_BUILTIN(gpu_get_colourwriteenable) {
    RValue_AssignReal(&result, 0.0);
    if (!NoArgs(argc, "gpu_get_colorwriteenable_r")) return;
    (void)args;
    uint32_t mask = State(RS_COLORWRITEENABLE);
    double bits[4];
    for (int32_t i = 0; i < 4; ++i) bits[i] = double((mask >> i) & 1);
    Result_SetRealArray(&result, bits, 4);
}

// ---- Depth, fog, sprite culling -----------------------------------------------------------------

STATE_BUILTIN(gpu_set_depth) {
    RValue_AssignReal(&result, -1.0);
    if (argc != 1) {
        RaiseRuntimeError("gpu_set_depth() - wrong number of parameters (takes a single numeric parameter)");
        return;
    }
    g_GR_Depth = float(Arg_GetReal(args, 0));
}

STATE_BUILTIN(gpu_get_depth) {
    RValue_AssignReal(&result, 0.0);
    if (!NoArgs(argc, "gpu_get_depth")) return;
    (void)args;
    RValue_AssignReal(&result, double(g_GR_Depth));
}

// Colour, start and end change only while fog is being switched on.
STATE_BUILTIN(gpu_set_fog) {
    RValue_AssignReal(&result, -1.0);
    const RValue* a = FormArgs(argc, args, 4, false,
                               "gpu_set_fog() - wrong number of parameters (parameters are (enable, color, start, end))",
                               "gpu_set_fog() - invalid array (must be 4 values)");
    if (!a) return;
    uint32_t enable = uint32_t(Arg_GetInt32(a, 0));
    uint32_t colour = uint32_t(Arg_GetInt32(a, 1));
    float start = Arg_GetFloat(a, 2), end = Arg_GetFloat(a, 3);
    SetState(RS_FOGENABLE, enable);
    if (enable == 0) return;
    SetState(RS_FOGCOLOR, 0xFF000000u | (colour & 0xFFFFFFu));
    SetState(RS_FOGSTART, FloatBits(start));
    SetState(RS_FOGEND, FloatBits(end));
}

// No argument check.
STATE_BUILTIN(gpu_get_fog) {
    (void)argc, (void)args;
    double values[4] = {State(RS_FOGENABLE) != 0 ? 1.0 : 0.0, double(State(RS_FOGCOLOR)),
                        double(BitsFloat(State(RS_FOGSTART))), double(BitsFloat(State(RS_FOGEND)))};
    Result_SetRealArray(&result, values, 4);
}

STATE_BUILTIN(gpu_set_sprite_cull) {
    RValue_AssignReal(&result, -1.0);
    if (argc != 1) {
        RaiseRuntimeError("gpu_set_sprite_cull() - should be given a single parameter");
        return;
    }
    g_SpriteCullOff = Arg_GetBool(args, 0) ? 0 : 1;
}

STATE_BUILTIN(gpu_get_sprite_cull) {
    RValue_AssignReal(&result, 0.0);
    if (!NoArgs(argc, "gpu_get_sprite_cull")) return;
    (void)args;
    RValue_AssignBool(&result, g_SpriteCullOff == 0);
}

// ---- Scissor ------------------------------------------------------------------------------------

// Four values or a struct with x, y, w and h; a struct missing one of them changes nothing.
// Anything else is refused before the batch is touched. The result stays undefined.
STATE_BUILTIN(gpu_set_scissor) {
    (void)result;
    bool isStruct = argc >= 1 && RValue_Kind(&args[0]) == VALUE_OBJECT && args[0].obj;
    if (!isStruct && !HasArgs(argc, 4, "gpu_set_scissor")) return;
    GR_Batch_Flush();
    if (!isStruct) {
        GR_SetScissor(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), Arg_GetInt32(args, 3));
        return;
    }
    static const char* const kMembers[] = {"x", "y", "w", "h"};
    int32_t v[4];
    for (int32_t i = 0; i < 4; ++i) {
        const RValue* member = VXObjectBase_FindNamedMember(args[0].obj, kMembers[i]);
        if (!member) return;
        v[i] = RValue_ToInt32(member);
    }
    GR_SetScissor(v[0], v[1], v[2], v[3]);
}

// No argument check.
STATE_BUILTIN(gpu_get_scissor) {
    (void)argc, (void)args;
    RValue_NewStruct(&result);
    InitStructObject(&result);
    VXObjectBase* out = result.obj;
    GCContainerScope scope(out);
    out->AddNamedInt("x", g_ScissorX, MEMBER_ATTRIBUTES_DATA);
    out->AddNamedInt("y", g_ScissorY, MEMBER_ATTRIBUTES_DATA);
    out->AddNamedInt("w", g_ScissorW, MEMBER_ATTRIBUTES_DATA);
    out->AddNamedInt("h", g_ScissorH, MEMBER_ATTRIBUTES_DATA);
}

// ---- State stack and flushes --------------------------------------------------------------------

STATE_BUILTIN(gpu_push_state) {
    (void)result, (void)argc, (void)args;
    g_RenderStateManager.SaveStates();
}

// Bound textures stay as they are.
STATE_BUILTIN(gpu_pop_state) {
    (void)result, (void)argc, (void)args;
    g_RenderStateManager.RestoreStates(false);
}

STATE_BUILTIN(draw_flush) {
    (void)argc, (void)args;
    GR_Batch_Flush();
    RValue_AssignReal(&result, 0.0);
}

// Drops the device objects of every texture that is not persistent; they are made again when
// next used.
STATE_BUILTIN(draw_texture_flush) {
    (void)argc, (void)args;
    GR_Batch_Flush();
    GR_FlushAllTextures(false);
    if (!g_NoDebug) Debug_AddEvent(kGraphicsEvents, "Flushed all textures");
    RValue_AssignReal(&result, 0.0);
}

const Row kFlushRows[] = {
    {"draw_texture_flush", F_draw_texture_flush, 0},
    {"draw_flush", F_draw_flush, 0},
};

const Row kSetterRows[] = {
    {"gpu_set_sprite_cull", F_gpu_set_sprite_cull, 1},
    {"gpu_set_stencil_enable", SetOne<kStencilEnable>, 1},
    {"gpu_set_stencil_func", SetOne<kStencilFunc>, 1},
    {"gpu_set_stencil_ref", SetOne<kStencilRef>, 1},
    {"gpu_set_stencil_read_mask", SetOne<kStencilReadMask>, 1},
    {"gpu_set_stencil_write_mask", SetOne<kStencilWriteMask>, 1},
    {"gpu_set_stencil_fail", SetOne<kStencilFail>, 1},
    {"gpu_set_stencil_depth_fail", SetOne<kStencilDepthFail>, 1},
    {"gpu_set_stencil_pass", SetOne<kStencilPass>, 1},
    {"gpu_set_blendenable", SetOne<kBlendEnable>, 1},
    {"gpu_set_depth", F_gpu_set_depth, 1},
    {"gpu_set_ztestenable", SetOne<kZTestEnable>, 1},
    {"gpu_set_zfunc", SetOne<kZFunc>, 1},
    {"gpu_set_zwriteenable", SetOne<kZWriteEnable>, 1},
    {"gpu_set_fog", F_gpu_set_fog, -1},
    {"gpu_set_cullmode", SetOne<kCullMode>, 1},
    {"gpu_set_blendmode", F_gpu_set_blendmode, 1},
    {"gpu_set_blendmode_ext", F_gpu_set_blendmode_ext, -1},
    {"gpu_set_blendmode_ext_sepalpha", F_gpu_set_blendmode_ext_sepalpha, -1},
    {"gpu_set_blendequation", F_gpu_set_blendequation, 1},
    {"gpu_set_blendequation_sepalpha", F_gpu_set_blendequation_sepalpha, 2},
    {"gpu_set_colorwriteenable", F_gpu_set_colourwriteenable, -1},
    {"gpu_set_colourwriteenable", F_gpu_set_colourwriteenable, -1},
    {"gpu_set_alphatestenable", SetOne<kAlphaTestEnable>, 1},
    {"gpu_set_alphatestref", SetOne<kAlphaTestRef>, 1},
};

const Row kGetterRows[] = {
    {"gpu_get_sprite_cull", F_gpu_get_sprite_cull, 0},
    {"gpu_get_stencil_enable", GetOne<kGetStencilEnable>, 0},
    {"gpu_get_stencil_func", GetOne<kGetStencilFunc>, 0},
    {"gpu_get_stencil_ref", GetOne<kGetStencilRef>, 0},
    {"gpu_get_stencil_read_mask", GetOne<kGetStencilReadMask>, 0},
    {"gpu_get_stencil_write_mask", GetOne<kGetStencilWriteMask>, 0},
    {"gpu_get_stencil_fail", GetOne<kGetStencilFail>, 0},
    {"gpu_get_stencil_depth_fail", GetOne<kGetStencilDepthFail>, 0},
    {"gpu_get_stencil_pass", GetOne<kGetStencilPass>, 0},
    {"gpu_get_blendenable", GetOne<kGetBlendEnable>, 0},
    {"gpu_get_depth", F_gpu_get_depth, 0},
    {"gpu_get_ztestenable", GetOne<kGetZTestEnable>, 0},
    {"gpu_get_zfunc", GetOne<kGetZFunc>, 0},
    {"gpu_get_zwriteenable", GetOne<kGetZWriteEnable>, 0},
    {"gpu_get_fog", F_gpu_get_fog, 0},
    {"gpu_get_cullmode", GetOne<kGetCullMode>, 0},
    {"gpu_get_blendmode", F_gpu_get_blendmode, 0},
    {"gpu_get_blendmode_ext", F_gpu_get_blendmode_ext, 0},
    {"gpu_get_blendmode_ext_sepalpha", F_gpu_get_blendmode_ext_sepalpha, 0},
    {"gpu_get_blendmode_src", GetOne<kGetBlendSrc>, 0},
    {"gpu_get_blendmode_dest", GetOne<kGetBlendDest>, 0},
    {"gpu_get_blendmode_srcalpha", GetOne<kGetBlendSrcAlpha>, 0},
    {"gpu_get_blendmode_destalpha", GetOne<kGetBlendDestAlpha>, 0},
    {"gpu_get_blendequation", F_gpu_get_blendequation, 0},
    {"gpu_get_blendequation_sepalpha", F_gpu_get_blendequation_sepalpha, 0},
    {"gpu_get_colorwriteenable", F_gpu_get_colourwriteenable, 0},
    {"gpu_get_colourwriteenable", F_gpu_get_colourwriteenable, 0},
    {"gpu_get_alphatestenable", GetOne<kGetAlphaTestEnable>, 0},
    {"gpu_get_alphatestref", GetOne<kGetAlphaTestRef>, 0},
};

const Row kStateStackRows[] = {
    {"gpu_push_state", F_gpu_push_state, 0},
    {"gpu_pop_state", F_gpu_pop_state, 0},
};

const Row kScissorRows[] = {
    {"gpu_set_scissor", F_gpu_set_scissor, -1},
    {"gpu_get_scissor", F_gpu_get_scissor, 0},
};

}  // namespace

RowList FlushRows() { return Rows(kFlushRows); }
RowList RenderStateSetterRows() { return Rows(kSetterRows); }
RowList RenderStateGetterRows() { return Rows(kGetterRows); }
RowList StateStackRows() { return Rows(kStateStackRows); }
RowList ScissorRows() { return Rows(kScissorRows); }

}  // namespace gfx3dfn
