#pragma once
// The runner's end of the remote debugger: a development tool connects over TCP, logs in and
// sends command packets, each answered by one reply packet. Between packets the link keeps the
// game paused or stepping on the debugger's behalf, keeps itself serviced while a modal dialog
// blocks the main loop, and can announce the game with a discovery ping. Idle (every call
// returns at once) until Debug_PlatformInit installs a debug server, which it does only when
// KILNWORKS_DEBUG_PORT names a port.
#include <cstdint>

class IBuffer;
class CInstance;
struct RValue;

// What replies are written through: the client socket of one packet.
class DbgSocket {
  public:
    virtual ~DbgSocket() = default;
    virtual int32_t Write(const void* bytes, int32_t n) = 0;
};

// The platform's debug server: Poll reads what the debugger sent and dispatches each complete
// packet to ProcessDebugPacket.
class DebugServer {
  public:
    virtual ~DebugServer() = default;
    virtual void Poll() = 0;
};

struct DebugModalThread;

// One process-wide record; the main thread owns it except while a modal dialog runs, when the
// "Debugger Thread" polls the server in its place.
struct DebugLinkState {
    DebugServer* server = nullptr;
    bool connected = false;
    bool paused = false;
    bool quitRequested = false;
    bool waitForDebugger = false;
    bool breakpointsReceived = false;
    // The breakpoints are withdrawn (restart): arming plants nothing until re-armed.
    bool skipBreakpoint = false;
    // The step request the interpreter reads: mode -1 none, 0 into, 1 over, 2 out.
    int32_t stepMode = -1;
    int32_t stepLine = -1;
    const char* stepSource = nullptr;
    CInstance* stepSelf = nullptr;
    int32_t stepDepth = 0;
    // Polling from inside bytecode: enabled while the game runs its main loop.
    bool pollingEnabled = false;
    int32_t instructionCounter = 0;
    uint64_t lastServiced = 0;
    uint8_t lastMouseDown = 0;
    bool pingEnabled = false;
    char pingHost[256] = {0};
    uint32_t pingPort = 0;
    int32_t pingSocket = -1;
    int64_t lastPing = 0;
    DebugModalThread* modalThread = nullptr;
    float* fpsSamples = nullptr;
    int32_t fpsSampleCount = 0;
    // Output capture (console lines while a debugger is connected).
    bool captureOutput = false;
    // Set while a watch is evaluated (bad references read as undefined).
    bool evaluating = false;
};
extern DebugLinkState g_DebugLink;

void Debug_PlatformInit();
bool Debug_IsConnected();
bool Debug_IsWaitingForDebugger();
void Debug_SetConnected(bool connected);
void Debug_SetPaused(bool paused);
void Debug_StopPing();
void Debug_ClearAllBreakpoints();
// After the restart command: the breakpoints work again.
void Debug_RearmBreakpoints();
void ProcessDebugPacket(DbgSocket* socket, const uint8_t* bytes, int32_t n);
void Debug_ReplyToCommand(int32_t command, DbgSocket* socket, const uint8_t* bytes, int32_t n);
// Per-frame service; returns at once without a debug server.
void Debug_Tick();
// The pause loop; true when it ended because a step began.
bool Debug_WaitWhilePaused();
// Bracket a modal dialog while a debugger is connected.
void Debug_StartModalThread();
void Debug_StopModalThread();
// Destroys the debug server and frees what the link holds (shutdown, tests).
void Debug_Shutdown();

// The step request of the step command, from the current bytecode frame.
void Debug_BeginStep(int32_t mode);
// Depth of the interpreter's frames: the sum over the chain of (nested calls + 1).
int32_t Debug_FrameDepth();

// The profiler does not count time while the debugger holds the game.
void Debug_SuspendProfiler(bool suspended);

// Evaluates a code block read from the buffer (watch expressions, breakpoint conditions).
void Debug_ReadCodeBuffer(RValue* out, IBuffer* buffer);

// ---- Collectors and reports ----------------------------------------------------------------

// Appends a formatted event (cut at 511 characters) to the debugger's queue: at most 4096
// pending, then the overflow flag. Categories: 1 messages and dialogs, 2 game flow, 4 graphics.
void Debug_AddEvent(int category, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Writes the queue (u16 count, per entry u16 category and text) and empties it.
void Debug_WriteEvents(IBuffer* buffer);
// Appends a console line to the capture when it fits (32,766 bytes in all).
void Debug_AppendOutput(const char* line);
void Debug_WriteOutput(IBuffer* buffer);
// The message the script-error box hands to a connected debugger (null: none).
void Debug_SetPendingMessage(const char* text);
void Debug_WritePendingMessage(IBuffer* buffer);
void Debug_SetRunState(int32_t stepMode);
void Debug_WriteTextureInfo(IBuffer* buffer, bool detailed);
void Debug_SendGameData(DbgSocket* socket);
void Debug_SendVXDebug(DbgSocket* socket);
