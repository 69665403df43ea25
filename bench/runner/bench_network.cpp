// Framed messages per second over loopback through the network pump: a client socket sends,
// the pump reads, unpacks and hands every message to the scripts as a data event (whose buffer
// and map are then released without a dispatch). TCP and UDP, small and large messages.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <vector>

#include "Files/Debug/Debug_Console.h"
#include "Files/IO/LoadSaveFOpen_Async.h"
#include "Files/Networking/Network_Main.h"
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

} // namespace

BENCHMARK(TcpMessages)->Arg(64)->Arg(65536)->Unit(benchmark::kMicrosecond);
// The largest UDP datagram holds 65,507 bytes: 65,000 with the 12-byte header stands in for 64 KiB.
BENCHMARK(UdpMessages)->Arg(64)->Arg(65000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
