#pragma once
// Sockets on POSIX, answering in the shapes the runner's socket layer branches on: calls give 0
// (or a count, or a handle) on success and -1 on failure, and the reason of the last failure is
// kept per thread as an error code in the conventional socket-error numbering (would-block
// 10035, refused 10061, timed out 10060...). A non-blocking connect that is under way reports
// would-block. Descriptors are close-on-exec, sends never raise SIGPIPE, and waiting is built
// on poll(), never on fd_set (a descriptor of 1024 or more would overrun one).
//
// Addresses are the system's socket addresses (an IPv6 socket address of 28 bytes in a block of
// up to 128 bytes).
#include <cstdint>
#include <string>
#include <vector>

struct sockaddr;

namespace host::net {

using Handle = int64_t;
constexpr Handle kInvalidHandle = -1;

// The error codes that the socket layer names; any other failure keeps a code of its own
// (kUnknownError + errno) that no name is logged for.
enum ErrorCode : int32_t {
    kInterrupted = 10004,
    kBadFile = 10009,
    kAccessDenied = 10013,
    kBadAddress = 10014,
    kInvalidArgument = 10022,
    kTooManyFiles = 10024,
    kWouldBlock = 10035,
    kInProgress = 10036,
    kAlready = 10037,
    kNotSocket = 10038,
    kDestinationRequired = 10039,
    kMessageSize = 10040,
    kProtocolType = 10041,
    kNoProtocolOption = 10042,
    kProtocolNotSupported = 10043,
    kOperationNotSupported = 10045,
    kFamilyNotSupported = 10047,
    kAddressInUse = 10048,
    kAddressNotAvailable = 10049,
    kNetworkDown = 10050,
    kNetworkUnreachable = 10051,
    kConnectionAborted = 10053,
    kConnectionReset = 10054,
    kNoBuffers = 10055,
    kAlreadyConnected = 10056,
    kNotConnected = 10057,
    kTimedOut = 10060,
    kConnectionRefused = 10061,
    kHostUnreachable = 10065,
    kServiceNotFound = 10108,
    kHostNotFound = 11001,
    kTryAgain = 11002,
    kNoData = 11004,
    kUnknownError = 20000,
};

// The last failure's code on this thread; 0 when the last call that sets it succeeded.
int32_t LastError();
void SetLastError(int32_t code);
int32_t ErrorFromErrno(int error);

// An IPv6 (family 10) or IPv4 handle of the given type (stream 1, datagram 2), or
// kInvalidHandle.
Handle OpenSocket(int32_t family, int32_t type, int32_t protocol);
void CloseSocket(Handle handle);

// Options. Each gives 0, or -1 with the code set.
int32_t SetNoDelay(Handle handle, bool on);
int32_t SetLinger(Handle handle, bool on, int32_t seconds);
int32_t SetV6Only(Handle handle, bool on);
int32_t SetReuseAddress(Handle handle, bool on);
int32_t SetBroadcast(Handle handle, bool on);
int32_t SetReceiveTimeout(Handle handle, int32_t milliseconds);
int32_t SetSendTimeout(Handle handle, int32_t milliseconds);
int32_t SetNonBlocking(Handle handle, bool on);
// The pending error of a connect (as a code, 0 for none); -1 when it cannot be read.
int32_t PendingError(Handle handle, int32_t* code);
// Joins or leaves the IPv6 multicast group (16 address bytes) on an interface index.
int32_t JoinGroup(Handle handle, const uint8_t group[16], uint32_t interfaceIndex);
int32_t LeaveGroup(Handle handle, const uint8_t group[16], uint32_t interfaceIndex);

int32_t Bind(Handle handle, const sockaddr* address, uint32_t length);
int32_t Listen(Handle handle, int32_t backlog);
// The accepted connection (close-on-exec, blocking), or kInvalidHandle; *length in: the room
// at address, out: the address's size.
Handle Accept(Handle handle, sockaddr* address, uint32_t* length);
int32_t Connect(Handle handle, const sockaddr* address, uint32_t length);
int32_t PeerName(Handle handle, sockaddr* address, uint32_t* length);

// Bytes waiting to be read (for a datagram handle: the size of the next datagram); -1 when the
// query fails.
int32_t BytesAvailable(Handle handle, int32_t* count);
int32_t Receive(Handle handle, void* buffer, int32_t size);
int32_t ReceiveFrom(Handle handle, void* buffer, int32_t size, sockaddr* from, uint32_t* fromLength);
int32_t Send(Handle handle, const void* bytes, int32_t size);
int32_t SendTo(Handle handle, const void* bytes, int32_t size, const sockaddr* to, uint32_t toLength);

// One handle of a readiness wait: what is asked, and what the wait found.
struct PollItem {
    Handle handle = kInvalidHandle;
    bool wantRead = false, wantWrite = false, wantError = false;
    bool readable = false, writable = false, failed = false;
};
// Waits up to `milliseconds` (negative: without limit) until one of the items is ready; the
// number of items with an outcome, 0 on time-out, -1 with the code set on failure. Readable
// includes a peer that closed; failed is set for a handle in error when it was asked for.
int32_t Poll(PollItem* items, int32_t count, int32_t milliseconds);

// Every address of a host name or numeric text (getaddrinfo with any family and the given
// flags, as socket addresses of their own size); 0, or the failure's code (also set as the
// last error).
struct ResolvedAddress {
    uint8_t bytes[128];
    uint32_t length;
};
int32_t ResolveHost(const char* host, bool allAndConfigured, std::vector<ResolvedAddress>* out);

// Interface indices of every adapter that holds an IPv6 link-local unicast address, ascending.
std::vector<uint32_t> LinkLocalInterfaces();
// True when the system reported a change of addresses or links since the last call. The first
// call opens the notification channel (netlink); without one it answers false.
bool InterfacesChangedSinceLastCall();

// For tests: while on, datagrams to broadcast or multicast addresses are recorded and not sent,
// so that no test reaches the machine's own networks.
struct RecordedDatagram {
    std::string address; // numeric, with "%scope" for a scoped IPv6 address
    uint16_t port;
    int32_t size;
};
void SetRecordBroadcasts(bool on);
std::vector<RecordedDatagram> TakeRecordedDatagrams();
// For tests: the interface list that LinkLocalInterfaces answers (null: the system's again);
// joins and leaves of multicast groups are then recorded rather than made.
void SetInterfacesForTests(const std::vector<uint32_t>* interfaces);
struct GroupChange {
    bool join;
    uint32_t interfaceIndex;
};
std::vector<GroupChange> TakeGroupChanges();
// For tests: a lossy network. While a hook is set, SendTo shows it each datagram first, and one
// it answers true for is dropped unsent while the send still reports success, as a datagram
// lost on the way would. The hook runs on the sending thread and must not call back in here.
using DatagramLossHook = bool (*)(const void* bytes, int32_t size, void* context);
void SetDatagramLossHook(DatagramLossHook hook, void* context);

} // namespace host::net
