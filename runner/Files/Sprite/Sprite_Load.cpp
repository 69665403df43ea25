// Loading sprites from images at run time: the synchronous file and "data:" loads, HTTP loads,
// and sprite_add_ext's requests that move through the texture load manager.
#include "Files/Sprite/Sprite_Load.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <strings.h>

#include "Files/Animation/SkeletonSprite_Class.h"
#include "Files/Animation/Skeleton_Load.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Function/Function_Http.h"
#include "Files/Function/Function_Resource_Asset.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics/Graphics_ImageSubject.h"
#include "Files/Graphics/Graphics_PNG.h"
#include "Files/Graphics/Graphics_QOI.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TextureLoad.h"
#include "Files/Graphics/TexturePageItem.h"
#include "Files/Graphics_API/DirectX11/TexturesM.h"
#include "Files/Graphics_API/JPEG_Main.h"
#include "Files/IO/IO_Files.h"
#include "Files/IO/LoadSaveFOpen_Async.h"
#include "Files/IO/Win32/LoadSave_Http.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Platform/MemoryManager.h"
#include "Platform/TBitmap.h"
#include "Win32/Win32_Utilities.h"

namespace {

constexpr const char* kUnit = "Files/Sprite/Sprite_Class";
// Longest full path of an image file, without its terminator.
constexpr int kMaxPath = 1024;
constexpr uint32_t kBlockMagic = 0x5CA1AB13u;
constexpr uint32_t kBlockHeaderSize = 13;
constexpr int32_t kPixelFormatBlock = 17;
// Load-manager states the sprite side sets.
constexpr int32_t kRequestDecoded = 6;
constexpr int32_t kRequestNotRead = 13;
constexpr int32_t kRequestNotDecoded = 14;

struct FreeBlock {
    void operator()(uint8_t* block) const { MemoryManager_Free(block); }
};
using Block = std::unique_ptr<uint8_t, FreeBlock>;

uint32_t U32At(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint32_t U24At(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16; }

bool StartsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }
bool IsUrl(const char* name) { return StartsWith(name, "http://") || StartsWith(name, "https://"); }

// The extension from the last '.', compared without case.
bool HasExtension(const char* path, const char* extension) {
    const char* dot = std::strrchr(path, '.');
    return dot && strcasecmp(dot, extension) == 0;
}

bool IsSkeletonName(const char* name) { return std::strlen(name) > 4 && HasExtension(name, ".json"); }

// Where a name is found: the save area first, then the bundle. A full path that does not fit
// in kMaxPath bytes is not found (never cut).
enum class Place { None, SaveArea, Bundle };
Place Resolve(const char* name, char (&path)[kMaxPath + 1]) {
    if (ResolveSavePath(path, sizeof path, name) == 0 && path[0] && FileExistsUTF8(path)) return Place::SaveArea;
    if (ResolveBundlePath(path, sizeof path, name) == 0 && path[0] && FileExistsUTF8(path)) return Place::Bundle;
    path[0] = 0;
    return Place::None;
}

uint8_t* ReadNamedFile(const char* name, uint32_t* size) {
    char path[kMaxPath + 1];
    if (Resolve(name, path) == Place::None) return nullptr;
    return ReadWholeFile(path, size);
}

// The bytes after the first comma of a "data:" URL, base64-decoded; null without a comma.
uint8_t* DecodeDataUrl(const char* url, uint32_t* size) {
    const char* comma = std::strchr(url, ',');
    if (!comma) return nullptr;
    int64_t length = Base64_DecodedLength(comma + 1);
    if (length <= 0 || length > int64_t(UINT32_MAX)) return nullptr;
    auto* bytes = static_cast<uint8_t*>(MemoryManager_Alloc(size_t(length), kUnit, __LINE__, false));
    if (!bytes) return nullptr;
    *size = uint32_t(Base64_Decode(comma + 1, length, bytes, false));
    return bytes;
}

// A bitmap of width x height whose bytes start with `bytes` (zero past them): compressed frames
// that the texture layer takes as they are.
CBitmap32* BlockBitmap(const uint8_t* bytes, uint32_t size, int32_t width, int32_t height) {
    auto* bitmap = new CBitmap32(width, height, 0);
    size_t room = size_t(bitmap->GetWidth()) * size_t(bitmap->GetHeight()) * 4;
    std::memset(bitmap->GetBits(), 0, room);
    std::memcpy(bitmap->GetBits(), bytes, std::min(room, size_t(size)));
    return bitmap;
}

// One frame of pre-compressed texels, which the texture layer takes as they are.
void MakeBlockFrame(CSprite* s, const uint8_t* bytes, uint32_t size, int32_t width, int32_t height, uint32_t format,
                    bool precise, int32_t xOrigin, int32_t yOrigin, bool keepData) {
    s->Clear();
    s->pixelFormat = format;
    s->frameCount = 1;
    s->width = width;
    s->height = height;
    s->bitmaps = static_cast<CBitmap32**>(MemoryManager_Alloc(sizeof(CBitmap32*), kUnit, __LINE__, true));
    s->bitmaps[0] = BlockBitmap(bytes, size, width, height);
    s->bitmapCount = 1;
    s->collisionKind = precise ? 1 : 0;
    s->xOrigin = xOrigin;
    s->yOrigin = yOrigin;
    s->bboxMode = 0;
    s->preload = 1;
    s->RebuildTextures(true, keepData);
    s->RebuildFrames();
    s->ComputeBoundingBox();
    s->BuildMasksFromBitmaps();
}

bool SizeAllowed(uint32_t width, uint32_t height) {
    return width > 0 && height > 0 && width <= uint32_t(kDecodedImageMaxSide) && height <= uint32_t(kDecodedImageMaxSide);
}

// The sprite limit on pixels, with a message naming the image when it is passed.
bool PixelsAllowed(int64_t width, int64_t height) {
    if (width * height <= kSpriteImageMaxPixels) return true;
    char text[128];
    std::snprintf(text, sizeof text, "CSprite :: an image of %lldx%lld is over the limit of %lld pixels",
                  static_cast<long long>(width), static_cast<long long>(height),
                  static_cast<long long>(kSpriteImageMaxPixels));
    ImageSubject_Report(text);
    return false;
}

void* Cookie(int32_t id) { return reinterpret_cast<void*>(intptr_t(id)); }
int32_t FromCookie(void* cookie) { return int32_t(reinterpret_cast<intptr_t>(cookie)); }

class ManagerLock {
public:
    ManagerLock() : m_manager(g_TextureLoadManager) {
        if (m_manager) m_manager->Lock();
    }
    ~ManagerLock() {
        if (m_manager) m_manager->Unlock();
    }
    ManagerLock(const ManagerLock&) = delete;
    ManagerLock& operator=(const ManagerLock&) = delete;
    ImageLoadRequest* Find(int32_t id) const { return m_manager ? m_manager->FindImageRequest(id) : nullptr; }

private:
    TextureLoadManager* m_manager;
};

int32_t PostLoadEvent(const char* name, int32_t id, int32_t httpStatus, int32_t status) {
    int32_t map = BuildDsMap(4, "filename", 0.0, name ? name : "", "id", double(id), nullptr, "http_status",
                             double(httpStatus), nullptr, "status", double(status), nullptr);
    return map;
}

void StartHttpLoad(const char* url, int32_t index, int32_t frames, int32_t xOrigin, int32_t yOrigin, uint8_t flags) {
    auto* record = new SpriteAddRequest{index, frames, xOrigin, yOrigin, flags};
    g_HttpUsed = true;
    HttpGet(url, Sprite_OnHttpImage, Sprite_FreeHttpRecord, record, uint32_t(g_HttpConnectTimeout));
}

uint8_t AddFlags(bool precise, bool removeBack, bool smooth) {
    return uint8_t((precise ? SpriteAdd_Precise : 0) | (removeBack ? SpriteAdd_RemoveBack : 0) |
                   (smooth ? SpriteAdd_Smooth : 0));
}

// The name and index a sprite of the table carries, put back after a load cleared them.
void Label(int32_t index) {
    if (CSprite* sprite = Sprite_GetByIndex(index)) {
        sprite->index = index;
        sprite->name = g_SpriteNames[index];
    }
}

// sprite_add_ext's worker trampolines.
void FileReadDone(uint8_t* bytes, uint32_t size, void* cookie) { Sprite_OnFileRead(bytes, size, FromCookie(cookie)); }
void PngDecoded(uint8_t* pixels, int32_t w, int32_t h, void* cookie) { Sprite_OnImageDecoded(pixels, w, h, FromCookie(cookie)); }
void QoiDecoded(uint8_t* pixels, int32_t w, int32_t h, void* cookie, int32_t) { PngDecoded(pixels, w, h, cookie); }
void GifDecoded(uint8_t* pixels, int32_t w, int32_t h, uint64_t id) { Sprite_OnImageDecoded(pixels, w, h, int32_t(id)); }
void JpegDecoded(uint8_t* pixels, int32_t w, int32_t h, uint64_t id, uint8_t) { GifDecoded(pixels, w, h, id); }

} // namespace

// ---- Synchronous loads ----

bool CSprite::LoadFromFile(const char* name, int32_t frames, bool precise, bool removeBack, bool smooth,
                           int32_t xOrigin, int32_t yOrigin) {
    // A ".json" file is a skeleton with its ".atlas" and page images beside it.
    if (IsSkeletonName(name) && !StartsWith(name, "data:")) return LoadSkeletonFromFiles(name, -1);
    Block bytes;
    uint32_t size = 0;
    const bool url = StartsWith(name, "data:");
    if (url) bytes.reset(DecodeDataUrl(name, &size));
    else bytes.reset(ReadNamedFile(name, &size));
    if (!bytes) return false;
    // The decoders' messages name the file; a "data:" URL is too long to be a name.
    ImageSubjectScope subject(url ? "data: URL" : name);
    if (size < 4) {
        // Too short for any kind's first bytes: no decoder would see it and say so.
        ImageSubject_Report("CSprite::LoadFromFile :: the image is empty or cut short");
        return false;
    }
    return LoadFromImageData(bytes.get(), size, frames, precise, removeBack, smooth, xOrigin, yOrigin, !removeBack);
}

bool CSprite::LoadFromImageData(const uint8_t* bytes, uint32_t size, int32_t frames, bool precise, bool removeBack,
                                bool smooth, int32_t xOrigin, int32_t yOrigin, bool plainCopy) {
    if (!bytes || size < 4) return false;
    int32_t w = -1, h = -1;
    if (bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) {
        uint8_t* pixels = ReadJPEG(bytes, size, &w, &h);
        if (!pixels) return false;
        bool loaded = LoadFromPixels(pixels, w, h, frames, precise, removeBack, smooth, xOrigin, yOrigin, plainCopy);
        FreeJPEGPixels(pixels);
        return loaded;
    }
    if (std::memcmp(bytes, "GIF8", 4) == 0) {
        uint8_t* pixels = ReadGIF(bytes, size, &w, &h, false, false);
        if (!pixels) return false;
        bool loaded = LoadFromPixels(pixels, w, h, frames, precise, removeBack, smooth, xOrigin, yOrigin, plainCopy);
        FreeGIFPixels(pixels);
        return loaded;
    }
    if (bytes[0] == 0x89 && std::memcmp(bytes + 1, "PNG", 3) == 0) {
        FreePNGReader();
        uint8_t* pixels = DecodePNG(bytes, size, &w, &h, false);
        if (!pixels) return false;
        bool loaded = LoadFromPixels(pixels, w, h, frames, precise, removeBack, smooth, xOrigin, yOrigin, plainCopy);
        FreePNGReader();
        return loaded;
    }
    if (U32At(bytes) == kBlockMagic) {
        // The block must hold its header and a byte per texel, which is what the texture layer
        // reads of a block-format frame.
        if (size < kBlockHeaderSize) return false;
        uint32_t bw = U24At(bytes + 7), bh = U24At(bytes + 10);
        if (!SizeAllowed(bw, bh) || uint64_t(size) < kBlockHeaderSize + uint64_t(bw) * bh || !PixelsAllowed(bw, bh))
            return false;
        MakeBlockFrame(this, bytes, size, int32_t(bw), int32_t(bh), kPixelFormatBlock, precise, xOrigin, yOrigin, false);
        return true;
    }
    if (std::memcmp(bytes, "DDS ", 4) == 0) return LoadFromDDS(bytes, size, precise, xOrigin, yOrigin);
    return false;
}

bool CSprite::LoadFromDDS(const uint8_t* bytes, uint32_t size, bool precise, int32_t xOrigin, int32_t yOrigin) {
    int32_t w = 0, h = 0, mips = 0, format = 0;
    if (!DDS_ReadHeader(bytes, size, &w, &h, &mips, &format, 0, nullptr, nullptr)) return false;
    uint32_t payloadSize = 0;
    Block payload(DDS_ExtractPayload(bytes, size, &payloadSize));
    // The payload must hold the top level's texels as the texture layer stores the format.
    if (!payload || !SizeAllowed(uint32_t(w), uint32_t(h)) ||
        uint64_t(payloadSize) < uint64_t(w) * uint64_t(h) * uint64_t(SurfaceFormat_BytesPerPixel(format)) ||
        !PixelsAllowed(w, h))
        return false;
    MakeBlockFrame(this, payload.get(), payloadSize, w, h, uint32_t(format), precise, xOrigin, yOrigin, true);
    return true;
}

bool CSprite::LoadFromPixels(const uint8_t* pixels, int32_t width, int32_t height, int32_t frames, bool precise,
                             bool removeBack, bool smooth, int32_t xOrigin, int32_t yOrigin, bool plainCopy) {
    if (!PixelsAllowed(width, height)) return false;
    BitmapLoader loader(reinterpret_cast<const uint32_t*>(pixels), width, height);
    LoadStrip(&loader, removeBack, smooth, frames, plainCopy);
    bboxMode = 0;
    preload = 1;
    collisionKind = precise ? 1 : 0;
    this->xOrigin = xOrigin;
    this->yOrigin = yOrigin;
    RebuildTextures(false, false);
    RebuildFrames();
    ComputeBoundingBox();
    BuildMasksFromBitmaps();
    return true;
}

void CSprite::LoadStrip(IBitmapLoader* loader, bool removeBack, bool smooth, int32_t frames, bool plainCopy) {
    std::unique_ptr<TBitmap> image(loader ? loader->GetFrame(0) : nullptr);
    Clear();
    transparent = removeBack;
    this->smooth = smooth;
    frameCount = frames;
    if (!image) {
        g_DebugConsole.Output("CSprite::LoadStrip :: Unable to load sprite data\n");
        return;
    }
    if (frameCount < 1) frameCount = 1;
    width = image->GetWidth() / frameCount;
    height = image->GetHeight();
    CBitmap32 strip;
    if (plainCopy) strip.CreateFromTBitmapWithAlpha(image.get(), false, false);
    else strip.CreateFromTBitmap(image.get(), removeBack, smooth);
    bitmaps = static_cast<CBitmap32**>(
        MemoryManager_Alloc(sizeof(CBitmap32*) * size_t(frameCount), kUnit, __LINE__, true));
    bitmapCount = frameCount;
    for (int32_t i = 0; i < frameCount; ++i) {
        bitmaps[i] = new CBitmap32();
        bitmaps[i]->CreateFromPart(strip, i * width, 0, width, height);
    }
}

bool CSprite::LoadVectorFile(const char* path, int32_t xOrigin_, int32_t yOrigin_) {
    uint32_t size = 0;
    Block bytes(ReadWholeFile(path, &size));
    if (!bytes) return false;
    // A file holds no page items: its bitmaps carry their own pixels.
    if (!LoadVectorData(bytes.get(), size, 0, xOrigin_, yOrigin_)) return false;
    type = SPRITE_VECTOR;
    return true;
}

int32_t Sprite_Add(const char* name, int32_t frames, bool precise, bool removeBack, bool smooth, int32_t xOrigin,
                   int32_t yOrigin) {
    if (!name) return -1;
    int32_t index = Sprite_AppendSlot(nullptr, false);
    CSprite* sprite = Sprite_GetByIndex(index);
    if (IsUrl(name)) {
        StartHttpLoad(name, index, frames, xOrigin, yOrigin, AddFlags(precise, removeBack, smooth));
        return index;
    }
    char path[kMaxPath + 1];
    bool data = StartsWith(name, "data:");
    if (!data && Resolve(name, path) == Place::None) {
        Sprite_DropLastSlot();
        return -1;
    }
    bool loaded = !data && HasExtension(path, ".vxs")
                      ? sprite->LoadVectorFile(path, xOrigin, yOrigin)
                      : sprite->LoadFromFile(name, frames, precise, removeBack, smooth, xOrigin, yOrigin);
    if (!loaded) {
        Sprite_DropLastSlot();
        return -1;
    }
    Label(index);
    Sprite_InsertName(index);
    return index;
}

bool Sprite_Replace(int32_t index, const char* name, int32_t frames, bool precise, bool removeBack, bool smooth,
                    int32_t xOrigin, int32_t yOrigin) {
    if (!name || index < 0 || index >= g_SpriteCount) return false;
    if (IsUrl(name)) {
        if (!g_SpriteTable[index]) g_SpriteTable[index] = new CSprite();
        StartHttpLoad(name, index, frames, xOrigin, yOrigin, AddFlags(precise, removeBack, smooth));
        return false;
    }
    char path[kMaxPath + 1];
    if (!StartsWith(name, "data:") && Resolve(name, path) == Place::None) return false;
    if (!g_SpriteTable[index]) g_SpriteTable[index] = new CSprite();
    bool loaded = g_SpriteTable[index]->LoadFromFile(name, frames, precise, removeBack, smooth, xOrigin, yOrigin);
    Label(index);
    Sprite_InsertName(index);
    Sprite_InvalidateInstances(index);
    return loaded;
}

int32_t Sprite_OnHttpImage(HTTP_REQ_CONTEXT* response, void* user, int32_t* eventMap) {
    auto* request = static_cast<SpriteAddRequest*>(user);
    int32_t received = response->m_pData ? response->m_DataSize.load() : 0;
    const char* url = response->m_pURL ? response->m_pURL : "";
    int32_t index = request ? request->sprite : -1;
    *eventMap = PostLoadEvent(url, index, response->m_HttpStatus, received > 0 ? 0 : -1);
    CSprite* sprite = Sprite_GetByIndex(index);
    if (response->m_HttpStatus == 200 && received > 0 && sprite) {
        uint8_t flags = request->flags;
        bool removeBack = flags & SpriteAdd_RemoveBack;
        if (!sprite->LoadFromImageData(response->m_pData, uint32_t(received), request->frameCount,
                                       flags & SpriteAdd_Precise, removeBack, flags & SpriteAdd_Smooth,
                                       request->xOrigin, request->yOrigin, !removeBack))
            g_DebugConsole.Output("Failed to decode data in Sprite_Add %s\n", url);
    }
    if (sprite) {
        Label(index);
        Sprite_InsertName(index);
        Sprite_InvalidateInstances(index);
    }
    return kImageLoadedEvent;
}

void Sprite_FreeHttpRecord(HTTP_REQ_CONTEXT* response) {
    if (!response) return;
    delete static_cast<SpriteAddRequest*>(response->m_pUser);
    response->m_pUser = nullptr;
}

// ---- sprite_add_ext ----

namespace {

void FreeRequestIdRecord(HTTP_REQ_CONTEXT* response) {
    MemoryManager_Free(response->m_pUser);
    response->m_pUser = nullptr;
}

ImageLoadRequest* NewRequest(const char* name, int32_t index, int32_t frames, int32_t xOrigin, int32_t yOrigin,
                             bool prefetch) {
    auto* request = new ImageLoadRequest();
    ImageLoadRequest_Init(request, name, index, frames, xOrigin, yOrigin, prefetch ? 1 : 0);
    g_TextureLoadManager->ProcessImageRequest(request, true);
    return request;
}

} // namespace

namespace {

// LoadFromFileAsync for a name already resolved to `path` (empty when it was refused): the
// request, then the read on a worker from the bundle or at once from the save area.
void LoadResolvedFileAsync(CSprite* sprite, const char* name, const char* path, int32_t frames, int32_t xOrigin,
                           int32_t yOrigin, bool prefetch, bool inBundle) {
    ImageLoadRequest* request = NewRequest(name, sprite->index, frames, xOrigin, yOrigin, prefetch);
    int32_t id = request->id;
    if (IsSkeletonName(name)) {
        // The skeleton record travels in the request until the sprite is completed; the
        // request frees it when it ends otherwise.
        auto* record = new CSkeletonSprite();
        {
            ManagerLock lock;
            ImageLoadRequest* r = lock.Find(id);
            if (!r) {
                delete record;
                return;
            }
            r->skeletonLoader = record;
            r->freeSkeletonLoader = [](void* loader) { delete static_cast<CSkeletonSprite*>(loader); };
        }
        if (!record->LoadFromFiles(name, id)) {
            ManagerLock lock;
            if (ImageLoadRequest* r = lock.Find(id)) r->state.store(kRequestNotRead);
        }
        return;
    }
    if (inBundle) {
        if (!ReadFileAsync(path, FileReadDone, Cookie(id))) Sprite_OnFileRead(nullptr, 0, id);
    } else {
        uint32_t size = 0;
        uint8_t* bytes = path[0] ? ReadWholeFile(path, &size) : nullptr;
        Sprite_OnFileRead(bytes, size, id);
    }
}

} // namespace

bool CSprite::LoadFromFileAsync(const char* name, int32_t frames, int32_t xOrigin, int32_t yOrigin, bool prefetch,
                                bool inBundle) {
    char path[kMaxPath + 1];
    int resolved = inBundle ? ResolveBundlePath(path, sizeof path, name) : ResolveSavePath(path, sizeof path, name);
    if (resolved != 0) path[0] = 0;
    LoadResolvedFileAsync(this, name, path, frames, xOrigin, yOrigin, prefetch, inBundle);
    return true;
}

int32_t Sprite_AddExt(const char* name, int32_t frames, int32_t xOrigin, int32_t yOrigin, bool prefetch) {
    if (!name) return -1;
    int32_t index = Sprite_AppendSlot(nullptr, false);
    Label(index);
    if (frames == 0) frames = 1;
    if (IsUrl(name) && g_TextureLoadManager) {
        ImageLoadRequest* request = NewRequest(name, index, frames, xOrigin, yOrigin, prefetch);
        auto* record = static_cast<int32_t*>(MemoryManager_Alloc(sizeof(int32_t), kUnit, __LINE__, false));
        *record = request->id;
        g_HttpUsed = true;
        HttpGet(name, Sprite_OnHttpImageExt, FreeRequestIdRecord, record, uint32_t(g_HttpConnectTimeout));
        Sprite_InsertName(index);
        return index;
    }
    char path[kMaxPath + 1];
    Place place = IsUrl(name) ? Place::None : Resolve(name, path);
    if (place == Place::None) {
        CreateAsyncEventRequest(PostLoadEvent(name, -1, 0, -3), kImageLoadedEvent);
        Sprite_DropLastSlot();
        return -1;
    }
    CSprite* sprite = Sprite_GetByIndex(index);
    bool started = true;
    if (HasExtension(path, ".vxs")) started = sprite->LoadVectorFile(path, xOrigin, yOrigin);
    else if (!g_TextureLoadManager) started = false;
    // The path found above is read as it is: resolving the name again would cost the main
    // thread as much as finding it did.
    else LoadResolvedFileAsync(sprite, name, path, frames, xOrigin, yOrigin, prefetch, place == Place::Bundle);
    if (!started) {
        CreateAsyncEventRequest(PostLoadEvent(name, -1, 0, -4), kImageLoadedEvent);
        Sprite_DropLastSlot();
        return -1;
    }
    Sprite_InsertName(index);
    return index;
}

int32_t Sprite_OnHttpImageExt(HTTP_REQ_CONTEXT* response, void* user, int32_t*) {
    int32_t id = user ? *static_cast<int32_t*>(user) : -1;
    ManagerLock lock;
    ImageLoadRequest* request = lock.Find(id);
    if (!request) return -1;
    int32_t received = response->m_pData ? response->m_DataSize.load() : 0;
    if (response->m_HttpStatus == 200 && received > 0 && Sprite_Exists(request->sprite)) {
        auto* copy = static_cast<uint8_t*>(MemoryManager_Alloc(size_t(received), kUnit, __LINE__, false));
        std::memcpy(copy, response->m_pData, size_t(received));
        MemoryManager_Free(request->data.exchange(copy));
        request->byteCount.store(uint32_t(received));
        Sprite_DecodeRequestImage(request);
    } else {
        request->httpStatus = response->m_HttpStatus;
        request->state.store(kRequestNotRead);
    }
    return -1;
}

void Sprite_OnFileRead(uint8_t* bytes, uint32_t size, int32_t requestId) {
    ManagerLock lock;
    ImageLoadRequest* request = lock.Find(requestId);
    if (!request) {
        MemoryManager_Free(bytes);
        return;
    }
    if (bytes && size > 0) {
        MemoryManager_Free(request->data.exchange(bytes));
        request->byteCount.store(size);
        Sprite_DecodeRequestImage(request);
    } else {
        MemoryManager_Free(bytes);
        request->state.store(kRequestNotRead);
    }
}

void Sprite_DecodeRequestImage(ImageLoadRequest* request) {
    ManagerLock lock;
    const uint8_t* data = request->data.load();
    uint32_t size = request->byteCount.load();
    int32_t id = request->id;
    auto starts = [&](const char* magic, size_t n) { return data && size >= n && std::memcmp(data, magic, n) == 0; };
    const char* kind = nullptr;
    bool started = false;
    // The request keeps the bytes until the decode has called back.
    if (starts("GIF8", 4)) {
        kind = "GIF";
        started = DecodeGIFAsync(data, size, GifDecoded, uint64_t(id), -1, 0);
    } else if (starts("\x89PNG", 4)) {
        kind = "PNG";
        started = DecodePNGAsync(data, size, PngDecoded, Cookie(id), 0, false);
    } else if (starts("fioq", 4) || starts("2zoq", 4)) {
        kind = "QIOF";
        started = DecodeQOIAsync(data, size, QoiDecoded, Cookie(id), 0, 0);
    } else if (starts("\xFF\xD8\xFF", 3)) {
        kind = "JPEG";
        started = DecodeJPEGAsync(data, size, JpegDecoded, uint64_t(id), -1, 0);
    }
    if (started) return;
    if (kind) g_DebugConsole.Output("sprite_add_ext() - couldn't decompress %s\n", kind);
    request->state.store(kRequestNotDecoded);
}

void Sprite_OnImageDecoded(uint8_t* pixels, int32_t width, int32_t height, int32_t requestId) {
    int32_t frames = 1;
    {
        ManagerLock lock;
        ImageLoadRequest* request = lock.Find(requestId);
        if (!request) {
            MemoryManager_Free(pixels);
            return;
        }
        if (!pixels) {
            request->state.store(kRequestNotDecoded);
            return;
        }
        frames = std::max(request->frameCount, 1);
    }
    // Each frame's record trims it to its pixels of non-zero alpha; a frame without any keeps a
    // 1 x 1 record at its top-left corner so that the record stays inside the strip.
    int32_t c = width / frames;
    auto* records = static_cast<TexturePageItem*>(
        MemoryManager_Alloc(sizeof(TexturePageItem) * size_t(frames), kUnit, __LINE__, true));
    int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
    for (int32_t i = 0; i < frames; ++i) {
        int32_t minX = INT32_MAX, minY = INT32_MAX, maxX = -1, maxY = -1;
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* row = pixels + size_t(y) * size_t(width) * 4;
            for (int32_t x = i * c; x < i * c + c; ++x) {
                if (row[size_t(x) * 4 + 3] == 0) continue;
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
        }
        TexturePageItem& r = records[i];
        if (maxX < 0) {
            r = TexturePageItem{uint16_t(i * c), 0, 1, 1, 0, 0, 1, 1, uint16_t(c), uint16_t(height), -1};
            continue;
        }
        int16_t w = int16_t(maxX - minX + 1), h = int16_t(maxY - minY + 1);
        r = TexturePageItem{uint16_t(minX), uint16_t(minY), uint16_t(w), uint16_t(h), int16_t(minX - i * c),
                            int16_t(minY), w, h, uint16_t(c), uint16_t(height), -1};
        left = std::min(left, minX - i * c), right = std::max(right, maxX - i * c);
        top = std::min(top, minY), bottom = std::max(bottom, maxY);
    }
    if (right < left) left = top = right = bottom = 0;
    ManagerLock lock;
    ImageLoadRequest* request = lock.Find(requestId);
    if (!request) {
        MemoryManager_Free(pixels);
        MemoryManager_Free(records);
        return;
    }
    MemoryManager_Free(request->frames);
    request->frames = records;
    request->bboxLeft = float(left);
    request->bboxRight = float(right);
    request->bboxTop = float(top);
    request->bboxBottom = float(bottom);
    request->stripWidth = width;
    request->stripHeight = height;
    if (request->options[2]) MemoryManager_Free(request->pixels.exchange(pixels));
    else MemoryManager_Free(pixels);
    request->state.store(kRequestDecoded);
}

bool CSprite::CompleteLoadRequest(ImageLoadRequest* request) {
    if (request->skeletonLoader) {
        // A skeleton: its pages get their textures; the record is kept only when valid.
        auto* record = static_cast<CSkeletonSprite*>(request->skeletonLoader);
        if (!Skeleton_OnTextureLoaded(request->id) || !record->IsValid()) return false;
        request->skeletonLoader = nullptr;
        ClearKeepingName();
        LoadSkeletonRecord(record);
        Sprite_InvalidateInstances(index);
        return true;
    }
    ClearKeepingName();
    transparent = 0;
    smooth = 0;
    frameCount = std::max(request->frameCount, 1);
    width = request->stripWidth / frameCount;
    height = request->stripHeight;
    bboxMode = 0;
    preload = 1;
    collisionKind = 0;
    xOrigin = request->options[0];
    yOrigin = request->options[1];
    uint8_t* data = request->data.load();
    if (!data || !request->frames) return false;
    int32_t texture = GR_Texture_AddImage(data, int32_t(request->byteCount.load()));
    if (texture < 0) return false;
    // The texture owns the encoded bytes from here on.
    request->data.store(nullptr);
    request->byteCount.store(0);
    textureIds = static_cast<int32_t*>(MemoryManager_Alloc(sizeof(int32_t), kUnit, __LINE__, false));
    textureIds[0] = texture;
    textureCount = 1;
    if (uint8_t* pixels = request->pixels.exchange(nullptr)) {
        GR_Texture_UploadPixels(GR_Texture_GetHandle(texture), pixels, request->stripWidth, request->stripHeight);
        MemoryManager_Free(pixels);
    }
    frames = static_cast<TexturePageItem**>(
        MemoryManager_Alloc(sizeof(TexturePageItem*) * size_t(frameCount), kUnit, __LINE__, true));
    for (int32_t i = 0; i < frameCount; ++i) {
        frames[i] = TexturePageItem_Make();
        *frames[i] = request->frames[i];
        frames[i]->texture = int16_t(texture);
    }
    ownsFrames = 1;
    ownedFrameCount = frameCount;
    ComputeCullRadius();
    bboxLeft = request->bboxLeft;
    bboxRight = request->bboxRight;
    bboxTop = request->bboxTop;
    bboxBottom = request->bboxBottom;
    Sprite_InvalidateInstances(index);
    return true;
}

bool Sprite_BuildFromRequest(int32_t index, ImageLoadRequest* request) {
    CSprite* sprite = Sprite_GetByIndex(index);
    return sprite && request && sprite->CompleteLoadRequest(request);
}

SpriteAddRequest* Sprite_CreateAddRequest(int32_t* index, int32_t xOrigin, int32_t yOrigin, int32_t frameCount,
                                          int32_t flags) {
    *index = Sprite_AddEmpty(nullptr);
    return new SpriteAddRequest{*index, frameCount, xOrigin, yOrigin, uint8_t(flags)};
}
