#pragma once
// The network pump and its shutdown.
#include <cstdint>
#include <string>
#include <vector>

#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Code/VM_Debug.h"

extern bool g_GamePaused;

// Once per step (after the Begin Step events): every socket and server of the socket table
// makes progress, and the reliable-UDP acknowledgements and resends go out.
void Network_ProcessSockets();
// One pass of every server (the synchronous connect waits run it so that servers in this
// process keep accepting).
void Network_ProcessServers();
// Frees every slot of the socket table (shutdown).
void Network_FreeAllSockets();

// The queued debugger events, taken out as the update command sends them; the overflow flag is
// cleared (tests read the queue through it).
struct DebugEvent {
    int category;
    std::string text;
};
std::vector<DebugEvent> Debug_TakeEvents(bool* overflowed);
