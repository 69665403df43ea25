#include "Files/Object/Object_Collision.h"

#include <memory>
#include <vector>

#include "Files/Base/Instance_Bounds.h"
#include "Files/Base/Instance_Class.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Debug/Profiler.h"

uint32_t g_CollisionExclusionMask = INSTANCE_DESTROYED | INSTANCE_DEACTIVATED | INSTANCE_IN_TREE | INSTANCE_DESTROY_PENDING;
bool KeepAllCollisions = false;
bool g_RollbackGameActive = false;
int32_t g_CollisionPassCounter = 0;

namespace {

std::unique_ptr<CollisionTree> g_Trees[3];
InstanceListNode g_PendingList{&g_PendingList, &g_PendingList, nullptr};
InstanceListNode g_EventList{&g_EventList, &g_EventList, nullptr};

struct Pair {
    CInstance* a;
    CInstance* b;
};
std::vector<Pair> g_Pairs;
std::vector<CInstance*> g_Kept;

bool Linked(const InstanceListNode* node) { return node->next != node; }
void UnlinkNode(InstanceListNode* node) {
    node->prev->next = node->next;
    node->next->prev = node->prev;
    node->next = node->prev = node;
}
void LinkHead(InstanceListNode* head, InstanceListNode* node) {
    if (Linked(node)) UnlinkNode(node);
    node->next = head->next;
    node->prev = head;
    head->next->prev = node;
    head->next = node;
}
void UnlinkAll(InstanceListNode* head) {
    while (head->next != head) UnlinkNode(head->next);
}

// The instance's box in a tree: its bounding box with min and max in order.
CollisionTree::Rect NormalBox(float l, float t, float r, float b) {
    return {{l < r ? l : r, t < b ? t : b}, {l < r ? r : l, t < b ? b : t}};
}
CollisionTree::Rect NormalBox(const CInstance* i) { return NormalBox(i->bbox_left, i->bbox_top, i->bbox_right, i->bbox_bottom); }

bool Eligible(const CInstance* i) {
    const CObjectDef* o = i->objectDef;
    if (!o || !(o->flags & OBJECT_MAY_BE_IN_TREES)) return false;
    if (!(o->flags & (OBJECT_COLLISION_EVENTS | OBJECT_IN_TREES)) && !(i->instanceFlags & INSTANCE_SOLID) &&
        !KeepAllCollisions)
        return false;
    return !((i->instanceFlags & INSTANCE_MANAGED) && g_RollbackGameActive);
}

// Takes the instance's entry out under a box; failing that, under the root's cover; failing
// that, out of the other spaces' trees (its space may have changed while it had an entry), so
// that no tree keeps an entry of an instance about to be freed.
void RemoveEntry(CInstance* i, const CollisionTree::Rect& box) {
    int32_t own = Collision_TreeIndexFor(i);
    CollisionTree* tree = Collision_GetTree(own);
    if (!tree->Remove(box, i)) return;
    if (tree->Root()->count > 0 && !tree->Remove(tree->Cover(tree->Root()), i)) return;
    for (int32_t k = 0; k < 3; ++k) {
        CollisionTree* t = g_Trees[k].get();
        if (k == own || !t || t->Root()->count == 0) continue;
        if (!t->Remove(t->Cover(t->Root()), i)) return;
    }
}

void Refresh(CInstance* i) {
    if (!(i->instanceFlags & INSTANCE_NOT_LIVE)) Compute_BoundingBox(i, true);
}

void FlushPending() {
    while (Linked(&g_PendingList)) {
        InstanceListNode* node = g_PendingList.next;
        UnlinkNode(node);
        Refresh(node->owner);
    }
}

bool AddPairVisitor(CInstance* candidate, void* context) {
    auto* examined = static_cast<CInstance*>(context);
    if (candidate == examined || candidate->collisionStamp == g_CollisionPassCounter) return true;
    const CObjectDef* mine = examined->objectDef;
    const CObjectDef* theirs = candidate->objectDef;
    bool handled = (mine && mine->GetEvent(4, candidate->object_index)) ||
                   (theirs && theirs->GetEvent(4, examined->object_index));
    if (handled) g_Pairs.push_back({examined, candidate});
    return true;
}

void MoveBack(CInstance* i) {
    i->SetPosition(i->xprevious, i->yprevious);
    if (i->pathState) i->SetPathPosition(i->pathState->positionPrevious);
}

bool Solid(const CInstance* i) { return (i->instanceFlags & INSTANCE_SOLID) != 0; }

// Steps 3 to 5 of a pair: solid ones back, both events, and the rounded mode's move on.
void RunPairEvents(CInstance* a, CInstance* b) {
    if (Solid(a) || Solid(b)) {
        MoveBack(a);
        MoveBack(b);
    }
    PerformInstanceEvent(a, b, 4, b->object_index);
    PerformInstanceEvent(b, a, 4, a->object_index);
    if (CollisionRoundedMode && (Solid(a) || Solid(b))) {
        a->AdvancePath();
        b->AdvancePath();
        a->SetPosition(a->x + a->hspeed, a->y + a->vspeed);
        b->SetPosition(b->x + b->hspeed, b->y + b->vspeed);
        // The moves left both boxes stale: test the new positions, not the old boxes.
        if (Collision_Instance(a, b, true)) {
            MoveBack(a);
            MoveBack(b);
        }
    }
}

void Collision_HandlePair(const Pair& p) {
    if (!Collision_Instance(p.a, p.b, false)) return;
    if ((p.a->instanceFlags | p.b->instanceFlags) & INSTANCE_DEACTIVATED) return;
    p.b->LinkCollisionEventList();
    RunPairEvents(p.a, p.b);
}

// Managed objects' collisions during a rollback game, in object-pair and list order.
void RollbackPhase() {
    for (uint64_t key : CollisionPairs_Get()) {
        CObjectDef* a = Object_FindByIndex(static_cast<int32_t>(key & 0xFFFFFFFF));
        CObjectDef* b = Object_FindByIndex(static_cast<int32_t>(key >> 32));
        if (!a || !b || !((a->flags | b->flags) & OBJECT_MANAGED)) continue;
        std::vector<CInstance*> first = a->instances.ToVector();
        std::vector<CInstance*> second = b->instances.ToVector();
        for (CInstance* e : first) {
            if (!e) break;
            if (e->instanceFlags & INSTANCE_NOT_LIVE) continue;
            for (CInstance* f : second) {
                if (!f) break;
                if (f->instanceFlags & INSTANCE_NOT_LIVE) continue;
                if (Collision_Instance(e, f, true)) RunPairEvents(e, f);
            }
        }
    }
}

} // namespace

CollisionTree* Collision_GetTree(int32_t index) {
    if (index < 0 || index > 2) return nullptr;
    if (!g_Trees[index]) g_Trees[index] = std::make_unique<CollisionTree>(1024);
    return g_Trees[index].get();
}

int32_t Collision_TreeIndexFor(const CInstance* instance) {
    if (!instance || instance->m_objectKind != OBJECT_KIND_INSTANCE) return 0;
    if (instance->instanceFlags & INSTANCE_COLLISION_SPACE_2) return 2;
    if (instance->instanceFlags & INSTANCE_COLLISION_SPACE_1) return 1;
    return 0;
}

bool Collision_InstanceInTree(const CInstance* instance, int32_t index) {
    return index == 3 || index == Collision_TreeIndexFor(instance);
}

InstanceListNode* Collision_PendingList() { return &g_PendingList; }
InstanceListNode* Collision_EventList() { return &g_EventList; }

void Collision_InsertInstance(CInstance* instance) {
    if (instance->instanceFlags & INSTANCE_IN_TREE) return;
    if (instance->instanceFlags & INSTANCE_BBOX_DIRTY) Compute_BoundingBox(instance, false);
    CollisionTree::Rect box = NormalBox(instance);
    Collision_GetTree(Collision_TreeIndexFor(instance))->InsertInstance(box.min, box.max, instance);
    instance->instanceFlags |= INSTANCE_IN_TREE;
}

void CInstance::QueueCollisionUpdate() {
    if (!objectDef) return;
    if (!(objectDef->flags & (OBJECT_COLLISION_EVENTS | OBJECT_IN_TREES)) && !(instanceFlags & INSTANCE_SOLID)) return;
    LinkHead(&g_PendingList, &pendingBoxLink);
    LinkCollisionEventList();
}

void CInstance::LinkCollisionEventList() {
    if (objectDef && (objectDef->flags & OBJECT_COLLISION_EVENTS)) LinkHead(&g_EventList, &collisionEventLink);
}

void CInstance::InitCollision() {
    Compute_BoundingBox(this, true);
    LinkCollisionEventList();
}

void CInstance::UpdateCollisionTree(const CollisionBox& previous) {
    if (!(instanceFlags & INSTANCE_IN_TREE) && (instanceFlags & INSTANCE_NOT_LIVE)) return;
    if (!objectDef) return;
    CollisionTree* tree = Collision_GetTree(Collision_TreeIndexFor(this));
    if (tree->locked || !Eligible(this)) return;
    if (instanceFlags & INSTANCE_IN_TREE)
        RemoveEntry(this, NormalBox(previous.left, previous.top, previous.right, previous.bottom));
    CollisionTree::Rect box = NormalBox(this);
    tree->InsertInstance(box.min, box.max, this);
    instanceFlags |= INSTANCE_IN_TREE;
}

void CInstance::RemoveFromCollision() {
    if (instanceFlags & INSTANCE_IN_TREE) {
        RemoveEntry(this, NormalBox(this));
        instanceFlags &= ~INSTANCE_IN_TREE;
    }
    if (Linked(&pendingBoxLink)) UnlinkNode(&pendingBoxLink);
    if (Linked(&collisionEventLink)) UnlinkNode(&collisionEventLink);
}

void CObjectDef::MarkForCollisionTrees() {
    if (flags & (OBJECT_COLLISION_EVENTS | OBJECT_IN_TREES)) return;
    flags |= OBJECT_IN_TREES;
    children.ForEach([](int32_t, CObjectDef* child) { child->MarkForCollisionTrees(); });
}

void Collision_FlushPendingUpdates() { FlushPending(); }

void Collision_ResetTrees(bool clearObjectFlag) {
    for (auto& tree : g_Trees) tree = std::make_unique<CollisionTree>(1024);
    if (!g_CurrentRoom) return;
    if (clearObjectFlag) Object_ForEachInTable([](CObjectDef* o) { o->flags &= ~OBJECT_IN_TREES; });
    for (CInstance* i : g_CurrentRoom->active) {
        i->instanceFlags &= ~INSTANCE_IN_TREE;
        i->instanceFlags |= INSTANCE_BBOX_DIRTY;
        const CObjectDef* o = i->objectDef;
        if ((o && (o->flags & (OBJECT_COLLISION_EVENTS | OBJECT_IN_TREES))) || Solid(i)) {
            LinkHead(&g_PendingList, &i->pendingBoxLink);
            i->LinkCollisionEventList();
        }
        if (!(i->instanceFlags & g_CollisionExclusionMask) && o && (o->flags & OBJECT_MAY_BE_IN_TREES))
            Compute_BoundingBox(i, true);
    }
    for (CInstance* i : g_CurrentRoom->deactivated) i->instanceFlags &= ~INSTANCE_IN_TREE;
}

void Collision_DropTrees() {
    for (auto& tree : g_Trees) tree.reset();
}

void CollisionTrees_Free() {
    for (auto& tree : g_Trees) {
        if (tree && tree->Count() > 0) {
            // The entries' instances forget that they had one.
            CollisionTree::Rect all = tree->Cover(tree->Root());
            tree->Search(all.min, all.max, [](CInstance* i, void*) {
                i->instanceFlags &= ~INSTANCE_IN_TREE;
                return true;
            }, nullptr);
        }
        tree = std::make_unique<CollisionTree>(1024);
    }
    UnlinkAll(&g_PendingList);
    UnlinkAll(&g_EventList);
}

void HandleCollision() {
    ProfilerScope zone(PZ_HandleCollision);
    g_Pairs.clear();
    FlushPending();
    g_Kept.clear();
    for (InstanceListNode* node = g_EventList.next; node != &g_EventList;) {
        InstanceListNode* next = node->next;
        CInstance* i = node->owner;
        if (i->instanceFlags & INSTANCE_NOT_LIVE) {
            UnlinkNode(node);
            node = next;
            continue;
        }
        CollisionTree::Rect box = NormalBox(i);
        CollisionTree* tree = Collision_GetTree(Collision_TreeIndexFor(i));
        tree->locked = true;
        int32_t hits = 0;
        tree->SearchNode(tree->Root(), box, hits, AddPairVisitor, i);
        tree->locked = false;
        UnlinkNode(node);
        if (i->instanceFlags & INSTANCE_PRECISE_BOX) {
            int32_t mask = i->mask_index >= 0 ? i->mask_index : i->sprite_index;
            if (Sprite_Exists(mask) && Sprite_GetByIndex(mask)->frameCount > 1) g_Kept.push_back(i);
        }
        i->collisionStamp = g_CollisionPassCounter;
        node = next;
    }
    ++g_CollisionPassCounter;
    UnlinkAll(&g_EventList);
    for (CInstance* i : g_Kept) LinkHead(&g_EventList, &i->collisionEventLink);
    for (size_t k = 0; k < g_Pairs.size(); ++k) Collision_HandlePair(g_Pairs[k]);
    if (g_RollbackGameActive && !CollisionPairs_Get().empty()) RollbackPhase();
}
