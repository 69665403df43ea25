#include "Files/Code/VM_Debug.h"

#include <climits>
#include <cstring>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/GC_Main.h"
#include "Files/Base/Instance_Class.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_String.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics_API/DirectX11/RenderStateManagerM.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Script/Script_Main.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Files/Variable/Variable_Names.h"

uint8_t* const VMBreakpointFree = reinterpret_cast<uint8_t*>(uintptr_t{0xFFFFFFFFu});
VMBreakpoint VMBreakpointTable[VMBreakpointTableSize] = {};
int32_t DebugSentNameLimit = 0;

namespace {

// Static initialisation cannot name the free marker in an aggregate; the first use does.
struct TableInit {
    TableInit() { Debug_ClearBreakpoints(); }
} g_TableInit;

uint32_t ReadWord(const uint8_t* at) {
    uint32_t w;
    std::memcpy(&w, at, 4);
    return w;
}
void PutWord(uint8_t* at, uint32_t w) { std::memcpy(at, &w, 4); }

} // namespace

// ---- Breakpoints ---------------------------------------------------------------------------

void Debug_ClearBreakpoints() {
    for (VMBreakpoint& entry : VMBreakpointTable) {
        entry.address = VMBreakpointFree;
        entry.savedWord = 0;
    }
}

void Debug_ClearBreakpoints_Alt() {
    Debug_ClearBreakpoints();
    g_DebugLink.instructionCounter = 0;
}

VMBreakpoint* Debug_FindBreakpoint(const uint8_t* address) {
    for (int32_t i = 0; i < VMBreakpointSearchLimit; ++i)
        if (VMBreakpointTable[i].address == address) return &VMBreakpointTable[i];
    return nullptr;
}

void Debug_SetBreakpoint(uint8_t* address, int32_t conditionLength, uint8_t* condition) {
    if (Debug_FindBreakpoint(address)) return;
    VMBreakpoint* entry = Debug_FindBreakpoint(VMBreakpointFree);
    if (!entry) return;
    entry->address = address;
    entry->conditionLength = conditionLength;
    entry->condition = condition;
    entry->savedWord = ReadWord(address);
}

void Debug_ClearBreakpoint(uint8_t* address) {
    if (address == VMBreakpointFree) return;
    if (VMBreakpoint* entry = Debug_FindBreakpoint(address)) {
        entry->address = VMBreakpointFree;
        entry->savedWord = 0;
    }
}

namespace {
bool g_Armed = false;
} // namespace

bool Debug_BreakpointsArmed() { return g_Armed; }

void Debug_ArmBreakpoints() {
    if (g_DebugLink.skipBreakpoint) return;
    g_Armed = true;
    for (VMBreakpoint& entry : VMBreakpointTable)
        if (entry.address != VMBreakpointFree) PutWord(entry.address, VMBreakWord);
}

void Debug_DisarmBreakpoints() {
    g_Armed = false;
    for (int32_t i = VMBreakpointTableSize - 1; i >= 0; --i) {
        VMBreakpoint& entry = VMBreakpointTable[i];
        if (entry.address != VMBreakpointFree) PutWord(entry.address, entry.savedWord);
    }
}

// ---- Wire primitives -----------------------------------------------------------------------

void Debug_WriteU32(IBuffer* buffer, uint32_t v) { buffer->WriteBlock(1, &v, 4); }
void Debug_WriteU16(IBuffer* buffer, uint16_t v) { buffer->WriteBlock(1, &v, 2); }
void Debug_WriteU64(IBuffer* buffer, uint64_t v) { buffer->WriteBlock(1, &v, 8); }
void Debug_WriteF32(IBuffer* buffer, float v) { buffer->WriteBlock(1, &v, 4); }
void Debug_WriteF64(IBuffer* buffer, double v) { buffer->WriteBlock(1, &v, 8); }

void Debug_WriteString(IBuffer* buffer, const char* text) {
    if (!text) text = "<null>";
    const size_t n = std::strlen(text) + 1;
    Debug_WriteU32(buffer, static_cast<uint32_t>(n));
    buffer->WriteBlock(1, text, static_cast<int32_t>(n));
}

namespace {

void WriteS32(IBuffer* buffer, int32_t v) { Debug_WriteU32(buffer, static_cast<uint32_t>(v)); }
void WriteFlag(IBuffer* buffer, bool v) { Debug_WriteU32(buffer, v ? 1u : 0u); }
uint64_t Address(const void* p) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)); }

// A counted list: a u32 0 now, patched with the number of entries when the list ends.
class CountedList {
  public:
    explicit CountedList(IBuffer* buffer) : m_Buffer(buffer), m_At(buffer->m_Position) { Debug_WriteU32(buffer, 0); }
    void Add() { ++m_Count; }
    ~CountedList() {
        const int32_t end = m_Buffer->m_Position;
        m_Buffer->Seek(0, m_At);
        Debug_WriteU32(m_Buffer, m_Count);
        m_Buffer->Seek(0, end);
    }
    CountedList(const CountedList&) = delete;
    CountedList& operator=(const CountedList&) = delete;

  private:
    IBuffer* m_Buffer;
    int32_t m_At;
    uint32_t m_Count = 0;
};

void WriteObjectBlock(IBuffer* buffer, VXObjectBase* object) {
    if (object && object->m_objectKind == OBJECT_KIND_INSTANCE) {
        Debug_WriteU32(buffer, static_cast<uint32_t>(static_cast<CInstance*>(object)->id));
        return;
    }
    Debug_WriteU32(buffer, 0xFFFFFFFFu);
    RValue v;
    v.flags = 0;
    if (object)
        RValue_InitObject(&v, object);
    else
        RValue_InitUnset(&v);
    RValue_WriteToDebugBuffer(&v, buffer);
}

// Errors raised while values are read (accessors, built-in getters) are only recorded.
class SuppressErrors {
  public:
    SuppressErrors() : m_Saved(ErrorSuppressed) { ErrorSuppressed = true; }
    ~SuppressErrors() { ErrorSuppressed = m_Saved; }
    SuppressErrors(const SuppressErrors&) = delete;
    SuppressErrors& operator=(const SuppressErrors&) = delete;

  private:
    bool m_Saved;
};

} // namespace

void RValue_WriteToDebugBuffer(const RValue* value, IBuffer* buffer) {
    Debug_WriteU32(buffer, value->kind);
    switch (value->kind & 0x0FFFFFFFu) {
    case VALUE_REAL:
    case VALUE_BOOL: Debug_WriteF64(buffer, value->real); break;
    case VALUE_STRING: Debug_WriteString(buffer, value->str ? value->str->text : nullptr); break;
    case VALUE_ARRAY:
    case VALUE_PTR:
    case VALUE_INT64:
    case VALUE_REF: Debug_WriteU64(buffer, static_cast<uint64_t>(value->v64)); break;
    case VALUE_OBJECT:
        Debug_WriteU64(buffer, Address(value->obj));
        WriteS32(buffer, value->obj ? value->obj->m_objectKind : 0);
        break;
    case VALUE_INT32: WriteS32(buffer, value->v32); break;
    default: break;
    }
}

uint32_t Debug_WriteRange(IBuffer* buffer, int32_t total, int32_t* start) {
    Debug_WriteU32(buffer, static_cast<uint32_t>(total));
    uint32_t n;
    if (*start < 0) {
        *start = 0;
        n = total <= 50 ? static_cast<uint32_t>(total < 0 ? 0 : total) : 0;
    } else if (*start <= total) {
        const int32_t left = total - *start;
        n = static_cast<uint32_t>(left < 50 ? left : 50);
    } else {
        n = 0;
    }
    Debug_WriteU32(buffer, n);
    return n;
}

// ---- Instances, members, locals, globals ----------------------------------------------------

namespace {

// A built-in variable's value by name, undefined when it has none to give.
void BuiltinValue(CInstance* instance, const char* name, RValue* out) {
    out->flags = 0;
    RValue_InitUndefined(out);
    const int32_t id = BuiltinVariable_Find(name);
    if (id >= 0) BuiltinVariable_Get(instance, id, INT_MIN, out);
}

float BuiltinNumber(CInstance* instance, const char* name) {
    RValue v;
    BuiltinValue(instance, name, &v);
    float f = 0;
    const uint32_t kind = RValue_Kind(&v);
    if (kind == VALUE_REAL || kind == VALUE_BOOL) f = static_cast<float>(v.real);
    else if (kind == VALUE_INT32) f = static_cast<float>(v.v32);
    else if (kind == VALUE_INT64) f = static_cast<float>(v.v64);
    RValue_Release(&v);
    return f;
}

void WriteBuiltinRecord(IBuffer* buffer, CInstance* instance, const char* name) {
    RValue v;
    BuiltinValue(instance, name, &v);
    RValue_WriteToDebugBuffer(&v, buffer);
    RValue_Release(&v);
}

} // namespace

void Debug_WriteInstance(IBuffer* buffer, CInstance* in) {
    SuppressErrors suppress;
    auto f32 = [&](float v) { Debug_WriteF32(buffer, v); };
    auto u32 = [&](int64_t v) { Debug_WriteU32(buffer, static_cast<uint32_t>(v)); };
    u32(in->id);
    u32(in->object_index);
    f32(in->x), f32(in->y);
    f32(in->direction), f32(in->friction), f32(in->gravity), f32(in->gravity_direction);
    f32(in->hspeed), f32(in->vspeed), f32(in->speed);
    f32(in->xprevious), f32(in->yprevious);
    u32(in->sprite_index);
    f32(in->image_alpha), f32(in->image_angle);
    u32(in->image_blend);
    f32(in->GetImageIndex());
    u32(static_cast<int64_t>(in->GetImageNumber()));
    f32(in->image_speed), f32(in->image_xscale), f32(in->image_yscale);
    for (int32_t i = 0; i < INSTANCE_ALARM_COUNT; ++i) u32(in->GetAlarm(i));
    const InstancePathState* path = in->pathState;
    u32(path ? path->pathIndex : -1);
    f32(path ? path->position : 0), f32(path ? path->positionPrevious : 0);
    u32(path ? path->endAction : 0);
    f32(path ? path->scale : 1);
    f32(path ? path->speed : 0), f32(path ? path->orientation : 0);
    f32(in->xstart), f32(in->ystart);
    WriteFlag(buffer, in->instanceFlags & INSTANCE_PERSISTENT);
    f32(in->depth);
    WriteFlag(buffer, in->instanceFlags & INSTANCE_VISIBLE);
    WriteS32(buffer, in->mask_index);
    WriteFlag(buffer, in->instanceFlags & INSTANCE_SOLID);
    if (in->instanceFlags & INSTANCE_BBOX_DIRTY) Compute_BoundingBox(in, true);
    f32(in->bbox_top), f32(in->bbox_bottom), f32(in->bbox_left), f32(in->bbox_right);
    if (CSprite* sprite = Sprite_GetByIndex(in->sprite_index)) {
        f32(static_cast<float>(sprite->width) * in->image_xscale);
        f32(static_cast<float>(sprite->height) * in->image_yscale);
        f32(static_cast<float>(sprite->xOrigin) * in->image_xscale);
        f32(static_cast<float>(sprite->yOrigin) * in->image_yscale);
    } else {
        f32(0), f32(0), f32(0), f32(0);
    }
    // Rows of the physics body: what the built-in variables give, all 0 without a body.
    static const char* const kPhysics[] = {
        "phy_active",     "phy_fixed_rotation", "phy_angular_velocity", "phy_linear_velocity_x",
        "phy_linear_velocity_y", "phy_speed_x", "phy_speed_y",         "phy_position_x",
        "phy_position_y", "phy_rotation",       "phy_bullet",           "phy_com_x",
        "phy_com_y",      "phy_dynamic",        "phy_kinematic",        "phy_inertia",
        "phy_mass",       "phy_sleeping"};
    static const bool kFlagRow[] = {true,  true,  false, false, false, false, false, false, false,
                                    false, true,  false, false, true,  true,  false, false, true};
    for (size_t i = 0; i < sizeof kPhysics / sizeof kPhysics[0]; ++i) {
        const float v = in->physicsBody ? BuiltinNumber(in, kPhysics[i]) : 0.0f;
        if (kFlagRow[i])
            WriteFlag(buffer, v != 0);
        else
            f32(v);
    }
    u32(path ? path->timelineIndex : -1);
    WriteFlag(buffer, in->instanceFlags & INSTANCE_TIMELINE_RUNNING);
    f32(path ? path->timelineSpeed : -1);
    f32(path ? path->timelinePosition : -1);
    WriteFlag(buffer, in->instanceFlags & INSTANCE_TIMELINE_LOOP);
    WriteBuiltinRecord(buffer, in, "layer");
    WriteBuiltinRecord(buffer, in, "sequence_instance");
    WriteFlag(buffer, in->instanceFlags & INSTANCE_COLLISION_SPACE_1);
    u32((in->instanceFlags & INSTANCE_COLLISION_SPACE_2) ? 2 : ((in->instanceFlags & INSTANCE_COLLISION_SPACE_1) ? 1 : 0));
    Debug_WriteInstanceMembers(buffer, in, true);
}

namespace {

template <typename Visit> void ForEachMember(const MemberMap* map, Visit visit) {
    for (int32_t i = 0; i < map->capacity; ++i) {
        const MemberMapEntry& e = map->entries[i];
        if (e.hash != 0 && e.value) visit(e.key, e.value);
    }
}

} // namespace

void Debug_WriteInstanceMembers(IBuffer* buffer, VXObjectBase* object, bool enabled) {
    CountedList list(buffer);
    if (!enabled || !object || !object->m_members) return;
    ForEachMember(object->m_members, [&](int32_t slot, RValue* value) {
        if ((value->kind & RVALUE_KIND_MASK) == VALUE_UNSET) return;
        if (slot < DebugSentNameLimit) {
            WriteS32(buffer, slot);
        } else {
            WriteS32(buffer, -1);
            Debug_WriteString(buffer, Variable_NameOfSlot(slot));
        }
        RValue_WriteToDebugBuffer(value, buffer);
        list.Add();
    });
}

void Debug_WriteLocals(IBuffer* buffer, VXObjectBase* locals, bool enabled) {
    CountedList list(buffer);
    if (!enabled || !locals || !locals->m_members) return;
    ForEachMember(locals->m_members, [&](int32_t slot, RValue* value) {
        WriteS32(buffer, slot);
        RValue_WriteToDebugBuffer(value, buffer);
        list.Add();
    });
}

void Debug_WriteObjectMembers(IBuffer* buffer, VXObjectBase* object, bool enabled) {
    CountedList list(buffer);
    if (!enabled || !object) return;
    SuppressErrors suppress;
    int32_t guard = 0;
    for (VXObjectBase* visited = object; visited && guard < 1024; visited = visited->m_prototype, ++guard) {
        if (!visited->m_members) continue;
        const char* cls = visited->m_className;
        if (cls && (std::strcmp(cls, "[[Instance]]") == 0 || std::strcmp(cls, "[[Method]]") == 0)) continue;
        ForEachMember(visited->m_members, [&](int32_t slot, RValue* value) {
            if (value->kind == VALUE_UNSET) return;
            Debug_WriteString(buffer, Variable_NameOfSlot(slot));
            if (RValue_Kind(value) == VALUE_UNDEFINED) {
                RValue_WriteToDebugBuffer(value, buffer);
            } else {
                RValue read;
                read.flags = 0;
                RValue_InitUndefined(&read);
                RValue_ReadIndexed(&read, value, reinterpret_cast<CInstance*>(object), ARRAY_INDEX_NONE, false, false);
                RValue_WriteToDebugBuffer(&read, buffer);
                RValue_Release(&read);
            }
            list.Add();
        });
    }
}

void Debug_WriteGlobals(IBuffer* buffer, bool enabled) {
    CountedList list(buffer);
    if (!enabled || !GlobalObject || !GlobalObject->m_members) return;
    ForEachMember(GlobalObject->m_members, [&](int32_t slot, RValue* value) {
        const uint32_t kind = RValue_Kind(value);
        if (kind == VALUE_UNSET) return;
        if (kind == VALUE_OBJECT &&
            (!value->obj || value->obj->m_objectKind == OBJECT_KIND_METHOD || value->obj->m_objectKind == OBJECT_KIND_CONTAINER))
            return;
        if (slot < 100000) return;
        const int32_t index = slot - 100000;
        if (slot >= DebugSentNameLimit && index < UserNameTableCount && index < UserNameTableCapacity && UserNameTable &&
            UserNameTable[index]) {
            WriteS32(buffer, -1);
            Debug_WriteString(buffer, UserNameTable[index]);
        } else {
            WriteS32(buffer, index);
        }
        RValue_WriteToDebugBuffer(value, buffer);
        list.Add();
    });
}

void Debug_WriteInstanceList(IBuffer* buffer, bool enabled) {
    CountedList list(buffer);
    if (!enabled || !g_CurrentRoom) return;
    for (CInstance* in = g_CurrentRoom->active.first; in; in = in->roomNext) {
        Debug_WriteU32(buffer, static_cast<uint32_t>(in->id));
        Debug_WriteU32(buffer, static_cast<uint32_t>(in->object_index));
        list.Add();
    }
}

void Debug_WriteDsCounts(IBuffer* buffer) {
    Debug_WriteU32(buffer, static_cast<uint32_t>(g_DsLists.count));
    Debug_WriteU32(buffer, static_cast<uint32_t>(g_DsStacks.count));
    Debug_WriteU32(buffer, static_cast<uint32_t>(g_DsMaps.count));
    Debug_WriteU32(buffer, static_cast<uint32_t>(g_DsQueues.count));
    Debug_WriteU32(buffer, static_cast<uint32_t>(g_DsPriorities.count));
    Debug_WriteU32(buffer, static_cast<uint32_t>(g_DsGrids.count));
}

// ---- Data structures -----------------------------------------------------------------------

namespace {

constexpr uint32_t kMissing = 0xFFFFFFFFu;

} // namespace

void GetDSGrid(IBuffer* buffer, int32_t index, int32_t start) {
    CDS_Grid* grid = g_DsGrids.Get(index);
    if (!grid) {
        Debug_WriteU32(buffer, kMissing);
        return;
    }
    const int32_t w = grid->m_width, h = grid->m_height;
    Debug_WriteU32(buffer, static_cast<uint32_t>(w));
    Debug_WriteU32(buffer, static_cast<uint32_t>(h));
    int32_t columns;
    if (start < 0) {
        start = 0;
        columns = static_cast<int64_t>(w) * h <= 400 ? w : 0;
    } else {
        columns = start < w ? 1 : 0;
    }
    Debug_WriteU32(buffer, static_cast<uint32_t>(columns));
    for (int32_t x = start; x < start + columns; ++x)
        for (int32_t y = 0; y < h; ++y) RValue_WriteToDebugBuffer(grid->Cell(x, y), buffer);
}

void GetDSList(IBuffer* buffer, int32_t index, int32_t start) {
    DsMutexLock lock;
    CDS_List* list = g_DsLists.Get(index);
    if (!list) {
        Debug_WriteU32(buffer, kMissing);
        return;
    }
    const uint32_t n = Debug_WriteRange(buffer, list->Size(), &start);
    for (uint32_t i = 0; i < n; ++i) RValue_WriteToDebugBuffer(&list->m_items[start + static_cast<int32_t>(i)], buffer);
}

void GetDSMap(IBuffer* buffer, int32_t index, int32_t start) {
    DsMutexLock lock;
    CDS_Map* map = g_DsMaps.Get(index);
    if (!map) {
        Debug_WriteU32(buffer, kMissing);
        return;
    }
    const int32_t size = map->Size();
    const uint32_t n = Debug_WriteRange(buffer, size, &start);
    int32_t seen = 0;
    uint32_t written = 0;
    map->ForEach([&](MapEntry* entry) {
        if (written >= n) return false;
        if (seen++ < start) return true;
        RValue_WriteToDebugBuffer(&entry->key, buffer);
        RValue_WriteToDebugBuffer(&entry->value, buffer);
        ++written;
        return true;
    });
    for (; written < n; ++written)
        g_DebugConsole.Output("GetDSMap ERROR: mapSize=%d startIndex=%d count=%d\n", size, start, static_cast<int32_t>(n));
}

void GetDSPriority(IBuffer* buffer, int32_t index, int32_t start) {
    CDS_Priority* priority = g_DsPriorities.Get(index);
    if (!priority) {
        Debug_WriteU32(buffer, kMissing);
        return;
    }
    const uint32_t n = Debug_WriteRange(buffer, priority->Size(), &start);
    for (uint32_t i = 0; i < n; ++i) {
        const int32_t at = start + static_cast<int32_t>(i);
        RValue_WriteToDebugBuffer(&priority->m_values[at], buffer);
        Debug_WriteU64(buffer, static_cast<uint64_t>(priority->m_priorities[at].v64));
    }
}

void GetDSQueue(IBuffer* buffer, int32_t index, int32_t start) {
    CDS_Queue* queue = g_DsQueues.Get(index);
    if (!queue) {
        Debug_WriteU32(buffer, kMissing);
        return;
    }
    const uint32_t n = Debug_WriteRange(buffer, queue->Size(), &start);
    for (uint32_t i = 0; i < n; ++i)
        RValue_WriteToDebugBuffer(&queue->m_items[queue->m_head + start + static_cast<int32_t>(i)], buffer);
}

void GetDSStack(IBuffer* buffer, int32_t index, int32_t start) {
    CDS_Stack* stack = g_DsStacks.Get(index);
    if (!stack) {
        Debug_WriteU32(buffer, kMissing);
        return;
    }
    const int32_t count = stack->Size();
    const uint32_t n = Debug_WriteRange(buffer, count, &start);
    for (uint32_t i = 0; i < n; ++i)
        RValue_WriteToDebugBuffer(&stack->m_items[count - 1 - start - static_cast<int32_t>(i)], buffer);
}

namespace {

// The store of every debugger write: the structure's proxy is the collector's container.
bool Store(DS_GCProxy*& proxy, int32_t type, void* target, RValue* slot, const RValue* value, bool clearFirst) {
    if (clearFirst) RValue_AssignUndefined(slot);
    DS_StoreValue(proxy, type, target, slot, value);
    return true;
}

} // namespace

bool Debug_SetDsGridCell(int32_t index, int32_t x, int32_t y, const RValue* value) {
    CDS_Grid* grid = g_DsGrids.Get(index);
    if (!grid || x < 0 || y < 0 || x >= grid->m_width || y >= grid->m_height) return false;
    return Store(grid->m_gcProxy, DS_TYPE_GRID, grid, grid->Cell(x, y), value, false);
}

bool Debug_SetDsListItem(int32_t index, int32_t i, const RValue* value) {
    DsMutexLock lock;
    CDS_List* list = g_DsLists.Get(index);
    if (!list || i < 0 || i >= list->Size()) return false;
    return Store(list->m_gcProxy, DS_TYPE_LIST, list, &list->m_items[i], value, true);
}

bool Debug_SetDsMapValue(int32_t index, int32_t n, const RValue* value) {
    DsMutexLock lock;
    CDS_Map* map = g_DsMaps.Get(index);
    if (!map || n < 0 || n >= map->Size()) return false;
    MapEntry* found = nullptr;
    int32_t seen = 0;
    map->ForEach([&](MapEntry* entry) {
        if (seen++ < n) return true;
        found = entry;
        return false;
    });
    if (!found) return false;
    return Store(map->m_gcProxy, DS_TYPE_MAP, map, &found->value, value, true);
}

bool Debug_SetDsPriorityItem(int32_t index, int32_t i, const RValue* value) {
    CDS_Priority* priority = g_DsPriorities.Get(index);
    if (!priority || i < 0 || i >= priority->Size()) return false;
    return Store(priority->m_gcProxy, DS_TYPE_PRIORITY, priority, &priority->m_values[i], value, true);
}

bool Debug_SetDsQueueItem(int32_t index, int32_t i, const RValue* value) {
    CDS_Queue* queue = g_DsQueues.Get(index);
    if (!queue || i < 0 || i >= queue->Size()) return false;
    return Store(queue->m_gcProxy, DS_TYPE_QUEUE, queue, &queue->m_items[queue->m_head + i], value, true);
}

bool Debug_SetDsStackItem(int32_t index, int32_t i, const RValue* value) {
    CDS_Stack* stack = g_DsStacks.Get(index);
    if (!stack || i < 0 || i >= stack->Size()) return false;
    return Store(stack->m_gcProxy, DS_TYPE_STACK, stack, &stack->m_items[stack->Size() - 1 - i], value, true);
}

// ---- Handles -------------------------------------------------------------------------------

VXObjectBase* Debug_LiveObject(uint64_t handle) {
    if (handle == 0) return nullptr;
    GCObjectTable& table = GCObjectTable::Get();
    for (int32_t s = 0; s < table.capacity; ++s)
        if (table.slots && table.slots[s] && Address(table.slots[s]) == handle) return table.slots[s];
    return nullptr;
}

RValueArray* Debug_LiveArray(uint64_t handle) {
    if (handle == 0) return nullptr;
    GCObjectTable& table = GCObjectTable::Get();
    for (int32_t s = 0; s < table.capacity; ++s) {
        VXObjectBase* object = table.slots ? table.slots[s] : nullptr;
        if (object && object->m_objectKind == OBJECT_KIND_ARRAY) {
            RValueArray* array = static_cast<GCArrayThing*>(object)->m_array;
            if (array && Address(array) == handle) return array;
        }
    }
    return nullptr;
}

// ---- Call stack and break state ------------------------------------------------------------

namespace {

void WriteValues(IBuffer* buffer, const RValue* values, int32_t n) {
    for (int32_t i = 0; i < n && values; ++i) RValue_WriteToDebugBuffer(&values[i], buffer);
}

} // namespace

void Debug_WriteCallStack(IBuffer* buffer, VMFrame* frame, bool enabled) {
    if (!enabled) {
        Debug_WriteU32(buffer, 0xFFFFFFFFu);
        return;
    }
    const int32_t argCount = VMCurrentArgCount > 0 && VMCurrentArgs ? VMCurrentArgCount : 0;
    Debug_WriteU32(buffer, static_cast<uint32_t>(argCount));
    WriteValues(buffer, VMCurrentArgs, argCount);
    CountedList list(buffer);
    bool first = true;
    for (VMFrame* f = frame; f; f = f->parent, first = false) {
        if (!first) {
            Debug_WriteU64(buffer, Address(f->codePointer));
            Debug_WriteU32(buffer, static_cast<uint32_t>(f->pc));
            WriteObjectBlock(buffer, f->self);
            WriteObjectBlock(buffer, f->other);
            const int32_t n = f->args && f->argCount > 0 ? f->argCount : 0;
            Debug_WriteU32(buffer, static_cast<uint32_t>(n));
            WriteValues(buffer, f->args, n);
            Debug_WriteLocals(buffer, f->locals, true);
            list.Add();
        }
        uint8_t* top = f->frameTop;
        const int32_t limit = f->callDepth < 100 ? f->callDepth : 100;
        for (int32_t visited = 0; top && visited < limit; ++visited) {
            VMCallRecord record;
            std::memcpy(&record, top, sizeof record);
            if (record.marker != VMCallRecordMarker) __builtin_trap();
            if (!record.buffer) break;
            Debug_WriteU64(buffer, Address(record.buffer->code));
            Debug_WriteU32(buffer, static_cast<uint32_t>(record.pc));
            WriteObjectBlock(buffer, record.self);
            WriteObjectBlock(buffer, record.other);
            const int32_t n = record.argCount > 0 ? record.argCount : 0;
            Debug_WriteU32(buffer, static_cast<uint32_t>(n));
            WriteValues(buffer, reinterpret_cast<const RValue*>(f->StackEnd() - record.argsDistance), n);
            Debug_WriteLocals(buffer, record.locals, true);
            list.Add();
            if (record.frameTopDistance < 0) break;
            top = f->StackEnd() - record.frameTopDistance;
        }
    }
}

void Debug_WriteBreakState(IBuffer* buffer, uint32_t flags) {
    SuppressErrors suppress;
    if (VMFrame* frame = CurrentVMFrame) {
        Debug_WriteU64(buffer, Address(frame->codePointer));
        Debug_WriteU32(buffer, static_cast<uint32_t>(frame->pc));
        WriteObjectBlock(buffer, frame->self);
        WriteObjectBlock(buffer, frame->other);
        Debug_WriteLocals(buffer, frame->locals, flags & 0x10);
        if ((flags & 0x20) && frame->self && frame->self->m_objectKind == OBJECT_KIND_INSTANCE) {
            Debug_WriteU32(buffer, 1);
            Debug_WriteInstance(buffer, frame->self);
        } else {
            Debug_WriteU32(buffer, 0);
        }
        Debug_WriteCallStack(buffer, frame, flags & 0x40);
    } else {
        Debug_WriteU64(buffer, 0xFFFFFFFFFFFFFFFFull);
    }
    Debug_WriteGlobals(buffer, flags & 0x8);
    Debug_WriteOutput(buffer);
    Debug_WriteDsCounts(buffer);
    Debug_WriteInstanceList(buffer, flags & 0x1);
    if (flags & 0x2) {
        Debug_WriteU32(buffer, 40);
        g_RenderStateManager.WriteStates(buffer);
        Debug_WriteU32(buffer, g_DrawColour);
        Debug_WriteU32(buffer, g_DrawAlpha & 0xFF);
        Debug_WriteU32(buffer, 0);
    } else {
        Debug_WriteU32(buffer, 0);
    }
    Debug_WriteTextureInfo(buffer, flags & 0x4);
    Debug_WritePendingMessage(buffer);
}

void Debug_WriteGlobalsAndInstances(IBuffer* buffer, uint32_t flags) {
    SuppressErrors suppress;
    Debug_WriteGlobals(buffer, flags & 0x8);
    Debug_WriteDsCounts(buffer);
    Debug_WriteInstanceList(buffer, flags & 0x1);
}
