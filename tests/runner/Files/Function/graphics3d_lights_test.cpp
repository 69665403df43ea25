// The light built-ins: the table they keep, what they forward to the fixed-function lights, the
// lighting switch as render state 21, and their messages.
#include <string>

#include "Files/Code/Code_Error.h"
#include "Files/Graphics/Graphics_Lights.h"
#include "Files/Graphics_API/DirectX11/RenderStateManagerM.h"
#include "Files/Graphics_API/Graphics_Light.h"
#include "runner/Files/Function/Graphics3DFixture.h"

namespace {

class LightTest : public Graphics3DTest {
protected:
    void SetUp() override {
        Graphics3DTest::SetUp();
        DrawLights = {{}, 0xFF000000u, 0};
    }
    void TearDown() override {
        DrawLights = {{}, 0xFF000000u, 0};
        Graphics3DTest::TearDown();
    }
    std::vector<double> Get(int index) {
        Call("draw_light_get", {R(index)});
        return Reals(result.v);
    }
};

TEST_F(LightTest, DirectionalAndPointLightsReadBack) {
    Call("draw_light_define_direction", {R(0), R(0), R(0), R(2), R(255)});
    EXPECT_EQ(Get(0), std::vector<double>({0, 0, 0, 0, 1, 1, 4278190335.0}));
    const DrawLight& light = DrawLights.lights[0];
    EXPECT_EQ(std::vector<float>(light.direction, light.direction + 4), std::vector<float>({-0.0f, -0.0f, -1.0f, 1.0f}));
    EXPECT_EQ(std::vector<float>(light.colour, light.colour + 4), std::vector<float>({1, 0, 0, 1}));
    // The fixed-function copy gets the normalised direction as given.
    EXPECT_EQ(g_Lights.kind[0], 0);
    EXPECT_EQ(g_Lights.vector[0][2], 1.0f);
    EXPECT_EQ(g_Lights.colour[0][0], 1.0f);

    // Defining does not enable.
    Call("draw_light_define_point", {R(2), R(10), R(20), R(30), R(100), R(double(0x7F402010))});
    EXPECT_EQ(Get(2), std::vector<double>({0, 1, 10, 20, 30, 100, double(0xFF402010u)}));
    Call("draw_light_enable", {R(2), R(1)});
    EXPECT_EQ(Get(2)[0], 1);
    EXPECT_TRUE(g_Lights.enabled[2]);
    EXPECT_EQ(g_Lights.range[2], 100.0f);
    // Redefining as directional resets type and position, keeps the enabled flag.
    Call("draw_light_define_direction", {R(2), R(3), R(0), R(4), R(0)});
    EXPECT_EQ(Get(2), std::vector<double>({1, 0, 0.6000000238418579, 0, 0.800000011920929, 1, double(0xFF000000u)}));
    EXPECT_EQ(std::vector<float>(DrawLights.lights[2].position, DrawLights.lights[2].position + 4),
              std::vector<float>(4, 0.0f));
    // A zero direction is stored as (0, 0, 0, 1): nothing undefined reaches a shader.
    Call("draw_light_define_direction", {R(3), R(0), R(0), R(0), R(0)});
    EXPECT_EQ(std::vector<float>(DrawLights.lights[3].direction, DrawLights.lights[3].direction + 4),
              std::vector<float>({0, 0, 0, 1}));
}

TEST_F(LightTest, EveryColourByteSurvivesTheRoundTrip) {
    for (int v = 0; v < 256; ++v) {
        Call("draw_light_define_point", {R(1), R(0), R(0), R(0), R(1), R(double(v | (255 - v) << 8 | v << 16))});
        EXPECT_EQ(uint32_t(Get(1)[6]), uint32_t(v | (255 - v) << 8 | v << 16 | 0xFF000000u)) << v;
    }
}

TEST_F(LightTest, AmbientAndLightingSwitch) {
    Call("draw_light_get_ambient", {});
    EXPECT_EQ(result.v.real, 4278190080.0);
    Call("draw_light_define_ambient", {R(double(0x404040))});
    Call("draw_light_get_ambient", {});
    EXPECT_EQ(result.v.real, 4210752.0);
    EXPECT_FLOAT_EQ(g_Lights.ambient[0], 64.0f / 255.0f);

    Call("draw_get_lighting", {});
    EXPECT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_BOOL));
    EXPECT_EQ(result.v.real, 0);
    Call("draw_set_lighting", {R(1)});
    EXPECT_EQ(g_RenderStateManager.GetRenderState(RS_LIGHTING), 1u);
    Call("draw_get_lighting", {});
    EXPECT_EQ(result.v.real, 1);
    Call("draw_set_lighting", {R(0)});
    EXPECT_EQ(g_RenderStateManager.GetRenderState(RS_LIGHTING), 0u);
    EXPECT_EQ(DrawLights.lighting, 0);
}

TEST_F(LightTest, MessagesChangeNothing) {
    const std::string range = "Light index out of range - must be between 0 and 7 (inclusive)";
    struct Case {
        const char* name;
        std::vector<double> args;
        std::string message;
    } cases[] = {
        {"draw_light_define_point", {8, 0, 0, 0, 1, 255}, range},
        {"draw_light_define_direction", {-1, 0, 0, 1, 255}, range},
        {"draw_light_enable", {-1, 1}, range},
        {"draw_light_get", {8}, "draw_light_get() - light index out of range"},
        {"draw_light_get", {}, "draw_light_get() - wrong number of arguments - should take light index"},
        {"draw_light_get", {0, 1}, "draw_light_get() - wrong number of arguments - should take light index"},
        {"draw_light_define_direction", {0, 0, 0, 1}, "draw_light_define_direction() - wrong number of arguments"},
        {"draw_light_define_point", {0, 0, 0, 0, 1}, "draw_light_define_point() - wrong number of arguments"},
        {"draw_light_enable", {0}, "draw_light_enable() - wrong number of arguments"},
        {"draw_light_define_ambient", {}, "draw_light_define_ambient() - wrong number of arguments"},
        {"draw_set_lighting", {}, "draw_set_lighting() - wrong number of arguments"},
    };
    for (const Case& c : cases) {
        std::vector<RValue*> args;
        for (double d : c.args) args.push_back(R(d));
        EXPECT_EQ(Error(c.name, args), c.message) << c.name;
    }
    for (const DrawLight& light : DrawLights.lights) EXPECT_EQ(light.type, 0);
    EXPECT_EQ(DrawLights.ambient, 0xFF000000u);
}

}  // namespace
