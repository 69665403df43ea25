#pragma once
// Calling method values from native code. These signatures are stable; the collector's
// dispose step and the call path build on them.
#include <cstdint>

struct RValue;
class CInstance;
class CScriptRef;

// The calling convention of compiled script functions: the function presets its result.
using CompiledFunction = RValue& (*)(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);

// Calls a method value. Returns 1 (and calls nothing) when `method` is not a method object;
// otherwise the result of Method_Invoke. A bound method runs with its bound self as self and
// the caller's self as other.
int32_t Method_Call(CInstance* self, CInstance* other, RValue* result, const RValue* method, int32_t argc,
                    RValue* args);
// Method_Call with other = self.
int32_t Method_CallWithSelf(CInstance* self, RValue* result, const RValue* method, int32_t argc, RValue* args);
// Runs the method's native entry or compiled function with self on the collector's container
// stack. Returns 0 (2 is kept for an exception delivered to an interpreted handler).
int32_t Method_Invoke(CInstance* self, CInstance* other, RValue* result, CScriptRef* method, int32_t argc,
                      RValue* args);
