// The dangling-reference check over the persistent managed instances of the room.
#include "Files/Rollback/Rollback_Dangling.h"

#include "Files/Base/Instance_Class.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Rollback/Rollback_State.h"

DanglingRefCheck::DanglingRefCheck(const std::vector<CInstance*>& instances) {
    m_ids.reserve(instances.size());
    for (CInstance* i : instances) m_ids.insert(i->id);
}

bool DanglingRefCheck::IsVisited(CInstance* root, const void* object) const {
    return object == static_cast<const void*>(static_cast<VXObjectBase*>(root)) || m_visited.count(object) != 0;
}

void DanglingRefCheck::CheckInstance(CInstance* instance) {
    if (instance->m_members) CheckMembers(instance, instance->m_members);
}

void DanglingRefCheck::CheckMembers(CInstance* root, MemberMap* members) {
    for (int32_t i = 0; i < members->capacity; ++i) {
        const MemberMapEntry& e = members->entries[i];
        if (e.hash > 0 && e.value && RValue_Kind(e.value) != VALUE_UNSET) CheckValue(root, e.key, e.value);
    }
}

void DanglingRefCheck::CheckValue(CInstance* root, int32_t slot, const RValue* value) {
    switch (RValue_Kind(value)) {
    case VALUE_ARRAY: {
        const RValueArray* array = value->arr;
        // Deeper than any state can hold: the writer refuses it, so nothing below is looked at.
        if (!array || IsVisited(root, array->owner) || m_depth >= ROLLBACK_STATE_MAX_DEPTH) return;
        m_visited.insert(array->owner);
        ++m_depth;
        for (int32_t i = 0; i < array->length; ++i) CheckValue(root, slot, &array->items[i]);
        --m_depth;
        return;
    }
    case VALUE_OBJECT: {
        VXObjectBase* object = value->obj;
        if (!object || object->m_objectKind == OBJECT_KIND_INSTANCE || IsVisited(root, object) ||
            m_depth >= ROLLBACK_STATE_MAX_DEPTH)
            return;
        m_visited.insert(object);
        ++m_depth;
        if (object->m_members) CheckMembers(root, object->m_members);
        --m_depth;
        return;
    }
    case VALUE_REF:
        // Only instance references are written as positions; other references keep their payload.
        if (Ref_Tag(value->v64) != REFTAG_INSTANCE || m_ids.count(Ref_Index(value->v64))) return;
        g_DebugConsole.Output("Warning! Object referenced in variable '%s' does not exist in the current room. Likely "
                              "caused by creating the object in a different room. This reference will be replaced "
                              "with 'undefined' in Rollback state.\n",
                              Variable_NameOfSlot(slot));
        return;
    default: return;
    }
}

void Rollback_CheckDanglingReferences() {
    std::vector<CInstance*> live;
    InstanceIterator it;
    for (it.Init(SELECTOR_ALL, nullptr, nullptr, false); CInstance* i = it.Current(); it.Next())
        if ((i->instanceFlags & INSTANCE_MANAGED) && !(i->instanceFlags & INSTANCE_DEAD)) live.push_back(i);
    DanglingRefCheck check(live);
    for (CInstance* i : live)
        if (i->instanceFlags & INSTANCE_PERSISTENT) check.CheckInstance(i);
}
