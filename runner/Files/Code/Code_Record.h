#pragma once
// Two serialisations of script values: the value record that the data-structure writers use
// (WriteValue into a ByteStream), and the global-variable snapshot of game_save / game_load.
#include <cstddef>
#include <cstdint>

struct RValue;
class IBuffer;
class ByteStream;

// Arrays nested deeper than this are written, and read back, as empty arrays: an array that
// holds itself must not recurse forever, and a forged text must not exhaust the native stack.
constexpr int32_t VALUE_RECORD_MAX_DEPTH = 64;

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
