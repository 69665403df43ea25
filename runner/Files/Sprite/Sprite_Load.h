#pragma once
// Sprites made from images while the game runs: from files in the save area or the bundle,
// "data:" URLs and HTTP URLs. sprite_add and sprite_replace load files at once and URLs through
// an HTTP request; sprite_add_ext loads everything through the texture load manager, with the
// file read and the decode on job workers, and reports each load as asynchronous event 60.
#include <cstdint>

struct HTTP_REQ_CONTEXT;
struct ImageLoadRequest;

constexpr int32_t kImageLoadedEvent = 60;

// A sprite made from an image holds its pixels several times over while it is cut into frames
// (the decoded image, the strip, the frames, their textures): an image of more pixels than this
// (8192 x 8192) is refused with a message, below the decoders' own limit of 16384 on a side.
constexpr int64_t kSpriteImageMaxPixels = int64_t{1} << 26;

// The user record of an HTTP load for sprite_add and sprite_replace (and of extensions'
// Sprite_CreateAddRequest): the slot to fill and how. Freed by the HTTP layer's finish.
struct SpriteAddRequest {
    int32_t sprite;
    int32_t frameCount;
    int32_t xOrigin;
    int32_t yOrigin;
    uint8_t flags;  // SpriteAdd_* bits
};
static_assert(sizeof(SpriteAddRequest) == 20, "the record extensions allocate");

enum : uint8_t { SpriteAdd_Precise = 1, SpriteAdd_RemoveBack = 2, SpriteAdd_Smooth = 4 };

// The new sprite's index, or -1 (nothing added).
int32_t Sprite_Add(const char* name, int32_t frames, bool precise, bool removeBack, bool smooth, int32_t xOrigin,
                   int32_t yOrigin);
int32_t Sprite_AddExt(const char* name, int32_t frames, int32_t xOrigin, int32_t yOrigin, bool prefetch);
// True only after a load from a file that succeeded; a URL load answers false at once.
bool Sprite_Replace(int32_t index, const char* name, int32_t frames, bool precise, bool removeBack, bool smooth,
                    int32_t xOrigin, int32_t yOrigin);

// HTTP completions (main thread): the event number (60), with the event's map through eventMap.
int32_t Sprite_OnHttpImage(HTTP_REQ_CONTEXT* response, void* request, int32_t* eventMap);
// sprite_add_ext's: answers -1 (the request reports through the load manager instead).
int32_t Sprite_OnHttpImageExt(HTTP_REQ_CONTEXT* response, void* requestId, int32_t* eventMap);
// Frees the user record of an HTTP load.
void Sprite_FreeHttpRecord(HTTP_REQ_CONTEXT* response);

// Completions of sprite_add_ext's work, on whichever thread finished it. They touch a request
// only under the load manager's lock and never touch a sprite.
void Sprite_OnFileRead(uint8_t* bytes, uint32_t size, int32_t requestId);
void Sprite_DecodeRequestImage(ImageLoadRequest* request);
void Sprite_OnImageDecoded(uint8_t* pixels, int32_t width, int32_t height, int32_t requestId);
