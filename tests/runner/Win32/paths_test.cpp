#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "Platform/MemoryManager.h"
#include "Win32/Kilnworks.h"
#include "Win32/Win32_Paths.h"

namespace {

std::string DirectoryOf(const char* name) {
    char out[256];
    Paths_DirectoryOf(name, out, sizeof out);
    return out;
}

TEST(RunnerPaths, GameDirectoryIsTheFileFolderAndNeverTheRootForABareName) {
    EXPECT_EQ(DirectoryOf("/play/data.win"), "/play/");
    EXPECT_EQ(DirectoryOf("/data.win"), "/");
    EXPECT_EQ(DirectoryOf("games\\play\\data.win"), "games\\play/");
    EXPECT_EQ(DirectoryOf("data.win"), "./");
    EXPECT_EQ(DirectoryOf(nullptr), "./");

    MemoryManager_Startup();
    Runner_SetGameFileName("/opt/game/data.win");
    Paths_ResetGameDirectory();
    const char* first = GetGameDirectory();
    EXPECT_STREQ(first, "/opt/game/");
    Runner_SetGameFileName("/elsewhere/data.win");
    EXPECT_EQ(GetGameDirectory(), first);  // made once
    Paths_ResetGameDirectory();
    Runner_SetGameFileName(nullptr);
}

TEST(RunnerPaths, SavePrefixComesFromTheDataHomeOrTheHomeFolder) {
    char out[256];
    ASSERT_TRUE(Paths_MakeSavePrePend("/data/home/", "/home/u", "My Game", out, sizeof out));
    EXPECT_STREQ(out, "/data/home/My Game/");
    ASSERT_TRUE(Paths_MakeSavePrePend(nullptr, "/home/u", "Game", out, sizeof out));
    EXPECT_STREQ(out, "/home/u/.local/share/Game/");
    ASSERT_TRUE(Paths_MakeSavePrePend("relative/dir", "/home/u", "Game", out, sizeof out));  // ignored
    EXPECT_STREQ(out, "/home/u/.local/share/Game/");
    EXPECT_FALSE(Paths_MakeSavePrePend(nullptr, nullptr, "Game", out, sizeof out));
    EXPECT_FALSE(Paths_MakeSavePrePend("", "", "Game", out, sizeof out));
    // A game name names one folder only.
    ASSERT_TRUE(Paths_MakeSavePrePend("/d", nullptr, "../../etc", out, sizeof out));
    EXPECT_STREQ(out, "/d/.._.._etc/");
    ASSERT_TRUE(Paths_MakeSavePrePend("/d", nullptr, "..", out, sizeof out));
    EXPECT_STREQ(out, "/d/_/");
}

TEST(RunnerPaths, SavePrePendIsMadeOnceFromTheHeaderAndFallsBackToTheWorkingFolder) {
    MemoryManager_Startup();
    setenv("XDG_DATA_HOME", "/tmp/kw-save-test", 1);
    Paths_ResetSavePrePend();
    EXPECT_STREQ(GetSavePrePend(), "");  // no game name yet: nothing kept
    EXPECT_STREQ(Paths_SavePrePendIfMade(), "");
    Paths_SetGameHeader("Kiln Quest", 0x2000);
    const char* made = GetSavePrePend();
    EXPECT_STREQ(made, "/tmp/kw-save-test/Kiln Quest/");
    setenv("XDG_DATA_HOME", "/tmp/other", 1);
    EXPECT_EQ(GetSavePrePend(), made);
    EXPECT_STREQ(Paths_SavePrePendIfMade(), made);
    Paths_ResetSavePrePend();
    EXPECT_STREQ(Paths_SavePrePendIfMade(), "");
    unsetenv("XDG_DATA_HOME");
}

TEST(RunnerPaths, ExecutablePathNamesThisProgram) {
    std::string path = GetExecutablePathUTF8();
    EXPECT_EQ(path.front(), '/');
    EXPECT_NE(path.find("runner_win32_tests"), std::string::npos);
}

}  // namespace
