#include "Files/Sequence/Sequence_Object.h"

#include <cstring>

#include "Files/Base/GCObjects_Class.h"
#include "Platform/MemoryManager.h"

int32_t g_SequenceChangeStamp = 1;
SequenceTrackStackData SequenceTrackStack;

int32_t SequenceChangeStamp_Get() { return g_SequenceChangeStamp; }

int32_t SequenceChangeStamp_Next() { return g_SequenceChangeStamp++; }

CSequenceBaseClass::CSequenceBaseClass() : VXObjectBase(0, 0xFFFFFF) {
    Register(OBJECT_KIND_STRUCT);
    changeStamp = g_SequenceChangeStamp;
    refreshStamp = g_SequenceChangeStamp;
    ++g_SequenceChangeStamp;
}

void CSequenceBaseClass::Free(bool keepMap) {
    Detach();
    FreeMembers(keepMap, nullptr);
    delete this;
}

void CSequenceBaseClass::ThreadFree(bool keepMap, GCHandBackLists* batch) {
    FreeMembers(keepMap, batch);
    delete this;
}

bool CSequenceBaseClass::HasChangedSince(int32_t stamp) {
    if (refreshStamp < g_SequenceChangeStamp) {
        RefreshFromChildren();
        refreshStamp = g_SequenceChangeStamp;
    }
    return stamp < changeStamp;
}

int32_t CSequenceBaseClass::SetChanged() {
    changeStamp = SequenceChangeStamp_Next();
    return changeStamp;
}

void SequenceTrackStack_PushObject(CSequenceBaseClass* object) {
    SequenceTrackStackData& s = SequenceTrackStack;
    if (s.count == s.capacity) {
        const int32_t capacity = s.capacity ? s.capacity * 2 : 1;
        s.items = static_cast<CSequenceBaseClass**>(MemoryManager_Realloc(
            s.items, sizeof(CSequenceBaseClass*) * static_cast<size_t>(capacity), __FILE__, __LINE__, false));
        s.capacity = capacity;
    }
    s.items[s.count++] = object;
}

void SequenceTrackStack_Pop() {
    if (SequenceTrackStack.count > 0) --SequenceTrackStack.count;
}

void SequenceTrackStack_Free() {
    MemoryManager_Free(SequenceTrackStack.items);
    SequenceTrackStack = SequenceTrackStackData{};
}

namespace {

CSequenceBaseClass** CopyItems(CSequenceBaseClass* const* items, int32_t count) {
    if (count <= 0) return nullptr;
    const size_t bytes = sizeof(CSequenceBaseClass*) * static_cast<size_t>(count);
    auto* copy = static_cast<CSequenceBaseClass**>(MemoryManager_Alloc(bytes, __FILE__, __LINE__, false));
    std::memcpy(copy, items, bytes);
    return copy;
}

} // namespace

PtrArray PtrArray_Copy(const SequenceTrackStackData& stack) {
    PtrArray path;
    path.count = stack.count;
    path.items = CopyItems(stack.items, stack.count);
    return path;
}

void PtrArray_Free(PtrArray& array) {
    MemoryManager_Free(array.items);
    array.items = nullptr;
    array.count = 0;
}

void PtrArray_Assign(PtrArray& to, const PtrArray& from) {
    if (&to == &from) return;
    PtrArray_Free(to);
    to.count = from.count;
    to.items = CopyItems(from.items, from.count);
}

uint32_t SequenceTrackPath_Hash(const PtrArray& path) {
    uint32_t h = 0;
    for (int32_t k = 0; k < path.count; ++k) {
        const auto w = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(path.items[k]));
        const uint32_t s = static_cast<uint32_t>(k + 7) % 32u;
        // The two shifts add up to 31: the words of neighbouring levels land rotated apart.
        h ^= (w << (31u - s)) | (w >> s);
    }
    return h;
}

bool SequenceTrackPath_Equals(const PtrArray& a, const PtrArray& b) {
    if (a.count != b.count) return false;
    for (int32_t k = 0; k < a.count; ++k)
        if (a.items[k] != b.items[k]) return false;
    return true;
}
