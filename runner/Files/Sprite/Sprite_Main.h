#pragma once
// Stand-in for the sprite table until the SPRT reader lands: sprites with the fields the
// collision code reads (size, origin, frames, kind, collision kind, mask box, nine-slice) and an
// optional per-frame mask bitmap behind the precise tests. Tests add sprites with Sprite_Add.
#include <cstdint>
#include <vector>

struct TexturePageItem;
struct ImageLoadRequest;

// An axis-aligned box in room space (single precision, like the instance's bbox).
struct CollisionBox {
    float left, top, right, bottom;
};

constexpr int32_t SPRITE_KIND_SKELETON = 2;
constexpr int32_t SPRITE_COLLISION_PRECISE = 1;
constexpr int32_t SPRITE_COLLISION_ROTATED_RECT = 2;
constexpr int32_t SPRITE_COLLISION_SKELETON = 3;

class CSprite {
public:
    int32_t width = 1, height = 1;
    int32_t xorigin = 0, yorigin = 0;
    int32_t frameCount = 1;
    // Animation speed: frames per second (speed type 0) or frames per game frame (type 1).
    float speed = 1;
    int32_t speedType = 1;
    int32_t kind = 0;
    int32_t collisionKind = 0;
    float maskLeft = 0, maskTop = 0, maskRight = 0, maskBottom = 0;
    bool nineSliceEnabled = false;
    void* skeletonData = nullptr;
    // width * height bytes per frame (non-zero = solid); empty = no mask data. A mask of one
    // frame serves every frame.
    std::vector<uint8_t> masks;
    // The first frame's page item, or for a sprite that keeps texture ids, its first texture id
    // (the texture table lends it as the placeholder of pages still loading).
    const TexturePageItem* firstFrameItem = nullptr;
    int32_t firstFrameTexture = -1;

    // Mask box of a nine-slice sprite at these scales, relative to the origin: the stretched
    // sprite's whole rectangle.
    CollisionBox GetScaledBounds(float xscale, float yscale) const;

    // Precise tests of the mask at a frame placed at (x, y) with scales and an angle in
    // degrees. No mask data answers true; no frames false. Points are sampled at pixel centres
    // (+0.5) inside the instance box.
    bool PreciseCollidePoint(int32_t frame, float x, float y, float xscale, float yscale, float angle, float px,
                             float py) const;
    bool PreciseCollideRect(int32_t frame, const CollisionBox& box, float x, float y, float xscale, float yscale,
                            float angle, const CollisionBox& rect) const;
    bool PreciseCollideLine(int32_t frame, const CollisionBox& box, float x, float y, float xscale, float yscale,
                            float angle, float x1, float y1, float x2, float y2) const;
    bool PreciseCollideEllipse(int32_t frame, const CollisionBox& box, float x, float y, float xscale, float yscale,
                               float angle, const CollisionBox& ellipse) const;
    static bool PreciseCollideSprite(const CSprite* a, int32_t frameA, const CollisionBox& boxA, float xa, float ya,
                                     float xscaleA, float yscaleA, float angleA, const CSprite* b, int32_t frameB,
                                     const CollisionBox& boxB, float xb, float yb, float xscaleB, float yscaleB,
                                     float angleB);
    // Rounded variants: positions and coordinates are on whole pixels already (the caller rounds);
    // the box's right and bottom are inclusive.
    bool PreciseCollidePointRounded(int32_t frame, float x, float y, float xscale, float yscale, float angle,
                                    float px, float py) const;
    bool PreciseCollideRectRounded(int32_t frame, const CollisionBox& box, float x, float y, float xscale,
                                   float yscale, float angle, const CollisionBox& rect) const;
    bool PreciseCollideLineRounded(int32_t frame, const CollisionBox& box, float x, float y, float xscale,
                                   float yscale, float angle, float x1, float y1, float x2, float y2) const;
    bool PreciseCollideEllipseRounded(int32_t frame, const CollisionBox& box, float x, float y, float xscale,
                                      float yscale, float angle, const CollisionBox& ellipse) const;
    static bool PreciseCollideSpriteRounded(const CSprite* a, int32_t frameA, const CollisionBox& boxA, float xa,
                                            float ya, float xscaleA, float yscaleA, float angleA, const CSprite* b,
                                            int32_t frameB, const CollisionBox& boxB, float xb, float yb,
                                            float xscaleB, float yscaleB, float angleB);

    // Whether the mask at frame, placed as given, is solid at room point (px, py).
    bool MaskHit(int32_t frame, float x, float y, float xscale, float yscale, float angle, float px, float py) const;
};

// Sprite table.
int32_t Sprite_Add(const CSprite& sprite);
// A sprite of that many frames (mask box 0,0,0,0, no mask data); a skeleton sprite has kind 2.
int32_t Sprite_Define(int32_t frames, int32_t kind = 0);
CSprite* Sprite_GetByIndex(int32_t index);
bool Sprite_Exists(int32_t index);
int32_t Sprite_GetFrameCount(int32_t index);
void Sprite_FreeAll();
// Deletes a run-time sprite: marks its image loads so they report the deletion, then frees it.
void Sprite_Delete(int32_t index);
// Builds the sprite from a finished image load. The sprite side is not here yet: it takes the
// frame count only, and fails for a request with no frames.
bool Sprite_BuildFromRequest(int32_t index, ImageLoadRequest* request);
// Sprites the data file defines; below that count a deleted group's sprite is put back.
int32_t Sprite_DataCount();
// Puts the data file's own sprite back into its slot (the stand-in keeps no originals).
void Sprite_RestoreOriginal(int32_t index);
