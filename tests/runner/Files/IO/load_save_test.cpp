#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "Files/Debug/Debug_Console.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Platform/JobManager.h"
#include "Platform/MemoryManager.h"
#include "Win32/Kilnworks.h"
#include "Win32/Win32_Paths.h"
#include "common/TestFiles.h"

namespace fs = std::filesystem;

namespace {

std::string g_Log;
void CollectLog(const char* text) { g_Log += text; }

void Touch(const std::string& path, const std::string& text = "x") {
    fs::create_directories(fs::path(path).parent_path());
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

// One tree for the whole program: the working directory is fixed once per process.
//   <root>/game/data.win   the game file; the bundle and the working directory
//   <root>/game2/          a sibling whose name begins with the game folder's
//   <root>/elsewhere/      a current directory away from the game
//   <root>/secret/         outside every root
//   <root>/data/Game/      the save area
class LoadSaveTest : public ::testing::Test {
protected:
    static std::string root;
    std::string game, save, elsewhere, secret;
    fs::path savedCwd;

    static void SetUpTestSuite() {
        MemoryManager_Startup();
        char pattern[] = "/tmp/kw-loadsave-XXXXXX";
        root = fs::canonical(mkdtemp(pattern)).string();
        Touch(root + "/game/data.win");
        Runner_SetGameFileName((root + "/game/data.win").c_str());
        Paths_ResetGameDirectory();
        GetWorkingDirectory((root + "/game/data.win").c_str());
    }
    static void TearDownTestSuite() { fs::remove_all(root); }

    void SetUp() override {
        game = root + "/game";
        save = root + "/data/Game";
        elsewhere = root + "/elsewhere";
        secret = root + "/secret";
        fs::create_directories(elsewhere);
        fs::create_directories(secret);
        setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        Paths_ResetSavePrePend();
        Paths_SetGameHeader("Game", 0);
        savedCwd = fs::current_path();
        fs::current_path(elsewhere);
        g_Log.clear();
        ConsoleRouting_SetOverlaySink(CollectLog);
    }
    void TearDown() override {
        ConsoleRouting_SetOverlaySink(nullptr);
        fs::current_path(savedCwd);
        FilePathList_Clear(&ReadFileList);
        FilePathList_Clear(&WriteFileList);
        FileSandboxDisabled = false;
        Paths_ResetSavePrePend();
        unsetenv("XDG_DATA_HOME");
    }
    std::string Bundle(const std::string& name, int* result = nullptr) {
        char out[1024];
        int r = ResolveBundlePath(out, sizeof out, name.c_str());
        if (result) *result = r;
        return out;
    }
    std::string Save(const std::string& name, int* result = nullptr) {
        char out[1024];
        int r = ResolveSavePath(out, sizeof out, name.c_str());
        if (result) *result = r;
        return out;
    }
};
std::string LoadSaveTest::root;

TEST_F(LoadSaveTest, BundleNamesResolveBesideTheGameFile) {
    Touch(secret + "/s.txt");
    fs::create_directories(root + "/game2");
    fs::create_directories(game + "/sub");
    fs::create_directory_symlink(secret, game + "/link");
    struct Case {
        const char* cwd; // relative to the root
        std::string name;
        std::string expected;
    };
    const Case cases[] = {
        {"game", "a.txt", game + "/a.txt"},            // the game file here: the plain full path
        {"elsewhere", "a.txt", game + "/a.txt"},       // elsewhere: looked up beside the game file
        {"elsewhere", "sub\\b.txt", game + "/sub/b.txt"}, // a backslash reads as a separator
        {"elsewhere", game + "/c.txt", game + "/c.txt"},
        {"game", "../secret/s.txt", ""},               // ".." out of every root
        {"game", root + "/game2/x.txt", ""},           // a sibling is not under the game folder
        {"game", "link/s.txt", ""},                    // a link inside the bundle leads out
        {"elsewhere", "link/s.txt", ""},
        {"elsewhere", "/etc/hostname", ""},
    };
    for (const Case& c : cases) {
        fs::current_path(root + "/" + c.cwd);
        int result = -2;
        EXPECT_EQ(Bundle(c.name, &result), c.expected) << c.cwd << " " << c.name;
        EXPECT_EQ(result, 0);
    }
    EXPECT_TRUE(g_Log.empty()) << "the bundle resolver prints nothing";
    int result = 0;
    char out[8] = "junk";
    EXPECT_EQ(ResolveBundlePath(out, sizeof out, nullptr), -1);
    EXPECT_STREQ(out, "");
    // Allowed by a dialog's entry (whole path, any case), or with the sandbox off.
    FilePathList_Add(&ReadFileList, (secret + "/S.TXT").c_str(), false);
    EXPECT_EQ(Bundle(secret + "/s.txt", &result), secret + "/s.txt");
    EXPECT_EQ(Bundle("/etc/hostname"), "");
    FileSandboxDisabled = true;
    EXPECT_EQ(Bundle("/etc/hostname"), "/etc/hostname");
}

TEST_F(LoadSaveTest, SaveNamesResolveIntoTheSaveArea) {
    fs::create_directories(save);
    fs::create_directories(root + "/data/GameX");
    fs::create_directory_symlink(secret, save + "/out");
    struct Case {
        std::string name;
        std::string expected; // empty: refused with the message
    };
    const Case cases[] = {
        {"a.txt", save + "/a.txt"},
        {"d1\\d2/f.txt", save + "/d1/d2/f.txt"},
        {game + "/w.txt", save + "/w.txt"},         // the working directory lands in the save area
        {elsewhere + "/e.txt", save + "/e.txt"},    // so does the current directory
        {save + "/s.txt", save + "/s.txt"},
        {"../../x.txt", ""},                        // climbs out of the save area
        {root + "/data/GameX/f.txt", ""},           // sibling prefix
        {"out/f.txt", ""},                          // a link inside the save area leads out
        {"/etc/passwd", ""},
    };
    for (const Case& c : cases) {
        g_Log.clear();
        int result = -2;
        EXPECT_EQ(Save(c.name, &result), c.expected) << c.name;
        EXPECT_EQ(result, c.expected.empty() ? -1 : 0) << c.name;
        if (c.expected.empty()) {
            EXPECT_NE(g_Log.find("Error! not allowing file operation with filename '"), std::string::npos) << c.name;
        } else {
            EXPECT_EQ(g_Log, "") << c.name;
        }
    }
    EXPECT_EQ(Save(""), "");
    // A save-dialog entry allows an outside path; a confined one it matches is redirected.
    FilePathList_Add(&WriteFileList, (secret + "/").c_str(), true);
    EXPECT_EQ(Save(secret + "/ok.txt"), secret + "/ok.txt");
    FilePathList_Add(&WriteFileList, game.c_str(), true);
    g_Log.clear();
    EXPECT_EQ(Save(game + "/r.txt"), save + "/r.txt");
    EXPECT_EQ(g_Log, "Warning! Save location - redirected to: '" + save + "/r.txt'\n");
    FileSandboxDisabled = true;
    EXPECT_EQ(Save("/etc/passwd"), "/etc/passwd");
}

TEST_F(LoadSaveTest, WithoutASaveAreaNothingIsAllowed) {
    Paths_ResetSavePrePend(); // no game name: an empty root matches nothing
    EXPECT_EQ(Save("a.txt"), "");
    EXPECT_EQ(Save(elsewhere + "/a.txt"), "");
}

TEST_F(LoadSaveTest, OverLongResultsAreRefusedNotCut) {
    std::string name(1100, 'n');
    char small[1024];
    std::memset(small, 'z', sizeof small);
    EXPECT_EQ(ResolveSavePath(small, sizeof small, name.c_str()), -1);
    EXPECT_STREQ(small, "");
    EXPECT_EQ(ResolveBundlePath(small, sizeof small, name.c_str()), -1);
    EXPECT_STREQ(small, "");
    // Exactly filling the buffer with its terminator fits.
    std::string fits = "f" + std::string(1022 - game.size() - 2, 'k');
    ASSERT_EQ(game.size() + 1 + fits.size(), 1022u);
    EXPECT_EQ(ResolveBundlePath(small, 1023, fits.c_str()), 0);
    EXPECT_EQ(ResolveBundlePath(small, 1022, fits.c_str()), -1);
}

TEST_F(LoadSaveTest, WholeFilesAreWrittenReadAndDeletedInTheSaveArea) {
    const char text[] = "two\0bytes";
    ASSERT_TRUE(WriteSaveFile("d1/d2/f.bin", text, sizeof text));
    EXPECT_TRUE(fs::is_directory(save + "/d1/d2"));
    uint32_t size = 0;
    uint8_t* data = ReadSaveFile("d1/d2/f.bin", &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, sizeof text);
    EXPECT_EQ(std::memcmp(data, text, sizeof text), 0);
    EXPECT_EQ(data[size], 0);
    MemoryManager_Free(data);
    // The working directory's name goes to the save area, never beside the game.
    ASSERT_TRUE(WriteSaveFile((game + "/w.txt").c_str(), "w", 1));
    EXPECT_TRUE(fs::exists(save + "/w.txt"));
    EXPECT_FALSE(fs::exists(game + "/w.txt"));
    EXPECT_TRUE(FileExistsInSaveArea("w.txt"));
    EXPECT_FALSE(FileExistsInSaveArea("d1")); // a directory is no file
    EXPECT_TRUE(DeleteSaveFile("w.txt"));
    EXPECT_FALSE(DeleteSaveFile("w.txt"));
    EXPECT_FALSE(WriteSaveFile("/etc/kw-never.txt", "x", 1));
    EXPECT_EQ(ReadSaveFile("/etc/passwd", &size), nullptr);
    EXPECT_EQ(size, 0u);
    // The save area itself and a folder in it are no files; nothing is left beside them.
    EXPECT_FALSE(WriteSaveFile(".", "x", 1));
    EXPECT_FALSE(WriteSaveFile("d1", "x", 1));
    for (const auto& e : fs::directory_iterator(root + "/data"))
        EXPECT_NE(e.path().filename().string().rfind("Game.", 0), 0u) << e.path();
    // A file as a folder of the path: the write fails and says so.
    EXPECT_FALSE(WriteSaveFile("d1/d2/f.bin/inner.txt", "x", 1));
    // No stray temporaries are left behind.
    for (const auto& e : fs::recursive_directory_iterator(save))
        EXPECT_EQ(e.path().string().find(".bin."), std::string::npos) << e.path();
}

TEST_F(LoadSaveTest, LinksAreNotFollowedOutOfTheSaveArea) {
    fs::create_directories(save);
    fs::create_symlink(secret + "/planted.txt", save + "/dangling"); // a link to a file not there yet
    uint32_t size = 0;
    EXPECT_EQ(ReadSaveFile("dangling", &size), nullptr);
    ASSERT_TRUE(WriteSaveFile("dangling", "new", 3));
    EXPECT_FALSE(fs::exists(secret + "/planted.txt"));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(save + "/dangling")));
    EXPECT_EQ(FileOpenUTF8((save + "/none").c_str(), "rb"), nullptr);
    fs::create_symlink(save + "/dangling", save + "/inner");
    EXPECT_EQ(FileOpenUTF8((save + "/inner").c_str(), "rb"), nullptr); // a final link, even inside
}

TEST_F(LoadSaveTest, BundleFilesAreReadWholeAndTooLargeOnesRefused) {
    Touch(game + "/level.txt", "level");
    EXPECT_TRUE(FileExistsInBundle("level.txt"));
    EXPECT_FALSE(FileExistsInBundle("missing.txt"));
    EXPECT_FALSE(FileExistsInBundle(game.c_str())); // a directory is no file
    uint32_t size = 0;
    uint8_t* data = ReadBundleFile("level.txt", &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), "level");
    MemoryManager_Free(data);
    // Past the 32-bit size (sparse, so nothing is stored).
    std::string huge = game + "/huge.bin";
    int fd = open(huge.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_EQ(ftruncate(fd, 0x100000010LL), 0);
    close(fd);
    EXPECT_EQ(ReadBundleFile("huge.bin", &size), nullptr);
    EXPECT_EQ(size, 0u);
    fs::remove(huge);
}

struct AsyncResult {
    std::atomic<bool> done{false};
    std::string text;
    bool onWorker = false;
};
TEST_F(LoadSaveTest, BundleFilesReadOnAWorker) {
    Touch(game + "/async.txt", "async");
    JobManager manager;
    manager.Init(3);
    g_JobManager = &manager;
    AsyncResult result;
    static std::thread::id mainId;
    mainId = std::this_thread::get_id();
    ASSERT_TRUE(ReadBundleFileAsync(
        "async.txt",
        [](uint8_t* data, uint32_t size, void* user) {
            AsyncResult* r = static_cast<AsyncResult*>(user);
            r->text.assign(reinterpret_cast<char*>(data), size);
            r->onWorker = std::this_thread::get_id() != mainId;
            MemoryManager_Free(data);
            r->done.store(true);
        },
        &result));
    while (!result.done.load()) std::this_thread::yield();
    EXPECT_EQ(result.text, "async");
    EXPECT_TRUE(result.onWorker);
    EXPECT_FALSE(ReadBundleFileAsync("async.txt", nullptr, nullptr));
    g_JobManager = nullptr;
}

TEST(FilePathListTest, PrefixesCompareByComponentsAndWholePathsIgnoringCase) {
    FilePathList list;
    FilePathList_Add(&list, "/tmp/game_tmp", true);
    FilePathList_Add(&list, "/home/U/Ärger.txt", false);
    struct Case {
        const char* path;
        bool prefix, any;
    };
    for (Case c : {Case{"/tmp/game_tmp", true, true}, Case{"/tmp/game_tmp/a/b", true, true},
                   Case{"/tmp/game_tmpx/a", false, false}, Case{"/home/u/ärger.txt", false, true},
                   Case{"/home/U/Ärger.txt/x", false, false}, Case{"/home/U/Ärger", false, false}}) {
        EXPECT_EQ(FilePathList_MatchesPrefix(&list, c.path), c.prefix) << c.path;
        EXPECT_EQ(FilePathList_Matches(&list, c.path), c.any) << c.path;
    }
    FilePathList_Clear(&list);
}

} // namespace
