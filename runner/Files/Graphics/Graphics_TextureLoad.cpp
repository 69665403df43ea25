#include "Files/Graphics/Graphics_TextureLoad.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "Files/Animation/Skeleton_Load.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Graphics/Graphics_ImageSubject.h"
#include "Files/Graphics/Graphics_PNG.h"
#include "Files/Graphics/Graphics_QOI.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TextureGroup.h"
#include "Files/Graphics_API/DirectX11/TexturesM.h"
#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"
#include "Files/Graphics_API/JPEG_Main.h"
#include "Files/IO/IO_Files.h"
#include "Files/IO/LoadSaveFOpen_Async.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Platform/MemoryManager.h"
#include "Platform/Mutex.h"

TextureLoadManager* g_TextureLoadManager = nullptr;

namespace {

// Page request states.
enum : int32_t {
    kPageNew = 0, kPageChoose = 1, kPageReading = 2, kPageDecode = 3, kPageDecoding = 4, kPageCreateFromData = 5,
    kPageCreateFromPixels = 6, kPagePrefetch = 7, kPageDone = 8, kPageCancelled = 9, kPageFinished = 10,
    kPageNoTexture = 11, kPageFileNotRead = 12, kPageDecodeFailed = 13,
};
// Group request states.
enum : int32_t {
    kGroupNew = 0, kGroupWaiting = 1, kGroupLoaded = 2, kGroupCancelled = 3, kGroupFinished = 4, kGroupMissing = 5,
    kGroupTextureFailed = 6,
};
// Image request states.
enum : int32_t {
    kImageNew = 0, kImageWaitingForFile = 1, kImageReadPages = 2, kImageReadingPages = 3, kImageDecodePages = 4,
    kImageDecodingPages = 5, kImageBuild = 6, kImageSuccess = 7, kImageTargetDeleted = 8, kImageFailed = 10,
    kImageFinished = 11, kImageNothingToBuild = 12, kImageReadNotScheduled = 13, kImageDecodeNotScheduled = 14,
    kImageBuildFailed = 15,
};

constexpr int32_t kFileNameSize = 260;
std::atomic<int32_t> g_NextImageId{0};

int32_t NextFrom(std::atomic<int32_t>* counter) {
    int32_t id = counter->fetch_add(1);
    if (id < 0) {
        counter->store(1);
        id = 0;
    }
    return id;
}

template <class R>
void Append(R*& head, R*& tail, int32_t& count, R* request) {
    request->previous = tail;
    request->next = nullptr;
    (tail ? tail->next : head) = request;
    tail = request;
    ++count;
}

template <class R>
void Unlink(R*& head, R*& tail, int32_t& count, R* request) {
    (request->previous ? request->previous->next : head) = request->next;
    (request->next ? request->next->previous : tail) = request->previous;
    request->next = request->previous = nullptr;
    --count;
}

void FreeData(PageLoadRequest* r) {
    MemoryManager_Free(r->data.exchange(nullptr));
    r->byteCount.store(0);
}

void FreePixels(PageLoadRequest* r) { MemoryManager_Free(r->pixels.exchange(nullptr)); }

void FreePageRequest(PageLoadRequest* r) {
    FreeData(r);
    FreePixels(r);
    MemoryManager_Free(r->fileName);
    delete r;
}

bool OwnsTexture(const GR_Texture* slot) { return slot && slot->texture && !slot->borrowed; }

bool StartsWith(const uint8_t* data, uint32_t size, const char* magic, uint32_t length) {
    return data && size >= length && std::memcmp(data, magic, length) == 0;
}

int32_t DecoderKind(const uint8_t* data, uint32_t size) {
    if (StartsWith(data, size, "\x89PNG", 4)) return 1;
    if (StartsWith(data, size, "fioq", 4) || StartsWith(data, size, "2zoq", 4)) return 2;
    if (StartsWith(data, size, "GIF8", 4)) return 3;
    if (StartsWith(data, size, "\xFF\xD8\xFF", 3)) return 4;
    if (size >= 4 && (uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24) ==
                         0x5CA1AB13u)
        return 5;
    return -1;
}

void* Cookie(int32_t id) { return reinterpret_cast<void*>(intptr_t(id)); }
int32_t FromCookie(void* cookie) { return int32_t(reinterpret_cast<intptr_t>(cookie)); }

// Worker-side trampolines: the manager finds the request by id.
void PageFileRead(uint8_t* data, uint32_t size, void* cookie) {
    if (g_TextureLoadManager) g_TextureLoadManager->OnPageFileRead(data, size, FromCookie(cookie));
    else MemoryManager_Free(data);
}
void PagePNGDecoded(uint8_t* pixels, int32_t width, int32_t height, void* cookie) {
    if (g_TextureLoadManager) g_TextureLoadManager->OnPageDecoded(pixels, width, height, FromCookie(cookie));
    else MemoryManager_Free(pixels);
}
void PageQOIDecoded(uint8_t* pixels, int32_t width, int32_t height, void* cookie, int32_t) {
    PagePNGDecoded(pixels, width, height, cookie);
}
void PageGIFDecoded(uint8_t* pixels, int32_t width, int32_t height, uint64_t id) {
    PagePNGDecoded(pixels, width, height, Cookie(int32_t(id)));
}
void PageJPEGDecoded(uint8_t* pixels, int32_t width, int32_t height, uint64_t id, uint8_t) {
    PagePNGDecoded(pixels, width, height, Cookie(int32_t(id)));
}

// Processing runs outside the lock; the lock guards the lists and the walks over them.
class LockScope {
public:
    explicit LockScope(TextureLoadManager* manager) : m_manager(manager) { m_manager->Lock(); }
    ~LockScope() { m_manager->Unlock(); }
    LockScope(const LockScope&) = delete;
    LockScope& operator=(const LockScope&) = delete;

private:
    TextureLoadManager* m_manager;
};

} // namespace

TextureLoadManager::~TextureLoadManager() {
    while (PageLoadRequest* r = pageHead) {
        Unlink(pageHead, pageTail, pageCount, r);
        FreePageRequest(r);
    }
    while (GroupLoadRequest* r = groupHead) {
        Unlink(groupHead, groupTail, groupCount, r);
        delete r;
    }
    while (ImageLoadRequest* r = imageHead) {
        Unlink(imageHead, imageTail, imageCount, r);
        ImageLoadRequest_Destroy(r);
        delete r;
    }
    delete lock;
}

void TextureLoadManager::Init() {
    if (!lock) lock = new Mutex("TextureLoadMutex");
}

void TextureLoadManager::Lock() {
    if (lock) lock->Lock();
}

void TextureLoadManager::Unlock() {
    if (lock) lock->Unlock();
}

int32_t TextureLoadManager::NextId(int32_t* counter) {
    int32_t id = *counter;
    *counter = id == INT32_MAX ? 0 : id + 1;
    return id;
}

PageLoadRequest* TextureLoadManager::NewPageRequest(int32_t texture, bool fetch) {
    auto* r = new PageLoadRequest;
    r->id = NextId(&m_nextPageId);
    r->textureId = texture;
    r->fetch = fetch;
    return r;
}

GroupLoadRequest* TextureLoadManager::NewGroupRequest(int32_t group, bool fetch) {
    auto* r = new GroupLoadRequest;
    r->id = NextId(&m_nextGroupId);
    r->group = group;
    r->fetch = fetch;
    return r;
}

PageLoadRequest* TextureLoadManager::FindFetchingPageRequest(int32_t texture) {
    LockScope scope(this);
    for (PageLoadRequest* r = pageHead; r; r = r->next)
        if (r->textureId == texture && r->fetch) return r;
    return nullptr;
}

GroupLoadRequest* TextureLoadManager::FindFetchingGroupRequest(int32_t group) {
    LockScope scope(this);
    for (GroupLoadRequest* r = groupHead; r; r = r->next)
        if (r->group == group && r->fetch) return r;
    return nullptr;
}

PageLoadRequest* TextureLoadManager::FindPageRequest(int32_t id) {
    LockScope scope(this);
    for (PageLoadRequest* r = pageHead; r; r = r->next)
        if (r->id == id) return r;
    return nullptr;
}

ImageLoadRequest* TextureLoadManager::FindImageRequest(int32_t id) {
    LockScope scope(this);
    for (ImageLoadRequest* r = imageHead; r; r = r->next)
        if (r->id == id) return r;
    return nullptr;
}

int32_t TextureLoadManager::FindGroupRequest(int32_t group, bool fetch) {
    LockScope scope(this);
    for (GroupLoadRequest* r = groupHead; r; r = r->next)
        if (r->group == group && (!fetch || r->fetch)) return r->id;
    return -1;
}

void TextureLoadManager::ReadPageFile(PageLoadRequest* r, bool async) {
    GR_Texture* slot = r->slot;
    TextureGroup* group = TextureGroup_Get(slot->group);
    char name[kFileNameSize];
    name[0] = 0;
    uint8_t* data = nullptr;
    uint32_t size = 0;
    bool fromBuffer = false;
    if (group && group->loadType == TextureGroup_Added) {
        int32_t e = 0;
        while (e < group->textureCount && group->textures[e] != r->textureId) ++e;
        if (e < group->textureCount && group->fileNames && group->fileNames[e]) {
            std::snprintf(name, sizeof name, "%s", group->fileNames[e]);
        } else if (e < group->textureCount && group->buffers && group->buffers[e]) {
            IBuffer* buffer = group->buffers[e];
            fromBuffer = true;
            size = uint32_t(buffer->m_Size > 0 ? buffer->m_Size : 0);
            data = static_cast<uint8_t*>(MemoryManager_Alloc(size + 1, __FILE__, __LINE__, true));
            if (data && size) std::memcpy(data, buffer->m_pData, size);
        }
    } else if (group && group->directory && group->directory[0]) {
        std::snprintf(name, sizeof name, "%s/%s_%d%s", group->directory, group->name ? group->name : "",
                      slot->fileIndex, group->extension ? group->extension : "");
    } else if (group) {
        std::snprintf(name, sizeof name, "%s_%d%s", group->name ? group->name : "", slot->fileIndex,
                      group->extension ? group->extension : "");
    } else {
        std::snprintf(name, sizeof name, "texture_%d.vxtex", slot->pageIndex);
    }
    MemoryManager_Free(r->fileName);
    r->fileName = MemoryManager_Strdup(name);
    if (!fromBuffer) {
        if (FileExistsInSaveArea(name)) {
            data = ReadSaveFile(name, &size);
        } else if (async) {
            r->state.store(kPageReading);
            if (!ReadBundleFileAsync(name, PageFileRead, Cookie(r->id))) {
                slot->loadFailed = -1;
                r->state.store(kPageFileNotRead);
            }
            return;
        } else {
            data = ReadBundleFile(name, &size);
        }
    }
    if (data && size) {
        r->data.store(data);
        r->byteCount.store(size);
        r->state.store(async && r->fetch ? kPageDecode : kPageCreateFromData);
    } else {
        MemoryManager_Free(data);
        slot->loadFailed = -1;
        r->state.store(kPageFileNotRead);
    }
}

void TextureLoadManager::StartDecode(PageLoadRequest* r, bool async) {
    uint8_t* data = r->data.load();
    uint32_t size = r->byteCount.load();
    r->decoderKind = DecoderKind(data, size);
    // The decoder jobs take the subject with them.
    ImageSubjectScope subject(r->fileName ? r->fileName : "");
    bool started = false;
    // The request keeps the data until the decode has called back (it waits in state 4).
    r->state.store(kPageDecoding);
    if (async && r->decoderKind == 1) started = DecodePNGAsync(data, size, PagePNGDecoded, Cookie(r->id), 0, false);
    else if (async && r->decoderKind == 2) started = DecodeQOIAsync(data, size, PageQOIDecoded, Cookie(r->id), 0, 0);
    else if (async && r->decoderKind == 3) started = DecodeGIFAsync(data, size, PageGIFDecoded, uint64_t(r->id), -1, 0);
    else if (async && r->decoderKind == 4) started = DecodeJPEGAsync(data, size, PageJPEGDecoded, uint64_t(r->id), -1, 0);
    if (!started) r->state.store(kPageCreateFromData);
}

void TextureLoadManager::CreatePageTexture(PageLoadRequest* r) {
    uint8_t* data = r->data.load();
    uint32_t size = r->byteCount.load();
    if (g_TextureDebugMessages > 0)
        g_DebugConsole.Output("Loaded texture - %s - %d(%08x)\n", r->fileName ? r->fileName : "", int(size),
                              unsigned(size));
    TextureImageInfo info{};
    ImageSubjectScope subject(r->fileName ? r->fileName : "");
    D3DTexture* texture = D3DTexture_CreateFromImage(data, int32_t(size), &info, false);
    if (!texture) {
        r->state.store(kPageDecodeFailed);
        return;
    }
    // The object owns the block now.
    r->data.store(nullptr);
    r->byteCount.store(0);
    GR_Texture_Adopt(r->slot, r->textureId, texture, info);
}

bool TextureLoadManager::ProcessPageRequest(PageLoadRequest* r, bool async) {
    for (;;) {
        GR_Texture* slot = r->slot;
        bool result = true;
        switch (r->state.load()) {
        case kPageNew:
            r->slot = GR_Texture_Exists(r->textureId);
            r->state.store(r->slot ? kPageChoose : kPageNoTexture);
            if (async) {
                LockScope scope(this);
                Append(pageHead, pageTail, pageCount, r);
            }
            break;
        case kPageChoose:
            if (r->cancelled.load()) r->state.store(kPageCancelled);
            else if (!slot) r->state.store(kPageNoTexture);
            else if (OwnsTexture(slot)) r->state.store(r->fetch ? kPagePrefetch : kPageDone);
            else ReadPageFile(r, async);
            break;
        case kPageReading:
        case kPageDecoding:
            // Only a worker moves these on; a synchronous request cannot wait for one.
            if (!async) r->state.store(r->state.load() == kPageReading ? kPageFileNotRead : kPageDecodeFailed);
            break;
        case kPageDecode:
            if (r->cancelled.load()) FreeData(r), r->state.store(kPageCancelled);
            else if (!slot) r->state.store(kPageNoTexture);
            else if (OwnsTexture(slot)) FreeData(r), r->state.store(r->fetch ? kPagePrefetch : kPageDone);
            else if (!r->data.load()) slot->loadFailed = -1, r->state.store(kPageFileNotRead);
            else StartDecode(r, async);
            break;
        case kPageCreateFromData:
            if (r->cancelled.load()) FreeData(r), r->state.store(kPageCancelled);
            else if (!slot) r->state.store(kPageNoTexture);
            else if (OwnsTexture(slot)) FreeData(r), r->state.store(r->fetch ? kPagePrefetch : kPageDone);
            else if (!r->data.load()) slot->loadFailed = -1, r->state.store(kPageFileNotRead);
            else {
                r->state.store(r->fetch ? kPagePrefetch : kPageDone);
                CreatePageTexture(r);
            }
            break;
        case kPageCreateFromPixels:
            if (r->cancelled.load()) FreeData(r), FreePixels(r), r->state.store(kPageCancelled);
            else if (!slot) r->state.store(kPageNoTexture);
            else if (OwnsTexture(slot)) FreeData(r), FreePixels(r), r->state.store(kPageDone);
            else if (!r->data.load()) slot->loadFailed = -1, r->state.store(kPageFileNotRead);
            else {
                r->state.store(kPageDone);
                CreatePageTexture(r);
                if (OwnsTexture(slot)) GR_Texture_UploadPixels(slot->texture, r->pixels.load(), r->width, r->height);
                FreePixels(r);
            }
            break;
        case kPagePrefetch:
            if (!r->cancelled.load() && OwnsTexture(slot)) D3DTexture_Prefetch(slot->texture);
            r->state.store(kPageDone);
            break;
        case kPageDone:
        case kPageCancelled:
            if (slot) TextureGroup_UpdateStatus(slot->group);
            r->state.store(kPageFinished);
            break;
        case kPageFileNotRead:
            // A page whose file was not read marks its slot, so that its group reports the failure.
            if (slot) slot->loadFailed = -1;
            [[fallthrough]];
        case kPageNoTexture:
        case kPageDecodeFailed:
            if (slot) TextureGroup_UpdateStatus(slot->group);
            r->state.store(kPageFinished);
            result = false;
            break;
        default:
            return true;
        }
        if (async || r->state.load() == kPageFinished) return result;
    }
}

bool TextureLoadManager::ProcessGroupRequest(GroupLoadRequest* r, bool async) {
    for (;;) {
        bool result = true;
        TextureGroup* group = TextureGroup_Get(r->group);
        switch (r->state.load()) {
        case kGroupNew:
            if (group) {
                for (int32_t i = 0; i < group->textureCount; ++i) {
                    int32_t id = group->textures[i];
                    if (id < 0 || id >= GR_Texture_Count()) continue;
                    PageLoadRequest* page = NewPageRequest(id, r->fetch);
                    ProcessPageRequest(page, async);
                    if (!async) FreePageRequest(page);
                }
                r->state.store(kGroupWaiting);
            } else {
                r->state.store(kGroupMissing);
            }
            if (async) {
                LockScope scope(this);
                Append(groupHead, groupTail, groupCount, r);
            }
            break;
        case kGroupWaiting:
            if (r->cancelled.load()) r->state.store(kGroupCancelled);
            else if (!group) r->state.store(kGroupMissing);
            else if (group->failed) r->state.store(kGroupTextureFailed);
            else if (group->loaded && (!r->fetch || group->fetched)) r->state.store(kGroupLoaded);
            // Synchronous page requests have all ended: what is not loaded now never will be.
            else if (!async) r->state.store(kGroupTextureFailed);
            break;
        case kGroupLoaded:
        case kGroupCancelled:
            r->state.store(kGroupFinished);
            break;
        case kGroupMissing:
        case kGroupTextureFailed:
            r->state.store(kGroupFinished);
            result = false;
            break;
        default:
            return true;
        }
        if (async || r->state.load() == kGroupFinished) return result;
    }
}

void TextureLoadManager::PostImageEvent(ImageLoadRequest* r, int32_t status) {
    int32_t map = BuildDsMap(4, "filename", 0.0, r->fileName ? r->fileName : "", "id", double(r->sprite), nullptr,
                             "http_status", double(r->httpStatus), nullptr, "status", double(status), nullptr);
    CreateAsyncEventRequest(map, 60);
}

bool TextureLoadManager::ProcessImageRequest(ImageLoadRequest* r, bool async) {
    for (;;) {
        bool result = true;
        int32_t state = r->state.load();
        switch (state) {
        case kImageNew:
            r->state.store(kImageWaitingForFile);
            if (async) {
                LockScope scope(this);
                Append(imageHead, imageTail, imageCount, r);
            }
            break;
        case kImageWaitingForFile:
        case kImageReadingPages:
        case kImageDecodingPages:
            // The sprite side's callbacks move these on; a synchronous request cannot wait.
            if (!async) r->state.store(kImageNothingToBuild);
            break;
        case kImageReadPages:
            // A skeleton's texts are read: its page images are read next, on workers.
            if (r->targetDeleted.load()) r->state.store(kImageTargetDeleted);
            else if (async && r->skeletonLoader && Skeleton_StartPageReads(r)) r->state.store(kImageReadingPages);
            else r->state.store(kImageNothingToBuild);
            break;
        case kImageDecodePages:
            // Skeleton pages are decoded when their textures are made; no request asks for more.
            if (r->targetDeleted.load()) r->state.store(kImageTargetDeleted);
            else r->state.store(kImageNothingToBuild);
            break;
        case kImageBuild:
            if (r->targetDeleted.load()) r->state.store(kImageTargetDeleted);
            else if (Sprite_Exists(r->sprite))
                r->state.store(Sprite_BuildFromRequest(r->sprite, r) ? kImageSuccess : kImageBuildFailed);
            else r->state.store(kImageNothingToBuild);
            break;
        case kImageSuccess:
            PostImageEvent(r, 0);
            r->handedOver = true;
            r->state.store(kImageFinished);
            break;
        case kImageTargetDeleted:
            PostImageEvent(r, -2);
            r->state.store(kImageFinished);
            break;
        case kImageNothingToBuild:
        case kImageReadNotScheduled:
        case kImageDecodeNotScheduled:
        case kImageBuildFailed:
            PostImageEvent(r, -3 - (state - kImageNothingToBuild));
            r->state.store(kImageFailed);
            result = false;
            break;
        case kImageFailed:
            r->state.store(kImageFinished);
            result = false;
            break;
        default:
            return true;
        }
        if (async || r->state.load() == kImageFinished) return result;
    }
}

void TextureLoadManager::Update() {
    LockScope scope(this);
    for (PageLoadRequest *r = pageHead, *next; r; r = next) {
        next = r->next;
        ProcessPageRequest(r, true);
        if (r->state.load() == kPageFinished) {
            Unlink(pageHead, pageTail, pageCount, r);
            FreePageRequest(r);
        }
    }
    for (ImageLoadRequest *r = imageHead, *next; r; r = next) {
        next = r->next;
        ProcessImageRequest(r, true);
        if (r->state.load() == kImageFinished) {
            Unlink(imageHead, imageTail, imageCount, r);
            ImageLoadRequest_Destroy(r);
            delete r;
        }
    }
    for (GroupLoadRequest *r = groupHead, *next; r; r = next) {
        next = r->next;
        ProcessGroupRequest(r, true);
        if (r->state.load() == kGroupFinished) {
            Unlink(groupHead, groupTail, groupCount, r);
            delete r;
        }
    }
}

bool TextureLoadManager::LoadGroup(int32_t index, bool fetch, bool async) {
    TextureGroup* group = TextureGroup_Get(index);
    if (!group) {
        g_DebugConsole.Output("TextureLoadManager::LoadGroup(): Texture group with index %d not found\n", index);
        return false;
    }
    if (group->loadType == TextureGroup_Default) {
        g_DebugConsole.Output("TextureLoadManager::LoadGroup(): Only dynamic groups can be loaded with "
                              "texturegroup_load() - \"%s\" is of type Default\n",
                              group->name ? group->name : "");
        return true;
    }
    if (group->loaded && (!fetch || group->fetched)) return true;
    if (FindGroupRequest(index, fetch) >= 0) return false;
    GroupLoadRequest* r = NewGroupRequest(index, fetch);
    if (async) return ProcessGroupRequest(r, true);
    ProcessGroupRequest(r, false);
    delete r;
    group = TextureGroup_Get(index);
    return group && group->loaded && (!fetch || group->fetched);
}

bool TextureLoadManager::UnloadGroup(int32_t index) {
    TextureGroup* group = TextureGroup_Get(index);
    if (!group) {
        g_DebugConsole.Output("TextureLoadManager::UnloadGroup(): Texture group with index %d not found\n", index);
        return false;
    }
    if (group->loadType == TextureGroup_Default) {
        g_DebugConsole.Output("TextureLoadManager::UnloadGroup(): Texture group %s is in WAD and can't be unloaded\n",
                              group->name ? group->name : "");
        return false;
    }
    CancelGroupRequests(index, true);
    GR_Batch_Flush();
    for (int32_t i = 0; i < group->textureCount; ++i)
        if (GR_Texture_Exists(group->textures[i])) GR_Texture_Free(group->textures[i]);
    TextureGroup_UpdateStatus(index);
    return true;
}

void TextureLoadManager::CancelGroupRequest(GroupLoadRequest* request, bool alsoPages) {
    LockScope scope(this);
    request->cancelled.store(true);
    TextureGroup* group = TextureGroup_Get(request->group);
    if (!alsoPages || !group) return;
    for (PageLoadRequest* r = pageHead; r; r = r->next)
        for (int32_t i = 0; i < group->textureCount; ++i)
            if (group->textures[i] == r->textureId) r->cancelled.store(true);
}

void TextureLoadManager::CancelGroupRequests(int32_t group, bool alsoPages) {
    LockScope scope(this);
    for (GroupLoadRequest* r = groupHead; r; r = r->next)
        if (r->group == group) CancelGroupRequest(r, alsoPages);
}

void TextureLoadManager::CancelTextureRequests(int32_t texture, bool alsoGroup) {
    LockScope scope(this);
    for (PageLoadRequest* r = pageHead; r; r = r->next) {
        if (r->textureId != texture) continue;
        r->cancelled.store(true);
        if (alsoGroup && r->slot)
            for (GroupLoadRequest* g = groupHead; g; g = g->next)
                if (g->group == r->slot->group) g->cancelled.store(true);
    }
}

void TextureLoadManager::MarkSpriteDeleted(int32_t sprite) {
    LockScope scope(this);
    for (ImageLoadRequest* r = imageHead; r; r = r->next)
        if (r->sprite == sprite) r->targetDeleted.store(true);
}

void TextureLoadManager::OnPageFileRead(uint8_t* data, uint32_t byteCount, int32_t requestId) {
    LockScope scope(this);
    PageLoadRequest* r = FindPageRequest(requestId);
    if (!r) {
        MemoryManager_Free(data);
        return;
    }
    if (data && byteCount) {
        r->data.exchange(data);
        r->byteCount.exchange(byteCount);
        r->state.exchange(r->fetch ? kPageDecode : kPageCreateFromData);
    } else {
        MemoryManager_Free(data);
        r->state.exchange(kPageFileNotRead);
    }
}

void TextureLoadManager::OnPageDecoded(uint8_t* pixels, int32_t width, int32_t height, int32_t requestId) {
    LockScope scope(this);
    PageLoadRequest* r = FindPageRequest(requestId);
    if (!r) {
        MemoryManager_Free(pixels);
        return;
    }
    if (pixels) {
        r->pixels.exchange(pixels);
        r->width.exchange(width);
        r->height.exchange(height);
        r->state.exchange(kPageCreateFromPixels);
    } else {
        r->state.exchange(kPageDecodeFailed);
    }
}

bool GR_Texture_EnsureLoaded(int32_t id, bool acceptPending, bool force, bool synchronous, bool wholeGroup) {
    GR_Texture* slot = GR_Texture_Exists(id);
    if (!slot) return false;
    bool ready = OwnsTexture(slot);
    TextureLoadManager* manager = g_TextureLoadManager;
    if (!manager) return acceptPending || ready;
    if (!force && !slot->internal && !manager->implicitLoading) return acceptPending || ready;
    bool async = !synchronous && manager->asynchronous;
    TextureGroup* group = wholeGroup ? TextureGroup_Get(slot->group) : nullptr;
    if (group && group->loadType == TextureGroup_WholeGroup) {
        if (group->loaded) return true;
        if (manager->FindFetchingGroupRequest(slot->group)) return acceptPending || ready;
        GroupLoadRequest* r = manager->NewGroupRequest(slot->group, true);
        manager->ProcessGroupRequest(r, async);
        if (!async) delete r;
        return acceptPending || ready || OwnsTexture(slot);
    }
    if (ready) return true;
    if (manager->FindFetchingPageRequest(id)) return acceptPending;
    PageLoadRequest* r = manager->NewPageRequest(id, true);
    manager->ProcessPageRequest(r, async);
    if (!async) FreePageRequest(r);
    return acceptPending || OwnsTexture(slot);
}

void ImageLoadRequest_Init(ImageLoadRequest* request, const char* fileName, int32_t sprite, int32_t frames,
                           int32_t option1, int32_t option2, int32_t option3) {
    request->id = NextFrom(&g_NextImageId);
    request->sprite = sprite;
    request->frameCount = frames > 0 ? frames : 0;
    request->options[0] = option1;
    request->options[1] = option2;
    request->options[2] = option3;
    request->fileName = fileName ? MemoryManager_Strdup(fileName) : nullptr;
    request->httpStatus = 200;
    request->state.store(kImageNew);
}

void ImageLoadRequest_Destroy(ImageLoadRequest* request) {
    MemoryManager_Free(request->fileName);
    request->fileName = nullptr;
    if (!request->handedOver) MemoryManager_Free(request->data.exchange(nullptr));
    MemoryManager_Free(request->pixels.exchange(nullptr));
    MemoryManager_Free(request->frames);
    request->frames = nullptr;
    for (int32_t i = 0; i < request->pageCount; ++i) {
        if (request->pagePixels) MemoryManager_Free(request->pagePixels[i]);
        if (!request->handedOver && request->pageData) MemoryManager_Free(request->pageData[i]);
        if (request->pageNames) MemoryManager_Free(request->pageNames[i]);
    }
    if (!request->handedOver && request->skeletonLoader && request->freeSkeletonLoader)
        request->freeSkeletonLoader(request->skeletonLoader);
    request->skeletonLoader = nullptr;
    MemoryManager_Free(request->skeletonFolder);
    MemoryManager_Free(request->atlasText.exchange(nullptr));
    MemoryManager_Free(request->jsonText.exchange(nullptr));
    MemoryManager_Free(request->skeletonPages);
    request->skeletonFolder = nullptr;
    request->skeletonPages = nullptr;
    MemoryManager_Free(request->pagePixels);
    MemoryManager_Free(request->pageData);
    MemoryManager_Free(request->pageBytes);
    MemoryManager_Free(request->pageWidths);
    MemoryManager_Free(request->pageHeights);
    MemoryManager_Free(request->pageNames);
    request->pagePixels = nullptr;
    request->pageData = nullptr;
    request->pageBytes = nullptr;
    request->pageWidths = nullptr;
    request->pageHeights = nullptr;
    request->pageNames = nullptr;
    request->pageCount = 0;
}
