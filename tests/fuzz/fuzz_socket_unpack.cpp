// libFuzzer target for the framed-message reader: byte 0 picks the socket (stream, raw stream,
// datagram, raw datagram, or a server's client waiting for its hello or its upgrade request) and
// byte 1 its message size limit; the rest is a sequence of chunks, each a length byte and its
// bytes, fed as successive reads. Every message must lie inside the bytes it came from, and a
// framed stream never yields one above the limit. The normal test run replays the corpus.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Files/Networking/vxServer.h"
#include "Files/Networking/vxSocket.h"
#include "Platform/MemoryManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = [] {
        MemoryManager_Startup();
        return true;
    }();
    (void)started;
    if (size < 2) return 0;
    static const int32_t kinds[] = {eSocketType_tcp, eSocketType_tcp, eSocketType_udp, eSocketType_udp,
                                    eSocketType_tcp, eSocketType_ws};
    const int choice = data[0] % 6;
    const int32_t limit = 1 + data[1] * 4;
    vxServer server(false);
    vxSocket socket(kinds[choice], limit);
    socket.m_Raw = choice == 1 || choice == 3;
    if (choice >= 4) {
        socket.m_pOwner = &server;
        socket.m_ClientState = choice == 4 ? eClientState_Login : eClientState_WSHandshake;
    }
    const bool framedStream = choice == 0;
    for (size_t at = 2; at < size;) {
        const size_t length = std::min<size_t>(data[at], size - at - 1);
        // An exact-size copy, so that the sanitizers catch a read past the end.
        std::vector<uint8_t> chunk(data + at + 1, data + at + 1 + length);
        at += 1 + length;
        const uint8_t* begin = chunk.data();
        const uint8_t* end = begin + chunk.size();
        const uint8_t* message = nullptr;
        int32_t n = 0;
        for (int taken = 0; socket.UnpackKWS(&begin, &end, &message, &n); ++taken) {
            if (n < 0 || (framedStream && n > limit)) std::abort();
            volatile uint8_t touch = 0;
            for (int32_t i = 0; i < n; ++i)
                touch = touch ^ message[i];
            // A datagram gives one message; a server's client changes state in its handler.
            if (Socket_IsDatagramKind(socket.m_Kind) || taken > 1024) break;
        }
    }
    return 0;
}
