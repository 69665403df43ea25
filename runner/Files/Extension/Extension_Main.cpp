#include "Files/Extension/Extension_Main.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Files/Base/Instance_Class.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_String.h"
#include "Files/Extension/Extension_Class.h"
#include "Files/Extension/Extension_Native.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Object/Object_Main.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Script/Script_Main.h"
#include "Files/Support/Support_Various.h"
#include "Platform/MemoryManager.h"
#include "Win32/Win32_Utilities.h"

namespace {

std::vector<CExtensionPackage*> g_Packages;

// A u32 of the data image, or false when it lies outside.
bool ReadWord(uint32_t offset, uint32_t* out) { return Image_ReadU32(offset, out); }

// Reads the text at a string offset; false when it does not end inside the image.
bool ReadText(uint32_t offset, const char** out) { return Image_ReadString(offset, out); }

// A counted list {u32 count, count x u32 offsets} at `offset`; false when it leaves the image.
bool ReadOffsetList(uint32_t offset, std::vector<uint32_t>* offsets) {
    uint32_t count = 0;
    if (!ReadWord(offset, &count) || !Image_InRange(offset + 4ull, 4ull * count)) return false;
    offsets->resize(count);
    for (uint32_t i = 0; i < count; ++i) ReadWord(offset + 4 + 4 * i, &(*offsets)[i]);
    return true;
}

bool ReadFunction(uint32_t at, CExtensionFunction* f) {
    const char* name = nullptr;
    const char* external = nullptr;
    uint32_t nameAt = 0, id = 0, callKind = 0, returnKind = 0, externalAt = 0, count = 0;
    if (!ReadWord(at, &nameAt) || !ReadText(nameAt, &name) || !ReadWord(at + 4, &id) || !ReadWord(at + 8, &callKind) ||
        !ReadWord(at + 12, &returnKind) || !ReadWord(at + 16, &externalAt) || !ReadText(externalAt, &external) ||
        !ReadWord(at + 20, &count))
        return false;
    f->SetName(name);
    f->SetId(static_cast<int32_t>(id));
    f->SetCallKind(static_cast<int32_t>(callKind));
    f->SetReturnKind(static_cast<int32_t>(returnKind));
    f->SetExternalName(external);
    int32_t arguments = static_cast<int32_t>(count);
    f->SetArgumentCount(arguments);
    if (arguments <= 0) return true;
    if (!Image_InRange(at + 24ull, 4ull * static_cast<uint32_t>(arguments))) return false;
    for (int32_t i = 0; i < arguments && i < kExtensionMaxArguments; ++i) {
        uint32_t kind = 0;
        ReadWord(at + 24 + 4 * static_cast<uint32_t>(i), &kind);
        f->SetArgumentKind(i, static_cast<int32_t>(kind));
    }
    return true;
}

bool ReadFile(uint32_t at, CExtensionFile* file) {
    const char* texts[3] = {};
    uint32_t words[3] = {}, kind = 0;
    for (uint32_t i = 0; i < 3; ++i)
        if (!ReadWord(at + 4 * i, &words[i]) || !ReadText(words[i], &texts[i])) return false;
    if (!ReadWord(at + 12, &kind)) return false;
    file->SetFileName(texts[0]);
    file->SetFinalFunction(texts[1]);
    file->SetInitFunction(texts[2]);
    file->SetKind(static_cast<int32_t>(kind));
    uint32_t count = 0;
    if (!ReadWord(at + 16, &count) || !Image_InRange(at + 20ull, 4ull * count)) return false;
    file->SetFunctionCount(static_cast<int32_t>(count));
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t record = 0;
        ReadWord(at + 20 + 4 * i, &record);
        if (record && !ReadFunction(record, file->GetFunction(static_cast<int32_t>(i)))) return false;
    }
    return true;
}

bool ReadOption(uint32_t at, CExtensionOption* option) {
    uint32_t name = 0, value = 0, kind = 0;
    const char* nameText = nullptr;
    const char* valueText = nullptr;
    if (!ReadWord(at, &name) || !ReadWord(at + 4, &value) || !ReadWord(at + 8, &kind) || !ReadText(name, &nameText) ||
        !ReadText(value, &valueText))
        return false;
    option->SetName(nameText);
    option->SetValue(valueText);
    option->SetKind(static_cast<int32_t>(kind));
    return true;
}

bool ReadPackage(uint32_t at, CExtensionPackage* package) {
    const char* texts[4] = {};
    for (uint32_t i = 0; i < 4; ++i) {
        uint32_t offset = 0;
        if (!ReadWord(at + 4 * i, &offset) || !ReadText(offset, &texts[i])) return false;
    }
    package->SetOrigin(texts[0]);
    package->SetName(texts[1]);
    package->SetVersion(texts[2]);
    package->SetFourthText(texts[3]);
    uint32_t filesAt = 0, optionsAt = 0;
    if (!ReadWord(at + 16, &filesAt) || !ReadWord(at + 20, &optionsAt)) return false;
    std::vector<uint32_t> records;
    if (!ReadOffsetList(filesAt, &records)) return false;
    package->SetFileCount(static_cast<int32_t>(records.size()));
    for (size_t i = 0; i < records.size(); ++i)
        if (records[i] && !ReadFile(records[i], package->GetFile(static_cast<int32_t>(i)))) return false;
    if (!ReadOffsetList(optionsAt, &records)) return false;
    package->SetOptionCount(static_cast<int32_t>(records.size()));
    for (size_t i = 0; i < records.size(); ++i)
        if (records[i] && !ReadOption(records[i], package->GetOption(static_cast<int32_t>(i)))) return false;
    return true;
}

// Visits the functions of one package, files and functions in order, until `visit` says stop.
template <typename Visit>
bool ForEachFunction(const CExtensionPackage* package, Visit visit) {
    for (int32_t f = 0; f < package->GetFileCount(); ++f) {
        const CExtensionFile* file = package->GetFile(f);
        if (!file) continue;
        for (int32_t k = 0; k < file->GetFunctionCount(); ++k)
            if (CExtensionFunction* function = file->GetFunction(k); function && visit(function)) return true;
    }
    return false;
}

// The first function of the package (external name, else name, equal to `name`) with an id of
// 0 or more.
CExtensionFunction* FindInPackage(const CExtensionPackage* package, const char* name) {
    CExtensionFunction* found = nullptr;
    ForEachFunction(package, [&](CExtensionFunction* f) {
        if (f->GetId() < 0) return false;
        if (std::strcmp(f->GetExternalName(), name) != 0 && std::strcmp(f->GetName(), name) != 0) return false;
        found = f;
        return true;
    });
    return found;
}

void DecodeOption(const CExtensionOption* option, RValue* result) {
    const char* text = option->GetValue();
    size_t size = std::strlen(text) * 3 / 4 + 4;
    std::vector<uint8_t> bytes(size);
    Base64_Decode(text, static_cast<int64_t>(size), bytes.data(), true);
    const char* decoded = reinterpret_cast<const char*>(bytes.data());
    switch (option->GetKind()) {
    case EXTENSION_OPTION_BOOL: RValue_AssignBool(result, std::strcmp(decoded, "True") == 0); break;
    case EXTENSION_OPTION_NUMBER: RValue_AssignReal(result, LeadingDecimal(decoded)); break;
    case EXTENSION_OPTION_TEXT: RValue_SetString(result, decoded); break;
    default: RValue_AssignUndefined(result); break;
    }
}

const CExtensionOption* FindOption(const CExtensionPackage* package, const char* name) {
    if (!package || !name) return nullptr;
    for (int32_t i = 0; i < package->GetOptionCount(); ++i)
        if (const CExtensionOption* option = package->GetOption(i); option && !std::strcmp(option->GetName(), name))
            return option;
    return nullptr;
}

// A value owned by this unit's helpers for the length of one call.
struct LocalValue {
    RValue v;
    LocalValue() {
        v.flags = 0;
        RValue_InitUndefined(&v);
    }
    ~LocalValue() { RValue_Release(&v); }
    LocalValue(const LocalValue&) = delete;
    LocalValue& operator=(const LocalValue&) = delete;
};

thread_local std::string t_interfaceText;

// The value's text form kept for the caller on this thread.
const char* KeepText(const RValue* value) {
    char* text = RValue_PrintToNewText(value);
    t_interfaceText = text ? text : "";
    MemoryManager_Free(text);
    return t_interfaceText.c_str();
}

// One pass over the packages' initialisation or finalisation functions.
bool RunPass(bool initialise) {
    const char* missing = initialise ? "Could not locate initialization function %s" : "Could not locate finalization function %s";
    for (CExtensionPackage* package : g_Packages) {
        if (!package) continue;
        for (int32_t f = 0; f < package->GetFileCount(); ++f) {
            const CExtensionFile* file = package->GetFile(f);
            if (!file) continue;
            const char* name = initialise ? file->GetInitFunction() : file->GetFinalFunction();
            if (!*name) continue;
            // The passes need an instance only as self and other; the collector reclaims it.
            auto* instance = new CInstance(0, 0, 0, initialise ? g_InternalObjectIndex : 0, false);
            RValue args[16];
            for (RValue& a : args) {
                a.flags = 0;
                RValue_InitUndefined(&a);
            }
            LocalValue result;
            int32_t script = Script_LookupName(("kwl_Script_" + std::string(name)).c_str());
            if (script >= 0) {
                if (!Script_Execute(FUNCTION_ID_SCRIPT_BASE + script, instance, instance, 0, &result.v, args)) {
                    RaiseRuntimeErrorText(error_last && error_last->text ? error_last->text : "");
                    return false;
                }
                continue;
            }
            CExtensionFunction* function = FindInPackage(package, name);
            if (!function) {
                char text[1024];
                std::snprintf(text, sizeof text, missing, name);
                RaiseRuntimeErrorText(text);
                return false;
            }
            int32_t id = function->GetId();
            if (id < Extension_TableSize() && Extension_CallKind(id) == EXTENSION_CALL_NATIVE)
                Extension_CallNative(instance, instance, Extension_NativeIndex(id), 0, args, &result.v);
        }
    }
    return true;
}

} // namespace

bool Extension_LoadChunk(const uint8_t* payload, uint32_t length, const uint8_t* image) {
    Extension_FreeAll();
    if (!payload || length < 4) return false;
    uint32_t count = static_cast<uint32_t>(payload[0]) | static_cast<uint32_t>(payload[1]) << 8 |
                     static_cast<uint32_t>(payload[2]) << 16 | static_cast<uint32_t>(payload[3]) << 24;
    if (4ull * count > length - 4ull) return false;
    uint32_t base = static_cast<uint32_t>(payload - image);
    g_Packages.assign(count, nullptr);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at = 0;
        ReadWord(base + 4 + 4 * i, &at);
        if (!at) continue;
        auto* package = new CExtensionPackage();
        g_Packages[i] = package;
        if (!ReadPackage(at, package)) {
            Extension_FreeAll();
            return false;
        }
    }
    RunnerInterface_Init();
    return true;
}

void Extension_FreeAll() {
    for (CExtensionPackage* package : g_Packages) delete package;
    g_Packages.clear();
}

int32_t Extension_PackageCount() { return static_cast<int32_t>(g_Packages.size()); }

CExtensionPackage* Extension_GetPackage(int32_t index) {
    return index >= 0 && static_cast<size_t>(index) < g_Packages.size() ? g_Packages[static_cast<size_t>(index)] : nullptr;
}

int32_t Extension_Find(const char* name) {
    if (!name) return -1;
    for (size_t i = 0; i < g_Packages.size(); ++i)
        if (g_Packages[i] && !std::strcmp(g_Packages[i]->GetName(), name)) return static_cast<int32_t>(i);
    return -1;
}

int32_t Extension_FindFunction(const char* name) {
    if (!name) return -1;
    for (const CExtensionPackage* package : g_Packages)
        if (package)
            if (const CExtensionFunction* f = FindInPackage(package, name)) return f->GetId();
    return -1;
}

const char* Extension_GetFunctionName(int32_t id) {
    const char* found = nullptr;
    for (const CExtensionPackage* package : g_Packages) {
        if (!package) continue;
        if (ForEachFunction(package, [&](CExtensionFunction* f) {
                if (f->GetId() != id || !*f->GetName()) return false;
                found = f->GetName();
                return true;
            }))
            break;
    }
    return found;
}

int32_t Extension_MaxFunctionId(bool skipVexaPackages) {
    int32_t largest = 0;
    for (const CExtensionPackage* package : g_Packages) {
        if (!package || (skipVexaPackages && !std::strcmp(package->GetOrigin(), "VexaGames"))) continue;
        ForEachFunction(package, [&](CExtensionFunction* f) {
            if (f->GetId() > largest) largest = f->GetId();
            return false;
        });
    }
    return largest;
}

void Extension_GetVersion(int32_t index, RValue* result) {
    const CExtensionPackage* package = Extension_GetPackage(index);
    if (package) RValue_SetString(result, package->GetVersion());
    else RValue_AssignUndefined(result);
}

void Extension_GetOptionCount(int32_t index, RValue* result) {
    const CExtensionPackage* package = Extension_GetPackage(index);
    if (package) RValue_AssignReal(result, package->GetOptionCount());
    else RValue_AssignUndefined(result);
}

void Extension_GetOptionNames(int32_t index, RValue* result) {
    const CExtensionPackage* package = Extension_GetPackage(index);
    if (!package) {
        RValue_AssignUndefined(result);
        return;
    }
    RValue_MakeNewArray(result);
    for (int32_t i = 0; i < package->GetOptionCount(); ++i) {
        const CExtensionOption* option = package->GetOption(i);
        LocalValue name;
        RValue_SetString(&name.v, option ? option->GetName() : "");
        RValue_WriteIndexed(result, &name.v, nullptr, i);
    }
}

void Extension_GetOptions(int32_t index, RValue* result) {
    const CExtensionPackage* package = Extension_GetPackage(index);
    if (!package) {
        RValue_AssignUndefined(result);
        return;
    }
    RValue_NewPlainStruct(result);
    if (!result->obj) return;
    for (int32_t i = 0; i < package->GetOptionCount(); ++i) {
        const CExtensionOption* option = package->GetOption(i);
        if (!option) continue;
        LocalValue value;
        DecodeOption(option, &value.v);
        result->obj->AddNamedValue(option->GetName(), &value.v, MEMBER_ATTRIBUTES_DATA);
    }
}

void Extension_GetOptionValue(int32_t index, const char* name, RValue* result) {
    if (const CExtensionOption* option = FindOption(Extension_GetPackage(index), name)) DecodeOption(option, result);
    else RValue_AssignUndefined(result);
}

const char* ExtInterface_ExtensionGetVersion(const char* package) {
    LocalValue value;
    Extension_GetVersion(Extension_Find(package), &value.v);
    return KeepText(&value.v);
}

double ExtInterface_ExtensionGetOptionReal(const char* package, const char* option) {
    LocalValue value;
    Extension_GetOptionValue(Extension_Find(package), option, &value.v);
    // Converting undefined would raise a script error on the extension's thread.
    if (RValue_Kind(&value.v) == VALUE_UNDEFINED) return std::numeric_limits<double>::quiet_NaN();
    return RValue_ToReal(&value.v);
}

const char* ExtInterface_ExtensionGetOptionString(const char* package, const char* option) {
    LocalValue value;
    Extension_GetOptionValue(Extension_Find(package), option, &value.v);
    return KeepText(&value.v);
}

bool Extension_Initialize() { return RunPass(true); }
bool Extension_Finalize() { return RunPass(false); }

bool Extension_Call(CInstance* self, CInstance* other, int32_t id, int32_t argc, RValue* args, RValue* result) {
    if (id < 0 || id >= Extension_TableSize() || Extension_CallKind(id) != EXTENSION_CALL_NATIVE) return false;
    Extension_CallNative(self, other, Extension_NativeIndex(id), argc, args, result);
    return true;
}

bool Extension_CallById(CInstance* self, CInstance* other, int32_t functionId, int32_t argc, RValue* args,
                        RValue* result) {
    return Extension_Call(self, other, functionId - FUNCTION_ID_EXTENSION_BASE, argc, args, result);
}
