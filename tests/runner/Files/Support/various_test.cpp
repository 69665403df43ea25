// The small shared helpers: directory parts, trailing separators, MurmurHash3 (x86 32-bit) and
// the next power of two.
#include <gtest/gtest.h>

#include <string>

#include "Files/Code/Code_String.h"
#include "Files/Support/Support_Various.h"
#include "Platform/MemoryManager.h"
#include "runner/RuntimeFixture.h"

namespace {

TEST(SupportVarious, DirectoryParts) {
    struct Case {
        const char* path;
        bool separator;
        const char* want;
    } cases[] = {{"name.txt", true, ""},      {"a/b/c.txt", false, "a/b"}, {"a/b/c.txt", true, "a/b/"},
                 {"a\\b/c", true, "a\\b/"},   {"/top", false, ""},         {"/top", true, "/"},
                 {"d\xC3\xA9/f", true, "d\xC3\xA9/"}};
    for (const Case& c : cases) {
        char* part = GetDirectoryPart(c.path, c.separator);
        EXPECT_STREQ(part, c.want) << c.path;
        MemoryManager_Free(part);
    }
}

TEST(SupportVarious, TrailingSeparator) {
    for (auto [path, want] : {std::pair{"a/b", "a/b/"}, {"a/b/", "a/b/"}, {"a\\", "a\\"}, {"", "/"}}) {
        Value v;
        Path_EnsureTrailingSeparator(&v.v, path);
        EXPECT_STREQ(RValue_StringOrEmpty(&v.v), want);
    }
}

TEST(SupportVarious, PowersOfTwoAndHashes) {
    const uint32_t cases[][2] = {{0, 0}, {1, 1}, {2, 2}, {5, 8}, {8, 8}, {1025, 2048}, {1u << 31, 1u << 31}, {(1u << 31) + 1, 0}};
    for (const auto& c : cases) EXPECT_EQ(NextPowerOfTwo(c[0]), c[1]) << c[0];
    // Published MurmurHash3_x86_32 values.
    EXPECT_EQ(HashMurmur3("", 0, 1), 0x514E28B7u);
    EXPECT_EQ(HashMurmur3("abc", 3, 0), 0xB3DD93FAu);
    EXPECT_EQ(HashMurmur3("Hello, world!", 13, 1234), 0xFAF6CDB3u);
    EXPECT_FALSE(StubReturnFalse());
    EXPECT_EQ(StubReturnZeroInt(), 0);
}

} // namespace
