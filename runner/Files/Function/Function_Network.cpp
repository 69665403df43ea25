#include "Files/Function/Function_Network.h"

#include <arpa/inet.h>
#include <cstdint>
#include <netinet/in.h>
#include <sys/socket.h>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_String.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Function/Function_Math_Internal.h"
#include "Files/Function/Function_Misc.h"
#include "Files/Networking/Network_Rely.h"
#include "Files/Networking/Network_Table.h"
#include "Files/Networking/Winsock/vxSocketM.h"
#include "Files/Networking/vxServer.h"
#include "Files/Networking/vxSocket.h"
#include "Files/Runner/Runner_ChunkReaders.h"
#include "Platform/MemoryManager.h"

bool IsWindows8OrGreater() { return true; }

namespace {

enum NetworkConfig : int32_t {
    netcfg_connect_timeout = 0,
    netcfg_async_connect = 1,
    netcfg_reliable_udp_on = 2,
    netcfg_reliable_udp_off = 3,
    netcfg_abortive_close = 4,
    netcfg_websocket_protocol = 5,
    netcfg_multicast_on = 6,
    netcfg_multicast_off = 7,
    netcfg_max_message_size = 8,
};

constexpr uint32_t network_send_binary = 1;
constexpr uint32_t network_send_text = 2;

// The slot's socket, or its server's listening socket; null for an id not in use.
vxSocket* SocketOrListener(int32_t id) {
    if (!SocketSlot_InUse(id)) return nullptr;
    SocketSlot& slot = g_SocketTable[id];
    if (slot.socket) return slot.socket;
    return slot.server ? slot.server->m_pListener : nullptr;
}

// The first `size` bytes of a buffer for a send; null when the buffer does not exist, or when the
// size is negative or beyond the buffer (logged): such a send goes nowhere and answers -1.
const uint8_t* SendBytes(const char* name, int32_t bufferId, int32_t size) {
    IBuffer* buffer = GetBufferByIndex(bufferId);
    if (!buffer) return nullptr;
    if (size < 0 || size > buffer->m_Size) {
        g_DebugConsole.Output("%s() - size %d is outside the buffer (%d bytes)\n", name, size, buffer->m_Size);
        return nullptr;
    }
    return buffer->m_pData;
}

int32_t BufferArg(RValue* args, int32_t i) { return Arg_GetRefIndexChecked(args, i, REFTAG_BUFFER, nullptr, true, false); }

// The socket of a connect built-in's id, or a raised "Illegal socket index".
vxSocket* ConnectSocket(int32_t id) {
    if (id < 0 || !SocketSlot_InUse(id) || !g_SocketTable[id].socket) RaiseRuntimeError("Illegal socket index");
    if (id < 0 || !SocketSlot_InUse(id)) return nullptr;
    return g_SocketTable[id].socket;
}

int32_t CreateSocket(int32_t kind, bool makeHandle) {
    if (kind == eSocketType_bluetooth) RaiseRuntimeError("Error: Bluetooth not yet implemented");
    if ((kind == eSocketType_ws || kind == eSocketType_wss) && !IsWindows8OrGreater()) {
        g_DebugConsole.Output("WebSocket is only available on Windows 8 and newer");
        return -1;
    }
    const int32_t id = AllocSocketSlot();
    if (id < 0) {
        RaiseRuntimeError("Cannot allocate any more sockets");
        return -1;
    }
    auto* socket = new vxSocket(kind, kScriptSocketMessageLimit);
    g_SocketTable[id].socket = socket;
    socket->m_Id = id;
    socket->AllocReadBuffer(kScriptSocketReadBuffer);
    if (makeHandle || Socket_IsDatagramKind(kind)) socket->Create();
    return id;
}

KW_BUILTIN(F_network_create_socket) {
    (void)self, (void)other, (void)argc;
    RefuseInWallpaper("network_create_socket");
    RValue_AssignReal(&result, -1);
    SocketTableLock lock;
    Network_Init();
    RValue_AssignReal(&result, CreateSocket(Arg_GetInt32(args, 0), false));
}

KW_BUILTIN(F_network_create_socket_ext) {
    (void)self, (void)other, (void)argc;
    RefuseInWallpaper("network_create_socket_ext");
    RValue_AssignReal(&result, -1);
    SocketTableLock lock;
    Network_Init();
    const int32_t kind = Arg_GetInt32(args, 0);
    const int32_t port = Arg_GetInt32(args, 1);
    const int32_t id = CreateSocket(kind, true);
    if (id < 0) return;
    if (kind != 3) {
        sockaddr_in6 any{};
        any.sin6_family = AF_INET6;
        any.sin6_port = htons(static_cast<uint16_t>(port));
        if (g_SocketTable[id].socket->Bind(reinterpret_cast<sockaddr*>(&any), sizeof any) < 0) {
            FreeSocket(id);
            return;
        }
    }
    RValue_AssignReal(&result, id);
}

void Network_CreateServer(RValue& result, RValue* args, bool raw) {
    RValue_AssignReal(&result, -1);
    SocketTableLock lock;
    Network_Init();
    const int32_t kind = Arg_GetInt32(args, 0);
    const int32_t port = Arg_GetInt32(args, 1);
    const int32_t maxClients = Arg_GetInt32(args, 2);
    if (maxClients > vxServer::kMaxClients)
        RaiseRuntimeError("Maximum number of clients for server must be less than %d on this platform", vxServer::kMaxClients);
    if (maxClients < 1) RaiseRuntimeError("Maximum number of clients for server cannot be less than 1");
    if (kind == eSocketType_bluetooth) RaiseRuntimeError("Error: Bluetooth not yet implemented");
    if (kind == eSocketType_wss) RaiseRuntimeError("Error: WSS not yet implemented");
    const int32_t id = AllocSocketSlot();
    if (id < 0) {
        RaiseRuntimeError("Cannot allocate anymore sockets");
        return;
    }
    auto* server = new vxServer(raw);
    g_SocketTable[id].server = server;
    if (server->Open(kind, port, maxClients, false) < 0) {
        delete server;
        g_SocketTable[id] = SocketSlot{};
        return;
    }
    server->SetId(id);
    RValue_AssignReal(&result, id);
}

KW_BUILTIN(F_network_create_server) {
    (void)self, (void)other, (void)argc;
    RefuseInWallpaper("network_create_server");
    Network_CreateServer(result, args, false);
}

KW_BUILTIN(F_network_create_server_raw) {
    (void)self, (void)other, (void)argc;
    RefuseInWallpaper("network_create_server_raw");
    Network_CreateServer(result, args, true);
}

// The four connect built-ins: raw or with the handshake, waiting or in the background.
void Connect(RValue& result, int argc, RValue* args, bool raw, bool async) {
    SocketTableLock lock;
    Network_Init();
    const int32_t id = Arg_GetInt32(args, 0);
    vxSocket* socket = ConnectSocket(id);
    if (!socket) return;
    const char* host = Arg_GetString(args, 1);
    const int32_t port = Arg_GetInt32(args, 2);
    (void)argc;
    const bool previous = g_network_async_connect;
    if (async) g_network_async_connect = true;
    socket->m_Raw = raw;
    int32_t r;
    if (raw && !async && socket->m_Kind != eSocketType_ws && socket->m_Kind != eSocketType_wss)
        r = socket->Connect(host, port);
    else
        r = socket->ConnectWrap(host, port, !raw);
    g_network_async_connect = previous;
    if (async)
        RValue_AssignReal(&result, r >= 0 ? id : -1);
    else
        RValue_AssignReal(&result, r);
}

KW_BUILTIN(F_network_connect) {
    (void)self, (void)other;
    RefuseInWallpaper("network_connect");
    RValue_AssignReal(&result, 0);
    if (argc != 3) {
        RaiseRuntimeError("Illegal argument count");
        return;
    }
    Connect(result, argc, args, false, false);
}

KW_BUILTIN(F_network_connect_async) {
    (void)self, (void)other;
    RefuseInWallpaper("network_connect_async");
    RValue_AssignReal(&result, -1);
    if (argc != 3) {
        RaiseRuntimeError("Illegal argument count");
        return;
    }
    Connect(result, argc, args, false, true);
}

KW_BUILTIN(F_network_connect_raw) {
    (void)self, (void)other;
    RefuseInWallpaper("network_connect_raw");
    RValue_AssignReal(&result, -1);
    Connect(result, argc, args, true, false);
}

KW_BUILTIN(F_network_connect_raw_async) {
    (void)self, (void)other;
    RefuseInWallpaper("network_connect_raw_async");
    RValue_AssignReal(&result, -1);
    Connect(result, argc, args, true, true);
}

KW_BUILTIN(F_network_send_packet) {
    (void)self, (void)other, (void)argc;
    RefuseInWallpaper("network_send_packet");
    RValue_AssignReal(&result, -1);
    SocketTableLock lock;
    const int32_t id = Arg_GetInt32(args, 0);
    const int32_t bufferId = BufferArg(args, 1);
    const int32_t size = Arg_GetInt32(args, 2);
    if (!SocketSlot_InUse(id)) return;
    vxSocket* socket = g_SocketTable[id].socket;
    if (!socket) {
        g_DebugConsole.Output("network_send_packet() - can only be used on TCP sockets (not servers)\n");
        return;
    }
    if (Socket_IsDatagramKind(socket->m_Kind)) {
        g_DebugConsole.Output("network_send_packet() - can only be used on TCP sockets\n");
        return;
    }
    if (socket->m_Raw)
        g_DebugConsole.Output("WARNING: network_send_packet() called on RAW socket - you appear to be mixing raw/non-raw APIs.\n");
    const uint8_t* bytes = SendBytes("network_send_packet", bufferId, size);
    if (!bytes) return;
    if (socket->m_Kind == eSocketType_ws || socket->m_Kind == eSocketType_wss) {
        RValue_AssignReal(&result, socket->SendWebSocket(bytes, size, true, false) < 0 ? -1 : size);
        return;
    }
    const int32_t sent = socket->SendPacket(bytes, size);
    RValue_AssignReal(&result, sent < 0 ? -1 : sent);
}

KW_BUILTIN(F_network_send_raw) {
    (void)self, (void)other;
    RefuseInWallpaper("network_send_raw");
    RValue_AssignReal(&result, -1);
    SocketTableLock lock;
    const int32_t id = Arg_GetInt32(args, 0);
    const int32_t bufferId = BufferArg(args, 1);
    const int32_t size = Arg_GetInt32(args, 2);
    const uint32_t options = argc > 3 ? Arg_GetUInt32(args, 3) : 0;
    if ((options & network_send_binary) && (options & network_send_text))
        RaiseRuntimeError("network_send_raw() - Invalid combined use of network_send_binary and network_send_text");
    if (options > 3) RaiseRuntimeError("network_send_raw() - Invalid 'options' parameter");
    if (!SocketSlot_InUse(id)) return;
    vxSocket* socket = g_SocketTable[id].socket;
    if (!socket) {
        g_DebugConsole.Output("network_send_raw() - can only be used on TCP sockets (not servers)\n");
        return;
    }
    if (Socket_IsDatagramKind(socket->m_Kind)) {
        g_DebugConsole.Output("network_send_raw() - can only be used on TCP sockets\n");
        return;
    }
    if (!socket->m_Raw)
        g_DebugConsole.Output("WARNING: network_send_raw() called on NON-RAW socket - you appear to be mixing raw/non-raw APIs.\n");
    const uint8_t* bytes = SendBytes("network_send_raw", bufferId, size);
    if (!bytes) return;
    if (socket->m_Kind == eSocketType_ws || socket->m_Kind == eSocketType_wss) {
        const bool text = (options & network_send_text) != 0;
        RValue_AssignReal(&result, socket->SendWebSocket(bytes, size, false, text) < 0 ? -1 : size);
        return;
    }
    if (options & network_send_binary)
        RaiseRuntimeError("network_send_raw() - Invalid use of network_send_binary option with non-WebSocket socket");
    if (options & network_send_text)
        RaiseRuntimeError("network_send_raw() - Invalid use of network_send_text option with non-WebSocket socket");
    const int32_t sent = socket->Write(bytes, size);
    RValue_AssignReal(&result, sent < 0 ? -1 : sent);
}

KW_BUILTIN(F_network_send_broadcast) {
    (void)self, (void)other, (void)argc;
    RefuseInWallpaper("network_send_broadcast");
    RValue_AssignReal(&result, -1);
    SocketTableLock lock;
    Network_Init();
    const int32_t id = Arg_GetInt32(args, 0);
    const int32_t port = Arg_GetInt32(args, 1);
    const int32_t bufferId = BufferArg(args, 2);
    const int32_t size = Arg_GetInt32(args, 3);
    if (!GetBufferByIndex(bufferId)) {
        RaiseRuntimeError("Illegal Buffer ID");
        return;
    }
    vxSocket* socket = SocketOrListener(id);
    if (!socket) {
        g_DebugConsole.Output("network_send_broadcast - invalid socket ID specified (%d)\n", id);
        return;
    }
    if (Socket_IsStreamKind(socket->m_Kind)) {
        g_DebugConsole.Output("network_send_broadcast - can only send broadcast on UDP sockets\n");
        return;
    }
    const uint8_t* bytes = SendBytes("network_send_broadcast", bufferId, size);
    if (!bytes) return;
    const int32_t r = socket->SendBroadcast(port, bytes, size);
    RValue_AssignReal(&result, r < 0 ? r : size);
}

} // namespace

double Network_SendUDP(int32_t id, const char* host, int32_t port, int32_t bufferId, int32_t size, bool framed,
                       const char* name) {
    SocketTableLock lock;
    if (!SocketSlot_InUse(id) || !GetBufferByIndex(bufferId)) return -1;
    vxSocket* socket = SocketOrListener(id);
    if (!socket) return -1;
    const bool ownSocket = g_SocketTable[id].socket != nullptr;
    if (Socket_IsStreamKind(socket->m_Kind)) {
        g_DebugConsole.Output("%s() - can only send UDP on UDP sockets\n", name);
        return -1;
    }
    const uint8_t* bytes = SendBytes(name, bufferId, size);
    if (!bytes) return -1;
    if (framed && ownSocket && socket->m_ReliableUDP) return Rely_SendData(id, host, port, bytes, size);
    return socket->SendPacketTo(host, port, bytes, size, framed);
}

namespace {

// Both UDP send built-ins: (socket id, host, port, buffer, size).
void SendUdpBuiltin(RValue& result, RValue* args, bool framed, const char* name) {
    RefuseInWallpaper(name);
    RValue_AssignReal(&result, -1);
    const int32_t id = Arg_GetInt32(args, 0);
    const char* host = Arg_GetString(args, 1);
    const int32_t port = Arg_GetInt32(args, 2);
    const int32_t bufferId = BufferArg(args, 3);
    const int32_t size = Arg_GetInt32(args, 4);
    RValue_AssignReal(&result, Network_SendUDP(id, host, port, bufferId, size, framed, name));
}

KW_BUILTIN(F_network_send_udp) {
    (void)self, (void)other, (void)argc;
    SendUdpBuiltin(result, args, true, "network_send_udp");
}

KW_BUILTIN(F_network_send_udp_raw) {
    (void)self, (void)other, (void)argc;
    SendUdpBuiltin(result, args, false, "network_send_udp_raw");
}

KW_BUILTIN(F_network_resolve) {
    (void)self, (void)other, (void)argc;
    RefuseInWallpaper("network_resolve");
    {
        SocketTableLock lock;
        Network_Init();
    }
    char* text = Socket_ResolveToText(Arg_GetString(args, 0));
    RValue_SetString(&result, text ? text : "");
    MemoryManager_Free(text);
}

KW_BUILTIN(F_network_destroy) {
    (void)self, (void)other, (void)argc, (void)result;
    RefuseInWallpaper("network_destroy");
    FreeSocket(Arg_GetInt32(args, 0));
}

KW_BUILTIN(F_network_set_timeout) {
    (void)self, (void)other, (void)argc;
    RefuseInWallpaper("network_set_timeout");
    RValue_AssignReal(&result, 0);
    SocketTableLock lock;
    const int32_t id = Arg_GetInt32(args, 0);
    const int32_t readMs = Arg_GetInt32(args, 1);
    const int32_t writeMs = Arg_GetInt32(args, 2);
    if (vxSocket* socket = SocketOrListener(id)) RValue_AssignReal(&result, socket->SetTimeouts(readMs, writeMs));
}

KW_BUILTIN(F_network_set_config) {
    (void)self, (void)other;
    RefuseInWallpaper("network_set_config");
    RValue_AssignReal(&result, 0);
    SocketTableLock lock;
    const int32_t option = argc > 0 ? Arg_GetInt32(args, 0) : -1;
    auto id = [&]() { return argc > 1 ? Arg_GetInt32(args, 1) : -1; };
    // The socket of an option that only sockets take; a server slot raises `serverError`.
    auto socketOnly = [&](const char* serverError) -> vxSocket* {
        const int32_t i = id();
        if (!SocketSlot_InUse(i)) return nullptr;
        if (!g_SocketTable[i].socket) {
            RaiseRuntimeError("%s", serverError);
            return nullptr;
        }
        return g_SocketTable[i].socket;
    };
    switch (option) {
    case netcfg_connect_timeout:
        g_network_connect_timeout = Arg_GetInt32(args, 1);
        break;
    case netcfg_async_connect:
        g_network_async_connect = Arg_GetBool(args, 1);
        break;
    case netcfg_reliable_udp_on:
        if (vxSocket* s = socketOnly("unable to enable reliable UDP on a server it must be a socket")) s->m_ReliableUDP = true;
        break;
    case netcfg_reliable_udp_off:
        if (vxSocket* s = socketOnly("unable to disable reliable UDP on a server it must be a socket")) s->m_ReliableUDP = false;
        break;
    case netcfg_abortive_close:
        if (vxSocket* s = SocketOrListener(id())) RValue_AssignReal(&result, s->SetLinger());
        break;
    case netcfg_websocket_protocol:
        if (vxSocket* s = socketOnly("unable to set WS Protocol on a server it must be a socket")) {
            const char* protocol = Arg_GetString(args, 2);
            MemoryManager_Free(s->m_pWebSocketProtocol);
            s->m_pWebSocketProtocol = String_Duplicate(protocol);
        }
        break;
    case netcfg_multicast_on:
    case netcfg_multicast_off:
        if (vxSocket* s = SocketOrListener(id())) s->SetMulticast(option == netcfg_multicast_on);
        break;
    case netcfg_max_message_size:
        if (vxSocket* s = SocketOrListener(id())) s->m_MessageLimit = Arg_GetInt32(args, 2);
        break;
    default:
        RValue_AssignReal(&result, -1);
        RaiseRuntimeError("network_set_config : unknown parameter");
        break;
    }
}

} // namespace

void Network_RegisterFunctions() {
    SocketTable_Clear();
    Function_Add("network_create_socket", F_network_create_socket, 1, false);
    Function_Add("network_create_socket_ext", F_network_create_socket_ext, 2, false);
    Function_Add("network_create_server", F_network_create_server, 3, false);
    Function_Add("network_create_server_raw", F_network_create_server_raw, 3, false);
    Function_Add("network_connect", F_network_connect, 3, false);
    Function_Add("network_connect_raw", F_network_connect_raw, 3, false);
    Function_Add("network_connect_async", F_network_connect_async, 3, false);
    Function_Add("network_connect_raw_async", F_network_connect_raw_async, 3, false);
    Function_Add("network_send_packet", F_network_send_packet, 3, false);
    Function_Add("network_send_raw", F_network_send_raw, 3, false);
    Function_Add("network_send_broadcast", F_network_send_broadcast, 3, false);
    Function_Add("network_send_udp", F_network_send_udp, 5, false);
    Function_Add("network_send_udp_raw", F_network_send_udp_raw, 5, false);
    Function_Add("network_resolve", F_network_resolve, 1, false);
    Function_Add("network_destroy", F_network_destroy, 1, false);
    Function_Add("network_set_timeout", F_network_set_timeout, 3, false);
    Function_Add("network_set_config", F_network_set_config, -1, false);
}

// Registered once per process: a later start-up keeps the first registration.
void InitFunctions_Networking() {
    int32_t id = -1;
    if (Function_Find("network_create_socket", &id) && id >= 0 && id < g_BuiltinFunctionCount) return;
    Network_RegisterFunctions();
}
