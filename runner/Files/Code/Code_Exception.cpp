#include "Files/Code/Code_Error.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/GC_Main.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Internal.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_String.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Script/Script_Main.h"
#include "Files/Function/Function_Json.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Platform/MemoryManager.h"
#include "Win32/Win32_Shutdown.h"

// The exception struct and the last-chance handler.
namespace {

// A value released at scope end (exceptions included).
struct LocalValue {
    RValue v;
    LocalValue() {
        v.flags = 0;
        RValue_InitUndefined(&v);
    }
    ~LocalValue() { RValue_Release(&v); }
    LocalValue(const LocalValue&) = delete;
    LocalValue& operator=(const LocalValue&) = delete;
};

const char* MemberText(VXObjectBase* object, const char* name) {
    RValue* member = VXObjectBase_FindNamedMember(object, name);
    return member ? RValue_StringOrEmpty(member) : "";
}

bool IsExceptionStruct(const RValue* v) {
    return RValue_Kind(v) == VALUE_OBJECT && v->obj && v->obj->m_objectKind == OBJECT_KIND_STRUCT &&
           v->obj->m_className && std::strcmp(v->obj->m_className, "VXKWLException") == 0;
}

[[noreturn]] void EndProcess(int32_t code) {
    g_ExitCode = code;
    try {
        ShutdownRunner();
    } catch (...) {
        // Shutdown problems cannot change how the process ends.
    }
    std::fflush(nullptr);
    // Global destructors are not run: the runtime's state is whatever the failed game left.
    std::_Exit(code);
}

void ReportToStream(TErrStreamConsole& stream, const RValue* value) {
    if (IsExceptionStruct(value)) {
        char rule[93];
        std::memset(rule, '#', 92);
        rule[92] = '\0';
        stream.Output("%s\n", rule);
        stream.Append(MemberText(value->obj, "longMessage"));
        stream.Output("%s\n", rule);
        RValue* trace = VXObjectBase_FindNamedMember(value->obj, "stacktrace");
        if (trace && RValue_Kind(trace) == VALUE_ARRAY && trace->arr) {
            for (int32_t i = 0; i < trace->arr->length; ++i) {
                stream.Append(RValue_StringOrEmpty(&trace->arr->items[i]));
                stream.Append("\n");
            }
        }
        return;
    }
    LocalValue text;
    RValue_InitUnset(&text.v);
    F_JS_ToString(&text.v, value);
    stream.Append(RValue_Kind(&text.v) == VALUE_STRING ? RValue_StringOrEmpty(&text.v) : "");
    stream.Append("\n");
}

} // namespace

void VXKWLException_Create(RValue* out, const char* message, const char* longMessage, const char* script,
                           int32_t line, char** stackTrace, int32_t count) {
    // Every text is taken over, whatever happens below.
    struct TakeOver {
        char** texts;
        int32_t count;
        ~TakeOver() {
            for (int32_t i = 0; i < count; ++i) {
                MemoryManager_Free(texts[i]);
                texts[i] = nullptr;
            }
        }
    } takeOver{stackTrace, stackTrace ? count : 0};

    LocalValue made;
    RValue_NewPlainStruct(&made.v);
    VXObjectBase* object = made.v.obj;
    if (!object) return;

    VXObjectBase* prototype = VXObjectBase_Create(InstanceCapacityHint, VALUE_UNSET, OBJECT_KIND_PROTOTYPE);
    if (prototype) {
        prototype->m_className = "[[VXKWLException]]";
        prototype->m_prototype = nullptr;
        prototype->m_flags |= OBJECT_FLAG_EXTENSIBLE;
        prototype->m_getOwnProperty = DefaultGetOwnProperty;
        prototype->m_deleteProperty = DefaultDeleteProperty;
        prototype->m_defineOwnProperty = DefaultDefineOwnProperty;
        GCContainerScope inPrototype(prototype);
        prototype->AddNamedObject("toString", NativeFunctionObject_Create(Struct_ToString, 0, false),
                                  MEMBER_ENUMERABLE | MEMBER_WRITABLE);
    }
    object->m_className = "VXKWLException";
    object->m_prototype = prototype;
    GC_WriteBarrier(object, prototype);

    GCContainerScope inStruct(object);
    object->AddNamedString("message", message ? message : "", MEMBER_ATTRIBUTES_DATA);
    object->AddNamedString("longMessage", longMessage ? longMessage : "", MEMBER_ATTRIBUTES_DATA);
    object->AddNamedString("script", script ? script : "", MEMBER_ATTRIBUTES_DATA);
    object->AddNamedReal("line", line, MEMBER_ATTRIBUTES_DATA);

    LocalValue trace;
    RValueArray* record = RValue_MakeNewArray(&trace.v);
    if (record) {
        GC_WriteBarrier(object, record->owner);
        for (int32_t i = takeOver.count - 1; i >= 0; --i) {
            RValue* element = RValue_ArrayElementForWrite(&trace.v, i);
            if (element) RValue_SetString(element, stackTrace[i] ? stackTrace[i] : "");
            GC_PopContainers(1);
        }
    }
    object->AddNamedValue("stacktrace", &trace.v, MEMBER_ATTRIBUTES_DATA);

    RValue_Release(out);
    RValue_Copy(out, &made.v);
}

[[noreturn]] void HandleUncaughtException(const VXKWLException& exception) {
    const RValue* value = &exception.m_value;
    int32_t exitCode = 1;

    if (RValue_Kind(&UnhandledExceptionHandler) == VALUE_OBJECT && UnhandledExceptionHandler.obj &&
        UnhandledExceptionHandler.obj->IsMethod()) {
        VMExceptionPending = false;
        LocalValue result;
        RValue_InitReal(&result.v, 1.0);
        LocalValue argument;
        RValue_Copy(&argument.v, value);
        RValue* args[1] = {&argument.v};
        CInstance* global = reinterpret_cast<CInstance*>(GlobalObject);
        try {
            Script_CallValue(global, global, &result.v, 1, &UnhandledExceptionHandler, args);
            ErrorSuppressed = true; // errors during shutdown are swallowed
            exitCode = RValue_ToInt32(&result.v);
        } catch (const VXKWLException&) {
            // A handler that fails itself ends the game as a plain error would.
            ErrorSuppressed = true;
            exitCode = 1;
        }
        EndProcess(exitCode);
    }

    if (!g_JsonErrors) {
        TErrStreamConsole stream;
        ReportToStream(stream, value);
        ShowErrorMessage(stream.Text());
    } else {
        LocalValue json;
        json_stringify(&json.v, value, true);
        std::fprintf(stderr, "FATAL ERROR:\n%s\n", RValue_StringOrEmpty(&json.v));
    }
    EndProcess(exitCode);
}

// --- Exceptions for interpreted code ---------------------------------------------------------

VMFrame* CurrentVMFrame = nullptr;
RValue VMExceptionValue = {{0}, 0, VALUE_UNDEFINED};
VMFrame* VMCatchingFrame = nullptr;
uint8_t* VMCatchStackPosition = nullptr;
int32_t VMRestoreArgCount = 0;
RValue* VMRestoreArgs = nullptr;
int32_t VMRestoreContainerDepth = 0;

namespace {

void SetExceptionValue(const RValue* value) {
    if (value == &VMExceptionValue) return;
    RValue copy;
    copy.flags = 0;
    RValue_InitUndefined(&copy);
    RValue_Copy(&copy, value); // value may live inside the old exception value
    RValue_Release(&VMExceptionValue);
    VMExceptionValue = copy;
}

const char* StringMember(VXObjectBase* object, const char* name) {
    RValue* member = VXObjectBase_FindNamedMember(object, name);
    return member && RValue_Kind(member) == VALUE_STRING ? RValue_StringOrEmpty(member) : nullptr;
}

} // namespace

void VM_FindExceptionHandler() {
    if (VM_UnwindToHandler()) return;
    VMExceptionPending = false;
    LocalValue value;
    RValue_Copy(&value.v, &VMExceptionValue);
    if (IsExceptionStruct(&value.v)) throw VXKWLException(&value.v);
    LocalValue text;
    RValue_InitUnset(&text.v);
    int32_t converted = F_JS_ToString(&text.v, &value.v);
    const char* message = converted == 0 && RValue_Kind(&text.v) == VALUE_STRING ? RValue_StringOrEmpty(&text.v) : nullptr;
    bool isObject = RValue_Kind(&value.v) == VALUE_OBJECT && value.v.obj;
    // An object without text of its own (a "ReferenceError" has no prototype) is named by its
    // "message", so that the error is not lost.
    if (!message && isObject) message = StringMember(value.v.obj, "message");
    if (!message) return;
    const char* callstack = isObject ? StringMember(value.v.obj, "callstack") : nullptr;
    if (callstack) RaiseRuntimeError("Unable to find a handler for exception %s\n%s\n", message, callstack);
    else RaiseRuntimeError("Unable to find a handler for exception %s\n", message);
}

void VM_DeliverException(const RValue* value) {
    SetExceptionValue(value);
    VMExceptionPending = true;
    InstanceNotFound = false;
    g_ArrayIndexError.occurred = false;
    VM_FindExceptionHandler();
}

void ReferenceError_Create(RValue* out, const char* text) {
    LocalValue made;
    RValue_NewStruct(&made.v);
    VXObjectBase* error = made.v.obj;
    error->m_className = "Error";
    error->m_prototype = nullptr;
    error->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    error->m_getOwnProperty = DefaultGetOwnProperty;
    error->m_deleteProperty = DefaultDeleteProperty;
    error->m_defineOwnProperty = DefaultDefineOwnProperty;
    GCContainerScope inError(error);
    error->AddNamedString("message", text ? text : "", 0);
    error->AddNamedString("name", "ReferenceError", 0);
    error->AddNamedString("callstack", "", 0);
    LocalValue holder;
    RValue_NewStruct(&holder.v);
    VXObjectBase* constructorHolder = holder.v.obj;
    constructorHolder->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    {
        GCContainerScope inHolder(constructorHolder);
        constructorHolder->AddNamedObject("constructor", error, MEMBER_CONFIGURABLE | MEMBER_WRITABLE);
    }
    constructorHolder->m_prototype = GetRootStructPrototype();
    GC_WriteBarrier(constructorHolder, constructorHolder->m_prototype);
    error->AddSlotObject(0, constructorHolder, MEMBER_CONFIGURABLE | MEMBER_WRITABLE);
    RValue_Release(out);
    RValue_Copy(out, &made.v);
}

void ThrowReferenceError(const char* text) {
    LocalValue error;
    ReferenceError_Create(&error.v, text);
    SetExceptionValue(&error.v);
    VMExceptionPending = true;
    VM_FindExceptionHandler();
}

void F_TryHook(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 2) return;
    VM_PushTryRecord(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), args);
}

void F_TryUnhook(RValue&, CInstance*, CInstance*, int, RValue*) { VM_PopTryRecord(); }

void F_Throw(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    LocalValue thrown;
    if (argc > 0) RValue_Copy(&thrown.v, &args[0]);
    SetExceptionValue(&thrown.v);
    VMExceptionPending = true;
    VM_FindExceptionHandler();
}

void F_FinishCatch(RValue&, CInstance*, CInstance*, int, RValue*) {
    VMExceptionPending = false;
    VMCatchingFrame = nullptr;
}

void F_FinishFinally(RValue& result, CInstance*, CInstance*, int, RValue*) {
    // The interpreter clears the pending flag when it resumes at the handler; a finally that an
    // exception entered still names its catching frame (finish_catch clears it).
    if (!VMExceptionPending && !VMCatchingFrame) return;
    VMCatchingFrame = nullptr;
    VMExceptionPending = true;
    VM_FindExceptionHandler();
    result = VMExceptionValue; // bitwise: the interpreter owns the value it pushes at the catch
}

void F_ExceptionUnhandledHandler(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    LocalValue handler;
    if (argc > 0) RValue_Copy(&handler.v, &args[0]);
    switch (RValue_Kind(&handler.v)) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
    case VALUE_REF: {
        int32_t n = RValue_ToInt32(&handler.v);
        bool valid = (n >= 0 && n < g_BuiltinFunctionCount) ||
                     (n > 99999 && n < FUNCTION_ID_EXTENSION_BASE && Script_Exists(n)) ||
                     (n > FUNCTION_ID_EXTENSION_BASE && Extension_GetFunctionName(n - FUNCTION_ID_EXTENSION_BASE));
        if (!valid || !Internal_MakeMethodForId(&handler.v, n)) {
            RaiseRuntimeError("attempting to call invalid function with script index %d", n);
            return;
        }
        break;
    }
    default:
        if (RValue_Kind(&handler.v) != VALUE_UNDEFINED && !JS_IsCallable(&handler.v)) {
            RaiseRuntimeError("argument needs to be callable");
            return;
        }
        break;
    }
    if (RValue_Kind(&UnhandledExceptionHandler) == VALUE_OBJECT && UnhandledExceptionHandler.obj)
        GC_RemoveFromKeepAlive(UnhandledExceptionHandler.obj);
    if (RValue_Kind(&handler.v) == VALUE_OBJECT && handler.v.obj) GC_AddToKeepAlive(handler.v.obj);
    RValue_Release(&result);
    RValue_Copy(&result, &UnhandledExceptionHandler);
    RValue_Release(&UnhandledExceptionHandler);
    RValue_Copy(&UnhandledExceptionHandler, &handler.v);
}
