// Debug output to the output console and the debugger, the overlay switches, and the runner
// switches and reports of debug_event.
#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "Files/Base/GC_Main.h"
#include "Files/Base/Instance_Class.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_String.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/DebugOverlay/DebugOverlay_Main.h"
#include "Files/Font/Font_Main.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Function/Function_Math_Strings.h"
#include "Files/Function/Function_Misc_Internal.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_VertexBuffer.h"
#include "Files/Graphics_API/DirectX11/Graphics_DisplayM.h"
#include "Files/Graphics_API/DirectX11/Graphics_PresentM.h"
#include "Files/Motion/Motion_Grid.h"
#include "Files/Networking/Network_Main.h"
#include "Files/Object/Object_Main.h"
#include "Files/Particle/Particle_Emitter.h"
#include "Files/Particle/Particle_System.h"
#include "Files/Particle/Particle_Type.h"
#include "Files/Path/Path_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Sound/Audio_Interface.h"
#include "Files/TimeLine/TimeLine_Main.h"
#include "Files/TimeSource/TimeSource_Main.h"
#include "Platform/MemoryManager.h"
#include "Win32/Win32_Window.h"

namespace {

constexpr uint32_t kOverlayShown = 1u << 30;
constexpr uint32_t kOverlayFps = 1u << 1;
constexpr uint32_t kOverlayLog = 1u << 2;

// Prints a text in pieces the console takes whole, then queues it for the debugger verbatim.
void Debug_PrintText(const char* text) {
    size_t length = std::strlen(text);
    if (length <= 1024) {
        g_OutputConsole.Output("%s\n", text);
    } else {
        const size_t pieces = (length - 1) / 1023;
        std::string piece;
        for (size_t k = 0; k < pieces; ++k) {
            piece.assign(text + k * 1023, 1023);
            g_OutputConsole.Output("%s", piece.c_str());
        }
        g_OutputConsole.Output("%s\n", text + pieces * 1023);
    }
    if (!g_NoDebug) Debug_AddEvent(1, "%s", text);
}

void Debug_PrintValue(const RValue* v) {
    if (RValue_Kind(v) == VALUE_STRING) {
        Debug_PrintText(RValue_StringOrEmpty(v));
        return;
    }
    std::string text = String_TextForm(v);
    Debug_PrintText(text.c_str());
}

// Prints the format with "{0}".."{n-1}" replaced by the texts of the values.
void PrintFormatted(const char* format, const RValue* values, int32_t count) {
    std::vector<std::string> texts;
    texts.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) texts.push_back(String_TextForm(&values[i]));
    std::vector<const char*> pointers;
    for (const std::string& t : texts) pointers.push_back(t.c_str());
    char* text = String_FormatPlaceholders(format, pointers.data(), count, true);
    Debug_PrintText(text ? text : "");
    MemoryManager_Free(text);
}

bool Given(int argc, const RValue* args, int i) { return argc > i && RValue_Kind(&args[i]) != VALUE_UNDEFINED; }

// ---- debug_event --------------------------------------------------------------------------

int64_t AddMemoryFigure(void* context, const char* key, int64_t value) {
    static_cast<VXObjectBase*>(context)->AddNamedInt64(key, value, MEMBER_ATTRIBUTES_DATA);
    return 0;
}

// The process's private bytes from procfs: resident pages that are not shared; -1 unreadable.
int64_t PrivateBytes() {
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm) return -1;
    long long size = 0, resident = 0, shared = 0;
    int read = std::fscanf(statm, "%lld %lld %lld", &size, &resident, &shared);
    std::fclose(statm);
    long page = sysconf(_SC_PAGESIZE);
    if (read != 3 || page <= 0) return -1;
    return static_cast<int64_t>(resident - shared) * page;
}

struct TableCount {
    int count = 0, maxIndex = -1, allocated = 0;
};

// A table whose counter answers the live count and fills the highest index and slot count.
template <int32_t (*Live)(int32_t*, int32_t*)>
TableCount LiveTable() {
    TableCount c;
    int32_t maxIndex = -1, slots = 0;
    c.count = Live(&maxIndex, &slots);
    c.maxIndex = maxIndex;
    c.allocated = slots;
    return c;
}

TableCount AudioEmitters() {
    TableCount c;
    c.count = Audio_EngineGetNumEmitters(&c.maxIndex, &c.allocated);
    return c;
}
TableCount ParticleSystems() {
    TableCount c;
    c.count = ParticleSystem_Count(&c.maxIndex, &c.allocated);
    return c;
}
TableCount ParticleEmitters() { return {g_ParticleEmitterCount, -1, 0}; }
TableCount ParticleTypes() {
    TableCount c;
    c.count = ParticleType_Count(&c.maxIndex, &c.allocated);
    return c;
}
TableCount TimeSources() { return {TimeSource_Count(), -1, 0}; }
TableCount Rooms() { return {Room_Count(), -1, 0}; }
TableCount Paths() { return {Path_CountExisting(), -1, 0}; }
TableCount Timelines() { return {TimeLine_CountExisting(), -1, 0}; }
TableCount Fonts() { return {Font_CountExisting(), -1, 0}; }
TableCount Surfaces() { return {Surface_Count(), -1, 0}; }
TableCount Sprites() { return {Sprite_CountExisting(), -1, 0}; }

struct ResourceRow {
    const char* prefix;  // member names: prefix + "Count", "MaxIndex", "ArrayAllocatedSize"
    const char* line;
    TableCount (*count)();
    bool withIndex;
};

const ResourceRow kResourceRows[] = {
    {"list", "DS Lists: %d (Max Index %d Allocated Size %d)\n", LiveTable<DsList_CountLive>, true},
    {"map", "DS Maps: %d (Max Index %d Allocated Size %d)\n", LiveTable<DsMap_CountLive>, true},
    {"queue", "DS Queues: %d (Max Index %d Allocated Size %d)\n", LiveTable<DsQueue_CountLive>, true},
    {"grid", "DS Grids: %d (Max Index %d Allocated Size %d)\n", LiveTable<DsGrid_CountLive>, true},
    {"priority", "DS Priority: %d (Max Index %d Allocated Size %d)\n", LiveTable<DsPriority_CountLive>, true},
    {"stack", "DS Stacks: %d (Max Index %d Allocated Size %d)\n", LiveTable<DsStack_CountLive>, true},
    {"mpGrid", "MPGrids : %d (Max Index %d Allocated Size %d)\n", LiveTable<MotionGrid_Count>, true},
    {"buffer", "Buffers : %d (Max Index %d Allocated Size %d)\n", LiveTable<Buffer_CountLive>, true},
    {"vertexBuffer", "VertexBuffers : %d (Max Index %d Allocated Size %d)\n", LiveTable<VertexBuffer_DebugCount>, true},
    {"surface", "Surfaces: %d\n", Surfaces, false},
    {"audioEmitter", "Audio Emitters : %d (Max Index %d Allocated Size %d)\n", AudioEmitters, true},
    {"partSystem", "Particle Systems : %d (Max Index %d Allocated Size %d)\n", ParticleSystems, true},
    {"partEmitter", "Particle Emitters: %d\n", ParticleEmitters, false},
    {"partType", "Particle Types : %d (Max Index %d Allocated Size %d)\n", ParticleTypes, true},
    {"timeSource", "Time Sources: %d\n", TimeSources, false},
    {"sprite", "Sprites: %d\n", Sprites, false},
    {"path", "Paths: %d\n", Paths, false},
    {"font", "Fonts: %d\n", Fonts, false},
    {"room", "Rooms: %d\n", Rooms, false},
    {"timeline", "Timelines: %d\n", Timelines, false},
};

void ResourceCounts(VXObjectBase* out, bool quiet) {
    if (!quiet) g_DebugConsole.Output("Resource Counts\n");
    std::vector<std::pair<const char*, int>> later;
    for (const ResourceRow& row : kResourceRows) {
        TableCount c = row.count();
        std::string prefix = row.prefix;
        out->AddNamedReal((prefix + "Count").c_str(), c.count, MEMBER_ATTRIBUTES_DATA);
        if (!row.withIndex) {
            later.emplace_back(row.line, c.count);
            continue;
        }
        out->AddNamedReal((prefix + "MaxIndex").c_str(), c.maxIndex, MEMBER_ATTRIBUTES_DATA);
        out->AddNamedReal((prefix + "ArrayAllocatedSize").c_str(), c.allocated, MEMBER_ATTRIBUTES_DATA);
        if (!quiet) g_DebugConsole.Output(row.line, c.count, c.maxIndex, c.allocated);
    }
    if (g_CurrentRoom) {
        int instances = g_CurrentRoom->active.count;
        out->AddNamedReal("instanceCount", instances, MEMBER_ATTRIBUTES_DATA);
        later.emplace_back("Instances: %d\n", instances);
    }
    if (quiet) return;
    for (const auto& [line, count] : later) g_DebugConsole.Output(line, count);
}

void DumpInstances() {
    if (!g_CurrentRoom) return;
    int number = 0;
    for (CInstance* instance : g_CurrentRoom->active) {
        const char* name = instance->objectDef ? instance->objectDef->name : nullptr;
        if (name) g_DebugConsole.Output("Instance %d of type %s\n", number, name);
        else g_DebugConsole.Output("Instance %d of unknown type \n", number);
        ++number;
    }
}

// The swap chain's flags are fixed when it is made: the next frame resets the display and
// makes it again.
void SetTearing(bool on) {
    g_AllowTearing = on;
    g_ForceSwapChainRecreate = true;
    g_DisplayResetCountdown = 1;
}

enum Command {
    DUMP_MEMORY, CRASH_NOW, GG_CALLBACK, GL_DEBUG, VM_TRACE_ON, VM_TRACE_OFF, BAD_REFS_IGNORE, BAD_REFS_CRASH,
    MT_GC_ON, MT_GC_OFF, OUTPUT_DEBUG_ON, OUTPUT_DEBUG_OFF, BREAK_ON_ERROR, ERROR_ON_WARNING, DEBUG_ACTIVATION,
    RESOURCE_COUNTS, DUMP_INSTANCES, GET_USED_MEM, TEARING_ON, TEARING_OFF, RESTART_ON, RESTART_OFF,
    DO_NOT_WAIT_ON, DO_NOT_WAIT_OFF, NO_COMMAND,
};

// Each word selects its command by its first `compared` characters; the first match wins.
struct CommandWord {
    const char* word;
    size_t compared;
};
const CommandWord kCommands[] = {
    {"DumpMemory", 6},         {"CrashNow", 8},          {"gg_callback", 11},          {"glDebug", 7},
    {"VMTraceOn", 9},          {"VMTraceOff", 10},       {"VMBadRefsIgnore", 15},      {"VMBadRefsCrash", 14},
    {"MultithreadGCOn", 15},   {"MultithreadGCOff", 15}, {"OutputDebugOn", 13},        {"OutputDebugOff", 14},
    {"BreakOnError", 12},      {"ErrorOnWarning", 12},   {"DebugActivation", 15},      {"ResourceCounts", 14},
    {"DumpInstances", 10},     {"GetUsedMem", 10},       {"WinAllowTearingOn", 17},    {"WinAllowTearingOff", 18},
    {"WinPresentRestartOn", 19}, {"WinPresentRestartOff", 20}, {"WinPresentDoNotWaitOn", 21},
    {"WinPresentDoNotWaitOff", 21},
};
static_assert(sizeof kCommands / sizeof kCommands[0] == NO_COMMAND, "one word per command");

Command FindCommand(const char* text) {
    size_t length = std::strlen(text);
    for (size_t k = 0; k < sizeof kCommands / sizeof kCommands[0]; ++k)
        if (length >= kCommands[k].compared && std::strncmp(text, kCommands[k].word, kCommands[k].compared) == 0)
            return static_cast<Command>(k);
    return NO_COMMAND;
}

}  // namespace

namespace miscfn {

KW_BUILTIN(F_show_debug_message) {
    (void)result, (void)self, (void)other;
    if (argc < 1) {
        Debug_PrintText("");
        return;
    }
    if (RValue_Kind(&args[0]) == VALUE_STRING && argc > 1) {
        PrintFormatted(RValue_StringOrEmpty(&args[0]), args + 1, argc - 1);
        return;
    }
    Debug_PrintValue(&args[0]);
}

KW_BUILTIN(F_show_debug_message_ext) {
    (void)result, (void)self, (void)other;
    KW_ARGS(2);
    if (RValue_Kind(&args[0]) != VALUE_STRING) {
        RaiseRuntimeError("show_debug_message_ext :: argument 0 is not a string");
        return;
    }
    if (RValue_Kind(&args[1]) != VALUE_ARRAY || !args[1].arr) {
        RaiseRuntimeError("show_debug_message_ext :: argument 1 is not an array");
        return;
    }
    // Copy the elements first: printing a struct runs its toString, which may change the array.
    std::vector<RValue> values(static_cast<size_t>(args[1].arr->length));
    for (size_t i = 0; i < values.size(); ++i) {
        values[i].flags = 0;
        RValue_InitUndefined(&values[i]);
        RValue_Assign(&values[i], &args[1].arr->items[i]);
    }
    struct Release {
        std::vector<RValue>& v;
        ~Release() {
            for (RValue& r : v) RValue_Release(&r);
        }
    } release{values};
    PrintFormatted(RValue_StringOrEmpty(&args[0]), values.data(), static_cast<int32_t>(values.size()));
}

KW_BUILTIN(F_show_debug_overlay) {
    (void)result, (void)self, (void)other;
    KW_ARGS(1);
    if (Arg_GetBool(args, 0)) {
        g_DebugOverlayMask |= kOverlayShown | kOverlayFps;
        g_DebugOverlayMinimised |= kOverlayShown | kOverlayFps;
    } else {
        g_DebugOverlayMask &= ~kOverlayShown;
    }
    if (Given(argc, args, 1)) {
        if (Arg_GetBool(args, 1)) g_DebugOverlayMinimised |= kOverlayShown | kOverlayFps;
        else g_DebugOverlayMinimised &= ~kOverlayFps;
    }
    if (Given(argc, args, 2)) {
        float scale = Arg_GetFloat(args, 2);
        g_DebugOverlayScale = std::isnan(scale) ? 0.5f : std::clamp(scale, 0.5f, 4.0f);
    }
    if (Given(argc, args, 3)) {
        float alpha = Arg_GetFloat(args, 3);
        g_DebugOverlayAlpha = std::isnan(alpha) ? 0.0f : std::clamp(alpha, 0.0f, 1.0f);
    }
    g_DebugOverlayGamepadEnabled = Given(argc, args, 4) ? Arg_GetBool(args, 4) : true;
    g_DebugOverlayGamepadIndex = Given(argc, args, 5) ? Arg_GetInt32(args, 5) : -1;
}

KW_BUILTIN(F_is_debug_overlay_open) {
    (void)self, (void)other, (void)argc, (void)args;
    RValue_AssignBool(&result, (g_DebugOverlayMask & kOverlayShown) != 0);
}

KW_BUILTIN(F_show_debug_log) {
    (void)result, (void)self, (void)other;
    KW_ARGS(1);
    if (Arg_GetBool(args, 0)) g_DebugOverlayMask |= kOverlayShown | kOverlayLog;
    else g_DebugOverlayMask &= ~(kOverlayShown | kOverlayLog);
}

KW_BUILTIN(F_debug_event) {
    (void)self, (void)other;
    KW_ARGS(1);
    RValue_NewPlainStruct(&result);
    VXObjectBase* out = result.obj;
    const char* text = Arg_GetString(args, 0);
    const bool quiet = argc == 2 && Arg_GetBool(args, 1);
    switch (FindCommand(text)) {
    case DUMP_MEMORY: MemoryManager_DumpStats(AddMemoryFigure, out, quiet); break;
    case CRASH_NOW:
        // A fault the crash reporter catches and writes its report for.
        std::raise(SIGSEGV);
        break;
    case VM_TRACE_ON: VMTraceEnabled = true; break;
    case VM_TRACE_OFF: VMTraceEnabled = false; break;
    case BAD_REFS_IGNORE: VMTolerateBadReferences = true; break;
    case BAD_REFS_CRASH: VMTolerateBadReferences = false; break;
    case MT_GC_ON: GC_MultithreadSetting = true; break;
    case MT_GC_OFF: GC_MultithreadSetting = false; break;
    case OUTPUT_DEBUG_ON: ConsoleRouting_SetSystemDebugOutput(true); break;
    case OUTPUT_DEBUG_OFF: ConsoleRouting_SetSystemDebugOutput(false); break;
    case BREAK_ON_ERROR: BreakOnError = true; break;
    case ERROR_ON_WARNING: ErrorOnWarning = true; break;
    case DEBUG_ACTIVATION: g_ActivationLogging = true; break;
    case RESOURCE_COUNTS: ResourceCounts(out, quiet); break;
    case DUMP_INSTANCES: DumpInstances(); break;
    case GET_USED_MEM: out->AddNamedInt64("usedMem", PrivateBytes(), MEMBER_ATTRIBUTES_DATA); break;
    case TEARING_ON: SetTearing(true); break;
    case TEARING_OFF: SetTearing(false); break;
    case RESTART_ON: g_PresentRestart = true; break;
    case RESTART_OFF: g_PresentRestart = false; break;
    case DO_NOT_WAIT_ON: g_PresentDoNotWait = true; break;
    case DO_NOT_WAIT_OFF: g_PresentDoNotWait = false; break;
    default: break;
    }
    if (!g_NoDebug) Debug_AddEvent(1, "%s", text);
}

}  // namespace miscfn
