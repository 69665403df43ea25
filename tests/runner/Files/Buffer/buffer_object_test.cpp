// The buffer object: kinds at the end of the data, alignment and the wrap phase, growth, seeks,
// peek and poke, fill, raw and buffer-to-buffer copies, and the half-float conversions.
#include <climits>
#include <cmath>
#include <cstring>

#include "runner/Files/Buffer/BufferFixture.h"

namespace {

using namespace buffertest;

TEST_F(BufferTest, KindsAtTheEndOfTheData) {
    {
        SCOPED_TRACE("fixed: a write that does not fit fails and keeps the position");
        Buffer_Standard b(8, eBuffer_Fixed, 1);
        EXPECT_EQ(Put(b, eBuffer_U32, 1), 0);
        EXPECT_EQ(Put(b, eBuffer_U32, 2), 0);
        EXPECT_EQ(Put(b, eBuffer_U32, 3), -2);
        EXPECT_EQ(b.m_Position, 8);
        EXPECT_EQ(b.m_UsedSize, 8);
    }
    {
        SCOPED_TRACE("vbuffer acts as fixed");
        Buffer_Standard b(2, eBuffer_VBuffer, 1);
        EXPECT_EQ(Put(b, eBuffer_U32, 1), -2);
        EXPECT_EQ(b.m_Size, 2);
    }
    {
        SCOPED_TRACE("grow: 4, 8, 16, 16 from size 0");
        Buffer_Standard b(0, eBuffer_Grow, 1);
        const int32_t sizes[] = {4, 8, 16, 16};
        for (int32_t expected : sizes) {
            EXPECT_EQ(Put(b, eBuffer_U32, 7), 0);
            EXPECT_EQ(b.m_Size, expected);
        }
        b.Seek(0, 15);
        EXPECT_EQ(PutText(b, eBuffer_String, "abc"), 0);
        EXPECT_EQ(b.m_Size, 32);
        EXPECT_EQ(b.m_UsedSize, 19);
        b.Seek(0, INT32_MAX - 2);
        EXPECT_EQ(Put(b, eBuffer_U32, 1), -1) << "a grow past 2^31 - 1 bytes";
        EXPECT_EQ(b.m_Size, 32);
    }
    {
        SCOPED_TRACE("fast: unsigned bytes only, -2 at the end without the -3 marker");
        Buffer_Fast b(2, eBuffer_Fast, 8);
        EXPECT_EQ(b.m_Alignment, 8);
        EXPECT_EQ(Put(b, eBuffer_S8, 1), -4);
        EXPECT_EQ(Put(b, eBuffer_U8, 258), 0);
        EXPECT_EQ(Put(b, eBuffer_U8, 7), 0);
        EXPECT_EQ(Put(b, eBuffer_U8, 7), -2);
        EXPECT_EQ(b.m_UsedSize, 2);
        b.Seek(0, 0);
        int code = 0;
        EXPECT_EQ(Get(b, eBuffer_U8), 2);
        EXPECT_EQ(Get(b, eBuffer_U16, &code), 0);
        EXPECT_EQ(code, -4);
        EXPECT_EQ(Get(b, eBuffer_U8), 7);
        EXPECT_EQ(Get(b, eBuffer_U8, &code), 0);
        EXPECT_EQ(code, -2);
    }
}

TEST_F(BufferTest, AlignmentAndTheWrapPhase) {
    struct Case {
        int32_t requested, effective;
    } cases[] = {{1, 1}, {0, 1}, {2, 2}, {3, 4}, {100, 128}, {200, 256}, {511, 512}, {512, 1}, {1024, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(BufferEffectiveAlignment(c.requested), c.effective) << c.requested;

    Buffer_Standard aligned(16, eBuffer_Fixed, 4);
    std::memset(aligned.m_pData, 0xAA, 16);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned.m_pData) % 4, 0u);
    Put(aligned, eBuffer_U8, 1);
    Put(aligned, eBuffer_S32, -1);
    EXPECT_EQ(aligned.m_Position, 8);
    EXPECT_EQ(aligned.m_pData[1], 0xAA) << "padding keeps its old contents";
    EXPECT_EQ(aligned.m_pData[4], 0xFF);

    // Size 10, alignment 4: the third value straddles the end and leaves phase 2, so the fourth
    // lands on absolute offset 12, which is offset 2.
    Buffer_Standard wrap(10, eBuffer_Wrap, 4);
    Put(wrap, eBuffer_U32, 0x11111111);
    Put(wrap, eBuffer_U32, 0x22222222);
    EXPECT_EQ(Put(wrap, eBuffer_U32, 0x33333333), 0);
    EXPECT_EQ(wrap.m_Position, 2);
    EXPECT_EQ(wrap.m_WrapPhase, 2);
    EXPECT_EQ(wrap.m_pData[8], 0x33);
    EXPECT_EQ(wrap.m_pData[1], 0x33);
    Put(wrap, eBuffer_U32, 0x44444444);
    EXPECT_EQ(wrap.m_pData[2], 0x44);
    EXPECT_EQ(wrap.m_Position, 6);
    // Reading back from the start sees the straddling value whole.
    wrap.Seek(0, 8);
    EXPECT_EQ(Get(wrap, eBuffer_U16), 0x3333);
    EXPECT_EQ(Get(wrap, eBuffer_U16), 0x4444) << "offset 0 after the wrap, then aligned to absolute 12";
}

TEST_F(BufferTest, WrapBuffersEdgeCases) {
    // A one-byte write of the last byte makes the used size the size; a value ending exactly
    // at the end counts to the end too.
    Buffer_Standard one(4, eBuffer_Wrap, 1);
    one.Seek(0, 3);
    Put(one, eBuffer_U8, 9);
    EXPECT_EQ(one.m_UsedSize, 4);
    EXPECT_EQ(one.m_Position, 0);
    Buffer_Standard exact(8, eBuffer_Wrap, 4);
    Put(exact, eBuffer_U32, 1);
    Put(exact, eBuffer_U32, 2);
    EXPECT_EQ(exact.m_UsedSize, 8);
    EXPECT_EQ(exact.m_Position, 0);

    // A text longer than the buffer goes round more than once.
    Buffer_Standard small(3, eBuffer_Wrap, 1);
    EXPECT_EQ(PutText(small, eBuffer_Text, "abcdefg"), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(small.m_pData), 3), "gef");
    EXPECT_EQ(small.m_Position, 1);

    // Size 0: everything ends at once.
    Buffer_Standard empty(0, eBuffer_Wrap, 4);
    int code = 0;
    EXPECT_EQ(Put(empty, eBuffer_U8, 1), -2);
    EXPECT_EQ(Get(empty, eBuffer_U8, &code), -3.0);
    EXPECT_EQ(code, -1);
    EXPECT_EQ(empty.Seek(1, -5), 0);
    RValue out{};
    RValue_InitUndefined(&out);
    empty.Peek(0, eBuffer_U8, &out);
    EXPECT_EQ(RValue_Kind(&out), VALUE_UNDEFINED);
    uint8_t sink[4];
    EXPECT_EQ(empty.ReadData(sink, 1, 4), 0);
    RValue seven{};
    RValue_InitReal(&seven, 7);
    empty.Fill(0, -1, eBuffer_U8, &seven, -1, true);
}

TEST_F(BufferTest, ReadsGiveTheKindOfTheirType) {
    Buffer_Standard b(64, eBuffer_Grow, 1);
    struct Case {
        int32_t type;
        double value;
        uint32_t kind;
    } cases[] = {{eBuffer_U8, 200, VALUE_INT32},           {eBuffer_S8, -100, VALUE_INT32},
                 {eBuffer_U16, 65535, VALUE_INT32},        {eBuffer_S16, -2, VALUE_INT32},
                 {eBuffer_U32, 4294967295.0, VALUE_INT64}, {eBuffer_S32, -7, VALUE_INT32},
                 {eBuffer_F16, 0.5, VALUE_REAL},           {eBuffer_F32, 1.25, VALUE_REAL},
                 {eBuffer_F64, 1e300, VALUE_REAL},         {eBuffer_Bool, 1, VALUE_INT32},
                 {eBuffer_U64, 1e15, VALUE_INT64}};
    for (const Case& c : cases)
        ASSERT_EQ(Put(b, c.type, c.value), 0) << c.type;
    b.Seek(0, 0);
    for (const Case& c : cases) {
        RValue v{};
        RValue_InitUndefined(&v);
        ASSERT_EQ(b.Read(c.type, &v), 0) << c.type;
        EXPECT_EQ(RValue_Kind(&v), c.kind) << c.type;
        EXPECT_EQ(RValue_ToReal(&v), c.value) << c.type;
    }
    int code = 0;
    EXPECT_EQ(Get(b, 0, &code), 0);
    EXPECT_EQ(code, -1);
    EXPECT_EQ(Get(b, 14, &code), 0);
    EXPECT_EQ(code, -1);

    // Past the end: -3.0 and -1, position unchanged.
    Buffer_Standard fixed(8, eBuffer_Fixed, 1);
    fixed.Seek(0, 6);
    EXPECT_EQ(Get(fixed, eBuffer_S32, &code), -3.0);
    EXPECT_EQ(code, -1);
    EXPECT_EQ(fixed.m_Position, 6);

    // A text without a zero byte runs to the end and leaves the position one past it.
    Buffer_Standard text(4, eBuffer_Fixed, 1);
    SetBytes(text, "abcd");
    RValue s{};
    RValue_InitUndefined(&s);
    EXPECT_EQ(text.Read(eBuffer_String, &s), 0);
    EXPECT_STREQ(RValue_StringOrEmpty(&s), "abcd");
    RValue_Release(&s);
    EXPECT_EQ(text.m_Position, 5);
    EXPECT_EQ(Get(text, eBuffer_U8, &code), -3.0);

    // The string helpers: a null text is written as 0x04.
    Buffer_Standard strings(1, eBuffer_Grow, 1);
    strings.WriteString("hi");
    strings.WriteString(nullptr);
    EXPECT_EQ(strings.m_UsedSize, 5);
    EXPECT_EQ(strings.m_pData[3], 4);
    strings.Seek(0, 0);
    char* hi = strings.ReadString();
    EXPECT_STREQ(hi, "hi");
    MemoryManager_Free(hi);
    EXPECT_EQ(RValue_Kind(&strings.m_Scratch), VALUE_UNDEFINED);
}

TEST_F(BufferTest, SeeksOfEveryBase) {
    struct Case {
        int32_t kind, size, start, base, offset, expected;
    } cases[] = {
        {eBuffer_Fixed, 10, 0, 2, 3, 7},
        {eBuffer_Fixed, 10, 0, 2, 30, 0},
        {eBuffer_Fixed, 10, 0, 2, -3, 10},
        {eBuffer_Fixed, 10, 4, 0, -5, 0},
        {eBuffer_Fixed, 10, 4, 0, 500, 500},
        {eBuffer_Fixed, 10, 4, 1, -20, 0},
        {eBuffer_Fixed, 10, 4, 1, INT32_MAX, INT32_MAX},
        {eBuffer_Wrap, 10, 4, 1, -20, 4},
        {eBuffer_Wrap, 10, 4, 1, 27, 1},
        {eBuffer_Wrap, 1, 0, 1, INT32_MIN, 0},
        {eBuffer_Fixed, 10, 4, 7, 1, 4},
    };
    for (const Case& c : cases) {
        Buffer_Standard b(c.size, c.kind, 1);
        b.Seek(0, c.start);
        EXPECT_EQ(b.Seek(c.base, c.offset), c.expected)
            << c.kind << " base " << c.base << " offset " << c.offset;
    }
    // A backward seek over the start of a wrap buffer keeps the phase of the stream.
    Buffer_Standard wrap(10, eBuffer_Wrap, 4);
    wrap.Seek(0, 8);
    Put(wrap, eBuffer_U32, 1); // phase 2, position 2
    wrap.Seek(1, -4);          // back over the start: position 8, phase 0
    EXPECT_EQ(wrap.m_Position, 8);
    EXPECT_EQ(wrap.m_WrapPhase, 0);
}

TEST_F(BufferTest, PeekAndPoke) {
    Buffer_Standard grow(4, eBuffer_Grow, 4);
    RValue v{};
    RValue_InitReal(&v, 0x01020304);
    grow.Poke(2, eBuffer_U32, &v);
    EXPECT_EQ(grow.m_Size, 4) << "poke never grows";
    EXPECT_EQ(grow.m_UsedSize, 0);
    grow.Poke(0, eBuffer_U32, &v);
    EXPECT_EQ(grow.m_UsedSize, 4);
    EXPECT_EQ(grow.m_Position, 0);

    RValue out{};
    RValue_InitReal(&out, 99);
    grow.Peek(-1, eBuffer_U8, &out);
    EXPECT_EQ(out.real, 99) << "negative offsets leave the value";
    grow.Peek(1, eBuffer_U32, &out);
    EXPECT_EQ(out.real, 99) << "a value past the end leaves it too";
    grow.Peek(4, eBuffer_String, &out);
    EXPECT_STREQ(RValue_StringOrEmpty(&out), "");
    RValue_Release(&out);
    grow.Peek(0, 20, &out);
    EXPECT_EQ(RValue_Kind(&out), VALUE_REAL);
    EXPECT_EQ(out.real, 0);

    // Wrap buffers reduce the offset and let values straddle the end.
    Buffer_Standard wrap(4, eBuffer_Wrap, 1);
    RValue_InitReal(&v, 0xAABBCCDD);
    wrap.Poke(7, eBuffer_U32, &v);
    EXPECT_EQ(Bytes(wrap), (std::vector<uint8_t>{0xCC, 0xBB, 0xAA, 0xDD}));
    EXPECT_EQ(wrap.m_UsedSize, 4);
    wrap.Peek(3, eBuffer_U32, &out);
    EXPECT_EQ(RValue_ToReal(&out), double(0xAABBCCDD));
    RValue_Release(&out);

    // Offsets near the top of the int32 range never overflow into a store.
    Buffer_Standard fixed(8, eBuffer_Fixed, 1);
    fixed.Poke(INT32_MAX - 1, eBuffer_U32, &v);
    EXPECT_EQ(fixed.m_UsedSize, 0);
}

TEST_F(BufferTest, FillWritesAlignedValuesAndClearsGaps) {
    Buffer_Standard b(12, eBuffer_Fixed, 4);
    std::memset(b.m_pData, 0xEE, 12);
    RValue seven{};
    RValue_InitReal(&seven, 7);
    b.Fill(1, -1, eBuffer_U8, &seven, -1, true);
    EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{0xEE, 0, 0, 0, 7, 0, 0, 0, 7, 0, 0, 0}));
    EXPECT_EQ(b.m_UsedSize, 12);
    EXPECT_EQ(b.m_Position, 0);

    // A stride cuts the value to it; without clearing, gaps keep their bytes.
    Buffer_Standard s(8, eBuffer_Fixed, 1);
    std::memset(s.m_pData, 0xEE, 8);
    RValue word{};
    RValue_InitReal(&word, 0x0201);
    s.Fill(0, 7, eBuffer_U16, &word, 3, false);
    EXPECT_EQ(Bytes(s), (std::vector<uint8_t>{1, 2, 0xEE, 1, 2, 0xEE, 0xEE, 0xEE}));
    EXPECT_EQ(s.m_UsedSize, 6) << "the last byte holds no value and is not consumed";

    // A wrap buffer starts at the offset brought into its size and goes round.
    Buffer_Standard w(4, eBuffer_Wrap, 1);
    w.Fill(-1, 6, eBuffer_U8, &seven, -1, true);
    EXPECT_EQ(Bytes(w), (std::vector<uint8_t>{7, 7, 7, 7}));

    // A value of width 0 ends at once.
    RValue none{};
    RValue_InitString(&none, "");
    b.Fill(0, -1, eBuffer_Text, &none, -1, true);
    RValue_Release(&none);
    EXPECT_EQ(b.m_pData[0], 0xEE);
}

TEST_F(BufferTest, ResizeAndRawCopies) {
    Buffer_Standard b(8, eBuffer_Fixed, 1);
    SetBytes(b, "abcdefgh");
    b.Seek(0, 6);
    b.Resize(4);
    EXPECT_EQ(b.m_Position, 0);
    EXPECT_EQ(b.m_UsedSize, 4);
    b.Resize(6);
    EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{'a', 'b', 'c', 'd', 0, 0}));
    b.Resize(-1);
    EXPECT_EQ(b.m_Size, 6);

    // ReadData and WriteData of a wrap buffer continue from offset 0.
    Buffer_Standard w(4, eBuffer_Wrap, 1);
    w.Seek(0, 2);
    EXPECT_EQ(w.WriteData("wxyz", 1, 4), 4);
    EXPECT_EQ(Bytes(w), (std::vector<uint8_t>{'y', 'z', 'w', 'x'}));
    EXPECT_EQ(w.m_Position, 2);
    char out[7] = {};
    w.Seek(0, 3);
    EXPECT_EQ(w.ReadData(out, 2, 3), 6);
    EXPECT_STREQ(out, "xyzwxy");
    EXPECT_EQ(w.m_Position, 1);

    // Fixed buffers cut, grow buffers become exactly large enough.
    Buffer_Standard f(4, eBuffer_Fixed, 1);
    f.Seek(0, 2);
    EXPECT_EQ(f.WriteData("123456", 1, 6), 2);
    EXPECT_EQ(f.WriteData("1", 1, 1), 0);
    Buffer_Standard g(2, eBuffer_Grow, 1);
    g.Seek(0, 1);
    EXPECT_EQ(g.WriteData("123", 1, 3), 3);
    EXPECT_EQ(g.m_Size, 4);
    EXPECT_EQ(g.WriteBlock(2, "x", 1), -4);
    EXPECT_EQ(g.WriteBlock(1, "xyz", 3), 0);
    EXPECT_EQ(g.m_Size, 8) << "twice the size";
    EXPECT_EQ(f.WriteBlock(1, "xyz", 3), -2);
}

TEST_F(BufferTest, CopiesClampGrowAndWrap) {
    const char source[] = "0123456789";
    struct Case {
        const char* name;
        int32_t kind, size, sourceOffset, count, destinationOffset;
        bool growth, destinationWraps, sourceWraps;
        int32_t result;
        std::string bytes;
        int32_t used;
    } cases[] = {
        {"plain", eBuffer_Fixed, 6, 2, 3, 1, false, false, false, 4,
         std::string("\0"
                     "234\0\0",
                     6),
         4},
        {"cut at the destination end", eBuffer_Fixed, 4, 0, -1, 2, false, false, false, 4,
         std::string("\0\0"
                     "01",
                     4),
         4},
        {"destination offset past the end", eBuffer_Fixed, 4, 0, 2, 4, false, false, false, -1,
         std::string(4, '\0'), 0},
        {"source offset past the end", eBuffer_Fixed, 4, 10, 2, 0, false, false, false, -1,
         std::string(4, '\0'), 0},
        {"grow to exactly", eBuffer_Grow, 2, 8, -1, 3, true, false, false, 5,
         std::string("\0\0\0"
                     "89",
                     5),
         5},
        {"wrapping destination", eBuffer_Wrap, 4, 0, 6, -1, false, true, false, 1, "5234", 4},
        {"wrapping source", eBuffer_Fixed, 4, -2, 4, 0, false, false, true, 4, "8901", 4},
        {"both wrapping, round many times", eBuffer_Wrap, 4, 0, 1000003, 0, false, true, true, 3, "0129", 4},
    };
    for (const Case& c : cases) {
        Buffer_Standard d(c.size, c.kind, 1);
        EXPECT_EQ(BufferCopyFromMemory(&d, source, 10, c.sourceOffset, c.count, c.destinationOffset, c.growth,
                                       c.destinationWraps, c.sourceWraps),
                  c.result)
            << c.name;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(d.m_pData), d.m_Size), c.bytes) << c.name;
        EXPECT_EQ(d.m_UsedSize, c.used) << c.name;
    }
    EXPECT_EQ(BufferCopyFromMemory(nullptr, source, 10, 0, 1, 0, false, false, false), -1);

    char block[4] = {};
    EXPECT_EQ(CopyBytesWrapped(block, 4, source, 10, 7, 5, 2, true, true), 3);
    EXPECT_EQ(std::string(block, 4), "9018");

    // Buffer to buffer: only-if-used needs used bytes beyond the source offset.
    Buffer_Standard from(4, eBuffer_Fixed, 1), to(4, eBuffer_Fixed, 1);
    SetBytes(from, "ab");
    from.Copy(2, -1, &to, 0, true);
    EXPECT_EQ(to.m_UsedSize, 0);
    from.Copy(0, -1, &to, 0, true);
    EXPECT_EQ(to.m_UsedSize, 4) << "the range comes from the whole data";
}

TEST_F(BufferTest, HalfFloats) {
    struct Case {
        double value;
        uint16_t half;
    } cases[] = {
        {1.0, 0x3C00},
        {-2.0, 0xC000},
        {65504, 0x7BFF},
        {65520, 0x7C00},
        {1e6, 0x7C00},
        {1e-30, 0x0000},
        {-1e-30, 0x8000},
        {0.0, 0x0000},
        {1.0 + 1.0 / 2048, 0x3C01}, // a tie goes away from zero
        {1.0 + 1.0 / 4096, 0x3C00},
        {std::ldexp(1.9, -24), 0x0001}, // subnormals are truncated
        {std::ldexp(1.0, -14), 0x0400},
        {INFINITY, 0x7C00},
        {-INFINITY, 0xFC00},
        {NAN, 0x7E00},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatToHalf(c.value), c.half) << c.value;
    EXPECT_EQ(HalfToFloat(0x0001), std::ldexp(1.0f, -24));
    EXPECT_EQ(HalfToFloat(0x3C00), 1.0f);
    EXPECT_EQ(HalfToFloat(0xFC00), -INFINITY);
    EXPECT_TRUE(std::isnan(HalfToFloat(0x7E00)));
    EXPECT_EQ(HalfToFloat(0x03FF), std::ldexp(1023.0f, -24));

    struct Width {
        int32_t type, size;
    } widths[] = {{1, 1}, {2, 1},  {3, 2},  {4, 2},  {5, 4},  {6, 4}, {7, 2}, {8, 4},
                  {9, 8}, {10, 1}, {11, 0}, {12, 8}, {13, 0}, {0, 0}, {14, 0}};
    for (const Width& w : widths)
        EXPECT_EQ(BufferDataTypeSize(w.type), w.size) << w.type;
}

} // namespace

namespace {

using namespace buffertest;

// Heap requests of a megabyte or more fail while the hook is set.
bool RefuseLarge(size_t size) {
    return size >= (1u << 20);
}

TEST_F(BufferTest, AFailedAllocationLeavesTheBufferAsItWas) {
    MemoryManager_SetHeapFailHook(RefuseLarge);
    Buffer_Standard empty(4 << 20, eBuffer_Fixed, 1);
    EXPECT_EQ(empty.m_Size, 0);
    EXPECT_EQ(empty.m_pData, nullptr);
    EXPECT_EQ(Put(empty, eBuffer_U8, 1), -2);

    Buffer_Standard grow(16, eBuffer_Grow, 1);
    SetBytes(grow, "keep");
    grow.Resize(8 << 20);
    EXPECT_EQ(grow.m_Size, 16);
    grow.Seek(0, (1 << 20) - 2);
    EXPECT_EQ(Put(grow, eBuffer_U32, 1), -1) << "the growth failed";
    EXPECT_EQ(grow.m_Size, 16);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(grow.m_pData), 4), "keep");
    MemoryManager_SetHeapFailHook(nullptr);
}

} // namespace

// Growth stops at the growth limit (2^31 - 1 unless lowered): a copy or write that would need
// more leaves the grow buffer as it was.
TEST_F(BufferTest, GrowthStopsAtTheGrowthLimit) {
    IBuffer_SetGrowthLimit(4096);
    Buffer_Standard source(16, eBuffer_Fixed, 1);
    Buffer_Standard grow(8, eBuffer_Grow, 1);
    source.Copy(0, 16, &grow, 4000, false);
    EXPECT_EQ(grow.m_Size, 4016);
    source.Copy(0, 16, &grow, 4090, false);
    EXPECT_EQ(grow.m_Size, 4016) << "past the limit";
    IBuffer_SetGrowthLimit(INT32_MAX);
    source.Copy(0, 16, &grow, 4090, false);
    EXPECT_EQ(grow.m_Size, 4106);
}
