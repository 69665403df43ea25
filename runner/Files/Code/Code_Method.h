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

// A new static struct: class "[[Method]]" until one is set, the root struct prototype as
// prototype, extensible, kept alive for the whole run.
class VXObjectBase;
VXObjectBase* StaticStruct_Create();

// --- Method values and constructors ---------------------------------------------------------

// Pending `new` operations whose constructor has not been entered yet.
extern int32_t PendingNewCount;
// The data file's maximum locals count (its variable chunk), the size a bytecode method call's
// locals are made with; 0 before a file is bound.
extern int32_t g_MethodLocalsCount;

// v (released first) becomes a new method of the compiled function, bound to boundSelf (null:
// unbound), with the function's static struct when it is a script's.
void RValue_SetMethod(RValue* v, CompiledFunction function, VXObjectBase* boundSelf);
// The same into raw storage; returns v.
RValue* RValue_InitMethod(RValue* v, CompiledFunction function, VXObjectBase* boundSelf);
// The static struct of a script function id (>= 100000), made on first use; null below.
VXObjectBase* Script_GetStaticStruct(int32_t functionId);
// First step of every compiled constructor: one pending `new` fewer (an error when none was
// pending), then the struct's prototype becomes the constructor's static struct.
void Constructor_Enter(VXObjectBase* object, VXObjectBase* prototype);
// Null for n <= 0; else a struct of class "Locals" with capacity hint n.
VXObjectBase* LocalsObject_Create(int32_t n);
// Forgets the function-id to static struct cache (game end and tests).
void Script_ForgetStaticStructs();
