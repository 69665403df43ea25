#pragma once
// Native extension calls: libraries loaded from the game's folder (dlopen), their symbols bound
// into the native function table, the tables that map extension-function ids to native
// functions, the marshalling of script values into native arguments and back, and the
// diagnostics of a library that does not load. Main thread only.
#include <cstdint>
#include <string>

struct RValue;
class CInstance;

// Symbol forms a bound function was found under.
enum ExternalSymbolForm : int32_t { EXTERNAL_FORM_PLAIN = 0, EXTERNAL_FORM_DECORATED = 1, EXTERNAL_FORM_BUILTIN = 2 };
// Call kinds of the extension-function id table.
enum ExtensionCallKind : int32_t { EXTENSION_CALL_UNBOUND = -1, EXTENSION_CALL_NATIVE = 0, EXTENSION_CALL_NEVER = 5 };

struct DLL_RFunction {
    std::string path;
    void* module = nullptr; // null once the library was freed
    std::string symbol;
    int32_t form = EXTERNAL_FORM_PLAIN;
    void* entry = nullptr;
    int32_t argumentCount = 0;
    int32_t argumentKinds[16] = {}; // 1 text, 0 real
    int32_t returnsText = 0;
};

// Loads every native file of the packages (not those of origin "VexaGames"), binds their
// functions into the id tables and hands each library the runner interface.
void RunnerInterface_Init();

// Native index and call kind of an extension-function id (-1 and EXTENSION_CALL_UNBOUND outside
// the tables).
int32_t Extension_NativeIndex(int32_t id);
int32_t Extension_CallKind(int32_t id);
int32_t Extension_TableSize();
// The extension state block that entry 54 of the runner interface points at.
struct ExtensionStateBlock {
    int32_t reserved;  // stays 0
    int32_t packageCount;
    int32_t* nativeIndices;
    int32_t* callKinds;
};
ExtensionStateBlock* Extension_StateBlock();

// Loads `name` from the game's folder (the name as given, then with ".so" for its extension,
// then the library name patterns). The first tried path goes to `path`. Null on failure, which
// is reported on the output console with the inspection of the file.
void* External_LoadLibrary(const char* name, char* path, int32_t pathSize);
// Binds `symbol` of a loaded library; the native index, or -1.
int32_t External_BindFunction(void* module, const char* path, const char* symbol, int32_t callKind,
                              int32_t argumentCount, const int32_t* argumentKinds, bool returnsText);
// The entry point of `symbol` and its form; null when no form resolves.
void* External_FindSymbol(void* module, const char* symbol, int32_t argumentBytes, int32_t* form);
const DLL_RFunction* External_GetFunction(int32_t index);
int32_t External_FunctionCount();

// Calls bound function `index`; the result is the real 0 whenever no call is made.
void Extension_CallNative(CInstance* self, CInstance* other, int32_t index, int32_t argc, RValue* args,
                          RValue* result);

// The workers of external_define and external_free.
int32_t ExternalDefine(const char* library, const char* symbol, int32_t callKind, int32_t argumentCount,
                       const int32_t* argumentKinds, bool returnsText);
void ExternalFree(const char* library);

// The first library of the "|"-separated list that exists in the game's folder gets its entry
// `entry` called with `argument`.
void Extension_PreGraphicsInit(const char* files, const char* entry, const char* argument);

// Why the file at `path` cannot be a library of this machine; empty when nothing is wrong.
std::string DescribeLibraryFileProblem(const char* path);
// The name of an ELF machine number ("Unknown" for others).
const char* GetMachineTypeName(int32_t machine);

// Forgets every bound function and id table and unloads the libraries (tests).
void External_FreeAll();
