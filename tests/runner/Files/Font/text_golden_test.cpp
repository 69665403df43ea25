// Text on the CPU device, read back and compared byte for byte with PNGs (KW_UPDATE_GOLDENS=1
// rewrites them): the built-in default font through the draw_text built-ins in every placing;
// fonts of a writer-made data file (a sheet font with kerning, a distance-field font with its
// effects, a sprite font) and text drawn into a surface. The data fonts' glyph images are cut
// from the default font's committed sheet. FreeType text has no golden frame: its rasteriser
// may change between releases.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_String.h"
#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/Graphics_PNG.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_SurfaceStack.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TextureDraw.h"
#include "Files/Graphics_API/DirectX11/ShaderM.h"
#include "Files/Graphics_API/DirectX11/Graphics_TargetsM.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Shader/Shader_Main.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Platform/MainThread.h"
#include "common/TestFiles.h"
#include "datafile/DataFileWriter.h"
#include "datafile/FontWriter.h"
#include "datafile/ImageEncoders.h"
#include "datafile/SdfShaders.h"
#include "datafile/ShaderWriter.h"
#include "datafile/SpriteWriter.h"
#include "runner/BuiltinCall.h"
#include "runner/Files/Graphics_API/GoldenScene.h"

namespace {

// The default font's glyph table: char, x, y, w, h, shift, offset on its sheet.
struct SheetGlyph {
    int32_t chr, x, y, w, h, shift, offset;
};
const SheetGlyph kSheetGlyphs[] = {
#include "Files/Font/Font_DefaultGlyphs.inc"
};

class TextGolden : public GoldenScene {
protected:
    std::vector<uint8_t> image;

    void SetUp() override {
        GoldenScene::SetUp();
        MarkMainThread();
        GameData_ResetLoadState();
        Font_FreeAll();
        // The draw state the game starts with: game preparation gives the initial draw colour.
        Draw_ResetTextState();
    }
    void TearDown() override {
        Font_FreeAll();
        Draw_ResetTextState();
        Sprite_FreeTable();
        Shader_FreeAll();
        CompiledShaders_FreeAll();
        g_RenderTargetStack = {};
        Surface_ResetStack();
        Surface_FreeAllTargets();
        GR_Texture_ForgetGameData();
        GameData_SetImage(nullptr, 0);
        GameData_ResetLoadState();
        GoldenScene::TearDown();
    }
    // A built-in called with x, y, a text, then reals.
    static void Text(const char* name, double x, double y, const char* text, std::vector<double> rest = {}) {
        std::vector<RValue> args(3 + rest.size());
        for (RValue& a : args) a.flags = 0;
        RValue_InitReal(&args[0], x);
        RValue_InitReal(&args[1], y);
        RValue_InitString(&args[2], text);
        for (size_t i = 0; i < rest.size(); ++i) RValue_InitReal(&args[3 + i], rest[i]);
        BuiltinCall call;
        call.Run(name, std::move(args));
    }
    void Clear(float r, float g, float b) {
        const float colour[4] = {r, g, b, 1};
        m_device->immediateContext()->clearTarget(frame->views->targetView, colour);
    }

    // The default font's glyphs for the characters, each image `scale` times larger (nearest),
    // with these kerning pairs.
    static std::vector<datafile::GlyphImage> Glyphs(const std::string& characters, int32_t scale,
                                                    const std::vector<std::pair<std::string, int16_t>>& kerning = {}) {
        std::ifstream in(KW_DEFAULT_FONT_SHEET, std::ios::binary);
        std::vector<uint8_t> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        int32_t w = 0, h = 0;
        const uint8_t* rgba = DecodePNG(png.data(), uint32_t(png.size()), &w, &h, false);
        std::vector<datafile::GlyphImage> out;
        for (const SheetGlyph& s : kSheetGlyphs) {
            if (characters.find(char(s.chr)) == std::string::npos) continue;
            datafile::GlyphImage g;
            g.glyph.chr = uint16_t(s.chr);
            g.glyph.shift = int16_t(s.shift * scale);
            g.glyph.offset = int16_t(s.offset * scale);
            for (const auto& [pair, amount] : kerning)
                if (uint8_t(pair[1]) == s.chr) g.glyph.kerning.push_back({uint8_t(pair[0]), amount});
            g.width = uint16_t(s.w * scale);
            g.height = uint16_t(s.h * scale);
            for (int32_t y = 0; y < g.height; ++y)
                for (int32_t x = 0; x < g.width; ++x)
                    g.coverage.push_back(rgba ? rgba[(size_t(s.y + y / scale) * size_t(w) + size_t(s.x + x / scale)) * 4 + 3] : 0);
            out.push_back(std::move(g));
        }
        FreePNGReader();
        return out;
    }
    // A data font on its own sheet (the page is TXTR entry `page`).
    static datafile::FontEntry SheetFont(datafile::Writer& w, const std::string& name, const datafile::FontSheet& sheet,
                                         int32_t page, std::vector<datafile::Writer::PageItemEntry>* items) {
        datafile::FontEntry f;
        f.name = name;
        f.faceName = "Sheet of " + name;
        f.sheet = w.NewLabel();
        f.glyphs = sheet.glyphs;
        f.first = 32;
        f.last = 127;
        datafile::Writer::PageItemEntry item;
        item.sourceWidth = item.boundingWidth = uint16_t(sheet.width);
        item.sourceHeight = item.boundingHeight = uint16_t(sheet.height);
        item.targetWidth = int16_t(sheet.width);
        item.targetHeight = int16_t(sheet.height);
        item.texture = int16_t(page);
        item.label = f.sheet;
        items->push_back(item);
        return f;
    }
    static datafile::Writer::TextureEntry Page(const datafile::FontSheet& sheet) {
        datafile::Writer::TextureEntry page;
        page.width = int32_t(sheet.width);
        page.height = int32_t(sheet.height);
        page.image = datafile::EncodePngImage(sheet.pixels.data(), sheet.width, sheet.height);
        return page;
    }
    bool Load(datafile::Writer& w) {
        image = w.Build();
        GameData_SetImage(image.data(), uint32_t(image.size()));
        return LoadGameData();
    }
};

TEST_F(TextGolden, DefaultFontInEveryPlacing) {
    Target(320, 200, 6, true);
    Clear(30 / 255.0f, 30 / 255.0f, 36 / 255.0f);
    Text("draw_text", 4, 2, "Left {default}");
    Text_SetHAlign(1);
    Text("draw_text", 160, 24, "Centre");
    Text_SetHAlign(2);
    Text("draw_text", 316, 24, "Right");
    Text_SetHAlign(0);
    Text_SetVAlign(1);
    Text("draw_text", 4, 60, "Middle\nof two");
    Text_SetVAlign(2);
    Text("draw_text", 100, 90, "Bottom");
    Text_SetVAlign(0);
    Text("draw_text_ext", 4, 96, "wrapped into a narrow column", {16, 120});
    Text("draw_text_colour", 140, 96, "Gradient", {255, 0xFF0000, 0x00FF00, 0x00FFFF, 1});
    Text("draw_text_transformed", 300, 190, "Up", {1, 1, 90});
    Text("draw_text_transformed", 140, 120, "Scaled", {2, 1.5, 0});
    Text("draw_text_transformed", 150, 170, "Turned", {1, 1, 20});
    Text("draw_text_transformed_colour", 240, 150, "Both", {1.5, 1.5, -15, 0xFFFF, 0xFFFF, 0xFF00FF, 0xFF00FF, 0.8});
    ExpectFrame("text_default_font");
}

// More distinct glyphs than a small cache has slots, in one frame: every reused slot flushes the
// queued glyphs first, so the frame has the same bytes as with a cache that holds them all.
TEST_F(TextGolden, ASmallGlyphCacheDrawsWhatALargeOneDraws) {
    std::filesystem::path home = testsupport::ScratchFolder("text_golden_");
    std::filesystem::create_directories(home / "fonts");
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", home / "fonts" / "DejaVuSans.ttf");
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    setenv("XDG_DATA_DIRS", (home / "none").c_str(), 1);
    Font_InitFreeType();
    const int32_t W = 360, H = 60;
    auto render = [&](int64_t pageSize) {
        g_FontTexturePageSize = pageSize;
        int32_t font = Font_Add("DejaVuSans", 14, false, false, 32, 127);
        EXPECT_GE(font, 0);
        Target(W, H, 6, true);
        Clear(0, 0, 0);
        Font_SetCurrent(font);
        Text_Draw(4, 4, "The quick brown fox jumps\nover the lazy dog 0123456789", -1, -1);
        GR_Batch_Flush();
        uint8_t* px = D3DTexture_ReadPixels(frame, 0, 0, W, H);
        std::vector<uint8_t> bytes(px, px + size_t(W) * H * 4);
        MemoryManager_Free(px);
        EXPECT_LT(Font_GetObject(font)->cache.slotCount, pageSize > 100 ? 100000 : 10);
        return bytes;
    };
    std::vector<uint8_t> small = render(64), large = render(1024);
    EXPECT_EQ(small, large);
    int32_t lit = 0;
    for (size_t i = 0; i < large.size(); i += 4) lit += large[i] > 128;
    EXPECT_GT(lit, 300); // the text is there
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_DATA_DIRS");
    g_FontTexturePageSize = 1024;
}

// Every printable character of the default font's sheet, cut out again as a data font.
const char* const kPrintable = " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~";

// A sheet font from the FONT chunk, with kerning pairs and an ascender offset, through
// draw_text and draw_text_ext in every alignment, a gradient, a quarter turn and scaled.
TEST_F(TextGolden, DataFontInEveryPlacing) {
    datafile::Writer w;
    datafile::FontSheet sheet = datafile::BuildFontSheet(Glyphs(kPrintable, 1, {{"AV", -3}, {"To", -3}, {"Wa", -2}}), 0, 256);
    std::vector<datafile::Writer::PageItemEntry> items;
    datafile::FontEntry font = SheetFont(w, "fnt_sheet", sheet, 0, &items);
    font.ascenderOffset = 3;
    datafile::WriteFonts(w, {font});
    w.PageItems(items);
    w.Textures({Page(sheet)});
    ASSERT_TRUE(Load(w));
    ASSERT_TRUE(Font_Exists(0));

    Target(320, 200, 6, true);
    Clear(20 / 255.0f, 40 / 255.0f, 60 / 255.0f);
    Font_SetCurrent(0);
    Text("draw_text", 4, 2, "AVATAR To Wait");
    Text_SetHAlign(1);
    Text("draw_text", 160, 26, "Centre\nof two");
    Text_SetHAlign(2);
    Text("draw_text", 316, 26, "Right");
    Text_SetHAlign(0);
    Text_SetVAlign(1);
    Text("draw_text", 4, 80, "Middle");
    Text_SetVAlign(2);
    Text("draw_text", 100, 100, "Bottom");
    Text_SetVAlign(0);
    Text("draw_text_ext", 4, 104, "wrapped into a narrow column", {18, 110});
    Text("draw_text_colour", 130, 100, "Gradient", {0x2020FF, 0x20FF20, 0xFF2020, 0xFFFFFF, 1});
    Text("draw_text_transformed", 306, 196, "Upwards", {1, 1, 90});
    Text("draw_text_transformed", 130, 126, "Scaled", {2, 1.5, 0});
    Text("draw_text_ext_transformed_colour", 150, 170, "Turned and tinted", {-1, 100, 1, 1, 15, 0xFFFF, 0xFF00FF, 0xFF00FF,
                                                                              0xFFFF, 0.9});
    ExpectFrame("text_data_font");
}

// A distance-field data font through the writer's three SDF shaders: plain; glow, outline and
// core; and with a soft drop shadow drawn first, beneath the effects pass.
TEST_F(TextGolden, DistanceFieldFontWithEffects) {
    datafile::Writer w;
    const int32_t spread = 4;
    datafile::FontSheet sheet = datafile::BuildFontSheet(Glyphs(" SDFGlowutinehadpcs!", 2), spread, 256);
    std::vector<datafile::Writer::PageItemEntry> items;
    datafile::FontEntry font = SheetFont(w, "fnt_sdf", sheet, 0, &items);
    font.sdfSpread = spread;
    datafile::WriteShaders(w, datafile::SdfShaders());
    datafile::WriteFonts(w, {font});
    w.PageItems(items);
    w.Textures({Page(sheet)});
    ASSERT_TRUE(Load(w));
    CFontKW* sdf = Font_GetObject(0);
    ASSERT_TRUE(sdf && sdf->sdfEnabled);

    Target(320, 200, 6, true);
    Clear(90 / 255.0f, 110 / 255.0f, 140 / 255.0f);
    Font_SetCurrent(0);
    Text("draw_text", 8, 4, "SDF plain");
    Text("draw_text_transformed", 8, 44, "SDF scaled", {1.5, 1.5, 0});
    FontEffectParams& p = sdf->effectParams;
    p.effectsEnabled = true;
    p.glowEnable = true;
    p.glowStart = 0;
    p.glowEnd = 4;
    p.glowColour = 0x00FFFF;
    p.glowAlpha = 1;
    p.outlineEnable = true;
    p.outlineDistance = 1;
    p.outlineColour = 0x402010;
    p.coreColour = 0xFFFFFF;
    Text("draw_text", 8, 104, "Glow outline");
    p.glowEnable = false;
    p.dropShadowEnable = true;
    p.dropShadowOffsetX = 4;
    p.dropShadowOffsetY = 4;
    p.dropShadowSoftness = 3;
    p.dropShadowColour = 0x000000;
    p.dropShadowAlpha = 0.7f;
    GR_SetDrawColour(0x80FFFF);
    Text("draw_text", 8, 148, "Shadowed!");
    ExpectFrame("text_sdf_font");
    EXPECT_EQ(Font_SDFPassMode(), -1);
    EXPECT_EQ(g_CurrentShader, nullptr);
}

// A sprite font of ten frames (the digits of the sheet), proportional with a separation, and
// the same text through the transformed and gradient variants.
TEST_F(TextGolden, SpriteFont) {
    datafile::Writer w;
    datafile::FontSheet sheet = datafile::BuildFontSheet(Glyphs("0123456789", 1), 0, 128);
    datafile::SpriteEntry digits;
    digits.name = "spr_digits";
    digits.width = 9;
    digits.height = 21;
    digits.bboxRight = 8;
    digits.bboxBottom = 20;
    std::vector<datafile::Writer::PageItemEntry> items;
    for (const datafile::FontGlyphEntry& g : sheet.glyphs) {
        datafile::Writer::PageItemEntry item;
        item.sourceX = uint16_t(g.x);
        item.sourceY = uint16_t(g.y);
        item.sourceWidth = g.w;
        item.sourceHeight = g.h;
        item.targetWidth = int16_t(g.w);
        item.targetHeight = int16_t(g.h);
        item.boundingWidth = 9;
        item.boundingHeight = 21;
        item.label = w.NewLabel();
        digits.frames.push_back(item.label);
        items.push_back(item);
    }
    datafile::WriteSprites(w, {digits});
    w.PageItems(items);
    w.Textures({Page(sheet)});
    ASSERT_TRUE(Load(w));
    int32_t font = Font_AddSprite(0, '0', true, 2);
    ASSERT_EQ(font, 0);

    Target(200, 100, 6, true);
    Clear(0, 0, 0);
    Font_SetCurrent(font);
    Text("draw_text", 4, 4, "0123456789");
    Text("draw_text", 4, 28, "31 41 59");
    Text("draw_text_transformed", 8, 52, "2026", {2, 1.5, 0});
    Text("draw_text_transformed", 170, 94, "777", {1, 1, 90});
    Text("draw_text_colour", 110, 28, "8080", {0x2020FF, 0x20FF20, 0xFF2020, 0xFFFFFF, 1});
    Text("draw_text_transformed_colour", 110, 60, "1234", {1, 1, 20, 0xFFFF, 0xFFFF, 0xFF00FF, 0xFF00FF, 1});
    ExpectFrame("text_sprite_font");
}

// Text drawn into a surface, which is then drawn into the frame twice, once scaled up.
TEST_F(TextGolden, TextIntoASurface) {
    int32_t surface = Surface_Create(120, 48, -1, 6);
    ASSERT_GE(surface, 0);
    ASSERT_TRUE(Surface_SetTarget(0, surface, -1));
    GR_SetView2D(0, 0, 120, 48, 0);
    CallWithReals("draw_clear_alpha", {double(0x400000), 0.5});
    Text("draw_text", 2, 2, "In a surface");
    Text("draw_text_colour", 2, 24, "tinted", {0xFF, 0xFF00, 0xFF0000, 0xFFFFFF, 1});
    ASSERT_TRUE(Surface_ResetTarget());
    // The surface stack is empty again: the frame is the target from here on.
    Target(240, 120, 6, true);
    Clear(60 / 255.0f, 20 / 255.0f, 20 / 255.0f);
    Text("draw_text", 128, 4, "Frame");
    GR_DrawTexture(Surface_GetTexture(surface), 0, 0, 4, 4, 1, 1, 0, 0xFFFFFF, 1);
    GR_DrawTexture(Surface_GetTexture(surface), 0, 0, 4, 56, 1.5f, 1.25f, 0, 0xFFFFFF, 1);
    ExpectFrame("text_into_surface");
}

} // namespace
