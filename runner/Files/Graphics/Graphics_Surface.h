#pragma once
// Surfaces: off-screen colour render targets, each with an optional depth target, known to
// scripts by a small id that only grows. The records live in a map of 128 buckets that never
// grows. The application surface (the target the room is drawn into) is one of them; its id
// and cached size are kept here for the room draw pass. Also pixel read-back. Main thread only.
#include <cstdint>

struct RValue;
class TBitmap;

struct Surface {
    int32_t id;
    int32_t colourTexture;  // texture id of the colour render target
    int32_t depthTexture;   // texture id of the depth target; -1 none
    int32_t width;
    int32_t height;
};

// The application surface's id (none: 0xfeeedead) and its cached size (-1 unknown); a resize
// asked of it by script waits for the next frame's draw pass.
constexpr int32_t kNoApplicationSurface = int32_t(0xfeeedeadu);
extern int32_t g_ApplicationSurface;
extern int32_t g_ApplicationSurfaceWidth, g_ApplicationSurfaceHeight;
extern int32_t g_ApplicationSurfaceResizeWidth, g_ApplicationSurfaceResizeHeight;
extern bool g_ApplicationSurfaceResizePending;
// The id search for a new surface starts here.
extern int32_t g_NextSurfaceId;
// New surfaces get a depth target.
extern bool g_SurfaceDepthEnabled;

// id < 0: a new surface; id >= 0: rebuilds that record's textures (a resize). The id, or -1
// when a target cannot be made (no record is left behind for a new surface).
int32_t Surface_Create(int32_t width, int32_t height, int32_t id, int32_t format);
// Without force the application surface is left alone.
void Surface_Free(int32_t id, bool force);
bool Surface_Exists(int32_t id);
Surface* Surface_GetRecord(int32_t id);
// Visits every surface record in the table's order (bucket by bucket).
void Surface_ForEach(void (*visit)(Surface* surface, void* user), void* user);
int32_t Surface_Count();
// The application surface answers its cached size; a missing surface -1.
int32_t Surface_GetWidth(int32_t id);
int32_t Surface_GetHeight(int32_t id);
// Texture ids, -1 when missing (or, for depth, when the surface has none).
int32_t Surface_GetTexture(int32_t id);
int32_t Surface_GetDepthTexture(int32_t id);
// The colour texture's format, 0 when the surface or its texture is missing.
int32_t Surface_GetFormat(int32_t id);
bool Surface_HasDepth(int32_t id);
bool Surface_Resize(int32_t id, int32_t width, int32_t height);
// Draws the surface scaled to (width, height) at (x, y); nothing for a missing surface, a size
// of 0 or less (no mirroring by negative sizes) or a surface of no size.
void Draw_SurfaceStretched(int32_t id, float x, float y, float width, float height, uint32_t colour, float alpha);
// Unbinds the surface (one reset) and releases its textures; the record stays. Null when missing.
Surface* Surface_ReleaseTextures(int32_t id);
// Releases every surface (device loss, rebuild, shutdown); the stack is not touched.
void Surface_FreeAllTargets();

bool SurfaceFormat_IsCreatable(int32_t format);
// The name of a surface format in messages ("surface_unknown" for formats without one).
const char* SurfaceFormat_Name(int32_t format);

// A rectangle of the surface as a 32-bit bitmap the caller owns; parts outside the surface are
// zero. Null without a device, for a missing surface or one not in 8-bit RGBA.
TBitmap* GR_Surface_Screenshot_Part(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height);

// One read-back pixel of a surface format as a script value: the 8- and 4-bit formats as numbers
// (rgba8unorm and rgba4unorm as 0xAABBGGRR), the float formats as an array of four reals (the
// single-channel ones [r, 0, 0, 0]); other formats leave the result as it is.
void Pixel_ToValue(RValue* result, const uint8_t* pixel, int32_t format);
