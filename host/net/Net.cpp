#include "host/net/Net.h"

#include <arpa/inet.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <mutex>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace host::net {

namespace {

thread_local int32_t t_LastError = 0;

int32_t Fail() {
    t_LastError = ErrorFromErrno(errno);
    return -1;
}
int32_t Succeed(int32_t result) {
    t_LastError = 0;
    return result;
}
int Fd(Handle handle) { return static_cast<int>(handle); }

int32_t SetInt(Handle handle, int level, int name, int value) {
    if (setsockopt(Fd(handle), level, name, &value, sizeof value) != 0) return Fail();
    return Succeed(0);
}
int32_t SetTimeout(Handle handle, int name, int32_t milliseconds) {
    timeval time{};
    if (milliseconds > 0) {
        time.tv_sec = milliseconds / 1000;
        time.tv_usec = (milliseconds % 1000) * 1000;
    }
    if (setsockopt(Fd(handle), SOL_SOCKET, name, &time, sizeof time) != 0) return Fail();
    return Succeed(0);
}

// Test recording of broadcasts, multicasts and group changes.
std::mutex g_RecordLock;
bool g_RecordBroadcasts = false;
std::vector<RecordedDatagram> g_Recorded;
DatagramLossHook g_LossHook = nullptr;
void* g_LossContext = nullptr;
bool g_TestInterfaces = false;
std::vector<uint32_t> g_Interfaces;
std::vector<GroupChange> g_GroupChanges;

bool IsBroadcastOrMulticast(const sockaddr* to) {
    if (to->sa_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(to);
        uint32_t a = ntohl(v4->sin_addr.s_addr);
        return a == 0xFFFFFFFFu || (a >> 28) == 0xE;
    }
    if (to->sa_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(to);
        const uint8_t* b = v6->sin6_addr.s6_addr;
        if (b[0] == 0xFF) return true;
        if (IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr)) return (b[12] == 0xFF && b[13] == 0xFF && b[14] == 0xFF && b[15] == 0xFF) || (b[12] >> 4) == 0xE;
    }
    return false;
}

RecordedDatagram Describe(const sockaddr* to, int32_t size) {
    RecordedDatagram d{"", 0, size};
    char text[INET6_ADDRSTRLEN] = "";
    if (to->sa_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(to);
        inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
        d.port = ntohs(v4->sin_port);
        d.address = text;
    } else {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(to);
        inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
        d.port = ntohs(v6->sin6_port);
        d.address = text;
        if (v6->sin6_scope_id != 0) {
            d.address += '%';
            d.address += std::to_string(v6->sin6_scope_id);
        }
    }
    return d;
}

int32_t ChangeGroup(Handle handle, const uint8_t group[16], uint32_t interfaceIndex, bool join) {
    {
        std::lock_guard<std::mutex> lock(g_RecordLock);
        if (g_TestInterfaces) {
            g_GroupChanges.push_back({join, interfaceIndex});
            return Succeed(0);
        }
    }
    ipv6_mreq request{};
    std::memcpy(&request.ipv6mr_multiaddr, group, 16);
    request.ipv6mr_interface = interfaceIndex;
    if (setsockopt(Fd(handle), IPPROTO_IPV6, join ? IPV6_ADD_MEMBERSHIP : IPV6_DROP_MEMBERSHIP, &request,
                   sizeof request) != 0)
        return Fail();
    return Succeed(0);
}

} // namespace

int32_t LastError() { return t_LastError; }
void SetLastError(int32_t code) { t_LastError = code; }

int32_t ErrorFromErrno(int error) {
    switch (error) {
    case 0: return 0;
    case EINTR: return kInterrupted;
    case EBADF: return kBadFile;
    case EACCES:
    case EPERM: return kAccessDenied;
    case EFAULT: return kBadAddress;
    case EINVAL: return kInvalidArgument;
    case EMFILE:
    case ENFILE: return kTooManyFiles;
    case EAGAIN:
    case EINPROGRESS: return kWouldBlock; // a non-blocking connect under way
    case EALREADY: return kAlready;
    case ENOTSOCK: return kNotSocket;
    case EDESTADDRREQ: return kDestinationRequired;
    case EMSGSIZE: return kMessageSize;
    case EPROTOTYPE: return kProtocolType;
    case ENOPROTOOPT: return kNoProtocolOption;
    case EPROTONOSUPPORT: return kProtocolNotSupported;
    case EOPNOTSUPP: return kOperationNotSupported;
    case EAFNOSUPPORT: return kFamilyNotSupported;
    case EADDRINUSE: return kAddressInUse;
    case EADDRNOTAVAIL: return kAddressNotAvailable;
    case ENETDOWN: return kNetworkDown;
    case ENETUNREACH: return kNetworkUnreachable;
    case ECONNABORTED: return kConnectionAborted;
    case ECONNRESET:
    case EPIPE: return kConnectionReset;
    case ENOBUFS: return kNoBuffers;
    case EISCONN: return kAlreadyConnected;
    case ENOTCONN: return kNotConnected;
    case ETIMEDOUT: return kTimedOut;
    case ECONNREFUSED: return kConnectionRefused;
    case EHOSTUNREACH: return kHostUnreachable;
    default: return kUnknownError + error;
    }
}

Handle OpenSocket(int32_t family, int32_t type, int32_t protocol) {
    int fd = socket(family, type | SOCK_CLOEXEC, protocol);
    if (fd < 0) {
        Fail();
        return kInvalidHandle;
    }
    t_LastError = 0;
    return fd;
}

void CloseSocket(Handle handle) {
    if (handle != kInvalidHandle) close(Fd(handle));
}

int32_t SetNoDelay(Handle handle, bool on) { return SetInt(handle, IPPROTO_TCP, TCP_NODELAY, on ? 1 : 0); }
int32_t SetLinger(Handle handle, bool on, int32_t seconds) {
    linger value{on ? 1 : 0, seconds};
    if (setsockopt(Fd(handle), SOL_SOCKET, SO_LINGER, &value, sizeof value) != 0) return Fail();
    return Succeed(0);
}
int32_t SetV6Only(Handle handle, bool on) { return SetInt(handle, IPPROTO_IPV6, IPV6_V6ONLY, on ? 1 : 0); }
int32_t SetReuseAddress(Handle handle, bool on) { return SetInt(handle, SOL_SOCKET, SO_REUSEADDR, on ? 1 : 0); }
int32_t SetBroadcast(Handle handle, bool on) { return SetInt(handle, SOL_SOCKET, SO_BROADCAST, on ? 1 : 0); }
int32_t SetReceiveTimeout(Handle handle, int32_t milliseconds) { return SetTimeout(handle, SO_RCVTIMEO, milliseconds); }
int32_t SetSendTimeout(Handle handle, int32_t milliseconds) { return SetTimeout(handle, SO_SNDTIMEO, milliseconds); }

int32_t SetNonBlocking(Handle handle, bool on) {
    int flags = fcntl(Fd(handle), F_GETFL, 0);
    if (flags < 0) return Fail();
    flags = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    if (fcntl(Fd(handle), F_SETFL, flags) != 0) return Fail();
    return Succeed(0);
}

int32_t PendingError(Handle handle, int32_t* code) {
    int error = 0;
    socklen_t size = sizeof error;
    if (getsockopt(Fd(handle), SOL_SOCKET, SO_ERROR, &error, &size) != 0) return Fail();
    *code = ErrorFromErrno(error);
    return Succeed(0);
}

int32_t JoinGroup(Handle handle, const uint8_t group[16], uint32_t interfaceIndex) {
    return ChangeGroup(handle, group, interfaceIndex, true);
}
int32_t LeaveGroup(Handle handle, const uint8_t group[16], uint32_t interfaceIndex) {
    return ChangeGroup(handle, group, interfaceIndex, false);
}

int32_t Bind(Handle handle, const sockaddr* address, uint32_t length) {
    if (bind(Fd(handle), address, length) != 0) return Fail();
    return Succeed(0);
}
int32_t Listen(Handle handle, int32_t backlog) {
    if (listen(Fd(handle), backlog) != 0) return Fail();
    return Succeed(0);
}
Handle Accept(Handle handle, sockaddr* address, uint32_t* length) {
    socklen_t size = *length;
    int fd = accept4(Fd(handle), address, &size, SOCK_CLOEXEC);
    if (fd < 0) {
        Fail();
        return kInvalidHandle;
    }
    *length = size;
    t_LastError = 0;
    return fd;
}
int32_t Connect(Handle handle, const sockaddr* address, uint32_t length) {
    if (connect(Fd(handle), address, length) != 0) return Fail();
    return Succeed(0);
}
int32_t PeerName(Handle handle, sockaddr* address, uint32_t* length) {
    socklen_t size = *length;
    if (getpeername(Fd(handle), address, &size) != 0) return Fail();
    *length = size;
    return Succeed(0);
}

int32_t BytesAvailable(Handle handle, int32_t* count) {
    int n = 0;
    if (ioctl(Fd(handle), FIONREAD, &n) != 0) return Fail();
    *count = n;
    return Succeed(0);
}
int32_t Receive(Handle handle, void* buffer, int32_t size) {
    ssize_t n = recv(Fd(handle), buffer, static_cast<size_t>(size < 0 ? 0 : size), 0);
    if (n < 0) return Fail();
    return Succeed(static_cast<int32_t>(n));
}
int32_t ReceiveFrom(Handle handle, void* buffer, int32_t size, sockaddr* from, uint32_t* fromLength) {
    socklen_t fromSize = *fromLength;
    ssize_t n = recvfrom(Fd(handle), buffer, static_cast<size_t>(size < 0 ? 0 : size), 0, from, &fromSize);
    if (n < 0) return Fail();
    *fromLength = fromSize;
    return Succeed(static_cast<int32_t>(n));
}
int32_t Send(Handle handle, const void* bytes, int32_t size) {
    ssize_t n = send(Fd(handle), bytes, static_cast<size_t>(size < 0 ? 0 : size), MSG_NOSIGNAL);
    if (n < 0) return Fail();
    return Succeed(static_cast<int32_t>(n));
}
int32_t SendTo(Handle handle, const void* bytes, int32_t size, const sockaddr* to, uint32_t toLength) {
    {
        std::lock_guard<std::mutex> lock(g_RecordLock);
        if (g_RecordBroadcasts && IsBroadcastOrMulticast(to)) {
            g_Recorded.push_back(Describe(to, size));
            return Succeed(size);
        }
        if (g_LossHook && g_LossHook(bytes, size, g_LossContext)) return Succeed(size);
    }
    ssize_t n = sendto(Fd(handle), bytes, static_cast<size_t>(size < 0 ? 0 : size), MSG_NOSIGNAL, to, toLength);
    if (n < 0) return Fail();
    return Succeed(static_cast<int32_t>(n));
}

int32_t Poll(PollItem* items, int32_t count, int32_t milliseconds) {
    std::vector<pollfd> fds(static_cast<size_t>(count < 0 ? 0 : count));
    for (int32_t i = 0; i < count; ++i) {
        fds[i].fd = Fd(items[i].handle);
        fds[i].events = static_cast<short>((items[i].wantRead ? POLLIN : 0) | (items[i].wantWrite ? POLLOUT : 0));
        items[i].readable = items[i].writable = items[i].failed = false;
    }
    int result;
    do {
        result = poll(fds.data(), fds.size(), milliseconds < 0 ? -1 : milliseconds);
    } while (result < 0 && errno == EINTR);
    if (result < 0) return Fail();
    int32_t ready = 0;
    for (int32_t i = 0; i < count; ++i) {
        short r = fds[i].revents;
        // A closed or failed connection reads as readable (the read then finds nothing), as a
        // select's read set reports it. A hang-up alone is not: an unconnected stream handle
        // reports one.
        items[i].readable = items[i].wantRead && (r & (POLLIN | POLLERR)) != 0;
        items[i].writable = items[i].wantWrite && (r & POLLOUT) != 0 && (r & POLLERR) == 0;
        items[i].failed = items[i].wantError && (r & POLLERR) != 0;
        if (items[i].readable || items[i].writable || items[i].failed) ++ready;
    }
    return Succeed(ready);
}

int32_t ResolveHost(const char* host, bool allAndConfigured, std::vector<ResolvedAddress>* out) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_flags = allAndConfigured ? (AI_ALL | AI_ADDRCONFIG) : 0;
    addrinfo* list = nullptr;
    int result = getaddrinfo(host, nullptr, &hints, &list);
    if (result != 0) {
        int32_t code = result == EAI_AGAIN ? kTryAgain : result == EAI_NODATA ? kNoData
                       : result == EAI_SYSTEM ? ErrorFromErrno(errno) : kHostNotFound;
        t_LastError = code;
        return code;
    }
    for (addrinfo* a = list; a; a = a->ai_next) {
        if (a->ai_addrlen > sizeof(ResolvedAddress::bytes)) continue;
        ResolvedAddress r{};
        std::memcpy(r.bytes, a->ai_addr, a->ai_addrlen);
        r.length = a->ai_addrlen;
        out->push_back(r);
    }
    freeaddrinfo(list);
    t_LastError = 0;
    return 0;
}

std::vector<uint32_t> LinkLocalInterfaces() {
    {
        std::lock_guard<std::mutex> lock(g_RecordLock);
        if (g_TestInterfaces) return g_Interfaces;
    }
    std::vector<uint32_t> found;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return found;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET6) continue;
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(a->ifa_addr);
        if (!IN6_IS_ADDR_LINKLOCAL(&v6->sin6_addr)) continue;
        uint32_t index = if_nametoindex(a->ifa_name);
        if (index != 0) found.push_back(index);
    }
    freeifaddrs(list);
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

bool InterfacesChangedSinceLastCall() {
    // Opened once and drained on each call: no thread is needed to notice a change.
    static int channel = [] {
        int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
        if (fd < 0) return -1;
        sockaddr_nl local{};
        local.nl_family = AF_NETLINK;
        local.nl_groups = RTMGRP_LINK | RTMGRP_IPV6_IFADDR;
        if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            close(fd);
            return -1;
        }
        return fd;
    }();
    if (channel < 0) return false;
    bool changed = false;
    char message[8192];
    while (recv(channel, message, sizeof message, MSG_DONTWAIT) > 0)
        changed = true;
    return changed;
}

void SetRecordBroadcasts(bool on) {
    std::lock_guard<std::mutex> lock(g_RecordLock);
    g_RecordBroadcasts = on;
    g_Recorded.clear();
}
void SetDatagramLossHook(DatagramLossHook hook, void* context) {
    std::lock_guard<std::mutex> lock(g_RecordLock);
    g_LossHook = hook;
    g_LossContext = context;
}

std::vector<RecordedDatagram> TakeRecordedDatagrams() {
    std::lock_guard<std::mutex> lock(g_RecordLock);
    std::vector<RecordedDatagram> taken;
    taken.swap(g_Recorded);
    return taken;
}
void SetInterfacesForTests(const std::vector<uint32_t>* interfaces) {
    std::lock_guard<std::mutex> lock(g_RecordLock);
    g_TestInterfaces = interfaces != nullptr;
    g_Interfaces = interfaces ? *interfaces : std::vector<uint32_t>{};
    g_GroupChanges.clear();
}
std::vector<GroupChange> TakeGroupChanges() {
    std::lock_guard<std::mutex> lock(g_RecordLock);
    std::vector<GroupChange> taken;
    taken.swap(g_GroupChanges);
    return taken;
}

} // namespace host::net
