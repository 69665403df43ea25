#pragma once
// What compiled game functions stand on: the stack-trace list, argument vectors, asset
// references, the built-in dispatcher and the call of any callable value.
#include <cstdint>

struct RValue;
class CInstance;
struct BuiltinFunctionEntry;

// --- Stack trace -------------------------------------------------------------------------

// One per running compiled function, in its frame; the list runs innermost first.
struct StackTraceRecord {
    StackTraceRecord* previous;
    const char* name; // static text: "kwl_Script_<name>", "kwl_Object_<object>_<Event>_<n>" ...
    int32_t line;     // statement number, updated as the function runs; -1 for a built-in by id
};

extern StackTraceRecord* StackTraceHead;

// Fills the record and links it as the new head.
StackTraceRecord* StackTrace_Push(StackTraceRecord* record, const char* name, int32_t line);
// The head becomes the record's previous.
void StackTrace_Pop(StackTraceRecord* record);

// The form compiled functions use: linked for the scope, unlinked on every exit, an exception
// unwinding through the function included.
class StackTraceScope {
public:
    explicit StackTraceScope(const char* name, int32_t line = 0) { StackTrace_Push(&m_record, name, line); }
    ~StackTraceScope() { StackTrace_Pop(&m_record); }
    StackTraceScope(const StackTraceScope&) = delete;
    StackTraceScope& operator=(const StackTraceScope&) = delete;
    void SetLine(int32_t line) { m_record.line = line; }
    StackTraceRecord& Record() { return m_record; }

private:
    StackTraceRecord m_record;
};

// --- Argument vectors ----------------------------------------------------------------------

// n pointers to values followed by the n values, in one block; pointer i points at value i.
struct ArgVector {
    int32_t count;
    RValue** block;
};

// n = max(count, minimum); values 0 .. count-1 are copies of the sources (reference added),
// the rest undefined.
void ArgVector_Init(ArgVector* vector, int32_t count, int32_t minimum, RValue** sources);
// Releases every value and frees the block.
void ArgVector_Free(ArgVector* vector);

// --- Asset references ----------------------------------------------------------------------

// id = type << 24 | index: type 14 an instance, 15 a particle system instance, others an asset kind.
void RValue_InitAssetRef(RValue* v, int32_t id);

// --- Built-in dispatch ---------------------------------------------------------------------

// The built-in now running (for messages); restored after each call. Null outside built-ins.
extern BuiltinFunctionEntry* CurrentBuiltin;

// Copies the argument values (no references added), presets result to undefined, names the
// row in CurrentBuiltin and calls it. Argument counts are the built-in's own business. An index
// outside the table raises an error instead of calling anything.
void Builtin_CallByIndex(CInstance* self, CInstance* other, RValue* result, int32_t argc, int32_t index, RValue** args);

// A built-in as compiled code names it: the load binding stores the row index found for the
// name, or a negative index when no built-in has that name.
struct BuiltinReference {
    const char* name;
    int32_t index;
};
// Builtin_CallByIndex through a reference; an unbound reference raises an error naming it.
void Builtin_Call(const BuiltinReference& ref, CInstance* self, CInstance* other, RValue* result, int32_t argc,
                  RValue** args);

// Calls the internal string conversion built-in ("@@string@@") directly.
void Builtin_CallString(CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue** args);

// --- Calling values ------------------------------------------------------------------------

// Set by the options chunk: a bound method called through a value gets the caller's self as
// other (on unless the game's options clear it).
extern bool MethodCallOtherIsSelf;

// Calls a callable value: a method, or a number or script reference naming a built-in
// (0 .. count-1), a script (100000 + i) or an extension function (500000 + j).
void Script_CallValue(CInstance* self, CInstance* other, RValue* result, int32_t argc, const RValue* callee,
                      RValue** args);

// --- Checked variable reads ----------------------------------------------------------------

// Reads variable `slot` (element `index`, or none) of the instances that target names (an
// object index or an instance id); reports a failed read. False when it failed.
bool Variable_GetChecked(int32_t target, int32_t slot, int32_t index, RValue* out);

// --- Member access by slot id --------------------------------------------------------------

class VXObjectBase;
// The object's own member of that slot, created when missing.
RValue* CallGetOwnMemberRef(VXObjectBase* object, int32_t slot);
// The member through the prototype chain (created in the object when found nowhere).
RValue* CallGetMemberRef(VXObjectBase* object, int32_t slot);
