// PNG and QOI-style decodes as jobs: the callback runs on a worker and owns the pixels.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "Files/Graphics/Graphics_PNG.h"
#include "Files/Graphics/Graphics_QOI.h"
#include "Platform/JobManager.h"
#include "Platform/MemoryManager.h"
#include "datafile/ImageEncoders.h"

namespace {

struct Delivery {
    std::mutex lock;
    std::condition_variable done;
    int arrived = 0;
    std::vector<uint32_t> pixels[2];
    int32_t width[2] = {0, 0}, height[2] = {0, 0}, flag[2] = {0, 0};
    std::thread::id thread[2];

    void Take(int slot, uint8_t* px, int32_t w, int32_t h, int32_t f) {
        std::lock_guard<std::mutex> hold(lock);
        if (px) pixels[slot].assign(reinterpret_cast<uint32_t*>(px), reinterpret_cast<uint32_t*>(px) + size_t(w) * h);
        MemoryManager_Free(px);
        width[slot] = w;
        height[slot] = h;
        flag[slot] = f;
        thread[slot] = std::this_thread::get_id();
        ++arrived;
        done.notify_all();
    }
    void WaitFor(int count) {
        std::unique_lock<std::mutex> hold(lock);
        done.wait(hold, [&] { return arrived >= count; });
    }
};

class AsyncImages : public ::testing::Test {
protected:
    void SetUp() override {
        MemoryManager_Startup();
        manager.Init(3);
        g_JobManager = &manager;
    }
    void TearDown() override { g_JobManager = nullptr; }
    JobManager manager;
};

} // namespace

TEST_F(AsyncImages, DecodesAreDeliveredOnAWorker) {
    std::vector<uint32_t> px(40 * 30);
    for (size_t i = 0; i < px.size(); ++i) px[i] = uint32_t(i * 2654435761u);
    std::vector<uint8_t> png = datafile::EncodePngImage(px.data(), 40, 30);
    std::vector<uint8_t> qoi = datafile::EncodeQoiBz2Image(px.data(), 40, 30);
    Delivery d;
    ASSERT_TRUE(DecodePNGAsync(png.data(), uint32_t(png.size()),
                               [](uint8_t* p, int32_t w, int32_t h, void* u) { static_cast<Delivery*>(u)->Take(0, p, w, h, 0); },
                               &d, 0, false));
    ASSERT_TRUE(DecodeQOIAsync(qoi.data(), uint32_t(qoi.size()),
                               [](uint8_t* p, int32_t w, int32_t h, void* u, int32_t f) {
                                   static_cast<Delivery*>(u)->Take(1, p, w, h, f);
                               },
                               &d, 0, 7));
    d.WaitFor(2);
    for (int slot = 0; slot < 2; ++slot) {
        EXPECT_EQ(d.pixels[slot], px) << slot;
        EXPECT_EQ(d.width[slot], 40);
        EXPECT_NE(d.thread[slot], std::this_thread::get_id());
    }
    EXPECT_EQ(d.flag[1], 7);
}

TEST_F(AsyncImages, FailuresAreDeliveredAsNothing) {
    std::vector<uint8_t> junk = {0x89, 'P', 'N', 'G', 1, 2, 3, 4, 5, 6};
    Delivery d;
    ASSERT_TRUE(DecodePNGAsync(junk.data(), uint32_t(junk.size()),
                               [](uint8_t* p, int32_t w, int32_t h, void* u) { static_cast<Delivery*>(u)->Take(0, p, w, h, 0); },
                               &d, 0, false));
    ASSERT_TRUE(DecodeQOIAsync(junk.data(), uint32_t(junk.size()),
                               [](uint8_t* p, int32_t w, int32_t h, void* u, int32_t f) {
                                   static_cast<Delivery*>(u)->Take(1, p, w, h, f);
                               },
                               &d, 0, 0));
    d.WaitFor(2);
    for (int slot = 0; slot < 2; ++slot) {
        EXPECT_TRUE(d.pixels[slot].empty());
        EXPECT_EQ(d.width[slot], -1);
        EXPECT_EQ(d.height[slot], -1);
    }
    EXPECT_FALSE(DecodePNGAsync(nullptr, 4, [](uint8_t*, int32_t, int32_t, void*) {}, nullptr, 0, false));
    EXPECT_FALSE(DecodeQOIAsync(junk.data(), 0, [](uint8_t*, int32_t, int32_t, void*, int32_t) {}, nullptr, 0, 0));
    EXPECT_FALSE(DecodeQOIAsync(junk.data(), 4, nullptr, nullptr, 0, 0));
}
