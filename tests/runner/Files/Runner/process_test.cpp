// The runner executable as a process, in a scratch folder: start-up lines, their consoles and
// the exit code.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/TestFiles.h"
#include "datafile/BackgroundWriter.h"
#include "datafile/DataFileWriter.h"
#include "datafile/RoomWriter.h"

namespace fs = std::filesystem;

namespace {

using testsupport::ReadFile;


class ProcessTest : public ::testing::Test {
protected:
    fs::path dir;
    std::string out, err;

    void SetUp() override {
        dir = testsupport::ScratchFolder("runner_process_");
    }
    void TearDown() override { fs::remove_all(dir); }

    void WriteGame(const std::string& name, datafile::Writer& w) { ASSERT_TRUE(w.WriteFile((dir / name).string())); }

    // Runs the runner in the scratch folder; returns its exit code.
    int Run(const std::string& args) {
        // Leak detection stays on; a sanitizer's report (a leak at exit) ends with its own code.
        std::string command = "cd '" + dir.string() + "' && ASAN_OPTIONS=\"${ASAN_OPTIONS:-}:exitcode=23\" '" KW_RUNNER_PATH
                              "' " + args + " >stdout.txt 2>stderr.txt";
        int status = std::system(command.c_str());
        out = ReadFile(dir / "stdout.txt");
        err = ReadFile(dir / "stderr.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    bool Has(const std::string& text, const std::string& what) const { return text.find(what) != std::string::npos; }
};

} // namespace

// No data file can give the runner a room yet, so these games start and then end with status 1
// at their first room.
TEST_F(ProcessTest, GameWhoseFirstRoomCannotStartEndsWithStatusOne) {
    datafile::Writer w;
    w.header.roomOrder = {0};
    WriteGame("game.win", w);
    EXPECT_EQ(Run("-game game.win -normalprocesspriority"), 1) << out << err;
    EXPECT_TRUE(Has(out, "Unable to start the first room 0: the game has no such room\n")) << out;
    EXPECT_TRUE(Has(out, "Kilnworks v2026.0.0.23"));
    EXPECT_TRUE(Has(out, "VXC lookup took "));
    EXPECT_TRUE(Has(out, "Variable_Global_Init()\nPrepareGame()\nAudio_Init()\n"));
    EXPECT_TRUE(Has(out, "Entering main loop.\n"));
    EXPECT_FALSE(Has(out, "Create Window")) << "step names are silent without -debugoutput";
    EXPECT_FALSE(Has(out, "Attempting to use high process priority")) << "-normalprocesspriority";
}

TEST_F(ProcessTest, DebugOutputSwitchesOnStepNamesAndTheDiagnosticsFile) {
    datafile::Writer w;
    WriteGame("game.win", w);
    EXPECT_EQ(Run("-game game.win -debugoutput debug.txt -normalprocesspriority"), 1) << out << err;
    EXPECT_TRUE(Has(out, "Create Window\nAdjustWindowRectEx\nRegisterClassEx\nCreateWindowEx\nInit Graphics\nGR_D3D_Init()\n"));
    EXPECT_TRUE(Has(out, "Get Header Information\nInitKWLFunctions\n"));
    EXPECT_TRUE(Has(out, "Process Chunk: GEN8"));
    std::string debug = ReadFile(dir / "debug.txt");
    EXPECT_TRUE(Has(debug, "Setting scheduler resolution to 1\n")) << debug;
    EXPECT_FALSE(Has(debug, "Create Window")) << "step names go to no file without -output";
    EXPECT_FALSE(Has(debug, "Entering main loop."));
}

TEST_F(ProcessTest, OutputFileReceivesTheOutputConsole) {
    datafile::Writer w;
    WriteGame("game.win", w);
    EXPECT_EQ(Run("-game game.win -output out.txt -headless -normalprocesspriority"), 1) << out << err;
    std::string file = ReadFile(dir / "out.txt");
    EXPECT_TRUE(Has(file, "Entering main loop.\n"));
    EXPECT_FALSE(Has(file, "Setting scheduler resolution"));
}

TEST_F(ProcessTest, FailedLoadsExitNonZero) {
    EXPECT_EQ(Run("-game missing.win"), 1);
    EXPECT_TRUE(Has(out, "FAILED to load File ")) << out;
    EXPECT_TRUE(Has(err, "Unable to find game!!: ")) << err;

    datafile::Writer bad;
    bad.Chunk("ZZZZ").U32(0);
    WriteGame("unknown.win", bad);
    EXPECT_EQ(Run("-game unknown.win -normalprocesspriority"), 1);
    EXPECT_TRUE(Has(out, "unknown Chunk ZZZZ:")) << out;
    EXPECT_TRUE(Has(out, "Failed to load the game\n"));
    EXPECT_FALSE(Has(out, "Entering main loop."));

    datafile::Writer w;
    WriteGame("short.win", w);
    fs::resize_file(dir / "short.win", fs::file_size(dir / "short.win") - 3);
    EXPECT_EQ(Run("-game short.win -normalprocesspriority"), 1);
    EXPECT_TRUE(Has(out + err, "Error attempting to load wad file with unexpected size")) << out << err;
}

// A damaged count is refused before anything is allocated from it: the VARI header of this
// small file claims half a billion globals, 4 GB of name table.
TEST_F(ProcessTest, DamagedCountEndsTheLoadWithStatusOne) {
    datafile::Writer w;
    w.Variables(0x20000000, 1, 0, {{"score", -1, 5, 0, {}}});
    WriteGame("vari.win", w);
    EXPECT_EQ(Run("-game vari.win -headless -normalprocesspriority"), 1);
    EXPECT_TRUE(Has(out + err, "Error attempting to load wad file: the global variable count at offset ")) << out << err;
    EXPECT_FALSE(Has(out, "Entering main loop."));
}

// A room or tile-set chunk whose count reaches past the chunk fails the load with the chunk
// named; the process ends with status 1.
TEST_F(ProcessTest, DamagedRoomAndTileSetChunksEndTheLoadWithStatusOne) {
    for (const char* tag : {"ROOM", "BGND"}) {
        SCOPED_TRACE(tag);
        datafile::Writer w;
        w.header.roomOrder = {0};
        datafile::RoomEntry room;
        room.name = "rm_a";
        datafile::WriteRooms(w, {room});
        datafile::TileSetEntry set;
        set.name = "ts_a";
        datafile::WriteTileSets(w, {set});
        std::vector<uint8_t> image = w.Build();
        bool damaged = false;
        for (size_t at = 8; at + 8 <= image.size();) {
            uint32_t length = 0;
            std::memcpy(&length, &image[at + 4], 4);
            if (std::memcmp(&image[at], tag, 4) == 0) {
                const uint32_t count = 0x40000000u;
                std::memcpy(&image[at + 8], &count, 4);
                damaged = true;
            }
            at += 8 + length;
        }
        ASSERT_TRUE(damaged);
        std::ofstream(dir / "damaged.win", std::ios::binary).write(reinterpret_cast<const char*>(image.data()),
                                                                  static_cast<std::streamsize>(image.size()));
        EXPECT_EQ(Run("-game damaged.win -headless -normalprocesspriority"), 1) << out << err;
        EXPECT_TRUE(Has(out + err, std::string("Chunk ") + tag + " is damaged")) << out << err;
        EXPECT_TRUE(Has(out + err, "Failed to load the game")) << out << err;
    }
}

TEST_F(ProcessTest, NoGameFileUnderHeadlessExitsWithOne) {
    EXPECT_EQ(Run("-headless -normalprocesspriority"), 1);
}

TEST_F(ProcessTest, AtRelocationMovesFilesOnlyIntoFoldersBelow) {
    for (const char* name : {"a@b@c.txt", "..@escape.txt", "x@@y.txt", ".hidden@z.txt", "plain.txt"})
        std::ofstream(dir / name) << "x";
    fs::create_directories(dir / "d@ir");
    datafile::Writer w;
    WriteGame("game.win", w);
    Run("-game game.win -headless -normalprocesspriority");
    EXPECT_TRUE(fs::exists(dir / "a" / "b" / "c.txt"));
    EXPECT_FALSE(fs::exists(dir / "a@b@c.txt"));
    EXPECT_TRUE(fs::exists(dir / "..@escape.txt")) << "a \"..\" piece stays where it is";
    EXPECT_FALSE(fs::exists(dir.parent_path() / "escape.txt"));
    EXPECT_TRUE(fs::exists(dir / "x@@y.txt")) << "an empty piece stays";
    EXPECT_TRUE(fs::exists(dir / ".hidden@z.txt")) << "hidden files stay";
    EXPECT_TRUE(fs::is_directory(dir / "d@ir")) << "folders stay";
    EXPECT_TRUE(fs::exists(dir / "plain.txt"));
}
