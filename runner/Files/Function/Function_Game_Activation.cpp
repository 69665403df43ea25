// The activation built-ins. Two cached snapshots (the active and the deactivated instances of
// one collision space) spare repeated calls in one step a rescan of the room; every change of a
// deactivated flag, destruction and removal of instances and room end mark them stale.
#include <vector>

#include "Files/Base/Instance_Class.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Lookup.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Function/Function_Game.h"
#include "Files/Object/Object_Collision.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Sprite/Sprite_Main.h"

namespace {

constexpr int32_t kEverySpace = 3;
constexpr uint32_t kGone = INSTANCE_DESTROYED | INSTANCE_DESTROY_PENDING;

struct Snapshot {
    std::vector<CInstance*> entries;
    int32_t space = -1;
};
Snapshot g_ActiveSnapshot;
Snapshot g_DeactivatedSnapshot;

using Action = void (*)(CInstance* instance, void* context);

bool InSpace(const CInstance* i, int32_t space) { return space == kEverySpace || Collision_TreeIndexFor(i) == space; }
bool ChangesPending() { return !Instance_PendingActivationSet().empty(); }

// Rebuilt when stale, for another space, or when an action must run on every entry.
Snapshot& Build(bool active, int32_t space, Action action = nullptr, void* context = nullptr) {
    Snapshot& s = active ? g_ActiveSnapshot : g_DeactivatedSnapshot;
    bool& stale = active ? g_ActiveSnapshotStale : g_DeactivatedSnapshotStale;
    if (!stale && s.space == space && !action) return s;
    if (s.entries.capacity() == 0) s.entries.reserve(32);
    s.entries.clear();
    stale = false;
    s.space = space;
    if (!g_CurrentRoom) return s;
    auto collect = [&](RoomInstanceList& list) {
        for (CInstance* i : list.ToVector()) {
            bool wanted = active ? i->IsLive() : (i->instanceFlags & INSTANCE_NOT_LIVE) == INSTANCE_DEACTIVATED;
            if (!wanted || !InSpace(i, space)) continue;
            if (action) action(i, context);
            s.entries.push_back(i);
        }
    };
    RoomInstanceList& own = active ? g_CurrentRoom->active : g_CurrentRoom->deactivated;
    RoomInstanceList& otherList = active ? g_CurrentRoom->deactivated : g_CurrentRoom->active;
    collect(own);
    if (ChangesPending()) collect(otherList);
    return s;
}

int32_t CallerSpace(const CInstance* self) {
    return self && self->m_objectKind == OBJECT_KIND_INSTANCE ? Collision_TreeIndexFor(self) : 0;
}
int32_t SpaceArgument(CInstance* self, int32_t argc, RValue* args, int32_t i) {
    return argc > i ? Arg_GetInt32(args, i) : CallerSpace(self);
}

bool Activatable(const CInstance* i) {
    return i && (i->instanceFlags & kGone) == 0 && (i->instanceFlags & INSTANCE_DEACTIVATED);
}
// Self back to active after a deactivation that should spare it.
void SpareSelf(CInstance* self, bool notMe, bool onlyIfDeactivated) {
    if (!notMe || !self || self->m_objectKind != OBJECT_KIND_INSTANCE || (self->instanceFlags & kGone)) return;
    if (onlyIfDeactivated && !(self->instanceFlags & INSTANCE_DEACTIVATED)) return;
    self->Activate();
}

struct Region {
    float left, top, right, bottom;
    bool inside;
    bool BoxOutside(CInstance* i) const {
        i->EnsureBoundingBox(false);
        return i->bbox_top > bottom || top > i->bbox_bottom || i->bbox_left > right || left > i->bbox_right;
    }
    bool PointOutside(const CInstance* i) const { return i->y > bottom || top > i->y || i->x > right || i->x < left; }
};
Region ReadRegion(RValue* args) {
    float left = Arg_GetFloat(args, 0), top = Arg_GetFloat(args, 1);
    return {left, top, left + Arg_GetFloat(args, 2), top + Arg_GetFloat(args, 3), Arg_GetBool(args, 4)};
}

} // namespace

void F_instance_deactivate_all(RValue&, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    bool notMe = Arg_GetBool(args, 0);
    // A copy: deactivating marks the snapshot stale, and a rebuild may reuse its storage.
    std::vector<CInstance*> entries = Build(true, SpaceArgument(self, argc, args, 1)).entries;
    for (CInstance* i : entries)
        if (i->IsLive()) i->Deactivate();
    SpareSelf(self, notMe, false);
}

void F_instance_deactivate_object(RValue&, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
    int32_t space = SpaceArgument(self, argc, args, 1);
    InstanceIterator it;
    for (it.Init(Arg_GetInt32(args, 0), self, other, false); CInstance* i = it.Current(); it.Next())
        if (i->m_objectKind == OBJECT_KIND_INSTANCE && i->IsLive() && InSpace(i, space)) i->Deactivate();
}

void F_instance_deactivate_region(RValue&, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    Region region = ReadRegion(args);
    bool notMe = Arg_GetBool(args, 5);
    Build(true, SpaceArgument(self, argc, args, 6),
          [](CInstance* i, void* context) {
              auto* r = static_cast<Region*>(context);
              if (i->IsLive() && r->BoxOutside(i) != r->inside) i->Deactivate();
          },
          &region);
    SpareSelf(self, notMe, true);
}

void ActivateSnapshot(int32_t space, int32_t object) {
    std::vector<CInstance*> entries = Build(false, space).entries;
    for (CInstance* i : entries)
        if (Activatable(i) && (object < 0 || Object_IsDescendantOf(i->object_index, object))) i->Activate();
}

void F_instance_activate_all(RValue&, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    std::vector<CInstance*> entries = Build(false, SpaceArgument(self, argc, args, 0)).entries;
    for (CInstance* i : entries) {
        if (!Activatable(i)) continue;
        Instance_PendingActivationInsert(i);
        i->SetDeactivatedFlag(false);
    }
}

void F_instance_activate_object(RValue&, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
    Instance_ActivateMatching(self, other, Arg_GetInt32(args, 0), SpaceArgument(self, argc, args, 1));
}

void F_instance_activate_region(RValue&, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    Region region = ReadRegion(args);
    Build(false, SpaceArgument(self, argc, args, 5),
          [](CInstance* i, void* context) {
              auto* r = static_cast<Region*>(context);
              bool shaped = Sprite_Exists(i->sprite_index) || Sprite_Exists(i->mask_index);
              bool outside = shaped ? r->BoxOutside(i) : r->PointOutside(i);
              if (outside != r->inside && Activatable(i)) i->Activate();
          },
          &region);
}


void Instance_ActivateMatching(CInstance* self, CInstance* other, int32_t target, int32_t space) {
    if (target == SELECTOR_SELF || target == SELECTOR_OTHER) {
        CInstance* who = target == SELECTOR_SELF ? self : other;
        if (who && who->m_objectKind == OBJECT_KIND_INSTANCE && (who->instanceFlags & kGone) == 0) who->Activate();
        return;
    }
    if (target == SELECTOR_ALL) {
        ActivateSnapshot(space, -1);
        return;
    }
    if (target >= VARIABLE_SLOT_USER_BASE) {
        CInstance* i = Instance_FindById(target);
        if (Activatable(i)) i->Activate();
        return;
    }
    if (target >= 0) ActivateSnapshot(space, target);
}
