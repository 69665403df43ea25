#include "Files/Debug/Profiler.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Unit.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Files/Support/Support_Timing.h"
#include "Platform/MemoryManager.h"
#include "Win32/Kilnworks.h"

bool g_ProfilingActive = false;
Profiler g_profiler;

namespace {

constexpr const char* kTag = "Files/Debug/Profiler";

const char* const kZoneNames[PZ_Count] = {
    "HandleCollision", "Collision_Instance", "Compute_BoundingBox", "PreciseCollision", "HandleStep",
    "HandleInstanceMovement", "PhysicsWorldUpdate", "UpdateActiveLists", "HandleAlarm", "HandleMouse",
    "HandleOther", "ParticleSystem_UpdateAll", "DrawRoom", "DrawTheRoom", "GraphicsFlush", "SpriteDraw",
    "SpriteDrawSimple", "SoundTick", "ProcessMessages", "Mainloop_Process", "RoomSpeedSync", "DoAStep",
    "RoundTrip", "ProfileCode", "TickDebugger", "Start_Frame", "End_Frame"};

inline uint32_t MakeKey(int32_t kind, int32_t index) {
    return static_cast<uint32_t>(kind) << 28 | (static_cast<uint32_t>(index) & 0x0FFFFFFFu);
}
inline int32_t KindOf(uint32_t key) { return static_cast<int32_t>(key >> 28); }
inline int32_t IndexOf(uint32_t key) { return static_cast<int32_t>(key & 0x0FFFFFFFu); }

// One report line, formatted into at most 1021 characters.
void Line(FILE* file, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Line(FILE* file, const char* format, ...) {
    char text[1022];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::fputs(text, file);
    std::fputc('\n', file);
}

void WriteS32(IBuffer* buffer, int32_t v) { buffer->WriteNumber(eBuffer_S32, v); }
void WriteU32(IBuffer* buffer, uint32_t v) { buffer->WriteNumber(eBuffer_U32, v); }
void WriteF32(IBuffer* buffer, float v) { buffer->WriteNumber(eBuffer_F32, v); }

} // namespace

void Profiler::ResetTree() {
    if (!m_nodes) {
        m_nodeCapacity = 128;
        m_nodes = static_cast<Node*>(MemoryManager_Alloc(sizeof(Node) * m_nodeCapacity, kTag, __LINE__, true));
    }
    m_nodeCount = 0;
    AddNode(0);
    m_current = 0;
    m_stackCount = 0;
}

int32_t Profiler::AddNode(uint32_t key) {
    if (m_nodeCount == m_nodeCapacity) {
        m_nodeCapacity *= 2;
        m_nodes = static_cast<Node*>(
            MemoryManager_Realloc(m_nodes, sizeof(Node) * m_nodeCapacity, kTag, __LINE__, false));
    }
    Node& n = m_nodes[m_nodeCount];
    n.key = key;
    n.calls = 0;
    n.time = 0;
    n.firstChild = n.nextSibling = -1;
    n.frameTime = 0;
    return m_nodeCount++;
}

void Profiler::Init(const char* dumpPath, int32_t dumpSeconds) {
    Shutdown();
    m_stackCapacity = 10;
    m_stack = static_cast<Open*>(MemoryManager_Alloc(sizeof(Open) * m_stackCapacity, kTag, __LINE__, true));
    ResetTree();
    m_builtinCount = g_BuiltinFunctionCount;
    m_scriptCount = 0;
    for (CCode* c = g_CodeListHead; c; c = c->m_next) m_scriptCount = std::max(m_scriptCount, c->m_index + 1);
    m_frameCount = 0;
    m_totalFrameTime = m_totalStepTime = m_wallTime = 0;
    m_frameStart = 0;
    m_overhead = m_lastOverhead = 0;
    m_dumpInterval = dumpSeconds;
    m_dumpTimed = false;
    m_dumpToFile = dumpPath && *dumpPath;
    if (m_dumpToFile) {
        // A bare file name goes to the save area.
        std::string path = dumpPath;
        if (!std::strchr(dumpPath, '/') && !std::strchr(dumpPath, '\\')) {
            char resolved[2048];
            ResolveSavePath(resolved, sizeof resolved, dumpPath);
            path = resolved;
        }
        m_dumpPath = static_cast<char*>(MemoryManager_Alloc(path.size() + 1, kTag, __LINE__, false));
        std::memcpy(m_dumpPath, path.c_str(), path.size() + 1);
    }
    m_initialised = true;
    m_enabled = m_dumpToFile;
    m_suspended = false;
    m_inFrame = false;
}

void Profiler::Shutdown() {
    MemoryManager_Free(m_stack);
    MemoryManager_Free(m_nodes);
    MemoryManager_Free(m_dumpPath);
    MemoryManager_Free(m_scriptNames);
    m_stack = nullptr;
    m_nodes = nullptr;
    m_dumpPath = nullptr;
    m_scriptNames = nullptr;
    m_scriptNameCount = 0;
    m_stackCount = m_stackCapacity = m_nodeCount = m_nodeCapacity = 0;
    m_current = 0;
    m_initialised = m_enabled = m_inFrame = m_dumpToFile = false;
    g_ProfilingActive = false;
}

void Profiler::BeginFrame() {
    if (!m_initialised || !m_enabled || m_suspended) {
        g_ProfilingActive = false;
        m_frameStart = 0;
        return;
    }
    g_ProfilingActive = true;
    m_inFrame = true;
    m_lastOverhead = m_overhead;
    m_overhead = 0;
    m_stackCount = 0;
    m_current = 0;
    int64_t now = GetTimeMicroseconds();
    if (m_frameStart) m_wallTime += now - m_frameStart;
    m_frameStart = now;
    for (int32_t i = 0; i < m_nodeCount; ++i) m_nodes[i].frameTime = 0;
}

void Profiler::EndFrame() {
    m_inFrame = false;
    if (!m_initialised) return;
    int64_t now = GetTimeMicroseconds();
    if (g_ProfilingActive) {
        ++m_frameCount;
        m_totalFrameTime += now - m_overhead - m_frameStart;
    }
    if (m_dumpToFile && m_dumpInterval > 0) {
        if (!m_dumpTimed) {
            m_dumpTimed = true;
            m_lastDumpTime = now;
        }
        if (now - m_lastDumpTime > static_cast<int64_t>(m_dumpInterval) * 1000000) {
            Dump();
            m_lastDumpTime = now;
        }
    }
}

void Profiler::EnterZone(int32_t kind, int32_t index) {
    if (!m_initialised) return;
    int64_t t0 = GetTimeMicroseconds();
    uint32_t key = MakeKey(kind, index);
    int32_t node = -1, last = -1;
    for (int32_t c = m_nodes[m_current].firstChild; c >= 0; c = m_nodes[c].nextSibling) {
        if (m_nodes[c].key == key) {
            node = c;
            break;
        }
        last = c;
    }
    if (node < 0) {
        int32_t parent = m_current;
        node = AddNode(key);
        if (last < 0) m_nodes[parent].firstChild = node;
        else m_nodes[last].nextSibling = node;
    }
    m_current = node;
    if (m_stackCount == m_stackCapacity) {
        m_stackCapacity += 10;
        m_stack = static_cast<Open*>(MemoryManager_Realloc(m_stack, sizeof(Open) * m_stackCapacity, kTag, __LINE__, false));
    }
    m_stack[m_stackCount++] = {kind, index, node, t0 - m_overhead};
    m_overhead += GetTimeMicroseconds() - t0;
}

void Profiler::LeaveZone() {
    // An unmatched leave (the stack was emptied by a new frame or a reset) changes nothing.
    if (!m_initialised || m_stackCount == 0) return;
    const Open& top = m_stack[--m_stackCount];
    int64_t spent = GetTimeMicroseconds() - m_overhead - top.start;
    if (top.node < m_nodeCount) {
        Node& n = m_nodes[top.node];
        ++n.calls;
        n.time += static_cast<uint64_t>(spent > 0 ? spent : 0);
        n.frameTime += static_cast<int32_t>(spent);
    }
    m_current = m_stackCount ? m_stack[m_stackCount - 1].node : 0;
}

void Profiler::BeginStep() {
    if (!m_initialised) return;
    m_stepStart = GetTimeMicroseconds() - m_overhead;
    m_lastStepTime = 0;
    EnterZone(PROFILE_ENGINE, PZ_DoAStep);
}

void Profiler::EndStep() {
    if (!m_initialised) return;
    LeaveZone();
    m_lastStepTime = GetTimeMicroseconds() - (m_overhead + m_stepStart);
    m_totalStepTime += m_lastStepTime;
}

void Profiler::SetEnabled(bool on) {
    m_enabled = on;
    if (!on) g_ProfilingActive = false;
}

void Profiler::SetSuspended(bool on) {
    m_suspended = on;
    if (on) g_ProfilingActive = false;
}

void Profiler::WriteTree(IBuffer* buffer) {
    if (!buffer) return;
    if (m_inFrame || m_frameCount == 0 || !m_initialised) {
        WriteS32(buffer, 0);
        return;
    }
    WriteS32(buffer, m_frameCount);
    WriteF32(buffer, static_cast<float>(m_totalFrameTime) / 1000.0f);
    WriteF32(buffer, static_cast<float>(m_totalStepTime) / 1000.0f);
    WriteF32(buffer, static_cast<float>(m_wallTime) / 1000.0f);
    WriteS32(buffer, m_nodeCount);
    if (m_nodeCount > 1) {
        for (int32_t i = 0; i < m_nodeCount; ++i) {
            const Node& n = m_nodes[i];
            WriteU32(buffer, static_cast<uint32_t>(IndexOf(n.key)) + static_cast<uint32_t>(KindOf(n.key)) * 100000u);
            WriteU32(buffer, static_cast<uint32_t>(n.calls));
            WriteU32(buffer, static_cast<uint32_t>(n.time));
            WriteS32(buffer, n.firstChild);
            WriteS32(buffer, n.nextSibling);
        }
    }
    WriteU32(buffer, 0);
    m_frameCount = 0;
    m_totalFrameTime = m_totalStepTime = m_wallTime = 0;
    ResetTree();
}

const char* Profiler::NameOf(uint32_t key) const {
    int32_t index = IndexOf(key);
    switch (KindOf(key)) {
    case PROFILE_ENGINE: return index < PZ_Count ? kZoneNames[index] : nullptr;
    case PROFILE_SCRIPT: return index < m_scriptNameCount ? m_scriptNames[index] : nullptr;
    case PROFILE_BUILTIN: return index < m_builtinCount ? Function_GetName(index) : nullptr;
    default: return nullptr;
    }
}

void Profiler::Dump() {
    if (!m_initialised || !m_dumpPath) return;
    FILE* file = std::fopen(m_dumpPath, "w");
    g_DebugConsole.Output("Dumping profile data to %s\n", m_dumpPath);
    if (!file) {
        g_DebugConsole.Output("...FAILED to open file\n");
        return;
    }
    if (!m_scriptNames && m_scriptCount > 0) {
        m_scriptNames = static_cast<const char**>(
            MemoryManager_Alloc(sizeof(const char*) * m_scriptCount, kTag, __LINE__, true));
        m_scriptNameCount = m_scriptCount;
        for (CCode* c = g_CodeListHead; c; c = c->m_next)
            if (c->m_index >= 0 && c->m_index < m_scriptNameCount) m_scriptNames[c->m_index] = c->m_name;
    }
    struct Entry {
        uint32_t key;
        uint64_t calls;
        uint64_t time;
    };
    std::vector<Entry> entries;
    for (int32_t i = 1; i < m_nodeCount; ++i) {
        const Node& n = m_nodes[i];
        auto same = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.key == n.key; });
        if (same != entries.end()) {
            same->calls += n.calls;
            same->time += n.time;
        } else {
            entries.push_back({n.key, n.calls, n.time});
        }
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.time > b.time; });

    const float frames = static_cast<float>(m_frameCount);
    Line(file, "%s (%s)", g_GameFileName ? g_GameFileName : "", "Win32");
    Line(file, "%-30s %d", "Frame Count:", m_frameCount);
    Line(file, "%-30s %d", "Frame total ms:", static_cast<int>(m_totalFrameTime / 1000));
    Line(file, "%-30s %.2f", "Average frame time(ms):", static_cast<double>(static_cast<float>(m_totalFrameTime) / 1000.0f / frames));
    Line(file, "%-30s %.2f", "Average step time(ms):", static_cast<double>(static_cast<float>(m_totalStepTime) / 1000.0f / frames));
    Line(file, "%s", "");
    Line(file, "%-50s %-12s %-12s %s", "CALL", "MS/FRAME", "MS/CALL", "CALLS/FRAME");
    for (const Entry& e : entries) {
        const char* name = NameOf(e.key);
        char label[300];
        if (!name) std::snprintf(label, sizeof label, "<?>");
        else if (KindOf(e.key) == PROFILE_ENGINE) std::snprintf(label, sizeof label, "[%s]", name);
        else std::snprintf(label, sizeof label, "%s", name);
        const float time = static_cast<float>(e.time), calls = static_cast<float>(e.calls);
        Line(file, "%-50s %-12.3f %-12.3f %.3f", label, static_cast<double>(time / frames * 0.001f),
             static_cast<double>(time / calls * 0.001f), static_cast<double>(calls / frames));
    }
    std::fclose(file);
}

void Profiler::DumpAtExit() {
    if (m_initialised && m_dumpToFile) Dump();
}
