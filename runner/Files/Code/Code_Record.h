#pragma once
// Two serialisations of script values: the value record that the data-structure writers use
// (WriteValue into a ByteStream), and the global-variable snapshot of game_save / game_load.
#include <cstddef>
#include <cstdint>

struct RValue;
class IBuffer;

// A growable run of bytes that value records are appended to. The data-structure writers
// turn it into hexadecimal text.
class ByteStream {
public:
    ByteStream() = default;
    ~ByteStream();
    ByteStream(const ByteStream&) = delete;
    ByteStream& operator=(const ByteStream&) = delete;

    void Write(const void* bytes, size_t count);
    void WriteInt32(int32_t v) { Write(&v, 4); }
    void WriteDouble(double v) { Write(&v, 8); }
    void WriteInt64(int64_t v) { Write(&v, 8); }

    const uint8_t* Data() const { return m_data; }
    size_t Size() const { return m_size; }

private:
    uint8_t* m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
};

// Appends one value record (arrays recursively). Kinds without a record form write their kind
// alone and say so on the debug console.
void WriteValue(ByteStream* stream, const RValue* value);

// The number of global variables the game data declares; a snapshot from another build differs.
extern int32_t DeclaredGlobalCount;

// Appends the snapshot of the global flags and every member of the GlobalObject.
void Globals_SaveToBuffer(IBuffer* buffer);
// Reads a snapshot; false (after "Save game format has changed") when it belongs to another
// build. Without keepObjects, object and accessor values are skipped.
bool Globals_LoadFromBuffer(IBuffer* buffer, bool keepObjects);
