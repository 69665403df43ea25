// The "Misc.." group: its registration, performing events, extension queries, external calls,
// the collector controls and the game speed.
#include "Files/Function/Function_Misc.h"

#include <string>
#include <vector>

#include "Files/Base/GC_Main.h"
#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/Instance_Class.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_String.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Extension/Extension_Native.h"
#include "Files/Function/Function_Gif.h"
#include "Files/Function/Function_Misc_Internal.h"
#include "Files/Graphics_API/DirectX11/Graphics_DisplayM.h"
#include "Files/IO/LoadSaveFOpen_Async.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Runner/Runner_ChunkReaders.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Files/UI/UI_Main.h"
#include "Win32/Win32_Window.h"
#include "host/window/Clipboard.h"
#include "host/window/Window.h"

bool ExternalCallsDisabled = false;

namespace {

// ---- Events ---------------------------------------------------------------------------------

KW_BUILTIN(F_event_perform) {
    KW_ARGS(2);
    int32_t type = Arg_GetInt32(args, 0);
    int32_t number = Arg_GetInt32(args, 1);
    // The dispatcher hands an escaping script error to the last-chance handler.
    RValue_AssignBool(&result, PerformInstanceEvent(self, other, type, number));
}

KW_BUILTIN(F_event_perform_object) {
    KW_ARGS(3);
    int32_t object = Arg_GetInt32(args, 0);
    int32_t type = Arg_GetInt32(args, 1);
    int32_t number = Arg_GetInt32(args, 2);
    RValue_AssignBool(&result, PerformEvent(self, other, object, type, number, false));
}

KW_BUILTIN(F_event_perform_async) {
    (void)result, (void)self, (void)other;
    KW_ARGS(2);
    int32_t event = Arg_GetInt32(args, 0);
    int32_t map = Arg_GetInt32(args, 1);
    CreateAsyncEventRequest(map, event);
}

KW_BUILTIN(F_event_user) {
    (void)result;
    KW_ARGS(1);
    Fast_event_user(self, other, Arg_GetInt32(args, 0));
}

KW_BUILTIN(F_event_inherited) {
    (void)result, (void)argc, (void)args;
    Fast_event_inherited(self, other);
}

// ---- Extensions and external calls --------------------------------------------------------

// Each extension query takes exactly its registered number of arguments; with errors
// suppressed a wrong count leaves the result as it was.
void PackageQuery(RValue& result, int argc, RValue* args, int expected, const char* message,
                  void (*fill)(int32_t index, RValue* result)) {
    if (argc != expected) {
        RaiseRuntimeErrorText(message);
        return;
    }
    fill(Extension_Find(Arg_GetString(args, 0)), &result);
}

void ExistsAsReal(int32_t index, RValue* result) { RValue_AssignReal(result, index >= 0 ? 1 : 0); }

#define KW_EXTENSION_QUERY(name, fill)                                                                      \
    KW_BUILTIN(F_##name) {                                                                                  \
        (void)self, (void)other;                                                                            \
        PackageQuery(result, argc, args, 1, #name "() - requires one argument to be passed in", fill);      \
    }
KW_EXTENSION_QUERY(extension_exists, ExistsAsReal)
KW_EXTENSION_QUERY(extension_get_version, Extension_GetVersion)
KW_EXTENSION_QUERY(extension_get_options, Extension_GetOptions)
KW_EXTENSION_QUERY(extension_get_option_count, Extension_GetOptionCount)
KW_EXTENSION_QUERY(extension_get_option_names, Extension_GetOptionNames)
#undef KW_EXTENSION_QUERY

KW_BUILTIN(F_extension_get_option_value) {
    (void)self, (void)other;
    if (argc != 2) {
        RaiseRuntimeError("extension_get_option_value() - requires two arguments to be passed in");
        return;
    }
    Extension_GetOptionValue(Extension_Find(Arg_GetString(args, 0)), Arg_GetString(args, 1), &result);
}

}  // namespace

void RefuseInWallpaper(const char* name) {
    if (g_Wallpaper) RaiseRuntimeError("Error :: %s invalid in a Live Wallpaper\n", name);
}

namespace {

KW_BUILTIN(F_external_define) {
    (void)self, (void)other;
    RValue_AssignReal(&result, -1);
    RefuseInWallpaper("external_define");
    const int32_t count = argc >= 5 ? Arg_GetInt32(args, 4) : -1;
    if (argc < 5 || static_cast<int64_t>(count) + 5 != argc) {
        RaiseRuntimeError("Wrong number of arguments to external_define()");
        return;
    }
    if (count > 16) {
        RaiseRuntimeError("DLL functions can have at most 16 arguments");
        return;
    }
    std::vector<int32_t> types(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        int32_t type = Arg_GetInt32(args, 5 + i);
        if (count > 4 && type != 0) {
            RaiseRuntimeError("DLL functions with more than 4 arguments cannot have string arguments");
            return;
        }
        types[static_cast<size_t>(i)] = type == 1 ? 1 : 0;
    }
    const char* library = Arg_GetString(args, 0);
    const char* name = Arg_GetString(args, 1);
    int32_t callType = Arg_GetInt32(args, 2);
    bool resultIsString = Arg_GetInt32(args, 3) == 1;
    int32_t id = ExternalDefine(library, name, callType, count, types.data(), resultIsString);
    if (id == -1) {
        RaiseRuntimeError("Error defining an external function.");
        return;
    }
    RValue_AssignReal(&result, id);
}

KW_BUILTIN(F_external_call) {
    RefuseInWallpaper("external_call");
    KW_ARGS(1);
    int32_t id = Arg_GetInt32(args, 0);
    if (id < 0) {
        RValue_AssignReal(&result, -1);
        return;
    }
    Extension_CallNative(self, other, id, argc > 0 ? argc - 1 : 0, args + 1, &result);
}

KW_BUILTIN(F_external_free) {
    (void)result, (void)self, (void)other;
    RefuseInWallpaper("external_free");
    KW_ARGS(1);
    ExternalFree(Arg_GetString(args, 0));
}

KW_BUILTIN(F_window_post_message) { (void)result, (void)self, (void)other, (void)argc, (void)args; }

// ---- Collector ------------------------------------------------------------------------------

KW_BUILTIN(F_gc_collect) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
    GC_RequestCollection();
}

KW_BUILTIN(F_gc_enable) {
    (void)result, (void)self, (void)other;
    KW_ARGS(1);
    GC_UserEnable = Arg_GetBool(args, 0);
}

KW_BUILTIN(F_gc_is_enabled) {
    (void)self, (void)other, (void)argc, (void)args;
    RValue_AssignReal(&result, GC_UserEnable ? 1 : 0);
}

KW_BUILTIN(F_gc_target_frame_time) {
    (void)result, (void)self, (void)other;
    KW_ARGS(1);
    GC_TimeBudget = Arg_GetNumber(args, 0);
}

KW_BUILTIN(F_gc_get_target_frame_time) {
    (void)self, (void)other, (void)argc, (void)args;
    RValue_AssignInt64(&result, GC_TimeBudget);
}

KW_BUILTIN(F_gc_get_stats) {
    (void)self, (void)other, (void)argc, (void)args;
    constexpr int32_t kGenerations = 5;
    double perGeneration[kGenerations];
    for (int32_t g = 0; g < kGenerations; ++g) perGeneration[g] = GC_CountObjectsInGeneration(g);
    GCStats stats;
    GC_GetStats(&stats);
    RValue_NewStruct(&result);
    InitStructObject(&result);
    VXObjectBase* out = result.obj;
    GCContainerScope scope(out);
    out->AddNamedReal("objects_touched", static_cast<double>(stats.objectsTouched), MEMBER_ATTRIBUTES_DATA);
    out->AddNamedReal("objects_collected", static_cast<double>(stats.objectsCollected), MEMBER_ATTRIBUTES_DATA);
    out->AddNamedReal("traversal_time", static_cast<double>(stats.traversalTime), MEMBER_ATTRIBUTES_DATA);
    out->AddNamedReal("collection_time", static_cast<double>(stats.collectionTime), MEMBER_ATTRIBUTES_DATA);
    out->AddNamedReal("gc_frame", static_cast<double>(stats.gcFrame), MEMBER_ATTRIBUTES_DATA);
    out->AddNamedReal("generation_collected", static_cast<double>(stats.generationCollected), MEMBER_ATTRIBUTES_DATA);
    out->AddNamedReal("num_generations", kGenerations, MEMBER_ATTRIBUTES_DATA);
    ScopedValue counts;
    RValue_MakeNewArray(&counts.v);
    for (int32_t g = kGenerations - 1; g >= 0; --g) {
        RValue count;
        count.flags = 0;
        RValue_InitReal(&count, perGeneration[g]);
        RValueArray_GrowForIndex(&counts.v, &count, nullptr, g);
    }
    out->AddNamedValue("num_objects_in_generation", &counts.v, MEMBER_ATTRIBUTES_DATA);
}

// ---- Game speed -----------------------------------------------------------------------------

KW_BUILTIN(F_game_set_speed) {
    (void)result, (void)self, (void)other;
    KW_ARGS(2);
    double value = Arg_GetReal(args, 0);
    int32_t type = Arg_GetInt32(args, 1);
    if (value < 0) {
        RaiseRuntimeError("game_set_speed() - game time can't run backwards");
        return;
    }
    if (value == 0) GameSpeed_SetFPS(0);
    else if (type == 0) GameSpeed_SetFPS(value);
    else if (type == 1) GameSpeed_SetFPS(1000000.0 / value);
}

KW_BUILTIN(F_game_get_speed) {
    (void)self, (void)other;
    KW_ARGS(1);
    int32_t type = Arg_GetInt32(args, 0);
    double fps = GameSpeed_GetFPS();
    RValue_AssignReal(&result, type == 0 ? fps : 1000000.0 / fps);
}

// ---- The window, its device and the clipboard -------------------------------------------------

void SetPointer(RValue& result, void* pointer) {
    RValue_Release(&result);
    result.ptr = pointer;
    result.flags = 0;
    result.kind = VALUE_PTR;
}

KW_BUILTIN(F_window_handle) {
    (void)self, (void)other, (void)argc, (void)args;
    SetPointer(result, g_MainWindow ? reinterpret_cast<void*>(uintptr_t(g_MainWindow->Handle())) : nullptr);
}

KW_BUILTIN(F_window_device) {
    (void)self, (void)other, (void)argc, (void)args;
    SetPointer(result, GR_D3D_Device);
}

KW_BUILTIN(F_clipboard_has_text) {
    (void)self, (void)other, (void)argc, (void)args;
    RValue_AssignBool(&result, host::window::HasClipboardText());
}

KW_BUILTIN(F_clipboard_get_text) {
    (void)self, (void)other, (void)argc, (void)args;
    RValue_SetString(&result, host::window::GetClipboardText().c_str());
}

KW_BUILTIN(F_clipboard_set_text) {
    (void)self, (void)other;
    KW_ARGS(1);
    // A string value without text leaves the clipboard as it is.
    if (RValue_Kind(&args[0]) == VALUE_STRING && (!args[0].str || !args[0].str->text)) {
        RValue_AssignReal(&result, 0.0);
        return;
    }
    host::window::SetClipboardText(Arg_GetString(args, 0));
}

// The compiled functions running now, innermost first: "name:statement" (statement + 1), or
// the bare name for a record without a statement; the array always ends with one real 0.
KW_BUILTIN(F_debug_get_callstack) {
    (void)self, (void)other;
    const int32_t depth = argc > 0 ? Arg_GetInt32(args, 0) : 100;
    int32_t count = 0;
    for (StackTraceRecord* r = StackTraceHead; r; r = r->previous) ++count;
    RValue_Release(&result);
    result.flags = 0;
    RValue_MakeNewArray(&result);
    if (depth < 0) return;
    const int32_t n = count < depth ? count : depth;
    StackTraceRecord* record = StackTraceHead;
    for (int32_t i = 0; i < n; ++i, record = record->previous) {
        std::string text = record->name ? record->name : "";
        if (record->line >= 0) {
            text += ':';
            text += std::to_string(record->line + 1);
        }
        RValue value;
        value.flags = 0;
        RValue_InitString(&value, text.c_str());
        RValue* element = RValue_ArrayElementForWrite(&result, i);
        RValue_Assign(element, &value);
        RValue_Release(&value);
    }
    RValue zero;
    zero.flags = 0;
    RValue_InitReal(&zero, 0.0);
    RValue_Assign(RValue_ArrayElementForWrite(&result, n), &zero);
}

struct Row {
    const char* name;
    BuiltinFunction function;
    int32_t count;
};

// The order fixes each name's built-in index; the date rows go where kDatesGoHere stands.
constexpr const char* kDatesGoHere = "@@dates@@";
const Row kBeforeExternal[] = {
    {"event_inherited", F_event_inherited, 0},
    {"event_perform", F_event_perform, 2},
    {"event_perform_async", F_event_perform_async, 2},
    {"event_user", F_event_user, 1},
    {"event_perform_object", F_event_perform_object, 3},
};
const Row kExternal[] = {
    {"external_define", F_external_define, -1},
    {"external_call", F_external_call, -1},
    {"external_free", F_external_free, 1},
};
const Row kAfterExternal[] = {
    {"window_handle", F_window_handle, 0},
    {"window_device", F_window_device, 0},
    {"window_post_message", F_window_post_message, 1},
    {"show_debug_message", miscfn::F_show_debug_message, -1},
    {"show_debug_message_ext", miscfn::F_show_debug_message_ext, 2},
    {"show_debug_overlay", miscfn::F_show_debug_overlay, -1},
    {"is_debug_overlay_open", miscfn::F_is_debug_overlay_open, 0},
    {"show_debug_log", miscfn::F_show_debug_log, 1},
    {"debug_event", miscfn::F_debug_event, -1},
    {"debug_get_callstack", F_debug_get_callstack, -1},
    {"gif_add_surface", F_gif_add_surface, 3},
    {"gif_save", F_gif_save, 2},
    {"gif_save_buffer", F_gif_save_buffer, 1},
    {"gif_open", F_gif_open, -1},
    {"alarm_set", miscfn::F_alarm_set, 2},
    {"alarm_get", miscfn::F_alarm_get, 1},
    {"variable_global_exists", miscfn::F_variable_global_exists, 1},
    {"variable_global_get", miscfn::F_variable_global_get, 1},
    {"variable_global_set", miscfn::F_variable_global_set, 2},
    {"variable_instance_exists", miscfn::F_struct_exists, 2},
    {"variable_instance_get", miscfn::F_struct_get, 2},
    {"variable_instance_set", miscfn::F_struct_set, 3},
    {"variable_instance_get_names", miscfn::F_struct_get_names, 1},
    {"variable_instance_names_count", miscfn::F_struct_names_count, 1},
    {"variable_struct_exists", miscfn::F_struct_exists, 2},
    {"variable_struct_get", miscfn::F_struct_get, 2},
    {"variable_struct_set", miscfn::F_struct_set, 3},
    {"variable_struct_set_pre", miscfn::F_variable_struct_set_pre, 3},
    {"variable_struct_set_post", miscfn::F_variable_struct_set_post, 3},
    {"variable_struct_get_names", miscfn::F_struct_get_names, 1},
    {"variable_struct_names_count", miscfn::F_struct_names_count, 1},
    {"variable_struct_remove", miscfn::F_struct_remove, 2},
    {"variable_clone", miscfn::F_variable_clone, -1},
    {"variable_get_hash", miscfn::F_variable_get_hash, 1},
    {"struct_exists", miscfn::F_struct_exists, 2},
    {"struct_exists_from_hash", miscfn::F_struct_exists_from_hash, 2},
    {"struct_get", miscfn::F_struct_get, 2},
    {"struct_get_from_hash", miscfn::F_struct_get_from_hash, 2},
    {"struct_set", miscfn::F_struct_set, 3},
    {"struct_set_from_hash", miscfn::F_struct_set_from_hash, 3},
    {"struct_get_names", miscfn::F_struct_get_names, 1},
    {"struct_names_count", miscfn::F_struct_names_count, 1},
    {"struct_remove", miscfn::F_struct_remove, 2},
    {"struct_remove_from_hash", miscfn::F_struct_remove_from_hash, 2},
    {"struct_foreach", miscfn::F_struct_foreach, 2},
    {"static_get", miscfn::F_static_get, 1},
    {"static_set", miscfn::F_static_set, 2},
    {"gc_collect", F_gc_collect, 0},
    {"gc_enable", F_gc_enable, 1},
    {"gc_is_enabled", F_gc_is_enabled, 0},
    {"gc_get_stats", F_gc_get_stats, 0},
    {"gc_target_frame_time", F_gc_target_frame_time, 1},
    {"gc_get_target_frame_time", F_gc_get_target_frame_time, 1},
    {"clipboard_has_text", F_clipboard_has_text, 0},
    {"clipboard_set_text", F_clipboard_set_text, 1},
    {"clipboard_get_text", F_clipboard_get_text, 0},
    {kDatesGoHere, nullptr, 0},
    {"game_set_speed", F_game_set_speed, 2},
    {"game_get_speed", F_game_get_speed, 2},
    {"extension_exists", F_extension_exists, 1},
    {"extension_get_version", F_extension_get_version, 1},
    {"extension_get_options", F_extension_get_options, 1},
    {"extension_get_option_count", F_extension_get_option_count, 1},
    {"extension_get_option_names", F_extension_get_option_names, 1},
    {"extension_get_option_value", F_extension_get_option_value, 2},
};

}  // namespace

void Fast_event_inherited(CInstance* self, CInstance* other) {
    if (!Object_Exists(g_EventObject)) {
        RaiseRuntimeError("Attempt to dispatch event on non-instance object");
        return;
    }
    CObjectDef* object = Object_FindByIndex(g_EventObject);
    PerformEvent(self, other, object->parentIndex, g_EventType, g_EventNumber, false);
}

bool Fast_event_user(CInstance* self, CInstance* other, int32_t n) {
    return PerformInstanceEvent(self, other, 7, 10 + n);
}

void GetExtensionOptionValue(const char* extension, const char* option, RValue* result) {
    RValue names[2];
    for (RValue& v : names) {
        v.flags = 0;
        RValue_InitUndefined(&v);
    }
    RValue_SetString(&names[0], extension ? extension : "");
    RValue_SetString(&names[1], option ? option : "");
    const char* extensionName = Arg_GetString(names, 0);
    const char* optionName = Arg_GetString(names, 1);
    // A fresh value, as native callers hand in: nothing it held is released.
    result->flags = 0;
    RValue_InitUndefined(result);
    Extension_GetOptionValue(Extension_Find(extensionName), optionName, result);
    RValue_Release(&names[0]);
    RValue_Release(&names[1]);
}

void Misc_RegisterBuiltins() {
    FlexPanel_RegisterFunctions();
    for (const Row& r : kBeforeExternal) Function_Add(r.name, r.function, r.count, false);
    if (!ExternalCallsDisabled)
        for (const Row& r : kExternal) Function_Add(r.name, r.function, r.count, true);
    for (const Row& r : kAfterExternal) {
        if (r.name != kDatesGoHere) {
            Function_Add(r.name, r.function, r.count, false);
            continue;
        }
        int32_t count = 0;
        const miscfn::NamedBuiltin* dates = miscfn::DateBuiltins(&count);
        for (int32_t i = 0; i < count; ++i) Function_Add(dates[i].name, dates[i].function, dates[i].count, false);
    }
}

void InitFunctions_Misc() {
    // A pre-scan that runs again in the same process finds the names registered already.
    int32_t id = -1;
    if (Function_Find("event_inherited", &id) && id >= 0 && id < g_BuiltinFunctionCount) return;
    Misc_RegisterBuiltins();
}
