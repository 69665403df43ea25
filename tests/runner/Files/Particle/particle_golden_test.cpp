// Particle drawing on the CPU device, compared byte for byte with PNGs (KW_UPDATE_GOLDENS=1
// rewrites them): the built-in shapes, blend switching and draw order, sprite frames, and a
// shape replaced by the game's embedded image.
#include <cstdlib>
#include <vector>

#include "Files/Base/Common.h"
#include "Files/Graphics/TexturePageItem.h"
#include "Files/Graphics_API/Graphics_Depth.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Particle/Particle_Asset.h"
#include "Files/Particle/Particle_Emitter.h"
#include "Files/Particle/Particle_RunnerImages.h"
#include "Files/Particle/Particle_Shapes.h"
#include "Files/Particle/Particle_Simulation.h"
#include "Files/Particle/Particle_System.h"
#include "Files/Particle/Particle_Type.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Platform/MemoryManager.h"
#include "datafile/DataFileWriter.h"
#include "runner/Files/Graphics_API/GoldenScene.h"

namespace {

class ParticleGolden : public GoldenScene {
protected:
    std::vector<TexturePageItem> items;
    void SetUp() override {
        GoldenScene::SetUp();
        Random_SetSeed(99);
        RunnerImages_Init(g_RunnerImageTable);
        Particle_CreateShapeTextures();
    }
    void TearDown() override {
        ParticleSystem_DestroyAll();
        ParticleType_FreeAll();
        Particle_FreeShapeTextures();
        Sprite_FreeTable();
        GoldenScene::TearDown();
    }
    void Clear(float r, float g, float b) {
        const float c[4] = {r, g, b, 1};
        m_device->immediateContext()->clearTarget(frame->views->targetView, c);
    }
    static int32_t ShapeType(int32_t shape, float size) {
        const int32_t t = ParticleType_Create();
        ParticleType_SetShape(t, shape);
        ParticleType_SetSize(t, size, size, 0, 0);
        return t;
    }
};

TEST_F(ParticleGolden, BuiltInShapesTinted) {
    Target(448, 128, eSurfaceFormat_RGBA8, false);
    Clear(0.12f, 0.12f, 0.16f);
    const int32_t system = ParticleSystem_CreateOnLayer(-1, true, -1);
    const int32_t tints[7] = {0xFFFFFF, 0x4080FF, 0x40FF80, 0xFF8040, 0xFFFF40, 0x40FFFF, 0xFF40FF};
    for (int32_t s = 0; s < PARTICLE_SHAPE_COUNT; ++s) {
        const int32_t t = ShapeType(s, 0.9f);
        if (s == 3) ParticleType_SetOrientation(t, 30, 30, 0, 0, false); // a turned line
        ParticleSystem_CreateParticlesColour(system, 32.0f + 64 * (s % 7), 32.0f + 64 * (s / 7), t, tints[s % 7], 1);
    }
    ParticleSystem_Draw(system, 0xFFFFFF, 1);
    ExpectFrame("particle_shapes");
}

TEST_F(ParticleGolden, AdditiveBetweenNormalAndDrawOrder) {
    Target(160, 64, eSurfaceFormat_RGBA8, false);
    Clear(0.2f, 0.2f, 0.2f);
    const int32_t normal = ShapeType(1, 0.6f), additive = ShapeType(1, 0.6f);
    ParticleType_SetBlend(additive, true);
    for (int32_t side = 0; side < 2; ++side) {
        const int32_t system = ParticleSystem_CreateOnLayer(-1, true, -1);
        ParticleSystem_SetDrawOrder(system, side == 0); // right: newest first, oldest on top
        const float x = 30.0f + 80 * side;
        ParticleSystem_CreateParticlesColour(system, x, 26, normal, 0x2020E0, 1);
        ParticleSystem_CreateParticlesColour(system, x + 20, 32, additive, 0x20E020, 1);
        ParticleSystem_CreateParticlesColour(system, x, 38, normal, 0xE02020, 1);
        ParticleSystem_Draw(system, 0xFFFFFF, 0.9f);
    }
    ExpectFrame("particle_blend_order");
}

TEST_F(ParticleGolden, SpriteFramesStretchOverTheLife) {
    Target(96, 32, eSurfaceFormat_RGBA8, false);
    Clear(0, 0, 0);
    // Four 16 x 16 frames: a bar that grows frame by frame.
    std::vector<uint32_t> page(64 * 16, 0);
    for (int f = 0; f < 4; ++f)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 4 * (f + 1); ++x) page[size_t(y * 64 + f * 16 + x)] = 0xFF000000u | (0x40u << (8 * (f % 3))) | 0x808080u;
    const int32_t id = GR_Texture_CreateFromPixels(64, 16, page.data(), int32_t(page.size() * 4), eSurfaceFormat_RGBA8, 0);
    const int32_t sprite = Sprite_AddEmpty("spr_bar");
    CSprite* s = Sprite_GetByIndex(sprite);
    s->ownsFrames = 1;
    s->ownedFrameCount = 4;
    s->frames = static_cast<TexturePageItem**>(MemoryManager_Alloc(4 * sizeof(TexturePageItem*), __FILE__, __LINE__, true));
    for (int f = 0; f < 4; ++f) {
        s->frames[f] = TexturePageItem_Make();
        *s->frames[f] = {uint16_t(f * 16), 0, 16, 16, 0, 0, 16, 16, 16, 16, int16_t(id)};
    }
    s->frameCount = 4;
    s->width = s->height = 16;
    s->xOrigin = s->yOrigin = 8;
    s->ComputeCullRadius();

    const int32_t t = ParticleType_Create();
    ParticleType_SetSprite(t, sprite, true, true, false);
    ParticleType_SetLife(t, 4, 4);
    const int32_t system = ParticleSystem_CreateOnLayer(-1, true, -1);
    // One particle per update: at drawing their ages are 3, 2, 1 and 0, frames 3 .. 0.
    for (int k = 0; k < 4; ++k) {
        ParticleSystem_CreateParticles(system, 12.0f + 24 * k, 16, t, 1);
        if (k < 3) ParticleSystem_Update(system);
    }
    ParticleSystem_Draw(system, 0xFFFFFF, 1);
    ExpectFrame("particle_sprite_stretch");
}

// The game's EMBI image "pt_shape_star" replaces built-in shape 4 (the star); shape 1 (the disk)
// stays built in. The image is 64 x 64 like the built-in ones (drawn about its centre): a hollow
// square with a cross, unlike any built-in shape.
TEST_F(ParticleGolden, EmbeddedImageReplacesAShape) {
    datafile::Writer w;
    datafile::Writer::PageItemEntry item;
    item.label = w.NewLabel();
    item.sourceWidth = item.sourceHeight = item.targetWidth = item.targetHeight = 64;
    item.boundingWidth = item.boundingHeight = 64;
    w.PageItems({item});
    w.EmbeddedImages({{"pt_shape_star", item.label}});
    std::vector<uint8_t> file = w.Build();
    GameData_SetImage(file.data(), uint32_t(file.size()));
    const uint8_t* embi = nullptr;
    for (size_t at = 8; at + 8 <= file.size(); at += 8 + (file[at + 4] | file[at + 5] << 8 | size_t(file[at + 6]) << 16))
        if (std::equal(file.begin() + long(at), file.begin() + long(at) + 4, "EMBI")) embi = file.data() + at;
    ASSERT_NE(embi, nullptr);
    ASSERT_TRUE(EmbeddedImage_LoadChunk(embi + 8, uint32_t(embi[4] | embi[5] << 8 | embi[6] << 16), file.data()));

    // Without the texture fix-up of a full load, the item is pointed at a page made here.
    std::vector<uint32_t> pixels(64 * 64, 0);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if (x < 4 || y < 4 || x > 59 || y > 59 || std::abs(x - y) < 3 || std::abs(63 - x - y) < 3)
                pixels[size_t(y * 64 + x)] = 0xFFFFFFFFu;
    const EmbeddedImage* star = EmbeddedImage_FindByName("pt_shape_star", false);
    ASSERT_NE(star, nullptr);
    star->item->texture = int16_t(GR_Texture_CreateFromPixels(64, 64, pixels.data(), 64 * 64 * 4, eSurfaceFormat_RGBA8, 0));
    Particle_FindShapeImages();
    EXPECT_EQ(Particle_ShapeImage(4), star);
    EXPECT_EQ(Particle_ShapeImage(1), nullptr);

    Target(96, 48, eSurfaceFormat_RGBA8, false);
    Clear(0.1f, 0.1f, 0.1f);
    const int32_t system = ParticleSystem_CreateOnLayer(-1, true, -1);
    const int32_t replaced = ShapeType(4, 0.5f), builtIn = ShapeType(1, 0.5f);
    ParticleSystem_CreateParticlesColour(system, 24, 24, replaced, 0x40C0FF, 1);
    ParticleSystem_CreateParticlesColour(system, 72, 24, builtIn, 0x40C0FF, 1);
    ParticleSystem_Draw(system, 0xFFFFFF, 1);
    ExpectFrame("particle_embedded_shape");

    EmbeddedImage_Reset();
    Particle_FindShapeImages();
    GameData_SetImage(nullptr, 0);
}

} // namespace
