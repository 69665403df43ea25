#pragma once
// The frame: its timing, its body with the step's fixed phase order and the pending lists, the
// game and room flow, and the instance map.
#include <cstdint>

class CInstance;
class CRoom;
class CInstance;
class Mutex;

// Room change request: -1 none, a room index, -100 end, -200 restart, -400 end after an error.
extern int32_t g_NewRoomRequest;
constexpr int32_t ROOM_REQUEST_NONE = -1;
constexpr int32_t ROOM_REQUEST_END = -100;
constexpr int32_t ROOM_REQUEST_RESTART = -200;
constexpr int32_t ROOM_REQUEST_LOAD = -300; // a saved-game load, handled like no request
constexpr int32_t ROOM_REQUEST_ERROR_END = -400;

// Stamp of the instance passes: each pass takes the value and advances it; a new instance
// records it, and a pass leaves out instances newer than its value.
extern int64_t g_PassCounter;

// Frame timing (microseconds of GetTimeMicroseconds).
extern int64_t g_FrameBeginTime;
extern int64_t g_WorkBeginTime;
extern int64_t g_SecondBeginTime;
extern int32_t g_FramesThisSecond;
extern int32_t g_FPS;
extern int64_t g_TotalFrames;
extern int64_t g_LastFrameEndTime;
extern int64_t delta_time;
extern int64_t g_FrameWorkTime;
extern int32_t g_TargetFPS;
extern bool g_FrameLimited;
extern int32_t g_TimingMethod;
extern bool g_FrameLimiter;
extern bool g_OwnFrameWait;
extern int32_t g_DisplayResetCountdown;
extern Mutex* g_pBufferMutex;
extern int64_t g_DrawnFrameCount;
extern bool g_RoomStarted;
// Set by the options while the game freezes when unfocused; the window is never unfocused
// without one.
extern bool g_FreezeWhenUnfocused;

// One frame; returns the frame rate to pace to.
int32_t Run_Frame();
// Spends up to the budget deleting deferred frees.
int64_t Run_IdleWork(int64_t budgetMicroseconds);

// Deferred frees: 30 lists, one per object kind, of pooled objects waiting to be deleted.
// Release(1) deletes the node.
struct PooledObjectNode {
    virtual void Release(int how) = 0;
    PooledObjectNode* next = nullptr;
    PooledObjectNode* previous = nullptr;

protected:
    ~PooledObjectNode() = default;
};
constexpr int kDeferredFreeLists = 30;
extern PooledObjectNode* g_DeferredFreeLists[kDeferredFreeLists];
// display_set_timing_method: 0..3; other values are ignored.
void Run_SetTimingMethod(int32_t method);

void Run_DoFrame();
void Run_Update();
void Run_Draw();
void Run_GCStep();
void Run_IOStep();
void Run_GCCollect();
void Run_StepOnce();
void UpdateActiveLists();
// The motion phase without a physics world: friction, path, End Of Path, position by speed.
void Run_MotionPhase();

// Pending lists.
void Run_QueueActivationChange(CInstance* instance);
void Run_QueueObjectChange(CInstance* instance);
void Run_QueueLayerChange(CInstance* instance);
// An instance going away leaves the layer-change list.
void Run_ForgetInstance(CInstance* instance);
void CInstance_AdvanceAnimation(CInstance* instance);
// Moves the head of an instance whose sprite plays its embedded sequence: the loop mode keeps it
// in range, the frames track gives image_index, and unless silent the messages passed are
// queued; a wrap or an end performs Animation End.
void CInstance_SetSequenceHead(CInstance* instance, float head, bool silent);

// Rollback frame driver hooks.
struct RunFrameState {
    int64_t frame;
};
using FrameOverride = void (*)(RunFrameState* state);
void Run_SetFrameOverride(FrameOverride function);
RunFrameState* Run_GetFrameState();
void Rollback_SetFrame(int64_t frame);
int64_t Rollback_GetFrame();
void Rollback_SetConfirmedFrame(int64_t frame);
int64_t Rollback_GetConfirmedFrame();
void Rollback_SetRunning(bool running);
bool Rollback_IsRunning();
bool Run_HandleRoomRequestHook();

// Game and room flow.
void Run_Start();
bool Run_GameInit(bool restart);
void Run_StartRoom(int32_t index, bool first);
void Run_EndRoom(bool gameEnding);
void Run_RoomSwitch(int32_t index);
bool Run_HandleRoomRequest();
void Run_EndGame();
void Run_CollectCarriedInstances();
void Run_CarryInstance(CInstance* instance);
void Run_PlaceCarriedInstances();
void Run_FreeCarriedInstances();
int32_t Run_CarriedCount();
CInstance* Run_CarriedInstance(int32_t k);
// Fills the carried array from the current room (UI-layer instances; at room end also the
// persistent ones) and detaches them from a kept room.
void Run_ResetCarriedInstances(bool atRoomEnd);
// Frees every live room object (shutdown).
void Run_FreeLiveRooms();
// The live room object kept for a room index (the running room or a kept persistent one); null
// when there is none.
CRoom* Run_GetLiveRoom(int32_t index);
// The live-room table's length, and its entries as the saved-game reader rebuilds them (a
// negative length counts as 0; an index outside the table is ignored).
int32_t Run_LiveRoomCount();
void Run_SetLiveRoomCount(int32_t count);
void Run_SetLiveRoom(int32_t index, CRoom* room);

// Instance id -> instance.
void InstanceMap_Add(CInstance* instance);
void InstanceMap_Remove(CInstance* instance);
CInstance* InstanceMap_Find(int32_t id);
void InstanceMap_Clear();
