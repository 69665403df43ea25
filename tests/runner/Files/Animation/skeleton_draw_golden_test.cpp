// Skeleton drawing on the CPU device, compared byte for byte with PNGs (KW_UPDATE_GOLDENS=1
// rewrites them): poses, turns and flips of region and mesh attachments; slot blend modes on
// plain and premultiplied pages; the premultiplied override and a game's own blend; clipping;
// slot and dark colours through a tint-black shader; collision outlines. Every draw leaves the
// blend states as it found them.
#include "SkeletonDrawScene.h"
#include "Files/Particle/Particle_Simulation.h"
#include "Files/Particle/Particle_System.h"
#include "Files/Particle/Particle_Type.h"

namespace skeleton_draw {
namespace {

// Eight swatches on one bone: normal, additive, multiply and screen slots on a plain page (top
// row) and on a premultiplied page (bottom row); both pages hold the same fading orange.
std::string SwatchJson() {
    std::string slots, attachments;
    const char* modes[4] = {"normal", "additive", "multiply", "screen"};
    for (int row = 0; row < 2; ++row)
        for (int k = 0; k < 4; ++k) {
            const std::string name = std::string(row ? "p" : "") + modes[k];
            if (!slots.empty()) slots.append(","), attachments.append(",");
            slots.append(R"({"name": ")").append(name).append(R"(", "bone": "root", "attachment": ")");
            slots.append(name).append(R"(", "blend": ")").append(modes[k]).append(R"("})");
            attachments.append(R"({"slot": ")").append(name).append(R"(", "name": ")").append(name);
            attachments.append(R"(", "path": ")").append(row ? "pswatch" : "swatch");
            attachments.append(R"(", "width": 16, "height": 16, "x": )").append(std::to_string(-27 + 18 * k));
            attachments.append(R"(, "y": )").append(row ? "-10" : "10").append("}");
        }
    std::string json = R"({"bones": [{"name": "root"}], "slots": [)";
    json.append(slots).append(R"(], "skins": [{"name": "default", "attachments": [)").append(attachments);
    json.append("]}]}");
    return json;
}
const char* kSwatchAtlas = "page plain.png\nsize 16 16\nregion swatch\nbounds 0 0 16 16\n"
                           "page pma.png\nsize 16 16\npma 1\nregion pswatch\nbounds 0 0 16 16\n";
std::vector<Page> SwatchPages() {
    Page plain(16, 16), pma(16, 16, true);
    plain.Fill(0, 0, 16, 16, 230, 120, 30, 255, true);
    pma.Fill(0, 0, 16, 16, 230, 120, 30, 255, true);
    return {plain, pma};
}

// A back block, a diamond clip from the "clip" slot, a middle block and a front bar. Skin
// "ended": the clip ends after the middle block; skin "open": it never ends, so the front bar
// is clipped too and the skeleton ends while clipping.
std::string ClipJson() {
    const char* diamond = R"("type": "clipping", "vertexCount": 4, "vertices": [0, 2, 18, 20, 0, 38, -18, 20])";
    std::string json = R"({
  "bones": [{"name": "root"}],
  "slots": [
    {"name": "back", "bone": "root", "attachment": "back", "colour": "8090b0ff"},
    {"name": "clip", "bone": "root", "attachment": "clip"},
    {"name": "mid", "bone": "root", "attachment": "mid", "colour": "ff8040ff"},
    {"name": "front", "bone": "root", "attachment": "front", "colour": "40ff80c0"}],
  "skins": [
    {"name": "default", "attachments": [
      {"slot": "back", "name": "back", "path": "block", "width": 14, "height": 40, "x": -12, "y": 20},
      {"slot": "mid", "name": "mid", "path": "block", "width": 40, "height": 12, "y": 24, "rotation": 20},
      {"slot": "front", "name": "front", "path": "block", "width": 8, "height": 44, "x": 6, "y": 20}]},
    {"name": "ended", "attachments": [{"slot": "clip", "name": "clip", )";
    json.append(diamond).append(R"(, "end": "mid"}]},
    {"name": "open", "attachments": [{"slot": "clip", "name": "clip", )");
    json.append(diamond).append("}]}]}");
    return json;
}
const char* kClipAtlas = "page block.png\nsize 8 8\nregion block\nbounds 0 0 8 8\n";
std::vector<Page> ClipPages() {
    Page p(8, 8);
    p.Fill(0, 0, 8, 8, 255, 255, 255);
    return {p};
}

// Horizontal stripes, dark and light, under the blend scenes.
void Stripes(int32_t width, int32_t height) {
    for (int32_t y = 0; y < height; y += 8) {
        const int32_t c = (y / 8) % 2 ? 0xE0C0A0 : 0x302820;
        Draw_RectangleColour(0, float(y), float(width), float(y + 4), c, c, c, c, false);
    }
}

class SkeletonGolden : public SkeletonDrawScene {};

TEST_F(SkeletonGolden, PosesTurnsAndFlips) {
    Target(300, 72, eSurfaceFormat_RGBA8, false);
    Clear(30, 30, 36);
    const int32_t figure = SkeletonSprite("spr_figure", FigureJson(), FigureAtlas(), {FigurePage()});
    DrawSkeleton(figure, "wave", "default", 0, 20, 60);
    DrawSkeleton(figure, "wave", "default", 10, 70, 60);
    DrawSkeleton(figure, "wave", "default", 20, 120, 60);
    DrawSkeleton(figure, "wave", "default", 10, 196, 36, 1, 1, 90);
    DrawSkeleton(figure, "wave", "default", 10, 236, 60, -1, 1);
    DrawSkeleton(figure, "wave", "default", 10, 270, 10, 1, -1, 0, 0x80FFFF, 0.75);
    ExpectFrame("skeleton_poses");
}

// A particle stretching a skeleton sprite over its life spreads the first animation's duration
// (the wave, half a second): four particles one step apart with lives of 4 have the frames
// 0.375, 0.25, 0.125 and 0, which the sprite (two frames per second, so its animation has one
// whole frame and is drawn) shows at 0.1875, 0.125, 0.0625 and 0 s.
TEST_F(SkeletonGolden, ParticlesStretchTheFirstAnimationOverTheirLife) {
    Target(240, 72, eSurfaceFormat_RGBA8, false);
    Clear(30, 30, 36);
    const int32_t figure = SkeletonSprite("spr_figure", FigureJson(), FigureAtlas(), {FigurePage()});
    CSprite* s = Sprite_GetByIndex(figure);
    s->playbackSpeedType = 0;
    s->playbackSpeed = 2;
    const int32_t type = ParticleType_Create();
    ParticleType_SetSprite(type, figure, true, true, false);
    ParticleType_SetLife(type, 4, 4);
    const int32_t system = ParticleSystem_CreateOnLayer(-1, true, -1);
    for (int k = 0; k < 4; ++k) {
        ParticleSystem_CreateParticles(system, 30.0f + 60 * float(k), 60, type, 1);
        if (k < 3) ParticleSystem_Update(system);
    }
    ParticleSystem_Draw(system, 0xFFFFFF, 1);
    ExpectFrame("skeleton_particles_stretch");
    ParticleSystem_DestroyAll();
    ParticleType_FreeAll();
}

TEST_F(SkeletonGolden, SlotBlendModesOnPlainAndPremultipliedPages) {
    Target(96, 48, eSurfaceFormat_RGBA8, false);
    Clear(30, 30, 36);
    Stripes(96, 48);
    const int32_t swatches = SkeletonSprite("spr_swatches", SwatchJson(), kSwatchAtlas, SwatchPages());
    g_SkeletonBlendModes = true;
    DrawSkeleton(swatches, "", "default", 0, 48, 24);
    ExpectFrame("skeleton_blend_modes");
}

// Left: the default settings on the standard blend (premultiplied slots switch to source one,
// colours times alpha; slot modes ignored). Right: the game's additive blend, under which
// premultiplied colours are left alone.
TEST_F(SkeletonGolden, PremultipliedOverrideAndTheGamesOwnBlend) {
    Target(192, 48, eSurfaceFormat_RGBA8, false);
    Clear(30, 30, 36);
    Stripes(192, 48);
    const int32_t swatches = SkeletonSprite("spr_swatches", SwatchJson(), kSwatchAtlas, SwatchPages());
    DrawSkeleton(swatches, "", "default", 0, 48, 24);
    GR_SetBlendMode(1);
    DrawSkeleton(swatches, "", "default", 0, 144, 24);
    GR_SetBlendMode(0);
    ExpectFrame("skeleton_premultiplied");
}

// Left: the open clip (the skeleton ends while clipping); right, drawn after it: the clip that
// ends after the middle block, so the back block and the front bar are whole.
TEST_F(SkeletonGolden, ClippingUpToTheEndSlotAndAtTheSkeletonsEnd) {
    Target(112, 56, eSurfaceFormat_RGBA8, false);
    Clear(30, 30, 36);
    const int32_t clip = SkeletonSprite("spr_clip", ClipJson(), kClipAtlas, ClipPages());
    DrawSkeleton(clip, "", "open", 0, 30, 48);
    DrawSkeleton(clip, "", "ended", 0, 82, 48);
    ExpectFrame("skeleton_clipping");
}

// The figure's slot colours and dark colours through the tint-black shader of the tests, at two
// alphas and tinted, then without a shader.
TEST_F(SkeletonGolden, SlotAndDarkColoursThroughATintBlackShader) {
    LoadShaders({TintBlackShader("shd_tint_black", true)});
    Target(200, 64, eSurfaceFormat_RGBA8, false);
    Clear(30, 30, 36);
    const int32_t figure = SkeletonSprite("spr_figure", FigureJson(), FigureAtlas(), {FigurePage()});
    UseShader(0);
    DrawSkeleton(figure, "wave", "default", 12, 24, 56);
    DrawSkeleton(figure, "wave", "default", 12, 74, 56, 1, 1, 0, 0xFFFFFF, 0.5);
    DrawSkeleton(figure, "wave", "default", 12, 124, 56, 1, 1, 0, 0x40C0FF, 1);
    UseShader(-1);
    DrawSkeleton(figure, "wave", "default", 12, 174, 56);
    ExpectFrame("skeleton_tint_black");
}

// draw_skeleton_collision in the draw colour (its colour argument unused), an instance's own
// skeleton with its collision drawing on, and the outlines again while a shader is set.
TEST_F(SkeletonGolden, CollisionOutlines) {
    LoadShaders({TintBlackShader("shd_tint_black", true)});
    Target(200, 64, eSurfaceFormat_RGBA8, false);
    Clear(30, 30, 36);
    const int32_t figure = SkeletonSprite("spr_figure", FigureJson(), FigureAtlas(), {FigurePage()});
    GR_SetDrawColour(0x40FFFF);
    Run("draw_skeleton_collision", {Real(figure), TextValue("wave"), Real(20), Real(30), Real(56), Real(1), Real(1),
                                    Real(0), Real(0x0000FF)});
    CInstance* inst = new CInstance(100, 56, 100001, -1, false);
    inst->sprite_index = figure;
    inst->image_index = 10;
    inst->image_angle = 30;
    inst->GetSkeletonInstance()->SetDrawCollision(true);
    GR_SetDrawColour(0xFF60FF);
    Run("draw_self", {}, inst);
    delete inst;
    UseShader(0);
    GR_SetDrawColour(0x60FF60);
    Run("draw_skeleton_collision", {Real(figure), TextValue("wave"), Real(0), Real(170), Real(56), Real(1.25),
                                    Real(1.25), Real(-15), Real(0xFFFFFF)});
    UseShader(-1);
    ExpectFrame("skeleton_collision");
}

} // namespace
} // namespace skeleton_draw

namespace skeleton_draw {
namespace {

// Attachments made from a bitmap sprite's frames: frame 1 replaces the head, frame 0 (scaled,
// turned, tinted, translucent) the pennant; the instance draws its own sprite, then
// draw_skeleton_instance draws a copy of it, which shows the same attachments, further on.
TEST_F(SkeletonGolden, CustomAttachmentsFromABitmapSpritesFrames) {
    Target(120, 64, eSurfaceFormat_RGBA8, false);
    Clear(30, 30, 36);
    const int32_t figure = SkeletonSprite("spr_figure", FigureJson(), FigureAtlas(), {FigurePage()});
    Page page(32, 16);
    page.Fill(0, 0, 16, 16, 90, 200, 230);
    page.Fill(16, 0, 16, 16, 250, 240, 90);
    page.Fill(20, 4, 8, 8, 40, 60, 200);
    const int32_t texture = GR_Texture_CreateFromPixels(32, 16, page.pixels.data(), 32 * 16 * 4, eSurfaceFormat_RGBA8, 0);
    const int32_t badge = Sprite_AddEmpty("spr_badge");
    CSprite* b = Sprite_GetByIndex(badge);
    b->ownsFrames = 1;
    b->ownedFrameCount = 2;
    b->frames = static_cast<TexturePageItem**>(MemoryManager_Alloc(2 * sizeof(TexturePageItem*), __FILE__, __LINE__, true));
    for (int f = 0; f < 2; ++f) {
        b->frames[f] = TexturePageItem_Make();
        *b->frames[f] = {uint16_t(16 * f), 0, 16, 16, 0, 0, 16, 16, 16, 16, int16_t(texture)};
    }
    b->frameCount = 2;
    b->width = b->height = 16;

    CInstance* inst = new CInstance(30, 60, 100001, -1, false);
    inst->sprite_index = figure;
    inst->image_index = 10;
    CSkeletonInstance* state = inst->GetSkeletonInstance();
    ASSERT_NE(state, nullptr);
    state->CreateSpriteAttachment("badge", b, 1, 0, 6, 1, 1, 0, 0xFFFFFF, 1, false);
    state->CreateSpriteAttachment("patch", b, 0, 20, 0, 0.75, 0.5, 30, 0x80FF80, 0.8, false);
    state->SetAttachment("head", "badge", false);
    state->SetAttachment("flag", "patch", false);
    Run("draw_self", {}, inst);
    const std::vector<uint32_t> before = BlendStates();
    state->DrawInstance("wave", "default", 25, 86, 60, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(BlendStates(), before);
    EXPECT_STREQ(state->GetAttachment("head"), "badge");
    delete inst;
    ExpectFrame("skeleton_custom_attachments");
}

} // namespace
} // namespace skeleton_draw
