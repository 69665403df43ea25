#pragma once
// The name tables of variable slots: a string-keyed Robin Hood map, the user name map and
// tables, the global name table and the per-global flag bytes. The built-in variables and the
// slot lookups built on these tables are in Code_Variable.h.
#include <cstdint>

// String-keyed open-addressing map (Robin Hood probing, power-of-two capacity, 8 at birth).
// Keys are not copied: the caller keeps them alive (or passes owned copies).
struct HashStrEntry {
    int32_t value;
    const char* key;
    uint32_t hash; // 0: empty
};
struct HashStrMap {
    int32_t capacity = 0;
    int32_t count = 0;
    int32_t mask = 0;
    int32_t growThreshold = 0;  // int(capacity * 0.6f)
    int32_t probeThreshold = 0; // int(capacity * 0.4f)
    int32_t longestProbe = 0;
    HashStrEntry* entries = nullptr;
    void (*elementDestructor)(HashStrEntry* entry) = nullptr;

    static HashStrMap* Create(int32_t capacity = 8);
    static void Destroy(HashStrMap* map);
    static uint32_t HashOf(const char* key); // MurmurHash3 x86 32, seed 0, top bit clear; 0 is 1
    void Insert(const char* key, int32_t value);
    HashStrEntry* Find(const char* key) const;
    // Removes a key (through the element hook), shifting the entries after it back home.
    bool Remove(const char* key);

private:
    void Rehash(int32_t newCapacity);
};

// Name tables (index = slot - 100000).
extern HashStrMap* UserNameMap;
extern char** UserNameTable;
extern int32_t UserNameTableCount;
extern int32_t UserNameTableCapacity;
extern char** GlobalNameTable;
extern int32_t GlobalNameTableCount;
extern int32_t GlobalNameTableCapacity;
extern char** InstanceNameTable;
extern int32_t InstanceNameTableCount;
extern uint8_t* GlobalFlags;
extern int32_t GlobalFlagsCount;
constexpr int32_t GLOBAL_FLAGS_SIZE = 10000;

// Appends a user name (an owned copy) and maps it; returns 100000 + its index.
int32_t Variable_AppendUserName(const char* name);
// Global variable names of the data file and the compiled code: same rule as
// Variable_SlotForName; the name joins GlobalNameTable.
int32_t Variable_GlobalSlotForName(const char* name, int32_t kind, int32_t id);
// A built-in id, else the InstanceNameTable index of an equal name + 100000, else a new entry.
int32_t Variable_InstanceSlotForName(const char* name);
// Maps an owned copy of name to slot, and records the name in the instance and user name
// tables at slot - 100000.
void Variable_AddNameSlot(const char* name, int32_t slot);
// Discards the global and user name tables and makes them anew with these capacities, with a
// new empty UserNameMap.
void VariableTables_Init(int32_t globalCount, int32_t userCount, int32_t localsCount);
// GlobalFlags: 10000 zero bytes.
void Variable_Global_Init();
// Frees every name table (tests and shutdown).
void VariableTables_Free();
// Changes whenever the name tables are made anew or freed, so that slot ids kept by callers can
// be told to be stale.
extern uint32_t g_VariableTablesGeneration;
