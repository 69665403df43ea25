// The high-score table: ordering, the "hiscore.dat" layout it writes and what it reads back.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Files/Support/Support_HighScore.h"
#include "common/TestFiles.h"
#include "runner/Files/IO/GameFolderFixture.h"

namespace {

uint32_t U32At(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | uint8_t(bytes[at + i]);
    return v;
}

std::string U32(uint32_t v) {
    std::string s;
    for (int i = 0; i < 4; ++i) s += char(v >> (8 * i));
    return s;
}

class HighScoreTest : public gamefolder::GameFolderTest<::testing::Test> {
protected:
    void SetUp() override {
        GameFolderTest::SetUp();
        HighScore_Init();
        HighScore_Save();  // forget a change an earlier test left
        HighScore_Init();
    }
    std::string SavedFile() { return testsupport::ReadFile(save / "hiscore.dat"); }
};

TEST_F(HighScoreTest, DefaultsAreNobodyWithZeroAndAZeroScoreChangesNothing) {
    HighScore_Add("zero", 0);
    EXPECT_FALSE(HighScore_Changed());
    for (int32_t i = 1; i <= 10; ++i) {
        EXPECT_STREQ(HighScore_GetName(i), "<nobody>");
        EXPECT_EQ(HighScore_GetValue(i), 0);
    }
}

TEST_F(HighScoreTest, AnEqualScoreGoesBelowAndTheLastEntryFallsOut) {
    for (int32_t s : {50, 40, 30, 20, 10, 9, 8, 7, 6, 5}) HighScore_Add(("p" + std::to_string(s)).c_str(), s);
    HighScore_Add("same", 30);
    EXPECT_STREQ(HighScore_GetName(3), "p30");
    EXPECT_STREQ(HighScore_GetName(4), "same");
    EXPECT_STREQ(HighScore_GetName(5), "p20");
    EXPECT_EQ(HighScore_GetValue(10), 6);
    EXPECT_TRUE(HighScore_Changed());
}

TEST_F(HighScoreTest, EntriesOutsideOneToTenAnswerEmptyAndZero) {
    HighScore_Add("a", 5);
    for (int32_t i : {0, -1, 11, 1000000}) {
        EXPECT_STREQ(HighScore_GetName(i), "");
        EXPECT_EQ(HighScore_GetValue(i), 0);
    }
}

TEST_F(HighScoreTest, SavesPaddedNamesAndTheLengthAtOffsetFour) {
    HighScore_Add("eight888", 20);
    HighScore_Add("five5", 30);
    HighScore_Save();
    EXPECT_FALSE(HighScore_Changed());
    std::string f = SavedFile();
    ASSERT_GE(f.size(), 8u);
    EXPECT_EQ(f.substr(0, 4), "HISC");
    // "five5": 5 bytes and 3 of padding; "eight888": none; eight "<nobody>" entries.
    size_t expected = 8 + (4 + 8 + 4) + (4 + 8 + 4) + 8 * (4 + 8 + 4);
    EXPECT_EQ(f.size(), expected);
    EXPECT_EQ(U32At(f, 4), expected);
    EXPECT_EQ(U32At(f, 8), 5u);
    EXPECT_EQ(f.substr(12, 5), "five5");
    EXPECT_EQ(f.substr(17, 3), std::string(3, '\xF0'));
    EXPECT_EQ(U32At(f, 20), 30u);
    EXPECT_EQ(U32At(f, 24), 8u);
    EXPECT_EQ(f.substr(28, 8), "eight888");
    EXPECT_EQ(U32At(f, 36), 20u);
}

TEST_F(HighScoreTest, AnUnchangedTableIsNotSaved) {
    HighScore_Clear();
    HighScore_Save();
    EXPECT_FALSE(std::filesystem::exists(save / "hiscore.dat"));
}

TEST_F(HighScoreTest, ANamelessEntryRoundTripsWithLengthZero) {
    std::string file = "HISC" + U32(0) + U32(0) + U32(uint32_t(-7)) + U32(3) + "abc" + "\xF0" + U32(2);
    file.replace(4, 4, U32(uint32_t(file.size())));
    gamefolder::WriteBytes(save / "hiscore.dat", file);
    HighScore_Load();
    EXPECT_STREQ(HighScore_GetName(1), "");
    EXPECT_EQ(HighScore_GetValue(1), -7);
    EXPECT_STREQ(HighScore_GetName(2), "abc");
    EXPECT_EQ(HighScore_GetValue(2), 2);
    EXPECT_STREQ(HighScore_GetName(3), "<nobody>");  // not in the file: kept

    HighScore_Add("top", 100);
    HighScore_Save();
    std::string saved = SavedFile();
    // Entry 1 "top" takes 12 bytes; entry 2, the nameless one, is a length 0 and its score.
    EXPECT_EQ(U32At(saved, 20), 0u);
    EXPECT_EQ(U32At(saved, 24), uint32_t(-7));
}

TEST_F(HighScoreTest, BadFilesLeaveTheTable) {
    HighScore_Add("kept", 9);
    std::string good = "HISC" + U32(0) + U32(1) + "x" + "\xF0\xF0\xF0" + U32(4);
    const std::string cases[] = {
        "",                                                  // empty
        "HIS",                                               // short
        "XXXX" + U32(8),                                     // foreign magic
        "HISC" + U32(1000) + U32(1) + "x\xF0\xF0\xF0" + U32(4),  // length beyond the bytes
        "HISC" + U32(0) + U32(257) + std::string(260, 'n') + U32(4),  // name over 256
        "HISC" + U32(0) + U32(4) + "ab",                     // entry cut short
    };
    for (const std::string& bytes : cases) {
        gamefolder::WriteBytes(save / "hiscore.dat", bytes);
        HighScore_Load();
        EXPECT_STREQ(HighScore_GetName(1), "kept") << bytes.size();
        EXPECT_EQ(HighScore_GetValue(1), 9);
        EXPECT_FALSE(HighScore_Changed());
    }
}

} // namespace
