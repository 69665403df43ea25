#pragma once
// The live wallpaper: the link to the wallpaper host program (one TCP connection carrying
// length-prefixed JSON messages both ways, with a ping every 10 s) and the script side of the
// wallpaper's configuration and subscriptions (wallpaper_set_config, wallpaper_set_subscriptions,
// wallpaper_config, wallpaper_subscription_data, events other 79 and 81).
#include <cstdint>
#include <string>

class vxSocket;
class VXObjectBase;
struct RValue;

constexpr uint32_t kWallpaperHostPort = 38183;
// A length word above this is no message of the host's: the connection is dropped.
constexpr uint32_t kWallpaperMessageLimit = 16 * 1024 * 1024;

class NetworkManager {
  public:
    // Creates the link once (in wallpaper mode, at start-up) and connects.
    static void Start(uint32_t port = kWallpaperHostPort);
    ~NetworkManager();
    void Connect();
    // Once per step: the ping (and the reconnect) every pingInterval, then the host's messages.
    void Process();
    // One message; -1 when not connected, else the write's result.
    int32_t Send(const char* text, int32_t count);
    void HandleMessage(const char* text);

    vxSocket* socket = nullptr;
    uint32_t bufferSize = 65536;
    int64_t lastPing = 0;
    std::string host = "localhost";
    uint32_t port = kWallpaperHostPort;
    int64_t pingInterval = 10000000;
    // Received bytes of a message not yet complete; kept for the next step.
    std::string pending;

  private:
    void DropSocket();
};

// The link, or null when the runner does not run as a wallpaper.
NetworkManager* NetworkManager_Get();
// Closes and frees the link (shutdown).
void NetworkManager_Free();

void Wallpaper_RegisterFunctions();
void Wallpaper_RegisterVariables();
bool Wallpaper_LoadConfigDefinition(VXObjectBase* target, RValue* entries);
void Wallpaper_ApplyConfigUpdate(RValue* value);
void Wallpaper_ApplySubscriptionData(RValue* value);
void Wallpaper_ResetConfig();
void Wallpaper_ApplyConfigText(const char* text);
void Wallpaper_SendConfig();
void Wallpaper_SendConfigDefinition();
void Wallpaper_SendSubscriptions();
// Forgets the configuration and subscriptions (a new game, and tests).
void Wallpaper_ClearState();
