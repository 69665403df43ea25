#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "runner/Files/Function/FileFixture.h"

using gamefolder::WriteBytes;

namespace {

using IniBuiltinsTest = filetest::FileTest;

TEST_F(IniBuiltinsTest, OpenWriteReadAndCloseWriteTheFileOnce) {
    Str name("opts.ini"), sec("s"), key("k"), two(""), abc("1.5abc");
    Real r2(2), seven(7);
    Do("ini_open", {&name.v});
    Do("ini_write_real", {&sec.v, &key.v, &r2.v});
    EXPECT_EQ(Text("ini_read_string", {&sec.v, &key.v, &seven.v}), "2.000000");
    Str missing("missing");
    EXPECT_EQ(Text("ini_read_string", {&sec.v, &missing.v, &seven.v}), "7");
    EXPECT_EQ(Num("ini_read_real", {&sec.v, &missing.v, &seven.v}), 7);
    Do("ini_write_string", {&sec.v, &missing.v, &abc.v});
    EXPECT_EQ(Num("ini_read_real", {&sec.v, &missing.v, &seven.v}), 1.5);
    EXPECT_FALSE(std::filesystem::exists(save / "opts.ini")); // nothing on disk before the close
    std::string text = Text("ini_close", {});
    EXPECT_EQ(text, "[s]\r\nk=\"2.000000\"\r\nmissing=\"1.5abc\"\r\n");
    EXPECT_EQ(Saved("opts.ini"), text);
    EXPECT_EQ(Text("ini_close", {}), ""); // none open: no error
}

TEST_F(IniBuiltinsTest, ReplacingSavesTheFirstAndAnEmptyNameChangesNothing) {
    Str first("a.ini"), second("b.ini"), empty(""), sec("s"), key("k"), value("v");
    Do("ini_open", {&first.v});
    Do("ini_write_string", {&sec.v, &key.v, &value.v});
    Do("ini_open", {&empty.v}); // the current object stays
    EXPECT_EQ(Num("ini_key_exists", {&sec.v, &key.v}), 1);
    Do("ini_open", {&second.v});
    EXPECT_EQ(Saved("a.ini"), "[s]\r\nk=\"v\"\r\n");
    EXPECT_EQ(Num("ini_section_exists", {&sec.v}), 0);
    Text("ini_close", {});
    EXPECT_FALSE(std::filesystem::exists(save / "b.ini")); // unchanged: never written
}

TEST_F(IniBuiltinsTest, ABundleFileIsSavedIntoTheSaveAreaOnly) {
    WriteBundle("cfg.ini", "[s]\nk=1\n");
    Str name("cfg.ini"), sec("s"), key("k"), other("j"), value("2");
    Do("ini_open", {&name.v});
    EXPECT_EQ(Num("ini_read_real", {&sec.v, &key.v, &value.v}), 1);
    Do("ini_write_string", {&sec.v, &other.v, &value.v});
    Do("ini_key_delete", {&sec.v, &key.v});
    Text("ini_close", {});
    EXPECT_EQ(Saved("cfg.ini"), "[s]\r\nj=\"2\"\r\n");
    EXPECT_EQ(testsupport::ReadFile(bundle / "cfg.ini"), "[s]\nk=1\n");
}

TEST_F(IniBuiltinsTest, TheFlushCommandWritesAtOnceAndStoresNothing) {
    Str name("f.ini"), cmd("SYSTEM_COMMAND"), flush("INI_FILE_FLUSH"), now("NOW"), sec("s"), key("k");
    Do("ini_open", {&name.v});
    Do("ini_write_string", {&sec.v, &key.v, &now.v});
    Do("ini_write_string", {&cmd.v, &flush.v, &now.v});
    EXPECT_EQ(Saved("f.ini"), "[s]\r\nk=\"NOW\"\r\n");
    EXPECT_EQ(Num("ini_key_exists", {&cmd.v, &flush.v}), 0);
    Do("ini_section_delete", {&sec.v});
    EXPECT_EQ(Text("ini_close", {}), "");
}

TEST_F(IniBuiltinsTest, AnObjectFromTextIsNeverWritten) {
    Str text("[x]\ny=z\n"), sec("x"), key("y"), value("w"), none("");
    Do("ini_open_from_string", {&text.v});
    EXPECT_EQ(Text("ini_read_string", {&sec.v, &key.v, &none.v}), "z");
    Do("ini_write_string", {&sec.v, &key.v, &value.v});
    EXPECT_EQ(Text("ini_close", {}), "[x]\r\ny=\"w\"\r\n");
    EXPECT_TRUE(!std::filesystem::exists(save) || std::filesystem::is_empty(save));
}

TEST_F(IniBuiltinsTest, UseWithNothingOpenRaisesTheThreeErrors) {
    Str sec("s"), key("k"), value("v");
    Real zero(0);
    EXPECT_EQ(Error("ini_read_string", {&sec.v, &key.v, &value.v}), "Trying to read from undefined INI file");
    EXPECT_EQ(Error("ini_read_real", {&sec.v, &key.v, &zero.v}), "Trying to read from undefined INI file");
    EXPECT_EQ(Error("ini_key_exists", {&sec.v, &key.v}), "Trying to read from undefined INI file");
    EXPECT_EQ(Error("ini_section_exists", {&sec.v}), "Trying to read from undefined INI file");
    EXPECT_EQ(Error("ini_write_string", {&sec.v, &key.v, &value.v}), "Trying to write to undefined INI file");
    EXPECT_EQ(Error("ini_write_real", {&sec.v, &key.v, &zero.v}), "Trying to write to undefined INI file");
    EXPECT_EQ(Error("ini_key_delete", {&sec.v, &key.v}), "Trying to change undefined INI file");
    EXPECT_EQ(Error("ini_section_delete", {&sec.v}), "Trying to change undefined INI file");
    // The default's kind is checked first, even with nothing open.
    EXPECT_NE(Error("ini_read_real", {&sec.v, &key.v, &value.v}), "Trying to read from undefined INI file");
}

TEST_F(IniBuiltinsTest, TheSaveFileHoldsTheMapTextUnderSaveData) {
    Fast_ini_open("save1.ini");
    Str sec("SaveData"), key("0"), map("92010000");
    Do("ini_write_string", {&sec.v, &key.v, &map.v});
    Text("ini_close", {});
    EXPECT_EQ(Saved("save1.ini"), "[SaveData]\r\n0=\"92010000\"\r\n");
}

} // namespace
