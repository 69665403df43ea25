#include "Files/Runner/Runner_Form.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "Files/Base/GC_Main.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Error.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/Graphics_ImageSubject.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TextureGroup.h"
#include "Files/Graphics/TexturePageItem.h"
#include "Files/Graphics_API/DirectX11/TexturesM.h"
#include "Files/Graphics_API/Graphics_Frame.h"
#include "Files/IO/Gamepad_XInput.h"
#include "Files/IO/IO_Files.h"
#include "Files/Object/Object_Collision.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Object/Object_Main.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Path/Path_Main.h"
#include "Files/Background/Background_Main.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/TimeLine/TimeLine_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Runner/Runner_ChunkReaders.h"
#include "Files/Option/Option_Main.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Files/Runner/Runner_CompiledCode.h"
#include "Files/Script/Script_Main.h"
#include "Files/Sequence/Sequence_Main.h"
#include "Files/Sound/Audio_Interface.h"
#include "Files/Support/Support_Stream.h"
#include "Files/Variable/Variable_Names.h"
#include "Platform/MemoryManager.h"
#include "Win32/Win32_ErrorForm.h"

uint8_t* g_GameData = nullptr;
uint8_t* g_GameDataEnd = nullptr;
uint32_t g_GameDataSize = 0;
IniFile* g_OptionsIni = nullptr;

bool GameData_Contains(const void* pointer) {
    const uint8_t* p = static_cast<const uint8_t*>(pointer);
    return g_GameData && p >= g_GameData && p < g_GameDataEnd;
}

const uint8_t* g_Header = nullptr;
uint32_t g_HeaderLength = 0;
uint8_t g_FormatVersion = 0;
bool g_NoDebug = false;
char* g_ConfigName = nullptr;
char* g_GameName = nullptr;
char* g_DisplayName = nullptr;
int32_t g_GameId = 0;
uint64_t g_FeatureMask = ~0ull;
int32_t g_WindowWidth = 800, g_WindowHeight = 480;
int32_t g_InitialWindowWidth = 800, g_InitialWindowHeight = 480;
uint32_t g_WindowFlags = 0;
int32_t g_LastLayerElementId = 0;
bool g_NewReferenceFormat = false;
bool g_HasCodeChunk = false;
bool g_CompiledCode = true;
float g_HeaderFPS = 0;
int32_t g_CodeEntryCount = 0;

const uint8_t* g_StringTable = nullptr;
uint32_t g_StringCount = 0;
std::vector<int32_t> g_GlobalScripts;
std::vector<int32_t> g_GameEndScripts;
std::vector<const char*> g_FeatureNames;
std::vector<int32_t> g_TextureIds;

namespace {

constexpr uint32_t Tag(const char (&t)[5]) {
    return static_cast<uint32_t>(static_cast<uint8_t>(t[0])) | static_cast<uint32_t>(static_cast<uint8_t>(t[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(t[2])) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(t[3])) << 24;
}
constexpr uint32_t kTagGEN7 = 0x374E4547;

const uint8_t* g_TexturePageChunk = nullptr; // TPAG payload
uint32_t g_TexturePageLength = 0;
bool g_BuiltinsRegistered = false;

uint32_t LoadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

void TagText(uint32_t tag, char out[5]) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((tag >> (8 * i)) & 0xFF);
    out[4] = '\0';
}

void SetText(char*& field, const char* text) {
    if (field) MemoryManager_Free(field);
    field = text ? MemoryManager_Strdup(text) : nullptr;
}

// A chunk payload with reads checked against its own length.
struct Payload {
    const uint8_t* data;
    uint32_t length;
    uint32_t offset; // of the payload in the image

    bool Has(uint64_t at, uint64_t bytes) const { return at + bytes <= length; }
    bool U32(uint32_t at, uint32_t* out) const {
        if (!Has(at, 4)) return false;
        *out = LoadU32(data + at);
        return true;
    }
    bool Str(uint32_t at, const char** out) const {
        uint32_t offset = 0;
        return U32(at, &offset) && Image_ReadString(offset, out);
    }
};

// Reads a u32 count and that many u32 entries after it, all inside the payload.
bool ReadCountedList(const Payload& p, std::vector<uint32_t>* out) {
    uint32_t count = 0;
    if (!p.U32(0, &count) || !p.Has(4, static_cast<uint64_t>(count) * 4)) return false;
    out->resize(count);
    for (uint32_t i = 0; i < count; ++i) (*out)[i] = LoadU32(p.data + 4 + 4ull * i);
    return true;
}

} // namespace

void Runner_RegisterBuiltins() {
    g_SilentConsole.Output("InitKWLFunctions\n");
    static const struct {
        const char* name;
        void (*registrar)();
    } groups[] = {
        {"Game..", InitFunctions_Game},        {"Math..", InitFunctions_Math},
        {"Graphic..", InitFunctions_Graphic},  {"File..", InitFunctions_File},
        {"Resource..", InitFunctions_Resource}, {"Interaction..", InitFunctions_Interaction},
        {"3D..", InitFunctions_3D},            {"Particle..", InitFunctions_Particle},
        {"Misc..", InitFunctions_Misc},        {"Time..", InitFunctions_Time},
        {"DS..", InitFunctions_DS},            {"Sound..", InitFunctions_Sound},
        {"Physics..", InitFunctions_Physics},  {"Gamepad..", InitFunctions_Gamepad},
        {"Buffers..", InitFunctions_Buffers},  {"Networking..", InitFunctions_Networking},
        {"Shaders..", InitFunctions_Shaders},  {"Vexa..", InitFunctions_Vexa},
        {"Multiplayer..", InitFunctions_Multiplayer},
    };
    for (const auto& g : groups) {
        g_SilentConsole.Output("%s", g.name);
        g.registrar();
    }
    // Last, so that the ids of every group above stay as they are.
    UnsupportedPlatform_RegisterBuiltins();
    g_SilentConsole.Output("Fini\n");
}

namespace {

// Pre-scan's header read; false when a field leaves the chunk.
bool PreScanHeader(const Payload& p) {
    if (!p.Has(0, 0x2C)) return false;
    g_Header = p.data;
    g_HeaderLength = p.length;
    g_NoDebug = (p.data[0] & 1) != 0;
    g_FormatVersion = p.data[1];
    const char* config = nullptr;
    const char* name = nullptr;
    uint32_t gameId = 0;
    if (!p.Str(0x08, &config) || !p.Str(0x28, &name) || !p.U32(0x14, &gameId)) return false;
    SetText(g_ConfigName, config ? config : "Default");
    SetText(g_GameName, name ? name : "");
    g_GameId = static_cast<int32_t>(gameId);
    if (g_FormatVersion >= 10) {
        const char* display = nullptr;
        if (!p.Str(0x64, &display)) return false;
        SetText(g_DisplayName, display ? display : "");
    }
    if (g_FormatVersion >= 12) {
        if (!p.Has(0x70, 8)) return false;
        g_FeatureMask = static_cast<uint64_t>(LoadU32(p.data + 0x70)) | static_cast<uint64_t>(LoadU32(p.data + 0x74)) << 32;
    } else {
        g_FeatureMask = ~0ull;
    }
    if (g_FormatVersion >= 8) {
        uint32_t w = 0, h = 0, flags = 0;
        if (!p.U32(0x3C, &w) || !p.U32(0x40, &h) || !p.U32(0x44, &flags)) return false;
        if (g_InAWindow) flags &= ~1u;
        g_WindowWidth = g_InitialWindowWidth = static_cast<int32_t>(w);
        g_WindowHeight = g_InitialWindowHeight = static_cast<int32_t>(h);
        g_WindowFlags = flags;
    }
    g_NewReferenceFormat = g_FormatVersion >= 15;
    return true;
}

// Dispatcher's header read.
bool DispatchHeader(const Payload& p) {
    if (!p.Has(0, 0x2C)) return false;
    g_Header = p.data;
    g_HeaderLength = p.length;
    g_FormatVersion = p.data[1];
    uint32_t gameId = 0, lastInstance = 0, lastElement = 0;
    if (!p.U32(0x14, &gameId) || !p.U32(0x0C, &lastInstance) || !p.U32(0x10, &lastElement)) return false;
    g_GameId = static_cast<int32_t>(gameId);
    Room_SetLastInstanceId(static_cast<int32_t>(lastInstance));
    Room_SetLastTileId(static_cast<int32_t>(lastElement));
    g_LastLayerElementId = static_cast<int32_t>(lastElement);
    if (g_FormatVersion >= 8) {
        uint32_t w = 0, h = 0, flags = 0;
        if (!p.U32(0x3C, &w) || !p.U32(0x40, &h) || !p.U32(0x44, &flags)) return false;
        if (g_InAWindow) flags &= ~1u;
        g_WindowWidth = static_cast<int32_t>(w);
        g_WindowHeight = static_cast<int32_t>(h);
        g_WindowFlags = flags;
    }
    if (!Room_LoadOrderFromHeader(p.data, p.length)) return false;
    if (g_FormatVersion >= 14) {
        uint64_t fpsAt = 0xACull + 4ull * g_RoomOrder.size();
        if (!p.Has(fpsAt, 4)) return false;
        uint32_t bits = LoadU32(p.data + fpsAt);
        float fps;
        std::memcpy(&fps, &bits, 4);
        g_HeaderFPS = fps;
        GameSpeed_SetFPS(fps);
    }
    return true;
}

bool ReadCodeList(const Payload& p, std::vector<int32_t>* out) {
    std::vector<uint32_t> raw;
    if (!ReadCountedList(p, &raw)) return false;
    out->assign(raw.begin(), raw.end());
    return true;
}

bool ReadFeatures(const Payload& p) {
    std::vector<uint32_t> raw;
    if (!ReadCountedList(p, &raw)) return false;
    g_FeatureNames.clear();
    for (uint32_t offset : raw) {
        const char* text = nullptr;
        if (!Image_ReadString(offset, &text)) return false;
        g_FeatureNames.push_back(text);
    }
    return true;
}

bool ReadTextures(const Payload& p) {
    std::vector<uint32_t> entries;
    if (!ReadCountedList(p, &entries)) return false;
    g_TextureIds.assign(entries.size(), -1);
    for (size_t i = 0; i < entries.size(); ++i) {
        uint32_t at = entries[i];
        if (!Image_InRange(at, 28)) return false;
        const uint8_t* e = g_GameData + at;
        uint32_t flags = LoadU32(e), length = LoadU32(e + 8), width = LoadU32(e + 12), height = LoadU32(e + 16);
        int32_t mipLevels = static_cast<int32_t>(LoadU32(e + 4)), fileIndex = static_cast<int32_t>(LoadU32(e + 20));
        uint32_t imageAt = LoadU32(e + 24);
        const uint8_t* image = nullptr;
        if (imageAt != 0) {
            if (!Image_InRange(imageAt, length)) return false;
            image = g_GameData + imageAt;
        }
        ImageSubjectScope subject("texture page " + std::to_string(i));
        int32_t id = GR_Texture_AddPage(image, image ? length : 0, (flags & 1) != 0);
        g_TextureIds[i] = id;
        GR_Texture* slot = GR_Texture_Exists(id);
        slot->pageIndex = static_cast<int32_t>(i);
        slot->fileIndex = fileIndex;
        slot->mipLevels = mipLevels;
        if (!image) {
            // The page's file is read later: until then the slot measures in the listed size.
            int32_t w = static_cast<int32_t>(width), h = static_cast<int32_t>(height);
            slot->width = slot->gpuWidth = static_cast<int16_t>(w);
            slot->height = slot->gpuHeight = static_cast<int16_t>(h);
            slot->texelWidth = w > 0 ? 1.0f / static_cast<float>(w) : 1.0f;
            slot->texelHeight = h > 0 ? 1.0f / static_cast<float>(h) : 1.0f;
        } else if (mipLevels > 0 && slot->texture) {
            slot->texture->flags |= kTexMarkedForMips;
            slot->texture->mipCount = mipLevels;
        }
    }
    // Texture page items name a TXTR entry; they now get that entry's texture id.
    if (g_TexturePageChunk) {
        Payload tpag{g_TexturePageChunk, g_TexturePageLength, 0};
        std::vector<uint32_t> items;
        if (!ReadCountedList(tpag, &items)) return false;
        std::vector<TexturePageItem*> known;
        known.reserve(items.size());
        for (uint32_t at : items) {
            if (!Image_InRange(at, sizeof(TexturePageItem))) return false;
            known.push_back(reinterpret_cast<TexturePageItem*>(g_GameData + at));
            uint8_t* field = g_GameData + at + 20;
            int32_t index = static_cast<int16_t>(field[0] | field[1] << 8);
            if (index < 0 || index >= static_cast<int32_t>(g_TextureIds.size())) {
                g_DebugConsole.Output("what!!!!\n");
                continue;
            }
            uint16_t id = static_cast<uint16_t>(g_TextureIds[static_cast<size_t>(index)] & 0xFFFF);
            field[0] = static_cast<uint8_t>(id & 0xFF);
            field[1] = static_cast<uint8_t>(id >> 8);
        }
        TexturePageItem_AddDataItems(known.data(), static_cast<uint32_t>(known.size()));
    }
    TextureGroup_RemapPages();
    TextureGroup_AssignTextures();
    return true;
}

// A chunk whose version its reader refuses leaves that reader's table empty: the load goes on.
bool RefusedVersion(const uint8_t* payload, uint32_t length, int32_t highest, bool exact) {
    if (length < 4) return false;
    int32_t version = static_cast<int32_t>(LoadU32(payload));
    return exact ? version != highest : version > highest;
}

// One chunk of the dispatcher; false fails the load (a malformed runner chunk).
bool DispatchChunk(uint32_t tag, uint8_t* payload, uint32_t length, bool* unknown) {
    Payload p{payload, length, static_cast<uint32_t>(payload - g_GameData)};
    const uint8_t* image = g_GameData;
    switch (tag) {
    case Tag("ACRV"): return AnimCurve_LoadChunk(payload, length, image);
    // With audio off the audio readers read nothing and refuse; the load goes on.
    case Tag("AGRP"): return Audio_RegisterGroups(payload, length, image) || g_NoAudio;
    case Tag("AUDO"): return Audio_AttachGroupImages(payload, length, image) || g_NoAudio;
    case Tag("BGND"): return Background_LoadChunk(payload, length, image);
    case Tag("CODE"): return ConvertCodeChunk(payload, length, g_GameData);
    case Tag("DAFL"): case Tag("EXTN"): case Tag("HELP"): case Tag("PSPS"):
    case Tag("RASP"): case Tag("STAT"): case Tag("STRG"): case Tag("VARI"):
        return true;
    case Tag("EMBI"):
        if (!EmbeddedImage_LoadChunk(payload, length, image)) return RefusedVersion(payload, length, 1, true);
        Particle_FindShapeImages();
        return true;
    case Tag("FEAT"): return ReadFeatures(p);
    case Tag("FEDS"): return FilterEffects_LoadChunk(payload, length, image);
    case Tag("FONT"): return Font_LoadChunk(payload, length, image);
    case Tag("FUNC"): return BindFunctionReferences(payload, length, g_GameData);
    case Tag("GEN8"): return DispatchHeader(p);
    case Tag("GLOB"): return ReadCodeList(p, &g_GlobalScripts);
    case Tag("KWEN"): return ReadCodeList(p, &g_GameEndScripts);
    case Tag("LANG"): return Language_LoadChunk(payload, length, image);
    case Tag("NINE"): g_DebugConsole.Output("Nine-slice resource type not handled yet\n"); return true;
    case Tag("OBJT"): return Object_LoadChunk(payload, length, image);
    case Tag("OPTN"):
        // A chunk of another version is ignored; the load goes on.
        Option_Load(payload, length, image);
        return true;
    case Tag("PATH"): return Path_LoadChunk(payload, length, image);
    case Tag("PSEM"): return ParticleEmitter_LoadChunk(payload, length, image);
    case Tag("PSYS"): return ParticleSystem_LoadChunk(payload, length, image);
    case Tag("ROOM"): return Room_LoadChunk(payload, length, image);
    case Tag("SCPT"): return Script_LoadChunk(payload, length, image);
    case Tag("SEQN"): return Sequence_LoadChunk(payload, length, image);
    case Tag("SHDR"): return Shader_LoadChunk(payload, length, image);
    case Tag("SOND"): return Audio_RegisterSounds(payload, length, image) || g_NoAudio;
    case Tag("SPRT"): return Sprite_LoadChunk(payload, length, image);
    case Tag("TAGS"): return AssetTags_LoadChunk(payload, length, image);
    case Tag("TGIN"): return TextureGroupInfo_LoadChunk(payload, length, image) || RefusedVersion(payload, length, 1, false);
    case Tag("TMLN"): return TimeLine_LoadChunk(payload, length, image);
    case Tag("TPAG"):
        g_TexturePageChunk = payload;
        g_TexturePageLength = length;
        return true;
    case Tag("TXTR"): return ReadTextures(p);
    case Tag("UILR"): return UILayer_LoadChunk(payload, length, image);
    default: {
        char text[5];
        TagText(tag, text);
        g_DebugConsole.Output("unknown Chunk %s:%d\n", text, static_cast<int>(tag));
        *unknown = true;
        return true;
    }
    }
}

void ReportDamaged(const char* what, uint32_t at) {
    RaiseRuntimeError("Error attempting to load wad file: %s at offset %u lies outside the file\n", what, at);
}

} // namespace

bool Image_InRange(uint64_t offset, uint64_t bytes) {
    return g_GameData && offset <= g_GameDataSize && bytes <= g_GameDataSize - offset;
}

bool Image_ReadU32(uint32_t offset, uint32_t* out) {
    if (!Image_InRange(offset, 4)) return false;
    *out = LoadU32(g_GameData + offset);
    return true;
}

bool Image_ReadF32(uint32_t offset, float* out) {
    uint32_t bits = 0;
    if (!Image_ReadU32(offset, &bits)) return false;
    std::memcpy(out, &bits, sizeof *out);
    return true;
}

bool Image_ReadRecordName(uint32_t record, const char** out) {
    uint32_t name = 0;
    *out = nullptr;
    return Image_ReadU32(record, &name) && Image_ReadString(name, out);
}

int32_t Image_WholeInt32(double value) {
    if (std::isnan(value)) return 0;
    return static_cast<int32_t>(std::clamp(value, static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX)));
}

int32_t Chunk_RecordCount(const uint8_t* payload, uint32_t length) {
    if (length < 4) return -1;
    int32_t count = 0;
    std::memcpy(&count, payload, 4);
    if (count < 0 || static_cast<uint64_t>(count) * 4 > length - 4) return -1;
    return count;
}

uint32_t Chunk_RecordOffset(const uint8_t* payload, int32_t i) {
    uint32_t offset = 0;
    std::memcpy(&offset, payload + 4 + 4 * static_cast<size_t>(i), 4);
    return offset;
}

bool Image_ReadString(uint32_t offset, const char** out) {
    *out = nullptr;
    if (offset == 0) return true;
    if (!Image_InRange(offset, 1)) return false;
    const void* end = std::memchr(g_GameData + offset, 0, g_GameDataSize - offset);
    if (!end) return false;
    *out = reinterpret_cast<const char*>(g_GameData + offset);
    return true;
}

void GameData_SetImage(uint8_t* data, uint32_t size) {
    g_GameData = data;
    g_GameDataSize = data ? size : 0;
    g_GameDataEnd = data ? data + size : nullptr;
}

void GameData_ResetLoadState() {
    g_Header = nullptr;
    g_HeaderLength = 0;
    g_FormatVersion = 0;
    g_NoDebug = false;
    SetText(g_ConfigName, nullptr);
    SetText(g_GameName, nullptr);
    SetText(g_DisplayName, nullptr);
    g_GameId = 0;
    g_FeatureMask = ~0ull;
    g_WindowWidth = g_InitialWindowWidth = 800;
    g_WindowHeight = g_InitialWindowHeight = 480;
    g_WindowFlags = 0;
    g_NewReferenceFormat = false;
    g_HasCodeChunk = false;
    g_HeaderFPS = 0;
    g_StringTable = nullptr;
    g_StringCount = 0;
    g_GlobalScripts.clear();
    g_GameEndScripts.clear();
    g_FeatureNames.clear();
    g_TextureIds.clear();
    g_TexturePageChunk = nullptr;
    g_TexturePageLength = 0;
    g_BuiltinsRegistered = false;
}

void PreScanGameData(uint8_t* data, uint32_t size) {
    GameData_SetImage(data, size);
    uint32_t formLength = size >= 8 ? LoadU32(data + 4) : 0;
    if (!data || size < 8 || static_cast<uint64_t>(size) != static_cast<uint64_t>(formLength) + 8) {
        RaiseRuntimeError("Error attempting to load wad file with unexpected size %d szFORM %d\n", static_cast<int>(size),
                          static_cast<int>(formLength));
        return;
    }
    for (uint32_t at = 8; at < size;) {
        if (!Image_InRange(at, 8)) return ReportDamaged("a chunk header", at);
        uint32_t tag = LoadU32(data + at), length = LoadU32(data + at + 4);
        if (!Image_InRange(at + 8ull, length)) return ReportDamaged("a chunk", at);
        uint8_t* payload = data + at + 8;
        at += 8 + length;
        if (length == 0) continue;
        Payload p{payload, length, static_cast<uint32_t>(payload - data)};
        if (tag == Tag("STRG")) {
            g_SilentConsole.Output("ID_STRG\n");
            std::vector<uint32_t> offsets;
            if (!ReadCountedList(p, &offsets)) return ReportDamaged("the string table", p.offset);
            g_StringTable = payload;
            g_StringCount = static_cast<uint32_t>(offsets.size());
        } else if (tag == Tag("GEN8") || tag == Tag("GENL") || tag == kTagGEN7) {
            g_SilentConsole.Output("Get Header Information\n");
            if (!PreScanHeader(p)) return ReportDamaged("the header", p.offset);
            // A second header must not register every built-in again.
            if (!g_BuiltinsRegistered) {
                g_BuiltinsRegistered = true;
                Runner_RegisterBuiltins();
            }
        } else if (tag == Tag("CODE")) {
            g_SilentConsole.Output("Code_Load()\n");
            g_HasCodeChunk = true;
        } else if (tag == Tag("VARI")) {
            g_SilentConsole.Output("VARI_Load()\n");
            if (!BindVariableReferences(payload, length, data)) return;
        } else if (tag == Tag("EXTN")) {
            if (!Extension_LoadChunk(payload, length, data)) return ReportDamaged("the extension packages", p.offset);
        }
    }
}

bool LoadGameData() {
    g_SilentConsole.Output("LoadGameData()\n");
    Option_Reset();
    g_SilentConsole.Output("initialise everything! %p, %u\n", static_cast<void*>(g_GameData), g_GameDataSize);
    // Asset tables start empty.
    Path_FreeAll();
    TimeLine_FreeAll();
    Object_InitTable();
    Room_FreeAll();
    Background_DeleteAll();
    Font_InitFreeType();
    Sprite_FreeTable();
    // The default camera takes the first slot, before the cameras of the rooms' views.
    CViewCameraManager::FreeAll();
    Camera_SetDefaultId();
    g_GlobalScripts.clear();
    g_GameEndScripts.clear();
    g_FeatureNames.clear();
    g_TextureIds.clear();
    g_TexturePageChunk = nullptr;
    TexturePageItem_ForgetDataItems();
    EmbeddedImage_Reset();
    TextureGroup_FreeAll();

    int32_t globals = g_CompiledCodeInfo && g_CompiledCodeInfo->globalVariableCount > 0 ? g_CompiledCodeInfo->globalVariableCount : 0;
    int32_t instances = g_CompiledCodeInfo && g_CompiledCodeInfo->instanceVariableCount > 0 ? g_CompiledCodeInfo->instanceVariableCount : 0;
    VariableTables_Init(globals, instances, 0);
    BindCompiledCode_FirstPass();
    GC_SetCurrentAllocGeneration(4);
    if (!GlobalObject) {
        GC_CreateGlobalObject(globals > instances ? globals : instances);
        if (GCEnabled) GC_StartCollectorThread();
    }

    bool result = true;
    if (!g_GameData) {
        GC_SetCurrentAllocGeneration(0);
        return false;
    }
    uint32_t size = g_GameDataSize;
    uint32_t formLength = size >= 8 ? LoadU32(g_GameData + 4) : 0;
    if (size >= 8 && static_cast<uint64_t>(size) == static_cast<uint64_t>(formLength) + 8) {
        bool unknown = false;
        for (uint32_t at = 8; at < size;) {
            if (!Image_InRange(at, 8)) {
                g_DebugConsole.Output("Chunk header at %u runs past the end of the file\n", at);
                result = false;
                break;
            }
            uint32_t tag = LoadU32(g_GameData + at), length = LoadU32(g_GameData + at + 4);
            char text[5];
            TagText(tag, text);
            if (!Image_InRange(at + 8ull, length)) {
                g_DebugConsole.Output("Chunk %s at %u runs past the end of the file\n", text, at);
                result = false;
                break;
            }
            uint8_t* payload = g_GameData + at + 8;
            at += 8 + length;
            g_SilentConsole.Output("Process Chunk: %s   %u  (%4.2fMB)\n", text, length, length / 1048576.0);
            if (length == 0) continue;
            if (!DispatchChunk(tag, payload, length, &unknown)) {
                g_DebugConsole.Output("Chunk %s is damaged\n", text);
                result = false;
                break;
            }
        }
        if (unknown) result = false;
        // Page items become known with TXTR, which follows FONT in the file.
        if (result && !Font_CheckSheets()) result = false;
    }
    CViewCameraManager::MarkRoomCamerasLoaded();
    GR_SetFallbackTexture();
    Font_InitSDFShaders();
    BindCompiledCode_SecondPass();
    GC_SetCurrentAllocGeneration(0);
    return result;
}

void Game_Prepare() {
    if (g_HeaderFPS > 0) GameSpeed_SetFPS(g_HeaderFPS);
    g_DrawnFrameCount = 0;
    g_DrawColour = g_InitialDrawColour;
}

bool PrepareGame() {
    g_OutputConsole.Output("Audio_Init()\n");
    Audio_Init();
    XInput_Load();
    g_OutputConsole.Output("Game_Prepare()\n");
    Game_Prepare();
    g_OutputConsole.Output("Script_Prepare() \n");
    if (!Script_Prepare()) return false;
    g_OutputConsole.Output("TimeLine_Prepare() \n");
    if (!TimeLine_Prepare()) return false;
    g_OutputConsole.Output("Object_Prepare() \n");
    if (!Object_Prepare()) return false;
    g_OutputConsole.Output("Room_Prepare() \n");
    if (!Sequence_Prepare()) {
        ShowMessageBoxUTF8("Failed to prepare Sequences");
        return false;
    }
    g_RenderStateManager.SaveStates();
    g_OutputConsole.Output("Finished PrepareGame() \n");
    return true;
}
