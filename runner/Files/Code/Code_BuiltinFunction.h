#pragma once
// The shape of every built-in function: the result is preset to undefined by the caller.
struct RValue;
class CInstance;

using BuiltinFunction = void (*)(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
