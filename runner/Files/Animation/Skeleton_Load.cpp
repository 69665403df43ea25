// The asynchronous skeleton load of sprite_add: texts read on workers, parsed by a job, page
// images read by workers, textures made on the main thread.
#include "Files/Animation/Skeleton_Load.h"

#include <cstring>
#include <string>

#include "Files/Animation/Kit/Kit.h"
#include "Files/Animation/SkeletonSprite_Class.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TextureLoad.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Platform/JobManager.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr const char* kUnit = "Skeleton_Load";
// The request states this load moves through (the manager's numbering).
constexpr int32_t kStateTextsRead = 2;
constexpr int32_t kStateBuild = 6;
constexpr int32_t kStateNoRecord = 12;
constexpr int32_t kStateNotRead = 13;

// The manager's lock for the look-up; the request stays while its state waits on this load,
// since only a finished request is removed.
ImageLoadRequest* FindRequest(int32_t id) {
    TextureLoadManager* manager = g_TextureLoadManager;
    return manager ? manager->FindImageRequest(id) : nullptr;
}

void* IdCookie(int32_t id) { return reinterpret_cast<void*>(static_cast<intptr_t>(id)); }
int32_t IdOf(void* cookie) { return static_cast<int32_t>(reinterpret_cast<intptr_t>(cookie)); }

bool Queue(void (*job)(void*), int32_t id) {
    return g_JobManager && g_JobManager->AddJob(job, IdCookie(id), -1, nullptr, 0, false) != -1;
}

void ParseTrampoline(void* cookie) { Skeleton_ParseJob(IdOf(cookie)); }
void PageFilesTrampoline(void* cookie) { Skeleton_PageFilesJob(IdOf(cookie)); }
void AtlasRead(uint8_t* data, uint32_t size, void* cookie) { Skeleton_OnAtlasFileRead(data, size, IdOf(cookie)); }
void JsonRead(uint8_t* data, uint32_t size, void* cookie) { Skeleton_OnJsonFileRead(data, size, IdOf(cookie)); }

// A page read's (request, page) pair, owned by the read until its callback.
struct PageCookie {
    int32_t id, page;
};
void PageRead(uint8_t* data, uint32_t size, void* cookie) {
    auto* c = static_cast<PageCookie*>(cookie);
    int32_t id = c->id, page = c->page;
    delete c;
    Skeleton_OnImageLoaded(data, size, id, page);
}

// Stores one arrived text (or none) and counts it in.
void StoreText(uint8_t* data, uint32_t length, int32_t id, bool atlas) {
    ImageLoadRequest* r = FindRequest(id);
    if (!r) {
        MemoryManager_Free(data);
        return;
    }
    if (data && length > 0) {
        (atlas ? r->atlasLength : r->jsonLength).store(length);
        MemoryManager_Free((atlas ? r->atlasText : r->jsonText).exchange(data));
    } else {
        MemoryManager_Free(data);
    }
    r->pendingPages.fetch_sub(1);
}

// Reads a file now from the save area, else starts reading it from the bundle; a file in
// neither place arrives with no data.
void ReadText(const std::string& name, int32_t id, bool atlas) {
    uint32_t size = 0;
    if (uint8_t* bytes = ReadSaveFile(name.c_str(), &size)) {
        StoreText(bytes, size, id, atlas);
        return;
    }
    if (!ReadBundleFileAsync(name.c_str(), atlas ? AtlasRead : JsonRead, IdCookie(id))) StoreText(nullptr, 0, id, atlas);
}

template <typename T>
T* Grow(T* items, int32_t count) {
    auto* grown = static_cast<T*>(MemoryManager_Alloc(sizeof(T) * size_t(count + 1), kUnit, __LINE__, true));
    if (items && count > 0) std::memcpy(grown, items, sizeof(T) * size_t(count));
    MemoryManager_Free(items);
    return grown;
}

} // namespace

bool CSkeletonSprite::LoadAsync(const std::string& baseName, const std::string& folder, int32_t requestId) {
    ImageLoadRequest* r = FindRequest(requestId);
    if (!r) return false;
    Skeleton_PrepareKit();
    MemoryManager_Free(r->skeletonFolder);
    r->skeletonFolder = MemoryManager_Strdup(folder.c_str());
    r->pendingPages.store(2);
    ReadText(folder + baseName + ".atlas", requestId, true);
    ReadText(folder + baseName + ".json", requestId, false);
    if (!Queue(ParseTrampoline, requestId)) {
        r->state.store(kStateNotRead);
        return false;
    }
    return true;
}

void Skeleton_OnAtlasFileRead(uint8_t* data, uint32_t length, int32_t requestId) { StoreText(data, length, requestId, true); }
void Skeleton_OnJsonFileRead(uint8_t* data, uint32_t length, int32_t requestId) { StoreText(data, length, requestId, false); }

void Skeleton_ParseJob(int32_t requestId) {
    ImageLoadRequest* r = FindRequest(requestId);
    if (!r) return;
    if (r->pendingPages.load() > 0) {
        if (!Queue(ParseTrampoline, requestId)) r->state.store(kStateNotRead);
        return;
    }
    uint8_t* atlasText = r->atlasText.load();
    uint8_t* jsonText = r->jsonText.load();
    if (!atlasText || !jsonText) {
        r->state.store(kStateNotRead);
        return;
    }
    auto* record = static_cast<CSkeletonSprite*>(r->skeletonLoader);
    if (!record) {
        r->state.store(kStateNoRecord);
        return;
    }
    // The request is the atlas's renderer object: the page hook records paths in it.
    std::string error;
    record->atlas = kit::Atlas_Create(reinterpret_cast<const char*>(atlasText), r->atlasLength.load(),
                                      r->skeletonFolder ? r->skeletonFolder : "", r, &error);
    if (record->atlas) {
        record->jsonReader = new kit::SkeletonJson(record->atlas);
        record->skeletonData =
            record->jsonReader->ReadSkeletonData(reinterpret_cast<const char*>(jsonText), r->jsonLength.load());
        if (!record->skeletonData) error = record->jsonReader->Error();
    }
    if (!record->skeletonData) {
        record->error = error;
        g_DebugConsole.Output("Error: %s\n", error.c_str());
        r->state.store(kStateNotRead);
        return;
    }
    r->state.store(kStateTextsRead);
}

void Skeleton_RecordAsyncPage(kit::AtlasPage* page, const char* path) {
    auto* r = static_cast<ImageLoadRequest*>(page->atlas->rendererObject);
    int32_t n = r->pageCount;
    r->pageNames = Grow(r->pageNames, n);
    r->pageData = Grow(r->pageData, n);
    r->pageBytes = Grow(r->pageBytes, n);
    r->pagePixels = Grow(r->pagePixels, n);
    r->pageWidths = Grow(r->pageWidths, n);
    r->pageHeights = Grow(r->pageHeights, n);
    r->skeletonPages = Grow(r->skeletonPages, n);
    r->pageNames[n] = MemoryManager_Strdup(path);
    r->skeletonPages[n] = page;
    r->pageCount = n + 1;
}

bool Skeleton_StartPageReads(ImageLoadRequest* r) {
    int32_t id = r->id, count = r->pageCount;
    r->pendingPages.store(count);
    for (int32_t i = 0; i < count; ++i) {
        uint32_t size = 0;
        if (uint8_t* bytes = ReadSaveFile(r->pageNames[i], &size)) {
            Skeleton_OnImageLoaded(bytes, size, id, i);
            continue;
        }
        auto* cookie = new PageCookie{id, i};
        if (!ReadBundleFileAsync(r->pageNames[i], PageRead, cookie)) {
            delete cookie;
            Skeleton_OnImageLoaded(nullptr, 0, id, i);
        }
    }
    return Queue(PageFilesTrampoline, id);
}

void Skeleton_OnImageLoaded(uint8_t* data, uint32_t length, int32_t requestId, int32_t pageIndex) {
    ImageLoadRequest* r = FindRequest(requestId);
    if (!r || pageIndex < 0 || pageIndex >= r->pageCount) {
        MemoryManager_Free(data);
        return;
    }
    if (data && length > 0) {
        r->pageData[pageIndex] = data;
        r->pageBytes[pageIndex] = length;
    } else {
        MemoryManager_Free(data);
    }
    r->pendingPages.fetch_sub(1);
}

void Skeleton_PageFilesJob(int32_t requestId) {
    ImageLoadRequest* r = FindRequest(requestId);
    if (!r) return;
    if (r->pendingPages.load() > 0) {
        if (!Queue(PageFilesTrampoline, requestId)) r->state.store(kStateNotRead);
        return;
    }
    // Pages are decoded as their textures are made on the main thread.
    r->state.store(kStateBuild);
}

bool Skeleton_OnTextureLoaded(int32_t requestId) {
    ImageLoadRequest* r = FindRequest(requestId);
    auto* record = r ? static_cast<CSkeletonSprite*>(r->skeletonLoader) : nullptr;
    if (!record || !record->atlas || record->atlas->rendererObject != r) return false;
    for (int32_t i = 0; i < r->pageCount; ++i) {
        if (!r->pageData[i] || r->pageBytes[i] == 0) continue;
        int32_t texture = GR_Texture_AddImage(r->pageData[i], int32_t(r->pageBytes[i]));
        if (texture < 0) continue;
        // The texture owns the encoded bytes from here on.
        r->pageData[i] = nullptr;
        r->pageBytes[i] = 0;
        auto* page = static_cast<kit::AtlasPage*>(r->skeletonPages[i]);
        auto* texture_record = new SkeletonPageTexture();
        texture_record->textureId = texture;
        page->rendererObject = texture_record;
    }
    record->atlas->rendererObject = nullptr;
    return true;
}
