#pragma once
// The asynchronous loading of skeleton files for sprite_add. The request of the texture load
// manager carries everything: the worker callbacks and jobs find it by id each time (under the
// manager's lock) and store what they bring with atomic stores; a request gone meanwhile makes
// them free what they carry. The atlas and skeleton data are read on a worker, with the page
// hook only recording page paths; textures are made on the main thread when the sprite is
// completed.
//
// Request states set here: 2 texts read (pages to read), 6 pages read (complete the sprite),
// 12 the request holds no skeleton record, 13 a text is missing or does not read.
#include <cstdint>

struct ImageLoadRequest;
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
// Main thread, in state 2: starts reading every recorded page image and queues the job that
// waits for them; false when nothing could be queued.
bool Skeleton_StartPageReads(ImageLoadRequest* request);
// Main thread, when the sprite is completed: textures for the pages read; false when the
// request holds no skeleton record loading through it.
bool Skeleton_OnTextureLoaded(int32_t requestId);
