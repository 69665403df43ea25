#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "Files/IO/LoadSaveFOpen.h"
#include "Files/IO/Win32/LoadSave.h"
#include "common/TestFiles.h"
#include "runner/Files/IO/GameFolderFixture.h"

namespace fs = std::filesystem;

using gamefolder::WriteBytes;

namespace {

class LoadSaveFileTest : public gamefolder::GameFolderTest<::testing::Test> {
protected:
    std::string Saved(const char* name) { return testsupport::ReadFile(save / name); }
};

std::string ReadAll(LoadSaveFile* f) {
    std::string s;
    for (int c; (c = f->GetChar()) != -1;) s += static_cast<char>(c);
    return s;
}

TEST_F(LoadSaveFileTest, ReadingModesFindTheFileOrGiveNone) {
    EXPECT_EQ(LoadSaveFile::Open("missing.txt", "rt"), nullptr);
    EXPECT_EQ(LoadSaveFile::Open("missing.txt", "rb"), nullptr);
    EXPECT_EQ(LoadSaveFile::Open(nullptr, "rb"), nullptr);

    // The bundle is read before the save area.
    WriteBundle("both.txt", "bundle");
    WriteBytes(save / "both.txt", "save");
    LoadSaveFile* f = LoadSaveFile::Open("both.txt", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ReadAll(f), "bundle");
    EXPECT_FALSE(f->Close()); // a reading-only object never writes
    EXPECT_EQ(Saved("both.txt"), "save");

    WriteBytes(save / "only.txt", "s");
    f = LoadSaveFile::Open("only.txt", "r");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ReadAll(f), "s");
    f->Close();
}

TEST_F(LoadSaveFileTest, TheByteOrderMarkIsSkippedForTextOnly) {
    WriteBundle("bom.txt", "\xEF\xBB\xBFhi");
    LoadSaveFile* t = LoadSaveFile::Open("bom.txt", "rt");
    LoadSaveFile* b = LoadSaveFile::Open("bom.txt", "rb");
    ASSERT_TRUE(t && b);
    EXPECT_TRUE(t->IsText());
    EXPECT_EQ(t->Tell(), 3);
    EXPECT_EQ(ReadAll(t), "hi");
    EXPECT_EQ(b->Tell(), 0);
    EXPECT_EQ(b->GetChar(), 0xEF);
    t->Close();
    b->Close();

    // A lone mark (three bytes, nothing after) is still skipped; two of its bytes are data.
    WriteBundle("bom.txt", "\xEF\xBB\xBF");
    t = LoadSaveFile::Open("bom.txt", "rt");
    EXPECT_TRUE(t->AtEnd());
    t->Close();
    WriteBundle("bom.txt", "\xEF\xBB");
    t = LoadSaveFile::Open("bom.txt", "rt");
    EXPECT_EQ(t->Tell(), 0);
    t->Close();
}

TEST_F(LoadSaveFileTest, WritingModesStartEmptyAppendOrOverwrite) {
    struct Case {
        const char* mode;
        const char* written;
        const char* result;
    } cases[] = {
        {"w", "ab", "ab"},          // existing content dropped
        {"a+", "ab", "0123456ab"},  // appended
        {"rw", "ab", "ab23456"},    // overwritten from the start
        {"wb+", "ab", "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        WriteBytes(save / "f.bin", "0123456");
        LoadSaveFile* f = LoadSaveFile::Open("f.bin", c.mode);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->Write(c.written, 1, 2), 2);
        // Nothing reaches the disk before Close.
        EXPECT_EQ(Saved("f.bin"), "0123456");
        EXPECT_TRUE(f->Close());
        EXPECT_EQ(Saved("f.bin"), c.result);
    }

    // A writing mode creates a missing file, folders included; an empty one is still written.
    LoadSaveFile* f = LoadSaveFile::Open("sub/new.txt", "w");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->Close());
    EXPECT_TRUE(fs::exists(save / "sub/new.txt"));
    EXPECT_EQ(fs::file_size(save / "sub/new.txt"), 0u);
}

TEST_F(LoadSaveFileTest, AppendingToABundleFileWritesIntoTheSaveArea) {
    WriteBundle("bundled.txt", "base");
    LoadSaveFile* f = LoadSaveFile::Open("bundled.txt", "a+");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Tell(), 4);
    f->PutString("+more");
    EXPECT_TRUE(f->Close());
    EXPECT_EQ(Saved("bundled.txt"), "base+more");
    EXPECT_EQ(testsupport::ReadFile(bundle / "bundled.txt"), "base");
}

TEST_F(LoadSaveFileTest, PutStringWritesEveryLineBreakAsCrLf) {
    LoadSaveFile* f = LoadSaveFile::Open("lines.txt", "w");
    EXPECT_EQ(f->PutString(""), 0);
    EXPECT_EQ(f->PutString("a\nb\r\nc\n"), 9);
    EXPECT_EQ(f->PutString("\n\r"), 3); // a leading LF follows no CR of its own text
    EXPECT_EQ(f->PutString(nullptr), 0);
    f->Close();
    EXPECT_EQ(Saved("lines.txt"), "a\r\nb\r\nc\r\n\r\n\r");
}

TEST_F(LoadSaveFileTest, GetCharPastTheEndKeepsGivingMinusOne) {
    WriteBytes(save / "c.bin", std::string("\xFF\r", 2));
    LoadSaveFile* f = LoadSaveFile::Open("c.bin", "rb");
    EXPECT_FALSE(f->AtEndOfLine());
    EXPECT_EQ(f->GetChar(), 0xFF);
    EXPECT_TRUE(f->AtEndOfLine());
    EXPECT_EQ(f->GetChar(), '\r');
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(f->GetChar(), -1);
        EXPECT_TRUE(f->AtEnd());
        EXPECT_TRUE(f->AtEndOfLine());
    }
    EXPECT_EQ(f->Tell(), 5);
    f->Close();
}

TEST_F(LoadSaveFileTest, ReadNumberStopsAtTheFirstCharacterItCannotUse) {
    struct Case {
        const char* text;
        double value;
        int count;
        int position; // after the read
    } cases[] = {
        {"  12.5abc", 12.5, 4, 6},
        {"\t\r\n\v\f-3e2 ", -300, 4, 9},
        {"0x1A;", 26, 4, 4},
        {"abc", 0, 0, 0},
        {"  x", 0, 0, 0},     // nothing readable keeps the position
        {"7", 7, 1, 1},       // runs to the last byte: no terminator is read
        {"", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        WriteBytes(save / "n.txt", c.text);
        LoadSaveFile* f = LoadSaveFile::Open("n.txt", "rt");
        double v = -1;
        EXPECT_EQ(f->ReadNumber(&v), c.count);
        EXPECT_EQ(v, c.value);
        EXPECT_EQ(f->Tell(), c.position);
        f->Close();
    }
    WriteBytes(save / "n.txt", "inf nan");
    LoadSaveFile* f = LoadSaveFile::Open("n.txt", "rt");
    double v = 0;
    EXPECT_EQ(f->ReadNumber(&v), 3);
    EXPECT_TRUE(std::isinf(v));
    EXPECT_EQ(f->ReadNumber(&v), 3);
    EXPECT_TRUE(std::isnan(v));
    f->Close();
}

TEST_F(LoadSaveFileTest, SeekUsesTheThreeBasesAndIgnoresOthers) {
    WriteBytes(save / "s.bin", "0123456789");
    LoadSaveFile* f = LoadSaveFile::Open("s.bin", "rb");
    EXPECT_EQ(f->Seek(4, 0), 4);
    EXPECT_EQ(f->Seek(-2, 1), 2);
    EXPECT_EQ(f->Seek(3, 2), 7);
    EXPECT_EQ(f->Seek(50, 2), 0);
    EXPECT_EQ(f->Seek(5, 3), 0);
    EXPECT_EQ(f->Seek(-9, 1), 0);
    char bytes[4] = {};
    f->Seek(8, 0);
    EXPECT_EQ(f->Read(bytes, 1, 4), 2);
    EXPECT_EQ(std::string(bytes, 2), "89");
    f->Close();

    // Writing after a seek past the end fills the gap with zero bytes.
    f = LoadSaveFile::Open("gap.bin", "wb");
    f->Seek(2, 0);
    EXPECT_EQ(f->Write("z", 1, 1), 1);
    EXPECT_EQ(f->Size(), 3);
    f->Close();
    EXPECT_EQ(Saved("gap.bin"), std::string("\0\0z", 3));
}

TEST_F(LoadSaveFileTest, AFailedWriteBackMakesCloseFalse) {
    // A folder where the file should go: the write cannot replace it.
    fs::create_directories(save / "taken");
    LoadSaveFile* f = LoadSaveFile::Open("taken", "w");
    ASSERT_NE(f, nullptr);
    f->PutString("x");
    EXPECT_FALSE(f->Close());
    EXPECT_TRUE(fs::is_directory(save / "taken"));
}

} // namespace
