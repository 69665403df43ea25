// Whole-file and folder built-ins, file search, file names and the environment, over the test
// program's game folder (bundle) and an empty save area per test.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "Files/Runner/Runner_CommandLine.h"
#include "runner/Files/Function/FileFixture.h"

namespace fs = std::filesystem;

using filetest::g_Log;
using gamefolder::WriteBytes;

namespace {

class FileSystemTest : public filetest::FileTest {
protected:
    void TearDown() override {
        Do("file_find_close", {});
        FileTest::TearDown();
    }
    double Num1(const char* name, const char* a) {
        Str s(a);
        return Num(name, {&s.v});
    }
    double Num2(const char* name, const char* a, const char* b) {
        Str s(a), t(b);
        return Num(name, {&s.v, &t.v});
    }
    std::string Text1(const char* name, const char* a) {
        Str s(a);
        return Text(name, {&s.v});
    }
    void Destroy(const char* name) {
        Str s(name);
        Do("directory_destroy", {&s.v});
    }
    // Every name a search lists, in order.
    std::vector<std::string> Find(const char* pattern, double mask) {
        Str p(pattern);
        Real m(mask);
        std::vector<std::string> names;
        for (std::string n = Text("file_find_first", {&p.v, &m.v}); !n.empty(); n = Text("file_find_next", {}))
            names.push_back(n);
        return names;
    }
};

TEST_F(FileSystemTest, FilesExistDeleteRenameAndCopyInTheSaveAreaOnly) {
    WriteBundle("only_bundle.txt", "B");
    WriteBytes(save / "s.txt", "S");
    fs::create_directories(save / "folder");
    EXPECT_EQ(Num1("file_exists", "only_bundle.txt"), 1);
    EXPECT_EQ(Num1("file_exists", "folder"), 0) << "a folder is no file";
    EXPECT_EQ(Num1("directory_exists", "folder"), 1);
    EXPECT_EQ(Num1("file_delete", "only_bundle.txt"), 0);
    EXPECT_EQ(Num2("file_rename", "only_bundle.txt", "moved.txt"), 0);
    EXPECT_TRUE(fs::exists(bundle / "only_bundle.txt")) << "the bundle never changes";

    EXPECT_EQ(Num2("file_copy", "only_bundle.txt", "deep/copy.txt"), 0);
    EXPECT_EQ(Saved("deep/copy.txt"), "B");
    EXPECT_EQ(Num2("file_copy", "missing.txt", "x.txt"), -1);
    EXPECT_NE(g_Log.find("Unable to open source file missing.txt\n"), std::string::npos) << g_Log;
    EXPECT_EQ(Num2("file_copy", "s.txt", "s.txt"), 0);
    EXPECT_EQ(Saved("s.txt"), "S") << "a copy onto itself keeps the file";

    EXPECT_EQ(Num2("file_rename", "s.txt", "deep/copy.txt"), 0) << "an existing target is not replaced";
    EXPECT_EQ(Num2("file_rename", "s.txt", "t.txt"), 1);
    EXPECT_EQ(Saved("t.txt"), "S");
    EXPECT_EQ(Num2("file_rename", "t.txt", std::string(3000, 'n').c_str()), 0) << "a name too long fails";
    EXPECT_EQ(Num1("file_delete", "t.txt"), 1);
    EXPECT_FALSE(fs::exists(save / "t.txt"));
}

TEST_F(FileSystemTest, AttributesAndListingByMask) {
    WriteBytes(save / "list/a.txt", "a");
    WriteBytes(save / "list/.hidden", "h");
    WriteBytes(save / "list/ro.txt", "r");
    fs::permissions(save / "list/ro.txt", fs::perms::owner_write, fs::perm_options::remove);
    fs::create_directories(save / "list/sub");
    WriteBundle("list/a.txt", "bundle copy");
    WriteBundle("list/b.txt", "b");

    EXPECT_EQ(Num2("file_attributes", "list/ro.txt", "255"), 1 | 32);
    Str name("list/.hidden");
    Real all(255), none(0), directory(16), readOnly(1);
    EXPECT_EQ(Num("file_attributes", {&name.v, &all.v}), 2 | 32);
    Str sub("list/sub"), missing("list/none");
    EXPECT_EQ(Num("file_attributes", {&sub.v, &all.v}), 16);
    EXPECT_EQ(Num("file_attributes", {&missing.v, &all.v}), 0);
    EXPECT_EQ(Num("file_attributes", {&sub.v, &readOnly.v}), 0) << "masked";

    auto sorted = [](std::vector<std::string> v) { return std::set<std::string>(v.begin(), v.end()); };
    std::vector<std::string> files = Find("list/*", 0);
    EXPECT_EQ(files.size(), sorted(files).size()) << "a name in both areas is listed once";
    EXPECT_EQ(sorted(files), (std::set<std::string>{".hidden", "a.txt", "ro.txt", "b.txt"}));
    EXPECT_EQ(sorted(Find("list/*.*", 16)), (std::set<std::string>{".hidden", "a.txt", "ro.txt", "b.txt", "sub"}))
        << "\".\" and \"..\" never appear";
    EXPECT_EQ(Find("list/*", 1), (std::vector<std::string>{"ro.txt"}));
    EXPECT_EQ(Find("list/?.txt", 0).front(), "a.txt") << "save-area names come first";
    EXPECT_TRUE(Find("list/*.none", 0).empty());

    Str pattern("list/*.txt");
    Text("file_find_first", {&pattern.v, &none.v});
    for (int i = 0; i < 4; ++i) Text("file_find_next", {});
    EXPECT_EQ(Text("file_find_next", {}), "") << "past the end stays empty";
    Do("file_find_close", {});
    EXPECT_EQ(Text("file_find_next", {}), "");
}

TEST_F(FileSystemTest, DirectoryDestroyRemovesLinksWithoutFollowingThem) {
    fs::path outside = fs::path(root) / "outside";
    WriteBytes(outside / "keep.txt", "keep");
    WriteBytes(save / "tree/a/ro.txt", "r");
    fs::permissions(save / "tree/a/ro.txt", fs::perms::owner_write, fs::perm_options::remove);
    fs::create_directory_symlink(outside, save / "tree/link");
    fs::create_symlink(outside / "keep.txt", save / "tree/a/file_link");
    fs::create_directory_symlink(outside, save / "top_link");

    EXPECT_EQ(Num1("directory_create", "made/one/two"), 1);
    EXPECT_TRUE(fs::is_directory(save / "made/one/two"));
    Destroy("tree");
    EXPECT_FALSE(fs::exists(fs::symlink_status(save / "tree")));
    Destroy("top_link");
    EXPECT_TRUE(fs::is_symlink(save / "top_link")) << "a name whose link leads out resolves to nothing";
    EXPECT_EQ(testsupport::ReadFile(outside / "keep.txt"), "keep") << "nothing outside the tree is touched";
    Destroy("../../outside");
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
    fs::remove_all(outside);
}

TEST_F(FileSystemTest, FileNamesApart) {
    struct Case {
        const char* function;
        const char* path;
        const char* expected;
    } cases[] = {
        {"filename_name", "a/b\\c.txt", "c.txt"},
        {"filename_name", "plain", "plain"},
        {"filename_name", "dir/", ""},
        {"filename_ext", "a/b.tar.gz", ".gz"},
        {"filename_ext", "dir.v/file", ".v/file"},
        {"filename_ext", "noext", ""},
        {"filename_drive", "C:\\x\\y", ""},
        {"filename_path", "a/b/c.txt", "a/b/"},
        {"filename_path", "a\\b\\c.txt", "a\\b\\"},
        {"filename_path", "", ""},
        {"filename_path", "not_there.txt", ""},
        {"filename_dir", "a/b/c.txt", "a/b"},
        {"filename_dir", "not_there.txt", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Text1(c.function, c.path), c.expected) << c.function << " " << c.path;

    WriteBytes(save / "here.txt", "h");
    EXPECT_EQ(Text1("filename_path", "here.txt"), save.string() + "/");
    EXPECT_EQ(Text1("filename_dir", "here.txt"), save.string());

    struct Change {
        const char* path;
        const char* extension;
        const char* expected;
    } changes[] = {{"a/b.txt", ".png", "a/b.png"}, {"a/b.txt", "png", "a/bpng"}, {"a/b.txt", "", "a/b"},
                   {"a/b", "png", "a/b.png"},      {"a/b", ".png", "a/b.png"},  {"a/b", "", "a/b"}};
    for (const Change& c : changes) {
        Str path(c.path), extension(c.extension);
        EXPECT_EQ(Text("filename_change_ext", {&path.v, &extension.v}), c.expected) << c.path << " " << c.extension;
    }

    Value null;
    null.v.str = nullptr;
    null.v.kind = VALUE_STRING;
    EXPECT_EQ(Error("filename_path", {&null.v}), "null string passed to filename_path");
    EXPECT_EQ(Error("filename_dir", {&null.v}), "null string passed to filename_dir");
    null.v.kind = VALUE_UNDEFINED;
}

TEST_F(FileSystemTest, ParametersAndEnvironment) {
    ParseCommandLine("runner -game \"my game.win\" extra");
    double count = Num("parameter_count");
    ASSERT_EQ(count, GetParameterCount());
    ASSERT_GE(count, 3);
    for (double i : {-1.0, count}) {
        Real index(i);
        EXPECT_EQ(Text("parameter_string", {&index.v}), "") << i;
    }
    Real two(2);
    EXPECT_EQ(Text("parameter_string", {&two.v}), "my game.win");

    setenv("KW_FILE_TEST_VARIABLE", "v\xC3\xA9", 1);
    EXPECT_EQ(Text1("environment_get_variable", "KW_FILE_TEST_VARIABLE"), "v\xC3\xA9");
    unsetenv("KW_FILE_TEST_VARIABLE");
    EXPECT_EQ(Text1("environment_get_variable", "KW_FILE_TEST_VARIABLE"), "");
    ParseCommandLine(nullptr);
}

} // namespace
