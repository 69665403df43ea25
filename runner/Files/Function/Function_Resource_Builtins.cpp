// The "Resource.." group's registration. Only the font family is built so far; the asset lookup
// adds its families (and the shared registration entry) around it.
#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_Resource_Internal.h"
#include "Files/Runner/Runner_ChunkReaders.h"

void InitFunctions_Resource() {
    // A pre-scan that runs again in the same process finds the names registered already.
    int32_t id = -1;
    if (Function_Find("font_add", &id) && id >= 0 && id < g_BuiltinFunctionCount) return;
    static resourcefn::RowList (*const kLists[])() = {resourcefn::FontRows};
    for (resourcefn::RowList (*list)() : kLists) {
        resourcefn::RowList l = list();
        for (int32_t i = 0; i < l.count; ++i) Function_Add(l.rows[i].name, l.rows[i].function, l.rows[i].count, false);
    }
}
