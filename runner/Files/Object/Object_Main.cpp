#include "Files/Object/Object_Main.h"

#include <algorithm>
#include <map>
#include <memory>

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
    RunTrace("event %d %d %d", handler->type, handler->number, self ? static_cast<int>(self->m_id) : -1);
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
    g_Objects.clear();
    g_ObjectLists.clear();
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
    auto* instance = static_cast<SeamInstance*>(self);
    if (g_NewRoomRequest != -1 && !(instance->flags & INSTANCE_UI_SPACE)) {
        bool stays = (instance->flags & INSTANCE_PERSISTENT) || g_CurrentRoom->persistent;
        bool allowed = type <= 14 && ((0x4087u >> type) & 1u);
        if (!stays || !allowed) return false;
    }
    CObjectDef* object = Object_FindByIndex(instance->objectIndex);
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
    RunTrace("moment %d %d %d", timeline, moment, self ? static_cast<int>(self->m_id) : -1);
}

void TimeLine_FreeAll() { g_TimeLines.clear(); }

bool Instance_AdvancePath(SeamInstance* instance) {
    if (instance->pathIndex < 0 || !instance->pathEndReached) return false;
    instance->pathEndReached = false;
    return true;
}

void Instance_ApplyFrictionGravity(SeamInstance*) {}

// No sprites are loaded yet.
bool Sprite_Exists(int32_t) { return false; }
