// Byte streams, zlib blocks, the CRC-32 of map keys and the script random generator.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/Common.h"
#include "Files/Support/Support_Crc32.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Files/Support/Support_Stream.h"
#include "Platform/MemoryManager.h"

namespace {

class StreamTest : public ::testing::Test {
protected:
    void SetUp() override { MemoryManager_Startup(); }
};

std::string Hex(const ByteStream& s) {
    char* text = nullptr;
    s.ToHexText(&text);
    std::string out = text ? text : "<null>";
    MemoryManager_Free(text);
    return out;
}

TEST_F(StreamTest, WritesGrowByDoublingAndReadsStopAtTheEnd) {
    ByteStream s(0);
    s.WriteInt32(1);
    EXPECT_EQ(s.Size(), 4);
    s.WriteInt32(2);
    EXPECT_EQ(s.Size(), 8);
    s.WriteInt32(3);
    EXPECT_EQ(s.Size(), 16);
    s.WriteDouble(1.0);
    s.WriteString(nullptr);
    s.WriteString("ab");
    s.Seek(0, 0);
    EXPECT_EQ(s.ReadInt32(), 1);
    EXPECT_EQ(s.ReadInt32(), 2);
    EXPECT_EQ(s.ReadInt32(), 3);
    EXPECT_EQ(s.ReadDouble(), 1.0);
    char* text = reinterpret_cast<char*>(1);
    s.ReadString(&text);
    EXPECT_EQ(text, nullptr);
    s.ReadString(&text);
    EXPECT_STREQ(text, "ab");
    MemoryManager_Free(text);
    // The block is bigger than the data written; the zeroed rest reads as 0.
    EXPECT_EQ(s.ReadInt32(), 0);

    ByteStream empty(0);
    EXPECT_EQ(empty.ReadInt32(), 0);
    EXPECT_EQ(empty.Position(), 0);
}

TEST_F(StreamTest, HexTextAndSeek) {
    ByteStream s(0);
    s.FromHexText("0a1B2");
    EXPECT_EQ(s.Size(), 2);
    EXPECT_EQ(s.Data()[0], 0x0A);
    EXPECT_EQ(s.Data()[1], 0x1B);
    s.FromHexText("12G4");
    EXPECT_EQ(s.Size(), 1);
    EXPECT_EQ(s.Data()[0], 0x12);

    ByteStream w(0);
    uint8_t bytes[] = {0x0A, 0xFF};
    w.WriteBytes(bytes, 2);
    EXPECT_EQ(Hex(w), "0AFF");
    EXPECT_EQ(Hex(ByteStream(0)), "<null>");

    ByteStream r(0);
    r.FromHexText("0102030405060708");
    EXPECT_EQ(r.Seek(-4, 2), 4);
    EXPECT_EQ(r.ReadInt32(), 0x08070605);
    // A number cut by the end reads 0 and ends the stream.
    r.Seek(6, 0);
    EXPECT_EQ(r.ReadInt32(), 0);
    EXPECT_EQ(r.Position(), 8);
}

std::vector<uint8_t> Compressed(const std::string& text) {
    uLongf size = compressBound(text.size());
    std::vector<uint8_t> out(size);
    compress(out.data(), &size, reinterpret_cast<const Bytef*>(text.data()), text.size());
    out.resize(size);
    return out;
}

ByteStream* Prefixed(const std::vector<uint8_t>& block, int32_t length) {
    auto* s = new ByteStream(0);
    s->WriteInt32(length);
    s->WriteBytes(block.data(), static_cast<int32_t>(block.size()));
    s->m_capacity = s->m_position;
    s->m_position = 0;
    return s;
}

TEST_F(StreamTest, ZlibBlocksInflateOrGiveNull) {
    std::vector<uint8_t> hello = Compressed("hello");
    ASSERT_EQ(hello.size(), 13u);
    ByteStream* source = Prefixed(hello, 13);
    ByteStream* out = ZDecompressStream(source);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::memcmp(out->Data(), "hello", 5), 0);
    EXPECT_EQ(out->Position(), 0);
    EXPECT_EQ(source->Position(), 17);
    delete out;
    delete source;

    std::vector<uint8_t> cut(hello.begin(), hello.begin() + 8);
    std::vector<uint8_t> flipped = hello;
    flipped[4] ^= 0x55;
    for (auto* bad : {Prefixed(cut, 8), Prefixed(cut, 13), Prefixed(flipped, 13), Prefixed(hello, -5)}) {
        EXPECT_EQ(ZDecompressStream(bad), nullptr);
        delete bad;
    }
}

TEST(Crc32, UninvertedRegisterAndMapBuckets) {
    EXPECT_EQ(Crc32String("abc"), 0xCADBBE3Du);
    EXPECT_EQ(Crc32Block("abc", 3), 0xCADBBE3Du);
    EXPECT_EQ(Crc32Block("abc", 0), 0xFFFFFFFFu);
    EXPECT_EQ(Crc32String(""), 0xFFFFFFFFu);
    auto bucket = [](double d) {
        RValue v;
        v.flags = 0;
        RValue_InitReal(&v, d);
        return HashValueForMap(&v) & 255;
    };
    EXPECT_EQ(bucket(1.0), 22u);
    EXPECT_EQ(bucket(2.0), 6u);
    EXPECT_EQ(bucket(0.0), 150u);
    EXPECT_EQ(Crc32String("abc") & 255, 61u);
}

TEST(Random, SeedWords) {
    RandomState saved;
    Random_SaveState(&saved);
    Random_SetSeedShifted(0);
    EXPECT_EQ(g_RandomState.words[0], 38u); // the start state
    EXPECT_EQ(g_RandomState.words[1], 162u);
    EXPECT_EQ(Random_SetSeed(0), 0u);
    EXPECT_EQ(g_RandomState.words[0], 2531011u);
    EXPECT_EQ(g_RandomState.words[1], (2531011u * 214013u + 2531011u) & 0x7FFFFFFFu);
    EXPECT_EQ(g_RandomState.index, 0u);
    EXPECT_EQ(g_RandomState.seed, 0u);
    Random_SetSeedShifted(1);
    EXPECT_EQ(g_RandomState.words[0], 41u);
    EXPECT_EQ(g_RandomState.seed, 1u);
    Random_RestoreState(&saved);
}

TEST(Random, SameSeedSameDrawsAndRestoreRepeats) {
    Random_SetSeed(77);
    std::vector<uint32_t> first;
    for (int i = 0; i < 40; ++i) first.push_back(Random_Next32());
    Random_SetSeed(77);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(Random_Next32(), first[i]);

    RandomState state;
    Random_SaveState(&state);
    uint32_t a = Random_IntBelow(6), b = Random_IntBelow(1000);
    double c = Random_Real(1);
    Random_RestoreState(&state);
    EXPECT_EQ(Random_IntBelow(-6), a); // |n|
    EXPECT_EQ(Random_IntBelow(1000), b);
    EXPECT_EQ(Random_Real(1), c);
    EXPECT_LT(c, 1.0);
    EXPECT_EQ(Random_IntBelow(0), 0u);
}

} // namespace
