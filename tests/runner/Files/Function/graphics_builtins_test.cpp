// The "Graphic.." group's order and the draw-state and colour built-ins.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Runner/Runner_ChunkReaders.h"
#include "runner/Files/Code/ValueMakers.h"
#include "runner/RuntimeFixture.h"

namespace {

class GraphicsBuiltinsTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        Function_FreeAll();
        Graphics_RegisterBuiltins();
        Draw_ResetTextState();
    }
    void TearDown() override {
        Function_FreeAll();
        Draw_ResetTextState();
        Draw_InitCircleTable();
        g_ShaderCornerId = false;
        g_DrawEventEnabled = true;
        g_SvgAALevel = g_SwfAALevel = 1.0f;
        RuntimeTest::TearDown();
    }

    const BuiltinFunctionEntry& Entry(const char* name) {
        for (int32_t i = 0; i < g_BuiltinFunctionCount; ++i)
            if (std::strcmp(g_BuiltinFunctions[i].name, name) == 0) return g_BuiltinFunctions[i];
        ADD_FAILURE() << name << " is not registered";
        return g_BuiltinFunctions[0];
    }
    // Calls the built-in with real arguments; the result is left in `result`.
    RValue& Call(const char* name, std::vector<double> reals = {}) {
        std::vector<RValue> args(reals.size());
        for (size_t i = 0; i < reals.size(); ++i) makers::Real(&args[i], reals[i]);
        makers::Undefined(&result);
        Entry(name).implementation(result, nullptr, nullptr, int(args.size()), args.data());
        return result;
    }
    double Real(const char* name, std::vector<double> reals = {}) {
        Call(name, std::move(reals));
        EXPECT_EQ(RValue_Kind(&result), uint32_t(VALUE_REAL)) << name;
        return result.real;
    }

    RValue result{};
};

// Each name's family, in the order the families are registered.
std::string Family(const std::string& name) {
    static const std::pair<const char*, const char*> kPrefixes[] = {
        {"display_", "display"},       {"window_", "window"},
        {"draw_", "draw"},             {"screen_save", "screen_save"},
        {"make_colo", "colour"},       {"colour_get_", "colour"},
        {"color_get_", "colour"},      {"merge_colo", "colour"},
        {"sprite_get_", "sprite_get"}, {"font_", "font"},
        {"texturegroup_", "texturegroup"}, {"texture_", "texture"},
        {"string_", "string"},         {"shader_enable_corner_id", "corner_id"},
        {"surface_", "surface"},       {"skeleton_", "skeleton"},
        {"vector_sprite_cache_", "vector_sprite_cache"}, {"ref_create", "ref_create"},
        {"dbg_", "dbg"},               {"is_mouse_over_debug_overlay", "overlay"},
        {"is_keyboard_used_debug_overlay", "overlay"},
    };
    for (const auto& [prefix, family] : kPrefixes)
        if (name.rfind(prefix, 0) == 0) return family;
    return "?" + name;
}

TEST_F(GraphicsBuiltinsTest, FamiliesAreRegisteredInTheirOrder) {
    ASSERT_EQ(g_BuiltinFunctionCount, 332);
    EXPECT_STREQ(g_BuiltinFunctions[0].name, "display_get_width");
    EXPECT_STREQ(g_BuiltinFunctions[331].name, "is_keyboard_used_debug_overlay");
    std::vector<std::pair<std::string, int>> runs;
    for (int32_t i = 0; i < g_BuiltinFunctionCount; ++i) {
        std::string family = Family(g_BuiltinFunctions[i].name);
        if (runs.empty() || runs.back().first != family) runs.push_back({family, 0});
        ++runs.back().second;
    }
    const std::vector<std::pair<std::string, int>> expected = {
        {"display", 14},   {"window", 52},        {"draw", 108},     {"screen_save", 2},
        {"colour", 18},    {"sprite_get", 4},     {"font", 9},       {"texture", 6},
        {"texturegroup", 2}, {"string", 4},       {"corner_id", 1},  {"surface", 26},
        {"skeleton", 48},  {"vector_sprite_cache", 9}, {"ref_create", 1}, {"dbg", 26},
        {"overlay", 2},
    };
    EXPECT_EQ(runs, expected);
}

TEST_F(GraphicsBuiltinsTest, NamesAreUniqueAndTwinsShareTheirRow) {
    std::map<std::string, const BuiltinFunctionEntry*> byName;
    for (int32_t i = 0; i < g_BuiltinFunctionCount; ++i)
        EXPECT_TRUE(byName.emplace(g_BuiltinFunctions[i].name, &g_BuiltinFunctions[i]).second)
            << g_BuiltinFunctions[i].name << " twice";
    auto expectTwin = [&](const std::string& a, const std::string& b) {
        ASSERT_TRUE(byName.count(b)) << b;
        EXPECT_EQ(byName[a]->implementation, byName[b]->implementation) << a;
        EXPECT_EQ(byName[a]->argumentCount, byName[b]->argumentCount) << a;
    };
    int colourNames = 0;
    for (const auto& [name, entry] : byName) {
        size_t at = name.find("colour");
        if (at == std::string::npos) continue;
        ++colourNames;
        expectTwin(name, std::string(name).replace(at, 6, "color"));
    }
    EXPECT_EQ(colourNames, 33);
    expectTwin("window_minimise", "window_minimize");
}

TEST_F(GraphicsBuiltinsTest, VariableCounts) {
    std::set<std::string> variable;
    for (int32_t i = 0; i < g_BuiltinFunctionCount; ++i)
        if (g_BuiltinFunctions[i].argumentCount == -1) variable.insert(g_BuiltinFunctions[i].name);
    const std::set<std::string> expected = {
        "dbg_view", "dbg_section", "dbg_button", "dbg_sprite_button", "dbg_checkbox", "dbg_colour", "dbg_color",
        "dbg_watch", "dbg_slider", "dbg_slider_int", "dbg_drop_down", "dbg_text_separator", "dbg_text_input",
        "dbg_sprite", "dbg_add_font_glyphs", "draw_clear_ext", "sprite_get_convex_hull", "surface_create",
        "surface_set_target", "ref_create", "is_mouse_over_debug_overlay", "is_keyboard_used_debug_overlay",
    };
    EXPECT_EQ(variable, expected);
}

TEST_F(GraphicsBuiltinsTest, ASecondPreScanRegistersNothingMore) {
    InitFunctions_Graphic();
    EXPECT_EQ(g_BuiltinFunctionCount, 332);
    Function_FreeAll();
    InitFunctions_Graphic();
    EXPECT_EQ(g_BuiltinFunctionCount, 332);
}

TEST_F(GraphicsBuiltinsTest, ColourAndAlpha) {
    Call("draw_set_alpha", {0.5});
    EXPECT_DOUBLE_EQ(Real("draw_get_alpha"), double(127.0f / 255.0f));
    Call("draw_set_colour", {double(0x12345678)});
    EXPECT_EQ(Real("draw_get_colour"), double(0x345678));
    EXPECT_EQ(g_DrawColour, 0x7F345678u);
    Call("draw_set_alpha", {2});
    EXPECT_EQ(Real("draw_get_alpha"), 1.0);
    Call("draw_set_alpha", {-1});
    EXPECT_EQ(Real("draw_get_alpha"), 0.0);
}

TEST_F(GraphicsBuiltinsTest, CirclePrecision) {
    struct Case {
        double asked, kept;
    } cases[] = {{3, 4}, {31, 28}, {100, 64}, {64, 64}};
    for (const Case& c : cases) {
        Call("draw_set_circle_precision", {c.asked});
        EXPECT_EQ(Real("draw_get_circle_precision"), c.kept) << c.asked;
    }
}

TEST_F(GraphicsBuiltinsTest, FontAndAlignment) {
    // No font exists yet: any index selects the default font, read back as a font reference.
    Call("draw_set_font", {3});
    Call("draw_get_font");
    ASSERT_EQ(RValue_Kind(&result), uint32_t(VALUE_REF));
    EXPECT_EQ(result.v64, Ref_MakePayload(0x1000006, 0xFFFFFFFFu));
    Call("draw_set_halign", {2});
    Call("draw_set_valign", {7});
    EXPECT_EQ(Real("draw_get_halign"), 2.0);
    EXPECT_EQ(Real("draw_get_valign"), 0.0);
}

TEST_F(GraphicsBuiltinsTest, Switches) {
    Call("draw_enable_drawevent", {0});
    EXPECT_FALSE(g_DrawEventEnabled);
    Call("shader_enable_corner_id", {1});
    EXPECT_TRUE(g_ShaderCornerId);
    Call("draw_set_svg_aa_level", {1.5});
    EXPECT_EQ(Real("draw_get_svg_aa_level"), 1.0);
    Call("draw_set_swf_aa_level", {-0.25});
    EXPECT_EQ(Real("draw_get_swf_aa_level"), 0.0);
    Call("draw_set_swf_aa_level", {0.25});
    EXPECT_EQ(Real("draw_get_swf_aa_level"), 0.25);
    Call("draw_enable_skeleton_blend_override", {0});
    Call("draw_get_enable_skeleton_blend_override");
    EXPECT_EQ(RValue_Kind(&result), uint32_t(VALUE_BOOL));
    EXPECT_FALSE(RValue_AsBool(&result));
    Call("draw_enable_skeleton_blend_override", {1});
    Call("draw_enable_skeleton_blendmodes", {1});
    EXPECT_TRUE(g_SkeletonBlendModes);
    Call("draw_enable_skeleton_blendmodes", {0});
}

TEST_F(GraphicsBuiltinsTest, DrawPathOfNoPath) {
    EXPECT_EQ(ErrorFrom([&] { Call("draw_path", {5, 0, 0, 1}); }), "Trying to drawn non-existing path.");
    EXPECT_EQ(ErrorFrom([&] { Call("draw_path", {-1, 0, 0, 1}); }), "Trying to drawn non-existing path.");
}

TEST_F(GraphicsBuiltinsTest, ColourBuiltins) {
    struct Case {
        const char* name;
        std::vector<double> args;
        double answer;
    } cases[] = {
        {"make_colour_rgb", {256, 0, 0}, 256},  // red carries into green
        {"make_colour_rgb", {-1, 0, 0}, -1},
        {"make_color_rgb", {0x12, 0x34, 0x56}, 0x563412},
        {"merge_colour", {0, 0xFFFFFF, 0.5}, 0x808080},
        {"merge_color", {0, 0xFF, 2}, 254},
        {"make_colour_hsv", {255, 255, 255}, 0x0000FF},
        {"make_color_hsv", {170, 255, 255}, 0xFF0000},
        {"colour_get_hue", {0x0000FF}, 0},
        {"color_get_hue", {0xFF0000}, 170},
        {"colour_get_saturation", {0x808080}, 0},
        {"colour_get_value", {0x000080}, 128},
        {"colour_get_red", {double(0x12345678)}, 0x78},
        {"colour_get_green", {double(0x12345678)}, 0x56},
        {"color_get_blue", {-1}, 0xFF},
    };
    for (const Case& c : cases) EXPECT_NEAR(Real(c.name, c.args), c.answer, 1e-4) << c.name;
}

}  // namespace
