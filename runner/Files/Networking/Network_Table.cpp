#include "Files/Networking/Network_Table.h"

#include "Files/Debug/Debug_Console.h"
#include "Files/Networking/Network_Rely.h"
#include "Files/Networking/vxServer.h"
#include "Files/Networking/vxSocket.h"
#include "Platform/Mutex.h"

SocketSlot g_SocketTable[kSocketTableSize];

namespace {
Mutex g_SocketMutex;
} // namespace

void SocketTable_Lock() {
    g_SocketMutex.Init("SocketMutex");
    g_SocketMutex.Lock();
}

void SocketTable_Unlock() { g_SocketMutex.Unlock(); }

int32_t AllocSocketSlot() {
    SocketTableLock lock;
    for (int32_t i = 0; i < kSocketTableSize; ++i) {
        SocketSlot& slot = g_SocketTable[i];
        if (slot.inUse) continue;
        slot = SocketSlot{};
        slot.inUse = true;
        return i;
    }
    return -1;
}

bool SocketSlot_InUse(int32_t id) { return id >= 0 && id < kSocketTableSize && g_SocketTable[id].inUse; }

namespace {

void FreeSlot(int32_t id) {
    SocketSlot& slot = g_SocketTable[id];
    if (!slot.inUse) return;
    slot.inUse = false;
    Rely_ForgetSocket(id);
    if (vxServer* server = slot.server) {
        for (SocketSlot& other : g_SocketTable) {
            if (other.owner != server || !server->RemoveClient(other.socket)) continue;
            delete other.socket;
            other.socket = nullptr;
            other.owner = nullptr;
            other.inUse = false;
        }
        delete server;
    }
    if (vxSocket* socket = slot.socket) {
        if (slot.owner) slot.owner->RemoveClient(socket);
        socket->Close();
        socket->m_ClientState = eClientState_Closed;
        delete socket;
    }
    slot.socket = nullptr;
    slot.server = nullptr;
    slot.owner = nullptr;
}

} // namespace

void FreeSocket(int32_t id) {
    SocketTableLock lock;
    if (static_cast<uint32_t>(id) >= static_cast<uint32_t>(kSocketTableSize)) {
        g_DebugConsole.Output("FreeSocket: Specified socket %d invalid\n", id);
        return;
    }
    FreeSlot(id);
}

int32_t FreeSocket(vxSocket* socket) {
    SocketTableLock lock;
    for (int32_t i = 0; i < kSocketTableSize; ++i)
        if (g_SocketTable[i].inUse && g_SocketTable[i].socket == socket) {
            FreeSlot(i);
            return i;
        }
    return -1;
}

void SocketTable_Clear() {
    SocketTableLock lock;
    for (SocketSlot& slot : g_SocketTable)
        slot = SocketSlot{};
}
