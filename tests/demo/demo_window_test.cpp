// The demo runner in a window of an X server of the test's own: the back buffer of a frame of
// the first room, captured through the environment's frame capture, is the committed PNG, the
// X server's copy of the window after that present shows the same pixels, and the same frame
// captured without a window is the same image (the drawing does not depend on the window).
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/TestFiles.h"
#include "common/VirtualDisplay.h"
#include "host/gpu/GpuTestUtil.h"

extern char** environ;

namespace {

// The X and audio libraries keep allocations to the end: in the sanitizer build the leak check
// would turn the runner's exit status into a failure.
const char* const kNoLeakCheck = "ASAN_OPTIONS=detect_leaks=0";

// Runs a program in `folder` with extra environment entries; its exit status, -1 when it could
// not start.
int RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& folder) {
    std::vector<std::string> entries;
    // The inherited environment without what the run sets itself: the first of two entries of
    // one name is the one a program reads.
    auto setHere = [&env](const std::string& entry) {
        const std::string name = entry.substr(0, entry.find('=') + 1);
        for (const std::string& e : env)
            if (e.rfind(name, 0) == 0) return true;
        return false;
    };
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        if (entry.rfind("KILNWORKS_", 0) == 0 || entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("SDL_", 0) == 0 ||
            setHere(entry))
            continue;
        entries.push_back(entry);
    }
    entries.insert(entries.end(), env.begin(), env.end());
    std::vector<char*> envp, args;
    for (std::string& e : entries) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> copy = argv;
    for (std::string& a : copy) args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = 0;
    int started = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST(DemoWindow, CapturedFrameIsTheCommittedImage) {
    testsupport::VirtualDisplay display;
    if (!display.Start()) GTEST_SKIP() << "Xvfb is not installed";
    std::filesystem::path folder = testsupport::ScratchFolder("kw-demo-window-");
    std::filesystem::create_directories(folder / "run");
    std::string data = (folder / "demo.win").string(), run = (folder / "run").string();
    ASSERT_EQ(RunProgram({KW_MAKE_DEMO_DATA, data}, {}, folder.string()), 0);
    const std::string capture = "KILNWORKS_CAPTURE_FRAME=20";
    std::string windowed = (folder / "windowed.png").string(), headless = (folder / "headless.png").string(),
                shown = (folder / "shown.png").string();
    ASSERT_EQ(RunProgram({KW_DEMO_RUNNER, "-game", data},
                  {capture, "KILNWORKS_CAPTURE_FILE=" + windowed, "KILNWORKS_CAPTURE_WINDOW_FILE=" + shown,
                   "DISPLAY=" + display.Name(), "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy", kNoLeakCheck},
                  run),
              0);
    ASSERT_EQ(RunProgram({KW_DEMO_RUNNER, "-game", data},
                  {capture, "KILNWORKS_CAPTURE_FILE=" + headless, "KILNWORKS_NO_WINDOW=1", "SDL_AUDIODRIVER=dummy",
                   kNoLeakCheck},
                  run),
              0);
    gputest::Image inWindow, onServer, withoutWindow;
    ASSERT_TRUE(gputest::readPng(windowed, &inWindow));
    ASSERT_TRUE(gputest::readPng(shown, &onServer));
    ASSERT_TRUE(gputest::readPng(headless, &withoutWindow));
    EXPECT_TRUE(gputest::matchesGolden("demo_frame20", inWindow));
    // The server keeps no alpha: the back buffer's colours, opaque.
    gputest::Image opaque = inWindow;
    for (size_t i = 3; i < opaque.rgba.size(); i += 4) opaque.rgba[i] = 255;
    EXPECT_EQ(onServer.width, inWindow.width);
    EXPECT_EQ(onServer.height, inWindow.height);
    EXPECT_TRUE(onServer.rgba == opaque.rgba) << "the X server's copy of the window differs from the back buffer";
    EXPECT_EQ(inWindow.rgba, withoutWindow.rgba);
    std::filesystem::remove_all(folder);
}

}  // namespace
