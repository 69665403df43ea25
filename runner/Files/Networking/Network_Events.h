#pragma once
// The networking events: each is asynchronous event 68 with its own ds_map as async_load, raised
// at the next asynchronous dispatch. Data events name a buffer that is destroyed after the event.
#include <cstdint>

constexpr int32_t kEventNetworking = 68;

enum eNetworkEvent : int32_t {
    netevent_connect = 1,
    netevent_disconnect = 2,
    netevent_data = 3,
    netevent_connect_result = 4,
};

// Message types of WebSocket messages; 0 for every other message (no "message_type" key).
constexpr int32_t kMessageTypeNone = 0;
constexpr int32_t kMessageTypeBinary = 1;
constexpr int32_t kMessageTypeText = 2;

void Network_PostConnectEvent(int32_t serverId, int32_t socketId, int32_t port, int32_t clientPort,
                              const char* address, bool connected);
void Network_PostDataEvent(int32_t socketId, int32_t bufferId, int32_t size, int32_t messageType);
void Network_PostConnectResultEvent(int32_t socketId, bool succeeded);
