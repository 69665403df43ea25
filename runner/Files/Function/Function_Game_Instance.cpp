// The instance life-cycle built-ins: argument checks, messages and results over the command
// layer's workers.
#include "Files/Base/Instance_Class.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Function/Function_Game.h"
#include "Files/Function/Function_Game_Internal.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Command.h"
#include "Files/Run/Run_RollbackSeam.h"

bool g_AllowDeprecatedFunctions = true;

namespace {

constexpr int32_t kFailedIndex = -1;

bool IsInstanceObject(const VXObjectBase* o) { return o && o->m_objectKind == OBJECT_KIND_INSTANCE; }
bool IsInstanceValue(const RValue& v) { return RValue_Kind(&v) == VALUE_OBJECT && IsInstanceObject(v.obj); }
bool IsLiveInstance(const CInstance* i) { return IsInstanceObject(i) && i->IsLive(); }

void SetInstanceRef(RValue& result, int32_t index) {
    RValue_Release(&result);
    result.flags = 0;
    result.v64 = Ref_MakePayload(REFTAG_INSTANCE, static_cast<uint32_t>(index));
    result.kind = VALUE_REF;
}
void SetInstance(RValue& result, const CInstance* i, int32_t missing) { SetInstanceRef(result, i ? i->id : missing); }

// The creating forms read four arguments and an optional fifth.
bool CreationArguments(int32_t argc, const char* name) {
    if (argc >= 4) return true;
    RaiseRuntimeError("Insufficient arguments for %s", name);
    return false;
}

// The optional struct of the creating forms: a struct, an instance or undefined.
VXObjectBase* VariableStruct(RValue* args, int32_t argc) {
    if (argc < 5) return nullptr;
    int32_t kind = RValue_Kind(&args[4]);
    if (kind == VALUE_OBJECT) return args[4].obj;
    if (kind != VALUE_UNDEFINED) RaiseRuntimeError("argument 5 needs to be a struct");
    return nullptr;
}

// Deprecated built-ins raise and stop unless the game allows them.
bool DeprecationAllows(const char* name) {
    if (g_AllowDeprecatedFunctions) return true;
    RaiseRuntimeError("Calling %s when it is marked as deprecated", name);
    return false;
}

void ChangeSelf(CInstance* self, int32_t object, bool performEvents) {
    if (!DeprecationAllows("instance_change")) return;
    if (!IsInstanceObject(self)) {
        RaiseRuntimeError("instance_change() can only be called from an instance\n");
        return;
    }
    if (self->objectDef && (self->objectDef->flags & OBJECT_MANAGED) && g_ManagedObjectGuard != 0)
        RaiseRuntimeError("Unable to change managed object: %s", g_ManagedObjectReason ? g_ManagedObjectReason : "");
    Command_InstanceChange(self, object, performEvents);
}

void Destroy(CInstance* self, CInstance* other, int32_t argc, const RValue* target, const RValue* events) {
    if (argc < 1) {
        DestroyMatchingInstances(self, other, SELECTOR_SELF, true, false);
        return;
    }
    int32_t id = IsInstanceValue(*target) ? static_cast<CInstance*>(target->obj)->id : RValue_ToInt32(target);
    DestroyMatchingInstances(self, other, id, argc < 2 || RValue_ToBool(events), false);
}

} // namespace

// ---- Creation, copy and change ----

void F_instance_create_depth(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    SetInstanceRef(result, kFailedIndex);
    if (!CreationArguments(argc, "instance_create_depth")) return;
    VXObjectBase* variables = VariableStruct(args, argc);
    CInstance* made = Command_CreateInstanceDepth(Arg_GetInt32(args, 3), Arg_GetFloat(args, 0), Arg_GetFloat(args, 1),
                                                  Arg_GetInt32(args, 2), nullptr, variables);
    SetInstance(result, made, kFailedIndex);
}

void F_instance_create_layer(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    SetInstanceRef(result, kFailedIndex);
    if (!CreationArguments(argc, "instance_create_layer")) return;
    VXObjectBase* variables = VariableStruct(args, argc);
    int32_t object = Arg_GetInt32(args, 3);
    float x = Arg_GetFloat(args, 0), y = Arg_GetFloat(args, 1);
    CInstance* made = RValue_Kind(&args[2]) == VALUE_STRING
                          ? Command_CreateInstanceLayerByName(object, x, y, Arg_GetString(args, 2), nullptr, variables)
                          : Command_CreateInstanceLayer(object, x, y, Arg_GetInt32(args, 2), nullptr, variables);
    SetInstance(result, made, SELECTOR_NOONE);
}

void F_instance_copy(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args) {
    Game_SetReal(result, -1);
    if (!g_CurrentRoom) return;
    if (!IsInstanceObject(self)) {
        RaiseRuntimeError("instance_copy : source is not an instance");
        return;
    }
    bool performEvent = Arg_GetBool(args, 0);
    int32_t id = Room_NextInstanceId();
    auto* copy = new CInstance(self->x, self->y, id, self->object_index, false);
    copy->CopyFrom(self, true);
    copy->id = id;
    copy->instanceFlags &= ~INSTANCE_ON_LAYER;
    g_CurrentRoom->AddInstance(copy);
    if (performEvent) {
        PerformInstanceEvent(copy, copy, 14, 0);
        copy->instanceFlags |= INSTANCE_CREATED;
        PerformInstanceEvent(copy, copy, 0, 0);
    }
    SetInstanceRef(result, id);
}

void F_instance_change(RValue&, CInstance* self, CInstance*, int32_t, RValue* args) {
    ChangeSelf(self, Arg_GetInt32(args, 0), Arg_GetBool(args, 1));
}

void F_position_change(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    if (!DeprecationAllows("position_change")) return;
    Instance_ChangeAtPosition(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetInt32(args, 2), Arg_GetBool(args, 3));
}

// ---- Destruction ----

void F_instance_destroy(RValue&, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
    Destroy(self, other, argc, argc > 0 ? &args[0] : nullptr, argc > 1 ? &args[1] : nullptr);
}

void F_position_destroy(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    Instance_DestroyAtPosition(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1));
}

// ---- Queries ----

void F_instance_exists(RValue& result, CInstance* self, CInstance* other, int32_t, RValue* args) {
    Game_SetReal(result, 0);
    const RValue& target = args[0];
    bool exists = false;
    switch (RValue_Kind(&target)) {
    case VALUE_OBJECT:
        exists = IsInstanceValue(target) && InstanceExistsIterated(self, other, static_cast<CInstance*>(target.obj)->id);
        break;
    case VALUE_REF: {
        int32_t tag = Ref_Tag(target.v64);
        exists = (tag == REFTAG_INSTANCE || tag == REFTAG_OBJECT) && InstanceExistsIterated(self, other, Ref_Index(target.v64));
        break;
    }
    case VALUE_UNDEFINED:
    case VALUE_ARRAY:
        break;
    default:
        exists = InstanceExistsIterated(self, other, RValue_ToInt32(&target));
    }
    Game_SetReal(result, exists ? 1 : 0);
}

void F_instance_number(RValue& result, CInstance* self, CInstance* other, int32_t, RValue* args) {
    Game_SetReal(result, Fast_instance_exists(self, other, Arg_GetInt32(args, 0)));
}

void F_instance_find(RValue& result, CInstance* self, CInstance* other, int32_t, RValue* args) {
    SetInstanceRef(result, SELECTOR_NOONE);
    int32_t target = Arg_GetInt32(args, 0);
    int32_t n = Arg_GetInt32(args, 1);
    int32_t seen = 0;
    InstanceIterator it;
    for (it.Init(target, self, other, false); CInstance* c = it.Current(); it.Next()) {
        if (!IsLiveInstance(c)) continue;
        if (seen++ == n) {
            SetInstanceRef(result, c->id);
            return;
        }
    }
}

void F_instance_nearest(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    SetInstance(result, Instance_FindNearest(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetInt32(args, 2)),
                SELECTOR_NOONE);
}

void F_instance_furthest(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    SetInstance(result, Instance_FindFurthest(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetInt32(args, 2)),
                SELECTOR_NOONE);
}

void F_instance_id_get(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    SetInstanceRef(result, SELECTOR_NOONE);
    int32_t n = Arg_GetInt32(args, 0);
    if (!g_CurrentRoom || n < 0 || n >= g_CurrentRoom->active.count) return;
    SetInstance(result, g_CurrentRoom->active.At(n), SELECTOR_NOONE);
}


void Fast_instance_destroy(CInstance* self, CInstance* other, int32_t argc, RValue** args) {
    Destroy(self, other, argc, argc > 0 ? args[0] : nullptr, argc > 1 ? args[1] : nullptr);
}

void Fast_instance_change(CInstance* self, int32_t object, bool performEvents) { ChangeSelf(self, object, performEvents); }

bool InstanceExistsIterated(CInstance* self, CInstance* other, int32_t target) {
    InstanceIterator it;
    for (it.Init(target, self, other, false); CInstance* c = it.Current(); it.Next())
        if (IsLiveInstance(c)) return true;
    return false;
}

int32_t Fast_instance_exists(CInstance* self, CInstance* other, int32_t target) {
    if (target == SELECTOR_OTHER) return IsLiveInstance(other) ? 1 : 0;
    if (target == SELECTOR_SELF) return IsLiveInstance(self) ? 1 : 0;
    return CountMatchingInstances(target);
}
