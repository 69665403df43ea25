#pragma once
// What the families of the maths unit (numbers, strings, arrays, kinds, methods) share: the
// argument padding and the built-ins the registration lists.
#include <cstdint>

#include "Files/Code/Code_RValue.h"

class CInstance;

// The dispatcher passes as many arguments as the call had, whatever the registered count. A
// built-in that reads N arguments reads them through this: missing ones read as undefined, so a
// short call gets the argument-type error instead of reading past the caller's array.
template <int N>
class PaddedArgs {
public:
    RValue* Get(int argc, RValue* args) {
        if (argc >= N) return args;
        for (int i = 0; i < N; ++i) {
            if (i < argc) {
                m_slots[i] = args[i];  // borrowed for the call: never released through here
            } else {
                m_slots[i].flags = 0;
                RValue_InitUndefined(&m_slots[i]);
            }
        }
        return m_slots;
    }

private:
    RValue m_slots[N];
};

// The selection of an optional offset and length (arguments `first` and `first` + 1) over n
// elements: count elements from start, step +1 or -1. False: return the default result; count
// is then -1 when an offset out of bounds was reported ("<name> :: index is not within the
// array bounds.\n"), else 0 (nothing selected).
struct ArrayRange {
    int32_t start;
    int32_t step;
    int32_t count;
};
bool RangeArgs(const char* name, int argc, const RValue* args, int first, int32_t n, ArrayRange* out,
               bool reportOffset = true);

// result (released first) becomes a new array owned by the current copy-on-write token and
// reported to the collector's write barrier.
struct RValueArray;
RValueArray* NewResultArray(RValue* result);
// The length becomes size (negative: 0): cut elements are released to undefined, growth past
// the capacity makes it exactly size with zero slots, growth within it exposes the old slots.
void ArrayResize(RValueArray* record, int32_t size);

// A value owned by a native frame: released when the frame unwinds, also by a script error.
struct ScopedValue {
    RValue v;
    ScopedValue() {
        v.flags = 0;
        RValue_InitUndefined(&v);
    }
    ~ScopedValue() { RValue_Release(&v); }
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;
};

#define KW_ARGS(n)             \
    PaddedArgs<n> padded_args; \
    args = padded_args.Get(argc, args)

#define KW_BUILTIN(name) void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
