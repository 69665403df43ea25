// The frame function with its timing, and the frame body with the step's phase order.
#include "Files/Run/Run_Main.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <unordered_set>
#include <vector>

#include "Files/Base/GC_Main.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Nursery.h"
#include "Files/Debug/Profiler.h"
#include "Files/DebugOverlay/DebugOverlay_Main.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/Graphics_TextureLoad.h"
#include "Files/Graphics/Graphics_Video.h"
#include "Files/Graphics_API/Graphics_Frame.h"
#include "Files/IO/IO_Events.h"
#include "Files/IO/IO_Main.h"
#include "Files/IO/IO_VirtualKeys.h"
#include "Files/Networking/Network_Main.h"
#include "Files/Object/Object_Collision.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Object/Object_Main.h"
#include "Files/Path/Path_Main.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/TimeLine/TimeLine_Main.h"
#include "Files/Shader/Shader_EffectsManager.h"
#include "Files/Particle/Particle_System.h"
#include "Files/TimeSource/TimeSource_Main.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Room/Room_Main.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Sprite/Sprite_VectorCache.h"
#include "Files/Run/Run_Dispatch.h"
#include "Files/Run/Run_SaveGame.h"
#include "Files/Run/Run_Trace.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Files/Sequence/Sequence_Class.h"
#include "Files/Sequence/Sequence_KeyframeStore.h"
#include "Files/Sequence/Sequence_Main.h"
#include "Files/Sequence/Sequence_Track.h"
#include "Files/Sound/Audio_Interface.h"
#include "Files/Support/Support_Timing.h"
#include "Files/UI/UI_Main.h"
#include "Platform/JobManager.h"
#include "Platform/MemoryManager.h"
#include "Platform/Mutex.h"
#include "Win32/Kilnworks.h"
#include "wallpaper/wallpaper_functions.h"

int32_t g_NewRoomRequest = ROOM_REQUEST_NONE;
int64_t g_PassCounter = 0;
PooledObjectNode* g_DeferredFreeLists[kDeferredFreeLists] = {};

int64_t g_FrameBeginTime = 0;
int64_t g_WorkBeginTime = 0;
int64_t g_SecondBeginTime = 0;
int32_t g_FramesThisSecond = 0;
int32_t g_FPS = 0;
int64_t g_TotalFrames = 0;
int64_t g_LastFrameEndTime = -1;
int64_t delta_time = 0;
int64_t g_FrameWorkTime = 0;
int32_t g_TargetFPS = 60;
bool g_FrameLimited = false;
int32_t g_TimingMethod = 1;
bool g_FrameLimiter = true;
bool g_OwnFrameWait = true;
int32_t g_DisplayResetCountdown = 0;
Mutex* g_pBufferMutex = nullptr;
int64_t g_DrawnFrameCount = 0;
bool g_FreezeWhenUnfocused = false;

namespace {

// Pending lists.
std::vector<CInstance*> g_LayerChanges;

FrameOverride g_FrameOverride = nullptr;
RunFrameState g_FrameState{};
int64_t g_RollbackFrame = 0;
int64_t g_RollbackConfirmedFrame = 0;
bool g_RollbackRunning = false;

// Holds the frame lock for the rest of the frame, whatever way the frame returns.
class FrameLock {
public:
    FrameLock() {
        Buffers_FrameMutex()->Lock();
    }
    ~FrameLock() { g_pBufferMutex->Unlock(); }
    FrameLock(const FrameLock&) = delete;
    FrameLock& operator=(const FrameLock&) = delete;
};

bool RoomChangePending() { return g_NewRoomRequest != ROOM_REQUEST_NONE; }

// Deletes deferred frees until the budget is spent, checking the clock every 8 deletions.
int64_t RunDeferredFrees(int64_t wait) {
    int64_t start = GetTimeMicroseconds();
    int deleted = 0;
    for (PooledObjectNode*& head : g_DeferredFreeLists) {
        while (head) {
            PooledObjectNode* node = head;
            head = node->next;
            if (head) head->previous = nullptr;
            node->Release(1);
            if (++deleted % 8 == 0 && GetTimeMicroseconds() - start > wait) return 0;
        }
    }
    int64_t left = wait - (GetTimeMicroseconds() - start);
    return left > 0 ? left : 0;
}

int32_t GameSpeedFPS() { return GameSpeed_GetWholeFPS(); }

int32_t FrameBody() {
    // Under the frame lock from here to every return.
    FrameLock lock;
    {
        ProfilerScope zone(PZ_SoundTick);
        Audio_Tick();
    }
    // An allocation that failed on another thread since the last frame reports here.
    MemoryManager_RaisePendingFailure();
    if (g_GamePaused) {
        g_profiler.EndFrame();
        Debug_Tick();
        return GameSpeedFPS();
    }
    if (g_DisplayResetCountdown > 1) {
        --g_DisplayResetCountdown;
        Display_Flip();
    } else if (g_DisplayResetCountdown == 1) {
        // Cleared first: window operations of the reset itself move the window at once, and a
        // request made during it waits for the next frame.
        g_DisplayResetCountdown = 0;
        GR_ResetGraphics();
    }
    Start_Frame();
    if (g_ProfilingActive) g_profiler.BeginStep();
    Run_DoFrame();
    if (g_ProfilingActive) g_profiler.EndStep();
    IO_DrawVirtualKeys();
    End_Frame(g_NewRoomRequest < 0 && g_DrawEventEnabled);
    g_FrameWorkTime = g_PresentTimeStamp - g_WorkBeginTime;
    if (Run_HandleRoomRequest()) return 60;
    g_profiler.EndFrame();
    Debug_Tick();
    int64_t now = GetTimeMicroseconds();
    int64_t d = Display_GetVSyncFrameDelta();
    if (d < 0) {
        int64_t last = g_LastFrameEndTime;
        if (last == -1) last = now - 1000000 / (g_TargetFPS > 0 ? g_TargetFPS : 60);
        d = now - last;
    }
    delta_time = d;
    g_LastFrameEndTime = now;
    return GameSpeedFPS();
}

} // namespace

void Run_SetTimingMethod(int32_t method) {
    if (method < 0 || method > 3) return;
    g_TimingMethod = method;
    // The presentation reads the limiter too: publish it whole.
    std::atomic_ref<bool>(g_FrameLimiter).exchange(method != 2);
}

int64_t Run_IdleWork(int64_t budget) { return budget > 0 ? RunDeferredFrees(budget) : 0; }

int32_t Run_Frame() {
    try {
        Nursery_Reset();
        g_profiler.BeginFrame();
        MemoryManager_AdvanceFrame();

        int64_t now = GetTimeMicroseconds();
        int64_t dt = now - g_FrameBeginTime;
        g_FrameBeginTime = now;
        g_WorkBeginTime = std::min(g_WorkBeginTime, now);
        TimeSource_AddFrameTime(dt);

        GameSpeed_Update();
        if (g_FrameLimiter) {
            g_TargetFPS = GameSpeedFPS();
            g_FrameLimited = true;
        } else {
            g_TargetFPS = 60;
            g_FrameLimited = false;
        }

        int64_t elapsed = g_FrameBeginTime - g_WorkBeginTime - (g_ProfilingActive ? g_profiler.LastOverhead() : 0);
        int64_t wait = 0;
        if (g_FrameLimited && g_TargetFPS > 0) {
            float w = 1000000.0f / static_cast<float>(g_TargetFPS) - static_cast<float>(elapsed);
            if (w < 0) w = 0;
            wait = std::min<int64_t>(static_cast<int64_t>(w), 1000000);
        }
        if (g_OwnFrameWait && g_TimingMethod != 2) {
            if ((g_TimingMethod == 1 || g_TimingMethod == 3) && !g_PresentPacingForbidden) {
                g_PresentInterval = g_Sync ? 1 : 0;
                if (g_FrameLimited && g_TargetFPS > 0) {
                    float ratio = g_RefreshRate / static_cast<float>(g_TargetFPS);
                    float whole = std::floor(ratio);
                    float fraction = ratio - whole;
                    // Exactly one half rounds down.
                    int32_t r = static_cast<int32_t>(whole) + (fraction > 1.0f - fraction ? 1 : 0);
                    if (r < 5) {
                        g_PresentInterval = std::max(g_PresentInterval, r);
                        wait = 0;
                    }
                }
            }
            DebugOverlay_BeginTiming(0xFF804040u, "TimingWait");
            Profiler_Zone(PZ_RoomSpeedSync);
            if (g_JobManager) {
                wait = g_JobManager->RunMainThreadJobs(wait);
                ++g_JobManager->frameCounter;
            }
            if (wait > 0) wait = RunDeferredFrees(wait);
            VectorSpriteCache_Update();
            SleepMicroseconds(wait, true);
            Profiler_EndZone();
            DebugOverlay_EndTiming();
        } else {
            VectorSpriteCache_Update();
        }
        if (!g_Running) {
            g_profiler.EndFrame();
            return 60;
        }
        now = GetTimeMicroseconds();
        g_WorkBeginTime = now;
        g_SecondBeginTime = std::min(g_SecondBeginTime, now);
        if (now / 1000000 > g_SecondBeginTime / 1000000) {
            g_FPS = g_FramesThisSecond;
            g_FramesThisSecond = 0;
            g_SecondBeginTime = now;
        }
        ++g_FramesThisSecond;
        ++g_TotalFrames;
        return FrameBody();
    } catch (const VXKWLException& e) {
        Runner_UncaughtException(e);
    }
}

void Run_DoFrame() {
    if (g_FrameOverride) {
        g_FrameOverride(&g_FrameState);
        return;
    }
    Run_GCStep();
    Game_ProcessPendingLoad();
    Run_IOStep();
    if (g_FreezeWhenUnfocused) return;
    Run_Update();
    if (RoomChangePending()) return;
    Run_Draw();
    Run_GCCollect();
}

void Run_GCStep() {
    DebugOverlay_BeginTiming(0xFFFF0000u, "Garbage Collector");
    DebugOverlay_EndTiming();
    GR_Batch_Flush();
}

void Run_IOStep() {
    DebugOverlay_BeginTiming(0xFF00FF00u, "IO&Vexa");
    IO_StartStep();
    DebugOverlay_EndTiming();
}

void Run_Draw() {
    if (RoomChangePending()) return;
    DebugOverlay_BeginTiming(0xFF00FFFFu, "Draw");
    if (g_TextureLoadManager) g_TextureLoadManager->Update();
    if (g_CurrentRoom) g_CurrentRoom->RemoveDeadInstances(false);
    if (g_DrawEventEnabled) {
        DrawRoom();
        UpdateActiveLists();
    }
    DebugOverlay_EndTiming();
    Video_Update();
    UpdateActiveLists();
    ++g_DrawnFrameCount;
}

void Run_GCCollect() {
    if (RoomChangePending()) return;
    DebugOverlay_BeginTiming(0xFFFF0000u, "Garbage Collector");
    GC_Collect(-1);
    DebugOverlay_EndTiming();
}

void Run_StepOnce() { Run_Update(); }

void Run_Update() {
    struct Zone {
        Zone() { DebugOverlay_BeginTiming(0xFF0000FFu, "Update"); }
        ~Zone() { DebugOverlay_EndTiming(); }
    } zone;
    bool anyTimeline = false, anyPath = false;
    if (g_CurrentRoom) {
        for (CInstance* instance : g_CurrentRoom->active) {
            instance->xprevious = instance->x;
            instance->yprevious = instance->y;
            CInstance_AdvanceAnimation(instance);
            if (instance->instanceFlags & INSTANCE_TIMELINE_RUNNING) anyTimeline = true;
            if (instance->pathState) {
                instance->pathState->positionPrevious = instance->pathState->position;
                if (instance->pathState->pathIndex >= 0) anyPath = true;
            }
        }
        g_CurrentRoom->UpdateLayerScroll();
    }
    // Each phase applies the pending lists and stops the step when a room change is pending.
    auto phaseEnd = [] {
        UpdateActiveLists();
        return RoomChangePending();
    };
    SequenceManager_PerformRoomEvents(3, 1);
    HandleStep(1);
    if (phaseEnd()) return;
    Network_ProcessSockets();
    if (phaseEnd()) return;
    if (anyTimeline) HandleTimeLine();
    if (phaseEnd()) return;
    TimeSource_UpdateAll();
    if (phaseEnd()) return;
    HandleAlarm();
    if (phaseEnd()) return;
    HandleKeyboard();
    if (phaseEnd()) return;
    Joystick_HandleEvents();
    if (phaseEnd()) return;
    HandleMouse();
    if (phaseEnd()) return;
    g_EffectsManager.StepLayerEffects(g_CurrentRoom);
    Sequence_UpdateInstances();
    SequenceManager_PerformRoomEvents(3, 0);
    HandleStep(0);
    if (phaseEnd()) return;
    Sequence_DeliverMessages();
    {
        ProfilerScope zone(PZ_HandleInstanceMovement);
        if (g_CurrentRoom && g_CurrentRoom->physicsWorld) {
            RunTrace("Physics_Step %d", anyPath ? 1 : 0);
            PhysicsWorldUpdate(g_CurrentRoom->physicsWorld, static_cast<int32_t>(GameSpeed_GetFPS()), anyPath);
        } else if (g_CurrentRoom) {
            Run_MotionPhase();
            RunTrace("Motion");
        }
    }
    if (phaseEnd()) return;
    HandleOther();
    if (phaseEnd()) return;
    HandleAsyncRequests();
    if (phaseEnd()) return;
    if (!g_CurrentRoom || !g_CurrentRoom->physicsWorld) {
        RunTrace("HandleCollision");
        HandleCollision();
    }
    if (phaseEnd()) return;
    SequenceManager_PerformRoomEvents(3, 2);
    HandleStep(2);
    if (phaseEnd()) return;
    RunTrace("ParticleSystem_UpdateAll");
    Profiler_Zone(PZ_ParticleSystem_UpdateAll);
    ParticleSystem_UpdateAll();
    Profiler_EndZone();
    if (g_Wallpaper)
        if (NetworkManager* link = NetworkManager_Get()) link->Process();
}

void Run_MotionPhase() {
    int64_t stamp = g_PassCounter++;
    // An End Of Path handler may add instances: they move too, but get no End Of Path event
    // before the next step.
    for (CInstance* instance : g_CurrentRoom->active) {
        instance->ApplyFriction();
        if (instance->AdvancePath() && instance->createdStep <= stamp) PerformInstanceEvent(instance, instance, 7, 8);
        instance->SetPosition(instance->x + instance->hspeed, instance->y + instance->vspeed);
    }
}

void CInstance_SetSequenceHead(CInstance* instance, float head, bool silent) {
    const CSprite* sprite = Sprite_GetByIndex(instance->sprite_index);
    CSequence* sequence = sprite ? sprite->sequence : nullptr;
    instance->sequenceHeadPrevious = instance->sequenceHead;
    instance->sequenceHead = head;
    if (!sequence) return;
    // The loop mode sees the step's direction; a ping-pong turn becomes the head direction.
    const float headDirection = instance->sequenceSpeed;
    float direction = instance->image_speed * headDirection;
    bool finished = false, wrapped = false;
    CSequence::WrapHeadPosition(sequence, &instance->sequenceHead, &direction, &finished, &wrapped);
    if (sequence->loopmode == 2 && wrapped && instance->image_speed != 0)
        instance->sequenceSpeed = instance->image_speed < 0 ? -direction : direction;
    if (const CSequenceSpriteFramesTrack* track = CSequenceSpriteFramesTrack::OfSequence(sequence))
        instance->image_index = track->GetFrameAtTime(instance->sequenceHead);
    if (!silent && sequence->playbackSpeed != 0 && sequence->messageEventKeyframes &&
        sequence->messageEventKeyframes->GetNumKeyframes() > 0)
        // An instance has no layer element of its own in the message: its id stands in.
        sequence->CollectMessageEvents(instance->id, GameSpeed_GetFPS(), instance->image_speed, headDirection,
                                       instance->sequenceHeadPrevious, instance->sequenceHead);
    if (finished || wrapped) PerformInstanceEvent(instance, instance, 7, 7);
}

namespace {

// A sprite whose frames its own sequence drives: a script that moved image_index moves the head
// to the matching place in the keyframes first; then the head advances by the sequence's speed.
void AdvanceBySequence(CInstance* instance, CSequence* sequence, const CSequenceSpriteFramesTrack* track) {
    const CKeyFrameStoreBase* store = track->keyframeStore;
    const int32_t keys = store ? store->GetNumKeyframes() : 0;
    if (keys > 0 && std::fabs(instance->image_index - track->GetFrameAtTime(instance->sequenceHead)) > 1e-5f) {
        const float n = instance->GetImageNumber();
        float f = n != 0 ? instance->image_index / n : 0;
        f -= std::trunc(f);
        if (f < 0) f += 1;
        const float p = f * static_cast<float>(keys);
        int32_t k = static_cast<int32_t>(p);
        float fraction = p - static_cast<float>(k);
        if (fraction + 1e-5f >= 1) ++k, fraction = 0;
        k = std::clamp(k, 0, keys - 1);
        const CKeyframeBase* key = store->At(k);
        CInstance_SetSequenceHead(instance, fraction * key->length + key->frame, true);
    }
    double speed = sequence->playbackSpeed;
    if (sequence->playbackSpeedType == 0) {
        const double fps = GameSpeed_GetFPS();
        speed = fps != 0 ? speed / fps : 0;
    }
    const float head =
        instance->sequenceHead + instance->image_speed * instance->sequenceSpeed * static_cast<float>(speed);
    CInstance_SetSequenceHead(instance, head, false);
}

} // namespace

void CInstance_AdvanceAnimation(CInstance* instance) {
    if (const CSprite* sprite = Sprite_GetByIndex(instance->sprite_index)) {
        if (const CSequenceSpriteFramesTrack* track = CSequenceSpriteFramesTrack::OfSequence(sprite->sequence)) {
            AdvanceBySequence(instance, sprite->sequence, track);
            return;
        }
        if (sprite->playbackSpeedType == 1) {
            instance->image_index += instance->image_speed * sprite->playbackSpeed;
        } else {
            double fps = GameSpeed_GetFPS();
            if (fps != 0) instance->image_index += static_cast<float>(sprite->playbackSpeed / fps) * instance->image_speed;
        }
    } else {
        instance->image_index += instance->image_speed;
    }
    float n = instance->GetImageNumber();
    if (n != 0) {
        float index = instance->image_index, r;
        if (index >= n) {
            r = std::fmod(index, n);
        } else if (index < 0) {
            r = std::fmod(index, n);
            if (r < 0) r += n;
        } else {
            return;
        }
        instance->image_index = r;
        instance->imageIndexCarry += index - r;
    }
    PerformInstanceEvent(instance, instance, 7, 7);
}

void UpdateActiveLists() {
    ProfilerScope zone(PZ_UpdateActiveLists);
    // Activation changes: the instance moves between the room's lists and in or out of its
    // object's lists.
    if (!g_PendingActivationSet.empty()) {
        if (g_CurrentRoom) g_CurrentRoom->ApplyActivationChanges();
        g_PendingActivationSet.clear();
    }
    std::vector<CInstance*> changed = g_ChangedObjectArray;
    g_ChangedObjectArray.clear();
    for (CInstance* instance : changed) {
        instance->MoveToObjectList();
        instance->instanceFlags &= ~INSTANCE_OBJECT_CHANGED;
    }
    std::vector<CInstance*> depthChanges;
    depthChanges.swap(g_LayerChanges);
    for (CInstance* instance : depthChanges) Layer_UpdateInstanceDepth(g_CurrentRoom, instance);
    Layer_RemovePendingElements();
    ParticleSystem_ApplyDepthChanges();
    Audio_SubTick();
}

void Run_QueueActivationChange(CInstance* instance) { Instance_PendingActivationInsert(instance); }
void Run_QueueObjectChange(CInstance* instance) {
    if (instance->instanceFlags & INSTANCE_OBJECT_CHANGED) return;
    instance->instanceFlags |= INSTANCE_OBJECT_CHANGED;
    g_ChangedObjectArray.push_back(instance);
}
void Run_QueueLayerChange(CInstance* instance) { g_LayerChanges.push_back(instance); }

void Run_ForgetInstance(CInstance* instance) {
    g_LayerChanges.erase(std::remove(g_LayerChanges.begin(), g_LayerChanges.end(), instance), g_LayerChanges.end());
}

void Run_SetFrameOverride(FrameOverride function) { g_FrameOverride = function; }
RunFrameState* Run_GetFrameState() { return &g_FrameState; }
void Rollback_SetFrame(int64_t frame) { g_RollbackFrame = frame; }
int64_t Rollback_GetFrame() { return g_RollbackFrame; }
void Rollback_SetConfirmedFrame(int64_t frame) { g_RollbackConfirmedFrame = frame; }
int64_t Rollback_GetConfirmedFrame() { return g_RollbackConfirmedFrame; }
void Rollback_SetRunning(bool running) { g_RollbackRunning = running; }
bool Rollback_IsRunning() { return g_RollbackRunning; }
bool Run_HandleRoomRequestHook() { return Run_HandleRoomRequest(); }
