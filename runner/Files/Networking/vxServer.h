#pragma once
// A listening socket with its clients. A stream server (TCP or WebSocket) admits clients up to
// its limit, greets them and checks their hello unless it is raw, answers the HTTP upgrade of
// WebSocket clients, reads every client and notices disconnects; a datagram server reads the
// datagrams that reach its one socket. Runs on the main thread with "SocketMutex" held.
#include <cstdint>

class vxSocket;
class vxSocketSet;

class vxServer {
  public:
    static constexpr int32_t kMaxClients = 1014;

    explicit vxServer(bool raw);
    ~vxServer();
    vxServer(const vxServer&) = delete;
    vxServer& operator=(const vxServer&) = delete;

    // address: the one address to listen on (text, IPv4 or IPv6); null for every address.
    int32_t Open(int32_t kind, int32_t port, int32_t clientLimit, bool debugger, const char* address = nullptr);
    void SetId(int32_t id);
    void Process();
    void ProcessStream();
    void HandleMessage(vxSocket* client, const uint8_t* bytes, int32_t n, int32_t messageType);
    void WebSocketHandshake(vxSocket* client, const uint8_t* request, int32_t n);
    bool RemoveClient(vxSocket* client);

    vxSocket* m_pListener = nullptr;
    vxSocketSet* m_pSet = nullptr;
    uint8_t* m_pReadBuffer = nullptr;
    int32_t m_ReadBufferSize = 0;
    int32_t m_Id = 0;
    bool m_Raw;
    int32_t m_Kind = 0;
    int32_t m_ClientLimit = kMaxClients;
    int32_t m_ClientCount = 0;

  private:
    void DropClient(vxSocket* client);
};
