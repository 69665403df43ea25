// Object and room built-ins. Answer undefined until their family is built.
#include "Files/Function/Function_Resource_Internal.h"

namespace {

using graphicsfn::NotBuiltYet;

const resourcefn::Row kObjectRows[] = {
    {"object_exists", NotBuiltYet, 1},
    {"object_get_name", NotBuiltYet, 1},
    {"object_get_sprite", NotBuiltYet, 1},
    {"object_get_solid", NotBuiltYet, 1},
    {"object_get_visible", NotBuiltYet, 1},
    {"object_get_persistent", NotBuiltYet, 1},
    {"object_get_mask", NotBuiltYet, 1},
    {"object_get_parent", NotBuiltYet, 1},
    {"object_get_physics", NotBuiltYet, 1},
    {"object_is_ancestor", NotBuiltYet, 2},
    {"object_set_sprite", NotBuiltYet, 2},
    {"object_set_solid", NotBuiltYet, 2},
    {"object_set_visible", NotBuiltYet, 2},
    {"object_set_persistent", NotBuiltYet, 2},
    {"object_set_mask", NotBuiltYet, 2},
};

const resourcefn::Row kRoomRows[] = {
    {"room_exists", NotBuiltYet, 1},
    {"room_get_name", NotBuiltYet, 1},
    {"room_get_info", NotBuiltYet, 1},
    {"room_set_width", NotBuiltYet, 2},
    {"room_set_height", NotBuiltYet, 2},
    {"room_set_persistent", NotBuiltYet, 2},
    {"room_set_background_color", NotBuiltYet, 3},
    {"room_set_background_colour", NotBuiltYet, 3},
    {"room_set_viewport", NotBuiltYet, 7},
    {"room_get_viewport", NotBuiltYet, 2},
    {"room_set_view_enabled", NotBuiltYet, 2},
    {"room_add", NotBuiltYet, 0},
    {"room_duplicate", NotBuiltYet, 1},
    {"room_assign", NotBuiltYet, 2},
    {"room_instance_add", NotBuiltYet, 4},
    {"room_instance_clear", NotBuiltYet, 1},
    {"room_get_camera", NotBuiltYet, 2},
    {"room_set_camera", NotBuiltYet, 3},
};

} // namespace

namespace resourcefn {
RowList ObjectRows() { return graphicsfn::Rows(kObjectRows); }
RowList RoomRows() { return graphicsfn::Rows(kRoomRows); }
} // namespace resourcefn
