// The render-state built-ins' values and messages: blend modes and equations, the array forms,
// fog, stencil checks, depth, sprite culling, scissor, the state stack and the getters.
#include <string>

#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Object.h"
#include "Files/Graphics_API/DirectX11/Graphics_TargetsM.h"
#include "Files/Graphics_API/DirectX11/RenderStateManagerM.h"
#include "Files/Graphics_API/Graphics_Depth.h"
#include "Files/Networking/Network_Main.h"
#include "Files/Sprite/Sprite_Class.h"
#include "runner/Files/Function/Graphics3DFixture.h"

namespace {

class RenderStateTest : public Graphics3DTest {
protected:
    static uint32_t S(int32_t state) { return g_RenderStateManager.GetRenderState(state); }
};

TEST_F(RenderStateTest, BlendModesAndTheirReadBack) {
    struct Case {
        int mode;
        uint32_t src, dest, op;
        double readBack;
    } cases[] = {
        {0, 5, 6, 0, 0}, {1, 5, 2, 0, 1}, {2, 5, 4, 0, 2}, {3, 1, 4, 0, 3},
        {4, 2, 2, 3, -1}, {5, 5, 2, 2, 1}, {9, 5, 6, 0, 0}, {-1, 5, 6, 0, 0},
    };
    for (const Case& c : cases) {
        g_RenderStateManager.SetRenderState(RS_SEPARATEALPHABLENDENABLE, 1);
        EXPECT_EQ(C("gpu_set_blendmode", {double(c.mode)}).real, -1);
        EXPECT_EQ(S(RS_SRCBLEND), c.src) << c.mode;
        EXPECT_EQ(S(RS_SRCBLENDALPHA), c.src) << c.mode;
        EXPECT_EQ(S(RS_DESTBLEND), c.dest) << c.mode;
        EXPECT_EQ(S(RS_DESTBLENDALPHA), c.dest) << c.mode;
        EXPECT_EQ(S(RS_BLENDOP), c.op) << c.mode;
        EXPECT_EQ(S(RS_BLENDOPALPHA), c.op) << c.mode;
        EXPECT_EQ(S(RS_SEPARATEALPHABLENDENABLE), 0u) << c.mode;
        EXPECT_EQ(C("gpu_get_blendmode", {}).real, c.readBack) << c.mode;
    }
    C("gpu_set_blendmode_ext", {5, 6});
    EXPECT_EQ(C("gpu_get_blendmode", {}).real, 0);
    C("gpu_set_blendmode_ext_sepalpha", {5, 6, 2, 2});
    EXPECT_EQ(S(RS_SEPARATEALPHABLENDENABLE), 1u);
    EXPECT_EQ(C("gpu_get_blendmode", {}).real, -1);
    EXPECT_EQ(Reals(C("gpu_get_blendmode_ext_sepalpha", {})), std::vector<double>({5, 6, 2, 2}));
    EXPECT_EQ(Reals(C("gpu_get_blendmode_ext", {})), std::vector<double>({5, 6}));
    EXPECT_EQ(C("gpu_get_blendmode_srcalpha", {}).real, 2);
    EXPECT_EQ(C("gpu_get_blendmode_destalpha", {}).real, 2);
    EXPECT_EQ(C("gpu_get_blendmode_src", {}).real, 5);
    EXPECT_EQ(C("gpu_get_blendmode_dest", {}).real, 6);
    // The array forms: at least two for _ext (the first two used), exactly four for _sepalpha.
    CallArgs("gpu_set_blendmode_ext", {A({3, 4, 99})});
    EXPECT_EQ(Reals(C("gpu_get_blendmode_ext_sepalpha", {})), std::vector<double>({3, 4, 3, 4}));
    CallArgs("gpu_set_blendmode_ext_sepalpha", {A({7, 8, 9, 10})});
    EXPECT_EQ(Reals(C("gpu_get_blendmode_ext_sepalpha", {})), std::vector<double>({7, 8, 9, 10}));
}

TEST_F(RenderStateTest, BlendEquationsTranslateBothWays) {
    // script value -> state value
    const std::pair<int, uint32_t> cases[] = {{1, 0}, {2, 4}, {3, 1}, {4, 3}, {5, 2}, {9, 0}, {0, 0}};
    for (auto [script, state] : cases) {
        EXPECT_EQ(C("gpu_set_blendequation", {double(script)}).real, -1);
        EXPECT_EQ(S(RS_BLENDOP), state) << script;
        EXPECT_EQ(S(RS_BLENDOPALPHA), state) << script;
        EXPECT_EQ(C("gpu_get_blendequation", {}).real, state == 0 ? 1 : script) << script;
    }
    C("gpu_set_blendequation_sepalpha", {3, 5});
    EXPECT_EQ(S(RS_BLENDOP), 1u);
    EXPECT_EQ(S(RS_BLENDOPALPHA), 2u);
    EXPECT_EQ(S(RS_SEPARATEALPHABLENDENABLE), 1u);
    EXPECT_EQ(Reals(C("gpu_get_blendequation_sepalpha", {})), std::vector<double>({3, 5}));
    C("gpu_set_blendequation", {2});
    EXPECT_EQ(S(RS_SEPARATEALPHABLENDENABLE), 0u);
}

TEST_F(RenderStateTest, WriteMaskFogAndSingleStates) {
    EXPECT_EQ(C("gpu_set_colourwriteenable", {1, 0, 1, 0}).real, -1);
    EXPECT_EQ(S(RS_COLORWRITEENABLE), 5u);
    EXPECT_EQ(Reals(C("gpu_get_colourwriteenable", {})), std::vector<double>({1, 0, 1, 0}));
    CallArgs("gpu_set_colorwriteenable", {A({0, 7, 0, 1})});
    EXPECT_EQ(S(RS_COLORWRITEENABLE), 10u);
    EXPECT_EQ(Reals(C("gpu_get_colorwriteenable", {})), std::vector<double>({0, 1, 0, 1}));

    C("gpu_set_fog", {1, 0x0000FF, 10, 100});
    EXPECT_EQ(S(RS_FOGCOLOR), 0xFF0000FFu);
    EXPECT_EQ(Reals(C("gpu_get_fog", {})), std::vector<double>({1, 4278190335.0, 10, 100}));
    C("gpu_set_fog", {0, 0xFFFFFF, 0, 1});
    EXPECT_EQ(Reals(C("gpu_get_fog", {})), std::vector<double>({0, 4278190335.0, 10, 100}));
    CallArgs("gpu_set_fog", {A({1, 0x00FF00, 0.5, 2.5})});
    EXPECT_EQ(Reals(C("gpu_get_fog", {1})), std::vector<double>({1, double(0xFF00FF00u), 0.5, 2.5}));

    // Values stored as given, unsigned on the way back.
    struct Case {
        const char* setter;
        double value;
        int32_t state;
        uint32_t stored;
        const char* getter;
        double readBack;
        bool isBool;
    } cases[] = {
        {"gpu_set_ztestenable", 2, RS_ZENABLE, 2, "gpu_get_ztestenable", 1, true},
        {"gpu_set_zwriteenable", 0, RS_ZWRITEENABLE, 0, "gpu_get_zwriteenable", 0, true},
        {"gpu_set_zfunc", 42, RS_ZFUNC, 42, "gpu_get_zfunc", 42, false},
        {"gpu_set_cullmode", 2, RS_CULLMODE, 2, "gpu_get_cullmode", 2, false},
        {"gpu_set_blendenable", 3, RS_ALPHABLENDENABLE, 3, "gpu_get_blendenable", 1, true},
        {"gpu_set_alphatestenable", 1, RS_ALPHATESTENABLE, 1, "gpu_get_alphatestenable", 1, true},
        {"gpu_set_alphatestref", 300, RS_ALPHAREF, 300, "gpu_get_alphatestref", 300, false},
        {"gpu_set_stencil_enable", 1, RS_STENCILENABLE, 1, "gpu_get_stencil_enable", 1, true},
        {"gpu_set_stencil_func", 8, RS_STENCILFUNC, 8, "gpu_get_stencil_func", 8, false},
        {"gpu_set_stencil_ref", -1, RS_STENCILREF, 0xFFFFFFFF, "gpu_get_stencil_ref", 4294967295.0, false},
        {"gpu_set_stencil_read_mask", 15, RS_STENCILMASK, 15, "gpu_get_stencil_read_mask", 15, false},
        {"gpu_set_stencil_write_mask", 240, RS_STENCILWRITEMASK, 240, "gpu_get_stencil_write_mask", 240, false},
        {"gpu_set_stencil_fail", 1, RS_STENCILFAIL, 1, "gpu_get_stencil_fail", 1, false},
        {"gpu_set_stencil_depth_fail", 8, RS_STENCILZFAIL, 8, "gpu_get_stencil_depth_fail", 8, false},
        {"gpu_set_stencil_pass", 3, RS_STENCILPASS, 3, "gpu_get_stencil_pass", 3, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(C(c.setter, {c.value}).real, -1) << c.setter;
        EXPECT_EQ(S(c.state), c.stored) << c.setter;
        C(c.getter, {});
        EXPECT_EQ(RValue_Kind(&result.v), uint32_t(c.isBool ? VALUE_BOOL : VALUE_REAL)) << c.getter;
        EXPECT_EQ(result.v.real, c.readBack) << c.getter;
    }
}

TEST_F(RenderStateTest, DepthSpriteCullAndScissor) {
    EXPECT_EQ(C("gpu_set_depth", {-250.25}).real, -1);
    EXPECT_EQ(g_GR_Depth, -250.25f);
    EXPECT_EQ(C("gpu_get_depth", {}).real, -250.25);

    C("gpu_set_sprite_cull", {0});
    EXPECT_EQ(g_SpriteCullOff, 1);
    EXPECT_EQ(C("gpu_get_sprite_cull", {}).real, 0);
    C("gpu_set_sprite_cull", {1});
    EXPECT_EQ(g_SpriteCullOff, 0);
    EXPECT_EQ(C("gpu_get_sprite_cull", {}).real, 1);

    EXPECT_EQ(RValue_Kind(&C("gpu_set_scissor", {1, 2, 30, 40})), uint32_t(VALUE_UNDEFINED));
    EXPECT_EQ(g_ScissorX, 1);
    EXPECT_EQ(g_ScissorH, 40);
    Value box;
    C("gpu_get_scissor", {});
    RValue_Assign(&box.v, &result.v);
    ASSERT_EQ(RValue_Kind(&box.v), uint32_t(VALUE_OBJECT));
    const char* names[] = {"x", "y", "w", "h"};
    const double expected[] = {1, 2, 30, 40};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(RValue_ToReal(VXObjectBase_FindNamedMember(box.v.obj, names[i])), expected[i]);
    // A struct drives it; one without "h" changes nothing.
    box.v.obj->AddNamedInt("x", 5, MEMBER_ATTRIBUTES_DATA);
    CallArgs("gpu_set_scissor", {&box.v});
    EXPECT_EQ(g_ScissorX, 5);
    Value partial;
    RValue_NewStruct(&partial.v);
    InitStructObject(&partial.v);
    for (const char* n : {"x", "y", "w"}) partial.v.obj->AddNamedInt(n, 99, MEMBER_ATTRIBUTES_DATA);
    CallArgs("gpu_set_scissor", {&partial.v});
    EXPECT_EQ(g_ScissorX, 5);
    EXPECT_EQ(Error("gpu_set_scissor", {R(1), R(2)}), "gpu_set_scissor() - wrong number of arguments");
    EXPECT_EQ(g_ScissorX, 5);
}

TEST_F(RenderStateTest, PushAndPopRestoreStatesButNotTextures) {
    C("gpu_set_blendmode", {1});
    C("gpu_set_cullmode", {2});
    g_RenderStateManager.SetSamplerState(3, SS_ADDRESSU, 1);
    EXPECT_EQ(RValue_Kind(&C("gpu_push_state", {})), uint32_t(VALUE_UNDEFINED));
    C("gpu_set_blendmode", {3});
    C("gpu_set_cullmode", {0});
    g_RenderStateManager.SetSamplerState(3, SS_ADDRESSU, 0);
    auto* texture = reinterpret_cast<D3DTexture*>(uintptr_t(0x1000));
    g_RenderStateManager.RecordTexture(1, texture);
    C("gpu_pop_state", {});
    EXPECT_EQ(C("gpu_get_blendmode", {}).real, 1);
    EXPECT_EQ(C("gpu_get_cullmode", {}).real, 2);
    EXPECT_EQ(g_RenderStateManager.GetSamplerState(3, SS_ADDRESSU), 1u);
    EXPECT_EQ(g_RenderStateManager.GetRecordedTexture(1), texture);
    g_RenderStateManager.RecordTexture(1, nullptr);

    EXPECT_EQ(C("draw_flush", {}).real, 0);
    bool overflow = false;
    Debug_TakeEvents(&overflow);
    EXPECT_EQ(C("draw_texture_flush", {}).real, 0);
    std::vector<DebugEvent> events = Debug_TakeEvents(&overflow);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].text, "Flushed all textures");
}

TEST_F(RenderStateTest, MessagesChangeNothing) {
    RValue* three = A({1, 1, 1});
    RValue* one = A({1});
    struct Case {
        const char* name;
        std::vector<RValue*> args;
        const char* message;
    } cases[] = {
        {"gpu_set_colourwriteenable", {three}, "gpu_set_colourwriteenable() - invalid array (must be 4 values)"},
        {"gpu_set_colorwriteenable", {R(1), R(1)}, "gpu_set_colourwriteenable() - should be passed four parameters"},
        {"gpu_set_blendmode_ext", {one}, "gpu_set_blendmode_ext() - invalid array (must be 2 values)"},
        {"gpu_set_blendmode_ext", {R(5)}, "gpu_set_blendmode_ext() - invalid array (must be 2 values)"},
        {"gpu_set_blendmode_ext", {R(5), R(6), R(7)}, "gpu_set_blendmode_ext() - should be passed two parameters"},
        {"gpu_set_blendmode_ext_sepalpha", {three}, "gpu_set_blendmode_ext_sepalpha() - invalid array (must be 4 values)"},
        {"gpu_set_blendmode_ext_sepalpha", {R(1), R(2)}, "gpu_set_blendmode_ext_sepalpha() - should be passed four parameters"},
        {"gpu_set_fog", {three}, "gpu_set_fog() - invalid array (must be 4 values)"},
        {"gpu_set_fog", {}, "gpu_set_fog() - wrong number of parameters (parameters are (enable, color, start, end))"},
        {"gpu_set_blendmode", {}, "gpu_set_blendmode() - should be passed a single parameter"},
        {"gpu_set_blendequation", {R(1), R(2)}, "gpu_set_blendequation() - should be passed a single parameter"},
        {"gpu_set_blendequation_sepalpha", {R(1)}, "gpu_set_blendequation() - should be passed two parameters"},
        {"gpu_set_stencil_func", {R(0)}, "Invalid argument cmp_func - should be one of the cmpfunc_* constants"},
        {"gpu_set_stencil_func", {R(9)}, "Invalid argument cmp_func - should be one of the cmpfunc_* constants"},
        {"gpu_set_stencil_fail", {R(0)}, "Invalid argument stencil_op - should be one of the stencilop_* constants"},
        {"gpu_set_stencil_depth_fail", {R(9)}, "Invalid argument stencil_op - should be one of the stencilop_* constants"},
        {"gpu_set_stencil_pass", {R(-1)}, "Invalid argument stencil_op - should be one of the stencilop_* constants"},
        {"gpu_set_stencil_ref", {}, "gpu_set_stencil_ref() - should be given a single parameter"},
        {"gpu_set_alphatestenable", {}, "gpu_set_alphatestenable() - wrong number of parameters (takes a single true/false parameter)"},
        {"gpu_set_alphatestref", {R(1), R(2)}, "gpu_set_alphatestref() - wrong number of parameters (takes a single alpha value (0-255) parameter)"},
        {"gpu_set_depth", {}, "gpu_set_depth() - wrong number of parameters (takes a single numeric parameter)"},
        {"gpu_set_sprite_cull", {}, "gpu_set_sprite_cull() - should be given a single parameter"},
        {"gpu_set_zfunc", {}, "gpu_set_zfunc() - should be passed a single parameter"},
        {"gpu_get_alphatestenable", {R(1)}, "gpu_get_alphatestenable() - shouldn't take any arguments"},
        {"gpu_get_colourwriteenable", {R(1)}, "gpu_get_colorwriteenable_r() - shouldn't take any arguments"},
        {"gpu_get_colorwriteenable", {R(1)}, "gpu_get_colorwriteenable_r() - shouldn't take any arguments"},
        {"gpu_get_blendmode", {R(1)}, "gpu_get_blendmode() - shouldn't take any arguments"},
        {"gpu_get_depth", {R(1)}, "gpu_get_depth() - shouldn't take any arguments"},
        {"gpu_get_stencil_pass", {R(1)}, "gpu_get_stencil_pass() - shouldn't take any arguments"},
        {"gpu_get_blendequation_sepalpha", {R(1)}, "gpu_get_blendequation_sepalpha() - shouldn't take any arguments"},
    };
    for (const Case& c : cases) EXPECT_EQ(Error(c.name, c.args), c.message) << c.name;
    // The defaults are untouched.
    for (int32_t state : {RS_STENCILFUNC, RS_STENCILFAIL, RS_STENCILZFAIL, RS_STENCILPASS, RS_FOGENABLE,
                          RS_COLORWRITEENABLE, RS_SRCBLEND, RS_DESTBLEND, RS_BLENDOP})
        EXPECT_EQ(S(state), RenderStateManager().GetRenderState(state)) << state;
    EXPECT_EQ(g_GR_Depth, 0.0f);
    EXPECT_EQ(g_SpriteCullOff, 0);
    // Getters without their own argument check answer.
    C("gpu_get_scissor", {1});
    EXPECT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_OBJECT));
}

}  // namespace
