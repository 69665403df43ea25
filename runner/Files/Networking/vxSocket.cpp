#include "Files/Networking/vxSocket.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Networking/Network_Events.h"
#include "Files/Networking/Network_Main.h"
#include "Files/Networking/Network_Rely.h"
#include "Files/Networking/Network_Table.h"
#include "Files/Networking/WebSocket_Client.h"
#include "Files/Networking/vxServer.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Files/Support/Support_Timing.h"
#include "Files/Networking/Winsock/vxSocketM.h"
#include "Platform/MemoryManager.h"
#include "host/net/Net.h"

bool g_network_async_connect = false;
int32_t g_network_connect_timeout = 50000;
int32_t g_LastSocketError = 0;

namespace {
constexpr const char* kUnit = "Files/Networking/vxSocket";
constexpr const char* kBufferUnit = "vxSocket.h";
} // namespace

bool Socket_IsStreamKind(int32_t kind) { return kind == 0 || kind == 3 || kind == 6 || kind == 7; }
bool Socket_IsDatagramKind(int32_t kind) { return kind == 1 || kind == 4 || kind == 5; }

// ---- vxSocketBuffer --------------------------------------------------------------------------

vxSocketBuffer::~vxSocketBuffer() { Free(); }

void vxSocketBuffer::Free() {
    MemoryManager_Free(m_pData);
    m_pData = nullptr;
    m_Length = m_Size = 0;
}

void vxSocketBuffer::Set(const uint8_t* bytes, int32_t n) {
    if (n > 0 && bytes != m_pData) {
        if (m_Size < n) {
            m_pData = static_cast<uint8_t*>(MemoryManager_Realloc(m_pData, static_cast<size_t>(n), kBufferUnit, __LINE__, false));
            m_Size = n;
        }
        std::memmove(m_pData, bytes, static_cast<size_t>(n));
    }
    m_Length = n > 0 ? n : 0;
}

void vxSocketBuffer::Append(const uint8_t* bytes, int32_t n) {
    if (n <= 0) return;
    const int32_t needed = m_Length + n;
    if (m_Size < needed) {
        m_pData = static_cast<uint8_t*>(MemoryManager_Realloc(m_pData, static_cast<size_t>(needed), kBufferUnit, __LINE__, false));
        m_Size = needed;
    }
    std::memcpy(m_pData + m_Length, bytes, static_cast<size_t>(n));
    m_Length = needed;
}

// ---- construction ----------------------------------------------------------------------------

vxSocket::vxSocket(int32_t kind, int32_t messageLimit) : m_Kind(kind), m_MessageLimit(messageLimit) {
    g_LastSocketError = 0;
}

vxSocket::vxSocket(int64_t handle, int32_t kind, int32_t messageLimit, bool makeReadBuffer)
    : m_Handle(handle), m_Kind(kind), m_MessageLimit(messageLimit) {
    g_LastSocketError = 0;
    if (makeReadBuffer) AllocReadBuffer(kServerClientReadBuffer);
}

vxSocket::~vxSocket() {
    if (m_pFreedFlag) *m_pFreedFlag = true;
    DeleteWebSocketClient();
    MemoryManager_Free(m_pReadBuffer);
    MemoryManager_Free(m_pSendBuffer);
    MemoryManager_Free(m_pAssembly);
    MemoryManager_Free(m_pWebSocketProtocol);
    Close();
    m_JoinedInterfaces.clear();
    delete m_pWebSocketURL;
    m_Pending.Free();
    m_WSPending.Free();
}

void vxSocket::AllocReadBuffer(int32_t size) {
    MemoryManager_Free(m_pReadBuffer);
    m_pReadBuffer = static_cast<uint8_t*>(MemoryManager_Alloc(static_cast<size_t>(size), kUnit, __LINE__, true));
    m_ReadBufferSize = size;
}

void vxSocket::DeleteWebSocketClient() {
    delete m_pWebSocketClient;
    m_pWebSocketClient = nullptr;
}

void vxSocket::FetchPeerName() {
    alignas(8) uint8_t address[128] = {};
    uint32_t length = sizeof address;
    if (host::net::PeerName(m_Handle, reinterpret_cast<sockaddr*>(address), &length) != 0) return;
    const auto* peer = reinterpret_cast<const sockaddr*>(address);
    Socket_AddressToText(peer, m_PeerAddressText, sizeof m_PeerAddressText);
    if (peer->sa_family == AF_INET6)
        m_PeerPort = ntohs(reinterpret_cast<const sockaddr_in6*>(address)->sin6_port);
    else if (peer->sa_family == AF_INET)
        m_PeerPort = ntohs(reinterpret_cast<const sockaddr_in*>(address)->sin_port);
}

int32_t vxSocket::ReadExact(uint8_t* buffer, int32_t n) {
    if (m_pWebSocketClient) {
        const uint8_t* bytes = nullptr;
        int32_t size = 0;
        bool text = false;
        if (!m_pWebSocketClient->Receive(&bytes, &size, &text)) return 1;
        if (size != n) return 0;
        std::memcpy(buffer, bytes, static_cast<size_t>(n));
        return 2;
    }
    if (BytesAvailable() < n) return 1;
    return Read(buffer, n) == n ? 2 : 0;
}

bool vxSocket::GrowSendBuffer(int32_t size) {
    if (size < 0) return false;
    if (m_SendBufferSize < size) {
        m_pSendBuffer = static_cast<uint8_t*>(MemoryManager_Realloc(m_pSendBuffer, static_cast<size_t>(size), kUnit, __LINE__, false));
        m_SendBufferSize = size;
    }
    return true;
}

// ---- connecting ------------------------------------------------------------------------------

int32_t vxSocket::ConnectWrap(const char* host, int32_t port, bool handshake) {
    const bool webSocket = m_Kind == eSocketType_ws || m_Kind == eSocketType_wss;
    if (webSocket) {
        WebSocketURL url;
        try {
            url = ParseWebSocketURL(host, m_Kind == eSocketType_wss);
        } catch (const std::exception&) {
            g_DebugConsole.Output("Unable to parse WebSocket URL '%s'\n", host);
            return -1;
        }
        if (m_Kind == eSocketType_wss && url.scheme != 1) {
            g_DebugConsole.Output("Socket type is eSocketType_wss, but URL (%s) is insecure - upgrading to wss://\n", host);
            url.scheme = 1;
            if (url.port == 80) url.port = 443;
        }
        if (port != 0) url.port = static_cast<uint16_t>(port);
        delete m_pWebSocketURL;
        m_pWebSocketURL = new WebSocketURL(url);
    }
    m_HandshakeWanted = handshake;
    m_ConnectStart = GetTimeMicroseconds();
    if (webSocket) {
        StartWebSocketClient();
    } else if (int32_t result = Connect(host, port); result != 0) {
        g_DebugConsole.Output("Socket ConnectWrap failed error:%d\n", result < 0 ? result : -1);
        return result;
    }
    if (g_network_async_connect) {
        g_DebugConsole.Output("ConnectWrap with g_network_async_connect setting handshake state to %d %d\n",
                              m_HandshakeWanted ? 1 : 0, m_Id);
        return 0;
    }
    if (webSocket) {
        g_DebugConsole.Output("Socket(%d): Waiting for synchronous connection to %s to complete...\n", m_Id,
                              m_pWebSocketURL->host.c_str());
        int32_t state = 0;
        while (GetTimeMicroseconds() < m_ConnectStart + static_cast<int64_t>(g_network_connect_timeout) * 1000) {
            state = m_pWebSocketClient->WaitForConnection(50);
            Network_ProcessServers();
            if (state != 0) break;
        }
        m_WebSocketConnectPending = false;
        if (state != 1) {
            DeleteWebSocketClient();
            return -1;
        }
    }
    if (m_HandshakeWanted) {
        m_HandshakeState = eHandshake_Start;
        int32_t result;
        while ((result = ProcessKWSHandshake()) == 1)
            Network_ProcessServers();
        if (result == 0) {
            DeleteWebSocketClient();
            m_WebSocketConnectPending = false;
            Close();
            return -1;
        }
    }
    g_DebugConsole.Output("Socket(%d): Synchronous connection completed\n", m_Id);
    return 0;
}

void vxSocket::ProcessConnect() {
    const int64_t now = GetTimeMicroseconds();
    const int64_t elapsed = now - m_ConnectStart;
    const bool withinTime = elapsed <= static_cast<int64_t>(g_network_connect_timeout) * 1000;
    if (m_ConnectPending) {
        int32_t state = PollConnect();
        if (state == 0) {
            if (!withinTime) {
                g_DebugConsole.Output("Socket(%d): Socket connection timed out (start=%lld, now=%lld)\n", m_Id,
                                      static_cast<long long>(m_ConnectStart), static_cast<long long>(now));
                m_ConnectPending = false;
                Close();
                Network_PostConnectResultEvent(m_Id, false);
            }
        } else if (state < 0) {
            m_ConnectPending = false;
            Close();
            Network_PostConnectResultEvent(m_Id, false);
        } else {
            m_ConnectPending = false;
            if (m_HandshakeWanted) {
                m_HandshakeState = eHandshake_Start;
                m_HandshakeRunning = true;
            } else {
                Network_PostConnectResultEvent(m_Id, true);
            }
        }
    }
    if (m_WebSocketConnectPending) {
        int32_t state = m_pWebSocketClient ? m_pWebSocketClient->PollConnection() : 2;
        if (state == 0 && !withinTime) {
            g_DebugConsole.Output("Socket(%d): WebSocket connection timed out (start=%lld, now=%lld)\n", m_Id,
                                  static_cast<long long>(m_ConnectStart), static_cast<long long>(now));
            DeleteWebSocketClient();
            m_WebSocketConnectPending = false;
            Network_PostConnectResultEvent(m_Id, false);
        } else if (state == 1) {
            m_WebSocketConnectPending = false;
            if (m_HandshakeWanted) {
                m_HandshakeState = eHandshake_Start;
                m_HandshakeRunning = true;
            } else {
                Network_PostConnectResultEvent(m_Id, true);
            }
        } else if (state == 2) {
            DeleteWebSocketClient();
            m_WebSocketConnectPending = false;
            Network_PostConnectResultEvent(m_Id, false);
        }
    }
    if (m_HandshakeRunning) {
        int32_t result = ProcessKWSHandshake();
        if (result == 0) {
            DeleteWebSocketClient();
            m_WebSocketConnectPending = false;
            Close();
            m_HandshakeRunning = false;
            Network_PostConnectResultEvent(m_Id, false);
        } else if (result == 2) {
            Network_PostConnectResultEvent(m_Id, true);
            m_HandshakeRunning = false;
        }
    }
}

void vxSocket::StartWebSocketClient() {
    DeleteWebSocketClient();
    m_pWebSocketClient = WebSocket_CreateClient(m_Id, *m_pWebSocketURL, m_pWebSocketProtocol, m_MessageLimit);
    m_WebSocketConnectPending = true;
}

// ---- reading ---------------------------------------------------------------------------------

namespace {

// Marks the socket's destruction in a local flag for as long as a handler may free it.
class FreedWatch {
  public:
    explicit FreedWatch(vxSocket* socket) : m_Socket(socket) { socket->m_pFreedFlag = &m_Freed; }
    ~FreedWatch() {
        if (!m_Freed) m_Socket->m_pFreedFlag = nullptr;
    }
    FreedWatch(const FreedWatch&) = delete;
    FreedWatch& operator=(const FreedWatch&) = delete;
    bool Freed() const { return m_Freed; }

  private:
    vxSocket* m_Socket;
    bool m_Freed = false;
};

} // namespace

// One message to the server that reads this socket, or to the scripts. False when the handler
// freed the socket: the caller must not touch it again.
static bool PassOn(vxSocket* socket, vxServer* server, const uint8_t* bytes, int32_t length, int32_t type,
                   const FreedWatch& watch) {
    if (server)
        server->HandleMessage(socket, bytes, length, type);
    else
        socket->DeliverData(length, bytes, type);
    return !watch.Freed();
}

bool vxSocket::ProcessRead(vxServer* server) {
    FreedWatch watch(this);
    if ((m_Kind == eSocketType_ws || m_Kind == eSocketType_wss) && !m_pOwner) {
        const uint8_t* bytes = nullptr;
        int32_t size = 0;
        bool text = false;
        if (!m_pWebSocketClient || !m_pWebSocketClient->Receive(&bytes, &size, &text)) return false;
        do {
            const uint8_t* begin = bytes;
            const uint8_t* end = bytes + size;
            const uint8_t* message = nullptr;
            int32_t length = 0;
            if (UnpackKWS(&begin, &end, &message, &length)) {
                if (!PassOn(this, server, message, length, text ? kMessageTypeText : kMessageTypeBinary, watch))
                    return true;
            } else {
                g_DebugConsole.Output("Got a WebSocket message, but UnpackKWS() didn't like it, dropping!\n");
            }
        } while (m_pWebSocketClient && m_pWebSocketClient->Receive(&bytes, &size, &text));
        return true;
    }
    const int32_t available = BytesAvailable();
    if (available <= 0 || !m_pReadBuffer) return false;
    int32_t used = 0;
    for (int32_t n; (n = BytesAvailable()) > 0;) {
        int32_t free = m_ReadBufferSize - used;
        if (n > free) {
            const int64_t grown = static_cast<int64_t>(m_ReadBufferSize) + (n - free) + 16384;
            if (grown > INT32_MAX) break;
            m_pReadBuffer = static_cast<uint8_t*>(
                MemoryManager_Realloc(m_pReadBuffer, static_cast<size_t>(grown), kUnit, __LINE__, false));
            m_ReadBufferSize = static_cast<int32_t>(grown);
            free = m_ReadBufferSize - used;
        }
        int32_t got = Read(m_pReadBuffer + used, std::min(available, free));
        if (got <= 0) break;
        used += got;
        if (got == available) break;
    }
    if (used == 0) return false;

    if (m_pOwner && m_Kind == eSocketType_ws) {
        uint8_t* begin = m_pReadBuffer;
        uint8_t* end = m_pReadBuffer + used;
        uint8_t* payload = nullptr;
        int32_t payloadLength = 0;
        bool text = false;
        while (UnpackWebSocket(&begin, &end, &payload, &payloadLength, &text)) {
            const uint8_t* inner = payload;
            const uint8_t* innerEnd = payload + payloadLength;
            const uint8_t* message = nullptr;
            int32_t length = 0;
            while (UnpackKWS(&inner, &innerEnd, &message, &length))
                if (!PassOn(this, server, message, length, text ? kMessageTypeText : kMessageTypeBinary, watch))
                    return true;
        }
        // A peer that broke the WebSocket protocol is reported gone; its server drops it.
        return !m_DropRequested;
    }
    const uint8_t* begin = m_pReadBuffer;
    const uint8_t* end = m_pReadBuffer + used;
    const uint8_t* message = nullptr;
    int32_t length = 0;
    while (UnpackKWS(&begin, &end, &message, &length))
        if (!PassOn(this, server, message, length, kMessageTypeNone, watch)) return true;
    return true;
}

void vxSocket::ProcessUDP() {
    for (;;) {
        int32_t n = BytesAvailable();
        if (n > m_ReadBufferSize) {
            m_pReadBuffer = static_cast<uint8_t*>(MemoryManager_Realloc(
                m_pReadBuffer, static_cast<size_t>(m_ReadBufferSize) + 32768, kUnit, __LINE__, false));
            m_ReadBufferSize += 32768;
        }
        if (n <= 0) break;
        const char* from = nullptr;
        int32_t port = 0;
        int32_t size = ReadFrom(m_pReadBuffer, m_ReadBufferSize, &from, &port);
        if (size <= 0) break;
        std::snprintf(m_PeerAddressText, sizeof m_PeerAddressText, "%s", from);
        m_Port = port;
        const uint8_t* datagram = m_pReadBuffer;
        if (m_ReliableUDP) {
            datagram = Rely_ProcessIncoming(this, m_pReadBuffer, size, &size);
            if (!datagram) continue;
        }
        const uint8_t* begin = datagram;
        const uint8_t* end = datagram + size;
        const uint8_t* message = nullptr;
        int32_t length = 0;
        if (UnpackKWS(&begin, &end, &message, &length))
            DeliverData(length, message, kMessageTypeNone);
        else
            g_DebugConsole.Output("Got a UDP packet, but UnpackKWS() didn't like it, dropping!\n");
    }
}

void vxSocket::DeliverData(int32_t length, const uint8_t* bytes, int32_t messageType) {
    if (!bytes) bytes = m_pReadBuffer;
    if (g_NetworkDebug) {
        g_DebugConsole.Output("RCV : ");
        Socket_HexDump(bytes, length);
    }
    int32_t buffer = CreateBuffer(length, 0, 1);
    if (buffer < 0) return;
    IBuffer* b = GetBufferByIndex(buffer);
    if (length > 0) std::memcpy(b->m_pData, bytes, static_cast<size_t>(length));
    b->m_UsedSize = length;
    Network_PostDataEvent(m_Id, buffer, length, messageType);
}

void Socket_HexDump(const uint8_t* bytes, int32_t n) {
    for (int32_t run = 0; run < n; run += 16) {
        const int32_t count = std::min(16, n - run);
        std::string line;
        char piece[16];
        std::snprintf(piece, sizeof piece, "%08x :: ", static_cast<unsigned>(run));
        line += piece;
        for (int32_t i = 0; i < count; ++i) {
            std::snprintf(piece, sizeof piece, " %02x", bytes[run + i]);
            line += piece;
        }
        line += "\t";
        for (int32_t i = 0; i < count; ++i) {
            const char c = static_cast<char>(bytes[run + i]);
            line += ' ';
            line += std::isalnum(static_cast<unsigned char>(c)) ? c : '.';
        }
        g_DebugConsole.Output("%s\n", line.c_str());
    }
}

// ---- sending ---------------------------------------------------------------------------------

namespace {
void WriteHeader(uint8_t* out, int32_t payloadSize) {
    const uint32_t words[3] = {kFrameMagic, kFrameHeaderSize, static_cast<uint32_t>(payloadSize)};
    for (int w = 0; w < 3; ++w)
        for (int b = 0; b < 4; ++b)
            out[w * 4 + b] = static_cast<uint8_t>(words[w] >> (8 * b));
}
} // namespace

int32_t vxSocket::SendPacket(const void* payload, int32_t n) {
    if (n < 0 || n > INT32_MAX - 12) return -1;
    if (g_NetworkDebug) {
        g_DebugConsole.Output("WRI : ");
        Socket_HexDump(static_cast<const uint8_t*>(payload), n);
    }
    GrowSendBuffer(n + 12);
    WriteHeader(m_pSendBuffer, n);
    if (n > 0) std::memcpy(m_pSendBuffer + 12, payload, static_cast<size_t>(n));
    return Write(m_pSendBuffer, n + 12);
}

int32_t vxSocket::SendPacketTo(const char* host, int32_t port, const void* payload, int32_t n, bool framed) {
    if (n < 0 || n > INT32_MAX - 12) return -1;
    const int32_t header = framed ? 12 : 0;
    GrowSendBuffer(n + header);
    if (framed) WriteHeader(m_pSendBuffer, n);
    if (n > 0) std::memcpy(m_pSendBuffer + header, payload, static_cast<size_t>(n));
    int32_t result = SendTo(host, port, m_pSendBuffer, n + header);
    return result < 0 ? result : n + header;
}

int32_t vxSocket::SendWebSocket(const void* payload, int32_t n, bool framed, bool text) {
    if (!m_pOwner && !m_pWebSocketClient) return -1;
    if (n < 0 || n > INT32_MAX - 22) return -1;
    uint8_t* temporary = nullptr;
    const void* bytes = payload;
    int32_t size = n;
    if (framed) {
        temporary = static_cast<uint8_t*>(MemoryManager_Alloc(static_cast<size_t>(n) + 12, kUnit, __LINE__, false));
        WriteHeader(temporary, n);
        if (n > 0) std::memcpy(temporary + 12, payload, static_cast<size_t>(n));
        bytes = temporary;
        size = n + 12;
    }
    bool ok;
    if (m_pOwner) {
        int32_t frameSize = m_SendBufferSize;
        if (!WebSocket_EncodeFrame(m_pSendBuffer, &frameSize, bytes, size, text)) {
            GrowSendBuffer(frameSize);
            WebSocket_EncodeFrame(m_pSendBuffer, &frameSize, bytes, size, text);
        }
        ok = Write(m_pSendBuffer, frameSize) == frameSize;
    } else {
        ok = m_pWebSocketClient->Send(bytes, size, text);
    }
    MemoryManager_Free(temporary);
    return ok ? n : -1;
}

void vxSocket::SetMulticast(bool on) {
    m_Multicast = on;
    if (m_Kind != eSocketType_udp) return;
    UpdateMulticastGroups(on ? g_NetworkInterfaces : std::set<uint32_t>{});
}
