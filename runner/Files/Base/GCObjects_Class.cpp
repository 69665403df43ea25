#include "Files/Base/GCObjects_Class.h"

#include <vector>

#include "Files/Code/Code_Array.h"
#include "Platform/MemoryManager.h"

GCArrayThing::GCArrayThing() : VXObjectBase(OBJECT_KIND_ARRAY) {
    m_array = static_cast<RValueArray*>(
        MemoryManager_Alloc(sizeof(RValueArray), "Files/Base/GCObjects_Class", __LINE__, true));
}

GCArrayThing::~GCArrayThing() {
    if (!m_array) return;
    for (int32_t i = 0; i < m_array->length; ++i) {
        RValue_Release(&m_array->items[i]);
        RValue_InitUndefined(&m_array->items[i]);
    }
    MemoryManager_Free(m_array->items);
    m_array->items = nullptr;
    MemoryManager_Free(m_array);
    m_array = nullptr;
}

// A plain list of slots until the collector's table with its free ranges replaces it.
namespace {
std::vector<VXObjectBase*> g_Slots;
std::vector<int32_t> g_FreeSlots;
int32_t g_Live = 0;
} // namespace

int32_t GCObjectTable::Add(VXObjectBase* object) {
    int32_t slot;
    if (!g_FreeSlots.empty()) {
        slot = g_FreeSlots.back();
        g_FreeSlots.pop_back();
        g_Slots[slot] = object;
    } else {
        slot = static_cast<int32_t>(g_Slots.size());
        g_Slots.push_back(object);
    }
    ++g_Live;
    return slot;
}

void GCObjectTable::Remove(VXObjectBase* object) {
    int32_t slot = object->m_slot;
    if (slot < 0 || slot >= static_cast<int32_t>(g_Slots.size()) || g_Slots[slot] != object) return;
    g_Slots[slot] = nullptr;
    g_FreeSlots.push_back(slot);
    object->m_slot = -1;
    --g_Live;
}

int32_t GCObjectTable::LiveCount() { return g_Live; }

void GCObjectTable::FreeAll() {
    // Deleting an array holder releases its elements, which never deletes other objects.
    for (size_t i = 0; i < g_Slots.size(); ++i)
        if (VXObjectBase* object = g_Slots[i]) delete object;
    g_Slots.clear();
    g_FreeSlots.clear();
    g_Live = 0;
}
