// Object and room built-ins: the definitions as assets (names, default sprite and mask, parent,
// flags), rooms' size, persistence, views and placed instances, and room_get_info.
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Code/Code_String.h"
#include "Files/Function/Function_Graphics_Arrays.h"
#include "Files/Function/Function_Math_Internal.h"
#include "Files/Function/Function_Resource_Asset.h"
#include "Files/Function/Function_Resource_Internal.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Main.h"

namespace {

constexpr int32_t kObjectTag = REFTAG_OBJECT;
constexpr int32_t kRoomTag = REFTAG_ROOM;

// ---- Conversions: strict (range and kind errors), lenient (kind errors only), quiet ----

int32_t ObjectArg(const RValue* args, int32_t i) {
    return Arg_GetRefIndex(args, i, kObjectTag, Object_Count(), nullptr, false, false);
}
int32_t RoomArg(const RValue* args, int32_t i) {
    return Arg_GetRefIndex(args, i, kRoomTag, Room_Count(), nullptr, false, false);
}

void SetReal(RValue& result, double value) {
    RValue_Release(&result);
    RValue_InitReal(&result, value);
}
void SetRef(RValue& result, int32_t tag, int32_t index) {
    RValue_Release(&result);
    result.v64 = Ref_MakePayload(tag, static_cast<uint32_t>(index));
    result.kind = VALUE_REF;
}

// ---- Objects ----

KW_BUILTIN(F_object_exists) {
    (void)self, (void)other;
    KW_ARGS(1);
    int32_t index = Arg_GetRefIndex(args, 0, kObjectTag, Object_Count(), nullptr, true, true);
    RValue_Release(&result);
    RValue_InitBool(&result, Object_Exists(index));
}

KW_BUILTIN(F_object_get_name) {
    (void)self, (void)other;
    KW_ARGS(1);
    int32_t index = Arg_GetRefIndex(args, 0, kObjectTag, Object_Count(), nullptr, true, false);
    const char* name = Object_GetName(index);
    RValue_Release(&result);
    RValue_InitString(&result, name ? name : "<undefined>");
}

// An object getter: the value for an existing object, `missing` otherwise.
template <typename Get>
double ObjectQuery(const RValue* args, double missing, Get get) {
    const CObjectDef* object = Object_FindByIndex(ObjectArg(args, 0));
    return object ? get(object) : missing;
}

#define OBJECT_REF_QUERY(name, tag, field)                                                                          \
    KW_BUILTIN(F_##name) {                                                                                          \
        (void)self, (void)other;                                                                                    \
        KW_ARGS(1);                                                                                                 \
        SetRef(result, tag, static_cast<int32_t>(ObjectQuery(args, -1, [](const CObjectDef* o) { return o->field; }))); \
    }
#define OBJECT_FLAG_QUERY(name, expression)                                                                         \
    KW_BUILTIN(F_##name) {                                                                                          \
        (void)self, (void)other;                                                                                    \
        KW_ARGS(1);                                                                                                 \
        SetReal(result, ObjectQuery(args, 0, [](const CObjectDef* o) { return (expression) ? 1.0 : 0.0; }));       \
    }

OBJECT_REF_QUERY(object_get_sprite, REFTAG_ASSET_FAMILY | ASSET_SPRITE, spriteIndex)
OBJECT_REF_QUERY(object_get_mask, REFTAG_ASSET_FAMILY | ASSET_SPRITE, maskIndex)
OBJECT_REF_QUERY(object_get_parent, kObjectTag, parentIndex)
OBJECT_FLAG_QUERY(object_get_solid, o->flags & OBJECT_SOLID)
OBJECT_FLAG_QUERY(object_get_visible, o->flags & OBJECT_VISIBLE)
OBJECT_FLAG_QUERY(object_get_persistent, o->flags & OBJECT_PERSISTENT)
OBJECT_FLAG_QUERY(object_get_physics, o->usesPhysics)

#undef OBJECT_REF_QUERY
#undef OBJECT_FLAG_QUERY

KW_BUILTIN(F_object_is_ancestor) {
    (void)self, (void)other;
    KW_ARGS(2);
    SetReal(result, 0);
    const CObjectDef* object = Object_FindByIndex(ObjectArg(args, 0));
    if (!object) return;
    int32_t parent = ObjectArg(args, 1);
    SetReal(result, Object_IsAncestor(object, parent) ? 1 : 0);
}

// Setters change the definition only; a missing object is left alone.
template <typename Set>
void ObjectEdit(const RValue* args, Set set) {
    if (CObjectDef* object = Object_FindByIndex(ObjectArg(args, 0))) set(object);
}
void SetFlag(CObjectDef* object, int32_t flag, bool on) {
    if (on) object->flags |= flag;
    else object->flags &= ~flag;
}

#define OBJECT_EDIT(name, statement)                                                                                \
    KW_BUILTIN(F_##name) {                                                                                          \
        (void)self, (void)other, (void)result;                                                                      \
        KW_ARGS(2);                                                                                                 \
        ObjectEdit(args, [args](CObjectDef* o) { statement; });                                                     \
    }

OBJECT_EDIT(object_set_sprite, o->spriteIndex = Arg_GetInt32(args, 1))
OBJECT_EDIT(object_set_mask, o->maskIndex = Arg_GetInt32(args, 1))
OBJECT_EDIT(object_set_solid, SetFlag(o, OBJECT_SOLID, Arg_GetBool(args, 1)))
OBJECT_EDIT(object_set_visible, SetFlag(o, OBJECT_VISIBLE, Arg_GetBool(args, 1)))
OBJECT_EDIT(object_set_persistent, SetFlag(o, OBJECT_PERSISTENT, Arg_GetBool(args, 1)))

#undef OBJECT_EDIT

// ---- Rooms ----

KW_BUILTIN(F_room_exists) {
    (void)self, (void)other;
    KW_ARGS(1);
    SetReal(result, Room_Exists(Arg_GetRefIndex(args, 0, kRoomTag, Room_Count(), nullptr, true, true)) ? 1 : 0);
}

KW_BUILTIN(F_room_get_name) {
    (void)self, (void)other;
    KW_ARGS(1);
    int32_t index = Arg_GetRefIndex(args, 0, kRoomTag, Room_Count(), nullptr, true, false);
    RValue_Release(&result);
    RValue_InitString(&result, Room_GetName(index));
}

template <typename Edit>
void RoomEdit(int argc, RValue* args, Edit edit) {
    PaddedArgs<7> padded;
    args = padded.Get(argc, args);
    if (CRoom* room = Room_GetByIndex(RoomArg(args, 0))) edit(room, args);
}

// The view of a room argument and a view index (tested unsigned, so negatives are outside).
RoomView* ViewArg(const RValue* args) {
    CRoom* room = Room_GetByIndex(RoomArg(args, 0));
    uint32_t view = static_cast<uint32_t>(Arg_GetInt32(args, 1));
    return room && view < ROOM_VIEW_COUNT ? &room->views[view] : nullptr;
}

KW_BUILTIN(F_room_set_width) {
    (void)self, (void)other, (void)result;
    RoomEdit(argc, args, [](CRoom* room, const RValue* a) { room->width = Arg_GetInt32(a, 1); });
}
KW_BUILTIN(F_room_set_height) {
    (void)self, (void)other, (void)result;
    RoomEdit(argc, args, [](CRoom* room, const RValue* a) { room->height = Arg_GetInt32(a, 1); });
}
KW_BUILTIN(F_room_set_persistent) {
    (void)self, (void)other, (void)result;
    RoomEdit(argc, args, [](CRoom* room, const RValue* a) { room->persistent = Arg_GetBool(a, 1); });
}
KW_BUILTIN(F_room_set_view_enabled) {
    (void)self, (void)other, (void)result;
    RoomEdit(argc, args, [](CRoom* room, const RValue* a) { room->enableViews = Arg_GetBool(a, 1); });
}

// room_set_background_colour and _color: kept for old games; they change nothing.
KW_BUILTIN(F_room_set_background_colour) {
    (void)self, (void)other, (void)argc, (void)args;
    SetReal(result, 0);
}

KW_BUILTIN(F_room_get_camera) {
    (void)self, (void)other;
    KW_ARGS(2);
    const RoomView* view = ViewArg(args);
    SetReal(result, view ? view->cameraID : -1);
}

KW_BUILTIN(F_room_set_camera) {
    (void)self, (void)other, (void)result;
    KW_ARGS(3);
    if (RoomView* view = ViewArg(args)) view->cameraID = Arg_GetInt32(args, 2);
}

KW_BUILTIN(F_room_get_viewport) {
    (void)self, (void)other;
    KW_ARGS(2);
    const RoomView* view = ViewArg(args);
    RValue_Release(&result);
    RValue_InitUndefined(&result);
    if (!view) Array_CreateFromReals(&result, 5, 0.0, 0.0, 0.0, 0.0, 0.0);
    else
        Array_CreateFromReals(&result, 5, view->visible ? 1.0 : 0.0, static_cast<double>(view->xport),
                              static_cast<double>(view->yport), static_cast<double>(view->wport),
                              static_cast<double>(view->hport));
}

KW_BUILTIN(F_room_set_viewport) {
    (void)self, (void)other, (void)result;
    KW_ARGS(7);
    RoomView* view = ViewArg(args);
    if (!view) return;
    view->visible = Arg_GetBool(args, 2);
    view->xport = Arg_GetInt32(args, 3);
    view->yport = Arg_GetInt32(args, 4);
    view->wport = Arg_GetInt32(args, 5);
    view->hport = Arg_GetInt32(args, 6);
}

KW_BUILTIN(F_room_add) {
    (void)self, (void)other, (void)argc, (void)args;
    SetRef(result, kRoomTag, Room_Add());
}

KW_BUILTIN(F_room_duplicate) {
    (void)self, (void)other;
    KW_ARGS(1);
    int32_t copy = Room_Duplicate(RoomArg(args, 0));
    if (copy < 0) {
        SetReal(result, -1);
        return;
    }
    // The copy's cameras outlive the room that made them.
    for (const RoomView& view : Room_GetByIndex(copy)->views)
        if (view.cameraID != -1)
            if (CViewCamera* camera = CViewCameraManager::GetCamera(view.cameraID)) camera->roomCopy = false;
    SetRef(result, kRoomTag, copy);
}

KW_BUILTIN(F_room_assign) {
    (void)self, (void)other, (void)result;
    KW_ARGS(2);
    int32_t target = RoomArg(args, 0);
    int32_t source = RoomArg(args, 1);
    if (!Room_Assign(target, source)) RaiseRuntimeError("Error assigning a room.");
}

KW_BUILTIN(F_room_instance_add) {
    (void)self, (void)other;
    KW_ARGS(4);
    CRoom* room = Room_GetByIndex(RoomArg(args, 0));
    if (!room) {
        SetReal(result, -1);
        return;
    }
    // Positions are truncated toward zero.
    float x = static_cast<float>(static_cast<int32_t>(Arg_GetFloat(args, 1)));
    float y = static_cast<float>(static_cast<int32_t>(Arg_GetFloat(args, 2)));
    SetRef(result, REFTAG_INSTANCE, room->AddInstanceRecord(x, y, Arg_GetInt32(args, 3)));
}

KW_BUILTIN(F_room_instance_clear) {
    (void)self, (void)other, (void)result;
    KW_ARGS(1);
    if (CRoom* room = Room_GetByIndex(RoomArg(args, 0))) room->ClearInstanceRecords();
}

} // namespace

// room_get_info lives in Function_Resource_RoomInfo.
void F_room_get_info(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

namespace {

const resourcefn::Row kObjectRows[] = {
    {"object_exists", F_object_exists, 1},
    {"object_get_name", F_object_get_name, 1},
    {"object_get_sprite", F_object_get_sprite, 1},
    {"object_get_solid", F_object_get_solid, 1},
    {"object_get_visible", F_object_get_visible, 1},
    {"object_get_persistent", F_object_get_persistent, 1},
    {"object_get_mask", F_object_get_mask, 1},
    {"object_get_parent", F_object_get_parent, 1},
    {"object_get_physics", F_object_get_physics, 1},
    {"object_is_ancestor", F_object_is_ancestor, 2},
    {"object_set_sprite", F_object_set_sprite, 2},
    {"object_set_solid", F_object_set_solid, 2},
    {"object_set_visible", F_object_set_visible, 2},
    {"object_set_persistent", F_object_set_persistent, 2},
    {"object_set_mask", F_object_set_mask, 2},
};

const resourcefn::Row kRoomRows[] = {
    {"room_exists", F_room_exists, 1},
    {"room_get_name", F_room_get_name, 1},
    {"room_get_info", F_room_get_info, 1},
    {"room_set_width", F_room_set_width, 2},
    {"room_set_height", F_room_set_height, 2},
    {"room_set_persistent", F_room_set_persistent, 2},
    {"room_set_background_color", F_room_set_background_colour, 3},
    {"room_set_background_colour", F_room_set_background_colour, 3},
    {"room_set_viewport", F_room_set_viewport, 7},
    {"room_get_viewport", F_room_get_viewport, 2},
    {"room_set_view_enabled", F_room_set_view_enabled, 2},
    {"room_add", F_room_add, 0},
    {"room_duplicate", F_room_duplicate, 1},
    {"room_assign", F_room_assign, 2},
    {"room_instance_add", F_room_instance_add, 4},
    {"room_instance_clear", F_room_instance_clear, 1},
    {"room_get_camera", F_room_get_camera, 2},
    {"room_set_camera", F_room_set_camera, 3},
};

} // namespace

namespace resourcefn {
RowList ObjectRows() { return graphicsfn::Rows(kObjectRows); }
RowList RoomRows() { return graphicsfn::Rows(kRoomRows); }
} // namespace resourcefn
