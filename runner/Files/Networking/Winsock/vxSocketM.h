#pragma once
// The platform half of the sockets: start-up, the IPv6 link-local interface set, name
// resolution and address text, the error texts, the internet-connection checks and the server's
// readiness set. Everything runs on the main thread except Network_OnInterfaceChange.
#include <cstdint>
#include <set>

class vxSocket;
struct sockaddr;

extern std::set<uint32_t> g_NetworkInterfaces;

int32_t Network_Init();
// Set (any thread) when the system reports an interface change; the next refresh rebuilds.
void Network_OnInterfaceChange();
bool Network_RefreshInterfaces();
const std::set<uint32_t>& Network_GetInterfaces();

// A new 128-byte address block (MemoryManager_Free) with an IPv6 socket address, port 0; null
// when the host does not resolve.
sockaddr* Socket_Resolve(const char* host);
// A new 64-character text of the host's numeric address, or null.
char* Socket_ResolveToText(const char* host);
bool Socket_AddressToText(const sockaddr* address, char* text, int32_t size);
void Socket_LogLastError();

// 2 when connected, else 0 (os_is_network_connected modes 0, 1 and 2/3).
int32_t NetworkState_Check(int32_t mode);
int32_t NetworkState_CheckWithAttempt(int32_t mode);
int32_t NetworkState_CheckMode(int32_t mode);

// The sockets a server waits on: the listening socket and its clients. Only the read set is
// used by servers; the readiness wait is poll(), so any descriptor number works.
class vxSocketSet {
  public:
    static constexpr int32_t kCapacity = 1024;
    void Clear();
    bool Add(vxSocket* socket, bool read, bool write, bool error);
    bool Remove(vxSocket* socket);
    // The number of items with an outcome; 0 on time-out; negative on failure. Negative
    // milliseconds wait without limit.
    int32_t Select(int32_t milliseconds);
    int32_t Count() const { return m_Count; }
    vxSocket* Get(int32_t index) const;
    bool IsSet(int32_t index) const;

  private:
    struct HandleSet {
        int32_t count = 0;
        int64_t handles[kCapacity];
        int32_t readyCount = 0;
        int64_t ready[kCapacity];
        int32_t uses = 0;
        bool Has(int64_t handle) const;
        bool HasReady(int64_t handle) const;
        void Put(int64_t handle);
        bool Take(int64_t handle);
    };
    HandleSet m_Sets[3]; // read, write, error
    vxSocket* m_Items[kCapacity] = {};
    int32_t m_Count = 0;
};
