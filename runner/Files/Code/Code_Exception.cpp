#include "Files/Code/Code_Error.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/GC_Main.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_String.h"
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

// The struct printer of the object model; this stand-in prints the value as the value printer does.
__attribute__((weak)) void Struct_ToString(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    RValue v;
    v.flags = 0;
    RValue_InitObject(&v, reinterpret_cast<VXObjectBase*>(self));
    char* text = RValue_PrintToNewText(&v);
    RValue_SetString(&result, text ? text : "");
    MemoryManager_Free(text);
}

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
