#pragma once
// The three collision trees (one per collision space), which instances are in them and when,
// the two lists that defer box and collision work to the collision pass (pending updates and
// collision events), and the pass itself.
#include <cstdint>

#include "Files/Object/Object_RTree.h"

class CInstance;
struct InstanceListNode;

using CollisionTree = RTree<CInstance*, float, float, 6, 2>;

// The tree of space 0, 1 or 2, made with 1024 nodes per block on first use (null otherwise).
CollisionTree* Collision_GetTree(int32_t index);
// 2 with instance flag 0x4000000, else 1 with 0x2000000, else 0; 0 for a non-instance.
int32_t Collision_TreeIndexFor(const CInstance* instance);
// True when index is 3 (any space) or the instance's space.
bool Collision_InstanceInTree(const CInstance* instance, int32_t index);
// Inserts an instance with its current box and sets flag 0x8000 (query preparation).
void Collision_InsertInstance(CInstance* instance);
// Refreshes every queued instance and empties the pending-update list.
void Collision_FlushPendingUpdates();
// Rebuilds the three trees from the current room; the argument clears object flag 0x20.
void Collision_ResetTrees(bool clearObjectFlag);
// Deletes the three trees; they are made again on first use.
void Collision_DropTrees();
// Room and game end: three empty trees and both lists emptied.
void CollisionTrees_Free();
// The pending-update and collision-event lists (sentinels of intrusive circular lists).
InstanceListNode* Collision_PendingList();
InstanceListNode* Collision_EventList();

// Instance flags that keep an instance out of the trees (0x200000 added during a rollback game).
extern uint32_t g_CollisionExclusionMask;
// Set once a query asked for all instances: every instance is eligible until the room is cleared.
extern bool KeepAllCollisions;
// A rollback game runs: managed instances stay out of the trees, the pass adds its rollback phase.
extern bool g_RollbackGameActive;
// Counter of the collision pass (instances carry the value of the pass that examined them).
extern int32_t g_CollisionPassCounter;

void HandleCollision();
