#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Files/Base/IniFile.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Platform/MemoryManager.h"
#include "Win32/Kilnworks.h"
#include "Win32/Win32_Paths.h"
#include "common/IniText.h"
#include "common/TestFiles.h"

namespace fs = std::filesystem;

namespace {

std::string Reparsed(const std::string& text) {
    IniFile ini;
    ini.InitEmpty();
    ini.CreateFromText(text.data(), text.size());
    return IniSavedText(ini);
}

TEST(IniParseTest, TextsGiveTheirSectionsAndKeys) {
    MemoryManager_Startup();
    struct Case {
        std::string text, saved;
    };
    const Case cases[] = {
        {"\xEF\xBB\xBF[a]\nk=v\n", "[a]\r\nk=\"v\"\r\n"},                      // byte-order mark, LF
        {"[a]\r\nk=v\r\n", "[a]\r\nk=\"v\"\r\n"},                              // CR LF
        {"[a]\r\n  k = v  ; note\r\n#c\r\nq=\"x;y\" tail\r\n", "[a]\r\nk=\"v\"\r\nq=\"x;y\"\r\n"},
        {"[a]\nk=v#c\ne=\"\"\n", "[a]\r\nk=\"v\"\r\ne=\"\"\r\n"},              // empty quotes
        {"[a]\n   k =  ' sp '  \n", "[a]\r\nk=\" sp \"\r\n"},                  // quoted blanks stay
        {"[a]\nk=\nz=1", "[a]\r\nz=\"1\"\r\n"},                                // '=' ends its line
        {"[a]\nk=  ; only a comment\nz=1", "[a]\r\nz=\"1\"\r\n"},
        {"[a]\nk=", "[a]\r\nk=\"\"\r\n"},                                      // '=' is the last byte
        {"[a]\nno equals\nk=v", "[a]\r\nno equals\nk=\"v\"\r\n"},              // one key of two lines
        {"[a]\nk=1\n[b]\nm=2\n[a]\nk=9\nn=3\n", "[a]\r\nk=\"1\"\r\n[b]\r\nm=\"2\"\r\n"}, // repeated header
        {"[a]\nk=1\nk=2", "[a]\r\nk=\"1\"\r\n"},                               // repeated key: first stays
        {"x=1\n[a]\nk=2", "[a]\r\nk=\"2\"\r\n"},                               // keys before '['
        {"k=v", ""},
        {"[abc\nk=v", ""},                                                     // no closing ']'
        {"[a]\n; c\nk=v", "[a]\r\nk=\"v\"\r\n"},
        {std::string("[a]\nk=v \0w\nz=1", 14), "[a]\r\nk=\"v\"\r\nz=\"1\"\r\n"}, // a zero byte ends a value
        {std::string("[a]\nk \0x=1", 10), "[a]\r\nk=\"1\"\r\n"},                  // and a key, then trimmed
        {"[ a b ]\nk=v", "[ a b ]\r\nk=\"v\"\r\n"},                            // header names are not trimmed
        {"[a]\nk=\"abc\nz=1", "[a]\r\nk=\"abc\"\r\nz=\"1\"\r\n"},              // unclosed quote ends at the line
        {"[a]\nK=1\nk=2\n[A]\n", "[a]\r\nK=\"1\"\r\nk=\"2\"\r\n[A]\r\n"},      // case kept apart
        {"[a]\n=v\n", "[a]\r\n=\"v\"\r\n"},                                    // an empty key
    };
    for (const Case& c : cases) EXPECT_EQ(Reparsed(c.text), c.saved) << c.text;
}

class IniFileTest : public ::testing::Test {
protected:
    std::string root, save, game;
    fs::path savedCwd;
    std::string log;
    static IniFileTest* current;
    static void Collect(const char* text) { current->log += text; }

    void SetUp() override {
        MemoryManager_Startup();
        char pattern[] = "/tmp/kw-ini-XXXXXX";
        root = fs::canonical(mkdtemp(pattern)).string();
        save = root + "/data/Game";
        game = root + "/game";
        fs::create_directories(game);
        setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        Paths_ResetSavePrePend();
        Paths_SetGameHeader("Game", 0);
        Runner_SetGameFileName((game + "/data.win").c_str());
        Paths_ResetGameDirectory();
        savedCwd = fs::current_path();
        fs::current_path(game);
        current = this;
        ConsoleRouting_SetOverlaySink(Collect);
    }
    void TearDown() override {
        ConsoleRouting_SetOverlaySink(nullptr);
        fs::current_path(savedCwd);
        Runner_SetGameFileName(nullptr);
        Paths_ResetGameDirectory();
        Paths_ResetSavePrePend();
        unsetenv("XDG_DATA_HOME");
        fs::remove_all(root);
    }
    std::string File(const std::string& name) { return testsupport::ReadFile(save + "/" + name); }
};
IniFileTest* IniFileTest::current = nullptr;

TEST_F(IniFileTest, ASaveFileIsWrittenByteForByte) {
    const char* map = "92010000010000000100000001000000";
    IniFile ini("slot1.sav", false, false);
    EXPECT_FALSE(ini.Parse());
    EXPECT_TRUE(ini.SetValue("SaveData", "0", map));
    MemoryManager_Free(ini.Save());
    EXPECT_EQ(File("slot1.sav"), std::string("[SaveData]\r\n0=\"") + map + "\"\r\n");
    EXPECT_FALSE(ini.changed);
    // Read back by a new object: only read, so never written again.
    IniFile again("slot1.sav", true, false);
    EXPECT_STREQ(again.GetValue("SaveData", "0"), map);
    fs::remove(save + "/slot1.sav");
    MemoryManager_Free(again.Save());
    EXPECT_FALSE(fs::exists(save + "/slot1.sav"));
}

TEST_F(IniFileTest, AMissingFileIsNeverWrittenUnlessChanged) {
    IniFile ini("missing.ini", true, false);
    EXPECT_EQ(ini.FindSection("a"), nullptr);
    MemoryManager_Free(ini.Save());
    EXPECT_FALSE(fs::exists(save + "/missing.ini"));
    EXPECT_FALSE(ini.DeleteKey("a", "k"));
    EXPECT_FALSE(ini.DeleteSection("a"));
    EXPECT_FALSE(ini.changed);
    EXPECT_FALSE(ini.SetValue(nullptr, "k", "v"));
    EXPECT_TRUE(ini.changed); // every call marks the object
}

TEST_F(IniFileTest, FlushCommandSavesAtOnceAndStoresNothing) {
    IniFile ini("flush.ini", false, false);
    ini.SetValue("s", "k", "v");
    EXPECT_TRUE(ini.SetValue("SYSTEM_COMMAND", "INI_FILE_FLUSH", "LATER"));
    EXPECT_FALSE(fs::exists(save + "/flush.ini"));
    EXPECT_TRUE(ini.changed);
    EXPECT_TRUE(ini.SetValue("SYSTEM_COMMAND", "INI_FILE_FLUSH", "NOW"));
    EXPECT_EQ(File("flush.ini"), "[s]\r\nk=\"v\"\r\n");
    EXPECT_EQ(ini.FindSection("SYSTEM_COMMAND"), nullptr);
    EXPECT_FALSE(ini.changed);
}

TEST_F(IniFileTest, ReloadKeepsCreationOrderAndCutsQuotedValues) {
    IniFile ini("order.ini", false, false);
    ini.SetValue("zz", "z", "1");
    ini.SetValue("aa", "b", "2");
    ini.SetValue("zz", "a", "3");
    ini.SetValue("zz", "A", "x\"y");
    ini.SetValue("aa", "gone", "4");
    ini.DeleteKey("aa", "gone");
    ini.SetValue("mid", "k", "5");
    ini.DeleteSection("mid");
    ini.SetValue("zz", "z", "again"); // a value replaced keeps its place
    MemoryManager_Free(ini.Save());
    const std::string expected = "[zz]\r\nz=\"again\"\r\na=\"3\"\r\nA=\"x\"y\"\r\n[aa]\r\nb=\"2\"\r\n";
    EXPECT_EQ(File("order.ini"), expected);
    IniFile reloaded("order.ini", true, false);
    EXPECT_STREQ(reloaded.GetValue("zz", "A"), "x"); // a double quote in a value cuts it on reading
    EXPECT_STREQ(reloaded.GetValue("zz", "a"), "3");
    reloaded.SetValue("new", "k", "v");
    MemoryManager_Free(reloaded.Save());
    EXPECT_EQ(File("order.ini"), "[zz]\r\nz=\"again\"\r\na=\"3\"\r\nA=\"x\"\r\n[aa]\r\nb=\"2\"\r\n[new]\r\nk=\"v\"\r\n");
}

TEST_F(IniFileTest, AFailedWriteIsReportedAndRetried) {
    IniFile ini("/etc/kw-refused.ini", false, false);
    ini.SetValue("s", "k", "v");
    log.clear();
    MemoryManager_Free(ini.Save());
    EXPECT_NE(log.find("Error! failed to write ini file '/etc/kw-refused.ini'.\n"), std::string::npos) << log;
    EXPECT_TRUE(ini.changed);
}

TEST_F(IniFileTest, OptionsReadFromTheBundleOnlyWhenAsked) {
    fs::create_directories(save);
    FILE* f = std::fopen((save + "/opt.ini").c_str(), "wb");
    std::fputs("[s]\nk=save\n", f);
    std::fclose(f);
    f = std::fopen((game + "/opt.ini").c_str(), "wb");
    std::fputs("[s]\nk=bundle\n", f);
    std::fclose(f);
    IniFile options("opt.ini", true, true);
    EXPECT_STREQ(options.GetValue("s", "k"), "bundle");
    IniFile either("opt.ini", true, false);
    EXPECT_STREQ(either.GetValue("s", "k"), "save");
}

} // namespace
