// Path and timeline built-ins: each converts its arguments, finds the asset and forwards to one
// operation of the path or timeline.
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_String.h"
#include "Files/Function/Function_Math.h"
#include "Files/Function/Function_Math_Internal.h"
#include "Files/Function/Function_Resource_Asset.h"
#include "Files/Function/Function_Resource_Internal.h"
#include "Files/Path/Path_Main.h"
#include "Files/TimeLine/TimeLine_Main.h"

namespace {

constexpr int32_t kPathTag = 0x1000004;
constexpr int32_t kTimelineTag = 0x1000007;

// The three conversions: strict (range and kind errors), lenient (kind errors only) and quiet.
int32_t PathArg(const RValue* args, int32_t i) {
    return Arg_GetRefIndex(args, i, kPathTag, Path_Count(), nullptr, false, false);
}
int32_t TimelineArg(const RValue* args, int32_t i) {
    return Arg_GetRefIndex(args, i, kTimelineTag, TimeLine_Count(), nullptr, false, false);
}

void SetReal(RValue& result, double value) {
    RValue_Release(&result);
    RValue_InitReal(&result, value);
}

// A path getter: the value of an existing path, `missing` for an empty slot.
template <typename Get>
void PathQuery(RValue& result, int argc, RValue* args, double missing, Get get) {
    PaddedArgs<2> padded;
    args = padded.Get(argc, args);
    CPathAsset* path = Path_GetByIndex(PathArg(args, 0));
    SetReal(result, path ? get(path, args) : missing);
}

// A path editor: does nothing for an empty slot.
template <typename Edit>
void PathEdit(int argc, RValue* args, Edit edit) {
    PaddedArgs<5> padded;
    args = padded.Get(argc, args);
    if (CPathAsset* path = Path_GetByIndex(PathArg(args, 0))) edit(path, args);
}

#define PATH_QUERY(name, missing, expression)                                                                      \
    KW_BUILTIN(F_##name) {                                                                                         \
        (void)self, (void)other;                                                                                   \
        PathQuery(result, argc, args, missing, [](const CPathAsset* p, const RValue* a) -> double {                \
            (void)a;                                                                                               \
            return expression;                                                                                     \
        });                                                                                                        \
    }
#define PATH_EDIT(name, statement)                                                                                 \
    KW_BUILTIN(F_##name) {                                                                                         \
        (void)self, (void)other, (void)result;                                                                     \
        PathEdit(argc, args, [](CPathAsset* p, const RValue* a) {                                                  \
            (void)a;                                                                                               \
            statement;                                                                                             \
        });                                                                                                        \
    }

PATH_QUERY(path_get_length, -1, p->GetLength())
PATH_QUERY(path_get_kind, -1, p->GetKind())
PATH_QUERY(path_get_closed, 0, p->IsClosed() ? 1 : 0)
PATH_QUERY(path_get_precision, -1, p->GetPrecision())
PATH_QUERY(path_get_number, -1, p->GetPointCount())
PATH_QUERY(path_get_point_x, -1, p->GetPoint(Arg_GetInt32(a, 1)).x)
PATH_QUERY(path_get_point_y, -1, p->GetPoint(Arg_GetInt32(a, 1)).y)
PATH_QUERY(path_get_point_speed, -1, p->GetPoint(Arg_GetInt32(a, 1)).speed)
PATH_QUERY(path_get_x, -1, p->GetX(Arg_GetFloat(a, 1)))
PATH_QUERY(path_get_y, -1, p->GetY(Arg_GetFloat(a, 1)))
PATH_QUERY(path_get_speed, -1, p->GetSpeed(Arg_GetFloat(a, 1)))

PATH_EDIT(path_set_kind, p->SetKind(Arg_GetInt32(a, 1)))
PATH_EDIT(path_set_closed, p->SetClosed(Arg_GetBool(a, 1)))
PATH_EDIT(path_set_precision, p->SetPrecision(Arg_GetInt32(a, 1)))
PATH_EDIT(path_add_point, p->AddPoint(Arg_GetFloat(a, 1), Arg_GetFloat(a, 2), Arg_GetFloat(a, 3)))
PATH_EDIT(path_insert_point,
          p->InsertPoint(Arg_GetInt32(a, 1), Arg_GetFloat(a, 2), Arg_GetFloat(a, 3), Arg_GetFloat(a, 4)))
PATH_EDIT(path_change_point,
          p->ChangePoint(Arg_GetInt32(a, 1), Arg_GetFloat(a, 2), Arg_GetFloat(a, 3), Arg_GetFloat(a, 4)))
PATH_EDIT(path_delete_point, p->DeletePoint(Arg_GetInt32(a, 1)))
PATH_EDIT(path_clear_points, p->Clear())
PATH_EDIT(path_reverse, p->Reverse())
PATH_EDIT(path_mirror, p->Mirror())
PATH_EDIT(path_flip, p->Flip())
PATH_EDIT(path_rotate, p->Rotate(Arg_GetFloat(a, 1)))
PATH_EDIT(path_rescale, p->Rescale(Arg_GetFloat(a, 1), Arg_GetFloat(a, 2)))
PATH_EDIT(path_shift, p->Shift(Arg_GetFloat(a, 1), Arg_GetFloat(a, 2)))

#undef PATH_QUERY
#undef PATH_EDIT

KW_BUILTIN(F_path_exists) {
    (void)self, (void)other;
    KW_ARGS(1);
    SetReal(result, Path_Exists(Arg_GetRefIndex(args, 0, kPathTag, Path_Count(), nullptr, true, true)) ? 1 : 0);
}

KW_BUILTIN(F_path_get_name) {
    (void)self, (void)other;
    KW_ARGS(1);
    int32_t index = Arg_GetRefIndex(args, 0, kPathTag, Path_Count(), nullptr, true, false);
    RValue_Release(&result);
    RValue_InitString(&result, Path_GetName(index));
}

KW_BUILTIN(F_path_add) {
    (void)self, (void)other, (void)argc, (void)args;
    RValue_Release(&result);
    AssetRef_Init(&result, ASSET_PATH, Path_Add());
}

KW_BUILTIN(F_path_duplicate) {
    (void)self, (void)other;
    KW_ARGS(1);
    int32_t index = PathArg(args, 0);
    SetReal(result, 0);
    if (!Path_Exists(index)) {
        RaiseRuntimeError("Trying to duplicate non-existing path.");
        return;
    }
    SetReal(result, Path_Duplicate(index));
}

KW_BUILTIN(F_path_delete) {
    (void)self, (void)other;
    KW_ARGS(1);
    int32_t index = PathArg(args, 0);
    SetReal(result, 0);
    if (!Path_Exists(index)) {
        RaiseRuntimeError("Trying to delete non-existing path.");
        return;
    }
    SetReal(result, Path_Delete(index) ? 1 : 0);
}

KW_BUILTIN(F_path_assign) {
    (void)self, (void)other, (void)result;
    KW_ARGS(2);
    int32_t target = PathArg(args, 0);
    int32_t source = PathArg(args, 1);
    if (!Path_Assign(target, source)) RaiseRuntimeError("Error assigning a path.");
}

KW_BUILTIN(F_path_append) {
    (void)self, (void)other, (void)result;
    KW_ARGS(2);
    CPathAsset* path = Path_GetByIndex(PathArg(args, 0));
    if (!path) {
        RaiseRuntimeError("Appending to non-existing path.");
        return;
    }
    const CPathAsset* appended = Path_GetByIndex(PathArg(args, 1));
    if (!appended) {
        RaiseRuntimeError("Appending a non-existing path.");
        return;
    }
    path->Append(appended);
}

// ---- Timelines ----

KW_BUILTIN(F_timeline_exists) {
    (void)self, (void)other;
    KW_ARGS(1);
    SetReal(result,
            TimeLine_Exists(Arg_GetRefIndex(args, 0, kTimelineTag, TimeLine_Count(), nullptr, true, true)) ? 1 : 0);
}

KW_BUILTIN(F_timeline_get_name) {
    (void)self, (void)other;
    KW_ARGS(1);
    int32_t index = Arg_GetRefIndex(args, 0, kTimelineTag, TimeLine_Count(), nullptr, true, false);
    RValue_Release(&result);
    RValue_InitString(&result, TimeLine_GetName(index));
}

KW_BUILTIN(F_timeline_add) {
    (void)self, (void)other, (void)argc, (void)args;
    RValue_Release(&result);
    AssetRef_Init(&result, ASSET_TIMELINE, TimeLine_Add());
}

KW_BUILTIN(F_timeline_delete) {
    (void)self, (void)other;
    KW_ARGS(1);
    int32_t index = TimelineArg(args, 0);
    SetReal(result, 0);
    if (!TimeLine_Exists(index)) {
        RaiseRuntimeError("Trying to delete non-existing timeline.");
        return;
    }
    SetReal(result, TimeLine_Delete(index) ? 1 : 0);
}

KW_BUILTIN(F_timeline_clear) {
    (void)self, (void)other, (void)result;
    KW_ARGS(1);
    if (CTimeLine* timeline = TimeLine_GetByIndex(TimelineArg(args, 0))) timeline->Clear();
}

KW_BUILTIN(F_timeline_size) {
    (void)self, (void)other;
    KW_ARGS(1);
    CTimeLine* timeline = TimeLine_GetByIndex(TimelineArg(args, 0));
    SetReal(result, timeline ? timeline->GetMomentCount() : -1);
}

KW_BUILTIN(F_timeline_max_moment) {
    (void)self, (void)other;
    KW_ARGS(1);
    CTimeLine* timeline = TimeLine_GetByIndex(TimelineArg(args, 0));
    if (!timeline) {
        SetReal(result, -1);
        return;
    }
    int32_t n = timeline->GetMomentCount();
    SetReal(result, n > 0 ? timeline->GetMomentTime(n - 1) : 0);
}

KW_BUILTIN(F_timeline_moment_add_script) {
    (void)self, (void)other, (void)result;
    KW_ARGS(3);
    CTimeLine* timeline = TimeLine_GetByIndex(TimelineArg(args, 0));
    if (!timeline) return;
    int32_t step = Arg_GetInt32(args, 1);
    const bool method = RValue_Kind(&args[2]) == VALUE_OBJECT && args[2].obj && args[2].obj->IsMethod();
    int32_t script = method ? GetMethodScriptIndex(&args[2]) : Arg_GetInt32(args, 2);
    if (timeline->FindMoment(step) >= 0) timeline->SetMomentScript(step, script);
    else timeline->AddMomentScript(step, script);
}

KW_BUILTIN(F_timeline_moment_clear) {
    (void)self, (void)other, (void)result;
    KW_ARGS(2);
    if (CTimeLine* timeline = TimeLine_GetByIndex(TimelineArg(args, 0))) timeline->ClearMoment(Arg_GetInt32(args, 1));
}

const resourcefn::Row kPathRows[] = {
    {"path_exists", F_path_exists, 1},
    {"path_get_name", F_path_get_name, 1},
    {"path_get_length", F_path_get_length, 1},
    {"path_get_kind", F_path_get_kind, 1},
    {"path_get_closed", F_path_get_closed, 1},
    {"path_get_precision", F_path_get_precision, 1},
    {"path_get_number", F_path_get_number, 1},
    {"path_get_point_x", F_path_get_point_x, 2},
    {"path_get_point_y", F_path_get_point_y, 2},
    {"path_get_point_speed", F_path_get_point_speed, 2},
    {"path_get_x", F_path_get_x, 2},
    {"path_get_y", F_path_get_y, 2},
    {"path_get_speed", F_path_get_speed, 2},
    {"path_set_kind", F_path_set_kind, 2},
    {"path_set_closed", F_path_set_closed, 2},
    {"path_set_precision", F_path_set_precision, 2},
    {"path_add", F_path_add, 0},
    {"path_duplicate", F_path_duplicate, 1},
    {"path_assign", F_path_assign, 2},
    {"path_append", F_path_append, 2},
    {"path_delete", F_path_delete, 1},
    {"path_add_point", F_path_add_point, 4},
    {"path_insert_point", F_path_insert_point, 5},
    {"path_change_point", F_path_change_point, 5},
    {"path_delete_point", F_path_delete_point, 2},
    {"path_clear_points", F_path_clear_points, 1},
    {"path_reverse", F_path_reverse, 1},
    {"path_mirror", F_path_mirror, 1},
    {"path_flip", F_path_flip, 1},
    {"path_rotate", F_path_rotate, 2},
    {"path_rescale", F_path_rescale, 3},
    {"path_shift", F_path_shift, 3},
};

const resourcefn::Row kTimelineRows[] = {
    {"timeline_exists", F_timeline_exists, 1},
    {"timeline_get_name", F_timeline_get_name, 1},
    {"timeline_add", F_timeline_add, 0},
    {"timeline_delete", F_timeline_delete, 1},
    {"timeline_moment_clear", F_timeline_moment_clear, 2},
    {"timeline_clear", F_timeline_clear, 1},
    {"timeline_moment_add_script", F_timeline_moment_add_script, 3},
    {"timeline_size", F_timeline_size, 1},
    {"timeline_max_moment", F_timeline_max_moment, 1},
};

} // namespace

namespace resourcefn {
RowList PathRows() { return graphicsfn::Rows(kPathRows); }
RowList TimelineRows() { return graphicsfn::Rows(kTimelineRows); }
} // namespace resourcefn
