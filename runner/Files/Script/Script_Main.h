#pragma once
// The script table: one CScript per script index (ids 100000 + index), the names in table
// order and a name-to-index map; the SCPT chunk reader, lookups, running a script or built-in
// by id, and the preparation that binds scripts to their code and runs the global
// initialisation code.
#include <cstdint>
#include <vector>

struct RValue;
class CInstance;
class CCode;
class VXObjectBase;
struct CompiledFunctionEntry;

class CScript {
public:
    explicit CScript(const char* name);
    virtual ~CScript();
    CScript(const CScript&) = delete;
    CScript& operator=(const CScript&) = delete;

    CCode* m_code = nullptr; // owned; bytecode mode only
    const CompiledFunctionEntry* m_compiledEntry = nullptr;
    VXObjectBase* m_staticStruct = nullptr;
    int32_t m_codeIndex = 0;     // top bit: a constructor
    char* m_sourceText = nullptr; // owned; only without code
    const char* m_name;
    int32_t m_word = 0;

    bool IsConstructor() const { return m_codeIndex < 0; }
};

void Script_Init();
bool Script_LoadChunk(const uint8_t* payload, uint32_t length, const uint8_t* image);
bool Script_Prepare();
void Script_Free();

int32_t Script_Count();
CScript* Script_GetByIndex(int32_t index);
// id >= 100000 is taken as index id - 100000, smaller values as an index; true when the index
// holds a script.
bool Script_Exists(int32_t id);
// Index of a script by its exact name as the data file gives it ("kwl_Script_<name>"), -1 when absent.
int32_t Script_LookupName(const char* name);
// 100000 + the highest index whose name is "kwl_Script_<name>" or name itself; -1 when none.
int32_t Script_FindId(const char* name);
// The name without "kwl_Script_", or "<undefined>".
const char* Script_GetName(int32_t id);
void Script_GetIds(std::vector<int32_t>& ids);
// The names list entry of an index ("Missing Func" for an empty index), null outside the list.
const char* Script_GetListedName(int32_t index);
CScript* Script_FindByFunction(const void* function);
CScript* Script_GetMethodRecord(int32_t codeIndex);

bool Script_Execute(int32_t id, CInstance* self, CInstance* other, int32_t argc, RValue* result, RValue* args);

// The interpreter's current argument array and count, which Script_Execute swaps.
extern RValue* VMCurrentArgs;
extern int32_t VMCurrentArgCount;
