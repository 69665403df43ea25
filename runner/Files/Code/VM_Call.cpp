// Calls, returns and with in bytecode.
#include <cstring>
#include <vector>

#include "Files/Base/GC_Main.h"
#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Base/Instance_Class.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Internal.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Method.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Code/Code_Unit.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Files/Runner/Runner_CompiledCode.h"
#include "Files/Script/Script_Main.h"
#include "Files/Debug/Profiler.h"
#include "Platform/MemoryManager.h"

using namespace vmstack;

namespace {

constexpr const char* kTag = "Files/Code/VM_Exec";

RValue Undefined() {
    RValue v;
    v.flags = 0;
    RValue_InitUndefined(&v);
    return v;
}

VMCallRecord* RecordAt(uint8_t* p) { return reinterpret_cast<VMCallRecord*>(p); }


// Runs fn over an aligned view of n stack values (built-ins take RValue*), writing any change
// back to the stack.
template <typename Fn> void WithAlignedArgs(uint8_t* at, int32_t n, Fn fn) {
    if ((reinterpret_cast<uintptr_t>(at) & 7) == 0 || n == 0) {
        fn(reinterpret_cast<RValue*>(at));
        return;
    }
    std::vector<RValue> copy(static_cast<size_t>(n));
    std::memcpy(static_cast<void*>(copy.data()), at, 16 * static_cast<size_t>(n));
    try {
        fn(copy.data());
    } catch (...) {
        std::memcpy(at, static_cast<void*>(copy.data()), 16 * static_cast<size_t>(n));
        throw;
    }
    std::memcpy(at, static_cast<void*>(copy.data()), 16 * static_cast<size_t>(n));
}

void ReleaseArgs(uint8_t* at, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        RValue v = Get<RValue>(at + 16 * i);
        RValue_Release(&v);
        Put<RValue>(at + 16 * i, Undefined());
    }
}

// The result goes to the highest consumed slot: args + 16n - 16 (for n = 0 the slot just below
// the consumed items).
uint8_t* PlaceResult(uint8_t* args, int32_t n, const RValue& result) {
    uint8_t* at = args + 16 * n - 16;
    Put<RValue>(at, result);
    return at;
}

uint8_t* CallBuiltin(int32_t id, int32_t n, uint8_t* sp, VMFrame* frame, bool fast) {
    if (id < 0 || id >= g_BuiltinFunctionCount) {
        VM_Error(frame, "DoCall :: function index %d is not a built-in function", id);
        return sp;
    }
    RValue result = Undefined();
    ProfilerScope zone(id, PROFILE_BUILTIN);
    BuiltinFunctionEntry* saved = CurrentBuiltin;
    CurrentBuiltin = &g_BuiltinFunctions[id];
    StackTraceRecord record;
    StackTrace_Push(&record, g_BuiltinFunctions[id].name, -1);
    if (fast) GC_PushContainer(nullptr);
    try {
        BuiltinFunction function = g_BuiltinFunctions[id].implementation;
        CInstance* self = frame->self;
        CInstance* other = frame->other;
        WithAlignedArgs(sp, n, [&](RValue* args) { function(result, self, other, n, args); });
    } catch (...) {
        CurrentBuiltin = saved;
        CurrentVMFrame = frame;
        if (fast) GC_PopContainers(1);
        StackTrace_Pop(&record);
        RValue_Release(&result);
        throw;
    }
    CurrentBuiltin = saved;
    CurrentVMFrame = frame;
    if (fast) GC_PopContainers(1);
    uint8_t* out = sp;
    if (!VMExceptionPending) {
        ReleaseArgs(sp, n);
        out = PlaceResult(sp, n, result);
    } else if (result.kind != VMExceptionValue.kind || result.v64 != VMExceptionValue.v64) {
        // finish_finally hands back a bitwise copy of the exception value: not ours to release.
        RValue_Release(&result);
    }
    StackTrace_Pop(&record);
    return out;
}

uint8_t* CallExtensionId(int32_t index, int32_t n, uint8_t* sp, VMFrame* frame) {
    RValue result = Undefined();
    WithAlignedArgs(sp, n, [&](RValue* args) { VM_CallExtension(frame->self, frame->other, index, n, args, &result); });
    CurrentVMFrame = frame;
    ReleaseArgs(sp, n);
    return PlaceResult(sp, n, result);
}

} // namespace

void VM_CallExtension(CInstance* self, CInstance* other, int32_t index, int32_t argc, RValue* args, RValue* result) {
    Extension_Call(self, other, index, argc, args, result);
}

void VMBuffer_Delete(VMBuffer* buffer) { delete buffer; }

// --- Script calls --------------------------------------------------------------------------

uint8_t* VM_CallScript(CScript* script, int32_t n, uint8_t* args, VMFrame* frame, VXObjectBase* locals) {
    if (!script) {
        VM_Error(frame, "call to non-existent script\n");
        return args;
    }
    if (!script->m_code || !script->m_code->m_code) {
        // A script compiled ahead of time runs as compiled code.
        RValue result = Undefined();
        if (script->m_compiledEntry && script->m_compiledEntry->script) {
            CompiledScriptFunction function = script->m_compiledEntry->script;
            WithAlignedArgs(args, n, [&](RValue* values) {
                std::vector<RValue*> pointers(static_cast<size_t>(n));
                for (int32_t i = 0; i < n; ++i) pointers[i] = &values[i];
                function(frame->self, frame->other, result, n, pointers.data());
            });
            CurrentVMFrame = frame;
        }
        ReleaseArgs(args, n);
        return PlaceResult(args, n, result);
    }
    return VM_CallCode(script->m_code, script->m_name, n, args, frame, locals);
}

uint8_t* VM_CallCode(CCode* code, const char* traceName, int32_t n, uint8_t* args, VMFrame* frame, VXObjectBase* locals) {
    if (g_Trace) g_OutputConsole.Output("script call = %s\n", traceName ? traceName : "");
    if (code->m_flags & 0x80000000u) {
        if (PendingNewCount - 1 < 0)
            RaiseRuntimeError("calling a constructor directly - constructors should only be called using new");
    }
    VMBuffer* buffer = code->m_code;
    if (!buffer->IndexInstructions(frame)) return args;
    if (code->m_scriptFlagOrStart < 0 || code->m_scriptFlagOrStart > buffer->size || (code->m_scriptFlagOrStart & 3) ||
        buffer->offsetIndex[code->m_scriptFlagOrStart / 4] < 0) {
        VM_Error(frame, "Bytecode malformed: start offset %d is not an instruction of %s", code->m_scriptFlagOrStart,
                 code->m_name ? code->m_name : "");
        return args;
    }
    int32_t c = code->m_argumentCount;
    int32_t missing = c > n ? c - n : 0;
    const int32_t need = 16 * missing + static_cast<int32_t>(sizeof(VMCallRecord)) + 1024 + 8;
    if (args - frame->stackBlock < need) {
        uint8_t* end = args + 16 * n;
        int32_t endDistance = static_cast<int32_t>(frame->StackEnd() - end);
        VM_GrowStack(frame, args, need > 16384 ? ((need + 16383) & ~16383) : 16384);
        args = frame->StackEnd() - endDistance - 16 * n;
    }
    // Callers of bytecode read their arguments as aligned values: realign when 4-byte items
    // left the stack pointer off an 8-byte boundary (the shift is undone on return).
    uint32_t shift = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(args) & 7);
    if (shift) {
        std::memmove(args - shift, args, 16 * static_cast<size_t>(n));
        args -= shift;
    }
    if (missing) {
        std::memmove(args - 16 * missing, args, 16 * static_cast<size_t>(n));
        args -= 16 * missing;
        for (int32_t i = n; i < c; ++i) Put<RValue>(args + 16 * i, Undefined());
        n = c;
    }
    uint8_t* at = args - sizeof(VMCallRecord);
    VMCallRecord record{};
    record.marker = VMCallRecordMarker;
    record.pc = frame->pc;
    record.reserved = frame->reserved;
    record.argCount = VMCurrentArgCount;
    record.frameTopDistance = frame->frameTop ? static_cast<int32_t>(frame->StackEnd() - frame->frameTop) : -1;
    record.localsBorrowed = frame->localsBorrowed;
    record.argsDistance = static_cast<int32_t>(frame->StackEnd() - reinterpret_cast<uint8_t*>(VMCurrentArgs));
    record.self = frame->self;
    record.other = frame->other;
    record.code = frame->code;
    record.buffer = frame->buffer;
    record.lineTable = frame->lineTable;
    record.source = frame->source;
    record.name = frame->name;
    record.tryRecord = nullptr;
    record.locals = frame->locals;
    record.reservedWords[0] = shift;
    std::memcpy(at, &record, sizeof(record));

    frame->pc = code->m_scriptFlagOrStart;
    frame->code = code;
    frame->buffer = buffer;
    frame->codePointer = buffer->code;
    frame->codeSize = buffer->size;
    frame->lineTable = code->m_lineTable;
    frame->source = code->m_source;
    frame->name = code->m_name;
    frame->reserved = 0;
    frame->frameTop = at;
    frame->args = reinterpret_cast<RValue*>(args);
    frame->argCount = n;
    VMCurrentArgs = frame->args;
    VMCurrentArgCount = n;
    CowOwnerToken = reinterpret_cast<intptr_t>(frame->self);
    frame->handlerList = buffer->handlers;
    frame->offsetIndex = buffer->offsetIndex;
    frame->handlerIndex = buffer->offsetIndex[frame->pc / 4];
    if (code->m_flags & 4) {
        frame->locals = nullptr;
        frame->localsBorrowed = 1;
    } else if (locals) {
        frame->locals = locals;
        frame->localsBorrowed = 1;
    } else if (code->m_localsCount > 0) {
        frame->locals = VXObjectBase_Create(code->m_localsCount, VALUE_UNSET, OBJECT_KIND_STRUCT);
        frame->locals->m_className = "Locals";
        frame->localsBorrowed = 0;
    } else {
        frame->locals = nullptr;
        frame->localsBorrowed = 0;
    }
    ++frame->callDepth;
    if (g_ProfilingActive) g_profiler.EnterZone(PROFILE_SCRIPT, code->m_index);
    return at;
}

uint8_t* VM_ReturnFromCall(VMFrame* frame) {
    --frame->callDepth;
    uint8_t* top = frame->frameTop;
    VMCallRecord* record = RecordAt(top);
    if (!top || record->marker != VMCallRecordMarker) {
        // A corrupt value stack: nothing past this record is read or run.
        frame->callDepth = 0;
        frame->pc = frame->codeSize;
        VM_Error(frame, "Bytecode value stack corrupt: call record marker missing");
        return top;
    }
    if (!record->buffer) return top + sizeof(VMCallRecord);
    Profiler_EndZone(); // the callee's, opened by the call
    VMCallRecord saved;
    std::memcpy(&saved, record, sizeof(saved));
    frame->self = saved.self;
    frame->other = saved.other;
    frame->code = saved.code;
    frame->pc = saved.pc;
    frame->buffer = saved.buffer;
    frame->lineTable = saved.lineTable;
    frame->source = saved.source;
    frame->name = saved.name;
    frame->reserved = saved.reserved;
    frame->frameTop = saved.frameTopDistance < 0 ? nullptr : frame->StackEnd() - saved.frameTopDistance;
    if (frame->locals && !frame->localsBorrowed) VM_FreeLocals(frame->locals, false);
    frame->locals = saved.locals;
    frame->localsBorrowed = saved.localsBorrowed;
    frame->codePointer = saved.buffer->code;
    frame->codeSize = saved.buffer->size;
    frame->handlerList = saved.buffer->handlers;
    frame->offsetIndex = saved.buffer->offsetIndex;
    frame->handlerIndex = frame->pc < frame->codeSize ? frame->offsetIndex[frame->pc / 4] : saved.buffer->instructionCount;
    // Every try record still open in the call goes with it.
    for (TryRecord* t = saved.tryRecord; t;) {
        TryRecord* next = t->next;
        MemoryManager_Free(t);
        t = next;
    }
    record->tryRecord = nullptr;
    uint8_t* args = reinterpret_cast<uint8_t*>(VMCurrentArgs);
    ReleaseArgs(args, VMCurrentArgCount);
    uint8_t* above = args + 16 * VMCurrentArgCount + saved.reservedWords[0];
    VMCurrentArgs = reinterpret_cast<RValue*>(frame->StackEnd() - saved.argsDistance);
    VMCurrentArgCount = saved.argCount;
    frame->args = VMCurrentArgs;
    frame->argCount = saved.argCount;
    CowOwnerToken = reinterpret_cast<intptr_t>(frame->self);
    return above;
}

uint8_t* DoRet(uint32_t word, uint8_t* sp, const uint8_t*, VMFrame* frame) {
    if (frame->callDepth <= 0) {
        frame->pc = frame->codeSize;
        return sp;
    }
    // The caller reads the slot as a variable: a typed item is returned as the variable it
    // converts to.
    RValue value = Undefined();
    switch (VM_Type1(word)) {
    case VMT_DOUBLE: RValue_InitReal(&value, Get<double>(sp)); break;
    case VMT_FLOAT: RValue_InitReal(&value, Get<float>(sp)); break;
    case VMT_INT32: RValue_InitReal(&value, Get<int32_t>(sp)); break;
    case VMT_INT64: RValue_InitInt64(&value, Get<int64_t>(sp)); break;
    case VMT_BOOL: RValue_InitBool(&value, Get<int32_t>(sp) != 0); break;
    case VMT_STRING: value.kind = VALUE_STRING; value.str = Get<RValueString*>(sp); break;
    case VMT_VARIABLE: value = Get<RValue>(sp); break;
    default: break;
    }
    if (!frame->frameTop || RecordAt(frame->frameTop)->marker != VMCallRecordMarker) {
        RValue_Release(&value);
        return VM_ReturnFromCall(frame);
    }
    uint8_t* above = VM_ReturnFromCall(frame);
    Put<RValue>(above - 16, value);
    return above - 16;
}

uint8_t* DoExit(uint32_t, uint8_t* sp, const uint8_t*, VMFrame* frame) {
    if (frame->callDepth <= 0) {
        frame->pc = frame->codeSize;
        return sp;
    }
    uint8_t* above = VM_ReturnFromCall(frame);
    Put<RValue>(above - 16, Undefined());
    return above - 16;
}

// --- DoCall --------------------------------------------------------------------------------

namespace {

CScriptRef* AsMethodObject(const RValue& v) {
    if ((RValue_Kind(&v) != VALUE_OBJECT && RValue_Kind(&v) != VALUE_PTR) || !v.obj) return nullptr;
    return v.obj->m_objectKind == OBJECT_KIND_METHOD ? static_cast<CScriptRef*>(v.obj) : nullptr;
}

CInstance* InstanceOfValue(const RValue& s, VMFrame* frame, bool& found) {
    found = true;
    switch (RValue_Kind(&s)) {
    case VALUE_PTR:
    case VALUE_OBJECT: return reinterpret_cast<CInstance*>(s.obj);
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64: return frame->self;
    case VALUE_REF: {
        VXObjectBase* o = Instance_FindBySelector(RValue_ToInt32(&s), frame->self, frame->other);
        if (!o) found = false;
        return reinterpret_cast<CInstance*>(o);
    }
    default: found = false; return nullptr;
    }
}

uint8_t* CallValue(uint32_t word, uint8_t* sp, VMFrame* frame) {
    int32_t n = VM_Field16(word);
    if (n < 0) n = 0;
    RValue callee = Get<RValue>(sp);
    RValue selfValue = Get<RValue>(sp + 16);
    uint8_t* args = sp + 32;
    bool byId = false;
    RValue made = Undefined();
    uint32_t kind = RValue_Kind(&callee);
    if ((kind == VALUE_REF && Ref_Tag(callee.v64) == REFTAG_SCRIPT) || kind == VALUE_REAL || kind == VALUE_INT32 ||
        kind == VALUE_INT64 || kind == VALUE_BOOL) {
        int32_t f = RValue_ToInt32(&callee);
        bool valid = (f >= 0 && f < g_BuiltinFunctionCount) || (f >= 100000 && f < 500000 && Script_Exists(f)) ||
                     (f > 500000 && Extension_GetFunctionName(f - 500000));
        if (!valid || !Internal_MakeMethodForId(&made, f)) {
            RValue_Release(&made);
            RValue_Release(&callee);
            RValue_Release(&selfValue);
            RaiseRuntimeError("attempting to call invalid function with script index %d", f);
            return sp;
        }
        byId = true;
    }
    const RValue& target = byId ? made : callee;
    CScriptRef* method = AsMethodObject(target);
    if (!method) {
        uint32_t k = RValue_Kind(&callee);
        RValue_Release(&callee);
        RValue_Release(&selfValue);
        if (k == VALUE_UNSET) ThrowReferenceError("Invalid callv target");
        else if (!VMTolerateBadReferences) RaiseRuntimeError("Invalid callv target #2");
        ReleaseArgs(args, n);
        return PlaceResult(args, n, Undefined());
    }
    const bool bound = RValue_Kind(&method->m_boundSelf) == VALUE_OBJECT && method->m_boundSelf.obj;
    CCode* code = method->m_scriptRecord ? method->m_scriptRecord->m_code : nullptr;
    uint8_t* out;
    if (code && code->m_code) {
        CInstance* self;
        CInstance* other;
        bool found;
        if (bound) {
            self = reinterpret_cast<CInstance*>(method->m_boundSelf.obj);
            other = frame->other;
            if (!byId && MethodCallOtherIsSelf) {
                CInstance* s = InstanceOfValue(selfValue, frame, found);
                other = found && s ? s : frame->self;
            }
        } else {
            other = !byId && MethodCallOtherIsSelf ? frame->self : frame->other;
            self = InstanceOfValue(selfValue, frame, found);
            if (!found && RValue_Kind(&selfValue) == VALUE_REF) self = frame->self;
        }
        VXObjectBase* locals = nullptr;
        if (!(code->m_flags & 4)) {
            locals = LocalsObject_Create(code->m_localsCount > 0 ? code->m_localsCount : 1);
            if (locals && RValue_Kind(&method->m_scope) == VALUE_OBJECT) locals->m_poolPrev = method->m_scope.obj;
        }
        RValue_Release(&callee);
        RValue_Release(&selfValue);
        Put<RValue>(sp, Undefined());
        Put<RValue>(sp + 16, Undefined());
        out = VM_CallCode(code, method->m_scriptRecord->m_name, n, args, frame, locals);
        if (locals && !(code->m_flags & 2)) frame->localsBorrowed = 0;
        frame->self = self;
        frame->other = other;
        CowOwnerToken = reinterpret_cast<intptr_t>(self);
        RValue_Release(&made);
        return out;
    }
    // A native, compiled or extension method.
    CInstance* self;
    CInstance* other;
    if (bound) {
        self = reinterpret_cast<CInstance*>(method->m_boundSelf.obj);
        other = frame->self;
    } else {
        bool found;
        switch (RValue_Kind(&selfValue)) {
        case VALUE_PTR:
        case VALUE_OBJECT: self = reinterpret_cast<CInstance*>(selfValue.obj); other = frame->self; break;
        case VALUE_REAL:
        case VALUE_INT32:
        case VALUE_INT64: self = other = frame->self; break;
        case VALUE_REF:
            self = InstanceOfValue(selfValue, frame, found);
            other = frame->self;
            if (!self) {
                int32_t id = RValue_ToInt32(&selfValue);
                RValue_Release(&made);
                RaiseRuntimeError("Unable to get object for index %d\n", id);
                return sp;
            }
            break;
        default: self = frame->self; other = frame->other; break;
        }
    }
    if (!method->m_nativeFunction && !method->m_compiledFunction && method->m_extensionIndex < 0) {
        RValue_Release(&made);
        RaiseRuntimeError("Invalid callv target #1");
        return sp;
    }
    RValue result = Undefined();
    GC_PushContainer(nullptr);
    try {
        WithAlignedArgs(args, n, [&](RValue* values) {
            if (method->m_nativeFunction || method->m_compiledFunction) Method_Invoke(self, other, &result, method, n, values);
            else VM_CallExtension(self, other, method->m_extensionIndex, n, values, &result);
        });
    } catch (...) {
        GC_PopContainers(1);
        CurrentVMFrame = frame;
        RValue_Release(&made);
        RValue_Release(&result);
        throw;
    }
    GC_PopContainers(1);
    CurrentVMFrame = frame;
    RValue_Release(&made);
    if (VMExceptionPending) {
        RValue_Release(&result);
        return sp;
    }
    RValue_Release(&callee);
    RValue_Release(&selfValue);
    Put<RValue>(sp, Undefined());
    Put<RValue>(sp + 16, Undefined());
    ReleaseArgs(args, n);
    return PlaceResult(args, n, result);
}

} // namespace

uint8_t* DoCall(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame) {
    uint32_t t1 = VM_Type1(word);
    if (t1 == VMT_VARIABLE) return CallValue(word, sp, frame);
    if (t1 != VMT_INT32 || !VM_HasOperand(word)) {
        VM_Error(frame, "DoCall :: Execution Engine type error");
        return sp;
    }
    int32_t id = Get<int32_t>(operand);
    int32_t n = VM_Field16(word);
    if (n < 0) n = 0;
    if (id < 100000) return CallBuiltin(id, n, sp, frame, false);
    if (id > 500000) return CallExtensionId(id - 500000, n, sp, frame);
    if (id == 499999) {
        RValue top = Get<RValue>(sp);
        id = Arg_GetInt32(&top, 0);
        RValue_Release(&top);
        sp += 16;
        n = n > 0 ? n - 1 : 0;
    }
    return VM_CallScript(Script_GetByIndex(id - 100000), n, sp, frame, nullptr);
}

uint8_t* VM_FastCallBuiltin(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame) {
    int32_t n = VM_Field16(word);
    return CallBuiltin(Get<int32_t>(operand), n < 0 ? 0 : n, sp, frame, true);
}

uint8_t* VM_FastCallScript(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame) {
    int32_t n = VM_Field16(word);
    return VM_CallScript(Script_GetByIndex(Get<int32_t>(operand) - 100000), n < 0 ? 0 : n, sp, frame, nullptr);
}

// --- with ----------------------------------------------------------------------------------

namespace {

uint8_t* PushLastTarget(uint8_t* sp, CInstance* savedSelf, CInstance* savedOther) {
    sp -= 24;
    Put<uint64_t>(sp, 0);
    Put<CInstance*>(sp + 8, savedOther);
    Put<CInstance*>(sp + 16, savedSelf);
    return sp;
}

void SkipBody(uint32_t word, VMFrame* frame) {
    frame->pc = frame->currentOffset + 4 * VM_Branch23(word);
    frame->handlerIndex = frame->offsetIndex[frame->pc / 4];
}

} // namespace

uint8_t* DoPushEnv(uint32_t word, uint8_t* sp, const uint8_t*, VMFrame* frame) {
    CInstance* callerSelf = frame->self;
    CInstance* callerOther = frame->other;
    if (word & (1u << 23)) {
        RValue v = Get<RValue>(sp);
        if (RValue_Kind(&v) != VALUE_OBJECT || !v.obj) {
            VM_Error(frame, "FOo");
            return sp;
        }
        sp = PushLastTarget(sp + 16, callerSelf, callerOther);
        frame->self = reinterpret_cast<CInstance*>(v.obj);
        frame->other = callerSelf;
        return sp;
    }
    int32_t scope = Get<int32_t>(sp);
    sp += 4;
    std::vector<CInstance*> targets;
    if (scope == -9) {
        RValue v = Get<RValue>(sp);
        sp += 16;
        switch (RValue_Kind(&v)) {
        case VALUE_REAL:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL:
        case VALUE_REF: scope = RValue_ToInt32(&v); break;
        case VALUE_STRING:
            scope = RValue_ToInt32(&v);
            RValue_Release(&v);
            break;
        case VALUE_OBJECT:
        case VALUE_PTR:
            if (v.obj) targets.push_back(reinterpret_cast<CInstance*>(v.obj));
            scope = INT32_MIN;
            break;
        case VALUE_UNDEFINED:
            sp = PushLastTarget(sp, callerSelf, callerOther);
            SkipBody(word, frame);
            return sp;
        default:
            RValue_Release(&v);
            RaiseRuntimeError("invalid with reference");
            return sp;
        }
    }
    if (scope == -5) {
        VM_Error(frame, "Cannot use global in with statement");
        return sp;
    }
    if (scope == -7) {
        VM_Error(frame, "Cannot use local in with statement");
        return sp;
    }
    if (scope == -1 || scope == -6) targets.push_back(callerSelf);
    else if (scope == -2) targets.push_back(callerOther);
    else if (scope == -3 || scope >= 0) {
        InstanceIterator it;
        for (it.Init(scope, callerSelf, callerOther, false); CInstance* i = it.Current(); it.Next())
            if (i->IsLive()) targets.push_back(i);
    }
    if (targets.empty()) {
        sp = PushLastTarget(sp, callerSelf, callerOther);
        SkipBody(word, frame);
        return sp;
    }
    frame->other = callerSelf;
    if (targets.size() == 1) {
        frame->self = targets[0];
        return PushLastTarget(sp, callerSelf, callerOther);
    }
    if (targets.size() == 2) {
        frame->self = targets[0];
        sp -= 32;
        Put<CInstance*>(sp, targets[1]);
        Put<uint64_t>(sp + 8, 0);
        Put<CInstance*>(sp + 16, callerOther);
        Put<CInstance*>(sp + 24, callerSelf);
        return sp;
    }
    size_t count = targets.size();
    auto** list = static_cast<CInstance**>(MemoryManager_Alloc(sizeof(CInstance*) * count, kTag, __LINE__, false));
    list[0] = nullptr;
    for (size_t k = 0; k + 1 < count; ++k) list[k + 1] = targets[k];
    frame->self = targets[count - 1];
    sp -= 40;
    Put<int64_t>(sp, -1);
    Put<CInstance**>(sp + 8, list + count);
    Put<CInstance**>(sp + 16, list);
    Put<CInstance*>(sp + 24, callerOther);
    Put<CInstance*>(sp + 32, callerSelf);
    return sp;
}

uint8_t* DoPopEnv(uint32_t word, uint8_t* sp, const uint8_t*, VMFrame* frame) {
    int64_t first = Get<int64_t>(sp);
    const bool exitForm = ((word >> 16) & 0xFF) == 0xF0;
    if (first == -1) {
        auto** cursor = Get<CInstance**>(sp + 8);
        auto** list = Get<CInstance**>(sp + 16);
        if (!exitForm) {
            --cursor;
            if (*cursor) {
                frame->self = *cursor;
                Put<CInstance**>(sp + 8, cursor);
                SkipBody(word, frame);
                return sp;
            }
        }
        MemoryManager_Free(list);
        frame->other = Get<CInstance*>(sp + 24);
        frame->self = Get<CInstance*>(sp + 32);
        return sp + 40;
    }
    if (first != 0) {
        if (exitForm) {
            frame->other = Get<CInstance*>(sp + 16);
            frame->self = Get<CInstance*>(sp + 24);
            return sp + 32;
        }
        frame->self = reinterpret_cast<CInstance*>(first);
        SkipBody(word, frame);
        return sp + 8;
    }
    frame->other = Get<CInstance*>(sp + 8);
    frame->self = Get<CInstance*>(sp + 16);
    return sp + 24;
}
