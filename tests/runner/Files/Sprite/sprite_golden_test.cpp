// A room-less scene drawn through the sprite drawing built-ins on the CPU device, read back and
// compared byte for byte with a PNG (KW_UPDATE_GOLDENS=1 rewrites it).
#include <vector>

#include "Files/Base/Instance_Class.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Function/Function_Graphics_Sprite.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/TexturePageItem.h"
#include "Files/Graphics_API/DirectX11/Graphics_FunctionsM.h"
#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"
#include "Files/Graphics_API/Graphics_Depth.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Sprite/Sprite_NineSlice.h"
#include "host/gpu/GpuTestUtil.h"
#include "runner/Files/Graphics_API/GoldenScene.h"
#include "runner/BuiltinCall.h"

namespace {

uint32_t Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255) { return r | g << 8 | b << 16 | a << 24; }

class SpriteGolden : public GoldenScene {
protected:
    std::vector<TexturePageItem> items;
    void TearDown() override {
        Sprite_FreeTable();
        GoldenScene::TearDown();
    }
    // A sprite whose frame is item `item`.
    int32_t Sprite(const char* name, int32_t item, int32_t w, int32_t h, int32_t ox, int32_t oy) {
        int32_t index = Sprite_AddEmpty(name);
        CSprite* s = Sprite_GetByIndex(index);
        s->ownsFrames = 1;
        s->ownedFrameCount = 1;
        s->frames = static_cast<TexturePageItem**>(MemoryManager_Alloc(sizeof(TexturePageItem*), __FILE__, __LINE__, true));
        s->frames[0] = TexturePageItem_Make();
        *s->frames[0] = items[static_cast<size_t>(item)];
        s->frameCount = 1;
        s->width = w;
        s->height = h;
        s->xOrigin = ox;
        s->yOrigin = oy;
        s->ComputeCullRadius();
        return index;
    }
    static void Call(const char* name, std::vector<double> values, CInstance* self = nullptr) {
        CallWithReals(name, values, self);
    }
};

TEST_F(SpriteGolden, RoomlessScene) {
    Target(192, 112, eSurfaceFormat_RGBA8, true);
    const float grey[4] = {30 / 255.0f, 30 / 255.0f, 36 / 255.0f, 1};
    m_device->immediateContext()->clearTarget(frame->views->targetView, grey);
    // A 64 x 16 page: a ball, a checker, and a 16 x 16 nine-slice frame (4-pixel border, striped
    // centre) twice over in its two halves.
    std::vector<uint32_t> page(64 * 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            int dx = 2 * x - 15, dy = 2 * y - 15, r2 = dx * dx + dy * dy;
            uint32_t a = r2 < 100 ? 255 : r2 < 225 ? uint32_t(255 - (r2 - 100) * 2) : 0;
            page[size_t(y * 64 + x)] = Rgba(64 + x * 12, 255 - y * 12, 160, a);
            page[size_t(y * 64 + 16 + x)] = ((x / 4 + y / 4) & 1) ? Rgba(90, 90, 200) : Rgba(250, 250, 250);
            bool border = x < 4 || y < 4 || x >= 12 || y >= 12;
            bool corner = (x < 4 || x >= 12) && (y < 4 || y >= 12);
            page[size_t(y * 64 + 32 + x)] = corner ? Rgba(220, 60, 40) : border ? Rgba(240, 200, 40) : (x & 1) ? Rgba(40, 160, 90) : Rgba(20, 80, 50);
            page[size_t(y * 64 + 48 + x)] = Rgba(x * 16, y * 16, 128);
        }
    int32_t id = GR_Texture_CreateFromPixels(64, 16, page.data(), int32_t(page.size() * 4), eSurfaceFormat_RGBA8, 0);
    items = {{0, 0, 16, 16, 0, 0, 16, 16, 16, 16, int16_t(id)},
             {16, 0, 16, 16, 0, 0, 16, 16, 16, 16, int16_t(id)},
             {32, 0, 16, 16, 0, 0, 16, 16, 16, 16, int16_t(id)},
             {48, 0, 16, 16, 0, 0, 16, 16, 16, 16, int16_t(id)}};
    int32_t ball = Sprite("spr_ball", 0, 16, 16, 8, 8), checker = Sprite("spr_checker", 1, 16, 16, 0, 0);
    int32_t gradient = Sprite("spr_gradient", 3, 16, 16, 0, 0);
    int32_t nine[4];
    const int32_t modes[4] = {NINESLICE_STRETCH, NINESLICE_REPEAT, NINESLICE_MIRROR, NINESLICE_HIDE};
    for (int k = 0; k < 4; ++k) {
        nine[k] = Sprite("spr_nine", 2, 16, 16, 0, 0);
        CSprite* s = Sprite_GetByIndex(nine[k]);
        auto* settings = new CNineSliceData();
        settings->left = settings->top = settings->right = settings->bottom = 4;
        settings->enabled = 1;
        for (int32_t& m : settings->tileModes) m = modes[k] == NINESLICE_HIDE ? NINESLICE_STRETCH : modes[k];
        if (modes[k] == NINESLICE_HIDE) settings->tileModes[NINESLICE_CENTRE] = NINESLICE_HIDE;
        CSprite::SetNineSlice(s, settings);
    }

    Call("draw_sprite", {double(ball), 0, 12, 12});
    Call("draw_sprite_ext", {double(ball), 0, 40, 14, 1.5, 1.0, 0, double(0xFFFFFF), 1});
    Call("draw_sprite_ext", {double(ball), 0, 68, 12, 1, 1, 30, double(0x40FFFF), 1});
    Call("draw_sprite_ext", {double(ball), 0, 92, 12, 1, 1, 0, double(0xFFFFFF), 0.5});
    Call("draw_sprite_part", {double(checker), 0, 4, 4, 8, 8, 104, 4});
    Call("draw_sprite_stretched", {double(gradient), 0, 120, 2, 24, 20});
    Call("draw_sprite_general", {double(checker), 0, 0, 0, 16, 16, 150, 4, 1, 1, 0, double(0x0000FF), double(0x00FF00),
                                 double(0xFF0000), double(0xFFFFFF), 0.9});
    Call("draw_sprite_pos", {double(gradient), 0, 170, 2, 188, 6, 184, 22, 172, 18, 1});
    // draw_self on an instance: scaled, turned and tinted from its own fields.
    CInstance* inst = new CInstance(20, 46, 100001, -1, false);
    inst->sprite_index = ball;
    inst->image_xscale = 2;
    inst->image_yscale = 1.5f;
    inst->image_angle = -20;
    inst->image_blend = 0xA0FFA0;
    Call("draw_self", {}, inst);
    delete inst;
    // Nine-slice: stretch, repeat, mirror and a hidden centre, each 40 x 28.
    for (int k = 0; k < 4; ++k) Call("draw_sprite_stretched", {double(nine[k]), 0, 44.0 + 37 * k, 34, 34, 28});
    Call("draw_sprite_ext", {double(nine[0]), 0, 8, 72, 4, 2.25, 0, double(0xFFFFFF), 1});
    Call("draw_sprite_ext", {double(nine[1]), 0, 90, 72, 5.5, 2.25, 10, double(0xFFC0C0), 1});
    ExpectFrame("sprite_scene");
}

} // namespace
