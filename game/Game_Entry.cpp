// The game's entry: hands the registered tables to the runner before the data file is read.
#include "Game_Registry.h"

namespace {

struct FunctionTable {
    std::vector<CompiledFunctionEntry> entries;
    std::vector<CompiledFunctionExtra> extras; // one per script row: the binding stores its id
};

FunctionTable& MadeFunctionTable() {
    static FunctionTable table = [] {
        FunctionTable t;
        const std::vector<KwlRow>& rows = Kwl_FunctionRows();
        size_t scripts = 0;
        for (const KwlRow& row : rows) scripts += row.script ? 1 : 0;
        t.extras.assign(scripts, CompiledFunctionExtra{0, -1, -1}); // sized first: rows point into it
        size_t extra = 0;
        for (const KwlRow& row : rows) {
            CompiledFunctionEntry entry{};
            entry.name = row.name;
            if (row.script) {
                entry.script = row.script;
                entry.extra = &t.extras[extra++];
            } else {
                entry.event = row.event;
            }
            t.entries.push_back(entry);
        }
        return t;
    }();
    return table;
}

} // namespace

void Game_RegisterTables() {
    FunctionTable& table = MadeFunctionTable();
    Code_RegisterCompiledFunctions(table.entries.data(), static_cast<int32_t>(table.entries.size()));
    // Every user name has its slot already; none is bound as a global of the data file.
    Code_RegisterCompiledReferences(0, Kwl_UserVariableCount(), Kwl_VariableRefs(), Kwl_BuiltinRefs());
}
