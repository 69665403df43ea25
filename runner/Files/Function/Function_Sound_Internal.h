#pragma once
// Shared by the units of the audio built-ins.
#include <cstdint>

#include "Files/Code/Code_BuiltinFunction.h"

struct RValue;

#define SOUND_BUILTIN(name)                                                                                      \
    void F_##name([[maybe_unused]] RValue& result, [[maybe_unused]] CInstance* self,                             \
                  [[maybe_unused]] CInstance* other, [[maybe_unused]] int argc, [[maybe_unused]] RValue* args)

void SetInt32Result(RValue& result, int32_t value);
// An optional fade time in milliseconds: the third argument when given and not undefined, else 0.
int32_t OptionalFadeArg(int argc, const RValue* args);

// One built-in to register: its name, implementation and argument count (-1 any).
struct SoundBuiltinRow {
    const char* name;
    BuiltinFunction function;
    int32_t count;
};
#define SOUND_ROW(name, count) {#name, F_##name, count}
void Sound_AddRows(const SoundBuiltinRow* rows, int32_t count);

// Emitters, the listener, buses and effects, and sync groups, in their registration order.
void Sound_RegisterSpatialBuiltins();
