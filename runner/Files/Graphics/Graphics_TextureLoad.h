#pragma once
// The texture load manager: brings texture pages of dynamic groups (files beside the game) and
// images for run-time sprites into memory, on demand (a lookup of a texture that is not loaded)
// or on request (texturegroup_load, texture_prefetch, sprite_add). Work is a request record
// moving through numbered states, run to its end at once (synchronous) or advanced one step per
// frame by Update (asynchronous), with file reads and decodes on workers. Only the main thread
// makes, advances and removes requests and creates texture objects; worker callbacks find their
// request by id under the lock and store results with atomic exchanges.
#include <atomic>
#include <cstdint>

class Mutex;
struct GR_Texture;
struct TexturePageItem;

struct PageLoadRequest {
    int32_t id = 0;
    int32_t textureId = -1;
    bool fetch = false;
    char* fileName = nullptr;
    std::atomic<uint8_t*> data{nullptr};
    std::atomic<uint32_t> byteCount{0};
    std::atomic<uint8_t*> pixels{nullptr};
    std::atomic<int32_t> width{0}, height{0};
    int32_t decoderKind = -1;  // 1 PNG, 2 QOI, 3 GIF, 4 JPEG, 5 a 0x5CA1AB13 block
    std::atomic<int32_t> state{0};
    std::atomic<bool> cancelled{false};
    GR_Texture* slot = nullptr;
    PageLoadRequest* next = nullptr;
    PageLoadRequest* previous = nullptr;
};

struct GroupLoadRequest {
    int32_t id = 0;
    int32_t group = -1;
    bool fetch = false;
    std::atomic<int32_t> state{0};
    std::atomic<bool> cancelled{false};
    GroupLoadRequest* next = nullptr;
    GroupLoadRequest* previous = nullptr;
};

// An image for a sprite; the sprite side fills and advances most of it. The fields a decode
// fills (frames to stripHeight) are written and read under the manager's lock.
struct ImageLoadRequest {
    int32_t id = 0;
    int32_t sprite = -1;
    int32_t frameCount = 0;
    int32_t options[3] = {0, 0, 0};  // x origin, y origin, prefetch
    char* fileName = nullptr;
    std::atomic<uint8_t*> data{nullptr};
    std::atomic<uint32_t> byteCount{0};
    // frameCount records (one MemoryManager block) of the frames cut from the decoded strip.
    TexturePageItem* frames = nullptr;
    // The decoded strip, kept for an upload at once when prefetching.
    std::atomic<uint8_t*> pixels{nullptr};
    float bboxLeft = 0, bboxRight = 0, bboxTop = 0, bboxBottom = 0;
    int32_t stripWidth = 0, stripHeight = 0;
    int32_t httpStatus = 200;
    void* skeletonLoader = nullptr;
    void (*freeSkeletonLoader)(void* loader) = nullptr;
    // A skeleton's files: the folder of its ".json", the two texts as they arrive (the worker
    // that reads them stores them), and the kit page of each recorded page image.
    char* skeletonFolder = nullptr;
    std::atomic<uint8_t*> atlasText{nullptr}, jsonText{nullptr};
    std::atomic<uint32_t> atlasLength{0}, jsonLength{0};
    void** skeletonPages = nullptr;
    char** pageNames = nullptr;
    int32_t pageCount = 0;
    uint8_t** pageData = nullptr;
    uint32_t* pageBytes = nullptr;
    uint8_t** pagePixels = nullptr;
    int32_t* pageWidths = nullptr;
    int32_t* pageHeights = nullptr;
    std::atomic<int32_t> pendingPages{0};
    std::atomic<int32_t> state{0};
    std::atomic<bool> targetDeleted{false};
    bool handedOver = false;
    ImageLoadRequest* next = nullptr;
    ImageLoadRequest* previous = nullptr;
};

class TextureLoadManager {
public:
    TextureLoadManager() = default;
    ~TextureLoadManager();
    TextureLoadManager(const TextureLoadManager&) = delete;
    TextureLoadManager& operator=(const TextureLoadManager&) = delete;

    void Init();
    bool LoadGroup(int32_t group, bool fetch, bool async);
    bool UnloadGroup(int32_t group);
    void Update();
    bool ProcessPageRequest(PageLoadRequest* request, bool async);
    bool ProcessGroupRequest(GroupLoadRequest* request, bool async);
    bool ProcessImageRequest(ImageLoadRequest* request, bool async);
    void CancelGroupRequest(GroupLoadRequest* request, bool alsoPages);
    void CancelGroupRequests(int32_t group, bool alsoPages);
    void CancelTextureRequests(int32_t texture, bool alsoGroup);
    void MarkSpriteDeleted(int32_t sprite);
    PageLoadRequest* FindPageRequest(int32_t id);
    ImageLoadRequest* FindImageRequest(int32_t id);
    int32_t FindGroupRequest(int32_t group, bool fetch);
    // Worker-thread completions, found by request id.
    void OnPageFileRead(uint8_t* data, uint32_t byteCount, int32_t requestId);
    void OnPageDecoded(uint8_t* pixels, int32_t width, int32_t height, int32_t requestId);

    // New requests, not yet processed (the caller processes and, when synchronous, frees them).
    PageLoadRequest* NewPageRequest(int32_t texture, bool fetch);
    GroupLoadRequest* NewGroupRequest(int32_t group, bool fetch);
    // The first pending page request for the texture with fetch set, or null (under the lock).
    PageLoadRequest* FindFetchingPageRequest(int32_t texture);
    GroupLoadRequest* FindFetchingGroupRequest(int32_t group);

    void Lock();
    void Unlock();

    PageLoadRequest* pageHead = nullptr;
    PageLoadRequest* pageTail = nullptr;
    int32_t pageCount = 0;
    ImageLoadRequest* imageHead = nullptr;
    ImageLoadRequest* imageTail = nullptr;
    int32_t imageCount = 0;
    GroupLoadRequest* groupHead = nullptr;
    GroupLoadRequest* groupTail = nullptr;
    int32_t groupCount = 0;
    bool implicitLoading = true;
    bool asynchronous = true;
    bool debug = false;  // the overlay's texture-group window follows the groups
    int32_t placeholderSprite = -1;
    Mutex* lock = nullptr;

private:
    int32_t NextId(int32_t* counter);
    void ReadPageFile(PageLoadRequest* request, bool async);
    void CreatePageTexture(PageLoadRequest* request);
    void StartDecode(PageLoadRequest* request, bool async);
    void PostImageEvent(ImageLoadRequest* request, int32_t status);
    int32_t m_nextPageId = 0, m_nextGroupId = 0;
};

// The runner's one manager, made at start-up (null before).
extern TextureLoadManager* g_TextureLoadManager;

// Makes sure the texture is, or is being, loaded; true when the slot owns its texture object
// (or, with acceptPending, whenever the slot is valid and in use).
bool GR_Texture_EnsureLoaded(int32_t id, bool acceptPending, bool force, bool synchronous, bool wholeGroup);

void ImageLoadRequest_Init(ImageLoadRequest* request, const char* fileName, int32_t sprite, int32_t frames,
                           int32_t option1, int32_t option2, int32_t option3);
void ImageLoadRequest_Destroy(ImageLoadRequest* request);
