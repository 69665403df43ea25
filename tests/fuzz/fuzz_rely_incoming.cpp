// libFuzzer target for reliable-UDP datagrams as a socket receives them: the input is a run of
// datagrams, each a length byte and that many bytes (the last one takes what is left). Each goes
// through Rely_ProcessIncoming from one of two senders, with the acknowledgement and resend passes
// between them on a clock that moves on. The normal test run replays the corpus.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Files/Networking/Network_Rely.h"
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
    Rely_Reset();
    vxSocket socket(eSocketType_udp, 1024);
    socket.m_Id = 5;
    socket.m_ReliableUDP = true;
    std::snprintf(socket.m_PeerAddressText, sizeof socket.m_PeerAddressText, "%s", "127.0.0.1");
    size_t at = 0;
    for (int n = 0; at < size; ++n) {
        size_t length = data[at++];
        if (length > size - at) length = size - at;
        // An exact-size copy, so that a read past the datagram's end is seen.
        uint8_t* datagram = static_cast<uint8_t*>(std::malloc(length ? length : 1));
        if (length) std::memcpy(datagram, data + at, length);
        at += length;
        socket.m_Port = 4000 + (n & 1);
        int32_t payloadSize = -1;
        const uint8_t* payload = Rely_ProcessIncoming(&socket, datagram, static_cast<int32_t>(length), &payloadSize);
        if (payload && (payload < datagram || payloadSize < 0 || payload + payloadSize != datagram + length))
            std::abort();
        std::free(datagram);
        g_Now += 700000;
        Rely_SendAcks(g_Now);
        Rely_ResendPass(g_Now);
    }
    Rely_Reset();
    return 0;
}
