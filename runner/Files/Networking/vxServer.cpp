#include "Files/Networking/vxServer.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>

#include "Files/Debug/Debug_Console.h"
#include "Files/Networking/Network_Events.h"
#include "Files/Networking/Network_Bytes.h"
#include "Files/Networking/Network_Main.h"
#include "Files/Networking/Network_Table.h"
#include "Files/Networking/WebSocket_Client.h"
#include "Files/Networking/Winsock/vxSocketM.h"
#include "Files/Networking/vxSocket.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr const char* kUnit = "Files/Networking/vxServer";
constexpr int32_t kDatagramReadBuffer = 65536;

// Writes the debugger's bytes to its client for the length of one packet.
class DbgTCPServer_Socket final : public DbgSocket {
  public:
    explicit DbgTCPServer_Socket(vxSocket* socket) : m_Socket(socket) {}
    int32_t Write(const void* bytes, int32_t n) override { return m_Socket->Write(bytes, n); }

  private:
    vxSocket* m_Socket;
};

} // namespace

vxServer::vxServer(bool raw) : m_Raw(raw) {
    Network_Init();
    m_pReadBuffer = static_cast<uint8_t*>(MemoryManager_Alloc(kDatagramReadBuffer, kUnit, __LINE__, true));
    m_ReadBufferSize = kDatagramReadBuffer;
}

vxServer::~vxServer() {
    delete m_pListener;
    delete m_pSet;
    MemoryManager_Free(m_pReadBuffer);
}

int32_t vxServer::Open(int32_t kind, int32_t port, int32_t clientLimit, bool debugger, const char* address) {
    m_ClientLimit = clientLimit;
    m_Kind = kind;
    if (kind == eSocketType_bluetooth || kind >= 8) return -1;
    auto* listener = new vxSocket(kind, kServerMessageLimit);
    listener->m_Debugger = debugger;
    listener->Create();
    if (listener->m_Handle == -1) {
        g_DebugConsole.Output("Error: Can't open main server socket\n");
        delete listener;
        return -1;
    }
    sockaddr_in6 any{};
    any.sin6_family = AF_INET6;
    any.sin6_port = htons(static_cast<uint16_t>(port));
    if (address) {
        // The listener is an IPv6 socket taking IPv4 too: an IPv4 address binds as its mapped form.
        in_addr v4{};
        if (inet_pton(AF_INET, address, &v4) == 1) {
            any.sin6_addr.s6_addr[10] = 0xFF;
            any.sin6_addr.s6_addr[11] = 0xFF;
            std::memcpy(&any.sin6_addr.s6_addr[12], &v4, 4);
        } else if (inet_pton(AF_INET6, address, &any.sin6_addr) != 1) {
            g_DebugConsole.Output("cannot bind port ");
            delete listener;
            return -1;
        }
    }
    int32_t result = listener->Bind(reinterpret_cast<sockaddr*>(&any), sizeof any);
    if (result < 0) {
        g_DebugConsole.Output("cannot bind port ");
        delete listener;
        return result;
    }
    if (Socket_IsStreamKind(kind) && (result = listener->Listen(5)) < 0) {
        g_DebugConsole.Output("cannot listen on selected port");
        delete listener;
        return result;
    }
    m_pListener = listener;
    m_pListener->m_Port = port;
    m_pSet = new vxSocketSet();
    m_pSet->Add(m_pListener, true, false, false);
    return 0;
}

void vxServer::SetId(int32_t id) {
    m_Id = id;
    if (m_pListener) m_pListener->m_Id = id;
}

void vxServer::Process() {
    if (!m_pListener) return;
    if (Socket_IsStreamKind(m_Kind)) {
        ProcessStream();
        return;
    }
    if (m_pSet->Select(0) <= 0) return;
    for (;;) {
        int32_t n = m_pListener->BytesAvailable();
        if (n > m_ReadBufferSize) {
            m_pReadBuffer = static_cast<uint8_t*>(
                MemoryManager_Realloc(m_pReadBuffer, static_cast<size_t>(m_ReadBufferSize) + 32768, kUnit, __LINE__, false));
            m_ReadBufferSize += 32768;
        }
        if (n <= 0) break;
        const char* from = nullptr;
        int32_t port = 0;
        int32_t size = m_pListener->ReadFrom(m_pReadBuffer, m_ReadBufferSize, &from, &port);
        if (size <= 0) break;
        std::snprintf(m_pListener->m_PeerAddressText, sizeof m_pListener->m_PeerAddressText, "%s", from);
        m_pListener->m_Port = port;
        m_pListener->m_PeerPort = port;
        HandleMessage(m_pListener, m_pReadBuffer, size, kMessageTypeNone);
    }
}

void vxServer::ProcessStream() {
    SocketTableLock lock;
    int32_t ready = m_pSet->Select(0);
    if (ready == 0) return;
    if (ready < 0) {
        Socket_LogLastError();
        return;
    }
    for (int32_t i = 0; i < m_pSet->Count(); ++i) {
        if (!m_pSet->IsSet(i)) continue;
        vxSocket* socket = m_pSet->Get(i);
        if (socket != m_pListener) {
            if (socket->ProcessRead(this)) continue;
            g_DebugConsole.Output("Client(%d) Disconnected: %s\n", socket->m_Debugger ? -1 : socket->m_Id,
                                  socket->m_PeerAddressText);
            if (socket->m_Debugger) {
                Debug_ClearAllBreakpoints();
                Debug_SetPaused(false);
                Debug_SetConnected(false);
                RemoveClient(socket);
                socket->Close();
                socket->m_ClientState = eClientState_Closed;
                delete socket;
                continue;
            }
            const int32_t state = socket->m_ClientState;
            const int32_t port = socket->m_Port, peerPort = socket->m_PeerPort;
            const std::string address = socket->m_PeerAddressText;
            const int32_t slot = FreeSocket(socket);
            if (state >= eClientState_Connected)
                Network_PostConnectEvent(m_Id, slot, port, peerPort, address.c_str(), false);
            continue;
        }
        int64_t handle = socket->Accept();
        if (handle == -1) continue;
        auto* client = new vxSocket(handle, m_Kind, kServerMessageLimit, true);
        client->m_pOwner = this;
        client->m_Raw = m_Raw;
        int32_t slot = -1;
        bool refuse = m_ClientCount >= m_ClientLimit;
        if (!refuse && m_pListener->m_Debugger) {
            client->m_Debugger = true;
        } else if (!refuse) {
            slot = AllocSocketSlot();
            if (slot < 0)
                refuse = true;
            else {
                g_SocketTable[slot].socket = client;
                g_SocketTable[slot].owner = this;
            }
        }
        if (refuse) {
            client->FetchPeerName();
            g_DebugConsole.Output("Client Refused: %s\n", client->m_PeerAddressText);
            if (client->Write(kRefusal, kRefusalSize) < kRefusalSize) g_DebugConsole.Output("send error");
            client->Close();
            delete client;
            continue;
        }
        ++m_ClientCount;
        m_pSet->Add(client, true, false, false);
        client->FetchPeerName();
        g_DebugConsole.Output("Client(%d) Connected: %s\n", client->m_Debugger ? -1 : slot, client->m_PeerAddressText);
        client->m_Port = m_pListener->m_Port;
        if (slot >= 0) client->m_Id = slot;
        if (!m_Raw && m_Kind != eSocketType_ws) {
            client->m_ClientState = eClientState_Login;
            if (client->Write(kGreeting, kGreetingSize) < kGreetingSize) {
                g_DebugConsole.Output("send error");
                DropClient(client);
            }
            continue;
        }
        if (m_Kind == eSocketType_ws) {
            client->m_ClientState = eClientState_WSHandshake;
        } else {
            client->m_ClientState = eClientState_Connected;
            Network_PostConnectEvent(m_Id, client->m_Id, client->m_Port, client->m_PeerPort, client->m_PeerAddressText, true);
        }
    }
}

void vxServer::DropClient(vxSocket* client) {
    RemoveClient(client);
    if (client->m_Debugger) {
        client->Close();
        client->m_ClientState = eClientState_Closed;
        delete client;
    } else {
        FreeSocket(client);
    }
}

void vxServer::HandleMessage(vxSocket* client, const uint8_t* bytes, int32_t n, int32_t messageType) {
    const bool datagram = Socket_IsDatagramKind(m_Kind);
    if (!datagram && client->m_ClientState == eClientState_WSHandshake) {
        WebSocketHandshake(client, bytes, n);
        return;
    }
    if (!datagram && client->m_ClientState == eClientState_Login) {
        if (n >= kHelloSize && Net_ReadLe32(bytes) == kHelloWord1 && Net_ReadLe32(bytes + 4) == kHelloWord2 &&
            Net_ReadLe32(bytes + 8) == static_cast<uint32_t>(kHelloSize)) {
            uint8_t answer[kAnswerSize];
            Net_WriteLe32(answer, kAnswerWord1);
            Net_WriteLe32(answer + 4, kAnswerWord2);
            Net_WriteLe32(answer + 8, static_cast<uint32_t>(kAnswerSize));
            if (m_Kind == eSocketType_ws)
                client->SendWebSocket(answer, kAnswerSize, false, false);
            else
                client->Write(answer, kAnswerSize);
            client->m_ClientState = eClientState_Connected;
            if (client->m_Debugger) {
                Debug_StopPing();
                Debug_SetConnected(true);
            } else {
                Network_PostConnectEvent(m_Id, client->m_Id, client->m_Port, client->m_PeerPort, client->m_PeerAddressText,
                                         true);
            }
            return;
        }
        g_DebugConsole.Output("ERROR: login failed\n");
        DropClient(client);
        return;
    }
    if (datagram || client->m_ClientState == eClientState_Connected) {
        if (client->m_Debugger && n >= 8 && Net_ReadLe32(bytes) == kDebuggerMagic && Net_ReadLe32(bytes + 4) == kDebuggerHeaderSize) {
            DbgTCPServer_Socket link(client);
            ProcessDebugPacket(&link, bytes, n);
            return;
        }
        if (Socket_IsDatagramKind(client->m_Kind) && n > 11 && Net_ReadLe32(bytes) == kFrameMagic && Net_ReadLe32(bytes + 4) == 12) {
            const int32_t size = static_cast<int32_t>(Net_ReadLe32(bytes + 8));
            if (size >= 0 && n - 12 >= size) {
                bytes += 12;
                n = size;
            }
        }
        client->DeliverData(n, bytes, messageType);
    }
}

namespace {

// The value of a header line: from two characters after the colon to the line end, within the
// request's bytes.
std::string HeaderValue(const char* colon, const char* lineEnd) {
    const char* start = colon + 2;
    if (start >= lineEnd) return "";
    return std::string(start, lineEnd);
}

} // namespace

void vxServer::WebSocketHandshake(vxSocket* client, const uint8_t* request, int32_t n) {
    auto fail = [&](const char* reason) {
        g_DebugConsole.Output("Socket(%d): WS handshake failed (%s).\n", client->m_Id, reason);
        DropClient(client);
    };
    const char* text = reinterpret_cast<const char*>(request);
    if (n < 4 || std::memcmp(text, "GET", 3) != 0) {
        g_DebugConsole.Output("Socket(%d): WS handshake failed (%s).\n", client->m_Id, "first packet isn't a HTTP request");
        std::string dump = "Request data:";
        char piece[8];
        for (int32_t i = 0; i < n; ++i) {
            const uint8_t c = request[i];
            std::snprintf(piece, sizeof piece, c >= 32 && c <= 127 ? " %c" : " %02x", c);
            dump += piece;
        }
        g_DebugConsole.Output("%s\n", dump.c_str());
        DropClient(client);
        return;
    }
    bool upgrade = false, connection = false, haveKey = false;
    std::string key;
    const char* end = text + n;
    for (const char* line = text; line < end;) {
        const char* lineEnd = line;
        while (lineEnd < end && *lineEnd != '\r' && *lineEnd != '\n')
            ++lineEnd;
        const char* colon = static_cast<const char*>(std::memchr(line, ':', static_cast<size_t>(lineEnd - line)));
        if (colon) {
            const std::string name(line, colon);
            if (name == "Upgrade") {
                if (HeaderValue(colon, lineEnd).rfind("websocket", 0) != 0) return fail("'Upgrade' is not 'websocket'");
                upgrade = true;
            } else if (name == "Connection") {
                if (HeaderValue(colon, lineEnd).find("Upgrade") == std::string::npos)
                    return fail("'Connection' does not contain 'Upgrade'");
                connection = true;
            } else if (name == "Sec-WebSocket-Key") {
                key = HeaderValue(colon, lineEnd);
                haveKey = true;
            }
        }
        if (lineEnd < end && *lineEnd == '\r' && lineEnd + 1 < end && lineEnd[1] == '\n')
            line = lineEnd + 2;
        else
            line = lineEnd + 1;
    }
    if (!haveKey) return fail("'Sec-WebSocket-Key' was not sent");
    if (!connection) return fail("'Connection' was not sent");
    if (!upgrade) return fail("'Upgrade' was not sent");

    const std::string answer = std::string("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: "
                                           "Upgrade\r\nSec-WebSocket-Accept: ") +
                               WebSocket_AcceptValue(key) + "\r\n\r\n";
    client->Write(answer.data(), static_cast<int32_t>(answer.size()));
    g_DebugConsole.Output("Socket(%d): WebSocket handshake completed, switching to WS protocol.\n", client->m_Id);
    if (m_Raw) {
        client->m_ClientState = eClientState_Connected;
        Network_PostConnectEvent(m_Id, client->m_Id, client->m_Port, client->m_PeerPort, client->m_PeerAddressText, true);
    } else {
        client->m_ClientState = eClientState_Login;
        client->SendWebSocket(kGreeting, kGreetingSize, false, false);
    }
}

bool vxServer::RemoveClient(vxSocket* client) {
    if (!m_pSet || !m_pSet->Remove(client)) return false;
    --m_ClientCount;
    return true;
}
