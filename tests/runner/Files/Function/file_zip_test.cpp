// zip_unzip: archives made here with libzip extracted into save-area folders; entries that would
// leave the folder (parent segments, absolute names, a link placed in the folder) are refused
// with their line and nothing is written outside.
#include <gtest/gtest.h>
#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "Files/Runner/Runner_Zip.h"
#include "ZipMaker.h"
#include "runner/Files/Function/FileFixture.h"

namespace {

namespace fs = std::filesystem;
using ziptest::Entries;

class ZipTest : public filetest::FileTest {
protected:
    // An archive of the entries in the save area.
    void MakeArchive(const std::string& name, const Entries& entries) { ziptest::MakeArchive(save / name, entries); }
    double Unzip(const char* archive, const char* folder) {
        Str a(archive), f(folder);
        return Num("zip_unzip", {&a.v, &f.v});
    }
};

TEST_F(ZipTest, EveryFileEntryIsExtracted) {
    MakeArchive("game.zip", {{"readme.txt", "hello"}, {"levels/", ""}, {"levels/one.dat", std::string("\0\1\2", 3)},
                             {"Case.txt", "upper"}, {"case.txt", "lower"}});
    EXPECT_EQ(Unzip("game.zip", "out"), 5);
    EXPECT_EQ(testsupport::ReadFile(save / "out/readme.txt"), "hello");
    EXPECT_EQ(testsupport::ReadFile(save / "out/levels/one.dat"), std::string("\0\1\2", 3));
    // Entries are read by index: names differing only in case keep their own bytes.
    EXPECT_EQ(testsupport::ReadFile(save / "out/Case.txt"), "upper");
    EXPECT_EQ(testsupport::ReadFile(save / "out/case.txt"), "lower");
    EXPECT_TRUE(fs::is_directory(save / "out/levels"));
    EXPECT_EQ(filetest::g_Log.find("UNZIP"), std::string::npos) << "folders make no line";
}

TEST_F(ZipTest, AMissingArchiveGivesZero) {
    EXPECT_EQ(Unzip("nowhere.zip", "out"), 0);
    EXPECT_NE(filetest::g_Log.find("Unable to open "), std::string::npos);
    EXPECT_NE(filetest::g_Log.find("nowhere.zip for decompression\n"), std::string::npos);
}

TEST_F(ZipTest, EscapingEntriesAreRefused) {
    const char* names[] = {"../up.txt", "a/../../up.txt", "a\\..\\..\\up.txt", "a/..\\../up.txt", "..", "/abs.txt",
                           "\\abs.txt"};
    Entries entries;
    for (const char* n : names) entries.push_back({n, "escaped"});
    entries.push_back({"inside.txt", "kept"});
    MakeArchive("evil.zip", entries);
    EXPECT_EQ(Unzip("evil.zip", "deep/out"), double(entries.size()));
    EXPECT_EQ(testsupport::ReadFile(save / "deep/out/inside.txt"), "kept");
    for (const char* n : names) {
        EXPECT_NE(filetest::g_Log.find(std::string("UNZIP: Suspicious zip entry file will be ignored: ") +
                                       (save / "deep/out").string() + "/" + n + "\n"),
                  std::string::npos)
            << n;
    }
    size_t lines = 0;
    for (size_t at = 0; (at = filetest::g_Log.find("Suspicious zip entry", at)) != std::string::npos; ++at) ++lines;
    EXPECT_EQ(lines, std::size(names));
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(save)) {
        if (e.is_regular_file()) {
            EXPECT_NE(testsupport::ReadFile(e.path()), "escaped") << e.path();
        }
    }
    EXPECT_FALSE(fs::exists(save / "up.txt"));
    EXPECT_FALSE(fs::exists(save / "deep/up.txt"));
}

// A link inside the target folder that points out of it cannot carry a write outside.
TEST_F(ZipTest, ALinkInsideTheFolderIsNotFollowed) {
    fs::path outside = testsupport::ScratchFolder("zip_outside_");
    fs::create_directories(save / "out");
    fs::create_directory_symlink(outside, save / "out/link");
    fs::create_symlink(outside / "file.txt", save / "out/file.txt");
    MakeArchive("link.zip", {{"link/escaped.txt", "escaped"}, {"file.txt", "escaped"}, {"ok.txt", "kept"}});
    EXPECT_EQ(Unzip("link.zip", "out"), 3);
    EXPECT_FALSE(fs::exists(outside / "escaped.txt"));
    EXPECT_FALSE(fs::exists(outside / "file.txt"));
    EXPECT_EQ(testsupport::ReadFile(save / "out/ok.txt"), "kept");
    EXPECT_NE(filetest::g_Log.find("Suspicious zip entry file will be ignored: "), std::string::npos);
}

TEST(ZipFolder, InsideChecks) {
    struct Case {
        const char* folder;
        const char* path;
        bool inside;
    } cases[] = {
        {"/a/b", "/a/b/c", true},      {"/a/b", "/A/B/c", true},       {"/a/b", "/a/bc", false},
        {"/a/b", "/a/b", false},       {"/a/b", "/a/b/../c", false},   {"/a/b", "/a/b\\..\\c", false},
        {"/a/b", "/a/b/x/..", false},  {"/a/b", "/a/b/..x/y", true},   {"/a/b", "/a/b\\c", true},
        {"", "/etc/passwd", false},
    };
    for (const Case& c : cases) EXPECT_EQ(Zip_IsInsideFolder(c.folder, c.path), c.inside) << c.folder << " " << c.path;
}

} // namespace
