#include "Files/Rollback/Rollback_Listener.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/Instance_Class.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_SurfaceStack.h"
#include "Files/Object/Object_Main.h"
#include "Files/Rollback/Rollback_Input.h"
#include "Files/Rollback/Rollback_Main.h"
#include "Files/Rollback/Rollback_Prefs.h"
#include "Files/Rollback/Rollback_State.h"
#include "Files/Rollback/Rollback_StateDiff.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Command.h"
#include "Files/Run/Run_Main.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/Support_Timing.h"
#include "Platform/MemoryManager.h"
#include "Platform/TBitmap.h"

namespace {

constexpr int32_t kEventRollback = 78;
constexpr int32_t kAvatarSize = 64;
constexpr int32_t kAvatarFormat = 6; // rgba8unorm, the format of surface_create
constexpr char kNoLayer[] = "Could not get the layer to create players. You should pass layer name to the "
                            "rollback_define_player function or create Instances layer.";

Rollback::KWSessionListener g_Listener;

// A buffer of the table for the length of a scope, destroyed also when a script error raised
// inside the scope unwinds it.
class TempBuffer {
public:
    TempBuffer(int32_t size, int32_t kind) : id(CreateBuffer(size, kind, 1)) {}
    ~TempBuffer() {
        if (id >= 0) DestroyBuffer(id);
    }
    TempBuffer(const TempBuffer&) = delete;
    TempBuffer& operator=(const TempBuffer&) = delete;
    IBuffer* Get() const { return id >= 0 ? GetBufferByIndex(id) : nullptr; }

private:
    int32_t id;
};

// A fixed buffer holding a copy of the bytes, read from its start.
IBuffer* FillFixed(TempBuffer& temp, const uint8_t* bytes, int32_t size) {
    IBuffer* buffer = temp.Get();
    if (!buffer) return nullptr;
    if (size > 0) std::memcpy(buffer->m_pData, bytes, static_cast<size_t>(size));
    buffer->m_UsedSize = size;
    buffer->Seek(0, 0);
    return buffer;
}

template <typename T>
bool ReadRaw(IBuffer* buffer, T* out) {
    return buffer->ReadData(out, static_cast<int32_t>(sizeof(T)), 1) == static_cast<int32_t>(sizeof(T));
}

std::string LayerName() { return g_Rollback.playerLayer.empty() ? "Instances" : g_Rollback.playerLayer; }

// The player's avatar: a 64 x 64 disc in the draw colour, captured from a temporary surface.
// Without a render target (no device) the sprite stays empty.
void DrawAvatar(int32_t sprite) {
    int32_t surface = Surface_Create(kAvatarSize, kAvatarSize, -1, kAvatarFormat);
    if (surface < 0) return;
    if (Surface_SetTarget(0, surface, -1)) {
        Draw_Circle(kAvatarSize / 2.0f, kAvatarSize / 2.0f, kAvatarSize / 2.0f, false);
        Surface_ResetTarget();
        std::unique_ptr<TBitmap> image(GR_Surface_Screenshot_Part(surface, 0, 0, kAvatarSize, kAvatarSize));
        if (image)
            Sprite_GetByIndex(sprite)->SetFromBitmap(image.get(), SPRITE_COLLISION_PRECISE, false, false, false, 0, 0,
                                                     true);
    }
    Surface_Free(surface, false);
}

void PerformRollbackEvent(int32_t code, RValue* param) { Rollback_PerformEvent(kEventRollback, code, param); }

} // namespace

Rollback::KWSessionListener* Rollback_GetListener() { return &g_Listener; }

VXObjectBase* Rollback_NewStruct(RValue* out) {
    RValue_NewStruct(out);
    InitStructObject(out);
    return out->obj;
}

namespace Rollback {

bool KWSessionListener::SaveState(uint8_t** bytes, int32_t* size, uint8_t** idList, int32_t* idListSize) {
    *bytes = nullptr;
    *size = 0;
    *idList = nullptr;
    *idListSize = 0;
    TempBuffer temp(128, eBuffer_Grow);
    IBuffer* buffer = temp.Get();
    if (!buffer) return false;
    uint64_t frame = static_cast<uint64_t>(g_Rollback.currentFrame);
    int32_t room = g_CurrentRoomIndex;
    buffer->WriteBlock(1, &frame, 8);
    buffer->WriteBlock(1, &room, 4);
    int32_t* ids = nullptr;
    int32_t idBytes = 0;
    int32_t count = 0;
    if (!RollbackState_SaveInstances(buffer, &ids, &idBytes, &count)) {
        if (ids) Runtime_Free(ids);
        return false;
    }
    InputBlock* last = RollbackInput_LastInputs();
    if (last->Size() > 0) buffer->WriteBlock(1, last->Data(), static_cast<int32_t>(last->Size()));
    RandomState random;
    Random_SaveState(&random);
    buffer->WriteBlock(1, &random, static_cast<int32_t>(sizeof random));
    int32_t used = buffer->m_Position;
    uint8_t* block = Allocate(used);
    std::memcpy(block, buffer->m_pData, static_cast<size_t>(used));
    *bytes = block;
    *size = used;
    *idList = reinterpret_cast<uint8_t*>(ids);
    *idListSize = idBytes;
    return true;
}

bool KWSessionListener::LoadState(const uint8_t* bytes, int32_t size, const uint8_t* idList, int32_t idListSize) {
    TempBuffer temp(size > 0 ? size : 1, eBuffer_Fixed);
    IBuffer* buffer = FillFixed(temp, bytes, size);
    if (!buffer) return false;
    uint64_t frame = 0;
    int32_t room = -1;
    if (!ReadRaw(buffer, &frame) || !ReadRaw(buffer, &room)) return false;
    g_Rollback.currentFrame = static_cast<int64_t>(frame);
    Rollback_SetFrame(g_Rollback.currentFrame);
    if (!idList) {
        if (room != g_CurrentRoomIndex && Room_Exists(room)) Run_RoomSwitch(room);
        if (g_CurrentRoom) g_CurrentRoom->RemoveManagedInstances();
    }
    if (!RollbackState_LoadInstances(buffer, reinterpret_cast<const int32_t*>(idList), idListSize)) return false;
    InputBlock* last = RollbackInput_LastInputs();
    if (last->Size() > 0) buffer->ReadData(last->Data(), 1, static_cast<int32_t>(last->Size()));
    RandomState random;
    if (ReadRaw(buffer, &random)) Random_RestoreState(&random);
    return true;
}

namespace {
bool CopyResult(uint8_t* result, int32_t resultSize, uint8_t** out, int32_t* outSize) {
    if (!result || resultSize <= 0) {
        if (result) MemoryManager_Free(result);
        return false;
    }
    uint8_t* block = g_Listener.Allocate(resultSize);
    std::memcpy(block, result, static_cast<size_t>(resultSize));
    MemoryManager_Free(result);
    *out = block;
    *outSize = resultSize;
    return true;
}
} // namespace

bool KWSessionListener::CompressState(const uint8_t* bytes, int32_t size, uint8_t** out, int32_t* outSize) {
    TempBuffer temp(size > 0 ? size : 1, eBuffer_Fixed);
    IBuffer* buffer = FillFixed(temp, bytes, size);
    if (!buffer) return false;
    int32_t resultSize = 0;
    uint8_t* result = buffer->Compress(0, size, &resultSize);
    return CopyResult(result, resultSize, out, outSize);
}

bool KWSessionListener::DecompressState(const uint8_t* bytes, int32_t size, uint8_t** out, int32_t* outSize) {
    TempBuffer temp(size > 0 ? size : 1, eBuffer_Fixed);
    IBuffer* buffer = FillFixed(temp, bytes, size);
    if (!buffer) return false;
    int32_t resultSize = 0;
    uint8_t* result = buffer->Decompress(&resultSize);
    return CopyResult(result, resultSize, out, outSize);
}

bool KWSessionListener::LogState(const char*, const uint8_t* bytes, int32_t size) {
    g_DebugConsole.Output("--------------------------\n");
    Rollback_PrintStateSummary(bytes, size);
    g_DebugConsole.Output("\n");
    std::string line;
    char hex[4];
    for (int32_t i = 0; i < size; ++i) {
        std::snprintf(hex, sizeof hex, "%02x ", bytes[i]);
        line += hex;
        if ((i + 1) % 32 == 0) {
            g_DebugConsole.Output("%s\n", line.c_str());
            line.clear();
        }
    }
    g_DebugConsole.Output("%s\n--------------------------\n", line.c_str());
    return false;
}

bool KWSessionListener::CompareStates(const uint8_t* base, int32_t baseSize, const uint8_t* rollback,
                                      int32_t rollbackSize) {
    StateDiff diff;
    diff.Run(base, baseSize, rollback, rollbackSize);
    return true;
}

uint8_t* KWSessionListener::Allocate(int32_t size) {
    return static_cast<uint8_t*>(Runtime_Alloc(static_cast<size_t>(size > 0 ? size : 1)));
}

void KWSessionListener::Release(void* block) {
    if (block) Runtime_Free(block);
}

bool KWSessionListener::AdvanceFrame() { return Rollback_RunFrame(); }

bool KWSessionListener::OnEvent(const SessionEvent& event) {
    RollbackState& s = g_Rollback;
    RValue param;
    param.flags = 0;
    RValue_InitUndefined(&param);
    struct Release {
        RValue* v;
        ~Release() { RValue_Release(v); }
    } release{&param};
    VXObjectBase* st = Rollback_NewStruct(&param);
    auto member = [st](const char* name, double value) { st->AddNamedReal(name, value, MEMBER_ATTRIBUTES_DATA); };
    const int32_t a = event.a, b = event.b;
    switch (event.code) {
    case EventConnected:
        g_DebugConsole.Output("Connected to player %d.\n", a);
        member("player_id", a);
        s.playerObjects[a] = -1;
        break;
    case EventSynchronizing:
        if (b == 1) g_DebugConsole.Output("Synchronizing with player %d, progress: %d%%\n", a, event.c ? 100 / event.c : 0);
        member("player_id", a);
        member("count", b);
        member("total", event.c);
        break;
    case EventSynchronized:
        g_DebugConsole.Output("Synchronized with player %d.\n", a);
        member("player_id", a);
        break;
    case EventRunning: {
        g_DebugConsole.Output("Game is running! You are player %u.\n", static_cast<uint32_t>(s.localPlayer));
        if (!s.lateJoin) s.playerObjects[s.localPlayer] = -1;
        if (s.sessionType == ROLLBACK_SYNC_TEST)
            for (int32_t i = 0; i < s.numPlayers; ++i) s.playerObjects[i] = -1;
        if (s.sessionType == ROLLBACK_SINGLE_PLAYER || s.sessionType == ROLLBACK_SYNC_TEST)
            RollbackInput_ResizeBuffers(s.numPlayers);
        s.gameRunning = true;
        Rollback_SetFrame(s.currentFrame);
        if (s.lateJoin) return true;
        Random_SetSeedShifted(static_cast<uint32_t>(s.seed));
        if (g_CurrentRoom)
            for (CInstance* instance : g_CurrentRoom->active.ToVector())
                if ((instance->instanceFlags & INSTANCE_MANAGED) &&
                    !(instance->instanceFlags & (INSTANCE_DESTROYED | INSTANCE_DESTROY_PENDING)))
                    instance->image_index = 0;
        return true;
    }
    case EventDisconnected: {
        g_DebugConsole.Output("Disconnected from player %u.\n", static_cast<uint32_t>(a));
        member("player_id", a);
        auto found = s.playerObjects.find(a);
        if (found != s.playerObjects.end()) {
            int32_t id = found->second;
            s.playerObjects.erase(found);
            if (id != -1) DestroyMatchingInstances(nullptr, nullptr, id, true, false);
        }
        Rollback_SetPlayerState(a, "DISCONNECTED");
        break;
    }
    case EventWaitFrames: {
        double fps = GameSpeed_GetFPS();
        s.waitUntil = GetTimeMicroseconds() + static_cast<int64_t>(static_cast<double>(a) * 1000000.0 / fps);
        return true;
    }
    case EventConnectionInterrupted:
        g_DebugConsole.Output("Connection to player %u interrupted, timeout: %d\n", static_cast<uint32_t>(a), b);
        member("player_id", a);
        member("timeout", b);
        Rollback_SetPlayerState(a, "INTERRUPTED");
        break;
    case EventConnectionResumed:
        g_DebugConsole.Output("Connection to player %u resumed.\n", static_cast<uint32_t>(a));
        member("player_id", a);
        Rollback_SetPlayerState(a, "RESUMED");
        break;
    case EventGameFull:
        g_DebugConsole.Output("Game is full!\n");
        Rollback_RequestReset();
        break;
    case EventPlayerAssigned:
        g_DebugConsole.Output("Server says you are player %d of total %d players.\n", a, b);
        Random_SetSeedShifted(static_cast<uint32_t>(s.seed));
        member("player_id", a);
        member("num_players", b);
        s.currentFrame = 0;
        if (event.c >= 0) {
            s.lateJoin = true;
            s.currentFrame = event.c;
        }
        s.localPlayer = a;
        s.numPlayers = b;
        s.connected = true;
        if (s.session) {
            s.session->SetInputDelay(s.inputDelay);
            s.session->SetExtraLatency(s.extraLatency);
            if (s.usePlayerPrefs && s.defaultPrefs.present)
                s.session->SetLocalPrefs(s.defaultPrefs.data, s.defaultPrefs.size);
        }
        RollbackInput_ResizeBuffers(s.numPlayers);
        break;
    case EventClientVersionUnsupported:
        g_DebugConsole.Output("Client version unsupported\n");
        Rollback_RequestReset();
        break;
    case EventProtocolUnsupported: {
        // This text sits one byte into the payload.
        std::string text(event.text + 1, strnlen(event.text + 1, sizeof event.text - 1));
        g_DebugConsole.Output("Unsupported protocol version. Error: %s\n", text.c_str());
        Rollback_DisplayEvent(text.c_str());
        Rollback_RequestReset();
        break;
    }
    case EventGameEnded: {
        std::string text(event.text, strnlen(event.text, sizeof event.text));
        g_DebugConsole.Output("The game has ended. Error: %s\n", text.c_str());
        Rollback_DisplayEvent(text.c_str());
        Rollback_SetActive(false);
        Collision_ClearRollbackMode();
        Rollback_RequestReset();
        break;
    }
    case EventChatReceived: {
        std::string text(event.text, strnlen(event.text, kChatTextBytes));
        char line[512];
        if (b == -1)
            std::snprintf(line, sizeof line, "Received chat message from player %d to everyone: \"%s\".", a, text.c_str());
        else
            std::snprintf(line, sizeof line, "Received chat message from player %d to %d: \"%s\".", a, b, text.c_str());
        g_DebugConsole.Output("%s\n", line);
        if (s.displayEvents) Rollback_DisplayEvent(line);
        st->AddNamedString("message", text.c_str(), MEMBER_ATTRIBUTES_DATA);
        member("from", a);
        member("to", b);
        break;
    }
    case EventPrefsSet: {
        g_DebugConsole.Output("Preferences set for player %d.\n", a);
        uint32_t size = b < 0 ? 0 : static_cast<uint32_t>(b);
        if (size > kRollbackPrefsDataBytes) size = kRollbackPrefsDataBytes;
        RollbackPrefsRecord& record = s.playerPrefs[a];
        record.size = size;
        record.present = true;
        std::memset(record.data, 0, sizeof record.data);
        std::memcpy(record.data, event.data, size);
        RValue prefs;
        prefs.flags = 0;
        RValue_InitUndefined(&prefs);
        RollbackPrefs_ToStruct(record, &prefs);
        st->AddNamedValue("preferences", &prefs, MEMBER_ATTRIBUTES_DATA);
        RValue_Release(&prefs);
        member("player_id", a);
        break;
    }
    case EventLatencyTooHigh:
        g_DebugConsole.Output("Latency too high, not allowed to join game.\n");
        Rollback_RequestReset();
        break;
    case EventPlayerJoined: {
        g_DebugConsole.Output("Player %d joined the game.\n", a);
        CRoomLayer* layer = g_CurrentRoom ? Layer_FindByName(g_CurrentRoom, LayerName().c_str()) : nullptr;
        if (!layer) RaiseRuntimeError("%s", kNoLayer);
        else Rollback_CreatePlayerObject(layer, a);
        break;
    }
    default:
        break;
    }
    PerformRollbackEvent(event.code, &param);
    return true;
}

bool KWSessionListener::ArePlayersReady() {
    RollbackState& s = g_Rollback;
    if (s.gameRunning) return true;
    for (const auto& [player, id] : s.playerObjects) {
        (void)id;
        auto info = s.playerInfo.find(player);
        if (info == s.playerInfo.end()) return false;
        CSprite* sprite = Sprite_GetByIndex(info->second.avatarSprite);
        if (!sprite || (sprite->width == 1 && sprite->height == 1)) return false;
    }
    return true;
}

} // namespace Rollback

int32_t Rollback_AddPlayerInfo(int32_t player, bool guest) {
    RollbackPlayerInfo& info = g_Rollback.playerInfo[player];
    info.name = "player " + std::to_string(player);
    info.avatarUrl.clear();
    info.state = "JOINED";
    info.guest = guest;
    info.userId.clear();
    info.avatarSprite = Sprite_AddEmpty(nullptr);
    DrawAvatar(info.avatarSprite);
    return info.avatarSprite;
}

void Rollback_SetPlayerState(int32_t player, const char* text) {
    auto found = g_Rollback.playerInfo.find(player);
    if (found != g_Rollback.playerInfo.end()) found->second.state = text;
}

void Rollback_CreatePlayerObjects() {
    RollbackState& s = g_Rollback;
    g_DebugConsole.Output("Creating %d player objects in room.\n", static_cast<int>(s.playerObjects.size()));
    CRoomLayer* layer = g_CurrentRoom ? Layer_FindByName(g_CurrentRoom, LayerName().c_str()) : nullptr;
    if (!layer) {
        RaiseRuntimeError("%s", kNoLayer);
        return;
    }
    std::vector<int32_t> players;
    for (const auto& entry : s.playerObjects) players.push_back(entry.first);
    for (int32_t player : players) Rollback_CreatePlayerObject(layer, player);
}

void Rollback_CreatePlayerObject(CRoomLayer* layer, int32_t player) {
    RollbackState& s = g_Rollback;
    g_DebugConsole.Output("Creating player object for player %d.\n", player);
    if (s.playerObject == -1) {
        g_DebugConsole.Output("If player objects are created manually, make sure they are managed or multiplayer may "
                              "not work correctly.\n");
        return;
    }
    if (!Object_Exists(s.playerObject)) {
        g_DebugConsole.Output("Could not find the provided player object: %d.\n", s.playerObject);
        return;
    }
    CInstance* instance = g_CurrentRoom->CreateInstanceOnLayer(0, 0, layer, s.playerObject);
    if (!instance) return;
    if (!(instance->instanceFlags & INSTANCE_MANAGED))
        RaiseRuntimeError("Player objects must be managed when running multiplayer games.");
    s.playerObjects[player] = instance->id;
    auto info = s.playerInfo.find(player);
    if (info != s.playerInfo.end()) {
        instance->AddNamedString("player_name", info->second.name.c_str(), MEMBER_ATTRIBUTES_DATA);
    } else if (s.numPlayers == 1 || s.sessionType == ROLLBACK_SYNC_TEST) {
        instance->AddNamedString("player_name", ("local player " + std::to_string(player)).c_str(),
                                 MEMBER_ATTRIBUTES_DATA);
    } else {
        RaiseRuntimeError("Failed to get user info for player_id %d.", player);
    }
    instance->AddNamedReal("player_id", player, MEMBER_ATTRIBUTES_DATA);
    instance->AddNamedBool("player_local", player == s.localPlayer, MEMBER_ATTRIBUTES_DATA);
    if (info != s.playerInfo.end()) {
        instance->AddNamedString("player_avatar_url", info->second.avatarUrl.c_str(), MEMBER_ATTRIBUTES_DATA);
        instance->AddNamedReal("player_avatar_sprite", info->second.avatarSprite, MEMBER_ATTRIBUTES_DATA);
        instance->AddNamedString("player_type", info->second.guest ? "Guest" : "User", MEMBER_ATTRIBUTES_DATA);
        instance->AddNamedString("player_user_id", info->second.userId.c_str(), MEMBER_ATTRIBUTES_DATA);
    }
    RValue prefs;
    prefs.flags = 0;
    RValue_InitUndefined(&prefs);
    auto stored = s.playerPrefs.find(player);
    if (stored != s.playerPrefs.end() && stored->second.present) RollbackPrefs_ToStruct(stored->second, &prefs);
    instance->AddNamedValue("player_prefs", &prefs, MEMBER_ATTRIBUTES_DATA);
    RValue_Release(&prefs);
    PerformInstanceEvent(instance, instance, 14, 0);
    instance->instanceFlags |= INSTANCE_CREATED;
    PerformInstanceEvent(instance, instance, 0, 0);
}

void Rollback_PrintStateSummary(const uint8_t* bytes, int32_t size) {
    TempBuffer temp(size > 0 ? size : 1, eBuffer_Fixed);
    IBuffer* buffer = FillFixed(temp, bytes, size);
    if (!buffer) return;
    uint64_t frame = 0;
    int32_t room = 0;
    ReadRaw(buffer, &frame);
    ReadRaw(buffer, &room);
    g_DebugConsole.Output("** state summary **\n");
    g_DebugConsole.Output("current frame: %d, current room: %d\n", static_cast<int>(frame), room);
    g_DebugConsole.Output("size: %d bytes\n\n", size);
    std::vector<CInstance*> instances;
    struct Free {
        std::vector<CInstance*>* list;
        ~Free() {
            for (CInstance* i : *list) delete i;
        }
    } freeInstances{&instances};
    ReadStateInstances(buffer, &instances);
    g_DebugConsole.Output("number of instances: %d\n", static_cast<int>(instances.size()));
    for (CInstance* i : instances)
        g_DebugConsole.Output("- %s, x: %4f, y: %4f\n", i->objectDef && i->objectDef->name ? i->objectDef->name : "<undefined>",
                              static_cast<double>(i->x), static_cast<double>(i->y));
    g_DebugConsole.Output("\n");
    InputBlock* last = RollbackInput_LastInputs();
    std::vector<uint8_t> inputs(last->Size());
    if (!inputs.empty()) buffer->ReadData(inputs.data(), 1, static_cast<int32_t>(inputs.size()));
    g_DebugConsole.Output("\ninput data:\n");
    std::string line;
    char hex[16];
    for (uint8_t b : inputs) {
        std::snprintf(hex, sizeof hex, "%02x ", b);
        line += hex;
    }
    g_DebugConsole.Output("%s\n", line.c_str());
    RandomState random{};
    ReadRaw(buffer, &random);
    g_DebugConsole.Output("random state:\n");
    g_DebugConsole.Output("seed: %d\n", static_cast<int>(random.seed));
    g_DebugConsole.Output("index: %d\n", static_cast<int>(random.index));
    line.clear();
    for (uint32_t word : random.words) {
        std::snprintf(hex, sizeof hex, "%04x ", word & 0xFFFFFFFFu);
        line += hex;
    }
    g_DebugConsole.Output("state: %s\n", line.c_str());
}
