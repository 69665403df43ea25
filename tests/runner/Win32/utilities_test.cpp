#include <cstring>
#include <string>
#include <vector>

#include "runner/RuntimeFixture.h"
#include "Files/Code/Code_Function.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Win32/Win32_Utilities.h"

namespace {

using UtilitiesTest = RuntimeTest;

std::string Encode(const std::string& bytes) {
    std::vector<char> out(bytes.size() / 3 * 4 + 8);
    Base64_Encode(reinterpret_cast<const uint8_t*>(bytes.data()), int64_t(bytes.size()), out.data(),
                  int64_t(out.size()));
    return out.data();
}

TEST_F(UtilitiesTest, Base64EncodesTheStandardVectors) {
    const struct {
        const char* plain;
        const char* encoded;
    } cases[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},           {"foo", "Zm9v"},
                 {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
    for (const auto& c : cases) {
        EXPECT_EQ(Encode(c.plain), c.encoded) << c.plain;
        EXPECT_EQ(Base64_DecodedLength(c.encoded), int64_t(std::strlen(c.plain))) << c.encoded;
    }
}

TEST_F(UtilitiesTest, Base64RoundTripsEveryByteValue) {
    std::string all;
    for (int i = 0; i < 256; ++i) all += char(i);
    std::string text = Encode(all);
    EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos);
    std::vector<uint8_t> back(256);
    EXPECT_EQ(Base64_Decode(text.c_str(), 256, back.data(), false), 256);
    EXPECT_EQ(std::memcmp(back.data(), all.data(), 256), 0);
}

TEST_F(UtilitiesTest, Base64EncodeIntoTooSmallABufferRaisesAndWritesNothingPastIt) {
    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    const uint8_t bytes[4] = {1, 2, 3, 4};  // needs 8 characters and the NUL
    EXPECT_EQ(ErrorFrom([&] { Base64_Encode(bytes, 4, buffer, 6); }),
              "base64_encode:: error too small a buffer passed in to base64_encode, encoded size 8, buffer size 6\n");
    EXPECT_EQ(buffer[6], '#');
    EXPECT_EQ(buffer[7], '#');
    EXPECT_EQ(ErrorFrom([&] { Base64_Encode(bytes, 4, buffer, 8); }).substr(0, 13), "base64_encode");
}

TEST_F(UtilitiesTest, Base64DecodeHonoursSizeTerminateAndStopsAtForeignCharacters) {
    uint8_t out[4];
    std::memset(out, 0xEE, sizeof out);
    EXPECT_EQ(Base64_Decode("Zm8=", 3, out, true), 2);  // two bytes and a NUL
    EXPECT_EQ(out[0], 'f');
    EXPECT_EQ(out[1], 'o');
    EXPECT_EQ(out[2], 0);
    std::memset(out, 0xEE, sizeof out);
    EXPECT_EQ(Base64_Decode("Zm8=", 2, out, true), 1);
    EXPECT_EQ(out[0], 'f');
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], 0xEE);
    std::memset(out, 0xEE, sizeof out);
    EXPECT_EQ(Base64_Decode("Zm9v!Zm9v", 4, out, false), 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 3), "foo");
    EXPECT_EQ(out[3], 0xEE);
    EXPECT_EQ(Base64_Decode("", 4, out, false), 0);
    EXPECT_EQ(Base64_Decode("Z", 4, out, false), 0);  // one character makes no byte
}

TEST(IntHashMap, FindsEveryInsertedKeyThroughGrowthAndMissesAbsentOnes) {
    MemoryManager_Startup();
    IntHashMap map;
    std::vector<int> values(500);
    for (int i = 0; i < 500; ++i) map.Insert(i * 7919 - 100000, &values[i]);
    EXPECT_EQ(map.count, 500u);
    EXPECT_EQ(map.capacity & (map.capacity - 1), 0u);
    for (int i = 0; i < 500; ++i) {
        IntHashMapEntry* e = map.Find(i * 7919 - 100000);
        ASSERT_NE(e, nullptr) << i;
        EXPECT_EQ(e->value, &values[i]);
    }
    EXPECT_EQ(map.Find(1), nullptr);
    map.Free();
    EXPECT_EQ(map.Find(0), nullptr);
}

TEST(IntHashMap, KeysSharingAHashAreToldApartByTheStoredKey) {
    MemoryManager_Startup();
    // Keys 2^31 apart have the same hash once bit 31 is cleared.
    const int32_t a = 5, b = int32_t(uint32_t(5) ^ 0x80000000u);
    ASSERT_EQ(Hash_Int(a) & 0x7FFFFFFFu, Hash_Int(b) & 0x7FFFFFFFu);
    IntHashMap map;
    int first = 0, second = 0;
    map.Insert(a, &first);
    EXPECT_EQ(map.Find(b), nullptr);
    map.Insert(b, &second);
    EXPECT_EQ(map.Find(a)->value, &first);
    EXPECT_EQ(map.Find(b)->value, &second);
    map.Free();
}

// ---- Wallpaper cover test --------------------------------------------------------------------

std::vector<CoverWindow> g_windows;

void ListWindows(bool (*callback)(const CoverWindow&, CoverContext*), CoverContext* context) {
    for (const auto& w : g_windows)
        if (!callback(w, context)) return;
}

class CoverTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_windows.clear();
        g_CoverWindowEnumerator = ListWindows;
        g_WallpaperCovered = 0;
        g_WallpaperCoverFrames = 0;
    }
    void TearDown() override { g_CoverWindowEnumerator = nullptr; }
    CoverWindow Win(CoverRect r) {
        CoverWindow w;
        w.rect = r;
        return w;
    }
    const CoverRect monitor_{0, 0, 1920, 1080};
    const CoverRect game_{0, 0, 1920, 1080};
};

TEST_F(CoverTest, TwoWindowsEachCoveringHalfHideTheWallpaper) {
    g_windows = {Win({0, 0, 960, 1080}), Win({960, 0, 1920, 1080})};
    EXPECT_FALSE(Wallpaper_IsVisible(game_, &monitor_, 1));
    g_windows.pop_back();
    EXPECT_TRUE(Wallpaper_IsVisible(game_, &monitor_, 1));
}

TEST_F(CoverTest, TranslucentCloakedAndHiddenWindowsDoNotCoverAndTheGameWindowStopsTheWalk) {
    CoverWindow translucent = Win({0, 0, 1920, 1080});
    translucent.layered = translucent.layeredAlphaKnown = true;
    translucent.alpha = 200;
    CoverWindow cloaked = Win({0, 0, 1920, 1080});
    cloaked.cloaked = true;
    CoverWindow hidden = Win({0, 0, 1920, 1080});
    hidden.visible = false;
    g_windows = {translucent, cloaked, hidden};
    EXPECT_TRUE(Wallpaper_IsVisible(game_, &monitor_, 1));

    CoverWindow self = Win({0, 0, 1920, 1080});
    self.isGameWindow = true;
    g_windows = {self, Win({0, 0, 1920, 1080})};  // below the game: cannot cover it
    EXPECT_TRUE(Wallpaper_IsVisible(game_, &monitor_, 1));
}

TEST_F(CoverTest, EveryMonitorPartMustBeCoveredAndNoOverlapCountsAsVisible) {
    const CoverRect monitors[2] = {{0, 0, 1920, 1080}, {1920, 0, 3840, 1080}};
    const CoverRect span{0, 0, 3840, 1080};
    g_windows = {Win({0, 0, 1920, 1080})};
    EXPECT_TRUE(Wallpaper_IsVisible(span, monitors, 2));
    g_windows.push_back(Win({1900, -10, 4000, 2000}));
    EXPECT_FALSE(Wallpaper_IsVisible(span, monitors, 2));
    const CoverRect offscreen{5000, 5000, 5100, 5100};
    EXPECT_TRUE(Wallpaper_IsVisible(offscreen, monitors, 2));
}

TEST_F(CoverTest, TickTestsEverySixtiethFrameAndEveryTenthWhileCovered) {
    g_windows = {Win({0, 0, 1920, 1080})};
    for (int i = 1; i < 60; ++i) EXPECT_FALSE(Wallpaper_CoverTick(game_, &monitor_, 1)) << i;
    EXPECT_TRUE(Wallpaper_CoverTick(game_, &monitor_, 1));  // frame 60
    g_windows.clear();
    for (int i = 61; i < 70; ++i) EXPECT_TRUE(Wallpaper_CoverTick(game_, &monitor_, 1)) << i;
    EXPECT_FALSE(Wallpaper_CoverTick(game_, &monitor_, 1));  // frame 70
}

// ---- Debugger pick ---------------------------------------------------------------------------

struct FakeInstance {
    int32_t id;
    bool live;
    float left, top, right, bottom;
};
std::vector<FakeInstance> g_instances;
bool g_buttonDown = false;

CInstance* AsInstance(size_t i) { return i < g_instances.size() ? reinterpret_cast<CInstance*>(&g_instances[i]) : nullptr; }
FakeInstance* AsFake(CInstance* i) { return reinterpret_cast<FakeInstance*>(i); }

TEST(DebugPick, PicksTheFirstLiveInstanceUnderTheMouseOnEachPress) {
    g_DebugPickServices.primaryButtonDown = [] { return g_buttonDown; };
    g_DebugPickServices.mouseWindowPosition = [](int32_t* x, int32_t* y) { *x = 10, *y = 10; };
    g_DebugPickServices.windowToRoom = [](int32_t wx, int32_t wy, float* rx, float* ry) {
        *rx = float(wx) * 2;  // a view scaled by 2
        *ry = float(wy) * 2;
    };
    g_DebugPickServices.firstActive = [] { return AsInstance(0); };
    g_DebugPickServices.nextActive = [](CInstance* i) { return AsInstance(size_t(AsFake(i) - g_instances.data()) + 1); };
    g_DebugPickServices.isLive = [](CInstance* i) { return AsFake(i)->live; };
    g_DebugPickServices.collisionPoint = [](CInstance* i, float x, float y, bool precise) {
        FakeInstance* f = AsFake(i);
        return precise && x >= f->left && x < f->right && y >= f->top && y < f->bottom;
    };
    g_DebugPickServices.instanceId = [](CInstance* i) { return AsFake(i)->id; };

    g_instances = {{100001, false, 0, 0, 50, 50}, {100002, true, 0, 0, 10, 10}, {100003, true, 15, 15, 25, 25},
                   {100004, true, 0, 0, 50, 50}};
    g_DebugPickedInstance = 7;
    g_buttonDown = true;
    Debug_PickInstance();
    EXPECT_EQ(g_DebugPickedInstance, 100003);  // (20, 20) in the room; the dead one is skipped

    g_instances[2].live = false;
    Debug_PickInstance();  // still held: no new pick
    EXPECT_EQ(g_DebugPickedInstance, 100003);
    g_buttonDown = false;
    Debug_PickInstance();
    g_buttonDown = true;
    Debug_PickInstance();
    EXPECT_EQ(g_DebugPickedInstance, 100004);

    g_instances.resize(2);  // nothing under the mouse
    g_buttonDown = false;
    Debug_PickInstance();
    g_buttonDown = true;
    Debug_PickInstance();
    EXPECT_EQ(g_DebugPickedInstance, -1);
    g_DebugPickServices = DebugPickServices();
}

// ---- Checking switch -------------------------------------------------------------------------

void CheckedGridGet(RValue&, CInstance*, CInstance*, int, RValue*) {}
void FastGridGet(RValue&, CInstance*, CInstance*, int, RValue*) {}

TEST_F(UtilitiesTest, SetRuntimeChecksSwapsTheRegisteredImplementations) {
    Function_Add("ds_grid_get", CheckedGridGet, 3, true);
    RuntimeChecks_Register("ds_grid_get", CheckedGridGet, FastGridGet);
    int32_t id = -1;
    ASSERT_TRUE(Function_Find("ds_grid_get", &id));
    SetRuntimeChecks(false);
    EXPECT_EQ(g_RuntimeChecks, 0);
    EXPECT_EQ(g_BuiltinFunctions[id].implementation, &FastGridGet);
    SetRuntimeChecks(true);
    EXPECT_EQ(g_RuntimeChecks, 1);
    EXPECT_EQ(g_BuiltinFunctions[id].implementation, &CheckedGridGet);

    // kwl_release_mode: checks off from 0.5 on, never for a live wallpaper.
    Value result;
    RValue flag;
    RValue_InitReal(&flag, 0.5);
    F_KwlReleaseMode(result.v, nullptr, nullptr, 1, &flag);
    EXPECT_EQ(g_BuiltinFunctions[id].implementation, &FastGridGet);
    RValue_InitReal(&flag, 0.49);
    g_Wallpaper = true;
    F_KwlReleaseMode(result.v, nullptr, nullptr, 1, &flag);
    EXPECT_EQ(g_RuntimeChecks, 0);
    g_Wallpaper = false;
    F_KwlReleaseMode(result.v, nullptr, nullptr, 1, &flag);
    EXPECT_EQ(g_BuiltinFunctions[id].implementation, &CheckedGridGet);
    Function_FreeAll();
}

}  // namespace
