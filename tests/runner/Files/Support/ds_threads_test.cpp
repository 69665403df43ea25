// The map and list helpers that request and networking threads call, run from several threads
// at once under the DsMutex while the main thread reads and destroys maps.
#include <atomic>
#include <thread>
#include <vector>

#include "runner/Files/Support/DsFixture.h"

namespace {

using DsThreadsTest = DsTest;

TEST_F(DsThreadsTest, HelpersFromManyThreadsKeepTheTablesWhole) {
    constexpr int kThreads = 4, kMaps = 100;
    std::vector<std::vector<int32_t>> made(kThreads);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            while (!go) std::this_thread::yield();
            for (int i = 0; i < kMaps; ++i) {
                int32_t map = BuildDsMap(1, "thread", static_cast<double>(t), nullptr);
                DsMap_AddReal(map, "i", i);
                DsMap_AddString(map, "s", "text");
                made[t].push_back(map);
            }
        });
    go = true;
    int destroyed = 0;
    while (destroyed < 50) {
        int32_t maxIndex = -1;
        DsMap_CountLive(&maxIndex, nullptr);
        if (maxIndex >= 0 && GetDsMap(maxIndex)) {
            DestroyDsMap(maxIndex, true);
            ++destroyed;
        }
        std::this_thread::yield();
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(DsMap_CountLive(nullptr, nullptr), kThreads * kMaps - destroyed);
    for (int32_t i = 0; i < g_DsMaps.count; ++i) {
        if (CDS_Map* map = g_DsMaps.items[i]) {
            EXPECT_EQ(map->Size(), 3);
        }
    }
}

} // namespace
