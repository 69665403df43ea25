#include "Files/Networking/Winsock/vxSocketM.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <vector>

#include "Files/Debug/Debug_Console.h"
#include "Files/Networking/vxSocket.h"
#include "Files/Support/Support_Timing.h"
#include "Platform/MemoryManager.h"
#include "Win32/Win32_System.h"
#include "host/net/Net.h"

namespace net = host::net;

std::set<uint32_t> g_NetworkInterfaces;

namespace {

constexpr const char* kUnit = "Files/Networking/Winsock/vxSocketM";
// Starts set so that the first pump builds the interface set.
std::atomic<bool> g_InterfacesChanged{true};
char g_SenderAddressText[256];

sockaddr_in6* AsV6(void* block) { return static_cast<sockaddr_in6*>(block); }

bool IsV4Mapped(const in6_addr& a) {
    static const uint8_t prefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    return std::memcmp(a.s6_addr, prefix, 12) == 0;
}

const uint8_t kAllNodes[16] = {0xFF, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};

} // namespace

int32_t Network_Init() {
    // POSIX sockets need no start-up; the interface-change channel opens at the first refresh.
    return 0;
}

void Network_OnInterfaceChange() { g_InterfacesChanged.exchange(true); }

bool Network_RefreshInterfaces() {
    if (net::InterfacesChangedSinceLastCall()) Network_OnInterfaceChange();
    if (!g_InterfacesChanged.exchange(false)) return false;
    g_NetworkInterfaces.clear();
    for (uint32_t index : net::LinkLocalInterfaces())
        g_NetworkInterfaces.insert(index);
    return true;
}

const std::set<uint32_t>& Network_GetInterfaces() { return g_NetworkInterfaces; }

sockaddr* Socket_Resolve(const char* host) {
    auto* block = static_cast<sockaddr*>(MemoryManager_Alloc(128, kUnit, __LINE__, true));
    // The loopback name always means the IPv4 loopback, whatever the resolver prefers.
    if (std::strcmp(host, "localhost") == 0) host = "127.0.0.1";
    std::vector<net::ResolvedAddress> found;
    g_LastSocketError = net::ResolveHost(host, true, &found);
    if (g_LastSocketError != 0) {
        MemoryManager_Free(block);
        return nullptr;
    }
    sockaddr_in6 v4{}, v6{};
    bool haveV4 = false, haveV6 = false;
    for (const net::ResolvedAddress& r : found) {
        const auto* a = reinterpret_cast<const sockaddr*>(r.bytes);
        if (a->sa_family == AF_INET6) {
            const auto* six = reinterpret_cast<const sockaddr_in6*>(r.bytes);
            if (IsV4Mapped(six->sin6_addr)) {
                v4 = *six;
                haveV4 = true;
            } else {
                v6 = *six;
                haveV6 = true;
            }
        } else if (a->sa_family == AF_INET) {
            const auto* four = reinterpret_cast<const sockaddr_in*>(r.bytes);
            v4 = sockaddr_in6{};
            v4.sin6_family = AF_INET6;
            v4.sin6_port = four->sin_port;
            v4.sin6_addr.s6_addr[10] = 0xFF;
            v4.sin6_addr.s6_addr[11] = 0xFF;
            std::memcpy(&v4.sin6_addr.s6_addr[12], &four->sin_addr, 4);
            haveV4 = true;
        }
    }
    if (haveV4) {
        *AsV6(block) = v4;
    } else if (haveV6) {
        *AsV6(block) = v6;
    } else {
        MemoryManager_Free(block);
        return nullptr;
    }
    return block;
}

bool Socket_AddressToText(const sockaddr* address, char* text, int32_t size) {
    if (size <= 0) return false;
    text[0] = '\0';
    if (address->sa_family == AF_INET) {
        const auto* four = reinterpret_cast<const sockaddr_in*>(address);
        return inet_ntop(AF_INET, &four->sin_addr, text, static_cast<socklen_t>(size)) != nullptr;
    }
    if (address->sa_family != AF_INET6) return false;
    const auto* six = reinterpret_cast<const sockaddr_in6*>(address);
    if (IsV4Mapped(six->sin6_addr))
        return inet_ntop(AF_INET, &six->sin6_addr.s6_addr[12], text, static_cast<socklen_t>(size)) != nullptr;
    if (!inet_ntop(AF_INET6, &six->sin6_addr, text, static_cast<socklen_t>(size))) return false;
    const uint8_t* b = six->sin6_addr.s6_addr;
    if (b[0] == 0xFE && (b[1] & 0xC0) == 0x80) {
        size_t used = std::strlen(text);
        std::snprintf(text + used, static_cast<size_t>(size) - used, "%%%u", six->sin6_scope_id);
    }
    return true;
}

char* Socket_ResolveToText(const char* host) {
    sockaddr* address = Socket_Resolve(host);
    if (!address) return nullptr;
    auto* text = static_cast<char*>(MemoryManager_Alloc(64, kUnit, __LINE__, true));
    if (!Socket_AddressToText(address, text, 64)) {
        MemoryManager_Free(text);
        text = nullptr;
    }
    MemoryManager_Free(address);
    return text;
}

void Socket_LogLastError() {
    struct Named {
        int32_t code;
        const char* name;
        const char* text;
    };
    static const Named kNames[] = {
        {net::kInterrupted, "WSAEINTR", "interrupted system call"},
        {net::kBadFile, "WSAEBADF", "bad file number"},
        {net::kAccessDenied, "WSAEACCES", "permission denied"},
        {net::kBadAddress, "WSAEFAULT", "bad address"},
        {net::kInvalidArgument, "WSAEINVAL", "invalid argument"},
        {net::kTooManyFiles, "WSAEMFILE", "too many open files"},
        {net::kWouldBlock, "WSAEWOULDBLOCK", "operation would block"},
        {net::kInProgress, "WSAEINPROGRESS", "operation now in progress"},
        {net::kAlready, "WSAEALREADY", "operation already in progress"},
        {net::kNotSocket, "WSAENOTSOCK", "socket operation on non-socket"},
        {net::kDestinationRequired, "WSAEDESTADDRREQ", "destination address required"},
        {net::kMessageSize, "WSAEMSGSIZE", "message too long"},
        {net::kProtocolType, "WSAEPROTOTYPE", "protocol wrong type for socket"},
        {net::kNoProtocolOption, "WSAENOPROTOOPT", "bad protocol option / protocol not available"},
        {net::kProtocolNotSupported, "WSAEPROTONOSUPPORT", "protocol not suppported"},
        {net::kOperationNotSupported, "WSAEOPNOTSUPP", "operation not supported on socket"},
        {net::kTimedOut, "WSAETIMEDOUT", "Connection timed out."},
        {net::kConnectionRefused, "WSAECONNREFUSED", "Connection refused."},
        {net::kServiceNotFound, "WSASERVICE_NOT_FOUND", "(Winsock2)"},
    };
    int32_t code = net::LastError();
    for (const Named& n : kNames)
        if (n.code == code) {
            g_DebugConsole.Output("Error (%s): %s\n", n.name, n.text);
            return;
        }
}

int32_t NetworkState_Check(int32_t) { return Network_IsInternetConnected() ? 2 : 0; }
int32_t NetworkState_CheckWithAttempt(int32_t) { return Network_IsInternetConnected() ? 2 : 0; }
int32_t NetworkState_CheckMode(int32_t) { return Network_IsInternetConnected() ? 2 : 0; }

// ---- handle operations of vxSocket ---------------------------------------------------------

int32_t vxSocket::Create() {
    int32_t type;
    if (m_Kind == eSocketType_tcp || m_Kind == eSocketType_ws || m_Kind == eSocketType_wss)
        type = SOCK_STREAM;
    else if (m_Kind == eSocketType_udp)
        type = SOCK_DGRAM;
    else
        return -1;
    if (m_Handle == net::kInvalidHandle) {
        m_Handle = net::OpenSocket(AF_INET6, type, type == SOCK_DGRAM ? IPPROTO_UDP : 0);
        if (m_Handle == net::kInvalidHandle) {
            g_DebugConsole.Output("Error: Can't create socket\n");
            return -1;
        }
    }
    int32_t result;
    if (m_Kind != eSocketType_udp) {
        if ((result = net::SetNoDelay(m_Handle, true)) != 0) {
            g_DebugConsole.Output("Error (0x%8x): Could not set socket option\n", net::LastError());
            return result;
        }
        if ((result = net::SetLinger(m_Handle, m_Debugger, 0)) != 0) {
            g_DebugConsole.Output("Error (0x%08x): Could not set socket option\n", net::LastError());
            return result;
        }
    }
    if ((result = net::SetV6Only(m_Handle, false)) != 0) {
        g_DebugConsole.Output("Error attempting to set IPV6_V6ONLY\n");
        return result;
    }
    if (net::SetNonBlocking(m_Handle, true) != 0) g_DebugConsole.Output("Error: Can't put socket into ASYNC mode\n");
    if ((result = net::SetReceiveTimeout(m_Handle, m_ReceiveTimeout)) != 0) return result;
    return net::SetSendTimeout(m_Handle, m_SendTimeout);
}

void vxSocket::Close() {
    if (m_Handle == net::kInvalidHandle) return;
    net::CloseSocket(m_Handle);
    m_Handle = net::kInvalidHandle;
}

int32_t vxSocket::Bind(const sockaddr* address, int32_t length) {
    int32_t result = net::Bind(m_Handle, address, static_cast<uint32_t>(length));
    if (result >= 0) return result;
    g_DebugConsole.Output("Error (0x%8x): Can't bind port\n", net::LastError());
    g_DebugConsole.Output("Setting SO_REUSEADDR and retrying...");
    net::SetReuseAddress(m_Handle, true);
    result = net::Bind(m_Handle, address, static_cast<uint32_t>(length));
    if (result < 0) g_DebugConsole.Output("Error (0x%8x): Can't bind port even with SO_REUSEADDR\n", net::LastError());
    return result;
}

int32_t vxSocket::Listen(int32_t backlog) {
    int32_t result = net::Listen(m_Handle, backlog);
    if (result < 0) g_DebugConsole.Output("Error: Can't listen to socket\n");
    return result;
}

int64_t vxSocket::Accept() {
    uint32_t length = 128;
    m_PeerAddressLength = 128;
    int64_t handle = net::Accept(m_Handle, reinterpret_cast<sockaddr*>(m_PeerAddress), &length);
    if (handle == net::kInvalidHandle)
        Socket_LogLastError();
    else
        m_PeerAddressLength = static_cast<int32_t>(length);
    return handle;
}

int32_t vxSocket::Connect(const char* host, int32_t port) {
    sockaddr* address = Socket_Resolve(host);
    if (!address) return -1;
    AsV6(address)->sin6_port = htons(static_cast<uint16_t>(port));
    if (!Socket_AddressToText(address, m_PeerAddressText, sizeof m_PeerAddressText)) {
        g_DebugConsole.Output("Socket WSAAddressToStringA failed\n");
        MemoryManager_Free(address);
        return net::kInvalidArgument;
    }
    m_Port = port;
    if (m_Handle == net::kInvalidHandle) Create();
    net::SetNoDelay(m_Handle, true);
    if (net::SetLinger(m_Handle, true, 0) != 0)
        g_DebugConsole.Output("Error (0x%08x): Could not set socket option\n", net::LastError());
    net::SetV6Only(m_Handle, false);
    if (int32_t r = net::SetNonBlocking(m_Handle, true); r != 0)
        g_DebugConsole.Output("ioctlsocket failed with error: %ld\n", static_cast<long>(r));

    int32_t result = net::Connect(m_Handle, address, sizeof(sockaddr_in6));
    g_LastSocketError = result;
    if (result < 0) {
        if (net::LastError() != net::kWouldBlock) {
            g_DebugConsole.Output("Socket(%d): Connection to %s failed (%u)\n", m_Id, host,
                                  static_cast<unsigned>(net::LastError()));
            Close();
            MemoryManager_Free(address);
            return result;
        }
        g_LastSocketError = 0;
    }
    if (g_network_async_connect) {
        m_ConnectPending = true;
        m_ConnectStart = GetTimeMicroseconds();
        MemoryManager_Free(address);
        return 0;
    }
    net::PollItem item;
    item.handle = m_Handle;
    item.wantWrite = item.wantError = true;
    int32_t ready = net::Poll(&item, 1, g_network_connect_timeout);
    if (ready == 1 && item.failed) {
        int32_t code = 0;
        if (net::PendingError(m_Handle, &code) == 0)
            g_DebugConsole.Output("Socket(%d): Connection to %s failed (%u)\n", m_Id, host, static_cast<unsigned>(code));
        else
            g_DebugConsole.Output("Socket(%d): Connection to %s failed (unknown error)\n", m_Id, host);
    } else if (ready == 1 && item.writable) {
        net::SetNonBlocking(m_Handle, false);
        MemoryManager_Free(address);
        return 0;
    } else {
        g_DebugConsole.Output("Socket(%d): Connection to %s failed (timeout)\n", m_Id, host);
    }
    Close();
    g_LastSocketError = -1;
    MemoryManager_Free(address);
    return -1;
}

int32_t vxSocket::PollConnect() {
    net::PollItem item;
    item.handle = m_Handle;
    item.wantWrite = item.wantError = true;
    if (net::Poll(&item, 1, 0) != 1) return 0;
    if (item.failed) {
        int32_t code = 0;
        if (net::PendingError(m_Handle, &code) == 0)
            g_DebugConsole.Output("Socket(%d): Connection failed (%u)\n", m_Id, static_cast<unsigned>(code));
        else
            g_DebugConsole.Output("Socket(%d): Connection failed (unknown error)\n", m_Id);
        return -1;
    }
    return item.writable ? 1 : 0;
}

int32_t vxSocket::BytesAvailable() {
    int32_t count = 0;
    if (net::BytesAvailable(m_Handle, &count) != 0) return 0;
    return count;
}

int32_t vxSocket::Read(void* buffer, int32_t n) { return net::Receive(m_Handle, buffer, n); }

int32_t vxSocket::ReadFrom(void* buffer, int32_t n, const char** addressText, int32_t* port) {
    alignas(8) uint8_t from[128] = {};
    uint32_t fromLength = sizeof from;
    int32_t result = net::ReceiveFrom(m_Handle, buffer, n, reinterpret_cast<sockaddr*>(from), &fromLength);
    if (result < 0) return result;
    const auto* sender = reinterpret_cast<const sockaddr*>(from);
    if (addressText) {
        Socket_AddressToText(sender, g_SenderAddressText, sizeof g_SenderAddressText);
        *addressText = g_SenderAddressText;
    }
    if (port) {
        if (sender->sa_family == AF_INET6)
            *port = ntohs(reinterpret_cast<const sockaddr_in6*>(from)->sin6_port);
        else if (sender->sa_family == AF_INET)
            *port = ntohs(reinterpret_cast<const sockaddr_in*>(from)->sin_port);
        else
            *port = 0;
    }
    return result;
}

int32_t vxSocket::Write(const void* bytes, int32_t n) { return net::Send(m_Handle, bytes, n); }

int32_t vxSocket::SendTo(const char* host, int32_t port, const void* bytes, int32_t n) {
    sockaddr* address = Socket_Resolve(host);
    if (!address) return -1;
    AsV6(address)->sin6_port = htons(static_cast<uint16_t>(port));
    int32_t sent = net::SendTo(m_Handle, bytes, n, address, sizeof(sockaddr_in6));
    MemoryManager_Free(address);
    if (sent < 0) {
        Socket_LogLastError();
        return -2;
    }
    return sent < n ? -3 : 0;
}

int32_t vxSocket::SetTimeouts(int32_t receiveMs, int32_t sendMs) {
    m_ReceiveTimeout = receiveMs;
    m_SendTimeout = sendMs;
    int32_t result = net::SetReceiveTimeout(m_Handle, receiveMs);
    if (result != 0) return result;
    return net::SetSendTimeout(m_Handle, sendMs);
}

int32_t vxSocket::SetLinger() {
    int32_t result = net::SetLinger(m_Handle, true, 0);
    if (result != 0) g_DebugConsole.Output("Error (0x%08x): Could not set socket option\n", net::LastError());
    return result;
}

int32_t vxSocket::SendBroadcast(int32_t port, const void* bytes, int32_t n) {
    int32_t result = 0;
    bool send = true;
    if (!m_BroadcastEnabled) {
        if (net::SetBroadcast(m_Handle, true) != 0) {
            g_DebugConsole.Output("Error setting SO_BROADCAST option (%u)\n", static_cast<unsigned>(net::LastError()));
            result = -1;
            send = false;
        } else {
            m_BroadcastEnabled = true;
        }
    }
    if (send) {
        sockaddr_in6 to{};
        to.sin6_family = AF_INET6;
        to.sin6_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET6, "::ffff:255.255.255.255", &to.sin6_addr);
        int32_t sent = net::SendTo(m_Handle, bytes, n, reinterpret_cast<sockaddr*>(&to), sizeof to);
        if (sent < 0) {
            g_DebugConsole.Output("Error sending broadcast message to 255.255.255.255:%d (%u)\n", port,
                                  static_cast<unsigned>(net::LastError()));
            result = -2;
        } else if (sent < n) {
            result = -3;
        }
    }
    if (m_Multicast) {
        for (uint32_t index : g_NetworkInterfaces) {
            sockaddr_in6 to{};
            to.sin6_family = AF_INET6;
            to.sin6_port = htons(static_cast<uint16_t>(port));
            std::memcpy(&to.sin6_addr, kAllNodes, 16);
            to.sin6_scope_id = index;
            if (net::SendTo(m_Handle, bytes, n, reinterpret_cast<sockaddr*>(&to), sizeof to) < 0) {
                g_DebugConsole.Output("Failed to send multicast message to [FF02::1%%%u]:%d: (%u)\n", index, port,
                                      static_cast<unsigned>(net::LastError()));
                result = -2;
            }
        }
    }
    return result;
}

void vxSocket::UpdateMulticastGroups(const std::set<uint32_t>& wanted) {
    for (auto it = m_JoinedInterfaces.begin(); it != m_JoinedInterfaces.end();) {
        if (wanted.count(*it)) {
            ++it;
            continue;
        }
        if (net::LeaveGroup(m_Handle, kAllNodes, *it) != 0)
            g_DebugConsole.Output("[Socket %d] Failed to leave multicast group FF02::1%%%u (error code %u)\n", m_Id, *it,
                                  static_cast<unsigned>(net::LastError()));
        it = m_JoinedInterfaces.erase(it);
    }
    for (uint32_t index : wanted) {
        if (m_JoinedInterfaces.count(index)) continue;
        if (net::JoinGroup(m_Handle, kAllNodes, index) != 0)
            g_DebugConsole.Output("[Socket %d] Failed to join multicast group FF02::1%%%u (error code %u)\n", m_Id,
                                  index, static_cast<unsigned>(net::LastError()));
        else
            m_JoinedInterfaces.insert(index);
    }
}

// ---- vxSocketSet ---------------------------------------------------------------------------

bool vxSocketSet::HandleSet::Has(int64_t handle) const { return std::find(handles, handles + count, handle) != handles + count; }
bool vxSocketSet::HandleSet::HasReady(int64_t handle) const {
    return std::find(ready, ready + readyCount, handle) != ready + readyCount;
}
void vxSocketSet::HandleSet::Put(int64_t handle) {
    if (!Has(handle) && count < kCapacity) handles[count++] = handle;
    if (uses++ == 0) readyCount = 0;
}
bool vxSocketSet::HandleSet::Take(int64_t handle) {
    int64_t* end = handles + count;
    int64_t* at = std::find(handles, end, handle);
    if (at == end) return false;
    std::copy(at + 1, end, at);
    --count;
    --uses;
    return true;
}

void vxSocketSet::Clear() {
    for (HandleSet& s : m_Sets) {
        s.count = 0;
        s.readyCount = 0;
        s.uses = 0;
    }
    std::fill(m_Items, m_Items + kCapacity, nullptr);
    m_Count = 0;
}

bool vxSocketSet::Add(vxSocket* socket, bool read, bool write, bool error) {
    if (m_Count == kCapacity) return false;
    const bool wanted[3] = {read, write, error};
    for (int i = 0; i < 3; ++i)
        if (wanted[i]) m_Sets[i].Put(socket->m_Handle);
    m_Items[m_Count++] = socket;
    return true;
}

bool vxSocketSet::Remove(vxSocket* socket) {
    vxSocket** end = m_Items + m_Count;
    vxSocket** at = std::find(m_Items, end, socket);
    if (at == end) return false;
    for (HandleSet& s : m_Sets)
        s.Take(socket->m_Handle);
    *at = m_Items[m_Count - 1];
    m_Items[--m_Count] = nullptr;
    return true;
}

int32_t vxSocketSet::Select(int32_t milliseconds) {
    // One poll item per distinct handle of the used sets; the outcomes become each set's
    // working copy, as a select would leave them.
    std::vector<net::PollItem> items;
    auto itemFor = [&](int64_t handle) -> net::PollItem& {
        for (net::PollItem& i : items)
            if (i.handle == handle) return i;
        items.emplace_back();
        items.back().handle = handle;
        return items.back();
    };
    for (int s = 0; s < 3; ++s) {
        m_Sets[s].readyCount = 0;
        if (m_Sets[s].uses <= 0) continue;
        for (int32_t i = 0; i < m_Sets[s].count; ++i) {
            net::PollItem& item = itemFor(m_Sets[s].handles[i]);
            (s == 0 ? item.wantRead : s == 1 ? item.wantWrite : item.wantError) = true;
        }
    }
    int32_t result = net::Poll(items.data(), static_cast<int32_t>(items.size()), milliseconds);
    if (result <= 0) return result;
    int32_t marks = 0;
    for (const net::PollItem& item : items) {
        const bool outcome[3] = {item.readable, item.writable, item.failed};
        for (int s = 0; s < 3; ++s)
            if (outcome[s] && m_Sets[s].uses > 0) {
                m_Sets[s].ready[m_Sets[s].readyCount++] = item.handle;
                ++marks;
            }
    }
    return marks;
}

vxSocket* vxSocketSet::Get(int32_t index) const {
    if (index < 0 || index >= m_Count) return nullptr;
    return m_Items[index];
}

bool vxSocketSet::IsSet(int32_t index) const {
    if (index < 0 || index >= m_Count || m_Sets[0].count == 0) return false;
    return m_Sets[0].HasReady(m_Items[index]->m_Handle);
}
