#include "Files/Variable/Variable_Names.h"

#include <cstring>

#include "Files/Code/Code_Variable.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Support/Support_Various.h"
#include "Platform/MemoryManager.h"

HashStrMap* UserNameMap = nullptr;
char** UserNameTable = nullptr;
int32_t UserNameTableCount = 0;
int32_t UserNameTableCapacity = 0;
char** GlobalNameTable = nullptr;
int32_t GlobalNameTableCount = 0;
int32_t GlobalNameTableCapacity = 0;
char** InstanceNameTable = nullptr;
int32_t InstanceNameTableCount = 0;
uint8_t* GlobalFlags = nullptr;
int32_t GlobalFlagsCount = 0;

namespace {
constexpr const char* kTag = "Files/Variable/Variable_Names";

char* CopyName(const char* name) {
    size_t n = std::strlen(name) + 1;
    char* copy = static_cast<char*>(MemoryManager_Alloc(n, kTag, __LINE__, false));
    std::memcpy(copy, name, n);
    return copy;
}

template <typename T> T* AllocZeroed(int32_t count) {
    if (count <= 0) return nullptr;
    return static_cast<T*>(MemoryManager_Alloc(sizeof(T) * static_cast<size_t>(count), kTag, __LINE__, true));
}

void FreeNames(char**& table, int32_t& count, int32_t capacity) {
    if (table)
        for (int32_t i = 0; i < capacity; ++i) MemoryManager_Free(table[i]);
    MemoryManager_Free(table);
    table = nullptr;
    count = 0;
}

// UserNameMap owns its keys.
void FreeKey(HashStrEntry* entry) { MemoryManager_Free(const_cast<char*>(entry->key)); }

HashStrMap* NewUserNameMap() {
    HashStrMap* map = HashStrMap::Create(8);
    map->elementDestructor = FreeKey;
    return map;
}

void DestroyUserNameMap() {
    if (!UserNameMap) return;
    for (int32_t i = 0; i < UserNameMap->capacity; ++i)
        if (UserNameMap->entries[i].hash) MemoryManager_Free(const_cast<char*>(UserNameMap->entries[i].key));
    HashStrMap::Destroy(UserNameMap);
    UserNameMap = nullptr;
}

HashStrMap* UserMap() {
    if (!UserNameMap) UserNameMap = NewUserNameMap();
    return UserNameMap;
}

// Makes room for index i in UserNameTable; the used count covers it.
void EnsureUserIndex(int32_t i) {
    if (i >= UserNameTableCapacity) {
        int32_t capacity = i + 1;
        auto* grown = AllocZeroed<char*>(capacity);
        if (UserNameTable) std::memcpy(grown, UserNameTable, sizeof(char*) * static_cast<size_t>(UserNameTableCapacity));
        MemoryManager_Free(UserNameTable);
        UserNameTable = grown;
        UserNameTableCapacity = capacity;
    }
    if (i >= UserNameTableCount) UserNameTableCount = i + 1;
}
} // namespace

// ---- HashStrMap ----

uint32_t HashStrMap::HashOf(const char* key) {
    // 0 marks a free entry, so a key hashing to 0 is stored as 1 (as the integer maps do).
    uint32_t hash = HashMurmur3(key, static_cast<int32_t>(std::strlen(key)), 0) & 0x7FFFFFFFu;
    return hash ? hash : 1;
}

HashStrMap* HashStrMap::Create(int32_t capacity) {
    auto* map = new HashStrMap();
    map->Rehash(capacity);
    return map;
}

void HashStrMap::Destroy(HashStrMap* map) {
    if (!map) return;
    MemoryManager_Free(map->entries);
    delete map;
}

void HashStrMap::Rehash(int32_t newCapacity) {
    HashStrEntry* old = entries;
    int32_t oldCapacity = capacity;
    capacity = newCapacity;
    mask = newCapacity - 1;
    growThreshold = static_cast<int32_t>(static_cast<float>(newCapacity) * 0.6f);
    probeThreshold = static_cast<int32_t>(static_cast<float>(newCapacity) * 0.4f);
    longestProbe = 0;
    count = 0;
    entries = AllocZeroed<HashStrEntry>(newCapacity);
    if (!old) return;
    // Re-inserting must not replace anything: the destructor stays out of it.
    auto destructor = elementDestructor;
    elementDestructor = nullptr;
    for (int32_t i = 0; i < oldCapacity; ++i)
        if (old[i].hash) Insert(old[i].key, old[i].value);
    elementDestructor = destructor;
    MemoryManager_Free(old);
}

void HashStrMap::Insert(const char* key, int32_t value) {
    if (count > growThreshold || (longestProbe > 16 && count > probeThreshold)) Rehash(capacity * 2);
    ++count;
    HashStrEntry carried{value, key, HashOf(key)};
    int32_t index = static_cast<int32_t>(carried.hash) & mask;
    int32_t distance = 0;
    for (int32_t probes = 0;; ++probes) {
        HashStrEntry& e = entries[index];
        if (e.hash == 0) {
            e = carried;
            if (probes > longestProbe) longestProbe = probes;
            return;
        }
        if (e.hash == carried.hash && std::strcmp(e.key, carried.key) == 0) {
            if (elementDestructor) elementDestructor(&e);
            e.value = carried.value;
            e.key = carried.key;
            --count;
            return;
        }
        int32_t resident = mask & (capacity + index - static_cast<int32_t>(e.hash & static_cast<uint32_t>(mask)));
        if (resident < distance) {
            HashStrEntry swap = e;
            e = carried;
            carried = swap;
            distance = resident;
        }
        index = (index + 1) & mask;
        ++distance;
        if (probes + 1 > longestProbe) longestProbe = probes + 1;
    }
}

HashStrEntry* HashStrMap::Find(const char* key) const {
    if (!entries || !key) return nullptr;
    uint32_t hash = HashOf(key);
    int32_t index = static_cast<int32_t>(hash) & mask;
    for (int32_t distance = 0;; ++distance) {
        HashStrEntry& e = entries[index];
        if (e.hash == 0) return nullptr;
        int32_t resident = mask & (capacity + index - static_cast<int32_t>(e.hash & static_cast<uint32_t>(mask)));
        if (resident < distance) return nullptr;
        if (e.hash == hash && std::strcmp(e.key, key) == 0) return &e;
        index = (index + 1) & mask;
    }
}

bool HashStrMap::Remove(const char* key) {
    HashStrEntry* found = Find(key);
    if (!found) return false;
    if (elementDestructor) elementDestructor(found);
    int32_t index = static_cast<int32_t>(found - entries);
    for (;;) {
        int32_t next = (index + 1) & mask;
        HashStrEntry& e = entries[next];
        if (e.hash == 0 || (static_cast<int32_t>(e.hash) & mask) == next) break;
        entries[index] = e;
        index = next;
    }
    entries[index] = HashStrEntry{0, nullptr, 0};
    --count;
    return true;
}

// ---- Name tables ----

int32_t Variable_AppendUserName(const char* name) {
    if (UserNameTableCount == UserNameTableCapacity) {
        int32_t capacity = (UserNameTableCapacity * 3 + 2) / 2;
        auto* grown = AllocZeroed<char*>(capacity);
        if (UserNameTable) std::memcpy(grown, UserNameTable, sizeof(char*) * static_cast<size_t>(UserNameTableCapacity));
        MemoryManager_Free(UserNameTable);
        UserNameTable = grown;
        UserNameTableCapacity = capacity;
    }
    int32_t index = UserNameTableCount++;
    UserNameTable[index] = CopyName(name);
    UserMap()->Insert(CopyName(name), VARIABLE_SLOT_USER_BASE + index);
    return VARIABLE_SLOT_USER_BASE + index;
}

int32_t Variable_GlobalSlotForName(const char* name, int32_t, int32_t) {
    if (!name) return -1;
    int32_t slot = Variable_SlotForName(name);
    if (GlobalNameTableCount == GlobalNameTableCapacity) {
        int32_t capacity = GlobalNameTableCapacity * 2 + 4;
        auto* grown = AllocZeroed<char*>(capacity);
        if (GlobalNameTable) std::memcpy(grown, GlobalNameTable, sizeof(char*) * static_cast<size_t>(GlobalNameTableCapacity));
        MemoryManager_Free(GlobalNameTable);
        GlobalNameTable = grown;
        GlobalNameTableCapacity = capacity;
    }
    GlobalNameTable[GlobalNameTableCount++] = CopyName(name);
    return slot;
}

int32_t Variable_InstanceSlotForName(const char* name) {
    if (!name) return -1;
    int32_t builtin = BuiltinVariable_Find(name);
    if (builtin >= 0) return builtin;
    for (int32_t i = 0; i < InstanceNameTableCount; ++i)
        if (InstanceNameTable[i] && std::strcmp(InstanceNameTable[i], name) == 0) return VARIABLE_SLOT_USER_BASE + i;
    auto* grown = AllocZeroed<char*>(InstanceNameTableCount + 1);
    if (InstanceNameTable) std::memcpy(grown, InstanceNameTable, sizeof(char*) * static_cast<size_t>(InstanceNameTableCount));
    MemoryManager_Free(InstanceNameTable);
    InstanceNameTable = grown;
    InstanceNameTable[InstanceNameTableCount] = CopyName(name);
    return VARIABLE_SLOT_USER_BASE + InstanceNameTableCount++;
}

void Variable_AddNameSlot(const char* name, int32_t slot) {
    if (!name || slot < VARIABLE_SLOT_USER_BASE) return;
    UserMap()->Insert(CopyName(name), slot);
    int32_t n = slot - VARIABLE_SLOT_USER_BASE;
    if (n >= InstanceNameTableCount) {
        auto* grown = AllocZeroed<char*>(n + 1);
        if (InstanceNameTable) std::memcpy(grown, InstanceNameTable, sizeof(char*) * static_cast<size_t>(InstanceNameTableCount));
        MemoryManager_Free(InstanceNameTable);
        InstanceNameTable = grown;
        InstanceNameTableCount = n + 1;
    }
    if (!InstanceNameTable[n]) InstanceNameTable[n] = CopyName(name);
    EnsureUserIndex(n);
    if (!UserNameTable[n]) UserNameTable[n] = CopyName(name);
}

uint32_t g_VariableTablesGeneration = 0;

void VariableTables_Init(int32_t globalCount, int32_t userCount, int32_t) {
    ++g_VariableTablesGeneration;
    FreeNames(GlobalNameTable, GlobalNameTableCount, GlobalNameTableCapacity);
    FreeNames(UserNameTable, UserNameTableCount, UserNameTableCapacity);
    GlobalNameTableCapacity = globalCount > 0 ? globalCount : 0;
    UserNameTableCapacity = userCount > 0 ? userCount : 0;
    GlobalNameTable = AllocZeroed<char*>(GlobalNameTableCapacity);
    UserNameTable = AllocZeroed<char*>(UserNameTableCapacity);
    DestroyUserNameMap();
    UserNameMap = NewUserNameMap();
    // Script errors can be thrown from now on.
    ScriptErrorsShowOnly = false;
}

void Variable_Global_Init() {
    MemoryManager_Free(GlobalFlags);
    GlobalFlags = AllocZeroed<uint8_t>(GLOBAL_FLAGS_SIZE);
    GlobalFlagsCount = GLOBAL_FLAGS_SIZE;
}

void VariableTables_Free() {
    ++g_VariableTablesGeneration;
    FreeNames(GlobalNameTable, GlobalNameTableCount, GlobalNameTableCapacity);
    FreeNames(UserNameTable, UserNameTableCount, UserNameTableCapacity);
    FreeNames(InstanceNameTable, InstanceNameTableCount, InstanceNameTableCount);
    GlobalNameTableCapacity = UserNameTableCapacity = 0;
    DestroyUserNameMap();
    MemoryManager_Free(GlobalFlags);
    GlobalFlags = nullptr;
    GlobalFlagsCount = 0;
}
