#include "Files/Extension/Extension_Native.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Files/Code/Code_BuiltinFunction.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_String.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Extension/Extension_Class.h"
#include "Files/Extension/Extension_Interface.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/IO/LoadSaveFOpen_Async.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Win32/Win32_Paths.h"
#include "host/dynlib/DynamicLibrary.h"

namespace {

std::vector<DLL_RFunction*> g_Functions;
std::vector<int32_t> g_NativeIndices;
std::vector<int32_t> g_CallKinds;
std::vector<CExtensionFunction*> g_TableFunctions;
ExtensionStateBlock g_StateBlock{0, 0, nullptr, nullptr};

// The last inspection, reused while failures repeat for the same path.
std::string g_InspectedPath;
std::string g_InspectedText;

// Tried after the name as given and with ".so" for its extension, in this order.
const char* const kNamePatterns[] = {"lib%s.so", "%s_x64.so", "lib%s_x64.so", "%s_arm.so",
                                     "lib%s_arm.so", "%s_arm64.so", "lib%s_arm64.so"};
// The entry that receives the runner interface: plain, or as a C++ function.
const char* const kEntryNames[] = {"VXExtensionInitialise", "_Z21VXExtensionInitialisePK17VXRunnerInterfacem"};

constexpr uint16_t kOwnMachine = 62;

// Libraries come only from the game's own folder, by full path: a library anywhere else (the
// save area, the system's search path) could be any file that something else wrote.
std::string ResolveLibraryPath(const char* name) {
    char path[1024];
    if (ResolveBundlePath(path, sizeof path, name) != 0) return std::string();
    std::string resolved = path;
    std::string folder = GetGameDirectory() ? GetGameDirectory() : "";
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (folder.empty() || resolved.compare(0, folder.size() + 1, folder + "/") != 0) return std::string();
    return resolved;
}

// The candidate names of a library, in the order they are tried.
std::vector<std::string> CandidateNames(const char* name) {
    std::vector<std::string> names{name};
    std::string text = name;
    size_t slash = text.find_last_of('/');
    size_t dot = text.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return names;
    std::string folder = slash == std::string::npos ? std::string() : text.substr(0, slash + 1);
    std::string base = text.substr(folder.size(), dot - folder.size());
    if (text.compare(dot, std::string::npos, ".so") != 0) names.push_back(folder + base + ".so");
    for (const char* pattern : kNamePatterns) {
        char candidate[1024];
        std::snprintf(candidate, sizeof candidate, pattern, base.c_str());
        names.push_back(folder + candidate);
    }
    return names;
}

void* LiveModuleFor(const std::string& path) {
    for (const DLL_RFunction* f : g_Functions)
        if (f->module && f->path == path) return f->module;
    return nullptr;
}

void* LoadResolved(const std::string& path) {
    if (path.empty()) return nullptr;
    if (void* module = LiveModuleFor(path)) return module;
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return nullptr;
    return host::dynlib::Open(path.c_str());
}

uint16_t LoadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t LoadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

bool IsKnownMachine(uint16_t machine) { return machine == 3 || machine == 50 || machine == 62 || machine == 183; }

// ---- Calls ----------------------------------------------------------------------------------

using Text = const char*;

// Calls `entry` with parameters i.. of the prepared values, each a double or a text as its
// declared kind asks, after the ones already chosen; every one of the 2^n forms of up to four
// parameters is a distinct instantiation.
template <typename R, typename... Chosen>
R CallUpTo4(void* entry, int32_t n, int32_t i, const int32_t* kinds, const double* reals, const Text* texts,
            Chosen... chosen) {
    if (i >= n) return reinterpret_cast<R (*)(Chosen...)>(entry)(chosen...);
    if constexpr (sizeof...(Chosen) < 4) {
        if (kinds[i] == 1) return CallUpTo4<R>(entry, n, i + 1, kinds, reals, texts, chosen..., texts[i]);
        return CallUpTo4<R>(entry, n, i + 1, kinds, reals, texts, chosen..., reals[i]);
    } else {
        return R{};
    }
}

template <size_t>
using Real = double;

template <typename R, size_t... I>
R CallRealsN(void* entry, const double* reals, std::index_sequence<I...>) {
    return reinterpret_cast<R (*)(Real<I>...)>(entry)(reals[I]...);
}

// 5 to 16 parameters, every one a double.
template <typename R>
R CallReals(void* entry, int32_t n, const double* reals) {
    switch (n) {
    case 5: return CallRealsN<R>(entry, reals, std::make_index_sequence<5>());
    case 6: return CallRealsN<R>(entry, reals, std::make_index_sequence<6>());
    case 7: return CallRealsN<R>(entry, reals, std::make_index_sequence<7>());
    case 8: return CallRealsN<R>(entry, reals, std::make_index_sequence<8>());
    case 9: return CallRealsN<R>(entry, reals, std::make_index_sequence<9>());
    case 10: return CallRealsN<R>(entry, reals, std::make_index_sequence<10>());
    case 11: return CallRealsN<R>(entry, reals, std::make_index_sequence<11>());
    case 12: return CallRealsN<R>(entry, reals, std::make_index_sequence<12>());
    case 13: return CallRealsN<R>(entry, reals, std::make_index_sequence<13>());
    case 14: return CallRealsN<R>(entry, reals, std::make_index_sequence<14>());
    case 15: return CallRealsN<R>(entry, reals, std::make_index_sequence<15>());
    case 16: return CallRealsN<R>(entry, reals, std::make_index_sequence<16>());
    default: return R{};
    }
}

template <typename R>
R CallPrepared(void* entry, int32_t n, const int32_t* kinds, const double* reals, const Text* texts) {
    return n <= 4 ? CallUpTo4<R>(entry, n, 0, kinds, reals, texts) : CallReals<R>(entry, n, reals);
}

double ArgumentAsReal(const RValue* v) {
    switch (RValue_Kind(v)) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
    case VALUE_REF: return RValue_AsReal(v);
    default: return 0.0;
    }
}

Text ArgumentAsText(const RValue* v) {
    switch (RValue_Kind(v)) {
    case VALUE_STRING: return RValue_StringOrEmpty(v);
    case VALUE_PTR: return static_cast<Text>(v->ptr);
    default: return nullptr;
    }
}

std::string KindList(int32_t count, const int32_t* kinds) {
    std::string text;
    for (int32_t i = 0; i < count && i < kExtensionMaxArguments; ++i) {
        if (i) text += ", ";
        text += std::to_string(kinds[i]);
    }
    return text;
}

DLL_RFunction* RecordAt(int32_t index) {
    return index >= 0 && static_cast<size_t>(index) < g_Functions.size() ? g_Functions[static_cast<size_t>(index)]
                                                                          : nullptr;
}

} // namespace

const char* GetMachineTypeName(int32_t machine) {
    switch (machine) {
    case 3: return "x86/I386";
    case 62: return "x64/AMD64";
    case 183: return "ARM64";
    case 50: return "IA64";
    case 40: return "ARM";
    case 8: return "R3000";
    case 20: return "POWERPC";
    case 42: return "SH4";
    case 44: return "TRICORE";
    case 88: return "M32R";
    case 0x9026: return "ALPHA";
    default: return "Unknown";
    }
}

std::string DescribeLibraryFileProblem(const char* path) {
    struct stat info;
    if (!path || stat(path, &info) != 0) return "File doesn't exist.";
    if (S_ISDIR(info.st_mode)) return "Path points to a directory, not a file.";
    FILE* file = std::fopen(path, "rb");
    if (!file) return "Couldn't open the file for inspection.";
    uint8_t header[64];
    size_t got = std::fread(header, 1, sizeof header, file);
    int extra = std::fgetc(file);
    std::fclose(file);
    if (got == 0) return "The file is empty.";
    if (got < sizeof header || extra == EOF) return "The file is too small to be a valid DLL.";
    uint32_t magic = LoadU32(header);
    if (magic != 0x464C457Fu) {
        char text[160];
        std::snprintf(text, sizeof text, "The file is not a valid DLL (expected a 0x464c457f signature, got 0x%08x).",
                      magic);
        std::string result = text;
        uint16_t first = LoadU16(header), second = LoadU16(header + 2);
        if (first == 0x5A4D) result += " Looks like a Windows binary (PE).";
        else if (((first == 0xFACE || first == 0xFACF) && second == 0xFEED) || (first == 0xFECA && second == 0xBEBA))
            result += " Looks like a Mac binary (DyLib).";
        return result;
    }
    uint16_t machine = LoadU16(header + 18);
    char text[256];
    if (machine != kOwnMachine) {
        std::snprintf(text, sizeof text, "%s mismatch - DLL is type %u (%s), game is type %u (%s).",
                      IsKnownMachine(machine) ? "Machine type" : "Possible machine type", machine,
                      GetMachineTypeName(machine), kOwnMachine, GetMachineTypeName(kOwnMachine));
        return text;
    }
    if (header[4] != 2) {
        std::snprintf(text, sizeof text, "The file is not a valid DLL (expected a 64-bit ELF header, got class %u).",
                      header[4]);
        return text;
    }
    return std::string();
}

void* External_LoadLibrary(const char* name, char* path, int32_t pathSize) {
    if (path && pathSize > 0) path[0] = '\0';
    if (!name) return nullptr;
    if (g_Wallpaper) {
        g_OutputConsole.Output("Unable to load DLL %s in Live Wallpaper\n", name);
        return nullptr;
    }
    std::vector<std::string> names = CandidateNames(name);
    std::string first = ResolveLibraryPath(name);
    if (path && pathSize > 0) std::snprintf(path, static_cast<size_t>(pathSize), "%s", first.c_str());
    std::string error;
    for (const std::string& candidate : names) {
        std::string resolved = candidate == names.front() ? first : ResolveLibraryPath(candidate.c_str());
        if (void* module = LoadResolved(resolved)) return module;
        if (candidate == names.front()) error = host::dynlib::LastError();
    }
    std::string shown = first.empty() ? std::string(name) : first;
    if (shown != g_InspectedPath) {
        g_InspectedPath = shown;
        g_InspectedText = first.empty() ? "The file is outside the game's folder." : DescribeLibraryFileProblem(first.c_str());
    }
    g_OutputConsole.Output("dlopen(\"%s\") failed (\"%s\")%s%s\n", shown.c_str(), error.empty() ? "?" : error.c_str(),
                           g_InspectedText.empty() ? "" : ". ", g_InspectedText.c_str());
    return nullptr;
}

void* External_FindSymbol(void* module, const char* symbol, int32_t argumentBytes, int32_t* form) {
    char name[1200];
    if (void* entry = host::dynlib::Symbol(module, symbol)) {
        *form = EXTERNAL_FORM_PLAIN;
        return entry;
    }
    std::snprintf(name, sizeof name, "_%s@%d", symbol, argumentBytes);
    if (void* entry = host::dynlib::Symbol(module, name)) {
        *form = EXTERNAL_FORM_DECORATED;
        return entry;
    }
    // The name of `void symbol(RValue&, CInstance*, CInstance*, int, RValue*)`.
    std::snprintf(name, sizeof name, "_Z%zu%sR6RValueP9CInstanceS2_iPS_", std::strlen(symbol), symbol);
    if (void* entry = host::dynlib::Symbol(module, name)) {
        *form = EXTERNAL_FORM_BUILTIN;
        return entry;
    }
    return nullptr;
}

int32_t External_BindFunction(void* module, const char* path, const char* symbol, int32_t, int32_t argumentCount,
                              const int32_t* argumentKinds, bool returnsText) {
    if (!module || !path || !symbol) return -1;
    int32_t index = -1;
    for (size_t i = 0; i < g_Functions.size(); ++i)
        if (g_Functions[i]->path == path && g_Functions[i]->symbol == symbol) index = static_cast<int32_t>(i);
    int32_t kept = argumentCount < 0 ? 0 : argumentCount > kExtensionMaxArguments ? kExtensionMaxArguments : argumentCount;
    int32_t bytes = 0;
    bool anyText = false;
    for (int32_t i = 0; i < kept; ++i) {
        bool text = argumentKinds && argumentKinds[i] == 1;
        anyText = anyText || text;
        bytes += text ? 4 : 8;
    }
    int32_t form = EXTERNAL_FORM_PLAIN;
    void* entry = External_FindSymbol(module, symbol, bytes, &form);
    if (form != EXTERNAL_FORM_BUILTIN || !entry) {
        if (argumentCount > kExtensionMaxArguments || argumentCount < 0) {
            g_DebugConsole.Output("ERROR :: Extension function %s has too many parameters (limit 16) - has %d\n", symbol,
                                  argumentCount);
            return -1;
        }
        if (argumentCount > 4 && anyText) {
            g_DebugConsole.Output("ERROR :: Extension function %s has more than 4 parameters and they are not all numbers\n",
                                  symbol);
            return -1;
        }
    }
    if (!entry) {
        if (argumentKinds && argumentCount > 0)
            g_OutputConsole.Output("Could not find function \"%s\" in \"%s\" with argument types [%s].\n", symbol, path,
                                   KindList(argumentCount, argumentKinds).c_str());
        return -1;
    }
    DLL_RFunction* record = RecordAt(index);
    if (!record) {
        record = new DLL_RFunction();
        record->path = path;
        record->symbol = symbol;
        g_Functions.push_back(record);
        index = static_cast<int32_t>(g_Functions.size() - 1);
    }
    record->module = module;
    record->form = form;
    record->entry = entry;
    record->argumentCount = argumentCount;
    for (int32_t i = 0; i < kExtensionMaxArguments; ++i)
        record->argumentKinds[i] = i < kept && argumentKinds && argumentKinds[i] == 1 ? 1 : 0;
    record->returnsText = returnsText ? 1 : 0;
    if (std::strstr(symbol, "RegisterCallbacks")) {
        using Register = void (*)(void*, void*, void*, void*);
        reinterpret_cast<Register>(entry)(reinterpret_cast<void*>(&CreateAsyncEventRequest),
                                          reinterpret_cast<void*>(&BuildDsMap), reinterpret_cast<void*>(&DsMap_AddReal),
                                          reinterpret_cast<void*>(&DsMap_AddString));
    }
    return index;
}

const DLL_RFunction* External_GetFunction(int32_t index) { return RecordAt(index); }
int32_t External_FunctionCount() { return static_cast<int32_t>(g_Functions.size()); }

void Extension_CallNative(CInstance* self, CInstance* other, int32_t index, int32_t argc, RValue* args,
                          RValue* result) {
    RValue_AssignReal(result, 0.0);
    const DLL_RFunction* record = RecordAt(index);
    if (!record || !record->module || !record->entry) return;
    if (record->form == EXTERNAL_FORM_BUILTIN) {
        reinterpret_cast<BuiltinFunction>(record->entry)(*result, self, other, argc, args);
        return;
    }
    if (g_NoExtensionCalls || argc != record->argumentCount || argc < 0 || argc > kExtensionMaxArguments) return;
    double reals[kExtensionMaxArguments] = {};
    Text texts[kExtensionMaxArguments] = {};
    for (int32_t i = 0; i < argc; ++i) {
        reals[i] = ArgumentAsReal(&args[i]);
        texts[i] = ArgumentAsText(&args[i]);
    }
    if (record->returnsText) {
        Text text = CallPrepared<Text>(record->entry, argc, record->argumentKinds, reals, texts);
        RValue_SetString(result, text ? text : "");
    } else {
        RValue_AssignReal(result, CallPrepared<double>(record->entry, argc, record->argumentKinds, reals, texts));
    }
}

void RunnerInterface_Init() {
    int32_t largest = Extension_MaxFunctionId(true);
    size_t size = static_cast<size_t>(largest) + 1;
    g_NativeIndices.assign(size, -1);
    g_CallKinds.assign(size, EXTENSION_CALL_UNBOUND);
    g_TableFunctions.assign(size, nullptr);
    g_StateBlock = {0, Extension_PackageCount(), g_NativeIndices.data(), g_CallKinds.data()};
    for (int32_t p = 0; p < Extension_PackageCount(); ++p) {
        CExtensionPackage* package = Extension_GetPackage(p);
        if (!package || !std::strcmp(package->GetOrigin(), "VexaGames")) continue;
        for (int32_t f = 0; f < package->GetFileCount(); ++f) {
            const CExtensionFile* file = package->GetFile(f);
            if (!file) continue;
            const char* dot = std::strrchr(file->GetFileName(), '.');
            if (!dot || !std::strncmp(dot + 1, "kwl", 3)) continue;
            char path[1024];
            void* module = External_LoadLibrary(file->GetFileName(), path, sizeof path);
            for (int32_t k = 0; k < file->GetFunctionCount(); ++k) {
                CExtensionFunction* function = file->GetFunction(k);
                if (!function || function->GetId() < 0) continue;
                size_t id = static_cast<size_t>(function->GetId());
                function->SetPackage(package);
                g_TableFunctions[id] = function;
                int32_t kinds[kExtensionMaxArguments];
                for (int32_t i = 0; i < kExtensionMaxArguments; ++i)
                    kinds[i] = function->GetArgumentKind(i) == EXTENSION_KIND_TEXT ? 1 : 0;
                g_NativeIndices[id] = External_BindFunction(module, path, function->GetExternalName(),
                                                            function->GetCallKind(), function->GetArgumentCount(), kinds,
                                                            function->GetReturnKind() == EXTENSION_KIND_TEXT);
                g_CallKinds[id] = file->GetKind() == kExtensionFileNoNativeCalls ? EXTENSION_CALL_NEVER
                                                                                : EXTENSION_CALL_NATIVE;
            }
            for (const char* name : kEntryNames) {
                int32_t index = External_BindFunction(module, path, name, 0, 0, nullptr, false);
                if (index < 0) continue;
                RunnerInterface_CallEntry(External_GetFunction(index)->entry);
                break;
            }
        }
    }
}

int32_t Extension_NativeIndex(int32_t id) {
    return id >= 0 && static_cast<size_t>(id) < g_NativeIndices.size() ? g_NativeIndices[static_cast<size_t>(id)] : -1;
}

int32_t Extension_CallKind(int32_t id) {
    return id >= 0 && static_cast<size_t>(id) < g_CallKinds.size() ? g_CallKinds[static_cast<size_t>(id)]
                                                                   : EXTENSION_CALL_UNBOUND;
}

int32_t Extension_TableSize() { return static_cast<int32_t>(g_CallKinds.size()); }

ExtensionStateBlock* Extension_StateBlock() { return &g_StateBlock; }

int32_t ExternalDefine(const char* library, const char* symbol, int32_t callKind, int32_t argumentCount,
                       const int32_t* argumentKinds, bool returnsText) {
    char path[1024];
    void* module = External_LoadLibrary(library, path, sizeof path);
    return External_BindFunction(module, path, symbol, callKind, argumentCount, argumentKinds, returnsText);
}

void ExternalFree(const char* library) {
    if (!library) return;
    for (const std::string& candidate : CandidateNames(library)) {
        std::string path = ResolveLibraryPath(candidate.c_str());
        void* module = path.empty() ? nullptr : LiveModuleFor(path);
        if (!module) continue;
        host::dynlib::Close(module);
        for (DLL_RFunction* f : g_Functions)
            if (f->path == path) f->module = nullptr;
        return;
    }
}

void Extension_PreGraphicsInit(const char* files, const char* entry, const char* argument) {
    if (!files || !entry) return;
    std::string list = files;
    size_t start = 0;
    while (start <= list.size()) {
        size_t bar = list.find('|', start);
        std::string piece = list.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        start = bar == std::string::npos ? list.size() + 1 : bar + 1;
        if (piece.empty() || !FileExistsInBundle(piece.c_str())) continue;
        char path[1024];
        void* module = External_LoadLibrary(piece.c_str(), path, sizeof path);
        if (!module) return;
        int32_t form = EXTERNAL_FORM_PLAIN;
        void* address = External_FindSymbol(module, entry, 4, &form);
        if (!address) {
            g_OutputConsole.Output("Could not find function \"%s\" in \"%s\" with argument types [1].\n", entry, path);
            return;
        }
        if (form == EXTERNAL_FORM_BUILTIN) {
            // A built-in shaped entry gets the argument as its one string argument.
            RValue result, text;
            result.flags = text.flags = 0;
            RValue_InitUndefined(&result);
            RValue_InitUndefined(&text);
            RValue_SetString(&text, argument ? argument : "");
            reinterpret_cast<BuiltinFunction>(address)(result, nullptr, nullptr, 1, &text);
            RValue_Release(&text);
            RValue_Release(&result);
        } else {
            reinterpret_cast<void (*)(const char*)>(address)(argument ? argument : "");
        }
        return;
    }
    g_DebugConsole.Output("Failed to initialized extension, tried files: %s.\n", files);
}

void External_FreeAll() {
    std::vector<void*> closed;
    for (DLL_RFunction* f : g_Functions) {
        if (f->module && std::find(closed.begin(), closed.end(), f->module) == closed.end()) {
            closed.push_back(f->module);
            host::dynlib::Close(f->module);
        }
        delete f;
    }
    g_Functions.clear();
    g_NativeIndices.clear();
    g_CallKinds.clear();
    g_TableFunctions.clear();
    g_StateBlock = {0, 0, nullptr, nullptr};
    g_InspectedPath.clear();
    g_InspectedText.clear();
}
