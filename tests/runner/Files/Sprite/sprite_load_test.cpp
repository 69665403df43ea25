// Sprites loaded at run time: image kinds and strips at once, "data:" URLs, missing files, and
// sprite_add_ext's loads on job workers with their events.
#include <gtest/gtest.h>

#include "Files/Graphics/TexturePageItem.h"
#include "Win32/Win32_Utilities.h"
#include "runner/Files/IO/HttpServerFixture.h"
#include "runner/Files/Sprite/SpriteLoadFixture.h"

namespace {

constexpr uint32_t kRed = 0xFF0000FFu, kBlue = 0xFFFF0000u;

std::string DataUrl(const std::vector<uint8_t>& bytes) {
    std::vector<char> text(bytes.size() * 4 / 3 + 8);
    Base64_Encode(bytes.data(), int64_t(bytes.size()), text.data(), int64_t(text.size()));
    return std::string("data:image/png;base64,") + text.data();
}

} // namespace

TEST_F(SpriteLoadTest, ImageKindsAndStrips) {
    auto strip = Pixels(100, 10, [](int32_t x, int32_t) { return x < 33 ? kRed : kBlue; });
    WriteFile("strip.png", PngOf(strip, 100, 10));
    auto square = Pixels(16, 8, [](int32_t, int32_t) { return 0xFF808080u; });
    WriteFile("photo.jpg", datafile::EncodeJpegImage(square.data(), 16, 8, 90, false));
    WriteFile("anim.gif", datafile::EncodeGifImage(6, 4, {1, 2, 3}, {datafile::GifFrame{std::vector<uint8_t>(24, 0), -1}}));
    WriteFile("block.dds", datafile::MakeDdsImage(8, 8, 1, 0x35545844u, 0, std::vector<uint8_t>(64, 1)));
    WriteFile("short.dds", datafile::MakeDdsImage(8, 8, 1, 0x35545844u, 0, std::vector<uint8_t>(10, 1)));
    WriteFile("text.png", std::string("just some text"));
    struct Case {
        std::string name;
        int32_t frames;
        int32_t width, height, frameCount;  // width -1: the load fails
    } cases[] = {
        {"strip.png", 3, 33, 10, 3},  // 100 / 3: the last column is dropped
        {"strip.png", 0, 100, 10, 1},
        {"photo.jpg", 2, 8, 8, 2},
        {"anim.gif", 1, 6, 4, 1},
        {"block.dds", 1, 8, 8, 1},
        {"short.dds", 1, -1, 0, 0},   // payload shorter than its texels
        {"text.png", 1, -1, 0, 0},
        {"missing.png", 1, -1, 0, 0},
        {DataUrl(PngOf(square, 16, 8)), 1, 16, 8, 1},
        {"data:image/png;base64", 1, -1, 0, 0},  // no comma
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.substr(0, 40));
        int32_t before = g_SpriteCount;
        int32_t index = Sprite_Add(c.name.c_str(), c.frames, false, false, false, 2, 3);
        if (c.width < 0) {
            EXPECT_EQ(index, -1);
            EXPECT_EQ(g_SpriteCount, before);
            continue;
        }
        ASSERT_EQ(index, before);
        const CSprite* s = Sprite_GetByIndex(index);
        EXPECT_EQ(s->width, c.width);
        EXPECT_EQ(s->height, c.height);
        EXPECT_EQ(s->frameCount, c.frameCount);
        EXPECT_EQ(s->xOrigin, 2);
        EXPECT_EQ(s->index, index);
        EXPECT_EQ(Sprite_Find(g_SpriteNames[index]), index);
        EXPECT_EQ(s->textureCount, c.frameCount);
    }
    // The strip's frames keep the image's bytes, colours and alpha as they are.
    const CSprite* s = Sprite_GetByIndex(0);
    EXPECT_EQ(BitmapWords(s, 0)[0], kRed);
    EXPECT_EQ(BitmapWords(s, 1)[0], kBlue);
}

// A damaged or empty file fails with one line that names it, ended, so the next line stands
// on its own.
TEST_F(SpriteLoadTest, RefusedFilesAreNamedInTheirMessages) {
    auto px = Pixels(8, 4, [](int32_t, int32_t) { return kRed; });
    const std::vector<uint8_t> png = PngOf(px, 8, 4);
    WriteFile("cut.png", std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2));
    WriteFile("empty.png", std::string());
    WriteFile("three.png", std::string("abc"));
    const struct {
        const char* name;
        const char* line;
    } cases[] = {
        {"cut.png", "ReadPNG :: a PNG error occured: cut.png\n"},
        {"empty.png", "CSprite::LoadFromFile :: the image is empty or cut short: empty.png\n"},
        {"three.png", "CSprite::LoadFromFile :: the image is empty or cut short: three.png\n"},
    };
    for (const auto& c : cases) {
        int32_t index = 0;
        std::string out = testsupport::Captured([&] { index = Sprite_Add(c.name, 1, false, false, false, 0, 0); });
        EXPECT_EQ(index, -1) << c.name;
        EXPECT_NE(out.find(c.line), std::string::npos) << out;
    }
}

TEST_F(SpriteLoadTest, RemovedBackgroundAndPreciseMasks) {
    // A blue background (the bottom-left pixel's colour) around a red square.
    auto px = Pixels(8, 8, [](int32_t x, int32_t y) { return x >= 2 && x < 6 && y >= 2 && y < 6 ? kRed : kBlue; });
    WriteFile("keyed.png", PngOf(px, 8, 8));
    int32_t index = Sprite_Add("keyed.png", 1, true, true, false, 0, 0);
    ASSERT_GE(index, 0);
    const CSprite* s = Sprite_GetByIndex(index);
    EXPECT_EQ(BitmapWords(s, 0)[0] >> 24, 0u);
    EXPECT_EQ(BitmapWords(s, 0)[2 * 8 + 2], kRed);
    EXPECT_EQ(s->bboxLeft, 2);
    EXPECT_EQ(s->bboxRight, 5);
    EXPECT_EQ(s->collisionKind, 1);
    EXPECT_GT(s->maskCount, 0);
}

TEST_F(SpriteLoadTest, ReplaceAnswersOneAfterAFileLoad) {
    auto px = Pixels(4, 4, [](int32_t, int32_t) { return kRed; });
    WriteFile("a.png", PngOf(px, 4, 4));
    int32_t index = Sprite_Add("a.png", 1, false, false, false, 0, 0);
    ASSERT_GE(index, 0);
    std::string name = g_SpriteNames[index];
    BuiltinCall call;
    RValue& r = call.Run("sprite_replace", {Real(index), Text("a.png"), Real(2), Real(0), Real(0), Real(1), Real(1)});
    EXPECT_EQ(RValue_Kind(&r), VALUE_REF);
    EXPECT_EQ(RefIndex(r), 1);
    EXPECT_EQ(Sprite_GetByIndex(index)->frameCount, 2);
    EXPECT_EQ(Sprite_Find(name.c_str()), index);
    RValue& missing = call.Run("sprite_replace", {Real(index), Text("nowhere.png"), Real(1), Real(0), Real(0), Real(0), Real(0)});
    EXPECT_EQ(RefIndex(missing), 0);
}

TEST_F(SpriteLoadTest, AddExtCutsTrimmedFramesOnWorkers) {
    // Four 8 x 8 frames: 0 opaque, 1 opaque, 2 only its lower-right 2 x 2 corner, 3 empty.
    auto px = Pixels(32, 8, [](int32_t x, int32_t y) {
        int32_t f = x / 8, fx = x % 8;
        if (f < 2) return kRed;
        if (f == 2 && fx >= 6 && y >= 6) return kBlue;
        return 0u;
    });
    WriteFile("frames.png", PngOf(px, 32, 8));
    int32_t index = Sprite_AddExt("frames.png", 4, 1, 2, false);
    ASSERT_GE(index, 0);
    EXPECT_EQ(Sprite_GetByIndex(index)->frameCount, 0) << "empty until the load completes";
    ASSERT_TRUE(PumpUntil([&] { return Idle(); }));
    int32_t map = NewestMapWith("status");
    ASSERT_GE(map, 0);
    EXPECT_EQ(MapNumber(map, "status"), 0);
    EXPECT_EQ(MapNumber(map, "id"), index);
    EXPECT_EQ(MapNumber(map, "http_status"), 200);
    EXPECT_EQ(MapText(map, "filename"), "frames.png");
    const CSprite* s = Sprite_GetByIndex(index);
    ASSERT_EQ(s->frameCount, 4);
    EXPECT_EQ(s->width, 8);
    EXPECT_EQ(s->xOrigin, 1);
    EXPECT_EQ(s->yOrigin, 2);
    const TexturePageItem corner = *s->frames[2];
    EXPECT_EQ(corner.sourceX, 22);
    EXPECT_EQ(corner.sourceY, 6);
    EXPECT_EQ(corner.targetX, 6);
    EXPECT_EQ(corner.targetY, 6);
    EXPECT_EQ(corner.targetWidth, 2);
    EXPECT_EQ(corner.boundingWidth, 8);
    EXPECT_EQ(corner.boundingHeight, 8);
    const TexturePageItem empty = *s->frames[3];
    EXPECT_EQ(empty.sourceX, 24);
    EXPECT_EQ(empty.sourceWidth, 1);
    EXPECT_EQ(empty.targetX, 0);
    EXPECT_EQ(s->bboxLeft, 0);
    EXPECT_EQ(s->bboxRight, 7);
    EXPECT_EQ(s->bboxBottom, 7);
    EXPECT_EQ(s->frames[0]->texture, s->textureIds[0]);
}

TEST_F(SpriteLoadTest, AddExtReportsEveryOutcomeOnce) {
    auto px = Pixels(4, 4, [](int32_t, int32_t) { return kRed; });
    WriteFile("ok.png", PngOf(px, 4, 4));
    WriteFile("junk.png", std::string("not an image"));
    // Missing: -1 and the event raised at once.
    int32_t before = g_SpriteCount;
    EXPECT_EQ(Sprite_AddExt("missing.png", 1, 0, 0, false), -1);
    EXPECT_EQ(g_SpriteCount, before);
    int32_t map = NewestMapWith("status");
    ASSERT_GE(map, 0);
    EXPECT_EQ(MapNumber(map, "status"), -3);
    EXPECT_EQ(MapNumber(map, "id"), -1);
    ForgetPostedEvents();
    // Undecodable bytes: -5; a sprite deleted during its load: -2; frame count 0 loads one frame.
    struct Case {
        const char* file;
        bool deleteFirst;
        double status;
    } cases[] = {{"junk.png", false, -5}, {"ok.png", true, -2}, {"ok.png", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        int32_t index = Sprite_AddExt(c.file, 0, 0, 0, true);
        ASSERT_GE(index, 0);
        if (c.deleteFirst) Sprite_Delete(index);
        ASSERT_TRUE(PumpUntil([&] { return Idle(); }));
        map = NewestMapWith("status");
        ASSERT_GE(map, 0);
        EXPECT_EQ(MapNumber(map, "status"), c.status);
        EXPECT_EQ(MapNumber(map, "id"), index);
        if (c.status == 0) {
            EXPECT_EQ(Sprite_GetByIndex(index)->frameCount, 1);
        }
        ForgetPostedEvents();
    }
}

TEST_F(SpriteLoadTest, SpriteBuiltinsAddAndQuery) {
    auto px = Pixels(30, 5, [](int32_t, int32_t) { return kRed; });
    WriteFile("three.png", PngOf(px, 30, 5));
    BuiltinCall call;
    RValue& added = call.Run("sprite_add", {Text("three.png"), Real(3), Real(0), Real(0), Real(4), Real(5)});
    ASSERT_EQ(RValue_Kind(&added), VALUE_REF);
    int32_t index = RefIndex(added);
    EXPECT_EQ(call.Run("sprite_get_number", {Real(index)}).real, 3);
    EXPECT_EQ(call.Run("sprite_get_width", {Real(index)}).real, 10);
    EXPECT_EQ(call.Run("sprite_get_xoffset", {Real(index)}).real, 4);
    EXPECT_EQ(call.Run("sprite_exists", {Real(index)}).real, 1);
    call.Run("sprite_set_speed", {Real(index), Real(12.5), Real(1)});
    EXPECT_EQ(call.Run("sprite_get_speed", {Real(index)}).real, 12.5);
    EXPECT_EQ(call.Run("sprite_get_speed_type", {Real(index)}).real, 1);
    // Empty or missing slots.
    EXPECT_EQ(call.Run("sprite_get_number", {Real(index + 5)}).real, -1);
    EXPECT_EQ(call.Run("sprite_get_width", {Real(index + 5)}).real, -1);
    EXPECT_EQ(call.Run("sprite_exists", {Undefined()}).real, 0);
    EXPECT_NE(ErrorFrom([&] { call.Run("sprite_get_height", {Real(index + 5)}); }).find("invalid reference"), std::string::npos);
    RValue& missing = call.Run("sprite_add", {Text("none.png"), Real(1), Real(0), Real(0), Real(0), Real(0)});
    EXPECT_EQ(RefIndex(missing), -1);
    EXPECT_EQ(call.Run("sprite_delete", {Real(index)}).real, 1);
    EXPECT_EQ(Sprite_GetByIndex(index), nullptr);
}

TEST_F(SpriteLoadTest, UrlsLoadThroughHttp) {
    http_test::TestServer server;
    ASSERT_TRUE(server.Start());
    auto px = Pixels(20, 4, [](int32_t x, int32_t) { return x < 10 ? kRed : kBlue; });
    WriteFile("web.png", PngOf(px, 20, 4));
    std::string url = server.Url("/file?path=" + (bundle / "web.png").string());
    int32_t index = Sprite_Add(url.c_str(), 2, false, false, false, 0, 0);
    ASSERT_GE(index, 0);
    EXPECT_EQ(Sprite_GetByIndex(index)->frameCount, 0) << "empty until the response";
    ASSERT_TRUE(http_test::PumpUntil([&] { return Sprite_GetByIndex(index)->frameCount == 2; }));
    EXPECT_EQ(Sprite_GetByIndex(index)->width, 10);
    EXPECT_EQ(Sprite_Find(g_SpriteNames[index]), index);
    // A response that is no image leaves the sprite empty (and is still reported).
    int32_t missing = Sprite_Add(server.Url("/missing").c_str(), 1, false, false, false, 0, 0);
    ASSERT_GE(missing, 0);
    EXPECT_FALSE(Sprite_Replace(index, url.c_str(), 1, true, false, false, 0, 0)) << "a URL answers false at once";
    ASSERT_TRUE(http_test::PumpUntil([&] { return AsyncRequest_Count() == 0; }));
    EXPECT_EQ(Sprite_GetByIndex(missing)->frameCount, 0);
    EXPECT_EQ(Sprite_GetByIndex(index)->frameCount, 1);
    // sprite_add_ext over HTTP reports through the load manager.
    int32_t ext = Sprite_AddExt(url.c_str(), 2, 0, 0, true);
    ASSERT_GE(ext, 0);
    ASSERT_TRUE(http_test::PumpUntil([&] {
        manager.Update();
        return Idle();
    }));
    int32_t map = NewestMapWith("status");
    ASSERT_GE(map, 0);
    EXPECT_EQ(MapNumber(map, "status"), 0);
    EXPECT_EQ(MapNumber(map, "id"), ext);
    EXPECT_EQ(Sprite_GetByIndex(ext)->frameCount, 2);
    server.Stop();
}
