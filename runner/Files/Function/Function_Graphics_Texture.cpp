// Screen capture, texture queries and run-time texture groups. Stand-in rows until they land:
// each keeps its name at its index and answers undefined.
#include "Files/Function/Function_Graphics_Internal.h"

namespace {

using graphicsfn::NotBuiltYet;
using graphicsfn::Row;

const Row kScreenSave[] = {
    {"screen_save", NotBuiltYet, 1},
    {"screen_save_part", NotBuiltYet, 5},
};

const Row kTexture[] = {
    {"texture_get_width", NotBuiltYet, 1},
    {"texture_get_height", NotBuiltYet, 1},
    {"texture_get_uvs", NotBuiltYet, 1},
    {"texture_global_scale", NotBuiltYet, 1},
    {"texture_preload", NotBuiltYet, 1},
    {"texture_set_priority", NotBuiltYet, 2},
};

const Row kTextureGroup[] = {
    {"texturegroup_add", NotBuiltYet, 3},
    {"texturegroup_delete", NotBuiltYet, 1},
};

}  // namespace

namespace graphicsfn {
RowList ScreenSaveRows() { return Rows(kScreenSave); }
RowList TextureRows() { return Rows(kTexture); }
RowList TextureGroupRows() { return Rows(kTextureGroup); }
}  // namespace graphicsfn
