#include "Files/Object/Object_Collision.h"

#include <memory>

#include "Files/Base/Instance_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Run/Run_Trace.h"

uint32_t g_CollisionExclusionMask = 0;
bool g_AllObjectsInTrees = false;

namespace {
// Freed at exit too: a game that ends without Collision_FreeTrees leaves nothing behind.
std::unique_ptr<CollisionTree> g_Trees[3];
} // namespace

void CollisionTree::Insert(const float boxMin[2], const float boxMax[2], CInstance* instance) {
    entries.push_back({boxMin[0], boxMin[1], boxMax[0], boxMax[1], instance});
}

bool CollisionTree::Update(const float boxMin[2], const float boxMax[2], CInstance* instance) {
    for (Entry& e : entries) {
        if (e.instance != instance) continue;
        e = {boxMin[0], boxMin[1], boxMax[0], boxMax[1], instance};
        return true;
    }
    return false;
}

bool CollisionTree::Remove(CInstance* instance) {
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].instance != instance) continue;
        entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
        return true;
    }
    return false;
}

int32_t CollisionTree::Search(const float boxMin[2], const float boxMax[2], Visitor visitor, void* context) const {
    int32_t hits = 0;
    // By index: a visitor may move entries of other instances (box refreshes append at the end).
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        if (e.minX > boxMax[0] || e.maxX < boxMin[0] || e.minY > boxMax[1] || e.maxY < boxMin[1]) continue;
        ++hits;
        if (!visitor(e.instance, context)) break;
    }
    return hits;
}

int32_t CollisionTree::Depth() const {
    int32_t level = 0;
    for (size_t capacity = 6; capacity < entries.size(); capacity *= 6) ++level;
    return level;
}

CollisionTree* Collision_GetTree(int32_t space) {
    if (space < 0 || space > 2) return nullptr;
    if (!g_Trees[space]) g_Trees[space] = std::make_unique<CollisionTree>();
    return g_Trees[space].get();
}

int32_t Collision_SpaceOf(const CInstance* instance) {
    if (instance->instanceFlags & INSTANCE_COLLISION_SPACE_2) return 2;
    if (instance->instanceFlags & INSTANCE_COLLISION_SPACE_1) return 1;
    return 0;
}

void Collision_InsertInstance(CInstance* instance) {
    if (instance->instanceFlags & INSTANCE_BBOX_DIRTY) Compute_BoundingBox(instance, false);
    CollisionTree* tree = Collision_GetTree(Collision_SpaceOf(instance));
    if (instance->instanceFlags & INSTANCE_IN_TREE) Collision_RemoveInstance(instance);
    float lo[2] = {instance->bbox_left, instance->bbox_top};
    float hi[2] = {instance->bbox_right, instance->bbox_bottom};
    tree->Insert(lo, hi, instance);
    instance->instanceFlags |= INSTANCE_IN_TREE;
}

void Collision_RemoveInstance(CInstance* instance) {
    instance->instanceFlags &= ~INSTANCE_IN_TREE;
    if (CollisionTree* own = g_Trees[Collision_SpaceOf(instance)].get(); own && own->Remove(instance)) return;
    for (auto& tree : g_Trees)
        if (tree) tree->Remove(instance);
}

void CInstance::ComputeBoundingBoxFromMask(const CollisionBox&) {
    if (!IsLive() && !(instanceFlags & INSTANCE_IN_TREE)) return;
    bool wanted = (instanceFlags & INSTANCE_IN_TREE) ||
                  (objectDef && (objectDef->flags & (OBJECT_IN_TREES | OBJECT_COLLISION_EVENTS)));
    if (!wanted || (instanceFlags & g_CollisionExclusionMask)) return;
    // The stand-in finds the entry by instance, so the old box is not needed; the entry keeps
    // its place, so that searches visit in a stable order.
    float lo[2] = {bbox_left, bbox_top}, hi[2] = {bbox_right, bbox_bottom};
    if ((instanceFlags & INSTANCE_IN_TREE) && Collision_GetTree(Collision_SpaceOf(this))->Update(lo, hi, this)) return;
    if (instanceFlags & INSTANCE_IN_TREE) Collision_RemoveInstance(this);
    Collision_InsertInstance(this);
}

void Collision_ResetTrees(bool reinsert) {
    for (auto& tree : g_Trees) {
        if (!tree) continue;
        for (const CollisionTree::Entry& e : tree->entries) e.instance->instanceFlags &= ~INSTANCE_IN_TREE;
        tree->Clear();
    }
    g_AllObjectsInTrees = false;
    if (!reinsert || !g_CurrentRoom) return;
    for (CInstance* instance : g_CurrentRoom->active) {
        if (instance->instanceFlags & g_CollisionExclusionMask) continue;
        CObjectDef* object = instance->objectDef;
        bool wanted = KeepAllCollisions || (instance->instanceFlags & INSTANCE_SOLID) ||
                      (object && (object->flags & (OBJECT_IN_TREES | OBJECT_COLLISION_EVENTS)));
        if (wanted) Collision_InsertInstance(instance);
    }
}

void Collision_FlushPendingUpdates() {
    InstanceListNode* head = Collision_PendingList();
    while (head->next != head) {
        InstanceListNode* node = head->next;
        node->prev->next = node->next;
        node->next->prev = node->prev;
        node->next = node->prev = node;
        CInstance* instance = node->owner;
        if (!instance) continue;
        if (instance->instanceFlags & INSTANCE_BBOX_DIRTY) {
            Compute_BoundingBox(instance, true);
        } else if (instance->instanceFlags & INSTANCE_IN_TREE) {
            CollisionBox box{instance->bbox_left, instance->bbox_top, instance->bbox_right, instance->bbox_bottom};
            instance->ComputeBoundingBoxFromMask(box);
        }
    }
}

void Collision_FreeTrees() {
    for (auto& tree : g_Trees) {
        if (!tree) continue;
        for (const CollisionTree::Entry& e : tree->entries) e.instance->instanceFlags &= ~INSTANCE_IN_TREE;
        tree.reset();
    }
    g_AllObjectsInTrees = false;
}

bool KeepAllCollisions = false;
int32_t g_CollisionUpdateCount = 0;

namespace {
InstanceListNode g_PendingBoxes{&g_PendingBoxes, &g_PendingBoxes, nullptr};

void UnlinkNode(InstanceListNode* node) {
    node->prev->next = node->next;
    node->next->prev = node->prev;
    node->next = node->prev = node;
}
void LinkFront(InstanceListNode* head, InstanceListNode* node) {
    if (node->next != node) UnlinkNode(node);
    node->next = head->next;
    node->prev = head;
    head->next->prev = node;
    head->next = node;
}
} // namespace

InstanceListNode* Collision_PendingList() { return &g_PendingBoxes; }

void CInstance::QueueCollisionUpdate() {
    if (!objectDef) return;
    if (!(objectDef->flags & (OBJECT_COLLISION_EVENTS | OBJECT_IN_TREES)) && !(instanceFlags & INSTANCE_SOLID)) return;
    ++g_CollisionUpdateCount;
    LinkFront(&g_PendingBoxes, &pendingBoxLink);
}

void CInstance::RemoveFromCollision() {
    if (instanceFlags & INSTANCE_IN_TREE) Collision_RemoveInstance(this);
    instanceFlags &= ~INSTANCE_IN_TREE;
    if (pendingBoxLink.next != &pendingBoxLink) UnlinkNode(&pendingBoxLink);
}

void HandleCollision() { RunTrace("HandleCollision"); }
