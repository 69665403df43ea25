#pragma once
// The one socket table: 1,024 slots, each holding a socket or a server; the id a script holds is
// the slot's index. "SocketMutex" (recursive) guards the table and everything in it, and is
// taken before "DsMutex".
#include <cstdint>

class vxSocket;
class vxServer;

constexpr int32_t kSocketTableSize = 1024;

struct SocketSlot {
    bool inUse = false;
    vxSocket* socket = nullptr;
    vxServer* server = nullptr;
    vxServer* owner = nullptr; // an accepted client's server (not owned)
};

extern SocketSlot g_SocketTable[kSocketTableSize];

void SocketTable_Lock();
void SocketTable_Unlock();
// Holds "SocketMutex" for its scope, also while a raised error unwinds through it.
class SocketTableLock {
  public:
    SocketTableLock() { SocketTable_Lock(); }
    ~SocketTableLock() { SocketTable_Unlock(); }
    SocketTableLock(const SocketTableLock&) = delete;
    SocketTableLock& operator=(const SocketTableLock&) = delete;
};

// The lowest free slot, marked in use and empty; -1 when all are taken.
int32_t AllocSocketSlot();
// True for 0..1023 and a slot in use.
bool SocketSlot_InUse(int32_t id);
// Frees the slot's socket, or its server with every client slot it owns.
void FreeSocket(int32_t id);
// The slot that holds the socket, freed; -1 when no slot holds it.
int32_t FreeSocket(vxSocket* socket);
// Empties every slot without freeing (registration).
void SocketTable_Clear();
