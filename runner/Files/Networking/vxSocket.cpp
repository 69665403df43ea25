#include "Files/Networking/vxSocket.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>

#include "Files/Networking/WebSocket_Client.h"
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
