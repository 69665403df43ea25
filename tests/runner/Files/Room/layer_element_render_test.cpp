// A background and sprite elements created and changed through their built-ins, then drawn by
// the layer renderer on the CPU device and compared with a PNG.
#include <gtest/gtest.h>

#include <vector>

#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_String.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Room/Room_LayerBuiltins.h"
#include "Files/Room/Room_LayerRender.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Sprite/Sprite_Class.h"
#include "common/TestSprites.h"
#include "runner/Files/Room/RoomDrawFixture.h"

namespace {

constexpr int32_t kElementW = 64, kElementH = 48;

class LayerElementRenderTest : public RoomDrawScene {
protected:
    CRoom* room = nullptr;
    int32_t sprite = -1;
    RValue result{};

    void SetUp() override {
        RoomDrawScene::SetUp();
        Layer_InitPools();
        BackBuffer(kElementW, kElementH);
        g_SpriteCullOff = 0;
        g_GR_Depth = 0;
        // An 8 x 8 sprite of four coloured quarters, so that turns and tints show.
        std::vector<uint32_t> px(64);
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 8; ++x)
                px[size_t(y * 8 + x)] = y < 4 ? (x < 4 ? 0xFFFFFFFFu : 0xFF0000FFu) : (x < 4 ? 0xFF00FF00u : 0xFFFF0000u);
        TestSprite t;
        t.width = t.height = 8;
        t.texture = GR_Texture_CreateFromPixels(8, 8, px.data(), 256, eSurfaceFormat_RGBA8, 0);
        sprite = Sprite_Add(t);
        room = new CRoom();
        room->width = kElementW, room->height = kElementH;
        g_CurrentRoom = room;
        Layer_Create(room, 100, "Back", LAYER_KIND_ROOM);
        Layer_Create(room, 0, "Front", LAYER_KIND_ROOM);
        Draw_Clear(0);
    }
    void TearDown() override {
        RValue_Release(&result);
        g_CurrentRoom = nullptr;
        Layer_ClearRoom(room);
        delete room;
        Sprite_FreeAll();
        RoomDrawScene::TearDown();
    }
    static RValue Num(double d) {
        RValue v{};
        RValue_InitReal(&v, d);
        return v;
    }
    static RValue Str(const char* s) {
        RValue v{};
        v.flags = 0;
        RValue_InitUndefined(&v);
        RValue_SetString(&v, s);
        return v;
    }
    double Call(void (*f)(RValue&, CInstance*, CInstance*, int, RValue*), std::vector<RValue> args) {
        f(result, nullptr, nullptr, int(args.size()), args.data());
        for (RValue& a : args) RValue_Release(&a);
        return RValue_ToReal(&result);
    }
};

TEST_F(LayerElementRenderTest, BackgroundAndSpriteChangedByScript) {
    double back = Call(F_layer_background_create, {Str("Back"), Num(sprite)});
    // Without a sprite a background fills the target with its colour.
    Call(F_layer_background_sprite, {Num(back), Num(-1)});  // layer_background_change
    Call(F_layer_background_blend, {Num(back), Num(0x604020)});
    Call(F_layer_background_alpha, {Num(back), Num(0.75)});
    double front = Call(F_layer_sprite_create, {Str("Front"), Num(20), Num(30), Num(sprite)});
    Call(F_layer_sprite_angle, {Num(front), Num(90)});
    Call(F_layer_sprite_xscale, {Num(front), Num(2)});
    Call(F_layer_sprite_yscale, {Num(front), Num(3)});
    Call(F_layer_sprite_blend, {Num(front), Num(0x00FFFF)});
    Call(F_layer_sprite_x, {Num(front), Num(28)});
    double second = Call(F_layer_sprite_create, {Str("Front"), Num(48), Num(30), Num(sprite)});
    Call(F_layer_sprite_alpha, {Num(second), Num(0.5)});
    const float rect[4] = {0, 0, float(kElementW), float(kElementH)};
    DrawLayers(rect, 3);
    ExpectFrame("layers_elements_by_script");
}

}  // namespace
