#include "Files/Sprite/Sprite_Main.h"

#include <cstdio>
#include <cstring>

#include "Files/Animation/SkeletonSprite_Class.h"
#include "Files/Graphics/Graphics_TextureLoad.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Variable/Variable_Names.h"
#include "Platform/MemoryManager.h"

int32_t g_SpriteCount = 0;
CSprite** g_SpriteTable = nullptr;
char** g_SpriteNames = nullptr;
HashStrMap* g_SpriteNameMap = nullptr;
int32_t g_GameDataSpriteCount = 0;
CSprite** g_GameDataSprites = nullptr;

namespace {

constexpr const char* kUnit = "Files/Sprite/Sprite_Main";

char* CopyText(const char* text) {
    size_t n = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(MemoryManager_Alloc(n, kUnit, __LINE__, false));
    std::memcpy(copy, text, n);
    return copy;
}

template <class T>
T* Resize(T* block, int32_t count) {
    return static_cast<T*>(
        MemoryManager_Realloc(block, sizeof(T) * static_cast<size_t>(count > 0 ? count : 1), kUnit, __LINE__, true));
}

HashStrMap* NameMap() {
    if (!g_SpriteNameMap) g_SpriteNameMap = HashStrMap::Create(8);
    return g_SpriteNameMap;
}

} // namespace

bool Sprite_LoadChunk(const uint8_t* payload, uint32_t length, const uint8_t* image) {
    int32_t n = Chunk_RecordCount(payload, length);
    if (n < 0) return false;
    g_SpriteCount = g_GameDataSpriteCount = n;
    g_SpriteTable = Resize(g_SpriteTable, n);
    g_GameDataSprites = Resize(g_GameDataSprites, n);
    g_SpriteNames = Resize(g_SpriteNames, n);
    for (int32_t i = 0; i < n; ++i) {
        g_SpriteTable[i] = g_GameDataSprites[i] = nullptr;
        g_SpriteNames[i] = nullptr;
    }
    for (int32_t i = 0; i < n; ++i) {
        uint32_t record = Chunk_RecordOffset(payload, i);
        if (record == 0) continue;
        auto* sprite = new CSprite();
        const char* text = nullptr;
        if (!sprite->LoadFromChunk(record, image) || !Image_ReadRecordName(record, &text)) {
            delete sprite;
            return false;
        }
        char* copy = CopyText(text ? text : "");
        NameMap()->Insert(copy, i);
        g_SpriteTable[i] = g_GameDataSprites[i] = sprite;
        g_SpriteNames[i] = copy;
        sprite->index = i;
        sprite->name = copy;
    }
    return true;
}

CSprite* Sprite_GetByIndex(int32_t index) {
    if (index < 0 || index >= g_SpriteCount) return nullptr;
    return g_SpriteTable[index];
}

bool Sprite_Exists(int32_t index) { return Sprite_GetByIndex(index) != nullptr; }

int32_t Sprite_GetFrameCount(int32_t index) {
    const CSprite* sprite = Sprite_GetByIndex(index);
    if (!sprite) return 0;
    if (sprite->type == SPRITE_SKELETON) {
        if (!sprite->skeleton) return 1;
        return int32_t(sprite->skeleton->DefaultAnimationFrameCount(sprite));
    }
    return sprite->frameCount;
}

int32_t Sprite_Find(const char* name) {
    if (!name || !g_SpriteNameMap) return -1;
    // The map compares the texts too, so two names of one hash never find each other's sprite.
    HashStrEntry* e = g_SpriteNameMap->Find(name);
    return e ? e->value : -1;
}

const char* Sprite_GetName(int32_t index) {
    if (!Sprite_Exists(index) || !g_SpriteNames[index]) return "<undefined>";
    return g_SpriteNames[index];
}

int32_t Sprite_CountExisting() {
    int32_t count = 0;
    for (int32_t i = 0; i < g_SpriteCount; ++i) count += g_SpriteTable[i] != nullptr;
    return count;
}

void Sprite_GetIds(std::vector<int32_t>& ids) {
    for (int32_t i = 0; i < g_SpriteCount; ++i)
        if (g_SpriteTable[i]) ids.push_back(i);
}

int32_t Sprite_AppendSlot(const char* name, bool insertName) {
    int32_t index = g_SpriteCount++;
    g_SpriteTable = Resize(g_SpriteTable, g_SpriteCount);
    g_SpriteNames = Resize(g_SpriteNames, g_SpriteCount);
    char made[32];
    if (!name) {
        std::snprintf(made, sizeof made, "__newsprite%d", index);
        name = made;
    }
    char* copy = CopyText(name);
    g_SpriteNames[index] = copy;
    if (insertName) NameMap()->Insert(copy, index);
    auto* sprite = new CSprite();
    g_SpriteTable[index] = sprite;
    sprite->index = index;
    sprite->name = copy;
    return index;
}

int32_t Sprite_AddEmpty(const char* name) { return Sprite_AppendSlot(name, true); }

void Sprite_InsertName(int32_t index) {
    if (index < 0 || index >= g_SpriteCount || !g_SpriteNames[index]) return;
    NameMap()->Insert(g_SpriteNames[index], index);
}

void Sprite_DropLastSlot() {
    if (g_SpriteCount <= g_GameDataSpriteCount) return;
    int32_t index = g_SpriteCount - 1;
    delete g_SpriteTable[index];
    g_SpriteTable[index] = nullptr;
    if (g_SpriteNames[index]) {
        if (Sprite_Find(g_SpriteNames[index]) == index) g_SpriteNameMap->Remove(g_SpriteNames[index]);
        MemoryManager_Free(g_SpriteNames[index]);
        g_SpriteNames[index] = nullptr;
    }
    g_SpriteCount = index;
}

bool Sprite_Delete(int32_t index) {
    CSprite* sprite = Sprite_GetByIndex(index);
    if (!sprite) return false;
    if (g_TextureLoadManager) g_TextureLoadManager->MarkSpriteDeleted(index);
    sprite->Clear();
    if (index < g_GameDataSpriteCount && g_GameDataSprites[index] == sprite) g_GameDataSprites[index] = nullptr;
    delete sprite;
    g_SpriteTable[index] = nullptr;
    if (g_SpriteNames[index]) {
        g_SpriteNameMap->Remove(g_SpriteNames[index]);
        MemoryManager_Free(g_SpriteNames[index]);
        g_SpriteNames[index] = nullptr;
    }
    return true;
}

namespace {
// Deletes every sprite (a game-data sprite put aside by a texture group included) and the
// arrays; with `names`, the names and the map too.
void DeleteSprites() {
    for (int32_t i = 0; i < g_SpriteCount; ++i) {
        if (i < g_GameDataSpriteCount && g_GameDataSprites[i] != g_SpriteTable[i]) delete g_GameDataSprites[i];
        delete g_SpriteTable[i];
    }
    MemoryManager_Free(g_SpriteTable);
    MemoryManager_Free(g_GameDataSprites);
    g_SpriteTable = g_GameDataSprites = nullptr;
    g_SpriteCount = g_GameDataSpriteCount = 0;
}
void FreeNames() {
    for (int32_t i = 0; i < g_SpriteCount; ++i) MemoryManager_Free(g_SpriteNames[i]);
    MemoryManager_Free(g_SpriteNames);
    g_SpriteNames = nullptr;
    HashStrMap::Destroy(g_SpriteNameMap);
    g_SpriteNameMap = nullptr;
}
} // namespace

void Sprite_FreeTable() {
    FreeNames();
    DeleteSprites();
    g_SpriteNameMap = HashStrMap::Create(8);
}

void Sprite_FreeAll() {
    FreeNames();
    for (int32_t i = 0; i < g_SpriteCount; ++i)
        if (g_SpriteTable[i]) g_SpriteTable[i]->ReleaseTextures();
    DeleteSprites();
}

void Sprite_InitTextures() {
    for (int32_t i = 0; i < g_SpriteCount; ++i) {
        if (CSprite* sprite = g_SpriteTable[i]) {
            sprite->RebuildTextures(false, false);
            sprite->RebuildFrames();
        }
    }
}

void Sprite_Shutdown() {}

void Sprite_RestoreOriginal(int32_t index) {
    if (index < 0 || index >= g_GameDataSpriteCount || !g_GameDataSprites[index]) return;
    if (!g_SpriteTable[index]) g_SpriteTable[index] = g_GameDataSprites[index];
}
