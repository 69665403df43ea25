#include "wallpaper/wallpaper_functions.h"

#include <cstring>
#include <memory>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/GC_Main.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_String.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Function/Function_Json.h"
#include "Files/Function/Function_Math_Internal.h"
#include "Files/Networking/Winsock/vxSocketM.h"
#include "Files/Networking/vxSocket.h"
#include "Files/Object/Object_Main.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Files/Support/Support_Timing.h"
#include "Win32/Win32_Window.h"

namespace {

constexpr int32_t kEventOther = 7;
constexpr int32_t kEventWallpaperConfig = 79;
constexpr int32_t kEventWallpaperSubscriptions = 81;
constexpr char kPing[] = "{\"type\": \"ping\"}";
constexpr char kUpdateNotObject[] = "Error in LiveWallpaper config update. Expected object as argument.";

std::unique_ptr<NetworkManager> g_NetworkManager;

// ---- the configuration state ---------------------------------------------------------------

struct WallpaperState {
    bool hasDefinition = false;
    std::string definitionText;
    bool hasInitialConfig = false;
    std::string initialConfig;
    VXObjectBase* configHolder = nullptr; // kept alive while held here
    bool hasSubscriptions = false;
    std::string subscriptionsText;
    VXObjectBase* subscriptionHolder = nullptr;
};
WallpaperState g_State;

bool IsStruct(const RValue* v) {
    return v && RValue_Kind(v) == VALUE_OBJECT && v->obj && v->obj->m_objectKind == OBJECT_KIND_STRUCT;
}

// A member that is there and set; null otherwise.
RValue* Member(VXObjectBase* object, const char* name) {
    RValue* v = VXObjectBase_FindNamedMember(object, name);
    return v && RValue_Kind(v) != VALUE_UNSET ? v : nullptr;
}

VXObjectBase* NewStruct(RValue* out) {
    RValue_NewStruct(out);
    InitStructObject(out);
    return out->obj;
}

std::string JsonText(const RValue* value) {
    ScopedValue text;
    json_stringify(&text.v, value, false);
    return RValue_StringOrEmpty(&text.v);
}

// {"type": type, "value": value} as a new struct in out.
VXObjectBase* NewTypedHolder(RValue* out, const char* type, const RValue* value) {
    VXObjectBase* holder = NewStruct(out);
    holder->AddNamedString("type", type, MEMBER_ATTRIBUTES_DATA);
    holder->AddNamedValue("value", value, MEMBER_ATTRIBUTES_DATA);
    return holder;
}

void KeepHolder(VXObjectBase** slot, VXObjectBase* holder) {
    if (*slot) GC_RemoveFromKeepAlive(*slot);
    *slot = holder;
    if (holder) GC_AddToKeepAlive(holder);
}

void SendText(const std::string& text) {
    if (NetworkManager* link = NetworkManager_Get()) link->Send(text.data(), static_cast<int32_t>(text.size()));
}

// Makes value the holder's "value" (a new reference to the same struct) and announces it. A
// value from the host that is no struct is logged and dropped: a peer's bytes must not end the
// game with a script error.
void ApplyHolderValue(VXObjectBase* holder, RValue* value, int32_t event, bool fromHost) {
    if (!holder) return;
    if (!IsStruct(value)) {
        if (fromHost) {
            g_DebugConsole.Output("%s\n", kUpdateNotObject);
            return;
        }
        RaiseRuntimeError("%s", kUpdateNotObject);
        return;
    }
    if (!IsStruct(Member(holder, "value"))) return;
    holder->AddNamedValue("value", value, MEMBER_ATTRIBUTES_DATA);
    PerformEventAllInstances(kEventOther, event);
}

// ---- built-ins and variables -----------------------------------------------------------------

KW_BUILTIN(F_wallpaper_set_config) {
    (void)self, (void)other, (void)argc;
    RValue_AssignUndefined(&result);
    RValue* definition = &args[0];
    if (RValue_Kind(definition) != VALUE_ARRAY) {
        RaiseRuntimeError("Error in LiveWallpaper config definition. Expected array.");
        return;
    }
    ScopedValue config;
    VXObjectBase* target = NewStruct(&config.v);
    if (!Wallpaper_LoadConfigDefinition(target, definition)) {
        RaiseRuntimeError("Error parsing LiveWallpaper initial config.");
        return;
    }
    ScopedValue definitionHolder;
    NewTypedHolder(&definitionHolder.v, "config_definition", definition);
    g_State.definitionText = JsonText(&definitionHolder.v);
    g_State.hasDefinition = true;
    ScopedValue configHolder;
    KeepHolder(&g_State.configHolder, NewTypedHolder(&configHolder.v, "config", &config.v));
    g_State.initialConfig = JsonText(&config.v);
    g_State.hasInitialConfig = true;
    PerformEventAllInstances(kEventOther, kEventWallpaperConfig);
    if (g_Wallpaper) {
        Wallpaper_SendConfigDefinition();
        Wallpaper_SendConfig();
    }
}

KW_BUILTIN(F_wallpaper_set_subscriptions) {
    (void)self, (void)other, (void)argc;
    RValue_AssignUndefined(&result);
    if (!g_Wallpaper || RValue_Kind(&args[0]) != VALUE_ARRAY) return;
    RValueArray* names = args[0].arr;
    const int32_t count = names ? RValueArray_GetLength(names) : 0;
    ScopedValue copy;
    RValueArray* record = RValue_MakeNewArray(&copy.v);
    if (!record) return;
    record->ownerToken = CowOwnerToken;
    GC_WriteBarrier(GC_CurrentContainer(), record->owner);
    bool mouse = false;
    for (int32_t i = 0; i < count; ++i) {
        RValue* name = RValueArray_GetItem(names, i);
        if (RValue_Kind(name) != VALUE_STRING) {
            RaiseRuntimeError("Error in LiveWallpaper subscriptions definition. Array members should be strings.");
            return;
        }
        RValueArray_GrowForIndex(&copy.v, name, nullptr, i);
        if (std::strcmp(RValue_StringOrEmpty(name), "desktop_mouse") == 0) {
            mouse = true;
            Window_HookMouse(true);
        }
    }
    if (!mouse) Window_HookMouse(false);
    ScopedValue inner;
    VXObjectBase* subscriber = NewStruct(&inner.v);
    subscriber->AddNamedString("subscriber", "win_runner", MEMBER_ATTRIBUTES_DATA);
    subscriber->AddNamedValue("subscriptions", &copy.v, MEMBER_ATTRIBUTES_DATA);
    ScopedValue outer;
    NewTypedHolder(&outer.v, "subscriptions", &inner.v);
    g_State.subscriptionsText = JsonText(&outer.v);
    g_State.hasSubscriptions = true;
    ScopedValue empty, holder;
    NewStruct(&empty.v);
    KeepHolder(&g_State.subscriptionHolder, NewTypedHolder(&holder.v, "subscription_data", &empty.v));
    Wallpaper_SendSubscriptions();
}

bool HolderValue(VXObjectBase* holder, RValue* out) {
    if (!holder) return false;
    RValue* value = Member(holder, "value");
    if (!value) return false;
    RValue_Copy(out, value);
    return true;
}

bool Get_wallpaper_config(CInstance*, int32_t, RValue* out) { return HolderValue(g_State.configHolder, out); }
bool Get_wallpaper_subscription_data(CInstance*, int32_t, RValue* out) {
    return HolderValue(g_State.subscriptionHolder, out);
}

} // namespace

// ---- the configuration -----------------------------------------------------------------------

bool Wallpaper_LoadConfigDefinition(VXObjectBase* target, RValue* entries) {
    RValueArray* list = entries->arr;
    const int32_t count = list ? RValueArray_GetLength(list) : 0;
    for (int32_t i = 0; i < count; ++i) {
        RValue* entry = RValueArray_GetItem(list, i);
        if (!IsStruct(entry)) {
            RaiseRuntimeError("Error in LiveWallpaper config definition. Array members should be objects.");
            return false;
        }
        VXObjectBase* object = entry->obj;
        if (!object->m_members || object->m_members->used == 0) continue;
        RValue* type = Member(object, "type");
        RValue* name = Member(object, "name");
        if (name && RValue_Kind(name) != VALUE_STRING) name = nullptr;
        RValue* value = Member(object, "value");
        RValue* children = Member(object, "children");
        const bool section =
            type && RValue_Kind(type) == VALUE_STRING && std::strcmp(RValue_StringOrEmpty(type), "section") == 0;
        if (section && children) {
            if (RValue_Kind(children) != VALUE_ARRAY) {
                RaiseRuntimeError("Error in LiveWallpaper config definition. Expected array in children property in section.");
                return false;
            }
            ScopedValue nested;
            if (!Wallpaper_LoadConfigDefinition(NewStruct(&nested.v), children)) return false;
            // A section without a name has nowhere to go: its settings are left out.
            if (name) target->AddNamedValue(RValue_StringOrEmpty(name), &nested.v, MEMBER_ATTRIBUTES_DATA);
        } else if (name && value) {
            ScopedValue stored;
            switch (RValue_Kind(value)) {
            case VALUE_REAL:
            case VALUE_BOOL:
                RValue_AssignReal(&stored.v, value->real);
                break;
            case VALUE_STRING:
                RValue_SetString(&stored.v, RValue_StringOrEmpty(value));
                break;
            case VALUE_INT32:
            case VALUE_INT64:
                RValue_Copy(&stored.v, value);
                break;
            default:
                RaiseRuntimeError("Error in LiveWallpaper config definition. Unsupported value of property '%s' of kind '%i'.",
                                  RValue_StringOrEmpty(name), static_cast<int>(RValue_Kind(value)));
                return false;
            }
            target->AddNamedValue(RValue_StringOrEmpty(name), &stored.v, MEMBER_ATTRIBUTES_DATA);
        }
    }
    return true;
}

void Wallpaper_ApplyConfigUpdate(RValue* value) {
    ApplyHolderValue(g_State.configHolder, value, kEventWallpaperConfig, false);
}

void Wallpaper_ApplySubscriptionData(RValue* value) {
    ApplyHolderValue(g_State.subscriptionHolder, value, kEventWallpaperSubscriptions, false);
}

void Wallpaper_ApplyConfigText(const char* text) {
    ScopedValue parsed;
    if (!JsonParseText(&parsed.v, text)) {
        RaiseRuntimeError("JSON parse error of LiveWallpaper config update.");
        return;
    }
    Wallpaper_ApplyConfigUpdate(&parsed.v);
}

void Wallpaper_ResetConfig() {
    Wallpaper_ApplyConfigText(g_State.hasInitialConfig ? g_State.initialConfig.c_str() : nullptr);
    Wallpaper_SendConfig();
}

void Wallpaper_SendConfig() {
    if (!g_Wallpaper || !g_State.configHolder) return;
    RValue holder;
    holder.flags = 0;
    RValue_InitObject(&holder, g_State.configHolder);
    SendText(JsonText(&holder));
}

void Wallpaper_SendConfigDefinition() {
    if (g_Wallpaper && g_State.hasDefinition) SendText(g_State.definitionText);
}

void Wallpaper_SendSubscriptions() {
    if (g_Wallpaper && g_State.hasSubscriptions) SendText(g_State.subscriptionsText);
}

void Wallpaper_ClearState() {
    KeepHolder(&g_State.configHolder, nullptr);
    KeepHolder(&g_State.subscriptionHolder, nullptr);
    g_State = WallpaperState{};
}

void Wallpaper_RegisterFunctions() {
    int32_t id = -1;
    if (Function_Find("wallpaper_set_config", &id)) return;
    Function_Add("wallpaper_set_config", F_wallpaper_set_config, 1, false);
    Function_Add("wallpaper_set_subscriptions", F_wallpaper_set_subscriptions, 1, false);
}

void Wallpaper_RegisterVariables() {
    BuiltinVariable_Add("wallpaper_config", Get_wallpaper_config, nullptr);
    BuiltinVariable_Add("wallpaper_subscription_data", Get_wallpaper_subscription_data, nullptr);
}

// The global variables' registrar calls this one last.
void BuiltinVariables_RegisterWallpaper() { Wallpaper_RegisterVariables(); }

// ---- the host link ---------------------------------------------------------------------------

NetworkManager* NetworkManager_Get() { return g_NetworkManager.get(); }

void NetworkManager_Free() { g_NetworkManager.reset(); }

void NetworkManager::Start(uint32_t port) {
    if (g_NetworkManager) return;
    g_NetworkManager = std::make_unique<NetworkManager>();
    g_NetworkManager->port = port;
    g_NetworkManager->Connect();
}

NetworkManager::~NetworkManager() { DropSocket(); }

void NetworkManager::DropSocket() {
    delete socket;
    socket = nullptr;
    pending.clear();
}

void NetworkManager::Connect() {
    if (socket) return;
    socket = new vxSocket(eSocketType_tcp, INT32_MAX);
    Network_Init();
    socket->AllocReadBuffer(static_cast<int32_t>(bufferSize));
    socket->Create();
    g_DebugConsole.Output("Connecting to %s:%i...\n", host.c_str(), static_cast<int>(port));
    const bool async = g_network_async_connect;
    g_network_async_connect = true;
    const int32_t result = socket->ConnectWrap(host.c_str(), static_cast<int32_t>(port), false);
    g_network_async_connect = async;
    if (result < 0) {
        g_DebugConsole.Output("Error connecting socket to %s:%i. Error code: %i, errno: %i!\n", host.c_str(),
                              static_cast<int>(port), result, errno);
        DropSocket();
    }
}

int32_t NetworkManager::Send(const char* text, int32_t count) {
    if (!socket) return -1;
    std::string message(4, '\0');
    for (int i = 0; i < 4; ++i)
        message[static_cast<size_t>(i)] = static_cast<char>(static_cast<uint32_t>(count) >> (8 * i));
    message.append(text, static_cast<size_t>(count));
    const int32_t result = socket->Write(message.data(), static_cast<int32_t>(message.size()));
    if (result < 0) g_DebugConsole.Output("Error sending packet. Error code: %i!\n", result);
    return result;
}

void NetworkManager::Process() {
    const int64_t now = GetTimeMicroseconds();
    if (now - lastPing >= pingInterval) {
        lastPing = now;
        Connect();
        if (!socket) return;
        const int32_t size = static_cast<int32_t>(sizeof kPing - 1);
        std::string ping(4, '\0');
        ping[0] = static_cast<char>(size);
        ping.append(kPing, static_cast<size_t>(size));
        const int32_t result = socket->Write(ping.data(), static_cast<int32_t>(ping.size()));
        if (result < 0) {
            g_DebugConsole.Output("Error sending packet. Error code: %i!\n", result);
            DropSocket();
            return;
        }
    }
    if (!socket) return;
    // Only what is there is read: the socket may block.
    while (socket && socket->BytesAvailable() > 0) {
        const int32_t n = socket->Read(socket->m_pReadBuffer, static_cast<int32_t>(bufferSize));
        g_DebugConsole.Output("NetworkManager::Process, read %i bytes.\n", n);
        if (n <= 0) break;
        pending.append(reinterpret_cast<const char*>(socket->m_pReadBuffer), static_cast<size_t>(n));
        while (socket && pending.size() >= 4) {
            const uint32_t length = static_cast<uint8_t>(pending[0]) | static_cast<uint32_t>(static_cast<uint8_t>(pending[1])) << 8 |
                                    static_cast<uint32_t>(static_cast<uint8_t>(pending[2])) << 16 |
                                    static_cast<uint32_t>(static_cast<uint8_t>(pending[3])) << 24;
            if (length > kWallpaperMessageLimit) {
                g_DebugConsole.Output("NetworkManager::Process, message of %u bytes is over the limit, dropping the "
                                      "connection.\n",
                                      length);
                DropSocket();
                return;
            }
            if (pending.size() - 4 < length) break;
            const std::string text = pending.substr(4, length);
            pending.erase(0, 4 + static_cast<size_t>(length));
            g_DebugConsole.Output("NetworkManager::Process, processing message of %i bytes: %s.\n",
                                  static_cast<int>(length), text.c_str());
            HandleMessage(text.c_str());
        }
    }
}

void NetworkManager::HandleMessage(const char* text) {
    // The host's bytes must not end the game: what is not a JSON object is logged and dropped.
    ScopedValue parsed;
    if (!JsonParseText(&parsed.v, text)) {
        g_DebugConsole.Output("JSON parse error of packet.\n");
        return;
    }
    if (!IsStruct(&parsed.v)) {
        g_DebugConsole.Output("Unsupported structure of packet.\n");
        return;
    }
    RValue* type = Member(parsed.v.obj, "type");
    if (!type || RValue_Kind(type) != VALUE_STRING) return;
    RValue* value = Member(parsed.v.obj, "value");
    RValue missing;
    missing.flags = 0;
    RValue_InitUndefined(&missing);
    if (!value) value = &missing;
    const char* name = RValue_StringOrEmpty(type);
    if (std::strcmp(name, "config_update") == 0) {
        ApplyHolderValue(g_State.configHolder, value, kEventWallpaperConfig, true);
    } else if (std::strcmp(name, "config_reset") == 0) {
        Wallpaper_ResetConfig();
    } else if (std::strcmp(name, "connected") == 0) {
        if (value != &missing) ApplyHolderValue(g_State.configHolder, value, kEventWallpaperConfig, true);
        Wallpaper_SendConfigDefinition();
        Wallpaper_SendConfig();
        Wallpaper_SendSubscriptions();
    } else if (std::strcmp(name, "subscription_data") == 0) {
        ApplyHolderValue(g_State.subscriptionHolder, value, kEventWallpaperSubscriptions, true);
    }
}
