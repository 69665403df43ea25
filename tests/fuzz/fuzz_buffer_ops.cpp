// libFuzzer target for buffer operations: the input is a script of typed writes and reads,
// seeks, peeks, pokes, fills, copies, resizes, Base64 decodes and digest ranges over buffers of
// every kind and alignment; the buffer's invariants are checked after every step. The normal
// test run replays the corpus through this function.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_String.h"
#include "Platform/MemoryManager.h"

namespace {

class Script {
  public:
    Script(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool More() const { return m_at < m_size; }
    uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    // Small values mostly, with the edges of the int32 range now and then.
    int32_t Int() {
        uint8_t b = Byte();
        switch (b >> 5) {
        case 0:
            return INT32_MAX - (b & 31);
        case 1:
            return INT32_MIN + (b & 31);
        case 2:
            return -int32_t(b & 31);
        default:
            return int32_t(b & 127) | (int32_t(Byte()) << 7);
        }
    }
    std::string Text() {
        size_t n = Byte() % 24;
        std::string s;
        for (size_t i = 0; i < n; ++i)
            s += char(Byte() | 1);
        return s;
    }

  private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

std::unique_ptr<IBuffer> Make(Script& s) {
    int32_t kind = s.Byte() % 5;
    int32_t size = s.Byte() % 80;
    static const int32_t alignments[] = {1, 2, 3, 4, 8, 100, 200, 511, 512, 1024};
    int32_t alignment = alignments[s.Byte() % 10];
    if (kind == eBuffer_Fast) return std::make_unique<Buffer_Fast>(size, kind, alignment);
    return std::make_unique<Buffer_Standard>(size, kind, alignment);
}

// A grow buffer asked to grow out to an offset near 2^31 does so, as it should; the script
// keeps such requests to a size the fuzzer can afford.
constexpr int64_t kGrowLimit = 1 << 20;
bool TooFar(const IBuffer& b, int64_t offset) {
    return b.m_Type == eBuffer_Grow && offset > kGrowLimit;
}

void Check(const IBuffer& b, bool typedWrap) {
    bool ok = b.m_Size >= 0 && b.m_UsedSize >= 0 && b.m_UsedSize <= b.m_Size && b.m_Position >= 0 &&
              b.m_Alignment >= 1 && b.m_Alignment <= 512 && (b.m_Alignment & (b.m_Alignment - 1)) == 0 &&
              (b.m_Size == 0 || b.m_pData) && b.m_WrapPhase >= 0 && b.m_WrapPhase < b.m_Alignment;
    if (typedWrap && b.m_Type == eBuffer_Wrap && b.m_Size > 0 && b.m_Position >= b.m_Size) ok = false;
    if (!ok) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = [] {
        MemoryManager_Startup();
        IBuffer_SetGrowthLimit(64 << 20); // a script may ask for 2 GB; the fuzzer's memory may not
        return true;
    }();
    (void)started;
    Script s(data, size);
    std::unique_ptr<IBuffer> buffers[2] = {Make(s), Make(s)};
    RValue value{};
    RValue_InitUndefined(&value);
    for (int steps = 0; s.More() && steps < 256; ++steps) {
        uint8_t op = s.Byte();
        IBuffer& b = *buffers[op & 1];
        IBuffer& other = *buffers[(op & 1) ^ 1];
        int32_t type = s.Byte() % 15;
        bool typed = false;
        RValue_Release(&value);
        if (type == eBuffer_String || type == eBuffer_Text)
            RValue_InitString(&value, s.Text().c_str());
        else
            RValue_InitReal(&value, double(s.Int()) * ((op & 2) ? 0.37 : 1.0));
        switch ((op >> 2) % 16) {
        case 0:
            if (!TooFar(b, b.m_Position)) typed = b.Write(type, &value) == 0;
            break;
        case 1:
            typed = b.Read(type, &value) == 0;
            break;
        case 2:
            b.Seek(s.Byte() % 4, s.Int());
            break;
        case 3:
            b.Peek(s.Int(), type, &value);
            break;
        case 4:
            b.Poke(s.Int(), type, &value);
            break;
        case 5: {
            int32_t offset = s.Int(), length = s.Int();
            b.Fill(offset, length % 4096, type, &value, s.Int() % 16, s.Byte() & 1);
            break;
        }
        case 6: {
            int32_t from = s.Int(), length = s.Int(), to = s.Int();
            if (!TooFar(other, to)) b.Copy(from, length, &other, to, s.Byte() & 1);
            Check(other, false);
            break;
        }
        case 7:
            b.Resize(s.Byte() % 100);
            break;
        case 8: {
            std::string text = s.Text();
            int32_t offset = s.Int();
            if (!TooFar(b, offset)) b.Base64Decode(text.c_str(), offset, s.Int());
            break;
        }
        case 9: {
            int32_t offset = s.Int(), length = s.Int() % 100000;
            b.MD5(&value, offset, length);
            b.SHA1(&value, offset, length);
            b.CRC32(&value, offset, length);
            b.Base64Encode(&value, offset, length);
            break;
        }
        case 10: {
            uint8_t bytes[64];
            int32_t n = s.Byte() % 64;
            b.ReadData(bytes, 1, n);
            break;
        }
        case 11: {
            std::string text = s.Text();
            if (!TooFar(b, b.m_Position)) b.WriteData(text.data(), 1, int32_t(text.size()));
            break;
        }
        case 12: {
            std::string text = s.Text();
            if (!TooFar(b, b.m_Position)) b.WriteBlock(1 + (s.Byte() & 1), text.data(), int32_t(text.size()));
            break;
        }
        case 13: {
            char* text = b.ReadString();
            MemoryManager_Free(text);
            if (!TooFar(b, b.m_Position)) b.WriteString(s.Byte() & 1 ? nullptr : "abc");
            break;
        }
        case 14: {
            int32_t n = 0;
            uint8_t* block = (s.Byte() & 1) ? b.Compress(s.Int(), s.Int(), &n) : b.Decompress(&n);
            MemoryManager_Free(block);
            break;
        }
        default: {
            uint8_t bytes[32];
            int32_t room = s.Byte() % 32;
            CopyBytesWrapped(bytes, room, b.m_pData, b.m_Size, s.Int(), s.Int() % 64, s.Int() % 64,
                             s.Byte() & 1, s.Byte() & 1);
            break;
        }
        }
        Check(b, typed);
    }
    RValue_Release(&value);
    return 0;
}
