// Stepping, decoding, encoding, measuring and comparing UTF-8 text, malformed text included.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Files/Function/Function_Utf8.h"

namespace {

TEST(Utf8Test, LengthCountsLeadBytes) {
    struct Case {
        const char* text;
        int32_t length;
    } cases[] = {
        {"h\xC3\xA9llo", 5}, {"\xC3", 1}, {"\x80", 0}, {"", 0},
        {"\xF0\x9F\x98\x80x", 2}, {"abcdefghijklmnopq\xC3\xA9", 18},
    };
    for (const Case& c : cases) EXPECT_EQ(Utf8Length(c.text), c.length) << c.text;
}

TEST(Utf8Test, LengthNeverReadsPastTheTerminator) {
    // Exactly sized heap copies at every alignment: AddressSanitizer flags any read beyond.
    const std::string text = "\xC3\xA9\xE2\x82\xAC" "abc";
    for (size_t cut = 0; cut <= text.size(); ++cut) {
        char* copy = new char[cut + 1];
        std::memcpy(copy, text.data(), cut);
        copy[cut] = 0;
        EXPECT_GE(Utf8Length(copy), 0);
        delete[] copy;
    }
}

TEST(Utf8Test, DecodeStopsAtTheTerminator) {
    const char cut[] = "\xF0";
    const char* cursor = cut;
    EXPECT_EQ(Utf8DecodeNext(&cursor), 0u);
    EXPECT_EQ(cursor, cut + 1);  // on the terminator, not past it
    const char* end = cursor;
    EXPECT_EQ(Utf8DecodeNext(&cursor), 0u);
    EXPECT_EQ(cursor, end);

    const char twoOfThree[] = "\xE2\x82";
    cursor = twoOfThree;
    EXPECT_EQ(Utf8DecodeNext(&cursor), 0x2080u);
    EXPECT_EQ(cursor, twoOfThree + 2);

    // Stray continuation bytes step as 2 (0x80-0x9F) or 3 (0xA0-0xBF).
    const char stray[] = "\x80" "a" "\xA0" "bc" "d";
    cursor = stray;
    Utf8DecodeNext(&cursor);
    EXPECT_EQ(cursor, stray + 2);
    Utf8DecodeNext(&cursor);
    EXPECT_EQ(cursor, stray + 5);
    EXPECT_EQ(Utf8DecodeNext(&cursor), static_cast<uint32_t>('d'));
}

TEST(Utf8Test, EncodeAndDecodeRoundTrip) {
    struct Case {
        uint32_t c;
        const char* bytes;
    } cases[] = {{0x41, "A"}, {0xE9, "\xC3\xA9"}, {0x20AC, "\xE2\x82\xAC"}, {0x1F600, "\xF0\x9F\x98\x80"}};
    for (const Case& c : cases) {
        char buffer[8] = {};
        char* cursor = buffer;
        Utf8PutChar(&cursor, c.c);
        EXPECT_EQ(cursor - buffer, static_cast<long>(std::strlen(c.bytes)));
        EXPECT_STREQ(buffer, c.bytes);
        EXPECT_EQ(Utf8DecodeAt(buffer), c.c);
    }
}

TEST(Utf8Test, Comparisons) {
    EXPECT_EQ(Utf8StrCaseCmp("ABC", "abc"), 0);
    EXPECT_LT(Utf8StrCaseCmp("ab", "abc"), 0);
    EXPECT_EQ(Utf8StrCaseCmp("\xC3\x80" "B", "\xC3\xA0" "b"), 0);  // beyond ASCII, whatever the locale
    EXPECT_EQ(Utf8StrNCmp("abcdef", "abcxyz", 3), 0);
    EXPECT_NE(Utf8StrNCmp("abcdef", "abcxyz", 4), 0);
    EXPECT_NE(Utf8StrNCmp("abc", "xbc", 0), 0);
    EXPECT_EQ(Utf8StrNCmp("ab", "ab", 10), 0);
}

TEST(Utf8Test, FindLastOfEither) {
    const char path[] = "a/b\\c.txt";
    EXPECT_EQ(Utf8_FindLastOfEither(path, '\\', '/'), path + 3);
    const char name[] = "\xC3\xA9.n";
    EXPECT_EQ(Utf8_FindLastOfEither(name, '.', '.'), name + 2);
    EXPECT_EQ(Utf8_FindLastOfEither("\xC3\x80n", '.', '.'), nullptr);
    EXPECT_EQ(Utf8_FindLastOfEither(name, 0, 0), name + 4);
    EXPECT_EQ(Utf8_FindLastOfEither("\x80\x80", '.', '.'), nullptr);
}

TEST(Utf8Test, Whitespace) {
    EXPECT_TRUE(Utf8IsWhitespaceAt("\xE3\x80\x80"));   // U+3000
    EXPECT_TRUE(Utf8IsWhitespaceAt("\xEF\xBB\xBF"));   // U+FEFF
    EXPECT_FALSE(Utf8IsWhitespaceAt("\xE2\x80\x8E"));  // U+200E
    EXPECT_TRUE(Utf8IsWhitespaceAt("\t"));
    EXPECT_FALSE(Utf8IsWhitespaceAt(""));
}

}  // namespace
