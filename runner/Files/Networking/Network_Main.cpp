#include "Files/Networking/Network_Main.h"

#include <cstdarg>
#include <cstdio>

#include "Files/Networking/Network_Rely.h"
#include "Files/Networking/Network_Table.h"
#include "Files/Networking/Winsock/vxSocketM.h"
#include "Files/Networking/vxServer.h"
#include "Files/Networking/vxSocket.h"
#include "Files/Run/Run_Trace.h"
#include "Files/Support/Support_Timing.h"
#include "Win32/Win32_Utilities.h"
#include "wallpaper/wallpaper_functions.h"

bool g_GamePaused = false;

// ---- the network pump ------------------------------------------------------------------------

void Network_ProcessSockets() {
    RunTrace("Network_ProcessSockets");
    const bool changed = Network_RefreshInterfaces();
    {
        SocketTableLock lock;
        for (SocketSlot& slot : g_SocketTable) {
            if (!slot.inUse) continue;
            if (vxSocket* socket = slot.socket) {
                if (changed && socket->m_Multicast) socket->UpdateMulticastGroups(g_NetworkInterfaces);
                socket->ProcessConnect();
            }
            if (vxServer* server = slot.server) {
                if (changed && server->m_pListener && server->m_pListener->m_Multicast)
                    server->m_pListener->UpdateMulticastGroups(g_NetworkInterfaces);
                server->Process();
            } else if (vxSocket* socket = slot.socket; socket && socket->m_pReadBuffer && !slot.owner &&
                                                       !socket->m_ConnectPending && !socket->m_WebSocketConnectPending &&
                                                       !socket->m_HandshakeRunning) {
                if (Socket_IsStreamKind(socket->m_Kind))
                    socket->ProcessRead(nullptr);
                else if (Socket_IsDatagramKind(socket->m_Kind))
                    socket->ProcessUDP();
            }
        }
        Rely_SendAcks(GetTimeMicroseconds());
        Rely_ResendPass(GetTimeMicroseconds());
    }
}

void Network_ProcessServers() {
    SocketTableLock lock;
    for (SocketSlot& slot : g_SocketTable)
        if (slot.inUse && slot.server) slot.server->Process();
}

void Network_FreeAllSockets() {
    for (int32_t id = 0; id < kSocketTableSize; ++id)
        FreeSocket(id);
    // The wallpaper host's connection is outside the table; it goes with the rest.
    NetworkManager_Free();
}
