// Scripts: running scripts, methods and built-ins by id, and the script queries. Answer undefined until their family is built.
#include "Files/Function/Function_Resource_Internal.h"

namespace {

using graphicsfn::NotBuiltYet;

const resourcefn::Row kScriptRows[] = {
    {"script_exists", NotBuiltYet, 1},
    {"script_get_name", NotBuiltYet, 1},
    {"script_execute", NotBuiltYet, -1},
    {"script_execute_ext", NotBuiltYet, -1},
};

} // namespace

namespace resourcefn {
RowList ScriptRows() { return graphicsfn::Rows(kScriptRows); }
} // namespace resourcefn
