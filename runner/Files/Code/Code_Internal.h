#pragma once
// The internal built-ins of the object language ("@@...@@": new, instanceof, typeof, literals,
// accessor properties, statics, try/throw) and the exception delivery to interpreted handlers.
#include <cstdint>

#include "Files/Code/Code_BuiltinFunction.h"

struct RValue;
class VXObjectBase;
class CCode;

// Registers the 28 names in their fixed order (part of the "Vexa.." group).
void Register_InternalFunctions();

// The global scope object of @@GlobalScope@@; null reads as the GlobalObject.
extern VXObjectBase* GlobalScopeObject;

// Array literal of compiled code: out (holding no reference) becomes a new array of copies of
// the `count` values that follow, written with `container` on the collector's container stack.
RValue* RValue_NewArrayFromValues(RValue* out, VXObjectBase* container, int32_t count, ...);

// out (released first) becomes an unbound method for a function id, made by the `method`
// built-in when it is registered; false when the id names nothing callable.
bool Internal_MakeMethodForId(RValue* out, int32_t id);

// --- Exceptions for interpreted code ------------------------------------------------------

// One protected region of a bytecode call, linked into its call record's stack.
struct TryRecord {
    TryRecord* next;
    CInstance* self;
    CInstance* other;
    int32_t catchStackPosition;
    int32_t catchTarget;   // -1 none
    int32_t finallyTarget; // -1 none
    int32_t argumentCount;
    int32_t argumentsPosition;
    int32_t containerDepth;
};

// The interpreter's frame; CurrentVMFrame is null while no bytecode runs.
struct VMFrame;
extern VMFrame* CurrentVMFrame;

// Delivery state.
extern RValue VMExceptionValue;
extern VMFrame* VMCatchingFrame;
extern uint8_t* VMCatchStackPosition;
extern int32_t VMRestoreArgCount;
extern RValue* VMRestoreArgs;
extern int32_t VMRestoreContainerDepth;

// The interpreter's side of a throw: pushes and pops try records on the running call and
// walks its frames to a handler. Without the interpreter there are no frames: no handler.
bool VM_PushTryRecord(int32_t catchTarget, int32_t finallyTarget, RValue* hookArgs);
bool VM_PopTryRecord();
bool VM_UnwindToHandler();
// The code unit of the running bytecode function, null when none runs.
CCode* VM_RunningCode();

// Looks for a bytecode handler of VMExceptionValue; without one, a script exception struct is
// thrown on as VXKWLException, anything else is reported as "Unable to find a handler ...".
void VM_FindExceptionHandler();
void VM_DeliverException(const RValue* value);
// Delivers a "ReferenceError" object for the text.
void ThrowReferenceError(const char* text);
// out (released first) becomes a "ReferenceError" object for the text.
void ReferenceError_Create(RValue* out, const char* text);

// The exception built-ins (registered by Register_InternalFunctions).
void F_TryHook(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TryUnhook(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Throw(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FinishCatch(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FinishFinally(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExceptionUnhandledHandler(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
