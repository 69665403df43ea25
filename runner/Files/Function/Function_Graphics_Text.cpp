// The text drawing, font and measuring built-ins of drawing. Stand-in rows until fonts and text
// land: each keeps its name at its index and answers undefined.
#include "Files/Function/Function_Graphics_Internal.h"

namespace {

using graphicsfn::NotBuiltYet;
using graphicsfn::Row;

const Row kTextDraw[] = {
    {"draw_text", NotBuiltYet, 3},
    {"draw_text_ext", NotBuiltYet, 5},
    {"draw_text_colour", NotBuiltYet, 8},
    {"draw_text_color", NotBuiltYet, 8},
    {"draw_text_ext_colour", NotBuiltYet, 10},
    {"draw_text_ext_color", NotBuiltYet, 10},
    {"draw_text_transformed", NotBuiltYet, 6},
    {"draw_text_ext_transformed", NotBuiltYet, 8},
    {"draw_text_transformed_colour", NotBuiltYet, 11},
    {"draw_text_transformed_color", NotBuiltYet, 11},
    {"draw_text_ext_transformed_colour", NotBuiltYet, 13},
    {"draw_text_ext_transformed_color", NotBuiltYet, 13},
};

const Row kFont[] = {
    {"font_get_info", NotBuiltYet, 1},
    {"font_get_texture", NotBuiltYet, 1},
    {"font_get_uvs", NotBuiltYet, 2},
    {"font_cache_glyph", NotBuiltYet, 2},
    {"font_enable_sdf", NotBuiltYet, 2},
    {"font_get_sdf_enabled", NotBuiltYet, 1},
    {"font_sdf_spread", NotBuiltYet, 2},
    {"font_get_sdf_spread", NotBuiltYet, 1},
    {"font_enable_effects", NotBuiltYet, 2},
};

const Row kString[] = {
    {"string_width", NotBuiltYet, 1},
    {"string_width_ext", NotBuiltYet, 3},
    {"string_height", NotBuiltYet, 1},
    {"string_height_ext", NotBuiltYet, 3},
};

}  // namespace

namespace graphicsfn {
RowList TextDrawRows() { return Rows(kTextDraw); }
RowList FontRows() { return Rows(kFont); }
RowList StringRows() { return Rows(kString); }
}  // namespace graphicsfn
