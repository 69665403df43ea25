// The sampler built-ins, the state snapshots and the group's registration.
#include <cstring>
#include <string>

#include "Files/Code/Code_Error.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics_API/DirectX11/RenderStateManagerM.h"
#include "Files/Support/Support_Data_Structures.h"
#include "common/TestFiles.h"
#include "runner/Files/Function/Graphics3DFixture.h"

namespace {

class SamplerTest : public Graphics3DTest {
protected:
    void TearDown() override {
        for (int32_t map : maps) DestroyDsMap(map, true);
        Graphics3DTest::TearDown();
    }
    static uint32_t Sampler(int32_t stage, int32_t state) { return g_RenderStateManager.GetSamplerState(stage, state); }
    // A snapshot map, destroyed after the test.
    int32_t Snapshot() {
        int32_t map = int32_t(C("gpu_get_state", {}).real);
        maps.push_back(map);
        return map;
    }
    // A map of (key, number) entries; a null key is the number 7 as a key.
    int32_t MapOf(std::vector<std::pair<const char*, double>> entries) {
        int32_t index = BuildDsMap(0);
        maps.push_back(index);
        CDS_Map* map = GetDsMap(index);
        for (auto [key, number] : entries) {
            if (key) {
                map->AddEntry(key, number, nullptr);
                continue;
            }
            RValue k, v;
            makers::Real(&k, 7);
            makers::Real(&v, number);
            map->Add(&k, &v);
        }
        return index;
    }
    static double Entry(int32_t index, const char* key) {
        RValue k;
        makers::String(&k, key);
        MapEntry* e = GetDsMap(index)->Find(&k);
        RValue_Release(&k);
        EXPECT_NE(e, nullptr) << key;
        EXPECT_EQ(e ? RValue_Kind(&e->value) : 99u, uint32_t(VALUE_REAL)) << key;
        return e ? e->value.real : -12345;
    }
    std::vector<int32_t> maps;
};

TEST_F(SamplerTest, AllStagesOrOneStage) {
    EXPECT_EQ(C("gpu_set_texrepeat", {1}).real, -1);
    for (int32_t stage = 0; stage < 8; ++stage) {
        EXPECT_EQ(Sampler(stage, SS_ADDRESSU), 0u);
        EXPECT_EQ(Sampler(stage, SS_ADDRESSV), 0u);
    }
    C("gpu_get_texrepeat", {});
    EXPECT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_BOOL));
    EXPECT_EQ(result.v.real, 1);
    C("gpu_set_tex_repeat_ext", {3, 0});
    EXPECT_EQ(Sampler(3, SS_ADDRESSU), 1u);
    EXPECT_EQ(Sampler(2, SS_ADDRESSU), 0u);
    EXPECT_EQ(C("gpu_get_texrepeat_ext", {3}).real, 0);
    EXPECT_EQ(C("gpu_get_tex_repeat_ext", {2}).real, 1);

    EXPECT_EQ(C("gpu_set_texfilter_ext", {8, 1}).real, -1);
    EXPECT_EQ(C("gpu_set_tex_filter", {0}).real, -1);
    for (int32_t stage = 0; stage < 8; ++stage) EXPECT_EQ(Sampler(stage, SS_MINFILTER), 0u);
    C("gpu_set_texfilter_ext", {5, 1});
    EXPECT_EQ(Sampler(5, SS_MAGFILTER), 1u);
    EXPECT_EQ(Sampler(5, SS_MINFILTER), 1u);
    EXPECT_EQ(C("gpu_get_texfilter_ext", {5}).real, 1);
    C("gpu_get_texfilter_ext", {8});
    EXPECT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_BOOL));
    EXPECT_EQ(result.v.real, 0);
    EXPECT_EQ(C("gpu_get_tex_max_aniso_ext", {9}).real, -1);

    // Float states keep their bits and read back as floats; integers read back unsigned.
    C("gpu_set_tex_mip_bias", {-0.5});
    EXPECT_EQ(C("gpu_get_tex_mip_bias", {}).real, -0.5);
    C("gpu_set_tex_min_mip_ext", {2, 1.25});
    EXPECT_EQ(C("gpu_get_tex_min_mip_ext", {2}).real, 1.25);
    EXPECT_EQ(C("gpu_get_tex_min_mip", {}).real, 0);
    C("gpu_set_tex_max_mip", {3});
    EXPECT_EQ(C("gpu_get_tex_max_mip_ext", {7}).real, 3);
    C("gpu_set_tex_mip_filter_ext", {1, 2});
    EXPECT_EQ(C("gpu_get_tex_mip_filter_ext", {1}).real, 2);
    C("gpu_set_tex_mip_enable", {-1});
    EXPECT_EQ(C("gpu_get_tex_mip_enable", {}).real, 4294967295.0);
    C("gpu_set_tex_mip_enable_ext", {6, 1});
    EXPECT_EQ(C("gpu_get_tex_mip_enable_ext", {6}).real, 1);
}

TEST_F(SamplerTest, AnisotropyRangeIsAConsoleMessage) {
    for (double bad : {0.0, 17.0}) {
        std::string printed = testsupport::Captured([&] { C("gpu_set_tex_max_aniso", {bad}); });
        EXPECT_EQ(printed, "gpu_set_tex_max_aniso() - value must be between 1 and 16\n");
        EXPECT_EQ(Sampler(0, SS_MAXANISOTROPY), 16u);
        printed = testsupport::Captured([&] { C("gpu_set_tex_max_aniso_ext", {2, bad}); });
        EXPECT_EQ(printed, "gpu_set_tex_max_aniso() - value must be between 1 and 16\n");
    }
    C("gpu_set_tex_max_aniso", {1});
    EXPECT_EQ(C("gpu_get_tex_max_aniso", {}).real, 1);
    C("gpu_set_tex_max_aniso_ext", {4, 16});
    EXPECT_EQ(C("gpu_get_tex_max_aniso_ext", {4}).real, 16);
    EXPECT_EQ(C("gpu_get_tex_max_aniso_ext", {3}).real, 1);
}

TEST_F(SamplerTest, WrongCounts) {
    const std::pair<const char*, const char*> oneTooMany[] = {
        {"gpu_set_texfilter", "gpu_set_texfilter() - should be passed a single parameter"},
        {"gpu_set_tex_filter_ext", "gpu_set_texfilter_ext() - incorrect number of parameters, should be (stage,linear)"},
        {"gpu_set_tex_repeat", "gpu_set_texrepeat() - should be passed a single parameter"},
        {"gpu_set_texrepeat_ext", "gpu_set_texrepeat_ext() - incorrect number of parameters, should be (stage,repeat)"},
        {"gpu_set_tex_mip_bias_ext", "gpu_set_texmipbias_ext() - incorrect number of parameters, should be (stage,bias)"},
        {"gpu_set_tex_max_aniso", "gpu_set_texmaxaniso() - should be passed a single parameter"},
        {"gpu_get_texfilter", "gpu_get_texfilter() - shouldn't take any arguments"},
        {"gpu_get_tex_repeat_ext", "gpu_get_texrepeat_ext() - wrong number of arguments - should take stage index"},
        {"gpu_get_tex_mip_bias", "gpu_get_texmipbias() - shouldn't take any parameters"},
        {"gpu_get_tex_max_mip_ext", "gpu_get_texmaxmip_ext() - should take stage index"},
        {"gpu_get_tex_mip_enable_ext", "gpu_get_texmipenable_ext() - should take stage index"},
    };
    for (auto [name, message] : oneTooMany) {
        int32_t id = -1, count = 0;
        ASSERT_TRUE(Function_Find(name, &id));
        const char* found;
        BuiltinFunction f;
        Function_GetInfo(id, &found, &f, &count);
        std::vector<RValue*> oneMore(size_t(count + 1), R(1));
        EXPECT_EQ(Error(name, oneMore), message) << name;
    }
    EXPECT_EQ(Error("gpu_set_state", {}), "gpu_set_state() - wrong number of arguments - should take ds_map");
    EXPECT_EQ(Error("gpu_set_state", {R(4000)}), "gpu_set_state() - ds_map index is invalid");
    for (int32_t stage = 0; stage < 8; ++stage) EXPECT_EQ(Sampler(stage, SS_MAGFILTER), 1u);
}

TEST_F(SamplerTest, SnapshotsCarryEveryStateButTheBlendOperations) {
    RenderStateManager& rs = g_RenderStateManager;
    C("gpu_set_tex_mip_bias_ext", {3, 0.5});
    rs.SetRenderState(RS_FOGSTART, 0x3F000000u);  // 0.5
    rs.SetRenderState(RS_STENCILREF, 0xFFFFFFFEu);
    int32_t map = Snapshot();
    EXPECT_EQ(GetDsMap(map)->Size(), 106);
    EXPECT_EQ(Entry(map, "fogstart"), 0.5);
    EXPECT_EQ(Entry(map, "fogend"), 1.0);
    EXPECT_EQ(Entry(map, "stencilref"), 4294967294.0);
    EXPECT_EQ(Entry(map, "maxaniso7"), 16);
    EXPECT_EQ(Entry(map, "mipbias3"), 0.5);
    EXPECT_EQ(Entry(map, "mipbias2"), 0);
    EXPECT_EQ(Entry(map, "colorwriteenable"), 15);

    uint32_t before[38], samplersBefore[80];
    std::memcpy(before, rs.currentStates, sizeof before);
    std::memcpy(samplersBefore, rs.currentSamplers, sizeof samplersBefore);
    const int32_t keyed[] = {1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 17, 18, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35};
    for (int32_t state : keyed) rs.SetRenderState(state, 0x40400000u + uint32_t(state));
    for (int32_t stage = 0; stage < 8; ++stage)
        for (int32_t s = 0; s < 10; ++s) rs.SetSamplerState(stage, s, 0x3F000000u + uint32_t(s));
    C("gpu_set_blendequation", {2});
    EXPECT_EQ(C("gpu_set_state", {double(map)}).real, -1);
    EXPECT_EQ(std::memcmp(rs.currentSamplers, samplersBefore, sizeof samplersBefore), 0);
    for (int32_t state : keyed) EXPECT_EQ(rs.currentStates[state], before[state]) << state;
    // The equation is not in a snapshot: it stays at maximum.
    EXPECT_EQ(C("gpu_get_blendequation", {}).real, 2);
}

TEST_F(SamplerTest, SetStateKeysMatchAsThePartsSay) {
    int32_t map = MapOf({{"minfilter3", 0}, {"minfilter", 0}, {"minfilter12", 0}, {"mintfilter5", 0}, {"cullmode", 2},
                         {"fogend", 2.5}, {nullptr, 1}, {"nonsense", 3}, {"maxaniso04", 4}});
    C("gpu_set_state", {double(map)});
    for (int32_t stage = 0; stage < 8; ++stage)
        EXPECT_EQ(Sampler(stage, SS_MINFILTER), stage == 0 || stage == 3 ? 0u : 1u) << stage;
    EXPECT_EQ(Sampler(4, SS_MAXANISOTROPY), 4u);
    EXPECT_EQ(g_RenderStateManager.GetRenderState(RS_CULLMODE), 2u);
    EXPECT_EQ(C("gpu_get_fog", {}).arr->items[3].real, 2.5);
    // A value that is not a number raises the reader's error.
    int32_t bad = BuildDsMap(1, "zfunc", 0.0, "text");
    maps.push_back(bad);
    EXPECT_NE(Error("gpu_set_state", {R(bad)}), "<no error>");
}

TEST_F(SamplerTest, RegistrationOrderCountsAndSharedSpellings) {
    Function_FreeAll();
    g_DrawColour = 0;
    MatrixStack.entries[0][0] = 5;
    Graphics3D_RegisterBuiltins();
    Graphics3D_RegisterBuiltins();  // once only
    const std::pair<const char*, int32_t> expected[] = {
        {"matrix_get", -1}, {"matrix_set", 2}, {"matrix_build_identity", 0}, {"matrix_build", -1},
        {"matrix_build_lookat", -1}, {"matrix_build_projection_ortho", -1}, {"matrix_build_projection_perspective", -1},
        {"matrix_build_projection_perspective_fov", -1}, {"matrix_multiply", -1}, {"matrix_transform_vertex", 4},
        {"matrix_inverse", -1}, {"draw_texture_flush", 0}, {"draw_flush", 0}, {"matrix_stack_push", 0},
        {"matrix_stack_pop", 0}, {"matrix_stack_set", 1}, {"matrix_stack_clear", 0}, {"matrix_stack_top", 0},
        {"matrix_stack_is_empty", 0}, {"gpu_set_sprite_cull", 1}, {"gpu_set_stencil_enable", 1},
        {"gpu_set_stencil_func", 1}, {"gpu_set_stencil_ref", 1}, {"gpu_set_stencil_read_mask", 1},
        {"gpu_set_stencil_write_mask", 1}, {"gpu_set_stencil_fail", 1}, {"gpu_set_stencil_depth_fail", 1},
        {"gpu_set_stencil_pass", 1}, {"gpu_set_blendenable", 1}, {"gpu_set_depth", 1}, {"gpu_set_ztestenable", 1},
        {"gpu_set_zfunc", 1}, {"gpu_set_zwriteenable", 1}, {"gpu_set_fog", -1}, {"gpu_set_cullmode", 1},
        {"gpu_set_blendmode", 1}, {"gpu_set_blendmode_ext", -1}, {"gpu_set_blendmode_ext_sepalpha", -1},
        {"gpu_set_blendequation", 1}, {"gpu_set_blendequation_sepalpha", 2}, {"gpu_set_colorwriteenable", -1},
        {"gpu_set_colourwriteenable", -1}, {"gpu_set_alphatestenable", 1}, {"gpu_set_alphatestref", 1},
        {"gpu_set_texfilter", 1}, {"gpu_set_texfilter_ext", 2}, {"gpu_set_texrepeat", 1}, {"gpu_set_texrepeat_ext", 2},
        {"gpu_set_tex_filter", 1}, {"gpu_set_tex_filter_ext", 2}, {"gpu_set_tex_repeat", 1},
        {"gpu_set_tex_repeat_ext", 2}, {"gpu_set_tex_mip_filter", 1}, {"gpu_set_tex_mip_filter_ext", 2},
        {"gpu_set_tex_mip_bias", 1}, {"gpu_set_tex_mip_bias_ext", 2}, {"gpu_set_tex_min_mip", 1},
        {"gpu_set_tex_min_mip_ext", 2}, {"gpu_set_tex_max_mip", 1}, {"gpu_set_tex_max_mip_ext", 2},
        {"gpu_set_tex_max_aniso", 1}, {"gpu_set_tex_max_aniso_ext", 2}, {"gpu_set_tex_mip_enable", 1},
        {"gpu_set_tex_mip_enable_ext", 2}, {"gpu_get_sprite_cull", 0}, {"gpu_get_stencil_enable", 0},
        {"gpu_get_stencil_func", 0}, {"gpu_get_stencil_ref", 0}, {"gpu_get_stencil_read_mask", 0},
        {"gpu_get_stencil_write_mask", 0}, {"gpu_get_stencil_fail", 0}, {"gpu_get_stencil_depth_fail", 0},
        {"gpu_get_stencil_pass", 0}, {"gpu_get_blendenable", 0}, {"gpu_get_depth", 0}, {"gpu_get_ztestenable", 0},
        {"gpu_get_zfunc", 0}, {"gpu_get_zwriteenable", 0}, {"gpu_get_fog", 0}, {"gpu_get_cullmode", 0},
        {"gpu_get_blendmode", 0}, {"gpu_get_blendmode_ext", 0}, {"gpu_get_blendmode_ext_sepalpha", 0},
        {"gpu_get_blendmode_src", 0}, {"gpu_get_blendmode_dest", 0}, {"gpu_get_blendmode_srcalpha", 0},
        {"gpu_get_blendmode_destalpha", 0}, {"gpu_get_blendequation", 0}, {"gpu_get_blendequation_sepalpha", 0},
        {"gpu_get_colorwriteenable", 0}, {"gpu_get_colourwriteenable", 0}, {"gpu_get_alphatestenable", 0},
        {"gpu_get_alphatestref", 0}, {"gpu_get_texfilter", 0}, {"gpu_get_texfilter_ext", 1},
        {"gpu_get_texrepeat", 0}, {"gpu_get_texrepeat_ext", 1}, {"gpu_get_tex_filter", 0},
        {"gpu_get_tex_filter_ext", 1}, {"gpu_get_tex_repeat", 0}, {"gpu_get_tex_repeat_ext", 1},
        {"gpu_get_tex_mip_filter", 0}, {"gpu_get_tex_mip_filter_ext", 1}, {"gpu_get_tex_mip_bias", 0},
        {"gpu_get_tex_mip_bias_ext", 1}, {"gpu_get_tex_min_mip", 0}, {"gpu_get_tex_min_mip_ext", 1},
        {"gpu_get_tex_max_mip", 0}, {"gpu_get_tex_max_mip_ext", 1}, {"gpu_get_tex_max_aniso", 0},
        {"gpu_get_tex_max_aniso_ext", 1}, {"gpu_get_tex_mip_enable", 0}, {"gpu_get_tex_mip_enable_ext", 1},
        {"gpu_push_state", 0}, {"gpu_pop_state", 0}, {"gpu_get_state", 0}, {"gpu_set_state", 1},
        {"gpu_set_scissor", -1}, {"gpu_get_scissor", 0}, {"draw_light_define_ambient", 1},
        {"draw_light_define_direction", 5}, {"draw_light_define_point", 6}, {"draw_light_enable", 2},
        {"draw_set_lighting", 1}, {"draw_light_get_ambient", 0}, {"draw_light_get", 1}, {"draw_get_lighting", 0},
    };
    ASSERT_EQ(g_BuiltinFunctionCount, 127);
    for (int32_t i = 0; i < 127; ++i) {
        const char* name;
        BuiltinFunction f;
        int32_t count;
        Function_GetInfo(i, &name, &f, &count);
        EXPECT_STREQ(name, expected[i].first) << i;
        EXPECT_EQ(count, expected[i].second) << name;
    }
    const std::pair<const char*, const char*> spellings[] = {
        {"gpu_set_colorwriteenable", "gpu_set_colourwriteenable"}, {"gpu_get_colorwriteenable", "gpu_get_colourwriteenable"},
        {"gpu_set_texfilter", "gpu_set_tex_filter"},               {"gpu_set_texfilter_ext", "gpu_set_tex_filter_ext"},
        {"gpu_set_texrepeat", "gpu_set_tex_repeat"},               {"gpu_set_texrepeat_ext", "gpu_set_tex_repeat_ext"},
        {"gpu_get_texfilter", "gpu_get_tex_filter"},               {"gpu_get_texfilter_ext", "gpu_get_tex_filter_ext"},
        {"gpu_get_texrepeat", "gpu_get_tex_repeat"},               {"gpu_get_texrepeat_ext", "gpu_get_tex_repeat_ext"},
    };
    for (auto [a, b] : spellings) {
        int32_t ia = -1, ib = -1;
        ASSERT_TRUE(Function_Find(a, &ia) && Function_Find(b, &ib));
        EXPECT_EQ(g_BuiltinFunctions[ia].implementation, g_BuiltinFunctions[ib].implementation) << a;
    }
    EXPECT_EQ(g_DrawColour, 0xFFFFFFFFu);
    EXPECT_EQ(MatrixStack.entries[0][0], 1.0f);
}

}  // namespace
