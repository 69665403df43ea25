// The local sync test in whole runner processes: a deterministic game runs hundreds of frames
// with two and three players (random input on) without a report, two processes on the same
// data file log the same saved frames (sizes and checksums), and a step that reads a counter
// outside the game state is reported with both states, the diff and the checksum line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "RollbackGame.h"
#include "common/RunnerProcess.h"
#include "datafile/DataFileWriter.h"
#include "datafile/RoomWriter.h"

namespace fs = std::filesystem;
using namespace rollbackgame;

namespace {

void WriteGame(const fs::path& file) {
    datafile::Writer w;
    w.header.gameName = "RollbackSync";
    w.header.windowWidth = 320;
    w.header.windowHeight = 240;
    w.header.roomOrder = {0};
    w.header.fps = 60.0f;
    w.CodeList("GLOB", {});
    std::vector<datafile::Writer::ObjectEntry> objects(OBJECT_COUNT);
    objects[OBJ_CONTROLLER].name = "obj_controller";
    objects[OBJ_CONTROLLER].events = {{0, 0, ROW_CONTROLLER_CREATE, true}, {8, 0, ROW_CONTROLLER_DRAW, true}};
    objects[OBJ_PLAYER].name = "obj_player";
    objects[OBJ_PLAYER].managed = true;
    objects[OBJ_PLAYER].events = {{0, 0, ROW_PLAYER_CREATE, true}, {3, 0, ROW_PLAYER_STEP, true}};
    w.Objects(objects);
    datafile::RoomEntry room;
    room.name = "rm_sync";
    room.width = 320;
    room.height = 240;
    room.speed = 60;
    datafile::RoomLayer instances;
    instances.name = "Instances";
    instances.id = 1;
    datafile::RoomInstance controller;
    controller.id = 100000;
    controller.object = OBJ_CONTROLLER;
    room.instances = {controller};
    room.creationOrder = {100000};
    instances.instances = {100000};
    room.layers = {instances};
    w.header.lastInstanceId = 100000;
    datafile::WriteRooms(w, {room});
    ASSERT_TRUE(w.WriteFile(file.string()));
}

struct GameRun {
    std::string out, errors;
    std::vector<std::string> savedFrames; // the log's "Saved frame info" lines without their time
};

// Runs the game in its own folder with the diagnostic log written to a file there.
GameRun RunGame(const fs::path& folder, int32_t players, int32_t frames, bool leak) {
    fs::create_directories(folder);
    WriteGame(folder / "sync.win");
    const std::string environment = "SDL_AUDIODRIVER=dummy ggpo_log=1 ggpo_log_file=true " +
                                    std::string(kPlayersVariable) + "=" + std::to_string(players) + " " +
                                    kFramesVariable + "=" + std::to_string(frames) +
                                    (leak ? " " + std::string(kLeakVariable) + "=1" : "");
    const testsupport::RunnerRun process =
        testsupport::RunRunner(folder, KW_ROLLBACK_RUNNER_PATH, "sync.win", environment, "-noaudio");
    GameRun run;
    run.out = process.out;
    run.errors = process.errors;
    EXPECT_EQ(process.exitCode, 0) << run.out << run.errors;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        if (name.rfind("log-", 0) != 0) continue;
        std::string log = testsupport::ReadFile(entry.path());
        size_t at = 0;
        while (at < log.size()) {
            size_t end = log.find('\n', at);
            if (end == std::string::npos) end = log.size();
            std::string line = log.substr(at, end - at);
            size_t text = line.find(" : === Saved frame info");
            if (text != std::string::npos) run.savedFrames.push_back(line.substr(text + 3));
            at = end + 1;
        }
    }
    return run;
}

class SyncProcessTest : public ::testing::Test {
protected:
    fs::path dir = testsupport::ScratchFolder("runner_rollback_sync_");
    void TearDown() override {
        if (!std::getenv("KW_KEEP")) fs::remove_all(dir);
    }
};

TEST_F(SyncProcessTest, DeterministicGamesReportNothingAndRepeatAcrossProcesses) {
    for (int32_t players : {2, 3}) {
        GameRun first = RunGame(dir / ("a" + std::to_string(players)), players, 300, false);
        GameRun second = RunGame(dir / ("b" + std::to_string(players)), players, 300, false);
        EXPECT_EQ(first.errors, "") << "no mismatch reported, nothing failed";
        EXPECT_NE(first.out.find("Starting in local synctest mode"), std::string::npos);
        // Every frame saved twice (first run and re-simulation), frame 0 once.
        EXPECT_GE(first.savedFrames.size(), 500u);
        EXPECT_EQ(first.savedFrames, second.savedFrames) << players << " players";
    }
}

TEST_F(SyncProcessTest, AStepReadingOutsideTheStateIsCaught) {
    GameRun run = RunGame(dir / "leak", 2, 20, true);
    size_t report = run.errors.find("Checksum for frame ");
    ASSERT_NE(report, std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find(" does not match saved (", report), std::string::npos);
    // Both states printed on the console before it, with their summaries, and the diff naming
    // the variable that differs.
    size_t summary = run.out.find("** state summary **");
    ASSERT_NE(summary, std::string::npos) << run.out;
    EXPECT_NE(run.out.find("** state summary **", summary + 1), std::string::npos);
    EXPECT_NE(run.out.find("score", summary), std::string::npos) << run.out;
}

} // namespace
