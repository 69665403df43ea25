#include "Files/Object/Object_Main.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "Files/Object/Object_Collision.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Trace.h"

int64_t g_StepCounter = 0;

namespace {
std::vector<std::unique_ptr<CObjectDef>> g_Objects;
std::map<int64_t, std::vector<int32_t>> g_ObjectLists;
std::vector<CTimeLine> g_TimeLines;
const std::vector<int32_t> kNoObjects;
int g_EventDepth = 0;

int64_t EventKey(int32_t type, int32_t number) { return (static_cast<int64_t>(type) << 32) | static_cast<uint32_t>(number); }

void RunHandler(const CObjectDef::Handler* handler, CInstance* self, CInstance* other) {
    RunTrace("event %d %d %d", handler->type, handler->number, self ? static_cast<int>(self->id) : -1);
    if (++g_EventDepth > 32) {
        --g_EventDepth;
        return;
    }
    struct Depth {
        ~Depth() { --g_EventDepth; }
    } depth;
    if (handler->code) handler->code(self, other);
}
} // namespace

SeamInstance::SeamInstance(int32_t id, int32_t object) : CInstance(id), objectIndex(object), createdStep(g_StepCounter) {
    for (int32_t& a : alarm) a = -1;
}

const CObjectDef::Handler* CObjectDef::Find(int32_t type, int32_t number) const {
    for (const Handler& h : handlers)
        if (h.type == type && h.number == number) return &h;
    return nullptr;
}

int32_t Object_Define(const char* name, std::vector<CObjectDef::Handler> handlers, bool persistent) {
    auto object = std::make_unique<CObjectDef>();
    object->name = name;
    object->index = static_cast<int32_t>(g_Objects.size());
    object->persistent = persistent;
    object->handlers = std::move(handlers);
    g_Objects.push_back(std::move(object));
    return g_Objects.back()->index;
}

CObjectDef* Object_FindByIndex(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(g_Objects.size())) return nullptr;
    return g_Objects[static_cast<size_t>(index)].get();
}

int32_t Object_Count() { return static_cast<int32_t>(g_Objects.size()); }

void Object_FreeAll() {
    // Instances still alive (freed by a later collection) must not point at freed objects.
    for (auto& object : g_Objects) {
        for (CInstance* i : object->allInstances) {
            if (i->objectDef == object.get()) i->objectDef = nullptr;
            if (i->previousObjectDef == object.get()) i->previousObjectDef = nullptr;
        }
        for (CInstance* i : Instance_ChangedObjectList()) {
            if (i->objectDef == object.get()) i->objectDef = nullptr;
            if (i->previousObjectDef == object.get()) i->previousObjectDef = nullptr;
        }
    }
    g_Objects.clear();
    g_ObjectLists.clear();
    Instance_ChangedObjectList().clear();
    Instance_PendingActivationSet().clear();
}

void Object_AddInstance(SeamInstance* instance) {
    if (CObjectDef* object = Object_FindByIndex(instance->objectIndex)) {
        if (std::find(object->instances.begin(), object->instances.end(), instance) == object->instances.end())
            object->instances.push_back(instance);
    }
}

void Object_RemoveInstance(SeamInstance* instance) {
    if (CObjectDef* object = Object_FindByIndex(instance->objectIndex)) {
        auto& list = object->instances;
        list.erase(std::remove(list.begin(), list.end(), instance), list.end());
    }
}

void ObjectLists_Build() {
    g_ObjectLists.clear();
    for (auto& object : g_Objects)
        for (const auto& h : object->handlers) {
            auto& list = g_ObjectLists[EventKey(h.type, h.number)];
            if (std::find(list.begin(), list.end(), object->index) == list.end()) list.push_back(object->index);
        }
}

void ObjectLists_Free() { g_ObjectLists.clear(); }

const std::vector<int32_t>& ObjectLists_Get(int32_t type, int32_t number) {
    auto it = g_ObjectLists.find(EventKey(type, number));
    return it == g_ObjectLists.end() ? kNoObjects : it->second;
}

bool PerformInstanceEvent(CInstance* self, CInstance* other, int32_t type, int32_t number) {
    if (!g_CurrentRoom) return false;
    // Instances made by the commands are real instances; the stand-in frame's carry its flags.
    auto* seam = dynamic_cast<SeamInstance*>(self);
    uint32_t seamFlags = seam ? seam->flags : 0;
    if (g_NewRoomRequest != -1 && !(seamFlags & INSTANCE_UI_SPACE)) {
        bool stays = ((seamFlags | self->instanceFlags) & INSTANCE_PERSISTENT) || g_CurrentRoom->persistent;
        bool allowed = type <= 14 && ((0x4087u >> type) & 1u);
        if (!stays || !allowed) return false;
    }
    // The instance's own binding once it has one (object changes go through it).
    CObjectDef* object = self->objectDef ? self->objectDef : Object_FindByIndex(seam ? seam->objectIndex : -1);
    if (!object) return true;
    if (const CObjectDef::Handler* h = object->Find(type, number)) RunHandler(h, self, other);
    return true;
}

void PerformObjectEvent(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t number) {
    CObjectDef* object = Object_FindByIndex(objectIndex);
    if (!object) return;
    if (const CObjectDef::Handler* h = object->Find(type, number)) RunHandler(h, self, other);
}

void PerformEventAllInstances(int32_t type, int32_t number) {
    if (!g_CurrentRoom || g_NewRoomRequest != -1) return;
    std::vector<SeamInstance*> list = g_CurrentRoom->active;
    for (SeamInstance* instance : list)
        if (instance->IsLive()) PerformInstanceEvent(instance, instance, type, number);
}

void HandleCollision() { RunTrace("HandleCollision"); }

int32_t TimeLine_Define(std::vector<int32_t> moments) {
    g_TimeLines.push_back(CTimeLine{std::move(moments)});
    return static_cast<int32_t>(g_TimeLines.size()) - 1;
}

CTimeLine* TimeLine_GetByIndex(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(g_TimeLines.size())) return nullptr;
    return &g_TimeLines[static_cast<size_t>(index)];
}

void TimeLine_PerformMoment(CInstance* self, CInstance*, int32_t timeline, int32_t moment) {
    RunTrace("moment %d %d %d", timeline, moment, self ? static_cast<int>(self->id) : -1);
}

void TimeLine_FreeAll() { g_TimeLines.clear(); }

bool Instance_AdvancePath(SeamInstance* instance) {
    if (instance->pathIndex < 0 || !instance->pathEndReached) return false;
    instance->pathEndReached = false;
    return true;
}

void Instance_ApplyFrictionGravity(SeamInstance*) {}

// ---- Stand-ins of the real instances' neighbours ----

bool KeepAllCollisions = false;
int32_t g_CollisionUpdateCount = 0;
bool g_ActiveListsChanged = false;
bool g_ActivationChanged = false;

namespace {
InstanceListNode g_PendingBoxes{&g_PendingBoxes, &g_PendingBoxes, nullptr};
std::vector<CInstance*> g_ChangedObject;
std::vector<CInstance*> g_PendingActivation;
std::vector<std::unique_ptr<CPathAsset>> g_Paths;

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
void EraseFrom(std::vector<CInstance*>& list, CInstance* instance) {
    list.erase(std::remove(list.begin(), list.end(), instance), list.end());
}
} // namespace

void Object_AddInstance(CObjectDef* object, CInstance* instance) {
    if (!object || !instance) return;
    if (std::find(object->instanceList.begin(), object->instanceList.end(), instance) != object->instanceList.end()) return;
    object->instanceList.push_back(instance);
    for (CObjectDef* o = object; o; o = Object_FindByIndex(o->parent)) {
        o->allInstances.push_back(instance);
        if (o->parent == o->index) break;
    }
}

void Object_RemoveInstance(CObjectDef* object, CInstance* instance) {
    if (!object || !instance) return;
    EraseFrom(object->instanceList, instance);
    for (CObjectDef* o = object; o; o = Object_FindByIndex(o->parent)) {
        EraseFrom(o->allInstances, instance);
        if (o->parent == o->index) break;
    }
}

bool Object_IsDescendantOf(int32_t object, int32_t ancestor) {
    for (int32_t depth = 0; object >= 0 && depth < 1000; ++depth) {
        if (object == ancestor) return true;
        CObjectDef* def = Object_FindByIndex(object);
        if (!def) return false;
        object = def->parent;
    }
    return false;
}

const char* Object_GetName(int32_t index) {
    CObjectDef* object = Object_FindByIndex(index);
    return object ? object->name : "<undefined>";
}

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

std::vector<CInstance*>& Instance_ChangedObjectList() { return g_ChangedObject; }
std::vector<CInstance*>& Instance_PendingActivationSet() { return g_PendingActivation; }
void Instance_PendingActivationInsert(CInstance* instance) {
    if (std::find(g_PendingActivation.begin(), g_PendingActivation.end(), instance) == g_PendingActivation.end())
        g_PendingActivation.push_back(instance);
}
void ActivationQueue_Remove(CInstance* instance) {
    EraseFrom(g_PendingActivation, instance);
    EraseFrom(g_ChangedObject, instance);
}

float CPathAsset::GetLength() const {
    float length = 0;
    for (size_t i = 1; i < points.size(); ++i)
        length += std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
    return length;
}

void CPathAsset::GetPosition(float t, float* x, float* y, float* speed) const {
    if (points.empty()) {
        *x = *y = 0;
        *speed = 100;
        return;
    }
    const CPathPoint* a = &points.front();
    const CPathPoint* b = a;
    float local = 0;
    float total = GetLength();
    if (total > 0) {
        float target = std::clamp(t, 0.0f, 1.0f) * total;
        for (size_t i = 1; i < points.size(); ++i) {
            float segment = std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
            a = &points[i - 1];
            b = &points[i];
            if (target <= segment || i + 1 == points.size()) {
                local = segment > 0 ? std::min(target / segment, 1.0f) : 0;
                break;
            }
            target -= segment;
        }
    }
    *x = a->x + (b->x - a->x) * local;
    *y = a->y + (b->y - a->y) * local;
    *speed = a->speed + (b->speed - a->speed) * local;
}

float CPathAsset::GetX(float t) const {
    float x, y, s;
    GetPosition(t, &x, &y, &s);
    return x;
}

float CPathAsset::GetY(float t) const {
    float x, y, s;
    GetPosition(t, &x, &y, &s);
    return y;
}

int32_t Path_Define(std::vector<CPathPoint> points) {
    auto path = std::make_unique<CPathAsset>();
    path->points = std::move(points);
    g_Paths.push_back(std::move(path));
    return static_cast<int32_t>(g_Paths.size()) - 1;
}

CPathAsset* Path_GetByIndex(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(g_Paths.size())) return nullptr;
    return g_Paths[static_cast<size_t>(index)].get();
}

void Path_FreeAll() { g_Paths.clear(); }
