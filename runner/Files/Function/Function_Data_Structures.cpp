// The id tables, the DsMutex, the helpers other subsystems use and the release at shutdown.
#include "Files/Function/Function_Data_Structures.h"

#include <cstdarg>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_String.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Function/Function_Data_Structures_Internal.h"
#include "Files/Function/Function_Data_Structures_Secure.h"
#include "Files/Run/Run_Dispatch.h"
#include "Files/Support/Support_Crc32.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Platform/MemoryManager.h"
#include "Platform/Mutex.h"

DsTable<CDS_Map> g_DsMaps;
DsTable<CDS_List> g_DsLists;
DsTable<CDS_Stack> g_DsStacks;
DsTable<CDS_Queue> g_DsQueues;
DsTable<CDS_Grid> g_DsGrids;
DsTable<CDS_Priority> g_DsPriorities;

template <typename T>
int32_t DsTable<T>::Alloc() {
    for (int32_t i = 0; i < count; ++i)
        if (!items[i]) return i;
    if (count >= capacity) {
        auto* grown = static_cast<T**>(
            MemoryManager_Realloc(items, sizeof(T*) * static_cast<size_t>(count + 16), "Function_Data_Structures", __LINE__, true));
        if (!grown) return -1;
        for (int32_t i = capacity; i < count + 16; ++i) grown[i] = nullptr;
        items = grown;
        capacity = count + 16;
    }
    return count++;
}

template struct DsTable<CDS_Map>;
template struct DsTable<CDS_List>;
template struct DsTable<CDS_Stack>;
template struct DsTable<CDS_Queue>;
template struct DsTable<CDS_Grid>;
template struct DsTable<CDS_Priority>;

namespace {

// Made on first use and never destroyed: threads may still take it while the process ends.
Mutex& DsMutex() {
    static Mutex* mutex = new Mutex("DsMutex");
    return *mutex;
}

template <typename T>
int32_t CountLive(const DsTable<T>& table, int32_t* maxIndex, int32_t* slotCount) {
    int32_t live = 0, highest = -1;
    for (int32_t i = 0; i < table.count; ++i) {
        if (!table.items[i]) continue;
        ++live;
        highest = i;
    }
    if (maxIndex) *maxIndex = highest;
    if (slotCount) *slotCount = table.count;
    return live;
}

template <typename T>
void DeleteAll(DsTable<T>& table) {
    for (int32_t i = 0; i < table.count; ++i) {
        T* item = table.items[i];
        if (!item) continue;
        table.items[i] = nullptr;
        delete item;
    }
}

// The helpers store C texts as string keys.
struct TextKey {
    RValue v;
    explicit TextKey(const char* text) {
        v.flags = 0;
        RValue_InitString(&v, text);
    }
    ~TextKey() { RValue_Release(&v); }
    TextKey(const TextKey&) = delete;
    TextKey& operator=(const TextKey&) = delete;
};

bool AddToMap(int32_t map, const char* key, const RValue* value) {
    DsMutexLock lock;
    CDS_Map* target = g_DsMaps.Get(map);
    if (!target || !key) return false;
    TextKey k(key);
    return target->Add(&k.v, value);
}

// True whenever the map exists, also when the key was present and nothing was added.
bool AddChecked(int32_t map, const char* key, const RValue* value) {
    if (!key) return false;
    DsMutexLock lock;
    if (!g_DsMaps.Get(map)) return false;
    AddToMap(map, key, value);
    return true;
}

} // namespace

DsMutexLock::DsMutexLock() { DsMutex().Lock(); }

DsMutexLock::~DsMutexLock() { DsMutex().Unlock(); }

int32_t AllocDsListIndex() { return g_DsLists.Alloc(); }

int32_t AllocDsMapIndex() {
    DsMutexLock lock;
    return g_DsMaps.Alloc();
}

CDS_List* GetDsList(int32_t index) {
    CDS_List* list = g_DsLists.Get(index);
    if (!list) RaiseRuntimeError("Data structure with index does not exist.");
    return list;
}

CDS_Map* GetDsMap(int32_t index) {
    DsMutexLock lock;
    return index >= 0 && index < g_DsMaps.capacity ? g_DsMaps.items[index] : nullptr;
}

CDS_Grid** GetDsGridArray(int32_t* count) {
    *count = g_DsGrids.count;
    return g_DsGrids.items;
}
CDS_Priority** GetDsPriorityArray(int32_t* count) {
    *count = g_DsPriorities.count;
    return g_DsPriorities.items;
}
CDS_Queue** GetDsQueueArray(int32_t* count) {
    *count = g_DsQueues.count;
    return g_DsQueues.items;
}
CDS_Stack** GetDsStackArray(int32_t* count) {
    *count = g_DsStacks.count;
    return g_DsStacks.items;
}

int32_t DsGrid_CountLive(int32_t* maxIndex, int32_t* slotCount) { return CountLive(g_DsGrids, maxIndex, slotCount); }
// Lists and maps may be made on other threads: their tables are read under the lock.
int32_t DsList_CountLive(int32_t* maxIndex, int32_t* slotCount) {
    DsMutexLock lock;
    return CountLive(g_DsLists, maxIndex, slotCount);
}
int32_t DsMap_CountLive(int32_t* maxIndex, int32_t* slotCount) {
    DsMutexLock lock;
    return CountLive(g_DsMaps, maxIndex, slotCount);
}
int32_t DsPriority_CountLive(int32_t* maxIndex, int32_t* slotCount) {
    return CountLive(g_DsPriorities, maxIndex, slotCount);
}
int32_t DsQueue_CountLive(int32_t* maxIndex, int32_t* slotCount) { return CountLive(g_DsQueues, maxIndex, slotCount); }
int32_t DsStack_CountLive(int32_t* maxIndex, int32_t* slotCount) { return CountLive(g_DsStacks, maxIndex, slotCount); }

void DsList_DestroyIndex(int32_t index) {
    DsMutexLock lock;
    CDS_List* list = g_DsLists.Get(index);
    if (!list) return;
    g_DsLists.items[index] = nullptr;
    delete list;
}

void DsMap_DestroyIndex(int32_t index) {
    DsMutexLock lock;
    CDS_Map* map = g_DsMaps.Get(index);
    if (!map) return;
    g_DsMaps.items[index] = nullptr;
    delete map;
}

int32_t BuildDsMap(int32_t count, ...) {
    Crc32InitTable();
    auto* map = new CDS_Map(256);
    va_list args;
    va_start(args, count);
    for (int32_t i = 0; i < count; ++i) {
        const char* key = va_arg(args, const char*);
        double number = va_arg(args, double);
        const char* string = va_arg(args, const char*);
        map->AddEntry(key, number, string);
    }
    va_end(args);
    DsMutexLock lock;
    int32_t index = g_DsMaps.Alloc();
    g_DsMaps.items[index] = map;
    return index;
}

bool DsMap_AddBool(int32_t map, const char* key, bool flag) {
    RValue value;
    value.flags = 0;
    RValue_InitBool(&value, flag);
    return AddChecked(map, key, &value);
}

bool DsMap_AddRealChecked(int32_t map, const char* key, double number) {
    RValue value;
    value.flags = 0;
    RValue_InitReal(&value, number);
    return AddChecked(map, key, &value);
}

void DestroyDsMap(int32_t index, bool quiet) {
    DsMutexLock lock;
    if (!g_DsMaps.Get(index)) {
        if (!quiet) g_DebugConsole.Output("DestroyDsMap Attempting to destroy map that has already been destroyed %d\n", index);
        return;
    }
    DsMap_DestroyIndex(index);
}

bool DsMap_AddString(int32_t map, const char* key, const char* value) {
    RValue v;
    v.flags = 0;
    RValue_InitString(&v, value);
    bool added = AddToMap(map, key, &v);
    RValue_Release(&v);
    return added;
}

bool DsMap_AddReal(int32_t map, const char* key, double value) {
    RValue v;
    v.flags = 0;
    RValue_InitReal(&v, value);
    return AddToMap(map, key, &v);
}

bool DsMap_AddInt64(int32_t map, const char* key, int64_t value) {
    RValue v;
    v.flags = 0;
    RValue_InitInt64(&v, value);
    return AddToMap(map, key, &v);
}

void DsMap_AddValue(int32_t map, const char* key, const RValue* value) {
    DsMutexLock lock;
    if (!g_DsMaps.Get(map)) {
        RaiseRuntimeError("Data structure with index %d, does not exist", map);
        return;
    }
    AddToMap(map, key, value);
}

int32_t DsList_Create() {
    DsMutexLock lock;
    int32_t index = AllocDsListIndex();
    g_DsLists.items[index] = new CDS_List();
    return index;
}

void DsList_AddInt64(int32_t list, int64_t value) {
    CDS_List* target = GetDsList(list);
    if (!target) return;
    RValue v;
    v.flags = 0;
    RValue_InitInt64(&v, value);
    target->Add(&v);
}

void DsList_AddMap(int32_t list, int32_t map) {
    DsMutexLock lock;
    CDS_List* target = GetDsList(list);
    if (!target) return;
    RValue v;
    v.flags = 0;
    RValue_InitReal(&v, map);
    target->Add(&v);
    target->m_items[target->m_count - 1].kind |= DS_MARK_MAP;
}

void DsList_Clear(int32_t list) {
    DsMutexLock lock;
    if (CDS_List* target = GetDsList(list)) target->Clear();
}

void DsMap_AddList(int32_t map, const char* key, int32_t list) {
    DsMutexLock lock;
    CDS_Map* target = g_DsMaps.Get(map);
    if (!target || !key) return;
    if (!g_DsLists.Get(list)) {
        RaiseRuntimeError("Data structure with index does not exist.");
        return;
    }
    RValue v;
    v.flags = 0;
    RValue_InitReal(&v, list);
    v.kind = (v.kind & 0x0FFFFFFF) | DS_MARK_LIST;
    TextKey k(key);
    target->Add(&k.v, &v);
}

void DsMap_Clear(int32_t map) {
    DsMutexLock lock;
    if (CDS_Map* target = g_DsMaps.Get(map)) target->Clear();
    else RaiseRuntimeError("Data structure with index %d, does not exist", map);
}

void FreeAllDataStructures() {
    DsMutexLock lock;
    for (int32_t i = 0; i < g_DsMaps.count; ++i) DsMap_DestroyIndex(i);
    for (int32_t i = 0; i < g_DsLists.count; ++i) DsList_DestroyIndex(i);
    DeleteAll(g_DsStacks);
    DeleteAll(g_DsQueues);
    for (int32_t i = 0; i < g_DsGrids.count; ++i) {
        CDS_Grid* grid = g_DsGrids.items[i];
        if (!grid) continue;
        g_DsGrids.items[i] = nullptr;
        grid->Free();
        delete grid;
    }
    DeleteAll(g_DsPriorities);
    CurrentAsyncMap = -1;
}

// ---------------------------------------------------------------------------------------------
// Registration

void DS_RegisterBuiltins() {
    DS_RegisterListMapBuiltins();
    DS_RegisterGridBuiltins();
    DS_RegisterQueueBuiltins();
    DS_RegisterSecureBuiltins();
}

// A pre-scan that runs again in the same process finds the family registered already.
void InitFunctions_DS() {
    int32_t id = -1;
    if (Function_Find("ds_set_precision", &id) && id >= 0 && id < g_BuiltinFunctionCount) return;
    DS_RegisterBuiltins();
}
