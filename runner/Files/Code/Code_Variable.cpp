#include "Files/Code/Code_Variable.h"

#include <string>
#include <unordered_map>
#include <vector>

// User names only, in a plain map, until the name tables with their built-in variables arrive.
namespace {
std::unordered_map<std::string, int32_t>& NameMap() {
    static std::unordered_map<std::string, int32_t> map;
    return map;
}
std::vector<std::string>& NameTable() {
    static std::vector<std::string> table;
    return table;
}
} // namespace

int32_t Variable_FindSlot(const char* name) {
    if (!name) return -1;
    auto it = NameMap().find(name);
    return it == NameMap().end() ? -1 : it->second;
}

int32_t Variable_SlotForName(const char* name) {
    if (!name) return -1;
    int32_t slot = Variable_FindSlot(name);
    if (slot >= 0) return slot;
    slot = VARIABLE_SLOT_USER_BASE + static_cast<int32_t>(NameTable().size());
    NameTable().push_back(name);
    NameMap().emplace(name, slot);
    return slot;
}

int32_t Variable_LookupSlot(const char* name) {
    int32_t slot = Variable_FindSlot(name);
    return slot >= 0 ? slot : BuiltinVariable_Find(name);
}

// The built-in variable table arrives with the built-in variables; until then no name is one.
int32_t BuiltinVariable_Find(const char*) { return -1; }

const char* Variable_GetName(int32_t slot) {
    size_t index = static_cast<size_t>(slot - VARIABLE_SLOT_USER_BASE);
    if (slot < VARIABLE_SLOT_USER_BASE || index >= NameTable().size()) return nullptr;
    return NameTable()[index].c_str();
}

// No room holds instances yet, so no id or object index names one.
VXObjectBase* Instance_FindByIdOrObject(int64_t) { return nullptr; }
