#pragma once
// A script value owned by a scope of the overlay's code: undefined at first, released at the end.
#include "Files/Code/Code_RValue.h"

struct OverlayValue {
    RValue v;
    OverlayValue() {
        v.flags = 0;
        RValue_InitUndefined(&v);
    }
    ~OverlayValue() { RValue_Release(&v); }
    OverlayValue(const OverlayValue&) = delete;
    OverlayValue& operator=(const OverlayValue&) = delete;
};
