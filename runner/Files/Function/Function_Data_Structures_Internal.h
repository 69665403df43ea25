#pragma once
// Shared by the units of the ds_* built-ins: the built-in shape, handle checks and results.
#include <cstdint>

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Function/Function_Data_Structures.h"

#define DS_BUILTIN(name)                                                                                         \
    void F_##name([[maybe_unused]] RValue& result, [[maybe_unused]] CInstance* self,                             \
                  [[maybe_unused]] CInstance* other, [[maybe_unused]] int argc, [[maybe_unused]] RValue* args)

// The handle check of argument i: the live check, or the range check only. Null (index in
// *index, when asked) after an error that was suppressed, or for a free slot with range only.
template <typename T>
T* DsArg(const DsTable<T>& table, int32_t tag, RValue* args, int32_t i, int32_t* index = nullptr, bool live = true) {
    int32_t n = Arg_GetRefIndex(args, i, tag, table.count, live ? reinterpret_cast<void* const*>(table.items) : nullptr,
                                false, false);
    if (index) *index = n;
    return table.Get(n);
}

inline void DsSetHandle(RValue& result, int32_t tag, int32_t index) {
    RValue_Release(&result);
    result.v64 = Ref_MakePayload(tag, static_cast<uint32_t>(index));
    result.kind = VALUE_REF;
}

// A copy for a script: nesting marks never leave a structure.
inline void DsCopyOut(RValue& result, const RValue* value) {
    RValue_Release(&result);
    RValue_Copy(&result, value);
    result.kind &= 0x00FFFFFFu;
}

// The text form of a structure as the result string.
void DsSetText(RValue& result, char* text);

void DS_RegisterListMapBuiltins();
void DS_RegisterGridBuiltins();
void DS_RegisterQueueBuiltins();
