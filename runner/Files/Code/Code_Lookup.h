#pragma once
// Finding an instance by id, deciding whether a value names something callable, and comparing
// arrays element by element. The object table lookup (Object_FindByIndex) lives with the
// object table.
#include <cstdint>

struct RValue;
struct RValueArray;
class CInstance;

// The instance-id map: a chained hash map of 512 buckets (bucket = id AND 511).
struct InstanceMapNode {
    InstanceMapNode* next;
    int32_t key;
    CInstance* value;
};
struct InstanceIdMap {
    static constexpr int32_t kBuckets = 512;
    InstanceMapNode* buckets[kBuckets] = {};
    int32_t mask = kBuckets - 1;
    int32_t count = 0;

    // Adds (or re-points) the node of the instance's id.
    void Add(CInstance* instance);
    // Removes the node of id when it holds this instance (any instance when null).
    void Remove(int32_t id, CInstance* instance = nullptr);
    CInstance* Find(int32_t id) const;
    // Frees every node (the instances are not touched).
    void Clear();
};
extern InstanceIdMap g_InstanceMap;

// The instance with that id whatever its flags; null for a negative id or none.
CInstance* Instance_FindById(int32_t id);
// A method object, or a number or script reference naming a built-in, script or extension function.
bool RValue_IsFunctionRef(const RValue* v);
// 0 when equal element by element (nested arrays compared the same way).
int32_t RValueArray_Compare(const RValueArray* a, const RValueArray* b);
