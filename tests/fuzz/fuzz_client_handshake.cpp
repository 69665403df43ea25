// libFuzzer target for the client side of the connection handshake: byte 0 says how many of the
// following bytes the server sends as its greeting; the rest is its answer. The handshake must
// finish (completed or failed) once the clock passes the step time-outs. The normal test run
// replays the corpus.
#include <cstdint>
#include <cstdlib>
#include <sys/socket.h>
#include <unistd.h>

#include "Files/Debug/Debug_Console.h"
#include "Files/Networking/vxSocket.h"
#include "Files/Support/Support_Timing.h"
#include "Platform/MemoryManager.h"

namespace {
int64_t g_Now = 0;
const VirtualClock kClock{[](void*) { return g_Now; }, [](void*, int64_t us) { g_Now += us; }, nullptr};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = [] {
        MemoryManager_Startup();
        Timing_SetVirtualClock(&kClock);
        return true;
    }();
    (void)started;
    if (size < 1) return 0;
    const size_t greeting = std::min<size_t>(data[0], size - 1);
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return 0;
    {
        vxSocket client(eSocketType_tcp, 1024);
        client.m_Handle = pair[0];
        client.m_HandshakeWanted = true;
        g_network_connect_timeout = 10;
        send(pair[1], data + 1, greeting, MSG_NOSIGNAL | MSG_DONTWAIT);
        int32_t result = 1;
        for (int step = 0; step < 64 && result == 1; ++step) {
            result = client.ProcessKWSHandshake();
            if (step == 2) send(pair[1], data + 1 + greeting, size - 1 - greeting, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (step > 4) g_Now += 6000;
        }
        if (result == 1) std::abort();
    }
    close(pair[1]);
    g_network_connect_timeout = 50000;
    return 0;
}
