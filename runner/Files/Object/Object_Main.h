#pragma once
// Stand-in for objects, instances and their events until the OBJT reader and the event model
// land: what the frame, the room flow and the dispatch passes need of them. Tests define
// objects with handlers and place instances in rooms; every event performed is reported
// through the run trace as "event <type> <number> <instance id>".
#include <cstdint>
#include <functional>
#include <vector>

#include "Files/Base/Instance_Class.h"
#include "Files/Sprite/Sprite_Main.h"

// Flags of the stand-in frame only (the instance flags are in Instance_Class.h).
constexpr uint32_t INSTANCE_CARRIED_IN = 0x100;
constexpr uint32_t INSTANCE_OUTSIDE_ROOM = 0x2000;
constexpr uint32_t INSTANCE_UI_SPACE = 0x2000000;

// Stand-in for the instance record: the fields the frame reads and writes.
class SeamInstance : public CInstance {
public:
    SeamInstance(int32_t id, int32_t objectIndex);
    bool IsLive() const { return (flags & INSTANCE_NOT_LIVE) == 0; }

    int32_t objectIndex;
    uint32_t flags = 0;
    int64_t createdStep = 0;
    int32_t alarm[12];
    double x = 0, y = 0, xprevious = 0, yprevious = 0, hspeed = 0, vspeed = 0;
    double imageIndex = 0, imageSpeed = 1;
    int32_t spriteIndex = -1, maskIndex = -1;
    int32_t timelineIndex = -1;
    double timelinePosition = 0, timelineSpeed = 1, timelinePrevious = 0;
    // Path following: -1 none; reaching the end raises (7, 8).
    int32_t pathIndex = -1;
    bool pathEndReached = false;
};

using EventHandler = std::function<void(CInstance* self, CInstance* other)>;

// Object flags.
constexpr uint32_t OBJECT_SOLID = 0x1;
constexpr uint32_t OBJECT_VISIBLE = 0x2;
constexpr uint32_t OBJECT_PERSISTENT = 0x4;
constexpr uint32_t OBJECT_COLLISION_EVENTS = 0x8;
constexpr uint32_t OBJECT_IN_TREES = 0x20;
constexpr uint32_t OBJECT_MANAGED = 0x80;

struct CObjectDef {
    const char* name;
    int32_t index;
    bool persistent = false;
    std::vector<SeamInstance*> instances; // live and deactivated, in creation order
    int32_t parent = -1; // object index of the parent, -1 none
    int32_t spriteIndex = -1;
    int32_t maskIndex = -1;
    int32_t depth = 0;
    uint32_t flags = 0;
    bool usesPhysics = false;
    // Physics block: shape kind 0 circle, 1 box, 2 polygon, and its points as (x, y) pairs.
    int32_t physicsShape = 1;
    std::vector<float> physicsPoints;
    std::vector<CInstance*> instanceList; // its own instances
    std::vector<CInstance*> allInstances; // its own and its descendants', live and deactivated
    struct Handler {
        int32_t type, number;
        EventHandler code;
    };
    std::vector<Handler> handlers;
    const Handler* Find(int32_t type, int32_t number) const;
};

// Object table. Object_Define returns the new object's index.
int32_t Object_Define(const char* name, std::vector<CObjectDef::Handler> handlers, bool persistent = false);
CObjectDef* Object_FindByIndex(int32_t index);
int32_t Object_Count();
void Object_FreeAll();
void Object_AddInstance(SeamInstance* instance);
void Object_RemoveInstance(SeamInstance* instance);
// Links an instance into the object's own list and the all-instances list of the object and
// each of its ancestors (and out of them).
void Object_AddInstance(CObjectDef* object, CInstance* instance);
void Object_RemoveInstance(CObjectDef* object, CInstance* instance);
// True when object is ancestor or descends from it.
bool Object_IsDescendantOf(int32_t object, int32_t ancestor);
const char* Object_GetName(int32_t index); // "<undefined>" when none

// Collision bookkeeping: instances whose box waits for an update, and the switch that keeps
// every instance in the trees.
extern bool KeepAllCollisions;
extern int32_t g_CollisionUpdateCount; // queued updates (tests)
InstanceListNode* Collision_PendingList();

// Instances that changed object this step, and the set whose activation changes at its end;
// the markers tell the frame that the active lists changed.
std::vector<CInstance*>& Instance_ChangedObjectList();
std::vector<CInstance*>& Instance_PendingActivationSet();
void Instance_PendingActivationInsert(CInstance* instance);
void ActivationQueue_Remove(CInstance* instance);
extern bool g_ActiveListsChanged;
extern bool g_ActivationChanged;

// Per-event object lists: the objects that handle (type, number), built at game start.
void ObjectLists_Build();
void ObjectLists_Free();
const std::vector<int32_t>& ObjectLists_Get(int32_t type, int32_t number);

// Event stamp shared by the dispatch passes; new instances take its value as createdStep.
extern int64_t g_StepCounter;

bool PerformInstanceEvent(CInstance* self, CInstance* other, int32_t type, int32_t number);
void PerformObjectEvent(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t number);
// Every active instance of the current room; nothing while a room change is pending.
void PerformEventAllInstances(int32_t type, int32_t number);
void HandleCollision();

// Timelines: moment times ascending.
struct CTimeLine {
    std::vector<int32_t> moments;
};
int32_t TimeLine_Define(std::vector<int32_t> moments);
CTimeLine* TimeLine_GetByIndex(int32_t index);
void TimeLine_PerformMoment(CInstance* self, CInstance* other, int32_t timeline, int32_t moment);
void TimeLine_FreeAll();

// Motion (friction, gravity, paths) of one instance; true when its path's end was reached.
bool Instance_AdvancePath(SeamInstance* instance);
void Instance_ApplyFrictionGravity(SeamInstance* instance);

// Paths: a polyline through points with a speed factor (a percentage) at each.
struct CPathPoint {
    float x, y, speed;
};
struct CPathAsset {
    std::vector<CPathPoint> points;
    float GetLength() const;
    // x, y and speed factor at relative position t in 0..1.
    void GetPosition(float t, float* x, float* y, float* speed) const;
    float GetX(float t) const;
    float GetY(float t) const;
};
int32_t Path_Define(std::vector<CPathPoint> points);
CPathAsset* Path_GetByIndex(int32_t index);
void Path_FreeAll();
