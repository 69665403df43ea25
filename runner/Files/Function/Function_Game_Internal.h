#pragma once
// Result setters shared by the game unit's built-in files.
#include "Files/Code/Code_RValue.h"

inline void Game_SetReal(RValue& result, double v) {
    RValue_Release(&result);
    result.flags = 0;
    RValue_InitReal(&result, v);
}
inline void Game_SetBool(RValue& result, bool b) {
    RValue_Release(&result);
    result.flags = 0;
    RValue_InitBool(&result, b);
}
