// The DDS, GIF and JPEG decoders: header checks, transparency and bleeding, first frames,
// grey and truncated JPEGs, oversized images, and the decodes queued on job workers.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Files/Graphics_API/JPEG_Main.h"
#include "Platform/JobManager.h"
#include "Platform/MemoryManager.h"
#include "datafile/ImageEncodersJpegGif.h"
#include "runner/RuntimeFixture.h"

namespace {

constexpr uint32_t kDXT5 = 0x35545844u, kDX10 = 0x30315844u, kDXT1 = 0x31545844u;

uint32_t PixelAt(const uint8_t* pixels, int32_t width, int32_t x, int32_t y) {
    uint32_t v;
    std::memcpy(&v, pixels + (size_t(y) * size_t(width) + size_t(x)) * 4, 4);
    return v;
}

class ImageDecoders : public RuntimeTest {};

struct DdsCase {
    const char* what;
    std::vector<uint8_t> file;
    bool accepted;
    int32_t format;  // expected when accepted; -7 is the caller's preset
};

} // namespace

TEST_F(ImageDecoders, DdsHeaders) {
    std::vector<uint8_t> payload(64, 0xAB);
    auto patched = [&](size_t at, uint32_t v) {
        auto f = datafile::MakeDdsImage(8, 4, 1, kDXT5, 0, payload);
        for (int i = 0; i < 4; ++i) f[at + size_t(i)] = uint8_t(v >> (8 * i));
        return f;
    };
    auto dx10 = datafile::MakeDdsImage(8, 4, 3, kDX10, 98, payload);
    std::vector<DdsCase> cases = {
        {"DXT5", datafile::MakeDdsImage(8, 4, 1, kDXT5, 0, payload), true, 5},
        {"runner block", datafile::MakeDdsImage(8, 4, 1, 0xFFFFFFFFu, 0, payload, 11, 22), true, 17},
        {"DX10 BC7", dx10, true, 16},
        {"DX10 other format", datafile::MakeDdsImage(8, 4, 1, kDX10, 71, payload), true, -7},
        {"header size 120", patched(4, 120), false, 0},
        {"pixel-format size 24", patched(76, 24), false, 0},
        {"flags not FourCC only", patched(80, 5), false, 0},
        {"DXT1", datafile::MakeDdsImage(8, 4, 1, kDXT1, 0, payload), false, 0},
        {"shorter than its header", std::vector<uint8_t>(dx10.begin(), dx10.begin() + 100), false, 0},
        {"DX10 without its extension", std::vector<uint8_t>(dx10.begin(), dx10.begin() + 140), false, 0},
    };
    for (const DdsCase& c : cases) {
        SCOPED_TRACE(c.what);
        int32_t w = 0, h = 0, mips = 0, format = -7;
        uint32_t e1 = 0, e2 = 0;
        bool ok = DDS_ReadHeader(c.file.data(), uint32_t(c.file.size()), &w, &h, &mips, &format, 0, &e1, &e2);
        EXPECT_EQ(ok, c.accepted);
        if (!c.accepted) continue;
        EXPECT_EQ(format, c.format);
        EXPECT_EQ(w, 8);
        EXPECT_EQ(h, 4);
        if (c.format == 17) {
            EXPECT_EQ(e1, 11u);
            EXPECT_EQ(e2, 22u);
        }
    }
    // Sizes are kept once the header size matched, also when a later check fails.
    auto flags = patched(80, 5);
    int32_t w = 0, h = 0, mips = 0, format = 0;
    EXPECT_FALSE(DDS_ReadHeader(flags.data(), uint32_t(flags.size()), &w, &h, &mips, &format, 0, nullptr, nullptr));
    EXPECT_EQ(w, 8);
    EXPECT_EQ(mips, 1);
}

TEST_F(ImageDecoders, DdsPayloadFollowsItsHeader) {
    std::vector<uint8_t> payload(64);
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = uint8_t(i);
    for (uint32_t fourCC : {kDXT5, kDX10}) {
        auto file = datafile::MakeDdsImage(8, 4, 1, fourCC, 98, payload);
        uint32_t size = 0;
        uint8_t* block = DDS_ExtractPayload(file.data(), uint32_t(file.size()), &size);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(size, uint32_t(file.size()) - (fourCC == kDX10 ? 148u : 128u));
        EXPECT_EQ(std::vector<uint8_t>(block, block + size), payload);
        FreeDDSPayload(block);
    }
    // Nothing after the header, or not even the header: no block, never a negative size.
    auto bare = datafile::MakeDdsImage(8, 4, 1, kDX10, 98, {});
    for (uint32_t length : {uint32_t(bare.size()), 140u, 20u}) {
        uint32_t size = 99;
        EXPECT_EQ(DDS_ExtractPayload(bare.data(), length, &size), nullptr);
        EXPECT_EQ(size, 0u);
    }
}

TEST_F(ImageDecoders, GifTransparencyAndBleeding) {
    // 3 x 3: index 7 (transparent) in the middle column, red on the left, blue on the right.
    std::vector<uint8_t> palette(8 * 3, 0);
    palette[1 * 3 + 0] = 255;                   // 1 red
    palette[2 * 3 + 2] = 255;                   // 2 blue
    palette[7 * 3 + 1] = 200;                   // 7 green (never shown)
    datafile::GifFrame frame{{1, 7, 2, 1, 7, 2, 1, 7, 2}, 7};
    auto gif = datafile::EncodeGifImage(3, 3, palette, {frame});
    int32_t w = 0, h = 0;
    uint8_t* plain = ReadGIF(gif.data(), uint32_t(gif.size()), &w, &h, false, false);
    ASSERT_NE(plain, nullptr);
    ASSERT_EQ(w, 3);
    ASSERT_EQ(h, 3);
    for (int32_t y = 0; y < 3; ++y) {
        EXPECT_EQ(PixelAt(plain, w, 0, y), 0xFF0000FFu);
        EXPECT_EQ(PixelAt(plain, w, 1, y), 0x0000C800u);
        EXPECT_EQ(PixelAt(plain, w, 2, y), 0xFFFF0000u);
    }
    FreeGIFPixels(plain);
    uint8_t* bled = ReadGIF(gif.data(), uint32_t(gif.size()), &w, &h, false, true);
    ASSERT_NE(bled, nullptr);
    // The mean of its opaque neighbours: red 255 / 2 and blue 255 / 2, alpha still 0.
    for (int32_t y = 0; y < 3; ++y) EXPECT_EQ(PixelAt(bled, w, 1, y), 0x007F007Fu);
    FreeGIFPixels(bled);
}

TEST_F(ImageDecoders, GifFirstFrameOnlyAndMissingColourMap) {
    std::vector<uint8_t> palette = {10, 20, 30, 40, 50, 60};
    datafile::GifFrame first{{0, 0, 0, 0}, -1}, second{{1, 1, 1, 1}, -1};
    auto gif = datafile::EncodeGifImage(2, 2, palette, {first, second});
    int32_t w = 0, h = 0;
    uint8_t* pixels = ReadGIF(gif.data(), uint32_t(gif.size()), &w, &h, false, false);
    ASSERT_NE(pixels, nullptr);
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(PixelAt(pixels, 2, i % 2, i / 2), 0xFF1E140Au);
    FreeGIFPixels(pixels);

    auto mapless = datafile::EncodeGifImage(5, 4, {}, {datafile::GifFrame{std::vector<uint8_t>(20, 1), -1}});
    pixels = ReadGIF(mapless.data(), uint32_t(mapless.size()), &w, &h, false, true);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 4);
    for (int32_t i = 0; i < 20; ++i) EXPECT_EQ(PixelAt(pixels, 5, i % 5, i / 5), 0u);
    FreeGIFPixels(pixels);
    EXPECT_TRUE(GIF_GetSize(mapless.data(), uint32_t(mapless.size()), &w, &h));
    EXPECT_EQ(w, 5);
}

TEST_F(ImageDecoders, BadGifsGiveNothing) {
    std::vector<uint8_t> palette = {1, 2, 3, 4, 5, 6};
    auto gif = datafile::EncodeGifImage(4, 4, palette, {datafile::GifFrame{std::vector<uint8_t>(16, 1), -1}});
    int32_t w = 0, h = 0;
    std::string junk = "not a gif at all";
    EXPECT_EQ(ReadGIF(reinterpret_cast<const uint8_t*>(junk.data()), uint32_t(junk.size()), &w, &h, false, false), nullptr);
    EXPECT_EQ(w, -1);
    EXPECT_FALSE(GIF_GetSize(reinterpret_cast<const uint8_t*>(junk.data()), uint32_t(junk.size()), &w, &h));
    // Cut inside the image data: opened, but reading fails and is logged.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(ReadGIF(gif.data(), uint32_t(gif.size() - 6), &w, &h, false, false), nullptr);
    std::string logged = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_NE(logged.find("ReadGIF :: a GIF error occured"), std::string::npos);
    // A screen over the size limit is refused before anything is decoded.
    auto wide = gif;
    wide[6] = 0xFF;
    wide[7] = 0x7F;
    EXPECT_EQ(ReadGIF(wide.data(), uint32_t(wide.size()), &w, &h, false, false), nullptr);
}

TEST_F(ImageDecoders, JpegColourGreyAndTruncated) {
    std::vector<uint32_t> px(16 * 8);
    for (size_t i = 0; i < px.size(); ++i) px[i] = 0xFF000000u | (i % 16 < 8 ? 0x0000C0u : 0x400000u);
    auto colour = datafile::EncodeJpegImage(px.data(), 16, 8, 95, false);
    int32_t w = 0, h = 0;
    EXPECT_TRUE(JPEG_GetSize(colour.data(), uint32_t(colour.size()), &w, &h));
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 8);
    uint8_t* pixels = ReadJPEG(colour.data(), uint32_t(colour.size()), &w, &h);
    ASSERT_NE(pixels, nullptr);
    const uint8_t* left = pixels;
    const uint8_t* right = pixels + 15 * 4;
    EXPECT_NEAR(left[0], 0xC0, 8);
    EXPECT_NEAR(left[2], 0, 8);
    EXPECT_NEAR(right[2], 0x40, 8);
    EXPECT_EQ(left[3], 255);
    FreeJPEGPixels(pixels);

    for (auto& p : px) p = 0xFF000000u | 0x70;
    auto grey = datafile::EncodeJpegImage(px.data(), 16, 8, 90, true);
    pixels = ReadJPEG(grey.data(), uint32_t(grey.size()), &w, &h);
    ASSERT_NE(pixels, nullptr);
    for (int32_t i = 0; i < w * h; ++i) {
        const uint8_t* p = pixels + size_t(i) * 4;
        ASSERT_EQ(p[0], p[1]);
        ASSERT_EQ(p[1], p[2]);
        ASSERT_EQ(p[3], 255);
    }
    FreeJPEGPixels(pixels);

    // The end of a truncated file reads as the end of the image; the copy is exactly as long as
    // the cut, so reading past it shows under the address sanitizer.
    size_t scan = 0;
    while (scan + 1 < colour.size() && !(colour[scan] == 0xFF && colour[scan + 1] == 0xDA)) ++scan;
    std::vector<uint8_t> cut(colour.begin(), colour.begin() + std::ptrdiff_t((scan + colour.size()) / 2));
    pixels = ReadJPEG(cut.data(), uint32_t(cut.size()), &w, &h);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(w, 16);
    FreeJPEGPixels(pixels);
    // Cut inside its tables, the file is broken: libjpeg's error becomes a script error.
    testing::internal::CaptureStdout();
    std::string error = ErrorFrom([&] { ReadJPEG(colour.data(), 40, &w, &h); });
    testing::internal::GetCapturedStdout();
    EXPECT_NE(error, "<no error>");
}

TEST_F(ImageDecoders, FatalJpegErrorsAreScriptErrors) {
    std::vector<uint8_t> notJpeg = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x03, 0x01, 0x02, 0x03};
    int32_t w = 0, h = 0;
    testing::internal::CaptureStdout();
    std::string error = ErrorFrom([&] { ReadJPEG(notJpeg.data(), uint32_t(notJpeg.size()), &w, &h); });
    testing::internal::GetCapturedStdout();
    EXPECT_NE(error, "<no error>");
    EXPECT_EQ(w, -1);
    EXPECT_FALSE(JPEG_GetSize(notJpeg.data(), uint32_t(notJpeg.size()), &w, &h));
}

namespace {

struct Delivery {
    std::mutex lock;
    std::condition_variable done;
    int arrived = 0;
    std::vector<uint8_t*> pixels;
    std::vector<uint64_t> users;
    std::vector<int> flags;
    std::vector<std::thread::id> threads;

    void Take(uint8_t* px, uint64_t user, int flag) {
        std::lock_guard<std::mutex> hold(lock);
        pixels.push_back(px);
        users.push_back(user);
        flags.push_back(flag);
        threads.push_back(std::this_thread::get_id());
        ++arrived;
        done.notify_all();
    }
    void WaitFor(int count) {
        std::unique_lock<std::mutex> hold(lock);
        done.wait(hold, [&] { return arrived >= count; });
    }
};

Delivery* g_Delivery = nullptr;

void GifDone(uint8_t* pixels, int32_t, int32_t, uint64_t user) { g_Delivery->Take(pixels, user, -1); }
void JpegDone(uint8_t* pixels, int32_t, int32_t, uint64_t user, uint8_t flag) { g_Delivery->Take(pixels, user, flag); }

class AsyncDecoders : public ::testing::Test {
protected:
    void SetUp() override {
        MemoryManager_Startup();
        manager.Init(3);
        g_JobManager = &manager;
        g_Delivery = &delivery;
    }
    void TearDown() override {
        g_JobManager = nullptr;
        g_Delivery = nullptr;
    }
    JobManager manager;
    Delivery delivery;
};

} // namespace

TEST_F(AsyncDecoders, DecodesCallBackOnAWorker) {
    std::vector<uint32_t> px(32 * 32, 0xFF336699u);
    auto jpeg = datafile::EncodeJpegImage(px.data(), 32, 32, 90, false);
    auto gif = datafile::EncodeGifImage(2, 2, {9, 9, 9, 1, 1, 1}, {datafile::GifFrame{{0, 1, 1, 0}, 1}});
    std::vector<uint8_t> junk(64, 0x55);
    ASSERT_TRUE(DecodeJPEGAsync(jpeg.data(), uint32_t(jpeg.size()), JpegDone, 1, -1, 42));
    ASSERT_TRUE(DecodeGIFAsync(gif.data(), uint32_t(gif.size()), GifDone, 2, -1, 0));
    // A fatal libjpeg error on a worker is reported by null pixels, never raised there.
    junk[0] = 0xFF, junk[1] = 0xD8, junk[2] = 0xFF;
    ASSERT_TRUE(DecodeJPEGAsync(junk.data(), uint32_t(junk.size()), JpegDone, 3, -1, 7));
    delivery.WaitFor(3);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NE(delivery.threads[i], std::this_thread::get_id());
        bool failed = delivery.users[i] == 3;
        EXPECT_EQ(delivery.pixels[i] == nullptr, failed) << delivery.users[i];
        if (delivery.users[i] == 1) {
            EXPECT_EQ(delivery.flags[i], 42);
        } else if (delivery.users[i] == 2) {
            // Bled whatever the flag: the transparent corner takes its opaque neighbours' mean.
            EXPECT_EQ(PixelAt(delivery.pixels[i], 2, 1, 0), 0x00090909u);
        }
        MemoryManager_Free(delivery.pixels[i]);
    }
}

TEST_F(AsyncDecoders, NothingIsQueuedWithoutDataOrCallback) {
    uint8_t byte = 0;
    EXPECT_FALSE(DecodeGIFAsync(&byte, 1, nullptr, 0, -1, 0));
    EXPECT_FALSE(DecodeGIFAsync(nullptr, 1, GifDone, 0, -1, 0));
    EXPECT_FALSE(DecodeJPEGAsync(&byte, 0, JpegDone, 0, -1, 0));
    g_JobManager = nullptr;
    EXPECT_FALSE(DecodeJPEGAsync(&byte, 1, JpegDone, 0, -1, 0));
    EXPECT_EQ(delivery.arrived, 0);
}
