// Buffer files, digests, Base64 and zlib blocks: the published vectors, the range rules, the
// load clamping and the failures of damaged compressed data.
#include <zlib.h>

#include <algorithm>
#include <string>

#include "Files/Support/Support_Crc32.h"
#include "Files/Support/Support_MD5.h"
#include "Files/Support/Support_SHA1.h"
#include "common/TestFiles.h"
#include "runner/Files/Buffer/BufferFixture.h"

namespace {

using namespace buffertest;

std::string Hex(const uint8_t* bytes, int n) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < n; ++i)
        s += {digits[bytes[i] >> 4], digits[bytes[i] & 15]};
    return s;
}

std::string Md5Of(const std::string& text) {
    MD5Context c;
    MD5Init(&c);
    MD5Update(&c, text.data(), uint32_t(text.size()));
    MD5Final(&c);
    return Hex(c.digest, 16);
}

// A fixed buffer holding the bytes (used size all of them).
struct Holding : Buffer_Standard {
    explicit Holding(const std::string& bytes, int32_t kind = eBuffer_Fixed)
        : Buffer_Standard(int32_t(bytes.size()), kind, 1) {
        SetBytes(*this, bytes);
    }
    std::string Text(void (IBuffer::*op)(RValue*, int32_t, int32_t), int32_t offset, int32_t size) {
        RValue out{};
        RValue_InitUndefined(&out);
        (this->*op)(&out, offset, size);
        std::string s = RValue_Kind(&out) == VALUE_STRING ? RValue_StringOrEmpty(&out)
                        : RValue_Kind(&out) == VALUE_REAL ? std::to_string(uint64_t(out.real))
                                                          : "unset";
        RValue_Release(&out);
        return s;
    }
};

const std::string kMillionA(1000000, 'a');

TEST_F(BufferTest, Md5AndSha1GiveThePublishedDigests) {
    struct Case {
        std::string text, md5;
    } rfc1321[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : rfc1321) {
        EXPECT_EQ(Md5Of(c.text), c.md5) << c.text;
        Holding b(c.text + "!");
        EXPECT_EQ(b.Text(&IBuffer::MD5, 0, int32_t(c.text.size())), c.md5) << c.text;
    }
    // 64 bytes at once or one at a time.
    std::string block(64, 'x');
    MD5Context single;
    MD5Init(&single);
    for (char ch : block)
        MD5Update(&single, &ch, 1);
    MD5Final(&single);
    EXPECT_EQ(Hex(single.digest, 16), Md5Of(block));

    struct Sha {
        std::string text, sha1;
    } fips[] = {
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {kMillionA, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    for (const Sha& c : fips) {
        Holding b(c.text);
        EXPECT_EQ(b.Text(&IBuffer::SHA1, 0, -1), c.sha1) << c.text.substr(0, 8);
    }
    SHA1Context context;
    context.Update("abc", 3);
    ASSERT_TRUE(context.Final());
    context.Update("d", 1);
    EXPECT_FALSE(context.Final()) << "an update after the result corrupts the context";
    uint8_t digest[20];
    context.Digest(digest);
    EXPECT_EQ(Hex(digest, 20), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST_F(BufferTest, DigestsCoverTheWholeDataRange) {
    EXPECT_EQ(Holding("123456789").Text(&IBuffer::CRC32, 0, -1), "873187033");
    EXPECT_EQ(Holding("abc").Text(&IBuffer::CRC32, 0, -1), "3403398717");
    EXPECT_EQ(Holding("abc").Text(&IBuffer::CRC32, 1, 0), "4294967295") << "no bytes";
    EXPECT_EQ(Holding("abc").Text(&IBuffer::CRC32, -5, 2), std::to_string(Crc32Block("ab", 2)))
        << "clamped offset";
    EXPECT_EQ(Holding("abc").Text(&IBuffer::CRC32, 2, 9), std::to_string(Crc32Block("c", 1))) << "cut size";
    // Wrap buffers go round, from an offset brought into the data.
    Holding wrap("abc", eBuffer_Wrap);
    EXPECT_EQ(wrap.Text(&IBuffer::CRC32, 0, 4), std::to_string(Crc32Block("abca", 4)));
    EXPECT_EQ(wrap.Text(&IBuffer::MD5, 0, 10), Md5Of("abcabcabca"));
    EXPECT_EQ(wrap.Text(&IBuffer::MD5, -1, 4), Md5Of("cabc"));
    // The whole data, not only the used part; nothing at all for size 0.
    Holding unused(std::string(2, '\0'));
    unused.m_UsedSize = 0;
    EXPECT_EQ(unused.Text(&IBuffer::MD5, 0, -1), Md5Of(std::string(2, '\0')));
    Holding empty("");
    EXPECT_EQ(empty.Text(&IBuffer::MD5, 0, -1), "unset");
    EXPECT_EQ(empty.Text(&IBuffer::SHA1, 0, -1), "unset");
    EXPECT_EQ(empty.Text(&IBuffer::CRC32, 0, -1), "unset");
}

TEST_F(BufferTest, Base64BothWays) {
    struct Case {
        std::string bytes, text;
    } rfc4648[] = {{"", ""},
                   {"f", "Zg=="},
                   {"fo", "Zm8="},
                   {"foo", "Zm9v"},
                   {"foob", "Zm9vYg=="},
                   {"fooba", "Zm9vYmE="},
                   {"foobar", "Zm9vYmFy"}};
    for (const Case& c : rfc4648) {
        Holding b(c.bytes + "tail");
        b.m_UsedSize = int32_t(c.bytes.size());
        EXPECT_EQ(b.Text(&IBuffer::Base64Encode, 0, -1), c.text) << c.bytes;
        Buffer_Standard decoded;
        decoded.InitEmpty();
        EXPECT_EQ(decoded.Base64Decode(c.text.c_str(), 0, -1), !c.bytes.empty()) << c.text;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(decoded.m_pData), decoded.m_Size), c.bytes) << c.text;
    }
    // The used-part range: clamped offset, cut size.
    Holding part("foobar");
    EXPECT_EQ(part.Text(&IBuffer::Base64Encode, 3, 100), "YmFy");
    EXPECT_EQ(part.Text(&IBuffer::Base64Encode, -4, 3), "Zm9v");

    Buffer_Standard grow(0, eBuffer_Grow, 1);
    EXPECT_TRUE(grow.Base64Decode("Zm9v", 2, -1));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(grow.m_pData), grow.m_Size), std::string("\0\0foo", 5));
    EXPECT_FALSE(grow.Base64Decode(nullptr, 0, -1));
    EXPECT_FALSE(grow.Base64Decode("=abc", 0, -1));
    Buffer_Standard wrap(4, eBuffer_Wrap, 1);
    EXPECT_TRUE(wrap.Base64Decode("Zm9vYmFy", 3, -1));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(wrap.m_pData), 4), "roba");
}

class ZlibTest : public BufferTest {
  protected:
    FileArea area;
    void SetUp() override {
        BufferTest::SetUp();
        area.Open();
        g_BufferInflateLimit = INT32_MAX;
    }
    void TearDown() override {
        g_BufferInflateLimit = INT32_MAX;
        area.Close();
    }
    static std::string Deflated(const std::string& bytes, int level) {
        uLongf n = compressBound(uLong(bytes.size()));
        std::string out(n, '\0');
        EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &n,
                            reinterpret_cast<const Bytef*>(bytes.data()), uLong(bytes.size()), level),
                  Z_OK);
        out.resize(n);
        return out;
    }
    // The inflated bytes, or "null".
    static std::string Inflated(const std::string& block) {
        Holding b(block);
        int32_t n = -1;
        uint8_t* out = b.Decompress(&n);
        if (!out) return n == 0 ? "null" : "null with a length";
        std::string s(reinterpret_cast<char*>(out), size_t(n));
        MemoryManager_Free(out);
        return s;
    }
};

TEST_F(ZlibTest, CompressAndInflateRoundTrip) {
    std::string data;
    for (int i = 0; i < 50000; ++i)
        data += char('a' + (i * 7919) % 23);
    EXPECT_EQ(Inflated(Deflated(data, 1)), data);
    EXPECT_EQ(Inflated(Deflated(data, 9)), data);
    EXPECT_EQ(Inflated(Deflated(data, 9) + "trailing bytes"), data) << "bytes after the stream are ignored";

    Holding b(data);
    int32_t n = 0;
    uint8_t* block = b.Compress(100, 1000, &n);
    ASSERT_NE(block, nullptr);
    uLongf restoredSize = 1000;
    std::string restored(1000, '\0');
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(restored.data()), &restoredSize, block, uLong(n)), Z_OK);
    MemoryManager_Free(block);
    EXPECT_EQ(restored, data.substr(100, 1000));

    Buffer_Standard unused(16, eBuffer_Fixed, 1);
    EXPECT_EQ(unused.Compress(0, -1, &n), nullptr);
    EXPECT_EQ(unused.Decompress(&n), nullptr);
    EXPECT_EQ(area.log, "");
}

TEST_F(ZlibTest, DamagedBlocksFailWithOneLine) {
    const std::string good = Deflated(std::string(20000, 'z'), 6);
    std::string flipped = good;
    flipped[good.size() - 1] ^= 0x10; // the check value no longer matches
    struct Case {
        const char* name;
        std::string block;
    } cases[] = {
        {"not a zlib stream", "this is plain text"},
        {"truncated", good.substr(0, good.size() / 2)},
        {"header only", good.substr(0, 2)},
        {"bit-flipped", flipped},
    };
    for (const Case& c : cases) {
        area.log.clear();
        EXPECT_EQ(Inflated(c.block), "null") << c.name;
        EXPECT_EQ(area.log.rfind("inflate failed with error:", 0), 0u) << c.name << ": " << area.log;
        EXPECT_EQ(std::count(area.log.begin(), area.log.end(), '\n'), 1) << c.name;
    }
    EXPECT_EQ(Inflated(std::string("x\x9c", 2) + std::string(4, '\xff')).substr(0, 4), "null");

    // A block that inflates past the limit is given up, naming the limit; one exactly at it is kept.
    g_BufferInflateLimit = 10000;
    area.log.clear();
    EXPECT_EQ(Inflated(Deflated(std::string(10001, 'q'), 9)), "null");
    EXPECT_NE(area.log.find("10000"), std::string::npos) << area.log;
    EXPECT_EQ(Inflated(Deflated(std::string(10000, 'q'), 9)), std::string(10000, 'q'));
}

class FilesTest : public ZlibTest {};

TEST_F(FilesTest, LoadClampsIntoEveryKind) {
    std::string hundred;
    for (int i = 0; i < 100; ++i)
        hundred += char(i);
    FileArea::Write(area.save / "hundred.bin", hundred);

    Buffer_Standard fixed(8, eBuffer_Fixed, 1);
    EXPECT_TRUE(fixed.Load("hundred.bin", 90, 50, 4));
    EXPECT_EQ(Bytes(fixed), (std::vector<uint8_t>{0, 0, 0, 0, 90, 91, 92, 93}));
    EXPECT_EQ(fixed.m_UsedSize, 8);

    Buffer_Standard grow(0, eBuffer_Grow, 1);
    EXPECT_TRUE(grow.Load("hundred.bin", 0, -1, 16));
    ASSERT_EQ(grow.m_Size, 116);
    EXPECT_EQ(grow.m_pData[15], 0);
    EXPECT_EQ(grow.m_pData[16 + 42], 42);

    Buffer_Standard wrap(10, eBuffer_Wrap, 1);
    EXPECT_TRUE(wrap.Load("hundred.bin", 0, 12, 5));
    EXPECT_EQ(Bytes(wrap), (std::vector<uint8_t>{5, 6, 7, 8, 9, 10, 11, 2, 3, 4}));
    EXPECT_EQ(wrap.m_UsedSize, 10);

    // Read even when nothing lands: a source offset past the file, a destination past a fixed end.
    Buffer_Standard none(4, eBuffer_Fixed, 1);
    EXPECT_TRUE(none.Load("hundred.bin", 100, -1, 0));
    EXPECT_TRUE(none.Load("hundred.bin", 0, -1, 4));
    EXPECT_EQ(none.m_UsedSize, 0);
    Buffer_Standard zeroWrap(0, eBuffer_Wrap, 1);
    EXPECT_TRUE(zeroWrap.Load("hundred.bin", 0, -1, 0));
    EXPECT_EQ(zeroWrap.m_Size, 0);
}

TEST_F(FilesTest, LoadLooksInTheSaveAreaThenTheBundle) {
    FileArea::Write(area.game / "both.txt", "bundle");
    FileArea::Write(area.save / "both.txt", "save");
    FileArea::Write(area.game / "only.txt", "bundle only");
    FileArea::Write(area.save / "empty.txt", "");
    struct Case {
        const char* name;
        bool ok;
        std::string bytes;
    } cases[] = {
        {"both.txt", true, "save"}, {"only.txt", true, "bundle only"},    {"empty.txt", true, ""},
        {"missing.txt", false, ""}, {"https://example.com/x", false, ""}, {"http://localhost/x", false, ""}};
    for (const Case& c : cases) {
        Buffer_Standard b;
        b.InitEmpty();
        EXPECT_EQ(b.Load(c.name, 0, -1, 0), c.ok) << c.name;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(b.m_pData), b.m_Size), c.bytes) << c.name;
        EXPECT_EQ(b.m_UsedSize, b.m_Size);
        EXPECT_EQ(b.m_Position, 0);
    }
}

TEST_F(FilesTest, SaveWritesTheUsedPart) {
    Holding b("abcdef");
    b.m_UsedSize = 4;
    EXPECT_TRUE(b.Save("whole.bin", 0, -1));
    EXPECT_TRUE(b.Save("part.bin", 1, 100));
    EXPECT_TRUE(b.Save("sub/dir.bin", -3, 2));
    EXPECT_EQ(testsupport::ReadFile(area.save / "whole.bin"), "abcd");
    EXPECT_EQ(testsupport::ReadFile(area.save / "part.bin"), "bcd");
    EXPECT_EQ(testsupport::ReadFile(area.save / "sub/dir.bin"), "ab");
    EXPECT_FALSE(b.Save("../outside.bin", 0, -1));
}

} // namespace
