#pragma once
// The network pump and its shutdown; stand-ins for the remote debugger link until it lands.
#include <cstdint>
#include <string>
#include <vector>

extern bool g_GamePaused;

// Once per step (after the Begin Step events): every socket and server of the socket table
// makes progress, and the reliable-UDP acknowledgements and resends go out.
void Network_ProcessSockets();
// One pass of every server (the synchronous connect waits run it so that servers in this
// process keep accepting).
void Network_ProcessServers();
// Frees every slot of the socket table (shutdown).
void Network_FreeAllSockets();

// The debugger's side of its server (a debugger server's clients); nothing installs a debugger
// server yet.
class DbgSocket {
  public:
    virtual ~DbgSocket() = default;
    virtual int32_t Write(const void* bytes, int32_t n) = 0;
};
void ProcessDebugPacket(DbgSocket* socket, const uint8_t* bytes, int32_t n);
void Debug_StopPing();
void Debug_SetConnected(bool connected);
void Debug_SetPaused(bool paused);
void Debug_ClearAllBreakpoints();
void Debug_PlatformInit();
void Debug_Tick();
bool Debug_IsWaitingForDebugger();
// Appends a formatted event (cut at 511 characters) to the debugger's queue: at most 4096
// entries, then the overflow flag. Category 1: dialogs and errors.
void Debug_AddEvent(int category, const char* format, ...) __attribute__((format(printf, 2, 3)));
struct DebugEvent {
    int category;
    std::string text;
};
// Takes the queued events out (what the debugger link sends); the overflow flag is cleared.
std::vector<DebugEvent> Debug_TakeEvents(bool* overflowed);
bool Debug_IsConnected();
// The message shown to a connected debugger (null: none) and its run state (-1 paused).
void Debug_SetPendingMessage(const char* text);
void Debug_SetRunState(int state);
// Services the link until the debugger resumes the game.
void Debug_WaitWhilePaused();
// The thread that services the link while a modal dialog blocks the main thread.
void Debug_StartModalThread();
void Debug_StopModalThread();
void Debug_ArmBreakpoints();
void Debug_ClearBreakpoints();
