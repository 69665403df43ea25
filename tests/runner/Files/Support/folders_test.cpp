// The runner's temporary and cache folders in a scratch $TMPDIR with a fixed wall clock, and
// directory creation with a trailing separator.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/TestFiles.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Support/Win32/Support_FileM.h"
#include "Platform/MemoryManager.h"

namespace fs = std::filesystem;

namespace {

int64_t FixedClock() { return 1700000000; }

class FoldersTest : public ::testing::Test {
protected:
    fs::path tmp;
    char* savedName = nullptr;

    void SetUp() override {
        MemoryManager_Startup();
        tmp = testsupport::ScratchFolder("folders_");
        setenv("TMPDIR", tmp.c_str(), 1);
        g_TempDirectoryClock = FixedClock;
        savedName = g_GameName;
        g_GameName = nullptr;
        TempDirectories_Forget();
    }
    void TearDown() override {
        TempDirectories_Forget();
        g_TempDirectoryClock = nullptr;
        g_GameName = savedName;
        unsetenv("TMPDIR");
        FilePathList_Clear(&ReadFileList);
        FilePathList_Clear(&WriteFileList);
        fs::remove_all(tmp);
    }

    static unsigned Mode(const fs::path& p) {
        struct stat st;
        return stat(p.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
    }
};

TEST_F(FoldersTest, RunnersStartedInOneSecondGetConsecutiveTemporaryFolders) {
    CreateTempDirectory();
    ASSERT_NE(GetTempDirectory(), nullptr);
    std::string first = GetTempDirectory();
    EXPECT_EQ(first, tmp.string() + "/Kilnworks.1700000000/");
    EXPECT_EQ(Mode(first), 0700u);
    EXPECT_TRUE(FilePathList_MatchesPrefix(&WriteFileList, (first + "x.txt").c_str()));
    EXPECT_TRUE(FilePathList_MatchesPrefix(&ReadFileList, (first + "x.txt").c_str()));

    TempDirectories_Forget();  // a second runner in the same second
    CreateTempDirectory();
    EXPECT_EQ(std::string(GetTempDirectory()), tmp.string() + "/Kilnworks.1700000001/");

    // Whatever holds a name already, a file or a link planted there, is passed over.
    fs::create_symlink("/", tmp / "Kilnworks.1700000002");
    TempDirectories_Forget();
    CreateTempDirectory();
    EXPECT_EQ(std::string(GetTempDirectory()), tmp.string() + "/Kilnworks.1700000003/");

    std::string last = GetTempDirectory();
    fs::create_directories(fs::path(last) / "inside");
    std::ofstream(fs::path(last) / "inside/file.txt") << "x";
    DeleteTempDirectory();
    EXPECT_FALSE(fs::exists(last));
    EXPECT_EQ(GetTempDirectory(), nullptr);
    EXPECT_TRUE(fs::is_directory(first)) << "only the runner's own folder goes";
}

TEST_F(FoldersTest, TheTemporaryFolderTakesTheGameNameAndFailsCleanly) {
    char name[] = "MyGame";
    g_GameName = name;
    CreateTempDirectory();
    ASSERT_NE(GetTempDirectory(), nullptr);
    EXPECT_EQ(std::string(GetTempDirectory()), tmp.string() + "/MyGame.1700000000/");
    DeleteTempDirectory();

    setenv("TMPDIR", (tmp / "missing").c_str(), 1);
    testing::internal::CaptureStdout();
    CreateTempDirectory();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(GetTempDirectory(), nullptr);
    EXPECT_NE(out.find("Unable to create temporary directory " + (tmp / "missing").string() + "/MyGame.1700000000/ ("),
              std::string::npos)
        << out;

    setenv("TMPDIR", ("/" + std::string(300, 'a')).c_str(), 1);
    testing::internal::CaptureStdout();
    CreateTempDirectory();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Unable to create temporary directory - buffer too short for GetTempPath() path\n");
    EXPECT_EQ(GetTempDirectory(), nullptr);
}

TEST_F(FoldersTest, TheCacheFolderIsMadeOnceAndKeptButNeverThroughALink) {
    EXPECT_EQ(GetCacheDirectory(), nullptr) << "no game name, no cache";
    char name[] = "CacheGame";
    g_GameName = name;
    const char* cache = GetCacheDirectory();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(std::string(cache), tmp.string() + "/CacheGame/");
    EXPECT_EQ(Mode(cache), 0700u);
    EXPECT_EQ(GetCacheDirectory(), cache) << "remembered";
    EXPECT_TRUE(FilePathList_MatchesPrefix(&WriteFileList, (std::string(cache) + "c.bin").c_str()));

    TempDirectories_Forget();  // the next run finds it and uses it
    ASSERT_NE(GetCacheDirectory(), nullptr);
    EXPECT_EQ(std::string(GetCacheDirectory()), tmp.string() + "/CacheGame/");

    // Another user may plant a link in the shared folder: it is refused, not followed.
    fs::create_directories(tmp / "elsewhere");
    fs::create_directory_symlink(tmp / "elsewhere", tmp / "LinkedGame");
    char linked[] = "LinkedGame";
    g_GameName = linked;
    TempDirectories_Forget();
    testing::internal::CaptureStdout();
    EXPECT_EQ(GetCacheDirectory(), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Unable to create cache directory " + tmp.string() +
                                                           "/LinkedGame/ ("),
              std::string::npos);
}

TEST_F(FoldersTest, DirectoriesAreCreatedThreeDeepWithATrailingSeparator) {
    fs::create_directories(tmp / "one");
    EXPECT_TRUE(CreateDirectoryUTF8((tmp / "one/two/three/four/").c_str()));
    EXPECT_TRUE(fs::is_directory(tmp / "one/two/three/four"));
    EXPECT_TRUE(CreateDirectoryUTF8((tmp / "one/two").c_str())) << "an existing one is fine";
    EXPECT_FALSE(CreateDirectoryUTF8(""));
}

}  // namespace
