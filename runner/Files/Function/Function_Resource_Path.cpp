// Path and timeline built-ins. Answer undefined until their family is built.
#include "Files/Function/Function_Resource_Internal.h"

namespace {

using graphicsfn::NotBuiltYet;

const resourcefn::Row kPathRows[] = {
    {"path_exists", NotBuiltYet, 1},
    {"path_get_name", NotBuiltYet, 1},
    {"path_get_length", NotBuiltYet, 1},
    {"path_get_kind", NotBuiltYet, 1},
    {"path_get_closed", NotBuiltYet, 1},
    {"path_get_precision", NotBuiltYet, 1},
    {"path_get_number", NotBuiltYet, 1},
    {"path_get_point_x", NotBuiltYet, 2},
    {"path_get_point_y", NotBuiltYet, 2},
    {"path_get_point_speed", NotBuiltYet, 2},
    {"path_get_x", NotBuiltYet, 2},
    {"path_get_y", NotBuiltYet, 2},
    {"path_get_speed", NotBuiltYet, 2},
    {"path_set_kind", NotBuiltYet, 2},
    {"path_set_closed", NotBuiltYet, 2},
    {"path_set_precision", NotBuiltYet, 2},
    {"path_add", NotBuiltYet, 0},
    {"path_duplicate", NotBuiltYet, 1},
    {"path_assign", NotBuiltYet, 2},
    {"path_append", NotBuiltYet, 2},
    {"path_delete", NotBuiltYet, 1},
    {"path_add_point", NotBuiltYet, 4},
    {"path_insert_point", NotBuiltYet, 5},
    {"path_change_point", NotBuiltYet, 5},
    {"path_delete_point", NotBuiltYet, 2},
    {"path_clear_points", NotBuiltYet, 1},
    {"path_reverse", NotBuiltYet, 1},
    {"path_mirror", NotBuiltYet, 1},
    {"path_flip", NotBuiltYet, 1},
    {"path_rotate", NotBuiltYet, 2},
    {"path_rescale", NotBuiltYet, 3},
    {"path_shift", NotBuiltYet, 3},
};

const resourcefn::Row kTimelineRows[] = {
    {"timeline_exists", NotBuiltYet, 1},
    {"timeline_get_name", NotBuiltYet, 1},
    {"timeline_add", NotBuiltYet, 0},
    {"timeline_delete", NotBuiltYet, 1},
    {"timeline_moment_clear", NotBuiltYet, 2},
    {"timeline_clear", NotBuiltYet, 1},
    {"timeline_moment_add_script", NotBuiltYet, 3},
    {"timeline_size", NotBuiltYet, 1},
    {"timeline_max_moment", NotBuiltYet, 1},
};

} // namespace

namespace resourcefn {
RowList PathRows() { return graphicsfn::Rows(kPathRows); }
RowList TimelineRows() { return graphicsfn::Rows(kTimelineRows); }
} // namespace resourcefn
