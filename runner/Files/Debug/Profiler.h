#pragma once
// The frame profiler: a call tree of timed zones (engine sections, scripts, built-ins) per
// frame, sent to the remote debugger with every status reply or written as a text report by
// -profiledump. Its own bookkeeping time is subtracted from every measurement. Main thread.
#include <cstdint>

class IBuffer;

// Node kinds (top 4 bits of a node key).
enum ProfilerKind : int32_t { PROFILE_BUILTIN = 0, PROFILE_SCRIPT = 1, PROFILE_ENGINE = 6 };

// Engine zones (kind 6), by index.
enum ProfilerZoneIndex : int32_t {
    PZ_HandleCollision = 0,
    PZ_Collision_Instance,
    PZ_Compute_BoundingBox,
    PZ_PreciseCollision,
    PZ_HandleStep,
    PZ_HandleInstanceMovement,
    PZ_PhysicsWorldUpdate,
    PZ_UpdateActiveLists,
    PZ_HandleAlarm,
    PZ_HandleMouse,
    PZ_HandleOther,
    PZ_ParticleSystem_UpdateAll,
    PZ_DrawRoom,
    PZ_DrawTheRoom,
    PZ_GraphicsFlush,
    PZ_SpriteDraw,
    PZ_SpriteDrawSimple,
    PZ_SoundTick,
    PZ_ProcessMessages,
    PZ_Mainloop_Process,
    PZ_RoomSpeedSync,
    PZ_DoAStep,
    PZ_RoundTrip,
    PZ_ProfileCode,
    PZ_TickDebugger,
    PZ_Start_Frame,
    PZ_End_Frame,
    PZ_Count
};

// Whether instrumented code calls the profiler at all: set by a BeginFrame that found the
// profiler enabled and not suspended.
extern bool g_ProfilingActive;

class Profiler {
public:
    struct Node {
        uint32_t key;      // kind << 28 | index
        uint64_t calls;
        uint64_t time;     // microseconds
        int32_t firstChild;
        int32_t nextSibling;
        int32_t frameTime; // microseconds in the current frame
    };
    struct Open {
        int32_t kind;
        int32_t index;
        int32_t node;
        int64_t start; // clock minus overhead at entry
    };

    // dumpPath null (or empty) for no report file; dumpSeconds <= 0 dumps only at exit. With a
    // report file the profiler is enabled from the start.
    void Init(const char* dumpPath, int32_t dumpSeconds);
    void Shutdown();

    void BeginFrame();
    void EndFrame();
    void BeginStep();
    void EndStep();
    void EnterZone(int32_t kind, int32_t index);
    void LeaveZone();

    void SetEnabled(bool on);
    void SetSuspended(bool on);

    // Appends the accumulated tree to a debugger reply and resets the totals; a single s32 0
    // while a frame is being measured or before any frame was.
    void WriteTree(IBuffer* buffer);
    void Dump();
    void DumpAtExit();

    // The overhead of the last finished frame (microseconds), for the frame pacing.
    int64_t LastOverhead() const { return m_lastOverhead; }
    bool Initialised() const { return m_initialised; }
    bool Enabled() const { return m_enabled; }
    bool Suspended() const { return m_suspended; }
    int32_t FrameCount() const { return m_frameCount; }
    int32_t NodeCount() const { return m_nodeCount; }
    const Node* Nodes() const { return m_nodes; }

private:
    void ResetTree();
    int32_t AddNode(uint32_t key);
    const char* NameOf(uint32_t key) const;

    int64_t m_overhead = 0;
    int64_t m_lastOverhead = 0;
    Open* m_stack = nullptr;
    int32_t m_stackCount = 0, m_stackCapacity = 0;
    Node* m_nodes = nullptr;
    int32_t m_nodeCount = 0, m_nodeCapacity = 0;
    bool m_initialised = false, m_enabled = false, m_suspended = false, m_inFrame = false;
    bool m_dumpToFile = false;
    char* m_dumpPath = nullptr;
    int64_t m_lastDumpTime = 0;
    int32_t m_dumpInterval = 0;
    bool m_dumpTimed = false;
    const char** m_scriptNames = nullptr;
    int32_t m_scriptNameCount = 0;
    int32_t m_frameCount = 0;
    int32_t m_builtinCount = 0, m_scriptCount = 0;
    int64_t m_frameStart = 0;
    int64_t m_totalFrameTime = 0, m_totalStepTime = 0, m_wallTime = 0;
    int64_t m_stepStart = 0, m_lastStepTime = 0;
    int32_t m_current = 0;
};

extern Profiler g_profiler;

// The guarded calls of instrumented code.
inline void Profiler_Zone(int32_t index) {
    if (g_ProfilingActive) g_profiler.EnterZone(PROFILE_ENGINE, index);
}
inline void Profiler_EndZone() {
    if (g_ProfilingActive) g_profiler.LeaveZone();
}

// An engine zone over a scope, closed also when an exception leaves it. A zone opened while
// the profiler measured is closed even if measuring stopped in between (the frame start
// empties the zone stack anyway).
class ProfilerScope {
public:
    explicit ProfilerScope(int32_t index, int32_t kind = PROFILE_ENGINE) : m_open(g_ProfilingActive) {
        if (m_open) g_profiler.EnterZone(kind, index);
    }
    ~ProfilerScope() {
        if (m_open && g_ProfilingActive) g_profiler.LeaveZone();
    }
    ProfilerScope(const ProfilerScope&) = delete;
    ProfilerScope& operator=(const ProfilerScope&) = delete;

private:
    bool m_open;
};
