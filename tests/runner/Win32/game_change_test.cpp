// game_change from end to end: a parent runner hands over to a real child runner, which
// presents its splash frames; the parent then ends with 0, or with the child's status when the
// child ends without a frame.
#include <gtest/gtest.h>

#include <png.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/TestFiles.h"
#include "Files/Support/Win32/Support_GameChange.h"
#include "Platform/MemoryManager.h"
#include "datafile/DataFileWriter.h"
#include "host/proc/Process.h"

namespace fs = std::filesystem;

namespace {

class GameChangeTest : public ::testing::Test {
protected:
    fs::path dir;

    void SetUp() override {
        MemoryManager_Startup();
        dir = testsupport::ScratchFolder("game_change_");
        fs::create_directories(dir / "game");
        setenv("KILNWORKS_NO_WINDOW", "1", 1);
    }
    void TearDown() override {
        unsetenv("KILNWORKS_NO_WINDOW");
        fs::remove_all(dir);
    }

    void WriteGame(bool withSplash) {
        datafile::Writer w;
        ASSERT_TRUE(w.WriteFile((dir / "game" / "game.win").string()));
        if (!withSplash) return;
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = 4;
        image.height = 2;
        image.format = PNG_FORMAT_RGBA;
        uint8_t pixels[4 * 2 * 4] = {};
        ASSERT_TRUE(png_image_write_to_file(&image, (dir / "game" / "splash.png").c_str(), 0, pixels, 0, nullptr));
    }

    // The parent's exit code; its output lands in parent.txt.
    int RunParent(const char* mode) {
        std::string script = std::string("exec \"$0\" \"$1\" /game \"-game game.win -normalprocesspriority\" ") +
                             mode + " >parent.txt 2>&1";
        const char* argv[] = {"/bin/sh", "-c", script.c_str(), KW_GAME_CHANGE_PARENT, KW_RUNNER_PATH, nullptr};
        host::proc::SpawnOptions options;
        options.workingDirectory = dir.c_str();
        pid_t pid = -1;
        if (host::proc::Spawn("/bin/sh", const_cast<char* const*>(argv), options, &pid) != 0) return -1;
        int status = host::proc::WaitForExit(pid);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string ParentOutput() { return testsupport::ReadFile(dir / "parent.txt"); }
};

constexpr const char* kFullscreenWarning = "WARNING: game_change() called while in full-screen mode!";

TEST_F(GameChangeTest, TheParentEndsWithZeroOnceTheChildPresents) {
    WriteGame(true);
    for (const char* mode : {"windowed", "borderless"}) {
        EXPECT_EQ(RunParent(mode), 0) << mode << "\n" << ParentOutput();
        std::string out = ParentOutput();
        EXPECT_NE(out.find("Setting workingdir to " + dir.string() + "/game\n"), std::string::npos) << out;
        EXPECT_EQ(out.find(kFullscreenWarning), std::string::npos) << mode;
    }
    EXPECT_EQ(RunParent("exclusive"), 0) << ParentOutput();
    EXPECT_NE(ParentOutput().find(kFullscreenWarning), std::string::npos);
}

TEST_F(GameChangeTest, AChildThatEndsWithoutAFrameEndsTheParentWithItsStatus) {
    WriteGame(false);  // no splash and no room: the child ends with 1 before presenting
    EXPECT_EQ(RunParent("windowed"), 1) << ParentOutput();
}

TEST_F(GameChangeTest, AProgramThatCannotStartLeavesTheGameRunning) {
    std::string script = "exec \"$0\" /nonexistent/runner \"\" \"\" windowed >parent.txt 2>&1";
    const char* argv[] = {"/bin/sh", "-c", script.c_str(), KW_GAME_CHANGE_PARENT, nullptr};
    host::proc::SpawnOptions options;
    options.workingDirectory = dir.c_str();
    pid_t pid = -1;
    ASSERT_EQ(host::proc::Spawn("/bin/sh", const_cast<char* const*>(argv), options, &pid), 0);
    int status = host::proc::WaitForExit(pid);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 7) << "game_change returned";
    EXPECT_NE(ParentOutput().find("CreateProcess() failed with error code: 0x2\n"), std::string::npos)
        << ParentOutput();
}

TEST(GameChangeParameters, SplitAsACommandLine) {
    const struct {
        const char* text;
        std::vector<std::string> words;
    } cases[] = {
        {"-game a.win", {"-game", "a.win"}},
        {"  -game   \"my game.win\"  ", {"-game", "my game.win"}},
        {"say \\\"hi\\\"", {"say", "\"hi\""}},
        {"\"\" x", {"", "x"}},
        {"a;b $(c) 'd e'", {"a;b", "$(c)", "'d", "e'"}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(GameChange_SplitParameters(c.text), c.words) << c.text;
}

}  // namespace
