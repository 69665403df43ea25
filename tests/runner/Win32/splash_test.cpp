#include <gtest/gtest.h>

#include <cstring>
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

struct FakeDevice {
    std::vector<uint8_t> file;
    int textures = 0, freed = 0, sleeps = 0, reads = 0;
    const uint8_t* owned = nullptr;  // the bytes the texture took over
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
    // Bytes beginning "IMG" make a 1024 x 1024 texture; others none.
    g_SplashServices.createTexture = [](const uint8_t* data, size_t size, int* w, int* h) -> void* {
        if (size < 3 || std::memcmp(data, "IMG", 3) != 0) return nullptr;
        ++g_fake.textures;
        g_fake.owned = data;
        *w = *h = 1024;
        return &g_fake;
    };
    g_SplashServices.freeTexture = [](void*) {
        ++g_fake.freed;
        MemoryManager_Free(const_cast<uint8_t*>(g_fake.owned));
    };
    g_SplashServices.windowSize = [](float* w, float* h) { *w = 1920, *h = 1080; };
    g_SplashServices.setOrthoProjection = [](float, float) {};
    g_SplashServices.reserveFan = [](void*, int count) { return count == 4 ? g_fake.quad : nullptr; };
    g_SplashServices.sleepMs = [](int ms) { g_fake.sleeps += ms; };
}

TEST(Splash, ShowSplashMakesTheTextureOnceDrawsTheQuadAndReleases) {
    MemoryManager_Startup();
    SplashServices saved = g_SplashServices;
    g_fake = FakeDevice();
    g_fake.file = {'I', 'M', 'G', 0};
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

TEST(Splash, AFileThatMakesNoTextureShowsNoSplashAndIsNotRetried) {
    MemoryManager_Startup();
    SplashServices saved = g_SplashServices;
    g_fake = FakeDevice();
    g_fake.file = {0x89, 'P', 'N', 'G', 0, 0, 0, 0, 1, 2, 3};  // cut short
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
