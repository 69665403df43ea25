#pragma once
// Skeleton drawing on the CPU device: skeleton sprites whose atlas pages are textures made here
// (page i is the sprite's texture page item i), drawn through the draw_skeleton* built-ins and
// draw_self, a tint-black shader of the tests, and the blend render states checked around
// every draw.
#include <cstring>
#include <string>
#include <vector>

#include "Files/Animation/SkeletonInstance_Class.h"
#include "Files/Animation/SkeletonSprite_Class.h"
#include "Files/Animation/Skeleton_Draw.h"
#include "Files/Base/Instance_Class.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/TexturePageItem.h"
#include "Files/Graphics_API/DirectX11/ShaderM.h"
#include "Files/Graphics_API/Graphics_Frame.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Runner/Runner_ChunkReaders.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Shader/Shader_Main.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"
#include "datafile/DataFileWriter.h"
#include "datafile/FilterShaders.h"
#include "datafile/SkeletonWriter.h"
#include "runner/BuiltinCall.h"
#include "runner/Files/Graphics_API/GoldenScene.h"

namespace skeleton_draw {

// A page of RGBA pixels (0xAABBGGRR) with rectangles filled.
struct Page {
    int32_t width, height;
    bool premultiplied = false;
    std::vector<uint32_t> pixels;
    Page(int32_t w, int32_t h, bool pma = false) : width(w), height(h), premultiplied(pma), pixels(size_t(w) * size_t(h), 0) {}
    // A rectangle of one colour whose top two rows are lighter and left two columns darker, so
    // that turns and flips show; alpha falls from `a` at the left to `a` / 3 at the right when
    // `fade` is set. Premultiplied pages store the colour times its alpha.
    void Fill(int32_t x0, int32_t y0, int32_t w, int32_t h, uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255,
              bool fade = false) {
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                uint32_t cr = r, cg = g, cb = b;
                if (y < 2) cr = (cr + 255) / 2, cg = (cg + 255) / 2, cb = (cb + 255) / 2;
                else if (x < 2) cr /= 2, cg /= 2, cb /= 2;
                uint32_t ca = fade && w > 1 ? a - (a - a / 3) * uint32_t(x) / uint32_t(w - 1) : a;
                if (premultiplied) cr = cr * ca / 255, cg = cg * ca / 255, cb = cb * ca / 255;
                pixels[size_t(y0 + y) * size_t(width) + size_t(x0 + x)] = cr | cg << 8 | cb << 16 | ca << 24;
            }
    }
};

class SkeletonDrawScene : public GoldenScene {
protected:
    void SetUp() override {
        MarkMainThread();
        GoldenScene::SetUp();
        GameSpeed_SetFPS(60);
        g_SkeletonBlendModes = false;
        g_SkeletonBlendOverride = true;
        GR_SetDrawColour(0xFFFFFF);
        GR_SetDrawAlpha(1);
        // The device's white texture, which batched outline lines are drawn with.
        const uint32_t white = 0xFFFFFFFFu;
        g_WhiteTexture.id = GR_Texture_CreateFromPixels(1, 1, &white, 4, eSurfaceFormat_RGBA8, 0);
        g_WhiteTexture.record = GR_Texture_Get(g_WhiteTexture.id, false, false, false, true);
    }
    void TearDown() override {
        g_SkeletonBlendModes = false;
        g_SkeletonBlendOverride = true;
        Shader_FreeAll();
        CompiledShaders_FreeAll();
        GameData_SetImage(nullptr, 0);
        Sprite_FreeTable();
        GoldenScene::TearDown();
        g_WhiteTexture = {};
    }

    void Clear(uint32_t r, uint32_t g, uint32_t b) {
        const float c[4] = {float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f, 1};
        m_device->immediateContext()->clearTarget(frame->views->targetView, c);
    }

    // A skeleton sprite over the pages; texture page item i covers page i whole.
    int32_t SkeletonSprite(const char* name, const std::string& json, const std::string& atlas,
                           const std::vector<Page>& pages) {
        const int32_t index = Sprite_AddEmpty(name);
        CSprite* s = Sprite_GetByIndex(index);
        const size_t n = pages.size();
        s->ownsFrames = 1;
        s->ownedFrameCount = int32_t(n);
        s->frames = static_cast<TexturePageItem**>(
            MemoryManager_Alloc(n * sizeof(TexturePageItem*), __FILE__, __LINE__, true));
        datafile::SkeletonBlock block;
        block.json = json;
        block.atlas = atlas;
        for (size_t i = 0; i < n; ++i) {
            const Page& p = pages[i];
            const int32_t texture = GR_Texture_CreateFromPixels(p.width, p.height, p.pixels.data(),
                                                                p.width * p.height * 4, eSurfaceFormat_RGBA8, 0);
            s->frames[i] = TexturePageItem_Make();
            *s->frames[i] = {0, 0, uint16_t(p.width), uint16_t(p.height), 0, 0, int16_t(p.width), int16_t(p.height),
                             uint16_t(p.width), uint16_t(p.height), int16_t(texture)};
            block.pages.push_back({p.width, p.height, 0});
        }
        const std::vector<uint8_t> bytes = datafile::SkeletonBlockBytes(block);
        auto* record = new CSkeletonSprite();
        EXPECT_TRUE(record->LoadFromGameData(bytes.data() + 20, int32_t(json.size()), int32_t(atlas.size()),
                                             int32_t(n), s, int32_t(n)))
            << record->error;
        s->type = SPRITE_SKELETON;
        s->skeleton = record;
        s->frameCount = 2147483647;
        s->playbackSpeedType = 1;
        s->playbackSpeed = 1;
        s->width = s->height = 64;
        return index;
    }

    // The four blend states; every draw leaves them as it found them.
    static std::vector<uint32_t> BlendStates() {
        std::vector<uint32_t> out;
        for (int32_t i : {RS_SRCBLEND, RS_DESTBLEND, RS_SRCBLENDALPHA, RS_DESTBLENDALPHA})
            out.push_back(g_RenderStateManager.GetRenderState(i));
        return out;
    }
    void Run(const char* builtin, std::vector<RValue> args, CInstance* self = nullptr) {
        const std::vector<uint32_t> before = BlendStates();
        BuiltinCall call;
        call.Run(builtin, std::move(args), self);
        EXPECT_EQ(BlendStates(), before) << builtin;
    }
    // draw_skeleton(sprite, animation, skin, frame, x, y, xscale, yscale, angle, colour, alpha)
    void DrawSkeleton(int32_t sprite, const char* animation, const char* skin, double frame, double x, double y,
                      double xscale = 1, double yscale = 1, double angle = 0, double colour = 0xFFFFFF,
                      double alpha = 1) {
        Run("draw_skeleton", {Real(sprite), TextValue(animation), TextValue(skin), Real(frame), Real(x), Real(y),
                              Real(xscale), Real(yscale), Real(angle), Real(colour), Real(alpha)});
    }

    // A tint-black shader of the tests: texture x vertex colour, plus the uniform's dark colour
    // where the texture is dark (scaled by the texture's alpha). With `uniform` false the same
    // program without the uniform (it then adds black).
    static datafile::ShaderEntry TintBlackShader(const char* name, bool uniform) {
        static const char* kPixel = R"(
ps
sample r0, v1.xy, t0, s0
mul r1, r0, v0
add r2, l(1.0, 1.0, 1.0, 1.0), -r0
mul r2, r2, c1[0]
mul r2, r2, r0.wwww
add r1.xyz, r1, r2
mov o0, r1
)";
        std::vector<datafile::ShaderBlobSpec::Uniform> uniforms;
        if (uniform) uniforms.push_back({kSkeletonTintBlackUniform, 0, 0, 16, 3, 4, 1, 0});
        else uniforms.push_back({"u_unused", 0, 0, 16, 3, 4, 1, 0});
        return datafile::FilterShader(name, kPixel, uniforms);
    }
    std::vector<uint8_t> shaderImage;
    // Reads the shaders as the SHDR chunk of a data image; they get indices 0, 1, ...
    void LoadShaders(const std::vector<datafile::ShaderEntry>& shaders) {
        datafile::Writer w;
        datafile::WriteShaders(w, shaders);
        shaderImage = w.Build();
        auto u32 = [&](size_t at) {
            return uint32_t(shaderImage[at]) | uint32_t(shaderImage[at + 1]) << 8 |
                   uint32_t(shaderImage[at + 2]) << 16 | uint32_t(shaderImage[at + 3]) << 24;
        };
        for (size_t at = 8; at + 8 <= shaderImage.size(); at += 8 + u32(at + 4))
            if (std::memcmp(shaderImage.data() + at, "SHDR", 4) == 0) {
                GameData_SetImage(shaderImage.data(), uint32_t(shaderImage.size()));
                ASSERT_TRUE(Shader_LoadChunk(shaderImage.data() + at + 8, u32(at + 4), shaderImage.data()));
                return;
            }
        FAIL() << "no SHDR chunk";
    }
    static void UseShader(int32_t index) {
        Shader_SetPending(index < 0 ? nullptr : Shader_Get(index));
        if (g_ShaderChangePending) Shader_Apply();
    }
};

// ---- The test skeletons (authored y-up) ----------------------------------------------------

// A figure: a torso, an arm turning 90 degrees over the 30 frames of "wave" (the body rising 4),
// a mesh pennant on the arm, a head with a slot colour and a dark colour; bounding boxes round
// the torso and the head.
inline std::string FigureJson() {
    return R"({
  "skeleton": {"name": "figure"},
  "bones": [{"name": "root"}, {"name": "body", "parent": "root"},
            {"name": "arm", "parent": "body", "x": 6, "y": 22, "length": 14},
            {"name": "neck", "parent": "body", "y": 30}],
  "slots": [
    {"name": "torso", "bone": "body", "attachment": "torso"},
    {"name": "arm", "bone": "arm", "attachment": "arm"},
    {"name": "flag", "bone": "arm", "attachment": "flag", "colour": "ffe0a0ff", "dark": "2040a0"},
    {"name": "head", "bone": "neck", "attachment": "head", "colour": "c0d0ffff", "dark": "602010"},
    {"name": "torsobox", "bone": "body", "attachment": "torsobox"},
    {"name": "headbox", "bone": "neck", "attachment": "headbox"}
  ],
  "skins": [{"name": "default", "attachments": [
    {"slot": "torso", "name": "torso", "width": 12, "height": 28, "y": 14},
    {"slot": "arm", "name": "arm", "width": 14, "height": 6, "x": 7},
    {"slot": "flag", "name": "flag", "type": "mesh", "hull": 5,
     "uvs": [0, 0, 0.66, 0, 1, 0.5, 0.66, 1, 0, 1],
     "triangles": [0, 1, 4, 1, 3, 4, 1, 2, 3],
     "vertices": [14, 6, 22, 6, 28, 0, 22, -6, 14, -6]},
    {"slot": "head", "name": "head", "width": 12, "height": 12, "y": 6},
    {"slot": "torsobox", "name": "torsobox", "type": "boundingbox", "vertexCount": 4,
     "vertices": [-7, -1, 7, -1, 7, 29, -7, 29]},
    {"slot": "headbox", "name": "headbox", "type": "boundingbox", "vertexCount": 3,
     "vertices": [-8, 0, 8, 0, 0, 14]}
  ]}],
  "animations": [
    {"name": "wave", "bones": [
      {"bone": "arm", "rotate": [{"time": 0, "angle": 0}, {"time": 0.5, "angle": 90}]},
      {"bone": "body", "translate": [{"time": 0, "x": 0, "y": 0}, {"time": 0.5, "x": 0, "y": 4}]}]}
  ]
})";
}
inline std::string FigureAtlas() {
    return "page figure.png\nsize 64 64\n"
           "region torso\nbounds 0 0 12 28\n"
           "region arm\nbounds 16 0 14 6\n"
           "region flag\nbounds 16 8 24 16\n"
           "region head\nbounds 44 0 12 12\n";
}
inline Page FigurePage() {
    Page p(64, 64);
    p.Fill(0, 0, 12, 28, 200, 80, 40);
    p.Fill(16, 0, 14, 6, 60, 170, 60);
    p.Fill(16, 8, 24, 16, 230, 200, 40);
    p.Fill(44, 0, 12, 12, 240, 200, 170);
    return p;
}

} // namespace skeleton_draw
