// The LANG chunk: keys, languages with their two texts and entries, and damaged tables.
#include <string>
#include <vector>

#include "datafile/TagsWriter.h"
#include "runner/Files/Function/ResourceFixture.h"

namespace {

class LanguageTest : public ResourceTest {
protected:
    // The chunk's payload inside a built image (kept in `images`).
    std::vector<uint8_t> Payload(datafile::Writer& w) {
        images.push_back(w.Build());
        std::vector<uint8_t>& image = images.back();
        GameData_SetImage(image.data(), static_cast<uint32_t>(image.size()));
        for (size_t at = 8; at + 8 <= image.size();) {
            uint32_t length;
            std::memcpy(&length, &image[at + 4], 4);
            if (std::memcmp(&image[at], "LANG", 4) == 0)
                return std::vector<uint8_t>(image.begin() + static_cast<long>(at + 8),
                                            image.begin() + static_cast<long>(at + 8 + length));
            at += 8 + length;
        }
        return {};
    }
};

TEST_F(LanguageTest, TwoLanguagesOfThreeEntries) {
    EXPECT_EQ(g_CurrentLanguage, -1);
    datafile::Writer w;
    datafile::WriteLanguages(w, {"hello", "bye", "yes"},
                             {{"English", "en", {"Hello", "Bye", "Yes"}}, {"Deutsch", "de", {"Hallo", "Tschuess", ""}}});
    std::vector<uint8_t> payload = Payload(w);
    // The second record starts 20 bytes (8 + 4 x 3) after the first.
    uint32_t first, second;
    std::memcpy(&first, &payload[12 + 12], 4);
    std::memcpy(&second, &payload[12 + 12 + 20], 4);
    EXPECT_STREQ(reinterpret_cast<const char*>(images.back().data() + second), "Deutsch");
    (void)first;
    ASSERT_TRUE(LoadChunk(w, "LANG", Language_LoadChunk));
    EXPECT_EQ(g_CurrentLanguage, 0);
    ASSERT_EQ(g_LanguageCount, 2);
    ASSERT_EQ(g_LanguageEntryCount, 3);
    EXPECT_STREQ(g_LanguageKeys[1], "bye");
    EXPECT_STREQ(g_Languages[0].first, "English");
    EXPECT_STREQ(g_Languages[1].second, "de");
    EXPECT_STREQ(g_Languages[0].entries[2], "Yes");
    EXPECT_STREQ(g_Languages[1].entries[1], "Tschuess");
    EXPECT_EQ(g_Languages[1].entries[2], nullptr) << "offset 0 names no text";
}

TEST_F(LanguageTest, NoEntriesGiveNoTable) {
    datafile::Writer w;
    datafile::WriteLanguages(w, {}, {{"English", "en", {}}});
    ASSERT_TRUE(LoadChunk(w, "LANG", Language_LoadChunk));
    EXPECT_EQ(g_CurrentLanguage, -1);
    EXPECT_EQ(g_LanguageCount, 0);
    EXPECT_EQ(g_LanguageEntryCount, 0);
}

TEST_F(LanguageTest, DamagedTablesFailTheLoad) {
    datafile::Writer w;
    datafile::WriteLanguages(w, {"k"}, {{"English", "en", {"v"}}});
    std::vector<uint8_t> payload = Payload(w);
    auto patched = [&](size_t offset, uint32_t value) {
        std::vector<uint8_t> copy = payload;
        std::memcpy(&copy[offset], &value, 4);
        return copy;
    };
    const std::vector<uint8_t> cases[] = {
        patched(4, 1000),                                        // languages past the chunk
        patched(8, 0x40000001),                                  // entries past the chunk
        patched(12, 0xFFFFFFF0),                                 // a key outside the file
        patched(24, static_cast<uint32_t>(images.back().size())), // an entry text outside the file
        std::vector<uint8_t>(payload.begin(), payload.begin() + 6),
    };
    for (const std::vector<uint8_t>& bytes : cases) {
        ::testing::internal::CaptureStdout();
        EXPECT_FALSE(Language_LoadChunk(bytes.data(), static_cast<uint32_t>(bytes.size()), images.back().data()));
        EXPECT_NE(::testing::internal::GetCapturedStdout().find("LANG: "), std::string::npos);
        EXPECT_EQ(g_LanguageCount, 0);
        EXPECT_EQ(g_CurrentLanguage, -1);
    }
}

} // namespace
