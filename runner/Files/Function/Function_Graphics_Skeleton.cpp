// The skeleton animation built-ins. Stand-in rows until skeleton animation lands: each keeps its
// name at its index and answers undefined.
#include "Files/Function/Function_Graphics_Internal.h"

namespace {

using graphicsfn::NotBuiltYet;
using graphicsfn::Row;

const Row kSkeletonDraw[] = {
    {"draw_skeleton", NotBuiltYet, 11},
    {"draw_skeleton_time", NotBuiltYet, 11},
    {"draw_skeleton_collision", NotBuiltYet, 9},
    {"draw_skeleton_instance", NotBuiltYet, 4},
};

const Row kSkeleton[] = {
    {"skeleton_animation_set", NotBuiltYet, 1},
    {"skeleton_animation_set_ext", NotBuiltYet, 2},
    {"skeleton_animation_get", NotBuiltYet, 0},
    {"skeleton_animation_get_ext", NotBuiltYet, 1},
    {"skeleton_animation_mix", NotBuiltYet, 3},
    {"skeleton_animation_clear", NotBuiltYet, 1},
    {"skeleton_animation_get_frame", NotBuiltYet, 1},
    {"skeleton_animation_set_frame", NotBuiltYet, 2},
    {"skeleton_animation_get_position", NotBuiltYet, 1},
    {"skeleton_animation_set_position", NotBuiltYet, 2},
    {"skeleton_animation_is_finished", NotBuiltYet, 1},
    {"skeleton_animation_is_looping", NotBuiltYet, 1},
    {"skeleton_animation_get_duration", NotBuiltYet, 1},
    {"skeleton_animation_get_frames", NotBuiltYet, 1},
    {"skeleton_animation_get_event_frames", NotBuiltYet, 2},
    {"skeleton_skin_set", NotBuiltYet, 2},
    {"skeleton_skin_get", NotBuiltYet, 2},
    {"skeleton_skin_create", NotBuiltYet, 2},
    {"skeleton_attachment_set", NotBuiltYet, 2},
    {"skeleton_attachment_get", NotBuiltYet, 2},
    {"skeleton_attachment_exists", NotBuiltYet, 1},
    {"skeleton_attachment_create", NotBuiltYet, 8},
    {"skeleton_attachment_create_colour", NotBuiltYet, 10},
    {"skeleton_attachment_create_color", NotBuiltYet, 10},
    {"skeleton_attachment_replace", NotBuiltYet, 8},
    {"skeleton_attachment_replace_colour", NotBuiltYet, 10},
    {"skeleton_attachment_replace_color", NotBuiltYet, 10},
    {"skeleton_attachment_destroy", NotBuiltYet, 1},
    {"skeleton_collision_draw_set", NotBuiltYet, 1},
    {"skeleton_bone_data_get", NotBuiltYet, 2},
    {"skeleton_bone_data_set", NotBuiltYet, 2},
    {"skeleton_bone_state_get", NotBuiltYet, 2},
    {"skeleton_bone_state_set", NotBuiltYet, 2},
    {"skeleton_slot_colour_get", NotBuiltYet, 1},
    {"skeleton_slot_color_get", NotBuiltYet, 1},
    {"skeleton_slot_colour_set", NotBuiltYet, 3},
    {"skeleton_slot_color_set", NotBuiltYet, 3},
    {"skeleton_slot_alpha_get", NotBuiltYet, 1},
    {"skeleton_slot_data_instance", NotBuiltYet, 1},
    {"skeleton_get_num_bounds", NotBuiltYet, 0},
    {"skeleton_get_bounds", NotBuiltYet, 1},
    {"skeleton_get_minmax", NotBuiltYet, 0},
    {"skeleton_find_slot", NotBuiltYet, 3},
    {"skeleton_animation_list", NotBuiltYet, 2},
    {"skeleton_skin_list", NotBuiltYet, 2},
    {"skeleton_bone_list", NotBuiltYet, 2},
    {"skeleton_slot_list", NotBuiltYet, 2},
    {"skeleton_slot_data", NotBuiltYet, 2},
};

}  // namespace

namespace graphicsfn {
RowList SkeletonDrawRows() { return Rows(kSkeletonDraw); }
RowList SkeletonRows() { return Rows(kSkeleton); }
}  // namespace graphicsfn
