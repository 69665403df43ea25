#include "Files/Networking/Network_Events.h"

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/IO/LoadSaveFOpen_Async.h"
#include "Files/Networking/Network_Table.h"
#include "Files/Networking/vxServer.h"
#include "Files/Networking/vxSocket.h"

namespace {

// The socket whose address and port an event of the slot reports: its own, or its server's
// listening socket.
const vxSocket* ReportedSocket(int32_t id) {
    if (!SocketSlot_InUse(id)) return nullptr;
    const SocketSlot& slot = g_SocketTable[id];
    if (slot.socket) return slot.socket;
    return slot.server ? slot.server->m_pListener : nullptr;
}

} // namespace

void Network_PostConnectEvent(int32_t serverId, int32_t socketId, int32_t port, int32_t clientPort,
                              const char* address, bool connected) {
    int32_t map;
    {
        DsMutexLock lock;
        map = BuildDsMap(0);
        DsMap_AddReal(map, "type", connected ? netevent_connect : netevent_disconnect);
        DsMap_AddReal(map, "id", serverId);
        DsMap_AddReal(map, "socket", socketId);
        DsMap_AddReal(map, "port", port);
        DsMap_AddReal(map, "other_port", clientPort);
        DsMap_AddString(map, "ip", address);
    }
    CreateAsyncEventRequest(map, kEventNetworking);
}

void Network_PostDataEvent(int32_t socketId, int32_t bufferId, int32_t size, int32_t messageType) {
    SocketTableLock socketLock;
    int32_t map;
    {
        DsMutexLock lock;
        map = BuildDsMap(0);
        DsMap_AddReal(map, "type", netevent_data);
        DsMap_AddReal(map, "id", socketId);
        DsMap_AddReal(map, "size", size);
        if (SocketSlot_InUse(socketId) && g_SocketTable[socketId].owner)
            DsMap_AddReal(map, "server", g_SocketTable[socketId].owner->m_Id);
        RValue buffer;
        buffer.flags = 0;
        buffer.kind = VALUE_REF;
        buffer.v64 = Ref_MakePayload(REFTAG_BUFFER, static_cast<uint32_t>(bufferId));
        DsMap_AddValue(map, "buffer", &buffer);
        const vxSocket* reported = ReportedSocket(socketId);
        DsMap_AddString(map, "ip", reported ? reported->m_PeerAddressText : "");
        DsMap_AddReal(map, "port", reported ? reported->m_Port : 0);
        if (messageType != kMessageTypeNone) DsMap_AddReal(map, "message_type", messageType);
    }
    PostAsyncEvent(map, bufferId, kEventNetworking);
}

void Network_PostConnectResultEvent(int32_t socketId, bool succeeded) {
    SocketTableLock socketLock;
    int32_t map;
    {
        DsMutexLock lock;
        map = BuildDsMap(0);
        DsMap_AddReal(map, "type", netevent_connect_result);
        DsMap_AddReal(map, "socket", socketId);
        DsMap_AddReal(map, "id", socketId);
        DsMap_AddReal(map, "succeeded", succeeded ? 1 : 0);
        const vxSocket* reported = ReportedSocket(socketId);
        DsMap_AddString(map, "ip", reported ? reported->m_PeerAddressText : "");
        DsMap_AddReal(map, "port", reported ? reported->m_Port : 0);
    }
    CreateAsyncEventRequest(map, kEventNetworking);
}
