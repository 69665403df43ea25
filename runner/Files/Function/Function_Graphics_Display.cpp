// The display and window built-ins. Stand-in rows until the display and window built-ins land:
// each keeps its name at its index and answers undefined.
#include "Files/Function/Function_Graphics_Internal.h"

namespace {

using graphicsfn::NotBuiltYet;
using graphicsfn::Row;

const Row kDisplay[] = {
    {"display_get_width", NotBuiltYet, 0},
    {"display_get_height", NotBuiltYet, 0},
    {"display_get_frequency", NotBuiltYet, 0},
    {"display_get_orientation", NotBuiltYet, 0},
    {"display_mouse_get_x", NotBuiltYet, 0},
    {"display_mouse_get_y", NotBuiltYet, 0},
    {"display_mouse_set", NotBuiltYet, 2},
    {"display_reset", NotBuiltYet, 2},
    {"display_get_sleep_margin", NotBuiltYet, 0},
    {"display_set_sleep_margin", NotBuiltYet, 1},
    {"display_get_timing_method", NotBuiltYet, 0},
    {"display_set_timing_method", NotBuiltYet, 1},
    {"display_set_ui_visibility", NotBuiltYet, 1},
    {"display_set_windows_alternate_sync", NotBuiltYet, 1},
};

const Row kWindow[] = {
    {"window_get_visible_rects", NotBuiltYet, 4},
    {"window_center", NotBuiltYet, 0},
    {"window_default", NotBuiltYet, 0},
    {"window_get_caption", NotBuiltYet, 0},
    {"window_set_caption", NotBuiltYet, 1},
    {"window_get_colour", NotBuiltYet, 0},
    {"window_get_color", NotBuiltYet, 0},
    {"window_set_colour", NotBuiltYet, 1},
    {"window_set_color", NotBuiltYet, 1},
    {"window_get_cursor", NotBuiltYet, 0},
    {"window_set_cursor", NotBuiltYet, 1},
    {"window_get_fullscreen", NotBuiltYet, 0},
    {"window_set_fullscreen", NotBuiltYet, 1},
    {"window_enable_borderless_fullscreen", NotBuiltYet, 1},
    {"window_get_borderless_fullscreen", NotBuiltYet, 0},
    {"window_get_showborder", NotBuiltYet, 0},
    {"window_set_showborder", NotBuiltYet, 1},
    {"window_get_width", NotBuiltYet, 0},
    {"window_get_height", NotBuiltYet, 0},
    {"window_get_x", NotBuiltYet, 0},
    {"window_get_y", NotBuiltYet, 0},
    {"window_set_position", NotBuiltYet, 2},
    {"window_set_size", NotBuiltYet, 2},
    {"window_set_rectangle", NotBuiltYet, 4},
    {"window_set_min_width", NotBuiltYet, 1},
    {"window_set_min_height", NotBuiltYet, 1},
    {"window_set_max_width", NotBuiltYet, 1},
    {"window_set_max_height", NotBuiltYet, 1},
    {"window_minimise", NotBuiltYet, 0},
    {"window_minimize", NotBuiltYet, 0},
    {"window_restore", NotBuiltYet, 0},
    {"window_get_visible", NotBuiltYet, 0},
    {"window_get_showicons", NotBuiltYet, 0},
    {"window_get_sizeable", NotBuiltYet, 0},
    {"window_get_stayontop", NotBuiltYet, 0},
    {"window_set_showicons", NotBuiltYet, 1},
    {"window_set_sizeable", NotBuiltYet, 1},
    {"window_set_stayontop", NotBuiltYet, 1},
    {"window_set_visible", NotBuiltYet, 1},
    {"window_mouse_get_x", NotBuiltYet, 0},
    {"window_mouse_get_y", NotBuiltYet, 0},
    {"window_mouse_set", NotBuiltYet, 2},
    {"window_mouse_get_delta_x", NotBuiltYet, 0},
    {"window_mouse_get_delta_y", NotBuiltYet, 0},
    {"window_mouse_get_locked", NotBuiltYet, 0},
    {"window_mouse_set_locked", NotBuiltYet, 1},
    {"window_view_mouse_get_x", NotBuiltYet, 1},
    {"window_view_mouse_get_y", NotBuiltYet, 1},
    {"window_views_mouse_get_x", NotBuiltYet, 0},
    {"window_views_mouse_get_y", NotBuiltYet, 0},
    {"window_view_mouse_set", NotBuiltYet, 3},
    {"window_views_mouse_set", NotBuiltYet, 2},
};

}  // namespace

namespace graphicsfn {
RowList DisplayRows() { return Rows(kDisplay); }
RowList WindowRows() { return Rows(kWindow); }
}  // namespace graphicsfn
