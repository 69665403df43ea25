// The runner's entry with a small compiled "game" registered by name: global initialisation
// scripts that raise errors, throw values, install an unhandled-exception handler or end the
// game. The data file's GLOB chunk picks which of them run.
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Method.h"
#include "Files/Code/Code_String.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Runner/Runner_CompiledCode.h"
#include "Win32/Kilnworks.h"

#include <initializer_list>

namespace {

RValue& kwl_GlobalScript_plain(CInstance*, CInstance*, RValue& result, int, RValue**) {
    StackTraceScope trace("kwl_GlobalScript_plain", 3);
    RaiseRuntimeError("the game broke");
    return result;
}

RValue& kwl_Script_handler(CInstance*, CInstance*, RValue& result, int argc, RValue** args) {
    StackTraceScope trace("kwl_Script_handler", 1);
    const char* message = "<none>";
    if (argc > 0 && RValue_Kind(args[0]) == VALUE_OBJECT && args[0]->obj) {
        RValue* member = VXObjectBase_FindNamedMember(args[0]->obj, "message");
        if (member) message = RValue_StringOrEmpty(member);
    } else if (argc > 0) {
        message = RValue_StringOrEmpty(args[0]);
    }
    g_OutputConsole.Output("handler got: %s\n", message);
    RValue_AssignReal(&result, 7);
    return result;
}

void InstallHandler(CInstance* self) {
    RValue method;
    method.flags = 0;
    RValue_InitUndefined(&method);
    RValue_SetMethod(&method, kwl_Script_handler, reinterpret_cast<VXObjectBase*>(self));
    int32_t id = -1;
    Function_Find("exception_unhandled_handler", &id);
    RValue previous;
    previous.flags = 0;
    RValue_InitUndefined(&previous);
    RValue* args[1] = {&method};
    Builtin_CallByIndex(self, self, &previous, 1, id, args);
    RValue_Release(&previous);
}

RValue& kwl_GlobalScript_handled(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    StackTraceScope trace("kwl_GlobalScript_handled", 2);
    InstallHandler(self);
    RaiseRuntimeError("handled failure");
    return result;
}

RValue& kwl_GlobalScript_throwstring(CInstance*, CInstance*, RValue&, int, RValue**) {
    StackTraceScope trace("kwl_GlobalScript_throwstring", 5);
    RValue thrown;
    thrown.flags = 0;
    RValue_InitUndefined(&thrown);
    RValue_SetString(&thrown, "thrown text");
    VXKWLException exception(&thrown);
    RValue_Release(&thrown);
    throw exception;
}

RValue& kwl_GlobalScript_handledthrow(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    StackTraceScope trace("kwl_GlobalScript_handledthrow", 2);
    InstallHandler(self);
    return kwl_GlobalScript_throwstring(self, self, result, 0, nullptr);
}

// game_end(5), and game_end() with no code.
void CallGameEnd(CInstance* self, int argc, double exitCode = 5) {
    int32_t id = -1;
    Function_Find("game_end", &id);
    RValue code, result;
    code.flags = result.flags = 0;
    RValue_InitReal(&code, exitCode);
    RValue_InitUndefined(&result);
    RValue* args[1] = {&code};
    Builtin_CallByIndex(self, self, &result, argc, id, args);
    RValue_Release(&result);
}

RValue& kwl_GlobalScript_gameend(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    StackTraceScope trace("kwl_GlobalScript_gameend", 1);
    CallGameEnd(self, 1);
    return result;
}

// An object's Create event: game_end(3).
void kwl_Object_obj_quit_Create_0(CInstance* self, CInstance*) { CallGameEnd(self, 1, 3); }

RValue& kwl_GlobalScript_gameendzero(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    StackTraceScope trace("kwl_GlobalScript_gameendzero", 1);
    CallGameEnd(self, 0);
    return result;
}

// A built-in call by name as compiled code makes it; the result is left in `out`.
void CallBuiltin(CInstance* self, const char* name, RValue& out, std::initializer_list<RValue> args) {
    int32_t id = -1;
    Function_Find(name, &id);
    RValue values[4];
    RValue* pointers[4];
    int32_t n = 0;
    for (const RValue& a : args) {
        values[n] = a;
        pointers[n] = &values[n];
        ++n;
    }
    RValue_Release(&out);
    RValue_InitUndefined(&out);
    Builtin_CallByIndex(self, self, &out, n, id, pointers);
}

RValue Text(const char* text) {
    RValue v;
    v.flags = 0;
    RValue_InitConstString(&v, text);
    return v;
}

RValue Number(double d) {
    RValue v;
    v.flags = 0;
    RValue_InitReal(&v, d);
    return v;
}

// Writes text, binary, INI and JSON files through the built-ins and ends the game with a text
// file, a binary file and an INI object still open.
RValue& kwl_GlobalScript_files(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    StackTraceScope trace("kwl_GlobalScript_files", 1);
    RValue h, out, map, json;
    h.flags = out.flags = map.flags = json.flags = 0;
    RValue_InitUndefined(&h);
    RValue_InitUndefined(&out);
    RValue_InitUndefined(&map);
    RValue_InitUndefined(&json);

    CallBuiltin(self, "file_text_open_write", h, {Text("closed.txt")});
    CallBuiltin(self, "file_text_write_string", out, {h, Text("x\ny")});
    CallBuiltin(self, "file_text_close", out, {h});
    CallBuiltin(self, "file_copy", out, {Text("closed.txt"), Text("copies/copy.txt")});
    CallBuiltin(self, "directory_create", out, {Text("made/deeper")});

    CallBuiltin(self, "ds_map_create", map, {});
    CallBuiltin(self, "ds_map_add", out, {map, Text("k"), Text("v/w")});
    CallBuiltin(self, "json_encode", json, {map});
    CallBuiltin(self, "file_text_open_write", h, {Text("map.json")});
    CallBuiltin(self, "file_text_write_string", out, {h, json});
    CallBuiltin(self, "file_text_close", out, {h});

    CallBuiltin(self, "ini_open", out, {Text("settings.ini")});
    CallBuiltin(self, "ini_write_string", out, {Text("S"), Text("k"), Text("v")});
    CallBuiltin(self, "ini_write_real", out, {Text("S"), Text("n"), Number(1.5)});
    CallBuiltin(self, "ini_close", out, {});

    CallBuiltin(self, "file_text_open_write", h, {Text("notes/open.txt")});
    CallBuiltin(self, "file_text_write_string", out, {h, Text("line1")});
    CallBuiltin(self, "file_text_writeln", out, {h});
    CallBuiltin(self, "file_text_write_real", out, {h, Number(2.5)});
    CallBuiltin(self, "file_bin_open", h, {Text("data.bin"), Number(1)});
    for (double byte : {1.0, 2.0, 255.0}) CallBuiltin(self, "file_bin_write_byte", out, {h, Number(byte)});
    CallBuiltin(self, "ini_open", out, {Text("unsaved.ini")});
    CallBuiltin(self, "ini_write_string", out, {Text("A"), Text("b"), Text("c")});

    RValue_Release(&h);
    RValue_Release(&out);
    RValue_Release(&map);
    RValue_Release(&json);
    CallGameEnd(self, 0);
    return result;
}

CompiledFunctionEntry g_Functions[] = {
    {"kwl_GlobalScript_plain", {.script = kwl_GlobalScript_plain}, nullptr},
    {"kwl_GlobalScript_handled", {.script = kwl_GlobalScript_handled}, nullptr},
    {"kwl_Script_handler", {.script = kwl_Script_handler}, nullptr},
    {"kwl_GlobalScript_throwstring", {.script = kwl_GlobalScript_throwstring}, nullptr},
    {"kwl_GlobalScript_handledthrow", {.script = kwl_GlobalScript_handledthrow}, nullptr},
    {"kwl_GlobalScript_gameend", {.script = kwl_GlobalScript_gameend}, nullptr},
    {"kwl_GlobalScript_gameendzero", {.script = kwl_GlobalScript_gameendzero}, nullptr},
    {"kwl_GlobalScript_files", {.script = kwl_GlobalScript_files}, nullptr},
    {"kwl_Object_obj_quit_Create_0", {.event = kwl_Object_obj_quit_Create_0}, nullptr},
};

} // namespace

int main(int argc, char** argv) {
    Code_RegisterCompiledFunctions(g_Functions, sizeof g_Functions / sizeof g_Functions[0]);
    return Runner_Main(argc, argv);
}
