#include "Files/Extension/Extension_Main.h"

#include <cstring>
#include <vector>

namespace {

struct ExtensionFunction {
    const char* name;
    BuiltinFunction entry;
};

std::vector<ExtensionFunction>& Functions() {
    static std::vector<ExtensionFunction> functions;
    return functions;
}

} // namespace

bool Extension_Initialize() { return true; }
bool Extension_Finalize() { return true; }

int32_t Extension_FindFunction(const char* name) {
    if (!name) return -1;
    const auto& functions = Functions();
    for (size_t j = 0; j < functions.size(); ++j)
        if (std::strcmp(functions[j].name, name) == 0) return static_cast<int32_t>(j);
    return -1;
}

const char* Extension_GetFunctionName(int32_t id) {
    const auto& functions = Functions();
    if (id < 0 || static_cast<size_t>(id) >= functions.size()) return nullptr;
    return functions[id].name;
}

bool Extension_Call(CInstance* self, CInstance* other, int32_t id, int32_t argc, RValue* args, RValue* result) {
    const auto& functions = Functions();
    if (id < 0 || static_cast<size_t>(id) >= functions.size() || !functions[id].entry) return false;
    functions[id].entry(*result, self, other, argc, args);
    return true;
}

int32_t Extension_AddFunction(const char* name, BuiltinFunction entry) {
    Functions().push_back({name ? name : "", entry});
    return static_cast<int32_t>(Functions().size() - 1);
}

void Extension_Clear() { Functions().clear(); }
