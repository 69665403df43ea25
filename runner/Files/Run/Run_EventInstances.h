#pragma once
// The walk every event pass makes: the objects that handle (type, number) in list order, each
// object's instances in list order, skipping those with a flag of the mask and those created
// after the pass read its stamp.
#include <cstdint>
#include <vector>

#include "Files/Base/Instance_Class.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Object/Object_Main.h"

template <typename Visit>
void ForEventInstances(int32_t type, int32_t number, int64_t stamp, uint32_t skipMask, Visit visit) {
    const ObjectList& objects = ObjectLists_Get(type, number);
    for (int32_t k = 0; k < objects.count; ++k) {
        // A copy, so that the handler may add or remove instances.
        CObjectDef* object = Object_FindByIndex(objects.items[k]);
        if (!object) continue;
        std::vector<CInstance*> instances = object->instances.ToVector();
        for (CInstance* instance : instances) {
            if ((instance->instanceFlags & skipMask) || instance->createdStep > stamp) continue;
            visit(instance);
        }
    }
}
