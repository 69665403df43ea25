// The generated world under the harness: its boot replay (no input, 300 frames) on one and on
// every rasteriser thread, pinned frame by frame; a room sweep; a room reached by name.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "Files/Room/Room_Main.h"
#include "Game_Registry.h"
#include "harness/Harness.h"
#include "harness/Replay.h"

namespace {

using namespace harness;

Options World() {
    Options o;
    o.dataFile = WorldFile();
    o.gameName = kWorldGameName;
    return o;
}

void BootReplay(int threads) {
    Options o = World();
    o.input = ReplayInput("world_boot");
    o.frames = 300;
    o.deviceThreads = threads;
    const auto start = std::chrono::steady_clock::now();
    const Outcome out = RunGame(o);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("world_boot: %zu frames in %.2f s on %d rasteriser thread(s) (0: one per core)\n", out.frames.size(),
                seconds, threads);
    ASSERT_EQ(out.error, "");
    EXPECT_EQ(out.exitCode, 0);
    EXPECT_EQ(CheckReplay("world_boot", o.dataFile, out.frames), "");
}

TEST(WorldReplay, BootIsTheSameOnOneRasteriserThread) { BootReplay(1); }
TEST(WorldReplay, BootIsTheSameOnEveryCore) { BootReplay(0); }

// Each room of the room order starts and runs three frames; the stand-ins met are listed.
TEST(WorldRooms, EveryRoomStartsAndRunsThreeFrames) {
    Options o = World();
    int32_t target = -1, framesIn = 0, visited = 0;
    std::vector<int32_t> order;
    o.onFrame = [&](Frame& f) {
        if (order.empty()) {
            for (int32_t r = Room_First(); r >= 0; r = Room_Next(r)) order.push_back(r);
            target = order.front();
        }
        if (f.Room() != target) return; // the change is still to come
        if (++framesIn < 3) return;
        ++visited;
        framesIn = 0;
        if (size_t(visited) >= order.size()) return f.End();
        target = order[size_t(visited)];
        EXPECT_TRUE(f.GoToRoom(Room_GetName(target))) << target;
    };
    const Outcome out = RunGame(o);
    ASSERT_EQ(out.error, "");
    EXPECT_EQ(out.exitCode, 0);
    EXPECT_EQ(size_t(visited), order.size());
    std::printf("rooms visited: %d; stand-ins met: %zu\n", visited, Kwl_StandInsMet().size());
    for (const std::string& name : Kwl_StandInsMet()) std::printf("  %s\n", name.c_str());
}

// GoToRoom by name, then the test waits for the room by its index.
TEST(WorldFlow, ARoomReachedByName) {
    Options o = World();
    const int32_t wanted = 314;
    int64_t arrived = 0;
    o.onFrame = [&](Frame& f) {
        if (f.Number() == 2) {
            ASSERT_TRUE(f.GoToRoom(Room_GetName(wanted)));
        }
        if (f.InRoom(wanted) && !arrived) arrived = f.Number();
        if (f.Number() >= 10) f.End();
    };
    const Outcome out = RunGame(o);
    ASSERT_EQ(out.error, "");
    EXPECT_EQ(arrived, 3) << "the room starts at the end of the frame that asked for it";
}

} // namespace
