// Asset tag built-ins. Answer undefined until their family is built.
#include "Files/Function/Function_Resource_Internal.h"

namespace {

using graphicsfn::NotBuiltYet;

const resourcefn::Row kTagRows[] = {
    {"tag_get_asset_ids", NotBuiltYet, 2},
    {"tag_get_assets", NotBuiltYet, 1},
    {"asset_get_tags", NotBuiltYet, 1},
    {"asset_add_tags", NotBuiltYet, 2},
    {"asset_remove_tags", NotBuiltYet, 2},
    {"asset_has_tags", NotBuiltYet, 2},
    {"asset_has_any_tag", NotBuiltYet, 2},
    {"asset_clear_tags", NotBuiltYet, 1},
};

} // namespace

namespace resourcefn {
RowList TagRows() { return graphicsfn::Rows(kTagRows); }
} // namespace resourcefn
