// Video playback over clips written by the test: frames drawn when the game clock reaches them
// and held until then, the start and end events, looping, pausing, seeking, refusals, and the
// sound streamed into an audio play queue with its volume.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ClipWriter.h"
#include "Files/Buffer/Buffer_Surface.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Function/Vexa_Functions.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_SurfaceStack.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_Video.h"
#include "Files/Graphics_API/DirectX11/Graphics_DisplayM.h"
#include "Files/Graphics_API/DirectX11/StateManagerM.h"
#include "Files/Graphics_API/DirectX11/TexturesM.h"
#include "Files/IO/LoadSaveFOpen_Async.h"
#include "Files/Run/Run_Main.h"
#include "Files/Support/Support_Data_Structures.h"
#include "host/gpu/Device.h"
#include "runner/Files/Sound/AudioFixture.h"

namespace fs = std::filesystem;
using testsupport::Captured;

namespace {

constexpr uint32_t kWidth = 64, kHeight = 48;

class VideoTest : public AudioTest {
protected:
    fs::path dir;
    std::vector<uint8_t> block = std::vector<uint8_t>(kWidth * kHeight * 4);

    void SetUp() override {
        AudioTest::SetUp();
        AsyncRequests_Forget();
        dir = testsupport::ScratchFolder("video_");
        delta_time = 0;
    }
    void TearDown() override {
        Video_Shutdown();
        AsyncRequests_Forget();
        FreeAllDataStructures();
        delta_time = 0;
        fs::remove_all(dir);
        AudioTest::TearDown();
    }

    std::string Clip(const std::vector<uint32_t>& colours, int sampleRate = 0, int width = int(kWidth),
                     int height = int(kHeight)) {
        testvideo::ClipSpec spec;
        spec.width = width;
        spec.height = height;
        spec.colours = colours;
        spec.sampleRate = sampleRate;
        std::string path =
            (dir / ("clip" + std::to_string(colours.size()) + "_" + std::to_string(width) + ".mkv")).string();
        std::string error;
        EXPECT_TRUE(testvideo::WriteClip(path, spec, &error)) << error;
        return path;
    }
    // Advances the game clock by one step of this many microseconds.
    static void Step(int64_t microseconds) {
        delta_time = microseconds;
        Video_Update();
    }
    // 0xRRGGBB of the drawn block's pixel, alpha checked.
    uint32_t Shown(uint32_t x = 5, uint32_t y = 5) const {
        const uint8_t* p = block.data() + (y * kWidth + x) * 4;
        EXPECT_EQ(p[3], 255);
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
    int32_t Draw() { return Video_Draw(block.data(), kWidth, kHeight); }
    // The "type" of each video event queued so far; the queue is then emptied.
    static std::vector<std::string> TakeEvents() {
        std::vector<std::string> types;
        {
            HttpMutexLock lock;
            for (HTTP_REQ_CONTEXT* r = g_AsyncRequestList; r; r = r->m_pNext) {
                int32_t map = -1;
                if (r->m_pProcess(r, r->m_pUser, &map) != 70) continue;
                RValue key{};
                RValue_InitString(&key, "type");
                MapEntry* e = GetDsMap(map) ? GetDsMap(map)->Find(&key) : nullptr;
                RValue_Release(&key);
                types.push_back(e ? RValue_StringOrEmpty(&e->value) : "<none>");
            }
        }
        AsyncRequests_Forget();
        return types;
    }
};

TEST_F(VideoTest, FramesAreShownWhenTheClockReachesThemAndHeldUntilThen) {
    Video_Open(Clip({0xFF0000, 0x00FF00, 0x0000FF}).c_str());
    EXPECT_EQ(Video_GetStatus(), 2.0);
    EXPECT_EQ(Video_GetError(), 0.0);
    EXPECT_EQ(Video_GetFrameWidth(), 64.0);
    EXPECT_NEAR(Video_GetDuration(), 300.0, 1.0);
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"video_start"});

    Step(40000);  // nothing read yet: the clock waits for the first frame
    ASSERT_EQ(Draw(), 1);
    EXPECT_EQ(Shown(), 0xFF0000u);
    EXPECT_EQ(Shown(kWidth - 1, kHeight - 1), 0xFF0000u);
    EXPECT_EQ(Video_GetPosition(), 100.0);
    Step(60000);
    EXPECT_EQ(Draw(), 2) << "the first frame is still current";
    Step(40000);
    ASSERT_EQ(Draw(), 1);
    EXPECT_EQ(Shown(), 0x00FF00u);
    Step(150000);  // into the third frame
    ASSERT_EQ(Draw(), 1);
    EXPECT_EQ(Shown(), 0x0000FFu);
    Step(100000);
    Draw();  // the end of the stream
    EXPECT_EQ(Video_GetState(), VIDEO_ENDING);
    EXPECT_TRUE(TakeEvents().empty());
    Step(0);
    EXPECT_EQ(Video_GetState(), VIDEO_ENDED);
    EXPECT_EQ(Video_GetStatus(), 0.0);
    EXPECT_EQ(Video_GetError(), -1.0);
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"video_end"});
    EXPECT_EQ(Draw(), 0);
}

TEST_F(VideoTest, ALoopingVideoStartsAgainWithoutAnEndEvent) {
    Video_Open(Clip({0xFF0000, 0x00FF00}).c_str());
    Video_EnableLoop(1);
    EXPECT_EQ(Video_IsLooping(), 1.0);
    TakeEvents();
    for (int lap = 0; lap < 3; ++lap) {
        ASSERT_EQ(Draw(), 1) << lap;
        EXPECT_EQ(Shown(), 0xFF0000u);
        Step(100000);
        ASSERT_EQ(Draw(), 1);
        EXPECT_EQ(Shown(), 0x00FF00u);
        Step(100000);
        EXPECT_EQ(Draw(), 1) << "the end: the reader goes back to the start";
    }
    Step(0);
    EXPECT_EQ(Video_GetStatus(), 2.0);
    EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(VideoTest, PausingHoldsTheFrameAndTheClock) {
    Video_Open(Clip({0xFF0000, 0x00FF00}).c_str());
    ASSERT_EQ(Draw(), 1);
    EXPECT_TRUE(Video_Pause());
    EXPECT_EQ(Video_GetStatus(), 3.0);
    EXPECT_FALSE(Video_Pause());
    Step(500000);
    EXPECT_EQ(Draw(), 2);
    EXPECT_TRUE(Video_Resume());
    EXPECT_EQ(Draw(), 2) << "the clock stood still while paused";
    Step(100000);
    ASSERT_EQ(Draw(), 1);
    EXPECT_EQ(Shown(), 0x00FF00u);
}

TEST_F(VideoTest, SeekingShowsTheFrameAtTheNewPositionOnceItIsDue) {
    Video_Open(Clip({0x110000, 0x220000, 0x330000, 0x440000, 0x550000}).c_str());
    ASSERT_EQ(Draw(), 1);
    Video_SeekTo(250);
    EXPECT_EQ(Draw(), 2) << "the clock and the frame shown are kept";
    Step(100000);
    ASSERT_EQ(Draw(), 1);
    EXPECT_EQ(Shown(), 0x330000u);
    EXPECT_EQ(Video_GetPosition(), 300.0);
    Step(100000);
    EXPECT_EQ(Draw(), 2) << "held until the clock reaches its end";
    Step(100000);
    ASSERT_EQ(Draw(), 1);
    EXPECT_EQ(Shown(), 0x440000u);
}

TEST_F(VideoTest, ASecondOpenIsRefusedWhileOnePlays) {
    std::string first = Clip({0xFF0000, 0x00FF00});
    Video_Open(first.c_str());
    ASSERT_EQ(Draw(), 1);
    std::string out = Captured([&] { Video_Open(Clip({0x0000FF, 0x0000FF, 0x0000FF}).c_str()); });
    EXPECT_EQ(out, "Please close video player before attempting to play a new one\n");
    EXPECT_NEAR(Video_GetDuration(), 200.0, 1.0) << "the first keeps playing";

    EXPECT_TRUE(Video_Close());
    Step(0);
    EXPECT_EQ(Video_GetState(), VIDEO_ENDED);
    Video_Open(Clip({0x0000FF, 0x0000FF, 0x0000FF}).c_str());
    EXPECT_EQ(Video_GetStatus(), 2.0) << "an ended player opens the next";
    ASSERT_EQ(Draw(), 1);
    EXPECT_EQ(Shown(), 0x0000FFu);
}

TEST_F(VideoTest, MissingFilesAndBlocksOfTheWrongSizeDrawNothing) {
    std::string out = Captured([&] { Video_Open((dir / "missing.mkv").c_str()); });
    EXPECT_NE(out.find("Failed to get file video source."), std::string::npos) << out;
    EXPECT_EQ(Video_GetStatus(), 0.0);
    EXPECT_EQ(Draw(), 0);
    EXPECT_TRUE(TakeEvents().empty());
    EXPECT_TRUE(Video_Close());
    Step(0);

    Video_Open(Clip({0xFF0000}).c_str());
    std::vector<uint8_t> small(16 * 16 * 4);
    EXPECT_EQ(Video_Draw(small.data(), 16, 16), 0) << "the frame does not fit";
    EXPECT_EQ(Video_Draw(nullptr, kWidth, kHeight), 2) << "the frame held is still current";
}

TEST_F(VideoTest, WithoutSoundTheVolumeIsOne) {
    EXPECT_EQ(Video_GetVolume(), 1.0) << "no player";
    Video_Open(Clip({0xFF0000}).c_str());
    Draw();
    Video_SetVolume(0.5);
    EXPECT_EQ(Video_GetVolume(), 1.0);
}

TEST_F(VideoTest, TheSoundPlaysThroughAQueueAtTheChosenVolume) {
    Audio_Init();
    Video_Open(Clip({0xFF0000, 0x00FF00}, 48000).c_str());
    EXPECT_EQ(Video_GetVolume(), 0.0) << "nothing plays before the first samples";
    ASSERT_EQ(Draw(), 1);
    Step(100000);
    ASSERT_EQ(Draw(), 1);
    EXPECT_EQ(Video_GetVolume(), 1.0);
    Video_SetVolume(0.25);
    EXPECT_EQ(Video_GetVolume(), 0.25);
    Step(1);
    EXPECT_EQ(Video_GetVolume(), 0.25);
    Video_Close();
    Step(0);
    EXPECT_EQ(Video_GetVolume(), 1.0) << "the queue went with the video";
}

// video_draw on the CPU device: the surface and its buffer follow the frame size.
class VideoDrawTest : public VideoTest {
protected:
    host::gpu::Ref<host::gpu::Device> device;
    BuiltinFunction videoDraw = nullptr;

    void SetUp() override {
        VideoTest::SetUp();
        host::gpu::DeviceOptions options;
        options.threads = 1;
        host::gpu::FeatureLevel level = host::gpu::FeatureLevel::L11_0;
        ASSERT_EQ(host::gpu::createDevice(options, &level, 1, &device, nullptr), host::gpu::kOk);
        GR_D3D_SetDevice(device.get());
        GR_SetMaxTextureSize();
        Function_FreeAll();
        Vexa_RegisterBuiltins();
        int32_t id = -1;
        ASSERT_TRUE(Function_Find("video_draw", &id));
        const char* name = nullptr;
        int32_t count = 0;
        Function_GetInfo(id, &name, &videoDraw, &count);
    }
    void TearDown() override {
        Video_Shutdown();
        VideoDraw_Reset();
        Function_FreeAll();
        Surface_ResetStack();
        Surface_FreeAllTargets();
        GR_Texture_ResetTable();
        while (g_TextureList) D3DTexture_Free(g_TextureList);
        StateManager_ReleaseObjects();
        GR_D3D_SetDevice(nullptr);
        VideoTest::TearDown();
    }

    struct Drawn {
        double code;
        int32_t surface, third;
    };
    Drawn VideoDraw() {
        RValue out{};
        videoDraw(out, nullptr, nullptr, 0, nullptr);
        Drawn d{99, 99, 99};
        EXPECT_EQ(RValue_Kind(&out), VALUE_ARRAY);
        if (RValue_Kind(&out) == VALUE_ARRAY && RValueArray_GetLength(out.arr) == 3) {
            RValue* items = out.arr->items;
            d.code = items[0].real;
            EXPECT_EQ(RValue_Kind(&items[1]), VALUE_REF);
            EXPECT_EQ(Ref_Tag(items[1].v64), 0x8000004);
            EXPECT_EQ(Ref_Tag(items[2].v64), 0x8000004);
            d.surface = Ref_Index(items[1].v64);
            d.third = Ref_Index(items[2].v64);
        }
        RValue_Release(&out);
        return d;
    }
    // 0xRRGGBB of the surface's top-left pixel.
    static uint32_t SurfacePixel(int32_t id) {
        uint8_t* px = BufferSurface_ReadPixels(id, false);
        if (!px) return 0xDEADBEEF;
        uint32_t rgb = uint32_t(px[0]) << 16 | uint32_t(px[1]) << 8 | px[2];
        MemoryManager_Free(px);
        return rgb;
    }
};

TEST_F(VideoDrawTest, TheFrameReachesASurfaceOfItsSizeUntilThePlayerIsGone) {
    Drawn none = VideoDraw();
    EXPECT_EQ(none.code, -1.0);
    EXPECT_EQ(none.surface, -1);
    EXPECT_EQ(none.third, -1);

    Video_Open(Clip({0xFF0000, 0x00FF00}).c_str());
    Drawn first = VideoDraw();
    EXPECT_EQ(first.code, 0.0);
    EXPECT_EQ(first.third, -1);
    ASSERT_TRUE(Surface_Exists(first.surface));
    EXPECT_EQ(Surface_GetWidth(first.surface), int32_t(kWidth));
    EXPECT_EQ(Surface_GetHeight(first.surface), int32_t(kHeight));
    EXPECT_EQ(SurfacePixel(first.surface), 0xFF0000u);

    Video_Pause();
    Drawn paused = VideoDraw();
    EXPECT_EQ(paused.code, 0.0);
    EXPECT_EQ(paused.surface, first.surface);
    Video_Resume();
    Step(100000);
    EXPECT_EQ(VideoDraw().surface, first.surface);
    EXPECT_EQ(SurfacePixel(first.surface), 0x00FF00u);

    // A video of another size gets a surface of that size.
    Video_Close();
    Step(0);
    Drawn closed = VideoDraw();
    EXPECT_EQ(closed.code, -1.0);
    EXPECT_EQ(closed.surface, -1);
    EXPECT_FALSE(Surface_Exists(first.surface)) << "freed with the player";
    Video_Open(Clip({0x0000FF}, 0, 32, 16).c_str());
    Drawn other = VideoDraw();
    EXPECT_EQ(other.code, 0.0);
    ASSERT_TRUE(Surface_Exists(other.surface));
    EXPECT_EQ(Surface_GetWidth(other.surface), 32);
    EXPECT_EQ(Surface_GetHeight(other.surface), 16);
    EXPECT_EQ(SurfacePixel(other.surface), 0x0000FFu);
}

}  // namespace
