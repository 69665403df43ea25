#pragma once
// The asynchronous loading of skeleton files for sprite_add: the request's read callbacks and
// jobs (on workers; they touch only the request, found by id each time, through atomics), and
// the main-thread completion that gives the atlas pages their textures.
#include <cstdint>

namespace kit {
struct AtlasPage;
}

// The creation hook's asynchronous mode: records the page's image path and page in the
// request that is the atlas's renderer object.
void Skeleton_RecordAsyncPage(kit::AtlasPage* page, const char* path);

void Skeleton_OnAtlasFileRead(uint8_t* data, uint32_t length, int32_t requestId);
void Skeleton_OnJsonFileRead(uint8_t* data, uint32_t length, int32_t requestId);
void Skeleton_ParseJob(int32_t requestId);
void Skeleton_PageFilesJob(int32_t requestId);
void Skeleton_OnImageLoaded(uint8_t* data, uint32_t length, int32_t requestId, int32_t pageIndex);
void Skeleton_OnImageDecoded(uint8_t* pixels, int32_t width, int32_t height, int32_t requestId, int32_t pageIndex);
void Skeleton_DecodeDoneJob(int32_t requestId);
// Main thread, when the sprite is completed: textures for the pages read; false when the
// request holds no skeleton record loading through it.
bool Skeleton_OnTextureLoaded(int32_t requestId);
