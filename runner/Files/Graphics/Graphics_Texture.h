#pragma once
// The texture table: small integer texture ids naming slots that own (or, while their own
// texture is not loaded, borrow as a placeholder) a GPU texture object, with the sizes that turn
// page pixels into texture coordinates. Slots are made for the data file's texture pages (in page
// order), for run-time images and surfaces and for font glyph sheets; ids stay dense and are
// reused lowest-first. Also the data file's embedded images (EMBI) and the fallback image drawn
// while pages load. Main thread only.
#include <cstdint>

class D3DTexture;
class CBitmap32;
struct TexturePageItem;

// texture_debug_messages level (0 off).
extern int32_t g_TextureDebugMessages;
// texture_global_scale: a positive power of two, 1 = none.
extern int32_t g_TextureGlobalScale;

struct GR_Texture {
    D3DTexture* texture;
    int16_t width, height;      // the space page items measure their rectangles in
    float texelWidth, texelHeight;
    int16_t gpuWidth, gpuHeight;
    int32_t mipLevels;
    int32_t pageIndex;          // -1 a run-time texture, -2 a texture of a group added at run time
    int32_t fileIndex;          // the page's file among its group's files
    int32_t group;              // -1 none
    int32_t loadFailed;         // -1 once the page's file could not be read
    uint8_t inUse;
    uint8_t borrowed;           // texture is another slot's object, lent as a placeholder
    uint8_t internal;           // of a "__VX__" group: loads on demand even in explicit mode
};

struct EmbeddedImage {
    const char* name;
    TexturePageItem* item;
};

int32_t GR_Texture_Alloc();
// One slot per texture page of the data file; a null block is a page in an external file.
// An encoded block (here, and in GR_Texture_CreateFromPixels when its size is not that of plain
// pixels) becomes the texture's: it must come from the memory manager, which frees it with the
// texture, unless it lies inside the game data or the runner's own images.
int32_t GR_Texture_AddPage(const uint8_t* block, uint32_t byteCount, bool scalable);
int32_t GR_Texture_CreateFromPixels(int32_t width, int32_t height, const void* data, int32_t byteCount,
                                    int32_t format, uint32_t creationFlags);
int32_t GR_Texture_CreateFromBitmap(const CBitmap32* bitmap);
int32_t GR_Texture_CreateFromAlpha8(int32_t width, int32_t height, const uint8_t* coverage);
int32_t GR_Texture_CreateRenderTarget(int32_t width, int32_t height, bool isTarget, bool withStencil, int32_t format);
int32_t GR_Texture_AddImage(const uint8_t* block, int32_t byteCount);
void GR_Texture_Free(int32_t id);
void GR_Texture_FreeAll();
// Frees the texture table, the groups, the embedded images and the known page items: all that
// points into a data image, before that image goes away (a new data file, tests).
void GR_Texture_ForgetGameData();
void GR_Texture_ResetTable();
int32_t GR_Texture_Count();
GR_Texture* GR_Texture_Exists(int32_t id);
// The slot, loading its texture (or lending it a placeholder) as the flags ask; null when
// neither its texture nor a placeholder is there. Drawing passes (false, false, false, true).
GR_Texture* GR_Texture_Get(int32_t id, bool acceptPending, bool force, bool synchronous, bool wholeGroup);
D3DTexture* GR_Texture_GetHandle(int32_t id);
// The fraction of the texture that its image uses; value is a texture id or a page item's
// address (script pointer values).
float GR_Texture_GetWidth(int64_t value);
float GR_Texture_GetHeight(int64_t value);
// What a script texture value names: a usable texture id in its low 32 bits (its page loaded
// on demand), -1, an id below the table's size that is not usable, or otherwise a page item
// the runner knows whose texture is usable; anything else is unknown.
enum class TextureValue { Texture, None, UnusableId, Unknown };
TextureValue GR_Texture_ResolveValue(int64_t value, int32_t* id);
void GR_Texture_Preload(int32_t id);
void GR_Texture_SetPriority(int32_t id);
void GR_Texture_UpdateGroupStatus(int32_t id);
// The slot takes this object as its own (a loaded page): sizes from info, borrowing ends.
struct TextureImageInfo;
void GR_Texture_Adopt(GR_Texture* slot, int32_t id, D3DTexture* texture, const TextureImageInfo& info);

bool EmbeddedImage_LoadChunk(const uint8_t* payload, uint32_t length, const uint8_t* image);
const EmbeddedImage* EmbeddedImage_FindByName(const char* name, bool substring);
int32_t EmbeddedImage_Count();
void EmbeddedImage_Reset();
void GR_SetFallbackTexture();
const EmbeddedImage* GR_GetFallbackTexture();

void Texture_LogFlush(D3DTexture* texture);
void Texture_LogUnpack(D3DTexture* texture);
