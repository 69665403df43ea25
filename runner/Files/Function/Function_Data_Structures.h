#pragma once
// The six id tables of the data structures, their handles and the "DsMutex"; the helpers
// other subsystems fill maps and lists with; the ds_* built-ins (registered as the "DS.."
// family) and the direct entries compiled code calls.
//
// A handle is a reference value (tag << 32 | index). Indices are handed out lowest free first
// and tables never shrink, so a stale handle names whatever was created next at its index.
#include <cstdint>

struct RValue;
class CInstance;
class CDS_List;
class CDS_Map;
class CDS_Grid;
class CDS_Queue;
class CDS_Stack;
class CDS_Priority;

constexpr int32_t DS_TAG_LIST = 0x2000001;
constexpr int32_t DS_TAG_MAP = 0x2000002;
constexpr int32_t DS_TAG_GRID = 0x2000004;
constexpr int32_t DS_TAG_QUEUE = 0x2000008;
constexpr int32_t DS_TAG_STACK = 0x2000010;
constexpr int32_t DS_TAG_PRIORITY = 0x2000020;

template <typename T>
struct DsTable {
    T** items = nullptr;
    int32_t count = 0;    // one past the highest index ever handed out; never shrinks
    int32_t capacity = 0; // grows by 16

    // The lowest free index (the slot stays null until the caller stores its structure).
    int32_t Alloc();
    T* Get(int32_t index) const { return index >= 0 && index < count ? items[index] : nullptr; }
};

extern DsTable<CDS_Map> g_DsMaps;
extern DsTable<CDS_List> g_DsLists;
extern DsTable<CDS_Stack> g_DsStacks;
extern DsTable<CDS_Queue> g_DsQueues;
extern DsTable<CDS_Grid> g_DsGrids;
extern DsTable<CDS_Priority> g_DsPriorities;

// Scoped hold of the recursive "DsMutex" (made on first use, never destroyed). It guards the
// list and map tables and the contents of maps; the other kinds are main-thread only.
class DsMutexLock {
public:
    DsMutexLock();
    ~DsMutexLock();
    DsMutexLock(const DsMutexLock&) = delete;
    DsMutexLock& operator=(const DsMutexLock&) = delete;
};

int32_t AllocDsListIndex(); // no lock: the caller holds it or is the main thread
int32_t AllocDsMapIndex();  // takes the DsMutex
// The list of a live index, else raises "Data structure with index does not exist." (null).
CDS_List* GetDsList(int32_t index);
// The map slot (null outside the table), read under the DsMutex.
CDS_Map* GetDsMap(int32_t index);
CDS_Grid** GetDsGridArray(int32_t* count);
CDS_Priority** GetDsPriorityArray(int32_t* count);
CDS_Queue** GetDsQueueArray(int32_t* count);
CDS_Stack** GetDsStackArray(int32_t* count);

// Live counts for debug_event("ResourceCounts"): maxIndex the highest live index (-1 none),
// slotCount the table's count.
int32_t DsGrid_CountLive(int32_t* maxIndex, int32_t* slotCount);
int32_t DsList_CountLive(int32_t* maxIndex, int32_t* slotCount);
int32_t DsMap_CountLive(int32_t* maxIndex, int32_t* slotCount);
int32_t DsPriority_CountLive(int32_t* maxIndex, int32_t* slotCount);
int32_t DsQueue_CountLive(int32_t* maxIndex, int32_t* slotCount);
int32_t DsStack_CountLive(int32_t* maxIndex, int32_t* slotCount);

// Destroys list or map `index` as its destroy built-in does (cascade included) and nulls the
// slot; nothing for a free slot. The DsMutex is held.
void DsList_DestroyIndex(int32_t index);
void DsMap_DestroyIndex(int32_t index);

// A map of 256 buckets from `count` triples {const char* key, double number, const char*
// string or null}: the string when given, else the number; a repeated key keeps the first.
int32_t BuildDsMap(int32_t count, ...);
// false for a null key or a map index that names no map; true otherwise (also when the key
// was already present and nothing was added).
bool DsMap_AddBool(int32_t map, const char* key, bool flag);
bool DsMap_AddRealChecked(int32_t map, const char* key, double number);
// Destroys the map as ds_map_destroy does; a free or unknown index prints (unless quiet)
// "DestroyDsMap Attempting to destroy map that has already been destroyed %d\n".
void DestroyDsMap(int32_t index, bool quiet);

// Fillers for asynchronous events and extensions: the key is added only when absent (true
// when added). An index that names no live map adds nothing and answers false.
bool DsMap_AddString(int32_t map, const char* key, const char* value);
bool DsMap_AddReal(int32_t map, const char* key, double value);
bool DsMap_AddInt64(int32_t map, const char* key, int64_t value);
void DsMap_AddValue(int32_t map, const char* key, const RValue* value);
int32_t DsList_Create();
void DsList_AddInt64(int32_t list, int64_t value);
// Appends the map index as a real and marks it as a map.
void DsList_AddMap(int32_t list, int32_t map);
void DsList_Clear(int32_t list);
void DsMap_AddList(int32_t map, const char* key, int32_t list);
void DsMap_Clear(int32_t map);

// Empties every table (shutdown, game_change): maps, lists, stacks, queues, grids, priority
// queues, then async_load = -1; counts stay.
void FreeAllDataStructures();

// The built-ins, in their registration order (the "DS.." family).
void DS_RegisterBuiltins();
void InitFunctions_DS();

// Direct entries of compiled code.
bool Fast_ds_map_add(int32_t map, const RValue* key, const RValue* value);
RValue* Fast_ds_grid_create(RValue* result, int32_t width, int32_t height);
RValue* Fast_ds_grid_get(RValue* result, int32_t grid, int32_t x, int32_t y);
void Fast_ds_grid_set(int32_t grid, int32_t x, int32_t y, const RValue* value);
// Swaps the checked and unchecked ds_grid_get / ds_grid_set (the checking switch calls it).
void DsGrid_SelectAccessors(bool checks);

