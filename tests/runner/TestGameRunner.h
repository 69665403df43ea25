#pragma once
// For runner programs built with a small test game's compiled functions: the entry that
// registers them and starts the runner on a virtual clock, and calls of built-ins as compiled
// code makes them.
#include <cstdint>
#include <initializer_list>

#include "Files/Code/Code_Compiled.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Runner/Runner_CompiledCode.h"
#include "Files/Support/Support_Timing.h"
#include "Win32/Kilnworks.h"

// The runner's entry with the table registered by name, on a clock that moves only when the
// runner sleeps: every frame reads the same time on every run, however loaded the machine.
inline int RunTestGameOnVirtualClock(CompiledFunctionEntry* table, int32_t rows, int argc, char** argv) {
    static int64_t now = 0;
    static const VirtualClock clock{[](void*) { return now; },
                                    [](void*, int64_t microseconds) {
                                        if (microseconds > 0) now += microseconds;
                                    },
                                    nullptr};
    Code_RegisterCompiledFunctions(table, rows);
    Timing_SetVirtualClock(&clock);
    return Runner_Main(argc, argv);
}

inline RValue Number(double d) {
    RValue v = {};
    RValue_InitReal(&v, d);
    return v;
}

// A built-in called as compiled code calls it, its index found on first use; the caller
// releases the result.
inline RValue CallNamed(BuiltinReference& ref, CInstance* self, std::initializer_list<const RValue*> args) {
    if (ref.index < 0) Function_Find(ref.name, &ref.index);
    RValue result = {};
    CallBuiltin(ref, self, self, &result, args);
    return result;
}
