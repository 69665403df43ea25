// Copying and editing sprites, saving them as PNG, the sprite_* checks, masks, prefetch, and
// sprite_get_info and sprite_get_texture.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Function/Function_Graphics_Arrays.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Graphics/Graphics_PNG.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_SurfaceStack.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/TexturePageItem.h"
#include "Files/Graphics_API/DirectX11/Graphics_FunctionsM.h"
#include "Files/Graphics_API/DirectX11/Graphics_TargetsM.h"
#include "Files/Graphics_API/DirectX11/RenderStateManagerM.h"
#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"
#include "Files/Graphics_API/Graphics_StateBlock.h"
#include "Files/IO/IO_Files.h"
#include "Files/Sprite/Sprite_Edit.h"
#include "runner/Files/Sprite/SpriteLoadFixture.h"

namespace {

uint32_t Shade(int32_t frame, int32_t x, int32_t y) {
    return 0xFF000000u | uint32_t(frame * 80 + 20) | uint32_t(x * 8) << 8 | uint32_t(y * 8) << 16;
}

class SpriteEditTest : public SpriteLoadTest {
protected:
    std::vector<TexturePageItem> pageItems;
    std::vector<TexturePageItem*> pagePointers;

    void SetUp() override {
        SpriteLoadTest::SetUp();
        Graphics_RegisterBuiltins();
    }
    // A sprite of `frames` w x h frames loaded from a PNG strip (it has bitmaps).
    int32_t Strip(const char* file, int32_t frames, int32_t w, int32_t h) {
        auto px = Pixels(w * frames, h, [w](int32_t x, int32_t y) { return Shade(x / w, x % w, y); });
        WriteFile(file, PngOf(px, w * frames, h));
        return Sprite_Add(file, frames, false, false, false, 0, 0);
    }
    // A sprite like one of the data file: frames on a shared page it does not own, no bitmaps.
    int32_t PageSprite(int32_t frames, int32_t w, int32_t h) {
        auto px = Pixels(w * frames, h, [w](int32_t x, int32_t y) { return Shade(x / w, x % w, y); });
        int32_t page = GR_Texture_CreateFromPixels(w * frames, h, px.data(), int32_t(px.size() * 4), 6, 0);
        pageItems.resize(size_t(frames));
        pagePointers.clear();
        for (int32_t i = 0; i < frames; ++i) {
            pageItems[size_t(i)] = {uint16_t(i * w), 0, uint16_t(w), uint16_t(h), 0, 0, int16_t(w), int16_t(h),
                                    uint16_t(w), uint16_t(h), int16_t(page)};
            pagePointers.push_back(&pageItems[size_t(i)]);
        }
        int32_t index = Sprite_AddEmpty("spr_page");
        CSprite* s = Sprite_GetByIndex(index);
        s->frames = static_cast<TexturePageItem**>(MemoryManager_Alloc(sizeof(void*) * size_t(frames), __FILE__, __LINE__, true));
        for (int32_t i = 0; i < frames; ++i) s->frames[i] = pagePointers[size_t(i)];
        s->frameCount = frames;
        s->width = w;
        s->height = h;
        s->fromGameData = 1;
        return index;
    }
    static RValue* Member(const RValue& info, const char* name) { return VXObjectBase_FindNamedMember(info.obj, name); }
};

} // namespace

TEST_F(SpriteEditTest, DuplicateOfAPageSpriteReadsItsFramesBack) {
    int32_t source = PageSprite(3, 8, 4);
    int32_t copy = Sprite_Duplicate(source);
    ASSERT_EQ(copy, source + 1);
    const CSprite* c = Sprite_GetByIndex(copy);
    EXPECT_EQ(c->bitmapCount, 3);
    EXPECT_EQ(c->textureCount, 3);
    EXPECT_EQ(c->ownsFrames, 1);
    EXPECT_EQ(c->ownedFrameCount, 3);
    EXPECT_EQ(c->maskCount, 0) << "masks are built before the bitmaps exist";
    for (int32_t f = 0; f < 3; ++f) EXPECT_EQ(BitmapWords(c, f)[9], Shade(f, 1, 1)) << f;
    EXPECT_NE(std::string(g_SpriteNames[copy]).find("__newsprite"), std::string::npos);
    EXPECT_EQ(Sprite_Duplicate(copy + 7), -1);
}

TEST_F(SpriteEditTest, MergeStretchesAndRefusesDataSprites) {
    int32_t big = Strip("big.png", 1, 64, 64), small = Strip("small.png", 1, 32, 32);
    BuiltinCall call;
    call.Run("sprite_merge", {Real(big), Real(small)});
    const CSprite* b = Sprite_GetByIndex(big);
    ASSERT_EQ(b->frameCount, 2);
    EXPECT_EQ(b->bitmaps[1]->GetWidth(), 64);
    EXPECT_EQ(b->bitmaps[1]->GetHeight(), 64);
    EXPECT_EQ(BitmapWords(b, 1)[2 * 64 + 2], Shade(0, 1, 1)) << "nearest pixel of the 32 x 32 frame";
    int32_t page = PageSprite(1, 8, 8);
    EXPECT_NE(ErrorFrom([&] { call.Run("sprite_merge", {Real(page), Real(small)}); }).find("sprite_merge() requires"),
              std::string::npos);
    EXPECT_NE(ErrorFrom([&] { call.Run("sprite_merge", {Real(page), Real(page + 9)}); }).find("invalid reference"),
              std::string::npos);
}

TEST_F(SpriteEditTest, AlphaFromATwoFrameSourceCycles) {
    int32_t destination = Strip("five.png", 5, 4, 4);
    // Source frame 0 white (alpha stays), frame 1 colour average 30.
    auto px = Pixels(8, 4, [](int32_t x, int32_t) { return x < 4 ? 0xFFFFFFFFu : 0xFF1E1E1Eu; });
    WriteFile("two.png", PngOf(px, 8, 4));
    int32_t source = Sprite_Add("two.png", 2, false, false, false, 0, 0);
    BuiltinCall call;
    call.Run("sprite_set_alpha_from_sprite", {Real(destination), Real(source)});
    const CSprite* d = Sprite_GetByIndex(destination);
    const uint32_t expected[5] = {255, 30, 255, 30, 255};
    for (int32_t f = 0; f < 5; ++f) EXPECT_EQ(BitmapWords(d, f)[0] >> 24, expected[f]) << f;
}

TEST_F(SpriteEditTest, SavesDecodeToTheFrames) {
    int32_t s = Strip("three.png", 3, 16, 16);
    BuiltinCall call;
    call.Run("sprite_save_strip", {Real(s), Text("out/strip.png")});
    call.Run("sprite_save", {Real(s), Real(1), Text("out/frame.png")});
    uint32_t size = 0;
    uint8_t* bytes = ReadSaveFile("out/strip.png", &size);
    ASSERT_NE(bytes, nullptr);
    int32_t w = 0, h = 0;
    FreePNGReader();
    const uint8_t* px = DecodePNG(bytes, size, &w, &h, false);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(w, 48);
    EXPECT_EQ(h, 16);
    uint32_t word;
    std::memcpy(&word, px + (size_t(3) * 48 + 16 + 2) * 4, 4);
    EXPECT_EQ(word, Shade(1, 2, 3));
    FreePNGReader();
    MemoryManager_Free(bytes);
    bytes = ReadSaveFile("out/frame.png", &size);
    ASSERT_NE(bytes, nullptr);
    px = DecodePNG(bytes, size, &w, &h, false);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(w, 16);
    std::memcpy(&word, px + (size_t(3) * 16 + 2) * 4, 4);
    EXPECT_EQ(word, Shade(1, 2, 3));
    FreePNGReader();
    MemoryManager_Free(bytes);
    // A sprite without bitmaps saves nothing and says so.
    int32_t page = PageSprite(1, 4, 4);
    call.Run("sprite_save", {Real(page), Real(0), Text("out/none.png")});
    EXPECT_TRUE(Logged("sprite_save() failed - no bitmap data available"));
    EXPECT_FALSE(FileExistsInSaveArea("out/none.png"));
}

TEST_F(SpriteEditTest, ValidationMasksAndPrefetch) {
    int32_t s = Strip("mask.png", 1, 48, 48);
    BuiltinCall call;
    call.Run("sprite_collision_mask", {Real(s), Real(0), Real(2), Real(40), Real(5), Real(10), Real(30), Real(1), Real(0)});
    const CSprite* sp = Sprite_GetByIndex(s);
    EXPECT_EQ(sp->bboxLeft, 10);
    EXPECT_EQ(sp->bboxRight, 40);
    EXPECT_EQ(sp->bboxTop, 5);
    EXPECT_EQ(sp->collisionKind, 0);
    EXPECT_NE(ErrorFrom([&] {
                  call.Run("sprite_collision_mask", {Real(s), Real(0), Real(2), Real(0), Real(0), Real(1), Real(1), Real(4), Real(0)});
              }).find("kind cannot be bboxkind_spine"),
              std::string::npos);
    int32_t page = PageSprite(2, 4, 4);
    EXPECT_EQ(call.Run("sprite_delete", {Real(page)}).real, 1) << "a run-time slot";
    // A skeleton stops the multi prefetch after the sprites before it.
    int32_t skeleton = Sprite_AddEmpty("spr_skeleton");
    Sprite_GetByIndex(skeleton)->type = SPRITE_SKELETON;
    RValue list;
    list.flags = 0;
    Array_CreateFromReals(&list, 3, double(s), double(skeleton), double(s));
    EXPECT_EQ(call.Run("sprite_prefetch_multi", {list}).real, -1);
    EXPECT_TRUE(Logged("sprite_prefetch_multi: spine sprite does not have skeleton"));
    EXPECT_EQ(call.Run("sprite_prefetch", {Real(s)}).real, 0);
    EXPECT_EQ(call.Run("sprite_flush", {Real(s)}).real, 0);
    EXPECT_NE(ErrorFrom([&] { call.Run("sprite_duplicate", {Real(skeleton)}); }).find("skeleton based sprites"),
              std::string::npos);
    EXPECT_EQ(call.Run("sprite_get_number", {Real(skeleton)}).real, 2147483647);
    int32_t surface = Surface_Create(4, 4, -1, 6);
    int32_t count = g_SpriteCount;
    EXPECT_EQ(RefIndex(call.Run("sprite_create_from_surface", {Real(surface), Real(0), Real(0), Real(0), Real(4), Real(0), Real(0), Real(0), Real(0)})), -1);
    EXPECT_EQ(g_SpriteCount, count);
    Surface_FreeAllTargets();
}

TEST_F(SpriteEditTest, InfoAndTextures) {
    int32_t s = Strip("info.png", 4, 6, 5);
    BuiltinCall call;
    RValue& info = call.Run("sprite_get_info", {Real(s)});
    ASSERT_EQ(RValue_Kind(&info), VALUE_OBJECT);
    EXPECT_EQ(Member(info, "num_subimages")->real, 4);
    EXPECT_EQ(Member(info, "width")->real, 6);
    RValue* frames = Member(info, "frames");
    ASSERT_EQ(RValue_Kind(frames), VALUE_ARRAY);
    ASSERT_EQ(frames->arr->length, 4);
    EXPECT_EQ(VXObjectBase_FindNamedMember(frames->arr->items[3].obj, "w")->real, 6);
    EXPECT_EQ(VXObjectBase_FindNamedMember(frames->arr->items[3].obj, "h")->real, 5);
    EXPECT_EQ(RValue_Kind(Member(info, "nineslice")), VALUE_UNDEFINED);
    EXPECT_EQ(RValue_Kind(Member(info, "messages")), VALUE_UNDEFINED);
    EXPECT_EQ(RValue_Kind(Member(info, "frame_info")), VALUE_UNDEFINED);
    int32_t empty = Sprite_AddEmpty("spr_empty");
    RValue& none = call.Run("sprite_get_info", {Real(empty)});
    EXPECT_EQ(Member(none, "num_subimages")->real, 0);
    EXPECT_EQ(RValue_Kind(Member(none, "frames")), VALUE_REAL);
    const CSprite* sp = Sprite_GetByIndex(s);
    EXPECT_EQ(call.Run("sprite_get_texture", {Real(s), Real(-1)}).ptr, sp->frames[3]);
    EXPECT_EQ(call.Run("sprite_get_texture", {Real(s), Real(2.9)}).ptr, sp->frames[2]);
}

TEST_F(SpriteEditTest, FramesFromASurfaceAndThePlaceholderCircle) {
    int32_t surface = Surface_Create(8, 4, -1, 6);
    ASSERT_TRUE(Surface_SetTarget(0, surface, -1));
    Draw_ClearAlpha(0x0000FF, 1.0f); // red
    Surface_ResetTarget();
    int32_t destination = Strip("dest.png", 1, 8, 4);
    BuiltinCall call;
    call.Run("sprite_add_from_surface", {Real(destination), Real(surface), Real(0), Real(0), Real(8), Real(4), Real(0), Real(0)});
    const CSprite* d = Sprite_GetByIndex(destination);
    ASSERT_EQ(d->frameCount, 2);
    EXPECT_EQ(BitmapWords(d, 1)[9], 0xFF0000FFu);
    EXPECT_EQ(BitmapWords(d, 0)[9], Shade(0, 1, 1)) << "the first frame is kept";
    int32_t page = PageSprite(1, 8, 4);
    EXPECT_NE(ErrorFrom([&] {
                  call.Run("sprite_add_from_surface", {Real(page), Real(surface), Real(0), Real(0), Real(8), Real(4), Real(0), Real(0)});
              }).find("requires the destination sprite to have been duplicated"),
              std::string::npos);
    EXPECT_EQ(Sprite_GetByIndex(page)->frameCount, 1);

    // The placeholder: a 64 x 64 filled circle on a transparent ground, drawn on a surface of
    // its own (with the built-in shaders), with the drawing target given back afterwards.
    StateManager_SetDefaults();
    g_RenderStateManager.ApplyAll();
    GR_CreateBlankStageTexture();
    GR_ResetStageTextures();
    GR_CreateBuiltinShaders();
    // In the draw colour: a black circle would match the cleared ground and be removed with it.
    const int32_t drawColour = int32_t(GR_GetDrawColour());
    GR_SetDrawColour(0x00FFFF);
    int32_t placeholder = Sprite_AddEmpty("spr_placeholder");
    EXPECT_EQ(Sprite_MakePlaceholder(placeholder), placeholder);
    const CSprite* p = Sprite_GetByIndex(placeholder);
    ASSERT_EQ(p->frameCount, 1);
    EXPECT_EQ(p->width, 64);
    EXPECT_EQ(p->height, 64);
    std::vector<uint32_t> words = BitmapWords(p, 0);
    EXPECT_EQ(words[0] >> 24, 0u) << "corner outside the circle";
    EXPECT_EQ(words[32 * 64 + 32], 0xFF00FFFFu) << "centre";
    EXPECT_EQ(Surface_GetTarget(), -1);
    EXPECT_EQ(Sprite_MakePlaceholder(placeholder + 50), -1);
    GR_SetDrawColour(drawColour);
    Surface_FreeAllTargets();
}
