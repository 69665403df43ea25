// The BGND chunk reader and the tile-set table.
#include "Files/Background/Background_Main.h"

#include <cstring>
#include <string>

#include "Files/Background/Background_Class.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Runner/Runner_Form.h"

namespace {

std::vector<CBackground*> g_Backgrounds;
std::vector<CBackground*> g_BackgroundsAsLoaded;
std::vector<std::string> g_BackgroundNames;
std::vector<std::string> g_BackgroundNamesAsLoaded;
std::vector<bool> g_BackgroundNamed;
int32_t g_LoadedCount = 0;

bool InTable(int32_t index) { return index >= 0 && index < static_cast<int32_t>(g_Backgrounds.size()); }

// A record is deleted unless it is the one as loaded that its entry may be given back.
void DeleteRecord(size_t index) {
    CBackground* record = g_Backgrounds[index];
    bool asLoaded = index < g_BackgroundsAsLoaded.size() && g_BackgroundsAsLoaded[index] == record;
    if (!asLoaded) CBackground_Delete(record);
    g_Backgrounds[index] = nullptr;
}

} // namespace

bool Background_LoadChunk(const uint8_t* payload, uint32_t length, const uint8_t*) {
    Background_DeleteAll();
    if (length < 4) {
        g_DebugConsole.Output("BGND: the tile-set count lies outside the chunk\n");
        return false;
    }
    uint32_t count;
    std::memcpy(&count, payload, 4);
    if (static_cast<uint64_t>(count) * 4 > length - 4) {
        g_DebugConsole.Output("BGND: the tile-set offsets lie outside the chunk\n");
        return false;
    }
    g_Backgrounds.assign(count, nullptr);
    g_BackgroundsAsLoaded.assign(count, nullptr);
    g_BackgroundNames.assign(count, std::string());
    g_BackgroundNamesAsLoaded.assign(count, std::string());
    g_BackgroundNamed.assign(count, false);
    g_LoadedCount = static_cast<int32_t>(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t entry;
        std::memcpy(&entry, payload + 4 + 4ull * i, 4);
        if (entry == 0) continue;
        auto* record = new CBackground();
        g_Backgrounds[i] = g_BackgroundsAsLoaded[i] = record;
        uint32_t nameOffset = 0;
        const char* name = nullptr;
        if (!Image_ReadU32(entry, &nameOffset) || !Image_ReadString(nameOffset, &name)) {
            g_DebugConsole.Output("BGND: tile set %u: name lies outside the file\n", i);
            return false;
        }
        g_BackgroundNames[i] = name ? name : "";
        g_BackgroundNamesAsLoaded[i] = g_BackgroundNames[i];
        g_BackgroundNamed[i] = true;
        if (!record->LoadFromChunk(entry, i)) return false;
    }
    return true;
}

CBackground* Background_GetByIndex(int32_t index) { return InTable(index) ? g_Backgrounds[static_cast<size_t>(index)] : nullptr; }

bool Background_Exists(int32_t index) { return Background_GetByIndex(index) != nullptr; }

int32_t Background_Find(const char* name) {
    if (!name) return -1;
    for (size_t i = 0; i < g_Backgrounds.size(); ++i)
        if (g_Backgrounds[i] && g_BackgroundNamed[i] && g_BackgroundNames[i] == name) return static_cast<int32_t>(i);
    return -1;
}

const char* Background_GetName(int32_t index) {
    return Background_Exists(index) && g_BackgroundNamed[static_cast<size_t>(index)] ? g_BackgroundNames[static_cast<size_t>(index)].c_str()
                                                                                     : "<undefined>";
}

void Background_GetIds(std::vector<int32_t>* ids) {
    for (size_t i = 0; i < g_Backgrounds.size(); ++i)
        if (g_Backgrounds[i]) ids->push_back(static_cast<int32_t>(i));
}

int32_t Background_GetLoadedCount() { return g_LoadedCount; }

bool Background_Delete(int32_t index) {
    if (!Background_Exists(index)) return false;
    DeleteRecord(static_cast<size_t>(index));
    g_BackgroundNames[static_cast<size_t>(index)].clear();
    g_BackgroundNamed[static_cast<size_t>(index)] = false;
    return true;
}

void Background_RestoreLoaded(int32_t index) {
    if (index < 0 || index >= g_LoadedCount || !InTable(index)) return;
    size_t i = static_cast<size_t>(index);
    if (g_Backgrounds[i] != g_BackgroundsAsLoaded[i]) {
        if (g_Backgrounds[i]) DeleteRecord(i);
        g_Backgrounds[i] = g_BackgroundsAsLoaded[i];
    }
    g_BackgroundNames[i] = g_BackgroundNamesAsLoaded[i];
    g_BackgroundNamed[i] = g_Backgrounds[i] != nullptr;
}

void Tileset_InitTextures() {
    for (CBackground* record : g_Backgrounds) {
        if (!record) continue;
        record->InitTexture();
        record->MakePageItem();
    }
}

void Background_DeleteAll() {
    for (size_t i = 0; i < g_Backgrounds.size(); ++i)
        if (g_Backgrounds[i]) DeleteRecord(i);
    for (CBackground* record : g_BackgroundsAsLoaded) CBackground_Delete(record);
    g_Backgrounds.clear();
    g_BackgroundsAsLoaded.clear();
    g_BackgroundNames.clear();
    g_BackgroundNamesAsLoaded.clear();
    g_BackgroundNamed.clear();
    g_LoadedCount = 0;
}

void Background_FreeAll() {
    for (CBackground* record : g_Backgrounds)
        if (record) record->FreeTexture();
    Background_DeleteAll();
}
