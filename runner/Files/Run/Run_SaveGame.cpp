#include "Files/Run/Run_SaveGame.h"

#include <string>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Record.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_String.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/IO/IO_VirtualKeys.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Files/Networking/Network_Main.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Room/Room_Main.h"
#include "Files/Room/Room_SaveState.h"
#include "Files/Run/Run_Main.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int32_t kSaveBufferSize = 131072;
constexpr int kGameFlowEvents = 2;

IBuffer* g_PendingGameLoad = nullptr;
int32_t g_PendingGameLoadBufferId = -1;
// The id of a caller's queued buffer: the game may delete it before the frame starts.
int32_t g_PendingCallerBufferId = -1;

void AddDebuggerEvent(const char* text) {
    if (!g_NoDebug) Debug_AddEvent(kGameFlowEvents, "%s", text);
}

void WriteS32(IBuffer* buffer, int32_t value) { buffer->WriteNumber(eBuffer_S32, value); }
void WriteFlag(IBuffer* buffer, bool value) { WriteS32(buffer, value ? 1 : 0); }
void WriteCaption(IBuffer* buffer, const RValueString* caption) {
    buffer->WriteString(caption ? RValueString_Text(caption) : "");
}

// Reads fields one after the other; once one fails every later one fails too.
struct FieldReader {
    IBuffer* buffer;
    bool ok = true;
    RValue v{};

    explicit FieldReader(IBuffer* b) : buffer(b) { RValue_InitUndefined(&v); }
    ~FieldReader() { RValue_Release(&v); }
    FieldReader(const FieldReader&) = delete;
    FieldReader& operator=(const FieldReader&) = delete;

    const RValue* Take(int32_t type) {
        if (ok && buffer->Read(type, &v) != 0) ok = false;
        // A text must end inside the buffer.
        if (ok && type == eBuffer_String && buffer->m_Type != eBuffer_Wrap && buffer->m_Position > buffer->m_Size)
            ok = false;
        if (!ok) {
            RValue_Release(&v);
            RValue_InitReal(&v, 0);
        }
        return &v;
    }
    int32_t Int() { return RValue_ToInt32(Take(eBuffer_S32)); }
    bool Flag() { return RValue_ToBool(Take(eBuffer_S32)); }
    double Real() { return RValue_ToReal(Take(eBuffer_F64)); }
    std::string Text() {
        const RValue* text = Take(eBuffer_String);
        return RValue_Kind(text) == VALUE_STRING ? RValue_StringOrEmpty(text) : "";
    }
};

// A caption replaced by a new counted string of the text (an empty text gives an empty caption).
void SetCaption(RValueString*& caption, const std::string& text) {
    RValue v{};
    RValue_InitUndefined(&v);
    RValue_SetString(&v, text.c_str());
    RValueString* made = RValue_Kind(&v) == VALUE_STRING ? v.str : nullptr;
    if (caption) RValueString_Release(caption);
    caption = made;
}

// Every section after the first, in order. A section whose writer refuses (a room with physics)
// ends the save; the answer says whether the whole state was written.
bool WriteSections(IBuffer* buffer) {
    GameState_WriteGlobals(buffer);
    Globals_SaveToBuffer(buffer);
    CViewCameraManager::SerialiseCameras(buffer);
    if (!Room_WriteSavedRooms(buffer)) return false;
    IO_SaveToGameSave(buffer);
    return true;
}

// The queued buffer, taken for one load: the one game_load made is deleted however the load
// ends, an error raised by a section included.
class TakenLoad {
  public:
    TakenLoad() : buffer(g_PendingGameLoad), ownedId(g_PendingGameLoadBufferId), callerId(g_PendingCallerBufferId) {
        g_PendingGameLoad = nullptr;
        g_PendingGameLoadBufferId = g_PendingCallerBufferId = -1;
    }
    ~TakenLoad() {
        if (ownedId >= 0) DestroyBuffer(ownedId);
    }
    TakenLoad(const TakenLoad&) = delete;
    TakenLoad& operator=(const TakenLoad&) = delete;

    IBuffer* const buffer;
    const int32_t ownedId, callerId;
};

// A load that stopped before the rooms were rebuilt leaves the running room running: the room
// index read with the game globals must not name another.
class RunningRoomIndex {
  public:
    RunningRoomIndex() : index(g_CurrentRoomIndex) {}
    ~RunningRoomIndex() {
        if (!roomsRead) g_CurrentRoomIndex = index;
    }
    RunningRoomIndex(const RunningRoomIndex&) = delete;
    RunningRoomIndex& operator=(const RunningRoomIndex&) = delete;

    bool roomsRead = false;

  private:
    const int32_t index;
};

bool ReadSection(bool read, const char* name) {
    if (!read) g_DebugConsole.Output("ERROR: game_load stopped, the %s section of the saved game could not be read\n", name);
    return read;
}

} // namespace

void GameState_WriteGlobals(IBuffer* buffer) {
    WriteS32(buffer, kSaveGameMarker);
    WriteS32(buffer, g_GameId);
    WriteS32(buffer, g_CurrentRoomIndex);
    WriteS32(buffer, g_NewRoomRequest);
    WriteS32(buffer, g_TransitionKind);
    buffer->WriteNumber(eBuffer_S32, g_Score);
    WriteFlag(buffer, g_ShowScore);
    WriteFlag(buffer, g_ShowScoreSet);
    WriteCaption(buffer, g_CaptionScore);
    buffer->WriteNumber(eBuffer_S32, g_Lives);
    WriteFlag(buffer, g_ShowLives);
    WriteCaption(buffer, g_CaptionLives);
    buffer->WriteNumber(eBuffer_F64, g_Health);
    WriteFlag(buffer, g_ShowHealth);
    WriteCaption(buffer, g_CaptionHealth);
    WriteS32(buffer, g_CursorSprite);
    WriteS32(buffer, g_CursorImage);
    WriteFlag(buffer, g_DrawEventEnabled);
}

bool GameState_ReadGlobals(IBuffer* buffer) {
    FieldReader r(buffer);
    if (r.Int() != kSaveGameMarker || !r.ok) return false;
    // Read whole before anything changes: a section cut short restores nothing.
    int32_t gameId = r.Int(), roomIndex = r.Int(), request = r.Int(), transition = r.Int(), score = r.Int();
    bool showScore = r.Flag(), showScoreSet = r.Flag();
    std::string captionScore = r.Text();
    int32_t lives = r.Int();
    bool showLives = r.Flag();
    std::string captionLives = r.Text();
    double health = r.Real();
    bool showHealth = r.Flag();
    std::string captionHealth = r.Text();
    int32_t cursorSprite = r.Int(), cursorImage = r.Int();
    bool drawEvents = r.Flag();
    if (!r.ok) return false;
    g_GameId = gameId;
    g_CurrentRoomIndex = roomIndex;
    g_NewRoomRequest = request;
    g_TransitionKind = transition;
    g_Score = score;
    g_ShowScore = showScore;
    g_ShowScoreSet = showScoreSet;
    SetCaption(g_CaptionScore, captionScore);
    g_Lives = lives;
    g_ShowLives = showLives;
    SetCaption(g_CaptionLives, captionLives);
    g_Health = health;
    g_ShowHealth = showHealth;
    SetCaption(g_CaptionHealth, captionHealth);
    g_CursorSprite = cursorSprite;
    g_CursorImage = cursorImage;
    g_DrawEventEnabled = drawEvents;
    return true;
}

void SaveGameToFile(const char* fileName) {
    int32_t id = CreateBuffer(kSaveBufferSize, eBuffer_Grow, 1);
    IBuffer* buffer = GetBufferByIndex(id);
    if (!buffer) return;
    struct Scratch {
        int32_t id;
        ~Scratch() { DestroyBuffer(id); }
    } scratch{id};
    if (!WriteSections(buffer)) return;
    AddDebuggerEvent("Save game");
    if (!WriteSaveFile(fileName, buffer->m_pData, static_cast<size_t>(buffer->m_Position)))
        g_DebugConsole.Output("ERROR: game_save could not write %s\n", fileName ? fileName : "(null)");
}

bool SaveGameToBuffer(int32_t bufferId) {
    IBuffer* buffer = GetBufferByIndex(bufferId);
    if (!buffer) return false;
    // A refused save, by answer or by error, leaves the position where it was.
    struct Position {
        IBuffer* buffer;
        int32_t start;
        bool written = false;
        ~Position() {
            if (!written) buffer->m_Position = start;
        }
    } position{buffer, buffer->m_Position};
    if (!WriteSections(buffer)) return false;
    position.written = true;
    AddDebuggerEvent("Save game");
    return true;
}

void QueueGameLoad(const char* fileName) {
    if (!fileName) {
        g_DebugConsole.Output("WARNING: Game load failed, null filename passed\n");
        return;
    }
    uint32_t size = 0;
    uint8_t* bytes = nullptr;
    if (FileExistsInSaveArea(fileName)) bytes = ReadSaveFile(fileName, &size);
    else if (FileExistsInBundle(fileName)) bytes = ReadBundleFile(fileName, &size);
    if (!bytes || size > static_cast<uint32_t>(INT32_MAX)) {
        MemoryManager_Free(bytes);
        g_DebugConsole.Output("WARNING: Game load failed, %s not found\n", fileName);
        return;
    }
    int32_t id = CreateBufferFromMemory(bytes, static_cast<int32_t>(size), true, eBuffer_Grow, 1);
    if (id < 0) return;
    if (g_PendingGameLoadBufferId >= 0) {
        g_DebugConsole.Output("WARNING: Load game being ignored due to load game already queued\n");
        DestroyBuffer(id);
        return;
    }
    g_PendingGameLoad = GetBufferByIndex(id);
    g_PendingGameLoadBufferId = id;
    g_PendingCallerBufferId = -1;
    AddDebuggerEvent("Load game");
}

bool QueueGameLoadFromBuffer(int32_t bufferId) {
    if (g_PendingGameLoadBufferId >= 0) {
        g_DebugConsole.Output("WARNING: Load game being ignored due to load game already queued\n");
        return false;
    }
    IBuffer* buffer = GetBufferByIndex(bufferId);
    if (!buffer) {
        g_DebugConsole.Output("WARNING: No buffer available for %d\n", bufferId);
        return false;
    }
    g_PendingGameLoad = buffer;
    g_PendingCallerBufferId = bufferId;
    AddDebuggerEvent("Load game");
    return true;
}

bool Game_ProcessPendingLoad() {
    if (!g_PendingGameLoad) return false;
    TakenLoad load;
    IBuffer* buffer = load.buffer;
    if (load.callerId >= 0 && GetBufferByIndex(load.callerId) != buffer) {
        g_DebugConsole.Output("WARNING: No buffer available for %d\n", load.callerId);
        return false;
    }
    if (buffer->m_Position != 0) buffer->Seek(0, 0);
    RunningRoomIndex running;
    if (!ReadSection(GameState_ReadGlobals(buffer), "game globals")) return false;
    // Struct and accessor members come back only from the caller's own buffer.
    if (!ReadSection(Globals_LoadFromBuffer(buffer, load.ownedId < 0), "script globals")) return false;
    if (!ReadSection(CViewCameraManager::DeserialiseCameras(buffer), "cameras")) return false;
    running.roomsRead = true;
    if (!ReadSection(GameState_ReadRooms(buffer), "rooms")) return false;
    return ReadSection(IO_LoadFromGameSave(buffer), "input state");
}

void Game_ForgetPendingLoad() {
    if (g_PendingGameLoadBufferId >= 0) DestroyBuffer(g_PendingGameLoadBufferId);
    g_PendingGameLoad = nullptr;
    g_PendingGameLoadBufferId = g_PendingCallerBufferId = -1;
}

IBuffer* Game_PendingLoad() { return g_PendingGameLoad; }
int32_t Game_PendingLoadBufferId() { return g_PendingGameLoadBufferId; }
