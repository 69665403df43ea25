// The surface built-ins: the surface stack and queries, then drawing, pixel access and copies.
// Stand-in rows until surfaces land: each keeps its name at its index and answers undefined.
#include "Files/Function/Function_Graphics_Internal.h"

namespace {

using graphicsfn::NotBuiltYet;
using graphicsfn::Row;

const Row kSurface[] = {
    {"surface_create", NotBuiltYet, -1},
    {"surface_create_ext", NotBuiltYet, 3},
    {"surface_free", NotBuiltYet, 1},
    {"surface_exists", NotBuiltYet, 1},
    {"surface_resize", NotBuiltYet, 3},
    {"surface_get_width", NotBuiltYet, 1},
    {"surface_get_height", NotBuiltYet, 1},
    {"surface_get_format", NotBuiltYet, 1},
    {"surface_format_is_supported", NotBuiltYet, 1},
    {"surface_get_texture", NotBuiltYet, 1},
    {"surface_get_texture_depth", NotBuiltYet, 1},
    {"surface_has_depth", NotBuiltYet, 1},
    {"surface_depth_disable", NotBuiltYet, 1},
    {"surface_get_depth_disable", NotBuiltYet, 0},
    {"surface_set_target", NotBuiltYet, -1},
    {"surface_set_target_ext", NotBuiltYet, 2},
    {"surface_reset_target", NotBuiltYet, 0},
    {"surface_get_target", NotBuiltYet, 0},
    {"surface_get_target_ext", NotBuiltYet, 1},
    {"surface_get_target_depth", NotBuiltYet, 0},
};

const Row kSurfaceDraw[] = {
    {"draw_surface", NotBuiltYet, 3},
    {"draw_surface_ext", NotBuiltYet, 8},
    {"draw_surface_stretched", NotBuiltYet, 5},
    {"draw_surface_stretched_ext", NotBuiltYet, 7},
    {"draw_surface_part", NotBuiltYet, 7},
    {"draw_surface_part_ext", NotBuiltYet, 11},
    {"draw_surface_general", NotBuiltYet, 15},
    {"draw_surface_tiled", NotBuiltYet, 3},
    {"draw_surface_tiled_ext", NotBuiltYet, 7},
};

const Row kSurfaceCopy[] = {
    {"surface_getpixel", NotBuiltYet, 3},
    {"surface_getpixel_ext", NotBuiltYet, 3},
    {"surface_save", NotBuiltYet, 2},
    {"surface_save_part", NotBuiltYet, 6},
    {"surface_copy", NotBuiltYet, 4},
    {"surface_copy_part", NotBuiltYet, 8},
};

}  // namespace

namespace graphicsfn {
RowList SurfaceRows() { return Rows(kSurface); }
RowList SurfaceDrawRows() { return Rows(kSurfaceDraw); }
RowList SurfaceCopyRows() { return Rows(kSurfaceCopy); }
}  // namespace graphicsfn
