// The generated world under the harness: its boot replay (no input, 300 frames) on one and on
// every rasteriser thread, pinned frame by frame, and over a world with a row more; a room
// sweep; a room reached by name.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "Files/Room/Room_Main.h"
#include "Game_Registry.h"
#include "Manifest.h"
#include "WorldGen.h"
#include "datafile/DataFileWriter.h"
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

Outcome BootRun(Options o, int threads) {
    o.input = ReplayInput("world_boot");
    o.frames = 300;
    o.deviceThreads = threads;
    const auto start = std::chrono::steady_clock::now();
    Outcome out = RunGame(o);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("world_boot: %zu frames in %.2f s on %d rasteriser thread(s) (0: one per core)\n", out.frames.size(),
                seconds, threads);
    return out;
}

void BootReplay(int threads) {
    const Options o = World();
    const Outcome out = BootRun(o, threads);
    ASSERT_EQ(out.error, "");
    EXPECT_EQ(out.exitCode, 0);
    const ReplayCheck check = CheckReplay("world_boot", o.dataFile, out.frames);
    std::printf("%s", check.notes.c_str());
    EXPECT_EQ(check.failures, "");
}

TEST(WorldReplay, BootIsTheSameOnOneRasteriserThread) { BootReplay(1); }
TEST(WorldReplay, BootIsTheSameOnEveryCore) { BootReplay(0); }

// A row the boot never meets (an object appended to the manifest, as a later change of the game
// adds one) gives another data file but the same frames: the replay reports the file and passes.
// A frame that differs, or a frame fewer, fails it.
TEST(WorldReplay, ANewRowChangesTheFileButNotTheVerdict) {
    if (const char* update = std::getenv("KW_UPDATE_REPLAYS"); update && *update == '1')
        GTEST_SKIP() << "this run would rewrite the boot replay from a world that is not the game's";
    worldgen::Manifest manifest;
    std::string error;
    ASSERT_TRUE(worldgen::LoadManifest(KW_GAME_ASSETS, manifest, &error)) << error;
    std::vector<std::string> row(manifest.objects.columns.size());
    row[0] = std::to_string(manifest.objects.rows.size());
    row[1] = "obj_harness_unrelated";
    row[3] = "0";
    manifest.objects.AddRow(row);
    datafile::Writer w;
    ASSERT_TRUE(worldgen::BuildWorld(manifest, {&Kwl_FunctionRows(), Kwl_GlobalScriptOrder()}, w, &error)) << error;
    // A folder of its own: the runner reads files beside its data file (a splash, audio groups).
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kw_world_new_row_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string file = (folder / "world.win").string();
    ASSERT_TRUE(w.WriteFile(file));
    Options o = World();
    o.dataFile = file;
    const Outcome out = BootRun(o, 0);
    std::filesystem::remove_all(folder);
    ASSERT_EQ(out.error, "");
    EXPECT_EQ(out.exitCode, 0);

    const ReplayCheck check = CheckReplay("world_boot", file, out.frames);
    EXPECT_EQ(check.failures, "");
    EXPECT_EQ(check.notes.rfind("the data file changed", 0), 0u) << check.notes;

    std::vector<FrameHashes> changed = out.frames;
    ASSERT_GT(changed.size(), 150u);
    changed[150].pixels ^= 1;
    const ReplayCheck differs = CheckReplay("world_boot", file, changed);
    EXPECT_FALSE(differs.Passed());
    EXPECT_EQ(differs.failures.rfind("frame " + std::to_string(changed[150].frame) + ": ", 0), 0u) << differs.failures;

    changed = out.frames;
    changed.pop_back();
    EXPECT_EQ(CheckReplay("world_boot", file, changed).failures,
              std::to_string(changed.size()) + " frames, expected " + std::to_string(out.frames.size()) + "\n");
}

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
