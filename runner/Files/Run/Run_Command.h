#pragma once
// The run-time commands behind the built-ins that change the running game (instances, rooms,
// the game) and the collision queries and motion commands. Targets: -3 all active instances of
// the current room, 100000 and up one instance id, else an object index with its descendants.
#include <cstdint>

class CDS_List;
class CInstance;
class VXObjectBase;

// The list queries append each hit, in visit order, as a pointer value to the instance.
void CollisionList_AddInstance(CDS_List* list, CInstance* instance);

// ---- Instances, rooms and the game ----
void Command_InstanceChange(VXObjectBase* instance, int32_t object, bool runEvents);
void Instance_ChangeAtPosition(float x, float y, int32_t object, bool runEvents);
CInstance* Command_CreateInstanceDepth(int32_t object, float x, float y, int32_t depth, VXObjectBase* owner,
                                       VXObjectBase* variables);
CInstance* Command_CreateInstanceLayer(int32_t object, float x, float y, int32_t layerId, VXObjectBase* owner,
                                       VXObjectBase* variables);
CInstance* Command_CreateInstanceLayerByName(int32_t object, float x, float y, const char* layerName,
                                             VXObjectBase* owner, VXObjectBase* variables);
void Instance_ApplyVariableStruct(CInstance* instance, VXObjectBase* variables);
// runEvents false (instance_destroy with its second argument false) skips Destroy and Clean Up.
void Command_DestroyInstance(VXObjectBase* instance, bool runEvents = true);
// Every live instance the target names (-1 self, -2 other, an object, an instance id) is
// destroyed: with its Destroy and Clean Up events, or with Clean Up only.
void DestroyMatchingInstances(CInstance* self, CInstance* other, int32_t target, bool withEvents, bool force);
void Instance_DestroyAtPosition(float x, float y);
int32_t CountMatchingInstances(int32_t target);
CInstance* Instance_FindNearest(float x, float y, int32_t target);
CInstance* Instance_FindFurthest(float x, float y, int32_t target);
// Runs the game-end code once, then asks for the game to end (request -100).
void Command_GameEnd();
// True while the game-end code runs.
bool Command_GameEndRunning();
void Command_RoomGoto(int32_t room);
void Command_RoomGotoNext();
void Command_RoomGotoPrevious();
void Command_GameRestart();
void Collision_SetRollbackMode();
void Collision_ClearRollbackMode();
// Set while the debugger link has a restart pending; the game-end command then does nothing.
extern bool g_DebuggerRestartPending;

// ---- Collision queries ----
// Each returns the first hit, or null with a list (every hit appended) or when nothing meets.
CInstance* Command_CollisionPoint(CInstance* self, float x, float y, int32_t target, bool precise, bool notMe,
                                  CDS_List* list);
CInstance* Command_CollisionEllipse(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                    bool precise, bool notMe, CDS_List* list);
CInstance* Command_CollisionLine(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                 bool precise, bool notMe, CDS_List* list);
CInstance* Command_CollisionRectangle(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                      bool precise, bool notMe, CDS_List* list);
// Precise point test over the candidates of the given collision space.
CInstance* Command_InstancePosition(float x, float y, int32_t target, int32_t space, CDS_List* list);
bool Position_IsOccupied(float x, float y, int32_t space);
// -1 no result, 1 search the trees, 2 test the candidates directly.
int32_t Collision_PrepareTarget(int32_t target);
