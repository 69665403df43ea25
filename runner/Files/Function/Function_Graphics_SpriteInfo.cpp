// The sprite information struct and sprite texture built-ins. Stand-in rows until they land:
// each keeps its name at its index and answers undefined.
#include "Files/Function/Function_Graphics_Internal.h"

namespace {

using graphicsfn::NotBuiltYet;
using graphicsfn::Row;

const Row kSpriteInfo[] = {
    {"sprite_get_info", NotBuiltYet, 1},
    {"sprite_get_texture", NotBuiltYet, 2},
};

}  // namespace

namespace graphicsfn {
RowList SpriteInfoRows() { return Rows(kSpriteInfo); }
}  // namespace graphicsfn
