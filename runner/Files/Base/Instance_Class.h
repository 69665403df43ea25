#pragma once
// An instance of an object. What the runtime core needs of it so far: a collected object of
// object kind 1 with an id (which conversions to numbers give) and its physics body.
#include <cstdint>

#include "Files/Base/VXObjectBase_Class.h"

class CPhysicsObject;

class CInstance : public VXObjectBase {
public:
    explicit CInstance(int32_t id);
    ~CInstance() override = default;
    void Free(bool keepMap) override;
    void ThreadFree(bool keepMap, GCHandBackLists* batch) override;

    int32_t m_id;
    CPhysicsObject* m_physicsObject = nullptr; // null when it has none
};
