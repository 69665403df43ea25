// The runner executable as a child process: a game_change parent hands it the shared block and
// waits for its first presented frame (the no-window present counts too), and a fatal signal
// under -minidump writes the crash report.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "common/TestFiles.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"
#include "Win32/Win32_SharedBlock.h"
#include "datafile/DataFileWriter.h"
#include "host/proc/Process.h"

namespace fs = std::filesystem;

namespace {

using testsupport::ReadFile;


class RunnerChildTest : public ::testing::Test {
protected:
    fs::path dir;

    void SetUp() override {
        MarkMainThread();
        MemoryManager_Startup();
        unsetenv(kRunnerBlockVariable);
        dir = testsupport::ScratchFolder("runner_child_");
        setenv("KILNWORKS_NO_WINDOW", "1", 1);
        // A crashing child leaves its temporary folder behind: keep it in the scratch folder.
        setenv("TMPDIR", dir.c_str(), 1);
    }
    void TearDown() override {
        SharedRunnerBlock_Release();
        unsetenv("KILNWORKS_NO_WINDOW");
        unsetenv("TMPDIR");
        unsetenv("ASAN_OPTIONS");
        fs::remove_all(dir);
    }

    void WriteGame() {
        datafile::Writer w;
        ASSERT_TRUE(w.WriteFile((dir / "game.win").string()));
    }
    void WriteSplash() {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = 4;
        image.height = 2;
        image.format = PNG_FORMAT_RGBA;
        uint8_t pixels[4 * 2 * 4];
        for (size_t i = 0; i < sizeof pixels; ++i) pixels[i] = uint8_t(i * 8);
        ASSERT_TRUE(png_image_write_to_file(&image, (dir / "splash.png").c_str(), 0, pixels, 0, nullptr));
    }

    // The runner through a shell that sends its output to files; the shell execs it, so the
    // process started is the runner.
    bool Start(const std::string& args, pid_t* pid, uint32_t* remembered) {
        std::string script = "exec \"$0\" " + args + " >stdout.txt 2>stderr.txt";
        const char* argv[] = {"/bin/sh", "-c", script.c_str(), KW_RUNNER_PATH, nullptr};
        int error = 0;
        return SharedRunnerBlock_StartChild("/bin/sh", const_cast<char* const*>(argv), dir.c_str(), pid, remembered,
                                            &error);
    }
    int ExitCode(pid_t pid) {
        int status = 0;
        if (waitpid(pid, &status, 0) != pid) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(RunnerChildTest, AChildRunnerSignalsItsFirstPresentedFrameThroughTheBlock) {
    WriteGame();
    WriteSplash();
    SharedRunnerBlock_Init();
    SharedRunnerBlock* block = g_SharedRunnerBlock;
    block->clientWidth = 320;
    block->clientHeight = 200;
    block->windowX = 40;
    block->windowY = 30;
    block->createStyle = 0x00CA0000;
    block->windowHandle = 0;
    pid_t pid = 0;
    uint32_t remembered = 0;
    ASSERT_TRUE(Start("-game game.win -normalprocesspriority", &pid, &remembered));
    EXPECT_TRUE(SharedRunnerBlock_WaitForChildFrame(pid, remembered, 60000));
    // No room to enter: the game ends with status 1 after its splash.
    EXPECT_EQ(ExitCode(pid), 1) << ReadFile(dir / "stdout.txt") << ReadFile(dir / "stderr.txt");
    // The splash step presents five frames, of which the first is counted; the game has no
    // room, so none follow.
    EXPECT_EQ(block->presentedFrames, remembered + 1);
    EXPECT_NE(block->windowHandle, 0u) << "the child made its window";
    EXPECT_EQ(block->clientWidth, 320) << "with the size its parent handed over";
    EXPECT_EQ(block->windowWidth, 320);
}

TEST_F(RunnerChildTest, TheParentStopsWaitingWhenTheChildEndsWithoutAFrame) {
    WriteGame();  // no splash and no room: the child ends without presenting
    SharedRunnerBlock_Init();
    pid_t pid = 0;
    uint32_t remembered = 0;
    ASSERT_TRUE(Start("-game game.win -normalprocesspriority", &pid, &remembered));
    EXPECT_FALSE(SharedRunnerBlock_WaitForChildFrame(pid, remembered, 60000));
    EXPECT_EQ(g_SharedRunnerBlock->presentedFrames, remembered);
}

TEST_F(RunnerChildTest, TheTeardownFreesTheScriptTable) {
    datafile::Writer w;
    datafile::ChunkBuilder& c = w.Chunk("SCPT");
    datafile::Label records[] = {w.NewLabel(), w.NewLabel()};
    c.U32(2).Ref(records[0]).Ref(records[1]);
    c.Place(records[0]).String("scr_first").I32(0);
    c.Place(records[1]).String("scr_second").I32(1);
    ASSERT_TRUE(w.WriteFile((dir / "game.win").string()));
    SharedRunnerBlock_Init();
    pid_t pid = 0;
    uint32_t remembered = 0;
    ASSERT_TRUE(Start("-game game.win -normalprocesspriority", &pid, &remembered));
    ExitCode(pid);
    std::string out = ReadFile(dir / "stdout.txt");
    EXPECT_NE(out.find("Script_Free called with 2 and global 0\n"), std::string::npos) << out;
}

TEST_F(RunnerChildTest, AFatalSignalUnderMinidumpWritesTheReportAndEndsWithCodeOne) {
    // The game file is a pipe: the runner waits in its read, past the crash filter's set-up.
    ASSERT_EQ(mkfifo((dir / "game.win").c_str(), 0600), 0);
    setenv("ASAN_OPTIONS", "handle_segv=0:detect_leaks=0", 1);
    SharedRunnerBlock_Init();
    pid_t pid = 0;
    uint32_t remembered = 0;
    ASSERT_TRUE(Start("-game game.win -minidump -minidumpdir dumps -normalprocesspriority", &pid, &remembered));
    int writer = -1;
    for (int i = 0; i < 3000 && writer < 0; ++i) {
        writer = open((dir / "game.win").c_str(), O_WRONLY | O_NONBLOCK);
        if (writer < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GE(writer, 0) << "the runner never opened its game file";
    kill(pid, SIGSEGV);
    int code = ExitCode(pid);
    close(writer);
    std::string out = ReadFile(dir / "stdout.txt");
    EXPECT_EQ(code, 1) << out << ReadFile(dir / "stderr.txt");
    EXPECT_NE(out.find("Minidump created.\n"), std::string::npos) << out;
    int reports = 0;
    for (const auto& entry : fs::directory_iterator(dir / "dumps")) {
        if (entry.path().extension() != ".dmp") continue;
        ++reports;
        EXPECT_FALSE(ReadFile(entry.path()).empty());
    }
    EXPECT_EQ(reports, 1);
}

} // namespace
