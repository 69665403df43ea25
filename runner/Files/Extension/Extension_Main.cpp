#include "Files/Extension/Extension_Main.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_String.h"
#include "Files/Base/VXObjectBase_Class.h"

namespace {

struct ExtensionFunction {
    const char* name;
    BuiltinFunction entry;
};

std::vector<ExtensionFunction>& Functions() {
    static std::vector<ExtensionFunction> functions;
    return functions;
}

struct Option {
    std::string name;
    int32_t type;
    std::string value;
};
struct Package {
    std::string name;
    std::string version;
    std::vector<Option> options;
};

std::vector<Package>& Packages() {
    static std::vector<Package> packages;
    return packages;
}

const Package* PackageAt(int32_t index) {
    const auto& packages = Packages();
    return index >= 0 && static_cast<size_t>(index) < packages.size() ? &packages[index] : nullptr;
}

void OptionValue(const Option& option, RValue* result) {
    switch (option.type) {
    case EXTENSION_OPTION_BOOL: RValue_AssignBool(result, option.value == "True"); break;
    case EXTENSION_OPTION_NUMBER: RValue_AssignReal(result, static_cast<double>(std::strtof(option.value.c_str(), nullptr))); break;
    case EXTENSION_OPTION_TEXT: RValue_SetString(result, option.value.c_str()); break;
    default: RValue_AssignUndefined(result); break;
    }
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

void Extension_Clear() {
    Functions().clear();
    Packages().clear();
}

int32_t Extension_AddPackage(const char* name, const char* version, const ExtensionOptionSpec* options, int32_t count) {
    Package package{name ? name : "", version ? version : "", {}};
    for (int32_t i = 0; i < count; ++i)
        package.options.push_back({options[i].name ? options[i].name : "", options[i].type,
                                   options[i].value ? options[i].value : ""});
    Packages().push_back(std::move(package));
    return static_cast<int32_t>(Packages().size() - 1);
}

int32_t Extension_Find(const char* name) {
    if (!name) return -1;
    const auto& packages = Packages();
    for (size_t i = 0; i < packages.size(); ++i)
        if (packages[i].name == name) return static_cast<int32_t>(i);
    return -1;
}

void Extension_GetVersion(int32_t index, RValue* result) {
    const Package* package = PackageAt(index);
    if (package) RValue_SetString(result, package->version.c_str());
    else RValue_AssignUndefined(result);
}

void Extension_GetOptions(int32_t index, RValue* result) {
    RValue_NewPlainStruct(result);
    const Package* package = PackageAt(index);
    if (!package || !result->obj) return;
    for (const Option& option : package->options) {
        RValue value;
        value.flags = 0;
        RValue_InitUndefined(&value);
        OptionValue(option, &value);
        result->obj->AddNamedValue(option.name.c_str(), &value, MEMBER_ATTRIBUTES_DATA);
        RValue_Release(&value);
    }
}

void Extension_GetOptionCount(int32_t index, RValue* result) {
    const Package* package = PackageAt(index);
    RValue_AssignReal(result, package ? static_cast<double>(package->options.size()) : 0.0);
}

void Extension_GetOptionNames(int32_t index, RValue* result) {
    RValue_MakeNewArray(result);
    const Package* package = PackageAt(index);
    if (!package) return;
    int32_t i = 0;
    for (const Option& option : package->options) {
        RValue name;
        name.flags = 0;
        RValue_InitUndefined(&name);
        RValue_SetString(&name, option.name.c_str());
        RValue_WriteIndexed(result, &name, nullptr, i++);
        RValue_Release(&name);
    }
}

void Extension_GetOptionValue(int32_t index, const char* optionName, RValue* result) {
    const Package* package = PackageAt(index);
    if (package && optionName)
        for (const Option& option : package->options)
            if (option.name == optionName) {
                OptionValue(option, result);
                return;
            }
    RValue_AssignUndefined(result);
}

int32_t ExternalDefine(const char*, const char*, int32_t, int32_t, const int32_t*, bool) { return -1; }
void Extension_CallNative(CInstance*, CInstance*, int32_t, int32_t, RValue*, RValue*) {}
void ExternalFree(const char*) {}
void Extension_PreGraphicsInit(const char*, const char*, const char*) {}
