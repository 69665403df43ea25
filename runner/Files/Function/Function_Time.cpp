#include "Files/Function/Function_Time.h"

#include <vector>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/GC_Main.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Runner/Runner_ChunkReaders.h"
#include "Files/TimeSource/TimeSource_Class.h"
#include "Files/TimeSource/TimeSource_Main.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int32_t REFTAG_TIME_SOURCE = 0x8000005;
constexpr const char* kTag = "Files/Function/Function_Time";

// A reference of the time-source tag, a plain number, else the argument-type error.
int32_t SourceArg(const RValue* args, int32_t i) {
    return Arg_GetRefIndex(args, i, REFTAG_TIME_SOURCE, 0, nullptr, true, false);
}

void SetSourceRef(RValue& result, int32_t id) {
    RValue_Release(&result);
    result.v64 = Ref_MakePayload(REFTAG_TIME_SOURCE, static_cast<uint32_t>(id));
    result.kind = VALUE_REF;
}

// Getters answer -1 for "none": undefined to scripts.
void SetRealOrUndefined(RValue& result, double value) {
    if (value == -1) RValue_AssignUndefined(&result);
    else RValue_AssignReal(&result, value);
}

void RequireArgCount(bool ok) {
    if (!ok) RaiseRuntimeError("%s() - wrong number of arguments", Builtin_GetName(CurrentBuiltin));
}

// The arguments of create and reconfigure: source, period, units, callback, [args array],
// [reps], [expiry]; any other count raises "<name>: 4-7 arguments are required".
struct Configuration {
    int32_t source;
    double period;
    int32_t units;
    const RValue* callback;
    const RValue* args = nullptr;
    int64_t reps = 1;
    int32_t expiry = TIMESOURCE_EXPIRY_AFTER;
};
bool ReadConfiguration(const char* name, int argc, RValue* args, Configuration* c) {
    if (argc < 4 || argc > 7) {
        RaiseRuntimeError("%s: 4-7 arguments are required", name);
        return false;
    }
    c->source = SourceArg(args, 0);
    c->period = Arg_GetReal(args, 1);
    c->units = Arg_GetInt32(args, 2);
    c->callback = &args[3];
    if (argc > 4) c->args = &args[4];
    if (argc > 5) c->reps = Arg_GetNumber(args, 5);
    if (argc > 6) c->expiry = Arg_GetInt32(args, 6);
    return true;
}

void F_time_source_create(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Configuration c;
    if (!ReadConfiguration("time_source_create", argc, args, &c)) return;
    SetSourceRef(result, -1);
    SetSourceRef(result, TimeSource_Create(c.source, c.period, c.units, c.callback, c.args, c.reps, c.expiry));
}

void F_time_source_destroy(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    RequireArgCount(argc >= 1);
    if (argc < 1) return;
    int32_t id = SourceArg(args, 0);
    if (argc > 1 && Arg_GetBool(args, 1)) TimeSource_DestroyTree(id);
    else TimeSource_Destroy(id);
}

void F_time_source_start(RValue&, CInstance*, CInstance*, int, RValue* args) { TimeSource_Start(SourceArg(args, 0)); }
void F_time_source_stop(RValue&, CInstance*, CInstance*, int, RValue* args) { TimeSource_Stop(SourceArg(args, 0)); }
void F_time_source_pause(RValue&, CInstance*, CInstance*, int, RValue* args) { TimeSource_Pause(SourceArg(args, 0)); }
void F_time_source_resume(RValue&, CInstance*, CInstance*, int, RValue* args) {
    TimeSource_Resume(SourceArg(args, 0));
}
void F_time_source_reset(RValue&, CInstance*, CInstance*, int, RValue* args) { TimeSource_Reset(SourceArg(args, 0)); }

void F_time_source_reconfigure(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    Configuration c;
    if (!ReadConfiguration("time_source_reconfigure", argc, args, &c)) return;
    TimeSource_Reconfigure(c.source, c.period, c.units, c.callback, c.args, c.reps, c.expiry);
}

void F_time_source_get_period(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetRealOrUndefined(result, TimeSource_GetPeriod(SourceArg(args, 0)));
}
void F_time_source_get_reps_completed(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetRealOrUndefined(result, static_cast<double>(TimeSource_GetRepsCompleted(SourceArg(args, 0))));
}
void F_time_source_get_reps_remaining(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetRealOrUndefined(result, static_cast<double>(TimeSource_GetRepsRemaining(SourceArg(args, 0))));
}
void F_time_source_get_units(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetRealOrUndefined(result, TimeSource_GetUnits(SourceArg(args, 0)));
}
void F_time_source_get_time_remaining(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetRealOrUndefined(result, TimeSource_GetTimeRemaining(SourceArg(args, 0)));
}
void F_time_source_get_state(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetRealOrUndefined(result, TimeSource_GetState(SourceArg(args, 0)));
}
void F_time_source_get_parent(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetRealOrUndefined(result, TimeSource_GetParent(SourceArg(args, 0)));
}

void F_time_source_get_children(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const std::vector<CTimeSource*>* children = TimeSource_GetChildren(SourceArg(args, 0));
    if (!children) return;
    RValueArray* record = RValue_MakeNewArray(&result);
    if (!record) return;
    record->ownerToken = CowOwnerToken;
    GC_WriteBarrier(GC_CurrentContainer(), record->owner);
    auto count = static_cast<int32_t>(children->size());
    if (count == 0) return;
    record->items = static_cast<RValue*>(MemoryManager_Alloc(sizeof(RValue) * count, kTag, __LINE__, true));
    record->length = record->capacity = count;
    for (int32_t i = 0; i < count; ++i) RValue_InitReal(&record->items[i], (*children)[static_cast<size_t>(i)]->id);
}

void F_time_source_exists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // Quiet: a value of another type names no source.
    auto id = static_cast<int32_t>(Arg_GetRefOrIndex(args, 0, REFTAG_TIME_SOURCE, true));
    RValue_AssignBool(&result, TimeSource_Exists(id));
}

void F_time_seconds_to_bpm(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    RValue_AssignReal(&result, Time_SecondsToBpm(Arg_GetReal(args, 0)));
}
void F_time_bpm_to_seconds(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    RValue_AssignReal(&result, Time_BpmToSeconds(Arg_GetReal(args, 0)));
}

void F_call_later(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // The first three arguments are not optional: reading them would go past the array.
    RequireArgCount(argc >= 3);
    if (argc < 3) return;
    double period = Arg_GetReal(args, 0);
    int32_t units = Arg_GetInt32(args, 1);
    bool loop = argc > 3 && Arg_GetBool(args, 3);
    SetSourceRef(result, -1);
    SetSourceRef(result, TimeSource_CallLater(period, units, &args[2], loop));
}

void F_call_cancel(RValue&, CInstance*, CInstance*, int, RValue* args) {
    TimeSource_CancelCallLater(SourceArg(args, 0));
}

} // namespace

void TimeSource_RegisterFunctions() {
    Function_Add("time_source_create", F_time_source_create, -1, false);
    Function_Add("time_source_destroy", F_time_source_destroy, -1, false);
    Function_Add("time_source_start", F_time_source_start, 1, false);
    Function_Add("time_source_stop", F_time_source_stop, 1, false);
    Function_Add("time_source_pause", F_time_source_pause, 1, false);
    Function_Add("time_source_resume", F_time_source_resume, 1, false);
    Function_Add("time_source_reset", F_time_source_reset, 1, false);
    Function_Add("time_source_reconfigure", F_time_source_reconfigure, -1, false);
    Function_Add("time_source_get_period", F_time_source_get_period, 1, false);
    Function_Add("time_source_get_reps_completed", F_time_source_get_reps_completed, 1, false);
    Function_Add("time_source_get_reps_remaining", F_time_source_get_reps_remaining, 1, false);
    Function_Add("time_source_get_units", F_time_source_get_units, 1, false);
    Function_Add("time_source_get_time_remaining", F_time_source_get_time_remaining, 1, false);
    Function_Add("time_source_get_state", F_time_source_get_state, 1, false);
    Function_Add("time_source_get_parent", F_time_source_get_parent, 1, false);
    Function_Add("time_source_get_children", F_time_source_get_children, 1, false);
    Function_Add("time_source_exists", F_time_source_exists, 1, false);
    Function_Add("time_seconds_to_bpm", F_time_seconds_to_bpm, 1, false);
    Function_Add("time_bpm_to_seconds", F_time_bpm_to_seconds, 1, false);
    Function_Add("call_later", F_call_later, -1, false);
    Function_Add("call_cancel", F_call_cancel, 1, false);
}

void InitFunctions_Time() {
    // A pre-scan that runs again in the same process finds the names registered already.
    int32_t id = -1;
    if (Function_Find("time_source_create", &id) && id >= 0 && id < g_BuiltinFunctionCount) return;
    TimeSource_RegisterFunctions();
}
