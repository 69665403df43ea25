// An exception no script catches, in a runner process without a window: the installed
// handler's result becomes the exit code; without a handler the "#"-framed report (or the
// -jsonErrors form on standard error) and exit code 1. Also the exit codes of games that end
// before their first room. Leak detection stays on: a leak at exit changes the exit code.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "common/RunnerProcess.h"
#include "datafile/DataFileWriter.h"
#include "datafile/RoomWriter.h"

namespace fs = std::filesystem;

namespace {

using testsupport::ReadFile;

// Code ids of the test runner's compiled functions.
constexpr int32_t kPlain = 0, kHandled = 1, kThrowString = 3, kHandledThrow = 4, kGameEnd = 5, kGameEndZero = 6,
                  kFiles = 7, kQuitCreate = 8;


class UncaughtTest : public ::testing::Test {
protected:
    fs::path dir;
    std::string out, err;

    void SetUp() override {
        dir = testsupport::ScratchFolder("runner_uncaught_");
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs a game whose global initialisation is the given compiled function.
    int RunGlobalScript(int32_t codeId, const std::string& extra = "") {
        datafile::Writer w;
        w.header.roomOrder = {0};
        w.CodeList("GLOB", {codeId});
        return Run(w, extra);
    }
    int Run(datafile::Writer& w, const std::string& extra = "") {
        EXPECT_TRUE(w.WriteFile((dir / "game.win").string()));
        // Leak detection stays on; a sanitizer's report (a leak at exit) ends with its own code.
        testsupport::RunnerRun run = testsupport::RunRunner(dir, KW_TEST_RUNNER_PATH, "game.win",
                                                            "ASAN_OPTIONS=\"${ASAN_OPTIONS:-}:exitcode=23\"",
                                                            "-normalprocesspriority " + extra);
        out = std::move(run.out);
        err = std::move(run.errors);
        return run.exitCode;
    }
    bool Has(const std::string& text, const std::string& what) const { return text.find(what) != std::string::npos; }
};

const std::string kRule(92, '#');

TEST_F(UncaughtTest, AnInstanceCallingGameEndEndsTheProcessWithItsCode) {
    datafile::Writer w;
    w.header.roomOrder = {0};
    w.header.lastInstanceId = 100000;
    datafile::Writer::ObjectEntry quit;
    quit.name = "obj_quit";
    quit.events = {{0, 0, kQuitCreate, true}};
    w.Objects({quit});
    datafile::RoomEntry room;
    room.name = "rm_only";
    datafile::RoomInstance placed;
    placed.object = 0;
    room.instances = {placed};
    room.creationOrder = {placed.id};
    datafile::RoomLayer layer;
    layer.name = "Instances";
    layer.id = 1;
    layer.instances = {placed.id};
    room.layers = {layer};
    datafile::WriteRooms(w, {room});
    EXPECT_EQ(Run(w), 3) << out << err;
    EXPECT_TRUE(Has(out, "###game_end###3\n")) << out;
}

TEST_F(UncaughtTest, WithoutHandlerTheFramedReportEndsTheProcessWithCode1) {
    EXPECT_EQ(RunGlobalScript(kPlain), 1) << out << err;
    EXPECT_TRUE(Has(out, "ERROR!!! :: " + kRule + "\n")) << out;
    EXPECT_TRUE(Has(out, "the game broke\n" + kRule + "\nkwl_GlobalScript_plain (line 3)\n"))
        << "the long message, the closing rule, then the stack trace\n" << out;
    EXPECT_FALSE(Has(out, "Run_Start")) << "the game never started";
}

TEST_F(UncaughtTest, AThrownValueWithoutHandlerPrintsItsText) {
    EXPECT_EQ(RunGlobalScript(kThrowString), 1) << out << err;
    EXPECT_TRUE(Has(out, "ERROR!!! :: thrown text\n")) << out;
    EXPECT_FALSE(Has(out, kRule));
}

TEST_F(UncaughtTest, JsonErrorsGoToStandardError) {
    EXPECT_EQ(RunGlobalScript(kPlain, "-jsonErrors"), 1) << out << err;
    EXPECT_EQ(err.rfind("FATAL ERROR:\n", 0), 0u) << err;
    EXPECT_TRUE(Has(err, "the game broke")) << err;
    EXPECT_FALSE(Has(out, "ERROR!!! :: ")) << out;
}

TEST_F(UncaughtTest, TheInstalledHandlerGetsTheExceptionAndGivesTheExitCode) {
    EXPECT_EQ(RunGlobalScript(kHandled), 7) << out << err;
    EXPECT_TRUE(Has(out, "handler got: handled failure\n")) << out;
    EXPECT_FALSE(Has(out, "ERROR!!! :: ")) << out;

    EXPECT_EQ(RunGlobalScript(kHandledThrow), 7) << out << err;
    EXPECT_TRUE(Has(out, "handler got: thrown text\n")) << out;
}

TEST_F(UncaughtTest, AGameThatEndsBeforeItsFirstRoomExitsWithItsCode) {
    struct Case {
        int32_t script;
        const char* extra;
        int code;
    };
    for (const Case& c : {Case{kGameEnd, "", 5}, Case{kGameEndZero, "", 0}, Case{kGameEndZero, "-headless", 0},
                          Case{kGameEnd, "-headless", 5}}) {
        EXPECT_EQ(RunGlobalScript(c.script, c.extra), c.code) << c.extra << "\n" << out << err;
        EXPECT_TRUE(Has(out, "Game ended before loading first room\n")) << out;
    }
}

// A game that writes files through the built-ins and ends with some still open: the save area
// holds exactly the bytes written, open text and binary files written back at game end, and the
// INI object still open left unwritten.
TEST_F(UncaughtTest, FilesWrittenByTheGameAreInTheSaveAreaAfterItEnds) {
    EXPECT_EQ(RunGlobalScript(kFiles), 0) << out << err;
    fs::path area = dir / "data" / "Test Game";
    std::vector<std::pair<std::string, std::string>> expected = {
        {"closed.txt", "x\r\ny"},
        {"copies/copy.txt", "x\r\ny"},
        {"map.json", "{\"k\":\"v\\/w\"}"},
        {"settings.ini", "[S]\r\nk=\"v\"\r\nn=\"1.500000\"\r\n"},
        {"notes/open.txt", "line1\r\n2.5 "},
        {"data.bin", std::string("\x01\x02\xFF", 3)},
    };
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(area))
        if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), area).string());
    std::sort(files.begin(), files.end());
    std::vector<std::string> names;
    for (const auto& [name, bytes] : expected) {
        names.push_back(name);
        EXPECT_EQ(ReadFile(area / name), bytes) << name;
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(files, names) << "nothing else, the open INI object included";
    EXPECT_TRUE(fs::is_directory(area / "made" / "deeper"));
}

} // namespace
