// libFuzzer target for a WebSocket server's client: the input up to the first "\r\n\r\n" (or all
// of it) is the upgrade request, the rest arrives as WebSocket frames in reads of the sizes that
// its first byte picks. A refused upgrade frees the client; an accepted one reads the frames and
// the framed messages inside them. The normal test run replays the corpus.
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "Files/Debug/Debug_Console.h"
#include "Files/IO/LoadSaveFOpen_Async.h"
#include "Files/Networking/Network_Table.h"
#include "Files/Networking/vxServer.h"
#include "Files/Networking/vxSocket.h"
#include "Platform/MemoryManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = [] {
        MemoryManager_Startup();
        ConsoleRouting_SetOverlaySink(nullptr);
        return true;
    }();
    (void)started;
    if (size < 1) return 0;
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    size_t split = input.find("\r\n\r\n");
    split = split == std::string::npos ? input.size() : split + 4;
    std::vector<uint8_t> request(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(split));

    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pair) != 0) return 0;
    auto* server = new vxServer(data[0] & 1);
    server->m_Kind = eSocketType_ws;
    const int32_t slot = AllocSocketSlot();
    auto* client = new vxSocket(pair[0], eSocketType_ws, 256, true);
    client->m_pOwner = server;
    client->m_ClientState = eClientState_WSHandshake;
    g_SocketTable[slot].socket = client;
    g_SocketTable[slot].owner = server;

    server->WebSocketHandshake(client, request.data(), static_cast<int32_t>(request.size()));
    const size_t step = 1 + (data[0] >> 1);
    for (size_t at = split; SocketSlot_InUse(slot) && at < input.size(); at += step) {
        std::vector<uint8_t> chunk(input.begin() + static_cast<std::ptrdiff_t>(at),
                                   input.begin() + static_cast<std::ptrdiff_t>(std::min(input.size(), at + step)));
        uint8_t* begin = chunk.data();
        uint8_t* end = begin + chunk.size();
        uint8_t* payload = nullptr;
        int32_t length = 0;
        bool text = false;
        while (client->UnpackWebSocket(&begin, &end, &payload, &length, &text)) {
            const uint8_t* inner = payload;
            const uint8_t* innerEnd = payload + length;
            const uint8_t* message = nullptr;
            int32_t n = 0;
            for (int taken = 0; taken < 1024 && client->UnpackKWS(&inner, &innerEnd, &message, &n); ++taken) {
                volatile uint8_t touch = 0;
                for (int32_t i = 0; i < n; ++i)
                    touch = touch ^ message[i];
            }
        }
        if (client->m_DropRequested) break;
        char drain[4096];
        while (recv(pair[1], drain, sizeof drain, 0) > 0) {
        }
    }
    FreeSocket(slot);
    delete server;
    close(pair[1]);
    AsyncRequests_Forget();
    return 0;
}
