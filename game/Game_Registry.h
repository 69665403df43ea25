#pragma once
// How a unit of the game declares its compiled functions, variable names and built-ins. Each
// declaration defines the function under its binding name and adds a row, at program start, to
// a list that Game_RegisterTables turns into the runner's table (sorted by name, so that code
// ids are the same in every build). A row says what the data file needs to bind the function:
//
//   KWL_EVENT(obj_game, Step, 1) { frame.Line(1); ... }          // kwl_Object_obj_game_Step_1
//   KWL_EVENT(obj_game, Other, 12) { ... }                        // user event 2
//   KWL_COLLISION(obj_button, par_weapon) { ... }                 // kwl_Object_obj_button_Collision_par_weapon
//   KWL_ROOM_CREATE(ulm_Antechamber) { ... }                      // kwl_Room_ulm_Antechamber_Create
//   KWL_ROOMCC(ulm_Antechamber, 0, PreCreate) { ... }             // kwl_RoomCC_ulm_Antechamber_0_PreCreate
//   KWL_SCRIPT(map_offset) { ...; return result; }                // kwl_Script_map_offset
//   KWL_SCRIPT_IN(f, kwl_Object_obj_a_Create_0) { ... }        // kwl_Script_f@kwl_Object_obj_a_Create_0
//   KWL_STRUCT_LITERAL(3, kwl_Object_obj_a_Create_0) { ... }    // kwl_Script____struct___3@kwl_Object_...
//   KWL_GLOBAL_SCRIPT(scr_save, Game, 0) { ...; return result; }  // kwl_GlobalScript_scr_save
//
// The body sees `self`, `other` and `frame` (its stack-trace record, already linked under the
// row's name); a script body also sees `result` (preset to undefined), `argc` and `args`.
// Names and their functions are one: the name is built from the row's fields by the same
// pasting that names the function, and it is the function's stack-trace name. A name with "@"
// cannot be a C++ name: its symbol writes each "@" as "_40_".
#include <cstdint>
#include <string>
#include <vector>

#include "Files/Code/Code_Compiled.h"
#include "Files/Runner/Runner_CompiledCode.h"

// Event types and the names they take in binding names.
namespace kwl_event {
constexpr int32_t Create = 0, Destroy = 1, Alarm = 2, Step = 3, Collision = 4, Keyboard = 5, Mouse = 6, Other = 7,
                  Draw = 8, KeyPress = 9, KeyRelease = 10, CleanUp = 12, Gesture = 13, PreCreate = 14;
// "Step" for 3; null for a number that is no event type.
const char* Name(int32_t type);
} // namespace kwl_event

enum class KwlRowKind : uint8_t { Script, GlobalScript, Event, RoomCreate, RoomPreCreate, RoomInstanceCreate };

// Global scripts run group by group in this order, by rank and then by name within a group.
enum class KwlGlobalGroup : uint8_t { InputLibrary, TextLibrary, Game };

struct KwlRow {
    const char* name;   // binding and stack-trace name
    const char* symbol; // the C++ function ("@" written as "_40_")
    KwlRowKind kind;
    CompiledEventFunction event;   // Event and the room kinds
    CompiledScriptFunction script; // Script and GlobalScript
    // Event rows: the object, the event type and subtype; a collision names the other object.
    const char* object;
    int32_t eventType;
    int32_t eventSubtype;
    const char* collisionWith;
    // Room rows: the room and, for placed-instance code, the instance's code number.
    const char* room;
    int32_t instance;
    // Global scripts: the place in the initialisation order.
    KwlGlobalGroup group;
    int32_t rank;
    // A stand-in for a script whose own code is not built yet.
    bool standIn;
};

// --- The tables ---------------------------------------------------------------------------

// Every row, sorted by name: row i is code id i.
const std::vector<KwlRow>& Kwl_FunctionRows();
// The global scripts in the order they run.
std::vector<const KwlRow*> Kwl_GlobalScriptOrder();
// The binding name the row's fields give (what the declaration pasted), for checks.
std::string Kwl_NameFromFields(const KwlRow& row);
// Problems of the tables, one line each (empty when sound): duplicate names, names that are
// not what the fields give, symbols that are not the name with "@" written as "_40_".
std::vector<std::string> Kwl_CheckTables();
// The variable references (user names first, sorted, slots 100000 + k; then the built-in
// names, re-bound by the loader) and the built-in references, sorted; both null-ended.
CompiledVariableRef** Kwl_VariableRefs();
int32_t Kwl_UserVariableCount();
CompiledBuiltinRef** Kwl_BuiltinRefs();

// --- Registration (used by the macros below) -----------------------------------------------

void Kwl_AddRow(const KwlRow& row);
void Kwl_AddVariable(CompiledVariableRef* ref, bool builtin);
void Kwl_AddBuiltin(CompiledBuiltinRef* ref);
struct KwlRowRegistrar {
    explicit KwlRowRegistrar(const KwlRow& row) { Kwl_AddRow(row); }
};
struct KwlVariableRegistrar {
    KwlVariableRegistrar(CompiledVariableRef* ref, bool builtin) { Kwl_AddVariable(ref, builtin); }
};
struct KwlBuiltinRegistrar {
    explicit KwlBuiltinRegistrar(CompiledBuiltinRef* ref) { Kwl_AddBuiltin(ref); }
};

// Reports "<name> is not built yet" through the runner's warning path the first time `*once`
// is false.
void Kwl_ReportNotBuilt(const char* name, bool* once);
// The stand-ins reported so far, in the order they were first called.
const std::vector<std::string>& Kwl_StandInsMet();

#define KWL_ROW_(text, symbol, kind, ev, sc, object, type, subtype, with, room, n, group, rank, standIn)                \
    static const KwlRowRegistrar symbol##_row_(KwlRow{text, #symbol, kind, ev, sc, object, type, subtype, with, room, \
                                                      n, KwlGlobalGroup::group, rank, standIn})

// An event-form function (self, other) named `symbol`, with its row.
#define KWL_EVENT_FUNCTION_(symbol, kind, object, type, subtype, with, room, n)                                     \
    static void symbol##_body_(CInstance* self, CInstance* other, CompiledFrame& frame);                         \
    void symbol(CInstance* self, CInstance* other) {                                                             \
        CompiledFrame frame(#symbol);                                                                            \
        symbol##_body_(self, other, frame);                                                                      \
    }                                                                                                            \
    KWL_ROW_(#symbol, symbol, kind, symbol, nullptr, object, type, subtype, with, room, n, Game, 0, false);      \
    static void symbol##_body_([[maybe_unused]] CInstance* self, [[maybe_unused]] CInstance* other,              \
                               [[maybe_unused]] CompiledFrame& frame)

// A script-form function named `symbol` whose binding name is `text`, with its row.
#define KWL_SCRIPT_FUNCTION_(symbol, text, kind, group, rank, standIn)                                           \
    static RValue& symbol##_body_(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args,    \
                                  CompiledFrame& frame);                                                         \
    RValue& symbol(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {                 \
        CompiledFrame frame(text, result);                                                                       \
        return symbol##_body_(self, other, result, argc, args, frame);                                           \
    }                                                                                                            \
    KWL_ROW_(text, symbol, kind, nullptr, symbol, nullptr, -1, -1, nullptr, nullptr, -1, group, rank, standIn); \
    static RValue& symbol##_body_([[maybe_unused]] CInstance* self, [[maybe_unused]] CInstance* other,           \
                                  RValue& result, [[maybe_unused]] int argc, [[maybe_unused]] RValue** args,     \
                                  [[maybe_unused]] CompiledFrame& frame)

#define KWL_EVENT(object, event, subtype)                                                                        \
    KWL_EVENT_FUNCTION_(kwl_Object_##object##_##event##_##subtype, KwlRowKind::Event, #object, kwl_event::event, \
                        subtype, nullptr, nullptr, -1)
#define KWL_COLLISION(object, with)                                                                              \
    KWL_EVENT_FUNCTION_(kwl_Object_##object##_Collision_##with, KwlRowKind::Event, #object, kwl_event::Collision, \
                        -1, #with, nullptr, -1)
#define KWL_ROOM_CREATE(room)                                                                                    \
    KWL_EVENT_FUNCTION_(kwl_Room_##room##_Create, KwlRowKind::RoomCreate, nullptr, -1, -1, nullptr, #room, -1)
// `which` is PreCreate or Create.
#define KWL_ROOMCC(room, n, which)                                                                               \
    KWL_EVENT_FUNCTION_(kwl_RoomCC_##room##_##n##_##which,                                                       \
                        KWL_ROOMCC_KIND_##which, nullptr, -1, -1, nullptr, #room, n)
#define KWL_ROOMCC_KIND_PreCreate KwlRowKind::RoomPreCreate
#define KWL_ROOMCC_KIND_Create KwlRowKind::RoomInstanceCreate

#define KWL_SCRIPT(name)                                                                                         \
    KWL_SCRIPT_FUNCTION_(kwl_Script_##name, "kwl_Script_" #name, KwlRowKind::Script, Game, 0, false)
// A script whose name holds "@" (methods, nested functions, struct literals).
#define KWL_SCRIPT_AT(symbol, text) KWL_SCRIPT_FUNCTION_(symbol, text, KwlRowKind::Script, Game, 0, false)
// A function declared inside an event or room code: kwl_Script_<name>@<enclosing function>.
#define KWL_SCRIPT_IN(name, enclosing)                                                                           \
    KWL_SCRIPT_AT(kwl_Script_##name##_40_##enclosing, "kwl_Script_" #name "@" #enclosing)
// Struct literal n of an event or room code: kwl_Script____struct___<n>@<enclosing function>.
#define KWL_STRUCT_LITERAL(n, enclosing)                                                                         \
    KWL_SCRIPT_AT(kwl_Script____struct___##n##_40_##enclosing, "kwl_Script____struct___" #n "@" #enclosing)
// A nested function or method of a script file:
// kwl_Script_<name>@anon@<position>@<enclosing function>@<file>.
#define KWL_SCRIPT_ANON(name, position, enclosing, file)                                                         \
    KWL_SCRIPT_AT(kwl_Script_##name##_40_anon_40_##position##_40_##enclosing##_40_##file,                        \
                  "kwl_Script_" #name "@anon@" #position "@" #enclosing "@" #file)
// The top level of a script file; `group` is InputLibrary, TextLibrary or Game, `rank` orders
// the group's files before their names do (0 for most).
#define KWL_GLOBAL_SCRIPT(file, group, rank)                                                                     \
    KWL_SCRIPT_FUNCTION_(kwl_GlobalScript_##file, "kwl_GlobalScript_" #file, KwlRowKind::GlobalScript, group,    \
                         rank, false)
// A script that built code calls before its own code lands: warns once, returns undefined.
#define KWL_SCRIPT_STANDIN(name)                                                                                 \
    KWL_SCRIPT_FUNCTION_(kwl_Script_##name, "kwl_Script_" #name, KwlRowKind::Script, Game, 0, true) {            \
        static bool reported = false;                                                                            \
        Kwl_ReportNotBuilt("kwl_Script_" #name, &reported);                                                      \
        return result;                                                                                           \
    }                                                                                                            \
    static_assert(true)

// Declarations for other units (compiled script functions call one another directly).
#define KWL_DECLARE_SCRIPT(name) RValue& kwl_Script_##name(CInstance*, CInstance*, RValue&, int, RValue**)

// A variable name, declared once in the game: `kwl_var_<name>.slot` is its slot id.
#define KWL_VARIABLE(name)                                                                                       \
    CompiledVariableRef kwl_var_##name{#name, -1};                                                               \
    static const KwlVariableRegistrar kwl_var_##name##_row_(&kwl_var_##name, false)
// A built-in variable's name (x, sprite_index, ...): the loader binds its slot.
#define KWL_BUILTIN_VARIABLE(name)                                                                               \
    CompiledVariableRef kwl_var_##name{#name, -1};                                                               \
    static const KwlVariableRegistrar kwl_var_##name##_row_(&kwl_var_##name, true)
#define KWL_DECLARE_VARIABLE(name) extern CompiledVariableRef kwl_var_##name
// A built-in function called through the dispatcher: `CallBuiltin(kwl_fn_<name>, ...)`.
#define KWL_BUILTIN(name)                                                                                        \
    CompiledBuiltinRef kwl_fn_##name{#name, -1};                                                                 \
    static const KwlBuiltinRegistrar kwl_fn_##name##_row_(&kwl_fn_##name)
#define KWL_DECLARE_BUILTIN(name) extern CompiledBuiltinRef kwl_fn_##name
