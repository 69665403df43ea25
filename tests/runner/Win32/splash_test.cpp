#include <gtest/gtest.h>

#include <cstring>
#include <png.h>
#include <vector>

#include "Platform/MemoryManager.h"
#include "Win32/Win32_Splash.h"

namespace {

TEST(Splash, FitKeepsTheAspectWithBarsOnTheLongSide) {
    SplashRect wide = Splash_Fit(1920, 1080, 1024, 1024);
    EXPECT_FLOAT_EQ(wide.left, 420);
    EXPECT_FLOAT_EQ(wide.right, 1500);
    EXPECT_FLOAT_EQ(wide.top, 0);
    EXPECT_FLOAT_EQ(wide.bottom, 1080);
    SplashRect tall = Splash_Fit(1000, 2000, 500, 500);
    EXPECT_FLOAT_EQ(tall.left, 0);
    EXPECT_FLOAT_EQ(tall.right, 1000);
    EXPECT_FLOAT_EQ(tall.top, 500);
    EXPECT_FLOAT_EQ(tall.bottom, 1500);
    SplashRect same = Splash_Fit(640, 480, 320, 240);
    EXPECT_FLOAT_EQ(same.right, 640);
    EXPECT_FLOAT_EQ(same.bottom, 480);
    SplashRect zero = Splash_Fit(640, 480, 10, 0);  // no division by a zero height
    EXPECT_FLOAT_EQ(zero.right, 640);
}

std::vector<uint8_t> MakePng(int width, int height) {
    std::vector<uint8_t> rgba(size_t(width * height * 4));
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = uint8_t(i * 37);
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = uint32_t(width);
    image.height = uint32_t(height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr);
    std::vector<uint8_t> out(size);
    EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr));
    out.resize(size);
    return out;
}

TEST(Splash, DecodesAPngAndRefusesBrokenOnes) {
    MemoryManager_Startup();
    std::vector<uint8_t> png = MakePng(3, 2);
    uint32_t* pixels = nullptr;
    int w = 0, h = 0;
    ASSERT_TRUE(Splash_DecodePng(png.data(), png.size(), &pixels, &w, &h));
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    // RGBA bytes (0, 37, 74, 111) become the word A R G B.
    EXPECT_EQ(pixels[0], 0x6F00254Au);
    MemoryManager_Free(pixels);

    const std::vector<std::vector<uint8_t>> broken = {
        {}, {1, 2, 3}, std::vector<uint8_t>(png.begin(), png.begin() + 30),  // cut inside the header
        std::vector<uint8_t>(png.begin(), png.end() - 20)};                    // cut inside the data
    for (const auto& bytes : broken) {
        EXPECT_FALSE(Splash_DecodePng(bytes.data(), bytes.size(), &pixels, &w, &h)) << bytes.size();
        EXPECT_EQ(pixels, nullptr);
    }
    std::vector<uint8_t> corrupt = png;
    for (size_t i = 40; i < corrupt.size() - 12; ++i) corrupt[i] ^= 0x5A;
    EXPECT_FALSE(Splash_DecodePng(corrupt.data(), corrupt.size(), &pixels, &w, &h));
}

struct FakeDevice {
    std::vector<uint8_t> file;
    int textures = 0, freed = 0, sleeps = 0, reads = 0;
    SplashVertex quad[4];
} g_fake;

void InstallFake() {
    g_SplashServices.fileExists = [](const char* name) { return std::strcmp(name, "splash.png") == 0; };
    g_SplashServices.readFile = [](const char*, size_t* size) {
        ++g_fake.reads;
        auto* data = static_cast<uint8_t*>(MemoryManager_Alloc(g_fake.file.size() + 1, "test", 0, false));
        if (!g_fake.file.empty()) std::memcpy(data, g_fake.file.data(), g_fake.file.size());
        *size = g_fake.file.size();
        return data;
    };
    g_SplashServices.createTexture = [](const uint32_t*, int, int) -> void* {
        ++g_fake.textures;
        return &g_fake;
    };
    g_SplashServices.freeTexture = [](void*) { ++g_fake.freed; };
    g_SplashServices.windowSize = [](float* w, float* h) { *w = 1920, *h = 1080; };
    g_SplashServices.setOrthoProjection = [](float, float) {};
    g_SplashServices.reserveFan = [](void*, int count) { return count == 4 ? g_fake.quad : nullptr; };
    g_SplashServices.sleepMs = [](int ms) { g_fake.sleeps += ms; };
}

TEST(Splash, ShowSplashMakesTheTextureOnceDrawsTheQuadAndReleases) {
    MemoryManager_Startup();
    SplashServices saved = g_SplashServices;
    g_fake = FakeDevice();
    g_fake.file = MakePng(1024, 1024);
    InstallFake();
    for (int frame = 0; frame < 5; ++frame) ShowSplash(frame);
    EXPECT_EQ(g_fake.textures, 1);
    EXPECT_EQ(g_fake.reads, 1);
    EXPECT_EQ(g_fake.sleeps, 4 * 500);  // every frame after the first
    EXPECT_EQ(Splash_FramesDrawn(), 5);
    EXPECT_FLOAT_EQ(g_fake.quad[0].x, 420);
    EXPECT_FLOAT_EQ(g_fake.quad[2].x, 1500);
    EXPECT_FLOAT_EQ(g_fake.quad[2].y, 1080);
    EXPECT_EQ(g_fake.quad[1].colour, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(g_fake.quad[3].v, 1.0f);
    ShowSplash(-1);
    EXPECT_EQ(g_fake.freed, 1);
    EXPECT_EQ(Splash_FramesDrawn(), 0);
    g_SplashServices = saved;
}

TEST(Splash, AnImageThatDoesNotDecodeShowsNoSplashAndIsNotRetried) {
    MemoryManager_Startup();
    SplashServices saved = g_SplashServices;
    g_fake = FakeDevice();
    g_fake.file = {0x89, 'P', 'N', 'G', 0, 0, 0, 0, 1, 2, 3};
    InstallFake();
    for (int frame = 0; frame < 5; ++frame) ShowSplash(frame);
    EXPECT_EQ(g_fake.textures, 0);
    EXPECT_EQ(g_fake.reads, 1);
    EXPECT_EQ(Splash_FramesDrawn(), 0);
    ShowSplash(-1);
    EXPECT_EQ(g_fake.freed, 0);
    g_SplashServices = saved;
}

}  // namespace
