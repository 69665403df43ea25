#include "Files/Graphics/Graphics_TextureGroup.h"

#include <cstring>
#include <strings.h>
#include <vector>

#include "Files/Background/Background_Main.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TextureLoad.h"
#include "Files/Graphics_API/DirectX11/TexturesM.h"
#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Platform/MemoryManager.h"

namespace {

// The records, and the free-index stack: entries from the in-use count to the end are the free
// indices in the order they are handed out.
std::vector<TextureGroup> g_Groups;
std::vector<int32_t> g_FreeIndices;
int32_t g_InUseCount = 0;

uint32_t LoadU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// A counted list of int32 values at an image offset, checked against the image.
bool ReadList(uint32_t at, uint32_t* count, const int32_t** values) {
    uint32_t n = 0;
    if (!Image_ReadU32(at, &n) || !Image_InRange(uint64_t(at) + 4, uint64_t(n) * 4)) return false;
    *count = n;
    *values = reinterpret_cast<const int32_t*>(g_GameData + at + 4);
    return true;
}

void FreeOwned(TextureGroup& group) {
    if (group.fileNames) {
        for (int32_t i = 0; i < group.textureCount; ++i) MemoryManager_Free(group.fileNames[i]);
        MemoryManager_Free(group.fileNames);
    }
    MemoryManager_Free(group.buffers);
    MemoryManager_Free(group.textures);
    if (group.ownsText) {
        MemoryManager_Free(const_cast<char*>(group.name));
        MemoryManager_Free(const_cast<char*>(group.extension));
        MemoryManager_Free(const_cast<char*>(group.directory));
    }
    if (group.ownsLists) {
        MemoryManager_Free(const_cast<int32_t*>(group.sprites));
        MemoryManager_Free(const_cast<int32_t*>(group.fonts));
        MemoryManager_Free(const_cast<int32_t*>(group.tilesets));
    }
}

void ResetRecord(TextureGroup& group) {
    std::memset(&group, 0, sizeof group);
    group.inUse = 1;
}

} // namespace

bool TextureGroupInfo_LoadChunk(const uint8_t* payload, uint32_t length, const uint8_t*) {
    TextureGroup_FreeAll();
    if (length < 8) return false;
    if (int32_t(LoadU32(payload)) > 1) return false;
    uint32_t count = LoadU32(payload + 4);
    if (uint64_t(count) * 4 > length - 8) return false;
    std::vector<TextureGroup> groups(count);
    bool ok = true;
    for (uint32_t i = 0; i < count && ok; ++i) {
        TextureGroup& g = groups[i];
        std::memset(&g, 0, sizeof g);
        uint32_t at = LoadU32(payload + 8 + 4 * i);
        if (!Image_InRange(at, 32)) {
            ok = false;
            break;
        }
        const uint8_t* e = g_GameData + at;
        const int32_t* textures = nullptr;
        uint32_t n[4] = {};
        const int32_t* lists[4] = {};
        ok = Image_ReadString(LoadU32(e), &g.name) && g.name && Image_ReadString(LoadU32(e + 4), &g.directory) &&
             Image_ReadString(LoadU32(e + 8), &g.extension);
        for (int32_t l = 0; l < 4 && ok; ++l) ok = ReadList(LoadU32(e + 16 + 4 * l), &n[l], &lists[l]);
        if (!ok) break;
        g.loadType = int32_t(LoadU32(e + 12));
        g.inUse = 1;
        g.loaded = g.loadType == TextureGroup_Default;
        textures = lists[0];
        g.textureCount = int32_t(n[0]);
        g.textures = static_cast<int32_t*>(MemoryManager_Alloc(size_t(n[0]) * 4 + 4, __FILE__, __LINE__, false));
        if (n[0]) std::memcpy(g.textures, textures, size_t(n[0]) * 4);
        g.spriteCount = int32_t(n[1]), g.sprites = lists[1];
        g.fontCount = int32_t(n[2]), g.fonts = lists[2];
        g.tilesetCount = int32_t(n[3]), g.tilesets = lists[3];
    }
    if (!ok) {
        for (TextureGroup& g : groups) MemoryManager_Free(g.textures);
        return false;
    }
    g_Groups = std::move(groups);
    g_InUseCount = int32_t(count);
    g_FreeIndices.resize(count);
    for (uint32_t i = 0; i < count; ++i) g_FreeIndices[i] = int32_t(i);
    return true;
}

void TextureGroup_RemapPages() {
    int32_t pages = int32_t(g_TextureIds.size());
    for (TextureGroup& g : g_Groups) {
        if (!g.inUse) continue;
        for (int32_t i = 0; i < g.textureCount; ++i)
            if (g.textures[i] >= 0 && g.textures[i] < pages) g.textures[i] = g_TextureIds[size_t(g.textures[i])];
    }
}

void TextureGroup_AssignTextures() {
    int32_t count = GR_Texture_Count();
    for (size_t i = 0; i < g_Groups.size(); ++i) {
        TextureGroup& g = g_Groups[i];
        if (!g.inUse) continue;
        uint8_t internal = g.name && std::strncmp(g.name, "__VX__", 6) == 0;
        for (int32_t t = 0; t < g.textureCount; ++t) {
            int32_t id = g.textures[t];
            if (id < 0 || id >= count) continue;
            if (GR_Texture* slot = GR_Texture_Exists(id)) {
                slot->group = int32_t(i);
                slot->internal = internal;
            }
        }
    }
}

TextureGroup* TextureGroup_Add(int32_t* index) {
    if (g_InUseCount >= int32_t(g_Groups.size())) {
        size_t old = g_Groups.size();
        g_Groups.resize(old + 5);
        for (size_t i = old; i < old + 5; ++i) {
            std::memset(&g_Groups[i], 0, sizeof g_Groups[i]);
            g_FreeIndices.push_back(int32_t(i));
        }
    }
    int32_t at = g_FreeIndices[size_t(g_InUseCount)];
    TextureGroup& g = g_Groups[size_t(at)];
    if (g.inUse) {
        g_DebugConsole.Output("Trying to reuse texture group ID %d which is still in use!\n", at);
        FreeOwned(g);
    }
    ++g_InUseCount;
    ResetRecord(g);
    if (index) *index = at;
    return &g;
}

bool TextureGroup_Delete(int32_t index) {
    TextureGroup* group = TextureGroup_Get(index);
    if (!group || group->loadType != TextureGroup_Added) return false;
    if (g_TextureLoadManager) g_TextureLoadManager->CancelGroupRequests(index, true);
    GR_Batch_Flush();
    for (int32_t i = 0; i < group->textureCount; ++i) {
        int32_t id = group->textures ? group->textures[i] : -1;
        // The group's slots go with it: freed as run-time slots, so that their ids are reused.
        if (GR_Texture* slot = GR_Texture_Exists(id)) {
            slot->pageIndex = -1;
            GR_Texture_Free(id);
        }
        if (group->buffers && group->buffers[i]) {
            group->buffers[i]->ReleaseRef();
            group->buffers[i] = nullptr;
        }
        if (group->fileNames) {
            MemoryManager_Free(group->fileNames[i]);
            group->fileNames[i] = nullptr;
        }
    }
    TextureGroup_UpdateStatus(index);
    if (g_TextureLoadManager) g_TextureLoadManager->Lock();
    --g_InUseCount;
    g_FreeIndices[size_t(g_InUseCount)] = index;
    for (int32_t i = 0; i < group->spriteCount; ++i) {
        int32_t sprite = group->sprites[i];
        if (sprite < Sprite_DataCount()) Sprite_RestoreOriginal(sprite);
        else Sprite_Delete(sprite);
    }
    for (int32_t i = 0; i < group->fontCount; ++i) {
        int32_t font = group->fonts[i];
        if (font < Font_OriginalCount()) Font_RestoreOriginal(font);
        else Font_Delete(font);
    }
    for (int32_t i = 0; i < group->tilesetCount; ++i) {
        int32_t tileset = group->tilesets[i];
        if (tileset < Background_GetLoadedCount()) Background_RestoreLoaded(tileset);
        else Background_Delete(tileset);
    }
    FreeOwned(*group);
    std::memset(group, 0, sizeof *group);
    if (g_TextureLoadManager) g_TextureLoadManager->Unlock();
    return true;
}

TextureGroup* TextureGroup_FindByName(const char* name, int32_t* index) {
    if (!name) return nullptr;
    for (size_t i = 0; i < g_Groups.size(); ++i) {
        TextureGroup& g = g_Groups[i];
        if (g.inUse && g.name && strcasecmp(g.name, name) == 0) {
            if (index) *index = int32_t(i);
            return &g;
        }
    }
    return nullptr;
}

TextureGroup* TextureGroup_FindContaining(int32_t textureId) {
    for (TextureGroup& g : g_Groups) {
        if (!g.inUse) continue;
        for (int32_t i = 0; i < g.textureCount; ++i)
            if (g.textures[i] == textureId) return &g;
    }
    return nullptr;
}

TextureGroup* TextureGroup_Get(int32_t index) {
    if (index < 0 || size_t(index) >= g_Groups.size() || !g_Groups[size_t(index)].inUse) return nullptr;
    return &g_Groups[size_t(index)];
}

int32_t TextureGroup_GetStatus(int32_t index) {
    TextureGroup* group = TextureGroup_Get(index);
    if (!group || !g_TextureLoadManager) return -1;
    if (group->fetched) return 3;
    if (g_TextureLoadManager->FindGroupRequest(index, false) >= 0) return group->loaded ? 2 : 1;
    return group->loaded ? 2 : 0;
}

void TextureGroup_UpdateStatus(int32_t index) {
    TextureGroup* group = TextureGroup_Get(index);
    if (!group) return;
    group->loaded = group->fetched = 1;
    group->failed = 0;
    for (int32_t i = 0; i < group->textureCount; ++i) {
        GR_Texture* slot = GR_Texture_Exists(group->textures[i]);
        if (slot && slot->loadFailed) group->failed = 1;
        if (!slot || !slot->texture || slot->borrowed) {
            group->loaded = group->fetched = 0;
            break;
        }
        if (!(slot->texture->flags & kTexUnpacked)) group->fetched = 0;
    }
}

void TextureGroup_Prefetch(int32_t index) {
    TextureGroup* group = TextureGroup_Get(index);
    if (!group) return;
    if (group->loadType != TextureGroup_Default && !group->loaded) {
        if (g_TextureLoadManager) g_TextureLoadManager->LoadGroup(index, true, g_TextureLoadManager->asynchronous);
        return;
    }
    for (int32_t i = 0; i < group->textureCount; ++i) {
        GR_Texture* slot = GR_Texture_Exists(group->textures[i]);
        if (slot && slot->texture && !slot->borrowed) D3DTexture_Prefetch(slot->texture);
    }
    TextureGroup_UpdateStatus(index);
}

int32_t TextureGroup_Count() { return int32_t(g_Groups.size()); }

void TextureGroup_FreeAll() {
    for (TextureGroup& g : g_Groups) FreeOwned(g);
    g_Groups.clear();
    g_FreeIndices.clear();
    g_InUseCount = 0;
}
