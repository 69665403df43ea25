// Framed messages per second over loopback through the network pump: a client socket sends,
// the pump reads, unpacks and hands every message to the scripts as a data event (whose buffer
// and map are then released without a dispatch). TCP and UDP, small and large messages; reliable
// UDP between two sockets with no loss; a WebSocket client to the runner's WebSocket server.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <string>
#include <vector>

#include "Files/Debug/Debug_Console.h"
#include "Files/IO/LoadSaveFOpen_Async.h"
#include "Files/Networking/Network_Main.h"
#include "Files/Networking/Network_Rely.h"
#include "Files/Networking/Network_Table.h"
#include "Files/Networking/vxServer.h"
#include "Files/Networking/vxSocket.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"

namespace {

struct Loopback {
    int32_t serverId = -1;
    vxSocket* client = nullptr;
    int32_t port = 0;

    explicit Loopback(int32_t kind) {
        MarkMainThread();
        MemoryManager_Startup();
        ConsoleRouting_SetOverlaySink([](const char*) {});
        serverId = AllocSocketSlot();
        auto* server = new vxServer(false);
        g_SocketTable[serverId].server = server;
        // Port 0: the system picks a free one.
        server->Open(kind, 0, 4, false);
        server->SetId(serverId);
        sockaddr_storage local{};
        socklen_t size = sizeof local;
        getsockname(static_cast<int>(server->m_pListener->m_Handle), reinterpret_cast<sockaddr*>(&local), &size);
        port = ntohs(reinterpret_cast<sockaddr_in6*>(&local)->sin6_port);
        const int32_t clientId = AllocSocketSlot();
        client = new vxSocket(kind, kScriptSocketMessageLimit);
        client->m_Id = clientId;
        client->AllocReadBuffer(kScriptSocketReadBuffer);
        g_SocketTable[clientId].socket = client;
        if (kind == eSocketType_tcp)
            client->ConnectWrap("127.0.0.1", port, true);
        else
            client->Create();
        Drain();
    }
    ~Loopback() { Network_FreeAllSockets(); }

    // Pumps until `count` messages have become events.
    static int64_t Drain(int64_t count = 0) {
        int64_t seen = 0;
        do {
            Network_ProcessSockets();
            seen += AsyncRequest_Count();
            AsyncRequests_Forget();
        } while (seen < count);
        return seen;
    }
};

void TcpMessages(benchmark::State& state) {
    Loopback link(eSocketType_tcp);
    const int32_t size = static_cast<int32_t>(state.range(0));
    const int32_t batch = size > 4096 ? 4 : 256;
    std::vector<uint8_t> payload(static_cast<size_t>(size), 0x5A);
    int64_t messages = 0;
    for (auto _ : state) {
        for (int32_t i = 0; i < batch; ++i)
            link.client->SendPacket(payload.data(), size);
        messages += Loopback::Drain(batch);
    }
    state.SetItemsProcessed(messages);
    state.SetBytesProcessed(messages * size);
}

void UdpMessages(benchmark::State& state) {
    Loopback link(eSocketType_udp);
    const int32_t size = static_cast<int32_t>(state.range(0));
    // Few large datagrams at a time, so that none overflows the receive queue.
    const int32_t batch = size > 4096 ? 2 : 64;
    std::vector<uint8_t> payload(static_cast<size_t>(size), 0x5A);
    int64_t messages = 0;
    for (auto _ : state) {
        for (int32_t i = 0; i < batch; ++i)
            link.client->SendPacketTo("127.0.0.1", link.port, payload.data(), size, true);
        messages += Loopback::Drain(batch);
    }
    state.SetItemsProcessed(messages);
    state.SetBytesProcessed(messages * size);
}

// Two script sockets with reliable delivery on: every message is a checked, numbered packet that
// waits in the resend queue until the receiver's acknowledgement (sent at once every 254 packets)
// frees it.
void ReliableUdpMessages(benchmark::State& state) {
    Loopback link(eSocketType_udp);
    const int32_t receiverId = AllocSocketSlot();
    auto* receiver = new vxSocket(eSocketType_udp, kScriptSocketMessageLimit);
    receiver->m_Id = receiverId;
    receiver->AllocReadBuffer(kScriptSocketReadBuffer);
    receiver->Create();
    sockaddr_in6 any{};
    any.sin6_family = AF_INET6;
    receiver->Bind(reinterpret_cast<sockaddr*>(&any), sizeof any);
    receiver->m_ReliableUDP = true;
    g_SocketTable[receiverId].socket = receiver;
    sockaddr_in6 local{};
    socklen_t length = sizeof local;
    getsockname(static_cast<int>(receiver->m_Handle), reinterpret_cast<sockaddr*>(&local), &length);
    const int32_t port = ntohs(local.sin6_port);
    link.client->m_ReliableUDP = true;
    const int32_t size = static_cast<int32_t>(state.range(0));
    std::vector<uint8_t> payload(static_cast<size_t>(size), 0x5A);
    int64_t messages = 0;
    for (auto _ : state) {
        for (int32_t i = 0; i < 64; ++i)
            Rely_SendData(link.client->m_Id, "127.0.0.1", port, payload.data(), size);
        messages += Loopback::Drain(64);
    }
    state.SetItemsProcessed(messages);
    state.counters["queued"] = static_cast<double>(Rely_PendingCount());
    Rely_Reset();
}

// A raw WebSocket client of the runner sending to the runner's raw WebSocket server: masked
// frames written by the client's connection thread, read and unmasked by the server's pass.
void WebSocketMessages(benchmark::State& state) {
    MarkMainThread();
    MemoryManager_Startup();
    ConsoleRouting_SetOverlaySink([](const char*) {});
    const int32_t serverId = AllocSocketSlot();
    auto* server = new vxServer(true);
    g_SocketTable[serverId].server = server;
    server->Open(eSocketType_ws, 0, 4, false);
    server->SetId(serverId);
    sockaddr_in6 local{};
    socklen_t length = sizeof local;
    getsockname(static_cast<int>(server->m_pListener->m_Handle), reinterpret_cast<sockaddr*>(&local), &length);
    const int32_t clientId = AllocSocketSlot();
    auto* client = new vxSocket(eSocketType_ws, kScriptSocketMessageLimit);
    client->m_Id = clientId;
    client->m_Raw = true;
    client->AllocReadBuffer(kScriptSocketReadBuffer);
    g_SocketTable[clientId].socket = client;
    const std::string url = "ws://127.0.0.1:" + std::to_string(ntohs(local.sin6_port)) + "/";
    if (client->ConnectWrap(url.c_str(), 0, false) != 0) {
        state.SkipWithError("the WebSocket client did not connect");
        Network_FreeAllSockets();
        return;
    }
    Loopback::Drain(1); // the server's connect event
    const int32_t size = static_cast<int32_t>(state.range(0));
    std::vector<uint8_t> payload(static_cast<size_t>(size), 0x5A);
    int64_t messages = 0;
    for (auto _ : state) {
        for (int32_t i = 0; i < 64; ++i)
            client->SendWebSocket(payload.data(), size, false, false);
        messages += Loopback::Drain(64);
    }
    state.SetItemsProcessed(messages);
    state.SetBytesProcessed(messages * size);
    Network_FreeAllSockets();
}

} // namespace

BENCHMARK(TcpMessages)->Arg(64)->Arg(65536)->Unit(benchmark::kMicrosecond);
// The largest UDP datagram holds 65,507 bytes: 65,000 with the 12-byte header stands in for 64 KiB.
BENCHMARK(UdpMessages)->Arg(64)->Arg(65000)->Unit(benchmark::kMicrosecond);
BENCHMARK(ReliableUdpMessages)->Arg(64)->Unit(benchmark::kMicrosecond);
BENCHMARK(WebSocketMessages)->Arg(64)->Arg(65536)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
