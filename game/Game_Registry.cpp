#include "Game_Registry.h"

#include <algorithm>
#include <cstring>

#include "Files/Code/Code_Error.h"

namespace {

// Each list lives in its function, so that a registrar in any unit can append to it whatever
// order the units' initialisers run in.
std::vector<KwlRow>& Rows() {
    static std::vector<KwlRow> rows;
    return rows;
}
struct VariableDecl {
    CompiledVariableRef* ref;
    bool builtin;
};
std::vector<VariableDecl>& Variables() {
    static std::vector<VariableDecl> variables;
    return variables;
}
std::vector<CompiledBuiltinRef*>& Builtins() {
    static std::vector<CompiledBuiltinRef*> builtins;
    return builtins;
}

bool NameLess(const char* a, const char* b) { return std::strcmp(a, b) < 0; }

std::string AtAsHex(const char* name) {
    std::string out;
    for (const char* c = name; *c; ++c) out += *c == '@' ? std::string("_40_") : std::string(1, *c);
    return out;
}

// The variable table, made once: user names sorted and numbered, then the built-in names.
struct VariableTable {
    std::vector<CompiledVariableRef*> refs;
    int32_t userCount = 0;
};
const VariableTable& MadeVariableTable() {
    static const VariableTable table = [] {
        VariableTable t;
        std::vector<VariableDecl> decls = Variables();
        std::stable_sort(decls.begin(), decls.end(), [](const VariableDecl& a, const VariableDecl& b) {
            return a.builtin != b.builtin ? b.builtin : NameLess(a.ref->name, b.ref->name);
        });
        for (const VariableDecl& d : decls) {
            if (!d.builtin) d.ref->slot = 100000 + t.userCount++;
            t.refs.push_back(d.ref);
        }
        t.refs.push_back(nullptr);
        return t;
    }();
    return table;
}

} // namespace

const char* kwl_event::Name(int32_t type) {
    static const char* const names[] = {"Create",   "Destroy",  "Alarm",      "Step",    "Collision",
                                        "Keyboard", "Mouse",    "Other",      "Draw",    "KeyPress",
                                        "KeyRelease", nullptr, "CleanUp",    "Gesture", "PreCreate"};
    return type >= 0 && type < static_cast<int32_t>(std::size(names)) ? names[type] : nullptr;
}

void Kwl_AddRow(const KwlRow& row) { Rows().push_back(row); }
void Kwl_AddVariable(CompiledVariableRef* ref, bool builtin) { Variables().push_back({ref, builtin}); }
void Kwl_AddBuiltin(CompiledBuiltinRef* ref) { Builtins().push_back(ref); }

const std::vector<KwlRow>& Kwl_FunctionRows() {
    static const std::vector<KwlRow> sorted = [] {
        std::vector<KwlRow> rows = Rows();
        std::stable_sort(rows.begin(), rows.end(),
                         [](const KwlRow& a, const KwlRow& b) { return NameLess(a.name, b.name); });
        return rows;
    }();
    return sorted;
}

std::vector<const KwlRow*> Kwl_GlobalScriptOrder() {
    std::vector<const KwlRow*> order;
    for (const KwlRow& row : Kwl_FunctionRows())
        if (row.kind == KwlRowKind::GlobalScript) order.push_back(&row);
    std::stable_sort(order.begin(), order.end(), [](const KwlRow* a, const KwlRow* b) {
        if (a->group != b->group) return a->group < b->group;
        return a->rank < b->rank; // rows are already by name
    });
    return order;
}

std::string Kwl_NameFromFields(const KwlRow& row) {
    switch (row.kind) {
    case KwlRowKind::Script:
    case KwlRowKind::GlobalScript:
        return row.name; // the text is the field
    case KwlRowKind::Event: {
        const char* event = kwl_event::Name(row.eventType);
        if (!row.object || !event) return "";
        std::string which = row.collisionWith ? std::string(row.collisionWith) : std::to_string(row.eventSubtype);
        return std::string("kwl_Object_") + row.object + "_" + event + "_" + which;
    }
    case KwlRowKind::RoomCreate:
        return row.room ? std::string("kwl_Room_") + row.room + "_Create" : "";
    case KwlRowKind::RoomPreCreate:
    case KwlRowKind::RoomInstanceCreate:
        if (!row.room || row.instance < 0) return "";
        return std::string("kwl_RoomCC_") + row.room + "_" + std::to_string(row.instance) +
               (row.kind == KwlRowKind::RoomPreCreate ? "_PreCreate" : "_Create");
    }
    return "";
}

std::vector<std::string> Kwl_CheckTables() {
    std::vector<std::string> problems;
    const std::vector<KwlRow>& rows = Kwl_FunctionRows();
    for (size_t i = 0; i < rows.size(); ++i) {
        const KwlRow& row = rows[i];
        if (i > 0 && !std::strcmp(rows[i - 1].name, row.name)) problems.push_back(std::string("duplicate ") + row.name);
        if (Kwl_NameFromFields(row) != row.name) problems.push_back(std::string("fields do not give ") + row.name);
        if (AtAsHex(row.name) != row.symbol)
            problems.push_back(std::string(row.symbol) + " is not the symbol of " + row.name);
        const char* prefix = row.kind == KwlRowKind::Script         ? "kwl_Script_"
                             : row.kind == KwlRowKind::GlobalScript ? "kwl_GlobalScript_"
                                                                    : nullptr;
        if (prefix && std::strncmp(row.name, prefix, std::strlen(prefix)) != 0)
            problems.push_back(std::string(row.name) + " lacks " + prefix);
        bool scriptForm = prefix != nullptr;
        if (scriptForm ? !row.script : !row.event) problems.push_back(std::string(row.name) + " has no function");
    }
    const VariableTable& variables = MadeVariableTable();
    std::vector<const char*> names;
    for (CompiledVariableRef* ref : variables.refs)
        if (ref) names.push_back(ref->name);
    std::sort(names.begin(), names.end(), NameLess);
    for (size_t i = 1; i < names.size(); ++i)
        if (!std::strcmp(names[i - 1], names[i])) problems.push_back(std::string("variable declared twice: ") + names[i]);
    CompiledBuiltinRef** builtins = Kwl_BuiltinRefs();
    for (size_t i = 0; builtins[i] && builtins[i + 1]; ++i)
        if (!std::strcmp(builtins[i]->name, builtins[i + 1]->name))
            problems.push_back(std::string("built-in declared twice: ") + builtins[i]->name);
    return problems;
}

CompiledVariableRef** Kwl_VariableRefs() { return const_cast<CompiledVariableRef**>(MadeVariableTable().refs.data()); }

int32_t Kwl_UserVariableCount() { return MadeVariableTable().userCount; }

CompiledBuiltinRef** Kwl_BuiltinRefs() {
    static std::vector<CompiledBuiltinRef*> table = [] {
        std::vector<CompiledBuiltinRef*> refs = Builtins();
        std::stable_sort(refs.begin(), refs.end(),
                         [](const CompiledBuiltinRef* a, const CompiledBuiltinRef* b) { return NameLess(a->name, b->name); });
        refs.push_back(nullptr);
        return refs;
    }();
    return table.data();
}

namespace {
std::vector<std::string>& StandInsMet() {
    static std::vector<std::string> met;
    return met;
}
} // namespace

const std::vector<std::string>& Kwl_StandInsMet() { return StandInsMet(); }

void Kwl_ReportNotBuilt(const char* name, bool* once) {
    if (*once) return;
    *once = true;
    StandInsMet().push_back(name);
    ReportWarning("%s is not built yet", name);
}
