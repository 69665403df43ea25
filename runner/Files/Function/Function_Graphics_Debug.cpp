// ref_create and the debug-overlay controls. Stand-in rows until the overlay controls land: each
// keeps its name at its index and answers undefined.
#include "Files/Function/Function_Graphics_Internal.h"

namespace {

using graphicsfn::NotBuiltYet;
using graphicsfn::Row;

const Row kRefCreate[] = {
    {"ref_create", NotBuiltYet, -1},
};

const Row kDebugOverlay[] = {
    {"dbg_view", NotBuiltYet, -1},
    {"dbg_view_delete", NotBuiltYet, 1},
    {"dbg_view_exists", NotBuiltYet, 1},
    {"dbg_set_view", NotBuiltYet, 1},
    {"dbg_section", NotBuiltYet, -1},
    {"dbg_section_delete", NotBuiltYet, 1},
    {"dbg_section_exists", NotBuiltYet, 1},
    {"dbg_set_section", NotBuiltYet, 1},
    {"dbg_control_delete", NotBuiltYet, 1},
    {"dbg_control_exists", NotBuiltYet, 1},
    {"dbg_button", NotBuiltYet, -1},
    {"dbg_sprite_button", NotBuiltYet, -1},
    {"dbg_checkbox", NotBuiltYet, -1},
    {"dbg_colour", NotBuiltYet, -1},
    {"dbg_color", NotBuiltYet, -1},
    {"dbg_watch", NotBuiltYet, -1},
    {"dbg_slider", NotBuiltYet, -1},
    {"dbg_slider_int", NotBuiltYet, -1},
    {"dbg_drop_down", NotBuiltYet, -1},
    {"dbg_text", NotBuiltYet, 1},
    {"dbg_text_separator", NotBuiltYet, -1},
    {"dbg_text_input", NotBuiltYet, -1},
    {"dbg_sprite", NotBuiltYet, -1},
    {"dbg_same_line", NotBuiltYet, 0},
    {"dbg_add_font_glyphs", NotBuiltYet, -1},
    {"dbg_get_gamepad_input", NotBuiltYet, 0},
};

const Row kOverlayQuery[] = {
    {"is_mouse_over_debug_overlay", NotBuiltYet, -1},
    {"is_keyboard_used_debug_overlay", NotBuiltYet, -1},
};

}  // namespace

namespace graphicsfn {
RowList RefCreateRows() { return Rows(kRefCreate); }
RowList DebugOverlayRows() { return Rows(kDebugOverlay); }
RowList OverlayQueryRows() { return Rows(kOverlayQuery); }
}  // namespace graphicsfn
