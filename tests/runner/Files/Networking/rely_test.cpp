// Reliable UDP on loopback: the packet layout, duplicates, acknowledgements and resends, with the
// time of the resend and acknowledgement passes from a virtual clock and a loss hook in the host
// layer that sees (and may drop) every datagram before it goes out.
#include <algorithm>
#include <cmath>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

#include "Files/Networking/Network_Rely.h"
#include "Files/Support/Support_Crc32.h"
#include "runner/Files/Networking/NetworkRunFixture.h"

using namespace net_test;

namespace {

int64_t g_Now = 0;
int64_t ClockNow(void*) { return g_Now; }
void ClockSleep(void*, int64_t us) { g_Now += us; }

// Every datagram sent, and the payload texts whose next send is lost.
std::vector<std::string> g_Sent;
std::multiset<std::string> g_LoseNext;

bool SeeDatagram(const void* bytes, int32_t size, void*) {
    std::string d(static_cast<const char*>(bytes), static_cast<size_t>(size));
    g_Sent.push_back(d);
    const std::string payload = d.size() > 12 ? d.substr(12) : "";
    auto lost = g_LoseNext.find(payload);
    if (lost == g_LoseNext.end()) return false;
    g_LoseNext.erase(lost);
    return true;
}

uint32_t Le32At(const std::string& d, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<uint8_t>(d[at + static_cast<size_t>(i)]);
    return v;
}

// The check value and the bytes after it; the value is wrong when `damage` is set.
std::string Checked(const std::string& body, bool damage = false) {
    uint32_t crc = Crc32Block(body.data(), static_cast<int32_t>(body.size()));
    return Le32(damage ? crc ^ 1 : crc) + body;
}

// A packet as a peer would write it.
std::string Packet(int type, uint32_t sequence, const std::string& payload, bool damage = false) {
    return Checked(Bytes({type, 0, 0, 0}) + (type == 0 ? "" : Le32(sequence)) + payload, damage);
}

std::vector<uint32_t> AcknowledgedIn(const std::string& packet) {
    std::vector<uint32_t> list;
    for (size_t at = 12; at + 4 <= packet.size(); at += 4)
        list.push_back(Le32At(packet, at));
    return list;
}

} // namespace

class RelyTest : public NetworkRunTest {
  protected:
    VirtualClock clock{ClockNow, ClockSleep, nullptr};

    void SetUp() override {
        NetworkRunTest::SetUp();
        g_Now = 1000000;
        Timing_SetVirtualClock(&clock);
        Rely_Reset();
        g_Sent.clear();
        g_LoseNext.clear();
        host::net::SetDatagramLossHook(SeeDatagram, nullptr);
    }
    void TearDown() override {
        host::net::SetDatagramLossHook(nullptr, nullptr);
        NetworkRunTest::TearDown();
        Rely_Reset();
        Timing_SetVirtualClock(nullptr);
        // The full-ring case holds hundreds of event buffers at once; the tables the buffer
        // table outgrew are kept until this.
        FreeAllBuffers();
    }

    // A bound UDP socket with reliable delivery on; its id and port.
    int32_t ReliableSocket(int32_t* port) {
        const int32_t id = static_cast<int32_t>(Call("network_create_socket_ext", {Num(1), Num(0)}));
        EXPECT_GE(id, 0);
        Call("network_set_config", {Num(2), Num(id)});
        *port = LocalPort(g_SocketTable[id].socket->m_Handle);
        return id;
    }
    double SendUdp(int32_t id, int32_t port, const std::string& bytes) {
        return Call("network_send_udp", {Num(id), Text("127.0.0.1"), Num(port), BufferRef(Buffer(bytes)),
                                         Num(static_cast<double>(bytes.size()))});
    }
    // One pump after the clock moved on by `seconds`.
    static void After(double seconds) {
        g_Now += std::llround(seconds * 1000000);
        Pump();
    }
    static std::vector<std::string> DataEvents() {
        std::vector<std::string> texts;
        for (const NetEvent& e : g_Events)
            if (e.keys.at("type") == "3") texts.push_back(e.bytes);
        return texts;
    }
};

TEST_F(RelyTest, DataPacketLayoutAndSharedCounter) {
    int32_t port = 0;
    const int32_t a = ReliableSocket(&port);
    Peer peer(SOCK_DGRAM);
    const int32_t peerPort = peer.Bind();
    EXPECT_EQ(SendUdp(a, peerPort, std::string(100, 'x')), 100);
    const std::string first = peer.Receive(112);
    ASSERT_EQ(first.size(), 112u);
    EXPECT_EQ(Le32At(first, 0), Crc32Block(first.data() + 4, 108));
    EXPECT_EQ(first.substr(4, 4), Bytes({1, 0, 0, 0}));
    EXPECT_EQ(Le32At(first, 8), 1u);
    EXPECT_EQ(first.substr(12), std::string(100, 'x'));
    EXPECT_EQ(Rely_PendingCount(), 1u);

    // The peer's data is acknowledged a second later with the next number of the same counter.
    ASSERT_TRUE(peer.SendTo(port, Packet(1, 40, "hello")));
    ASSERT_TRUE(PumpUntil([] { return EventCount(1); }));
    EXPECT_EQ(g_Events[0].bytes, "hello");
    After(0.9);
    EXPECT_EQ(g_Sent.size(), 1u);
    After(0.2);
    ASSERT_EQ(g_Sent.size(), 2u);
    EXPECT_EQ(g_Sent[1][4], 2);
    EXPECT_EQ(Le32At(g_Sent[1], 8), 2u);
    EXPECT_EQ(AcknowledgedIn(g_Sent[1]), (std::vector<uint32_t>{40}));

    // The counter skips 0 when it wraps.
    Rely_SetSequence(0xFFFFFFFFu);
    SendUdp(a, peerPort, "w");
    SendUdp(a, peerPort, "v");
    ASSERT_EQ(g_Sent.size(), 4u);
    EXPECT_EQ(Le32At(g_Sent[2], 8), 0xFFFFFFFFu);
    EXPECT_EQ(Le32At(g_Sent[3], 8), 1u);
}

TEST_F(RelyTest, IncomingPacketsTable) {
    int32_t port = 0;
    ReliableSocket(&port);
    Peer peer(SOCK_DGRAM);
    const int32_t peerPort = peer.Bind();
    const std::string from = "127.0.0.1:" + std::to_string(peerPort);
    struct Case {
        std::string datagram;
        const char* delivered; // null: nothing for the script
        std::string logged;
    } cases[] = {
        {Packet(1, 7, "seven"), "seven", ""},
        {Packet(1, 7, "seven"), nullptr, "Already received packet 7 from " + from},
        {Packet(0, 0, "plain"), "plain", ""},
        {Packet(0, 0, "plain"), "plain", ""}, // unsequenced: no duplicate test
        {Packet(1, 8, "bad", true), nullptr, "RELY: crc on incoming packet from " + from + " does not match, discarding!"},
        {Packet(3, 9, "three"), nullptr, "RELY: malformed packet from " + from + " (unknown type).  discarding!"},
        // Shorter than their headers, even with a right check value: dropped like damaged
        // ones, nothing read past the end.
        {Checked(Bytes({1, 0, 0, 0, 10, 0, 0})), nullptr, "RELY: crc on incoming packet from " + from},
        {Checked(Bytes({0, 0, 0})), nullptr, "RELY: crc on incoming packet from " + from},
        {Bytes({1, 2, 3}), nullptr, "RELY: crc on incoming packet from " + from},
    };
    for (const Case& c : cases) {
        g_Log.clear();
        g_Events.clear();
        ASSERT_TRUE(peer.SendTo(port, c.datagram));
        // A marker datagram behind it shows that the pump has read the case's one.
        ASSERT_TRUE(peer.SendTo(port, Packet(0, 0, "marker")));
        ASSERT_TRUE(PumpUntil([] { return !g_Events.empty() && g_Events.back().bytes == "marker"; }));
        const std::vector<std::string> data = DataEvents();
        if (c.delivered) {
            ASSERT_EQ(data.size(), 2u) << c.logged;
            EXPECT_EQ(data[0], c.delivered);
        } else {
            EXPECT_EQ(data.size(), 1u) << c.logged;
        }
        if (!c.logged.empty()) {
            EXPECT_TRUE(Logged(c.logged)) << c.logged << "\n" << g_Log;
        }
    }
}

TEST_F(RelyTest, FullRingIsAcknowledgedAtOnce) {
    int32_t port = 0;
    ReliableSocket(&port);
    Peer peer(SOCK_DGRAM);
    peer.Bind();
    for (uint32_t s = 1; s <= 254; ++s)
        ASSERT_TRUE(peer.SendTo(port, Packet(1, 1000 + s, "m")));
    ASSERT_TRUE(PumpUntil([] { return EventCount(254); }));
    // No time has passed: the acknowledgement went out because the ring filled.
    ASSERT_EQ(g_Sent.size(), 1u);
    std::vector<uint32_t> expected;
    for (uint32_t s = 1; s <= 254; ++s)
        expected.push_back(1000 + s);
    EXPECT_EQ(AcknowledgedIn(g_Sent[0]), expected);
    EXPECT_EQ(g_Sent[0].size(), 12u + 254 * 4);
    // Nothing is left to acknowledge at the next pass.
    After(1.5);
    EXPECT_EQ(g_Sent.size(), 1u);
}

TEST_F(RelyTest, AcknowledgementsFreeOnlyTheirPackets) {
    int32_t port = 0;
    const int32_t a = ReliableSocket(&port);
    Peer peer(SOCK_DGRAM);
    const int32_t peerPort = peer.Bind();
    SendUdp(a, peerPort, "data");
    ASSERT_EQ(Rely_PendingCount(), 1u);
    const uint32_t sequence = Le32At(g_Sent[0], 8);
    ASSERT_TRUE(peer.SendTo(port, Packet(2, 500, Le32(sequence + 77))));
    ASSERT_TRUE(peer.SendTo(port, Packet(0, 0, "marker")));
    ASSERT_TRUE(PumpUntil([] { return EventCount(1); }));
    EXPECT_EQ(Rely_PendingCount(), 1u);
    ASSERT_TRUE(peer.SendTo(port, Packet(2, 501, Le32(sequence))));
    ASSERT_TRUE(peer.SendTo(port, Packet(0, 0, "marker")));
    ASSERT_TRUE(PumpUntil([] { return EventCount(2); }));
    EXPECT_EQ(Rely_PendingCount(), 0u);
    // The acknowledgements were sequenced themselves: both are acknowledged in turn, and that
    // acknowledgement waits for its own.
    After(1.1);
    ASSERT_EQ(g_Sent.size(), 2u);
    EXPECT_EQ(AcknowledgedIn(g_Sent[1]), (std::vector<uint32_t>{500, 501}));
    EXPECT_EQ(Rely_PendingCount(), 1u);
}

TEST_F(RelyTest, UnacknowledgedPacketsAreResentEveryThreeSeconds) {
    int32_t port = 0;
    const int32_t a = ReliableSocket(&port);
    Peer peer(SOCK_DGRAM);
    const int32_t peerPort = peer.Bind();
    SendUdp(a, peerPort, "one");
    After(1.0);
    SendUdp(a, peerPort, "two");
    ASSERT_EQ(g_Sent.size(), 2u);
    After(1.9); // "one" is 2.9 s old
    EXPECT_EQ(g_Sent.size(), 2u);
    After(0.2); // 3.1 s: "one" again, and only one packet per pass
    ASSERT_EQ(g_Sent.size(), 3u);
    EXPECT_EQ(g_Sent[2], g_Sent[0]);
    Pump();
    EXPECT_EQ(g_Sent.size(), 3u);
    After(1.0); // "two" is 3.1 s old
    ASSERT_EQ(g_Sent.size(), 4u);
    EXPECT_EQ(g_Sent[3], g_Sent[1]);
    After(2.0); // "one" 3.0 s after its resend: not more than 3 s yet
    EXPECT_EQ(g_Sent.size(), 4u);
    After(0.1);
    EXPECT_EQ(g_Sent.size(), 5u);

    // Freeing the socket frees what it queued.
    Call("network_destroy", {Num(a)});
    EXPECT_EQ(Rely_PendingCount(), 0u);
    After(10);
    EXPECT_EQ(g_Sent.size(), 5u);
}

TEST_F(RelyTest, EveryMessageArrivesOnceDespiteLosses) {
    int32_t portA = 0, portB = 0;
    const int32_t a = ReliableSocket(&portA);
    ReliableSocket(&portB);
    const std::vector<std::string> messages{"m1", "m2", "m3", "m4", "m5"};
    // The first sends of two messages are lost, and so is B's first acknowledgement (its
    // payload is the list of A's numbers 1 to 3 that got through: 2, 4, 5).
    g_LoseNext = {"m1", "m3", Le32(2) + Le32(4) + Le32(5)};
    for (const std::string& m : messages)
        EXPECT_EQ(SendUdp(a, portB, m), 2);
    ASSERT_TRUE(PumpUntil([] { return DataEvents().size() == 3; }));
    // Acknowledgements are acknowledged in turn, so the queue never quite empties while both
    // sockets live: run 15 s of passes, time enough for every resend.
    for (int pass = 0; pass < 30; ++pass) {
        After(0.5);
        // Whatever went out in this pass arrives before the next.
        for (int spin = 0; spin < 20; ++spin)
            Pump();
    }
    std::vector<std::string> got = DataEvents();
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, messages);
    EXPECT_TRUE(Logged("Already received packet")) << g_Log;
}

TEST_F(RelyTest, ReceiverRecordsPerSocketAreCapped) {
    for (int32_t port = 1; port <= kRelyReceiversPerSocket + 10; ++port)
        Rely_RecordReceived(3, "10.0.0.1", port, 5);
    Rely_RecordReceived(4, "10.0.0.1", 1, 5);
    EXPECT_EQ(Rely_ReceiverCount(), static_cast<size_t>(kRelyReceiversPerSocket) + 1);
    // The oldest records of socket 3 went: port 1 is new again, the newest is still known.
    EXPECT_TRUE(Rely_RecordReceived(3, "10.0.0.1", 1, 5));
    EXPECT_FALSE(Rely_RecordReceived(3, "10.0.0.1", kRelyReceiversPerSocket + 10, 5));
    Rely_ForgetSocket(3);
    EXPECT_EQ(Rely_ReceiverCount(), 1u);
}

TEST_F(RelyTest, BetweenTwoProcesses) {
    int32_t port = 0;
    const int32_t receiver = ReliableSocket(&port);
    host::net::SetDatagramLossHook(nullptr, nullptr);
    fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A process of its own with its own counter and queue: send, then keep stepping until
        // the parent's acknowledgement has emptied the queue (exit 0), or give up after 10 s.
        // The inherited receiver shares its descriptor with the parent: closed here, so that only
        // the parent reads what arrives for it.
        FreeSocket(receiver);
        Rely_Reset();
        int32_t childPort = 0;
        const int32_t sender = ReliableSocket(&childPort);
        SendUdp(sender, port, "from the other process");
        const bool acknowledged = PumpUntil([] { return Rely_PendingCount() == 0; });
        _exit(acknowledged ? 0 : 1);
    }
    ASSERT_TRUE(PumpUntil([] { return DataEvents().size() == 1; }));
    EXPECT_EQ(DataEvents()[0], "from the other process");
    // The acknowledgement goes out a second later (of this process's clock).
    After(1.1);
    int status = -1;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
