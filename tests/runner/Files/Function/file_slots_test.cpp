#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Files/IO/Win32/LoadSave.h"
#include "runner/Files/Function/FileFixture.h"

namespace fs = std::filesystem;

using gamefolder::WriteBytes;

namespace {

using FileSlotsTest = filetest::FileTest;
using filetest::g_Log;

TEST_F(FileSlotsTest, TheGroupRegistersItsSeventyNamesInOrder) {
    int32_t first = -1, last = -1;
    ASSERT_TRUE(Function_Find("file_bin_open", &first));
    ASSERT_TRUE(Function_Find("load_csv", &last));
    EXPECT_EQ(last - first, 69);
    const std::pair<int, const char*> marks[] = {{20, "file_text_writeln"}, {21, "file_exists"},
                                                 {41, "ini_open_from_string"}, {52, "http_post_string"},
                                                 {60, "json_encode"}, {64, "zip_unzip"}};
    for (auto [offset, name] : marks) EXPECT_STREQ(g_BuiltinFunctions[first + offset].name, name);
    EXPECT_EQ(g_BuiltinFunctions[first + 60].argumentCount, -1);
}

TEST_F(FileSlotsTest, ThirtyOneFilesOfAKindThenTheLimitErrorAndLowestReuse) {
    for (const char* opener : {"file_text_open_write", "file_bin_open"}) {
        SCOPED_TRACE(opener);
        bool binary = std::string(opener) == "file_bin_open";
        Real mode(1);
        auto open = [&](const std::string& name) {
            Str n(name.c_str());
            return binary ? Num(opener, {&n.v, &mode.v}) : Num(opener, {&n.v});
        };
        for (int i = 1; i <= 31; ++i) EXPECT_EQ(open("f" + std::to_string(i)), i);
        Str extra("extra");
        std::vector<const RValue*> args = {&extra.v};
        if (binary) args.push_back(&mode.v);
        EXPECT_EQ(Error(opener, args), "Cannot open another file (maximum exceeded).");
        const char* closer = binary ? "file_bin_close" : "file_text_close";
        EXPECT_EQ(Handle(7, closer), 1);
        EXPECT_EQ(open("again"), 7);
        for (int i = 1; i <= 31; ++i) Handle(i, closer);
    }
}

TEST_F(FileSlotsTest, TextWritesBecomeCrLfAndReadBackLineByLine) {
    double h = Open("file_text_open_write", "t.txt");
    Real hv(h), half(0.5);
    Str line("abc\ndef");
    Do("file_text_write_string", {&hv.v, &line.v});
    Do("file_text_writeln", {&hv.v});
    Do("file_text_write_real", {&hv.v, &half.v});
    EXPECT_EQ(Saved("t.txt"), ""); // nothing on disk before the close
    EXPECT_EQ(Handle(h, "file_text_close"), 1);
    EXPECT_EQ(Saved("t.txt"), "abc\r\ndef\r\n0.5 ");

    double r = Open("file_text_open_read", "t.txt");
    Real rv(r);
    EXPECT_EQ(Text("file_text_read_string", {&rv.v}), "abc");
    EXPECT_EQ(Handle(r, "file_text_eoln"), 1);
    EXPECT_EQ(Text("file_text_readln", {&rv.v}), "\r\n");
    EXPECT_EQ(Text("file_text_readln", {&rv.v}), "def\r\n");
    EXPECT_EQ(Handle(r, "file_text_read_real"), 0.5);
    EXPECT_EQ(Handle(r, "file_text_read_real"), 0); // nothing readable
    EXPECT_EQ(Handle(r, "file_text_eof"), 0);       // the trailing space is still there
    EXPECT_EQ(Text("file_text_readln", {&rv.v}), " ");
    EXPECT_EQ(Handle(r, "file_text_eof"), 1);
    EXPECT_EQ(Text("file_text_readln", {&rv.v}), "");
    EXPECT_EQ(Text("file_text_read_string", {&rv.v}), "");
    EXPECT_EQ(Handle(r, "file_text_close"), 0); // a reading file is never written
    EXPECT_EQ(Handle(r, "file_text_close"), 0); // a free slot in range: no error
}

TEST_F(FileSlotsTest, TextReadingCopesWithOddContent) {
    WriteBytes(save / "odd.txt", std::string("\xEF\xBB\xBFx\xFFy", 6));
    double r = Open("file_text_open_read", "odd.txt");
    Real rv(r);
    EXPECT_EQ(Text("file_text_read_string", {&rv.v}), "xy"); // mark skipped, 0xFF left out
    Handle(r, "file_text_close");

    Str from("one\ntwo");
    double s = Num("file_text_open_from_string", {&from.v});
    Real sv(s);
    EXPECT_EQ(Text("file_text_readln", {&sv.v}), "one\n");
    EXPECT_EQ(Text("file_text_read_string", {&sv.v}), "two");
    EXPECT_EQ(Handle(s, "file_text_close"), 0);
    Real notText(3);
    EXPECT_EQ(Num("file_text_open_from_string", {&notText.v}), -1);
    EXPECT_NE(g_Log.find("ERROR!!! :: wrong type for filename\n"), std::string::npos);
}

TEST_F(FileSlotsTest, TextErrorsAndFailedOpens) {
    EXPECT_EQ(Open("file_text_open_read", "missing.txt"), -1);
    EXPECT_NE(g_Log.find("ERROR!!! :: Failed to open file: missing.txt\n"), std::string::npos);
    Real one(1), zero(0), big(32);
    Str text("x");
    EXPECT_EQ(Error("file_text_read_string", {&one.v}), "File is not opened for reading.");
    EXPECT_EQ(Error("file_text_write_string", {&one.v, &text.v}), "File not opened for writing.");
    EXPECT_EQ(Error("file_text_close", {&zero.v}), "Trying to close text file that has not been opened.");
    EXPECT_EQ(Error("file_text_close", {&big.v}), "Trying to close text file that has not been opened.");
    double w = Open("file_text_open_write", "w.txt");
    Real wv(w);
    EXPECT_EQ(Error("file_text_readln", {&wv.v}), "File is not opened for reading.");
}

TEST_F(FileSlotsTest, AppendingToABundleOnlyFileLandsInTheSaveArea) {
    WriteBundle("bundled.txt", "base\n");
    double h = Open("file_text_open_append", "bundled.txt");
    Real hv(h);
    Str more("more");
    Do("file_text_write_string", {&hv.v, &more.v});
    EXPECT_EQ(Handle(h, "file_text_close"), 1);
    EXPECT_EQ(Saved("bundled.txt"), "base\nmore");
    EXPECT_EQ(testsupport::ReadFile(bundle / "bundled.txt"), "base\n");
}

TEST_F(FileSlotsTest, BinaryModesReadWriteAndReportMisuse) {
    Str name("b.bin");
    Real read(0), write(1), both(2);
    EXPECT_EQ(Num("file_bin_open", {&name.v, &read.v}), -1);
    EXPECT_NE(g_Log.find("Error opening binary file b.bin\n"), std::string::npos);

    double w = Num("file_bin_open", {&name.v, &write.v});
    Real wv(w), byte(0x1FF), three(3);
    EXPECT_EQ(Error("file_bin_read_byte", {&wv.v}), "Error reading byte.");
    Do("file_bin_write_byte", {&wv.v, &byte.v});
    Do("file_bin_write_byte", {&wv.v, &three.v});
    EXPECT_EQ(Handle(w, "file_bin_close"), 1);
    EXPECT_EQ(Saved("b.bin"), "\xFF\x03");

    double r = Num("file_bin_open", {&name.v, &read.v});
    Real rv(r), at1(1);
    Do("file_bin_write_byte", {&rv.v, &three.v}); // mode 0 ignores writes
    Do("file_bin_seek", {&rv.v, &at1.v});
    EXPECT_EQ(Handle(r, "file_bin_size"), 2);
    EXPECT_EQ(Handle(r, "file_bin_position"), 1); // the size keeps the position
    EXPECT_EQ(Handle(r, "file_bin_read_byte"), 3);
    EXPECT_EQ(Error("file_bin_read_byte", {&rv.v}), "Error reading byte.");
    EXPECT_EQ(Handle(r, "file_bin_close"), 0);
    EXPECT_EQ(Saved("b.bin"), "\xFF\x03");

    // Read-write keeps the content; a rewrite empties it.
    double rw = Num("file_bin_open", {&name.v, &both.v});
    Real rwv(rw);
    EXPECT_EQ(Handle(rw, "file_bin_read_byte"), 0xFF);
    Do("file_bin_rewrite", {&rwv.v});
    EXPECT_EQ(Handle(rw, "file_bin_size"), 0);
    Do("file_bin_write_byte", {&rwv.v, &three.v});
    EXPECT_EQ(Handle(rw, "file_bin_close"), 1);
    EXPECT_EQ(Saved("b.bin"), "\x03");

    EXPECT_EQ(Error("file_bin_close", {&rwv.v}), "Trying to close unopened file.");
    EXPECT_EQ(Error("file_bin_rewrite", {&rwv.v}), "Trying to rewrite unopened file.");
    EXPECT_EQ(Error("file_bin_position", {&rwv.v}), "File is not opened.");
    Real zero(0);
    EXPECT_EQ(Error("file_bin_size", {&zero.v}), "File is not opened.");

    // A binary open keeps a byte-order mark.
    WriteBytes(save / "bom.bin", "\xEF\xBB\xBFz");
    Str bom("bom.bin");
    double m = Num("file_bin_open", {&bom.v, &read.v});
    EXPECT_EQ(Handle(m, "file_bin_read_byte"), 0xEF);
}

TEST_F(FileSlotsTest, GameEndWritesBackEveryFileOpenForWriting) {
    Str t("left.txt"), b("left.bin"), r("read.txt");
    Real write(1), byte(7);
    WriteBytes(save / "read.txt", "keep");
    double th = Num("file_text_open_write", {&t.v});
    double bh = Num("file_bin_open", {&b.v, &write.v});
    Num("file_text_open_read", {&r.v});
    Real tv(th), bv(bh);
    Str text("unsaved\n");
    Do("file_text_write_string", {&tv.v, &text.v});
    Do("file_bin_write_byte", {&bv.v, &byte.v});
    CloseAllOpenFiles();
    EXPECT_EQ(Saved("left.txt"), "unsaved\r\n");
    EXPECT_EQ(Saved("left.bin"), "\x07");
    EXPECT_EQ(Saved("read.txt"), "keep");
    // Every slot is free again: the next open takes handle 1.
    EXPECT_EQ(Open("file_text_open_write", "next.txt"), 1);
}

} // namespace
