#pragma once
// The three collision trees (spaces 0, 1, 2) and the queue of pending bounding-box updates.
// Stand-in for the R-tree until the collision subsystem lands: the same insert, remove and
// search interface over a flat list of (box, instance) entries, visited in insertion order.
#include <cstdint>
#include <vector>

class CInstance;

class CollisionTree {
public:
    // Visitor: false stops the search.
    using Visitor = bool (*)(CInstance* instance, void* context);

    void Insert(const float boxMin[2], const float boxMax[2], CInstance* instance);
    // Moves the instance's entry to a new box in place; false when it has none.
    bool Update(const float boxMin[2], const float boxMax[2], CInstance* instance);
    // Takes the instance's entry out; false when it had none.
    bool Remove(CInstance* instance);
    // Calls the visitor for every entry whose box overlaps the query box (edges included);
    // returns the number of entries visited.
    int32_t Search(const float boxMin[2], const float boxMax[2], Visitor visitor, void* context) const;
    // Level of the root of an R-tree of six entries per node holding this many entries (0: a
    // single leaf); small targets are cheaper to test directly than through a deep tree.
    int32_t Depth() const;
    int32_t Count() const { return static_cast<int32_t>(entries.size()); }
    void Clear() { entries.clear(); }

    struct Entry {
        float minX, minY, maxX, maxY;
        CInstance* instance;
    };
    std::vector<Entry> entries;
    bool busy = false; // a segment search is walking the tree
};

// The tree of space 0, 1 or 2, made on first use (null for another space).
CollisionTree* Collision_GetTree(int32_t space);
// 2 when flag 0x4000000 is set, else 1 with 0x2000000, else 0.
int32_t Collision_SpaceOf(const CInstance* instance);
// Inserts an instance with its current box into its space's tree and marks it (0x8000).
void Collision_InsertInstance(CInstance* instance);
// Takes the instance's entry out of its space's tree (or whichever tree holds it).
void Collision_RemoveInstance(CInstance* instance);
// Empties the three trees (clearing the instances' 0x8000) and, when asked, re-inserts the
// current room's instances that the exclusion mask does not keep out.
void Collision_ResetTrees(bool reinsert);
// Brings every queued bounding box and tree entry up to date and empties the queue.
void Collision_FlushPendingUpdates();
// Room or game end: the trees and the all-objects mark go.
void Collision_FreeTrees();

// Instance flags that keep an instance out of the trees (0x200000 during a rollback game).
extern uint32_t g_CollisionExclusionMask;
// Set once every object's instances were put into the trees; cleared when they are rebuilt.
extern bool g_AllObjectsInTrees;

// Collision bookkeeping: instances whose box waits for an update, and the switch that keeps
// every instance in the trees.
extern bool KeepAllCollisions;
extern int32_t g_CollisionUpdateCount; // queued updates (tests)
struct InstanceListNode;
InstanceListNode* Collision_PendingList();
void HandleCollision();
