// Run-time texture groups drawn and collided on the CPU device, compared byte for byte with PNGs
// (KW_UPDATE_GOLDENS=1 rewrites them), and screen captures of a letterboxed back buffer read back
// with libpng.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_String.h"
#include "Files/Function/Function_Graphics_Arrays.h"
#include "Files/Function/Function_Graphics_TextureGroup.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_TextureGroup.h"
#include "Files/Graphics/Graphics_TextureLoad.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Graphics_API/DirectX11/Graphics_TargetsM.h"
#include "Files/Graphics_API/Graphics_Frame.h"
#include "Files/Graphics_API/Graphics_Port.h"
#include "Files/Graphics_API/Graphics_Window.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Win32/Kilnworks.h"
#include "Win32/Win32_SharedBlock.h"
#include "Win32/Win32_Paths.h"
#include "common/TestFiles.h"
#include "datafile/ImageEncoders.h"
#include "runner/BuiltinCall.h"
#include "runner/RuntimeFixture.h"
#include "runner/Files/Graphics_API/GoldenScene.h"

namespace {

uint32_t Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255) { return r | g << 8 | b << 16 | a << 24; }

class TextureGroupGolden : public GoldenScene {
protected:
    TextureLoadManager manager;
    std::filesystem::path bundle;
    int32_t buffer = -1;

    void SetUp() override {
        GoldenScene::SetUp();
        MarkMainThread();
        // Member names map back from their slots as in a game of the current format.
        g_NewReferenceFormat = true;
        manager.Init();
        manager.asynchronous = false;
        g_TextureLoadManager = &manager;
        bundle = testsupport::ScratchFolder("kw-texgroups-");
        std::ofstream(bundle / "game.win") << "";
        std::string game = (bundle / "game.win").string();
        Runner_SetGameFileName(game.c_str());
        Paths_ResetGameDirectory();
        setenv("XDG_DATA_HOME", (bundle / "save").c_str(), 1);
        Paths_ResetSavePrePend();
        Paths_SetGameHeader("kwtexgroups", 0);
    }
    void TearDown() override {
        if (buffer >= 0) DestroyBuffer(buffer);
        Sprite_FreeAll();
        TextureGroup_FreeAll();
        g_TextureLoadManager = nullptr;
        g_ScreenTarget = nullptr;
        g_NewReferenceFormat = false;
        GoldenScene::TearDown();
        Paths_ResetSavePrePend();
        std::filesystem::remove_all(bundle);
    }

    // A strip of two 16 x 16 frames: a disc on a clear ground, in two colour schemes.
    static std::vector<uint8_t> Strip() {
        std::vector<uint32_t> px(32 * 16, 0);
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 32; ++x) {
                int32_t dx = 2 * (x % 16) - 15, dy = 2 * y - 15;
                if (dx * dx + dy * dy < 225)
                    px[size_t(y) * 32 + size_t(x)] = x < 16 ? Rgba(230, 60 + y * 10, 40) : Rgba(40, 90 + x * 4, 220);
            }
        return datafile::EncodePngImage(px.data(), 32, 16);
    }
    static RValue Text(const char* text) {
        RValue v;
        v.flags = 0;
        RValue_InitString(&v, text);
        return v;
    }
    static void Add(const char* name, RValue source, const char* prefix) {
        std::string json = std::string(R"({"sprites": {")") + prefix + R"(_ball": {"width": 16, "height": 16,
            "xoffset": 8, "yoffset": 8, "bbox_kind": 2, "frames": [{"x": 0}, {"x": 16}]}}})";
        RValue n = Text(name), d = Text(json.c_str());
        EXPECT_EQ(ErrorFrom([&] { TextureGroup_AddFromDefinition(&n, &source, &d); }), "<no error>");
        RValue_Release(&n);
        RValue_Release(&d);
        RValue_Release(&source);
    }
};

TEST_F(TextureGroupGolden, SpritesOfGroupsFromAFileAndABufferDrawAndCollideByTheirMasks) {
    std::vector<uint8_t> png = Strip();
    std::ofstream(bundle / "balls.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                                std::streamsize(png.size()));
    Add("FromFile", Text("balls.png"), "file");
    buffer = CreateBuffer(int32_t(png.size()), eBuffer_Fixed, 1);
    std::memcpy(GetBufferByIndex(buffer)->m_pData, png.data(), png.size());
    RValue ref;
    ref.flags = 0;
    ref.kind = VALUE_REF;
    ref.v64 = int64_t(REFTAG_BUFFER) << 32 | uint32_t(buffer);
    Add("FromBuffer", ref, "buffer");

    Target(72, 24, eSurfaceFormat_RGBA8, false);
    const float grey[4] = {30 / 255.0f, 30 / 255.0f, 36 / 255.0f, 1};
    m_device->immediateContext()->clearTarget(frame->views->targetView, grey);
    // Drawing loads each group's page on first use (autoloading, synchronous here).
    int32_t file = Sprite_Find("file_ball"), fromBuffer = Sprite_Find("buffer_ball");
    EXPECT_EQ(ErrorFrom([&] {
                  CallWithReals("draw_sprite", {double(file), 0, 12, 12});
                  CallWithReals("draw_sprite", {double(file), 1, 36, 12});
                  CallWithReals("draw_sprite_ext", {double(fromBuffer), 1, 60, 12, 1, 1, 90, 0xFFFFFF, 1});
              }),
              "<no error>");
    ExpectFrame("texture_group_sprites");

    CSprite* s = Sprite_GetByIndex(file);
    ASSERT_EQ(s->maskCount, 1);
    EXPECT_TRUE(s->PreciseCollidePoint(0, 100, 100, 1, 1, 0, 100, 100)) << "the centre";
    EXPECT_FALSE(s->PreciseCollidePoint(0, 100, 100, 1, 1, 0, 93, 93)) << "a corner of the box";
    EXPECT_TRUE(s->PreciseCollidePoint(0, 100, 100, 1, 1, 0, 93, 100)) << "the left edge's middle";
}

class ScreenCapture : public TextureGroupGolden {
protected:
    SharedRunnerBlock block{};

    void SetUp() override {
        TextureGroupGolden::SetUp();
        SharedRunnerBlock_SetDefaults(&block);
        g_SharedRunnerBlock = &block;
        // An 80 x 40 window showing a 40 x 40 surface: bars of 20 on both sides.
        g_DisplayWidth = block.clientWidth = 80;
        g_DisplayHeight = block.clientHeight = 40;
        g_ApplicationSurfaceWidth = g_ApplicationSurfaceHeight = 40;
        g_PortKeepAspect = true;
        g_AppSurfaceActive = true;
        // The back buffer: columns 0..79 each in their own red, green down the rows, alpha 0.
        std::vector<uint32_t> px(80 * 40);
        for (int32_t y = 0; y < 40; ++y)
            for (int32_t x = 0; x < 80; ++x) px[size_t(y) * 80 + size_t(x)] = Rgba(uint32_t(x * 3), uint32_t(y * 6), 7, 0);
        int32_t id = GR_Texture_CreateFromPixels(80, 40, px.data(), int32_t(px.size() * 4), eSurfaceFormat_RGBA8, 0);
        ASSERT_TRUE(GR_Texture_Exists(id));
        back = g_ScreenTarget = GR_Texture_Exists(id)->texture;
    }
    D3DTexture* back = nullptr;
    void TearDown() override {
        g_SharedRunnerBlock = nullptr;
        g_DisplayWidth = g_DisplayHeight = 0;
        g_ApplicationSurfaceWidth = g_ApplicationSurfaceHeight = -1;
        g_PortKeepAspect = false;
        TextureGroupGolden::TearDown();
    }
    bool Saved(const char* name, gputest::Image* image) {
        return gputest::readPng((bundle / "save" / "kwtexgroups" / name).string(), image);
    }
    static uint32_t At(const gputest::Image& image, uint32_t x, uint32_t y) {
        const uint8_t* p = &image.rgba[(size_t(y) * image.width + x) * 4];
        return Rgba(p[0], p[1], p[2], p[3]);
    }
};

TEST_F(ScreenCapture, TheDrawnAreaInsideTheBarsWithOpaqueAlpha) {
    RValue file = Text("shot.png");
    CallWithReals("screen_save", {});  // no name: nothing written where it could be found
    BuiltinCall call;
    call.Run("screen_save", {file});
    gputest::Image image;
    ASSERT_TRUE(Saved("shot.png", &image));
    EXPECT_EQ(image.width, 40u);
    EXPECT_EQ(image.height, 40u);
    EXPECT_EQ(At(image, 0, 0), Rgba(60, 0, 7)) << "column 20 of the back buffer, alpha forced to 255";
    EXPECT_EQ(At(image, 39, 39), Rgba(177, 234, 7));
}

TEST_F(ScreenCapture, PartsAreClippedToTheWindow) {
    struct Case {
        const char* file;
        double x, y, w, h;
        uint32_t width, height;  // 0: nothing written
        uint32_t first;
    } cases[] = {
        {"left.png", -10, 0, 100, 4, 80, 4, Rgba(0, 0, 7)},
        {"inside.png", 5, 6, 10, 2, 10, 2, Rgba(15, 36, 7)},
        {"past.png", 90, 0, 10, 10, 0, 0, 0},
        {"above.png", 0, -50, 10, 20, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        BuiltinCall call;
        call.Run("screen_save_part", {Text(c.file), RValue{{c.x}, 0, VALUE_REAL}, RValue{{c.y}, 0, VALUE_REAL},
                                      RValue{{c.w}, 0, VALUE_REAL}, RValue{{c.h}, 0, VALUE_REAL}});
        gputest::Image image;
        if (c.width == 0) {
            EXPECT_FALSE(Saved(c.file, &image));
            continue;
        }
        ASSERT_TRUE(Saved(c.file, &image));
        EXPECT_EQ(image.width, c.width) << "x -10 and width 100: 90 columns, cut to the window's 80";
        EXPECT_EQ(image.height, c.height);
        EXPECT_EQ(At(image, 0, 0), c.first);
    }
}

TEST_F(ScreenCapture, OtherFormatsAreRefused) {
    D3DTexture* wide = D3DTexture_Alloc(80, 40, 0, kCreateTarget, eSurfaceFormat_RGBA16F);
    g_ScreenTarget = wide;
    BuiltinCall call;
    EXPECT_EQ(ErrorFrom([&] { call.Run("screen_save", {Text("wide.png")}); }),
              std::string("screen_save() trying to save screen from surface with unsupported format ") +
                  SurfaceFormat_Name(eSurfaceFormat_RGBA16F));
    gputest::Image image;
    EXPECT_FALSE(Saved("wide.png", &image));
    g_ScreenTarget = back;
}

} // namespace
