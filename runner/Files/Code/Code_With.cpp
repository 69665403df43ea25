#include "Files/Code/Code_With.h"

#include <vector>

#include "Files/Base/Instance_Class.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Lookup.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Room/Room_Main.h"
#include "Platform/MemoryManager.h"

namespace {

bool IsActive(const CInstance* instance) {
    return (instance->instanceFlags & INSTANCE_CREATED) && !(instance->instanceFlags & INSTANCE_NOT_LIVE);
}

// The last gathered target runs first (it becomes self); the rest wait in the list behind
// the stop mark and are taken from the end back to the front.
int32_t StartList(WithIterator* state, CInstance** self, CInstance** other, const std::vector<CInstance*>& targets) {
    int32_t count = static_cast<int32_t>(targets.size());
    if (count == 0) return 0;
    if (count > 1) {
        state->list = static_cast<VXObjectBase**>(
            MemoryManager_Alloc(sizeof(VXObjectBase*) * count, "Files/Code/Code_With", __LINE__, false));
        if (!state->list) return 0;
        state->list[0] = nullptr;
        for (int32_t i = 0; i < count - 1; ++i) state->list[i + 1] = targets[i];
        state->cursor = state->list + count;
    }
    *self = targets.back();
    *other = state->savedSelf;
    return count;
}

int32_t CollectAll(WithIterator* state, CInstance** self, CInstance** other) {
    if (!g_CurrentRoom) return -1;
    std::vector<CInstance*> targets;
    InstanceIterator it;
    for (it.Init(SELECTOR_ALL, state->savedSelf, state->savedOther, false); it.Current(); it.Next())
        if (IsActive(it.Current())) targets.push_back(it.Current());
    return StartList(state, self, other, targets);
}

int32_t CollectObject(WithIterator* state, CInstance** self, CInstance** other, int32_t objectIndex) {
    std::vector<CInstance*> targets;
    InstanceIterator it;
    for (it.Init(objectIndex, state->savedSelf, state->savedOther, false); it.Current(); it.Next()) {
        CInstance* instance = it.Current();
        if (instance->instanceFlags & INSTANCE_NOT_LIVE) continue;
        bool seen = false;
        for (CInstance* t : targets) seen = seen || t == instance;
        if (!seen) targets.push_back(instance);
    }
    return StartList(state, self, other, targets);
}

int32_t OneTarget(WithIterator* state, CInstance** self, CInstance** other, CInstance* target) {
    *self = target;
    *other = state->savedSelf;
    return 1;
}

} // namespace

int32_t WithIterator_Begin(WithIterator* state, CInstance** self, CInstance** other, const RValue* target) {
    state->savedSelf = *self;
    state->savedOther = *other;
    state->list = nullptr;
    state->cursor = nullptr;
    switch (RValue_Kind(target)) {
    case VALUE_REAL:
    case VALUE_STRING:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
    case VALUE_REF: {
        int32_t n = RValue_ToInt32(target);
        if (n == -9) n = SELECTOR_NOONE;
        if (n == SELECTOR_SELF || n == -6) return OneTarget(state, self, other, state->savedSelf);
        if (n == SELECTOR_OTHER) return OneTarget(state, self, other, state->savedOther);
        if (n == SELECTOR_ALL) return CollectAll(state, self, other);
        if (n == -8) return 0;
        if (n < 0) return -1;
        if (n < 100000) return CollectObject(state, self, other, n);
        CInstance* instance = g_InstanceMap.Find(n);
        if (!instance || !IsActive(instance)) return 0;
        return OneTarget(state, self, other, instance);
    }
    case VALUE_UNDEFINED:
        return -1;
    case VALUE_OBJECT:
        return OneTarget(state, self, other, reinterpret_cast<CInstance*>(target->obj));
    default:
        RaiseRuntimeError("invalid with reference");
        return -1;
    }
}

bool WithIterator_Next(WithIterator* state, CInstance** self) {
    if (!state->list) return false;
    VXObjectBase* next = *--state->cursor;
    if (!next) {
        ++state->cursor; // stay on the stop mark
        return false;
    }
    *self = reinterpret_cast<CInstance*>(next);
    return true;
}

void WithIterator_FreeList(WithIterator* state) {
    MemoryManager_Free(state->list);
    state->list = nullptr;
    state->cursor = nullptr;
}

void WithIterator_End(WithIterator* state, CInstance** self, CInstance** other) {
    WithIterator_FreeList(state);
    *self = state->savedSelf;
    *other = state->savedOther;
}

WithScope::WithScope(CInstance** self, CInstance** other, const RValue* target)
    : m_state{*self, *other, nullptr, nullptr}, m_self(self), m_other(other), m_count(0) {
    m_count = WithIterator_Begin(&m_state, self, other, target);
}

WithScope::~WithScope() { WithIterator_End(&m_state, m_self, m_other); }
