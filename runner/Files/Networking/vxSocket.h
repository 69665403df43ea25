#pragma once
// One socket of any kind: a script socket, a client that a server accepted, or the live-wallpaper
// bridge. It holds the connection and handshake progress, the read and send buffers, and turns
// received bytes into messages that go to the scripts (data events) or to the owning server.
// The handle operations live in Winsock/vxSocketM.cpp (on host::net), the framing and handshake
// in vxSocket_Framing.cpp. Sockets of the socket table are used with "SocketMutex" held.
#include <cstdint>
#include <set>

class vxServer;
struct WebSocketURL;
class WebSocketClient;
struct sockaddr;

enum eSocketType : int32_t {
    eSocketType_tcp = 0,
    eSocketType_udp = 1,
    eSocketType_bluetooth = 2,
    eSocketType_ws = 6,
    eSocketType_wss = 7,
};
// Stream kinds 0, 3, 6, 7; datagram kinds 1, 4, 5.
bool Socket_IsStreamKind(int32_t kind);
bool Socket_IsDatagramKind(int32_t kind);

enum eClientState : int32_t {
    eClientState_None = 0,
    eClientState_Login = 1,
    eClientState_Connected = 2,
    eClientState_Closed = 3,
    eClientState_WSHandshake = 4,
};

enum eHandshakeState : int32_t {
    eHandshake_Start = 0,
    eHandshake_AwaitGreeting = 1,
    eHandshake_AwaitAnswer = 2,
};

// The wire constants of the framed protocol, shared by client and server: the 12-byte message
// header, the greeting and refusal texts, and the words of the hello and the answer (ours; they
// only show that the peer speaks this protocol).
constexpr uint32_t kFrameMagic = 0xDEADC0DE;
constexpr uint32_t kFrameHeaderSize = 12;
constexpr uint32_t kDebuggerMagic = 0xBE11C0DE;
constexpr uint32_t kDebuggerHeaderSize = 44;
constexpr char kGreeting[18] = "KW:Atelie-Connect"; // 17 characters and the zero byte
constexpr int32_t kGreetingSize = 18;
constexpr char kRefusal[] = "KW:BYE";               // sent without the zero byte
constexpr int32_t kRefusalSize = 6;
constexpr uint32_t kHelloWord1 = 0x6E6C694B;  // "Kiln"
constexpr uint32_t kHelloWord2 = 0x6B726F77;  // "work"
constexpr uint32_t kAnswerWord1 = 0x6C656548; // "Heel"
constexpr uint32_t kAnswerWord2 = 0x206B6F6F; // "ook "
constexpr int32_t kHelloSize = 16;
constexpr int32_t kAnswerSize = 12;

// The message size limits of the socket's makers.
constexpr int32_t kScriptSocketMessageLimit = 67108864;
constexpr int32_t kScriptSocketReadBuffer = 65536;
constexpr int32_t kServerMessageLimit = 4194304;
constexpr int32_t kServerClientReadBuffer = 4096;

// A growable byte block (the unfinished tail of a message).
struct vxSocketBuffer {
    uint8_t* m_pData = nullptr;
    int32_t m_Length = 0;
    int32_t m_Size = 0;
    vxSocketBuffer() = default;
    ~vxSocketBuffer();
    vxSocketBuffer(const vxSocketBuffer&) = delete;
    vxSocketBuffer& operator=(const vxSocketBuffer&) = delete;
    // Copies n bytes to the start (unless they are already there), growing to exactly n when
    // smaller; n <= 0 only sets the length.
    void Set(const uint8_t* bytes, int32_t n);
    // Appends n bytes, growing to fit.
    void Append(const uint8_t* bytes, int32_t n);
    void Free();
};

// Process-wide connect settings (network_set_config).
extern bool g_network_async_connect;
extern int32_t g_network_connect_timeout; // milliseconds
// The result of the last connect or resolution; reset by every new socket.
extern int32_t g_LastSocketError;

class vxSocket {
  public:
    vxSocket(int32_t kind, int32_t messageLimit);
    vxSocket(int64_t handle, int32_t kind, int32_t messageLimit, bool makeReadBuffer);
    ~vxSocket();
    vxSocket(const vxSocket&) = delete;
    vxSocket& operator=(const vxSocket&) = delete;

    void AllocReadBuffer(int32_t size);

    // Connection (vxSocket.cpp).
    int32_t ConnectWrap(const char* host, int32_t port, bool handshake);
    void ProcessConnect();
    bool ProcessRead(vxServer* server);
    void ProcessUDP();
    int32_t ReadExact(uint8_t* buffer, int32_t n);
    void FetchPeerName();
    void DeliverData(int32_t length, const uint8_t* bytes, int32_t messageType);
    int32_t SendPacket(const void* payload, int32_t n);
    int32_t SendPacketTo(const char* host, int32_t port, const void* payload, int32_t n, bool framed);
    int32_t SendWebSocket(const void* payload, int32_t n, bool framed, bool text);
    void SetMulticast(bool on);
    void StartWebSocketClient();
    void DeleteWebSocketClient();

    // Framing and handshake (vxSocket_Framing.cpp).
    bool UnpackKWS(const uint8_t** begin, const uint8_t** end, const uint8_t** message, int32_t* length);
    bool UnpackWebSocket(uint8_t** begin, uint8_t** end, uint8_t** payload, int32_t* length, bool* text);
    int32_t ProcessKWSHandshake();

    // Handle operations (Winsock/vxSocketM.cpp).
    int32_t Create();
    void Close();
    int32_t Bind(const sockaddr* address, int32_t length);
    int32_t Listen(int32_t backlog);
    int64_t Accept();
    int32_t Connect(const char* host, int32_t port);
    int32_t PollConnect();
    int32_t BytesAvailable();
    int32_t Read(void* buffer, int32_t n);
    int32_t ReadFrom(void* buffer, int32_t n, const char** addressText, int32_t* port);
    int32_t Write(const void* bytes, int32_t n);
    int32_t SendTo(const char* host, int32_t port, const void* bytes, int32_t n);
    int32_t SetTimeouts(int32_t receiveMs, int32_t sendMs);
    int32_t SetLinger();
    int32_t SendBroadcast(int32_t port, const void* bytes, int32_t n);
    void UpdateMulticastGroups(const std::set<uint32_t>& wanted);

    int64_t m_Handle = -1;
    int32_t m_Kind;
    int32_t m_PeerAddressLength = 0;
    alignas(8) uint8_t m_PeerAddress[128] = {};
    int32_t m_ClientState = eClientState_None;
    bool m_Debugger = false;
    bool m_ConnectPending = false;
    bool m_WebSocketConnectPending = false;
    bool m_HandshakeWanted = false;
    bool m_HandshakeRunning = false;
    bool m_ReliableUDP = false;
    bool m_Raw = false;
    bool m_Multicast = false;
    bool m_BroadcastEnabled = false;
    int32_t m_HandshakeState = eHandshake_Start;
    int64_t m_HandshakeStepStart = 0;
    int64_t m_ConnectStart = 0;
    uint8_t* m_pReadBuffer = nullptr;
    int32_t m_ReadBufferSize = 0;
    uint8_t* m_pSendBuffer = nullptr;
    int32_t m_SendBufferSize = 0;
    vxSocketBuffer m_Pending;
    int32_t m_DiscardCount = 0;
    vxSocketBuffer m_WSPending;
    int64_t m_WSDiscardCount = 0; // 64-bit: a frame's length may exceed what 32 bits hold
    int32_t m_Id = 0;
    char m_PeerAddressText[64] = {};
    int32_t m_Port = 0;
    int32_t m_PeerPort = 0;
    int32_t m_ReceiveTimeout = 120;
    int32_t m_SendTimeout = 120;
    char* m_pWebSocketProtocol = nullptr;
    int32_t m_MessageLimit;
    WebSocketURL* m_pWebSocketURL = nullptr;
    WebSocketClient* m_pWebSocketClient = nullptr;
    vxServer* m_pOwner = nullptr;
    uint8_t* m_pAssembly = nullptr;
    int32_t m_AssemblySize = 0;
    int32_t m_AssemblyLength = 0;
    bool m_LastFrameText = false;
    std::set<uint32_t> m_JoinedInterfaces;
    // Set while a message handler frees this client: the reading loop stops touching it.
    bool* m_pFreedFlag = nullptr;
    // A WebSocket peer broke the protocol beyond recovery (a control frame that is fragmented
    // or longer than 125 bytes, a frame longer than 2^31 - 1 bytes): the read reports the
    // client gone and its server drops it.
    bool m_DropRequested = false;
    // The fragments of an over-limit WebSocket message are being skipped up to its last one.
    bool m_AssemblyDiscarding = false;

  private:
    bool GrowSendBuffer(int32_t size);
};

// Hex dump of bytes on the error console (-networkdebug).
void Socket_HexDump(const uint8_t* bytes, int32_t n);
