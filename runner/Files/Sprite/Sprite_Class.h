#pragma once
// The sprite asset: frames of one size on texture pages (or whole textures for sprites made at
// run time), an origin, a bounding box, one-bit collision masks, optional nine-slice settings
// and an animation speed. Game-data sprites point into the data image for their frames and
// masks; everything else the sprite owns. The table of sprites is Sprite_Main.
#include <cstdint>

struct TexturePageItem;
class CBitmap32;
struct BitmapRect;
class CInstance;
class CNineSliceData;
class Sprite_GCProxy;
class CSkeletonSprite;
class CSequence;
class IBitmapLoader;
class TBitmap;
struct ImageLoadRequest;
struct VectorBitmap;
struct VectorPlacement;
struct VectorShape;

// An axis-aligned box in room space (single precision, like the instance's bbox).
struct CollisionBox {
    float left, top, right, bottom;
};

// A run-time collision mask: `size` bytes in the layout of the file masks.
struct SpriteMask {
    int32_t size;
    uint8_t* bits;
};

enum SpriteType : int32_t { SPRITE_BITMAP = 0, SPRITE_VECTOR = 1, SPRITE_SKELETON = 2, SPRITE_VECTOR_FRAMES = 3 };

constexpr int32_t SPRITE_COLLISION_RECT = 0;
constexpr int32_t SPRITE_COLLISION_PRECISE = 1;
constexpr int32_t SPRITE_COLLISION_ROTATED_RECT = 2;
constexpr int32_t SPRITE_COLLISION_SKELETON = 3;
constexpr int32_t SPRITE_KIND_SKELETON = SPRITE_SKELETON;

// MurmurHash3 (x86, 32-bit, seed 0) over a NUL-terminated text without its terminator.
uint32_t HashString(const char* text);
bool StringEquals(const char* a, const char* b);
// The value brought into [0, range) by floating remainders; the value itself when range <= 0.
float WrapFloat(float value, float range);

class CSprite {
public:
    CSprite();
    virtual ~CSprite();
    CSprite(const CSprite&) = delete;
    CSprite& operator=(const CSprite&) = delete;

    int32_t maskCount = 0;
    SpriteMask* masks = nullptr;
    int32_t bitmapCount = 0;
    CBitmap32** bitmaps = nullptr;
    int32_t textureCount = 0;
    int32_t* textureIds = nullptr;
    TexturePageItem** frames = nullptr;
    CSkeletonSprite* skeleton = nullptr;
    const uint8_t* fileMasks = nullptr;
    const char* name = nullptr;
    void* vectorItems = nullptr;
    void* vectorTimeline = nullptr;
    void* vectorFrames = nullptr;
    int32_t vectorFrameCount = 0;
    int32_t* vectorFrameMap = nullptr;
    CSequence* sequence = nullptr;
    CNineSliceData* nineSlice = nullptr;
    Sprite_GCProxy* gcProxy = nullptr;
    int32_t vectorItemCount = 0;
    int32_t bboxMode = 0;
    float bboxLeft = 0, bboxTop = 0, bboxRight = 0, bboxBottom = 0;
    int32_t frameCount = 0;
    int32_t width = 1, height = 1;
    int32_t xOrigin = 0, yOrigin = 0;
    int32_t cullRadius = 0;
    uint32_t pixelFormat = 0;
    int32_t ownedFrameCount = 0;
    int32_t index = 0;
    int32_t fileMaskCount = 0;
    // Bytes at fileMasks (all file masks together), as the reader checked them.
    uint32_t fileMaskBytes = 0;
    float playbackSpeed = 30;
    int32_t playbackSpeedType = 0;
    int32_t type = SPRITE_BITMAP;
    uint8_t fromGameData = 0;
    int32_t collisionKind = 0;
    uint8_t masksBuilt = 0;
    uint8_t transparent = 1;
    uint8_t smooth = 0;
    uint8_t preload = 1;
    uint8_t separateMasks = 1;
    uint8_t ownsFrames = 0;

    // ---- Asset and chunk ----
    // Fills the sprite from its SPRT record at `record` (a file offset). False when the record
    // or anything it points at lies outside the data image; the sprite is then cleared.
    bool LoadFromChunk(uint32_t record, const uint8_t* fileImage);
    void Clear();
    // Clear, with the sprite keeping its table index and name.
    void ClearKeepingName();
    // The skeleton block after the page item list at `at`: false only when it lies outside the
    // image; a record that does not read is reported and dropped, the sprite kept.
    bool LoadSkeletonBlock(const uint8_t* fileImage, uint64_t at, int32_t itemCount, const char* label);
    // sprite_add of a ".json" file at once: false (the sprite unchanged) when it fails.
    bool LoadSkeletonFromFiles(const char* path, int32_t requestId);
    // Takes the record (a valid one) and becomes a skeleton sprite with its box.
    void LoadSkeletonRecord(CSkeletonSprite* record);
    // The box of the skeleton's first pose (a temporary skeleton instance).
    void SetSkeletonBounds();
    void ComputeCullRadius();
    void FreeVectorItems();
    void FreeVectorFrames();

    // ---- Vector data: a payload of `size` bytes whose page-item indices name the first
    // `pageCount` entries of `frames`. False, with no vector data kept, for a null or damaged
    // payload. ----
    bool LoadVectorData(const uint8_t* payload, uint32_t size, int32_t pageCount, int32_t xOrigin, int32_t yOrigin);
    bool LoadFrameListData(const uint8_t* payload, uint32_t size, int32_t pageCount, int32_t xOrigin,
                           int32_t yOrigin, int32_t version);
    // Blocks of length below 1 are passed as null; a kind above 9 does nothing.
    static void DecodeVectorBitmap(VectorBitmap* bitmap, int32_t kind, int32_t width, int32_t height, int32_t l1,
                                   int32_t l2, int32_t l3, const uint8_t* block1, const uint8_t* block2,
                                   const uint8_t* block3, const uint8_t* jpegTables, int32_t jpegTableLength);
    // Type 1 (frame wrapped into the timeline) and type 3 (frame in 0 .. frameCount - 1).
    void DrawVectorFrame(int32_t frame, float xOrigin, float yOrigin, float x, float y, float xscale, float yscale,
                         float angle, uint32_t colour, float alpha);
    void DrawFrameListFrame(int32_t frame, float xOrigin, float yOrigin, float x, float y, float xscale,
                            float yscale, float angle, uint32_t colour, float alpha);
    void DrawVectorPlacement(const VectorPlacement& placement, const float spriteMatrix[16], const float uvBase[16],
                             uint32_t colour, bool fringes) const;
    void DrawFrameListShape(VectorShape* shape, const float spriteMatrix[16], const float uvBase[16],
                            uint32_t colour, bool fringes) const;
    bool NineSliceEnabled() const;
    static void SetNineSlice(CSprite* sprite, CNineSliceData* settings);

    // ---- Table helpers ----
    void RebuildTextures(bool compressed, bool keepData);
    void RebuildFrames();
    void ReleaseTextures();

    // ---- Loading (names are looked up in the save area, then the bundle) ----
    bool LoadFromFile(const char* name, int32_t frames, bool precise, bool removeBack, bool smooth, int32_t xOrigin,
                      int32_t yOrigin);
    bool LoadFromFileAsync(const char* name, int32_t frames, int32_t xOrigin, int32_t yOrigin, bool prefetch,
                           bool inBundle);
    bool LoadVectorFile(const char* path, int32_t xOrigin, int32_t yOrigin);
    // JPEG, GIF, PNG, a pre-compressed block or DDS, told by the first bytes. plainCopy keeps
    // the image's alpha; otherwise the background is removed.
    bool LoadFromImageData(const uint8_t* bytes, uint32_t size, int32_t frames, bool precise, bool removeBack,
                           bool smooth, int32_t xOrigin, int32_t yOrigin, bool plainCopy);
    bool LoadFromDDS(const uint8_t* bytes, uint32_t size, bool precise, int32_t xOrigin, int32_t yOrigin);
    // Pixels are bytes red, green, blue, alpha; the strip is cut into `frames` frames.
    bool LoadFromPixels(const uint8_t* pixels, int32_t width, int32_t height, int32_t frames, bool precise,
                        bool removeBack, bool smooth, int32_t xOrigin, int32_t yOrigin, bool plainCopy);
    void LoadStrip(IBitmapLoader* loader, bool removeBack, bool smooth, int32_t frames, bool plainCopy);
    bool CompleteLoadRequest(ImageLoadRequest* request);

    // ---- Copying and editing (bitmap sprites) ----
    // Makes this sprite a copy of the source (name, index, speed and masks of the file stay).
    bool AssignFrom(const CSprite* source);
    // Appends the source's frames.
    void Merge(const CSprite* source);
    // One frame from the image; plainCopy keeps its alpha, else the background is removed.
    void SetFromBitmap(TBitmap* image, int32_t collisionKind, bool transparent, bool smooth, bool preload,
                       int32_t xOrigin, int32_t yOrigin, bool plainCopy);
    void AddFrameFromBitmap(TBitmap* image, bool removeBack, bool smooth, bool plainCopy);
    // Each frame's alpha lowered to the colour average of the source's frame (i mod its count).
    void SetAlphaFromSprite(const CSprite* source);

    // ---- Boxes and masks ----
    void ComputeBoundingBox();
    void CollisionMask(bool separate, int32_t mode, const BitmapRect& box, int32_t kind, int32_t tolerance);
    void BuildMasksFromBitmaps();
    void GenerateMask(const SpriteMask* accumulator, SpriteMask* mask, const CBitmap32* bitmap, int32_t kind,
                      int32_t tolerance) const;
    void MasksFromRunLengths(const uint8_t* const* streams, const int32_t* sizes, int32_t count);
    void FreeMasks();
    void SetBBox(const BitmapRect& box);
    void SetBBoxMode(int32_t mode);
    // Bytes of one row of a mask and rows of a mask, from the box.
    int32_t MaskStride() const;
    int32_t MaskRows() const;

    // ---- Frame utilities ----
    CBitmap32* GenerateBitmapDataForFrame(int32_t frame) const;
    bool GenerateAllBitmaps();
    const uint8_t* GetFrameMask(int32_t frame) const;
    // The frame's page item, or its texture id widened to a pointer-sized value, or -1.
    intptr_t GetFrameTexture(int32_t frame) const;
    void GetScaledBounds(CollisionBox* out, float xscale, float yscale) const;

    // ---- Drawing (angles in degrees, colours 0xBBGGRR, alpha 0..1) ----
    void DrawForInstance(CInstance* instance);
    void DrawSimpleForInstance(CInstance* instance);
    void DrawGeneral(float imageIndex, float left, float top, float width, float height, float x, float y,
                     float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                     float alpha);
    void DrawPart(float imageIndex, float left, float top, float width, float height, float x, float y,
                  float xscale, float yscale, uint32_t colour, float alpha);
    void DrawPos(float imageIndex, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                 uint32_t colour, float alpha);
    void DrawStretched(float imageIndex, float x, float y, float w, float h, uint32_t colour, float alpha);
    void DrawTiled(float imageIndex, float x, float y, float xscale, float yscale, bool tileAcross, bool tileDown,
                   float areaLeft, float areaTop, float areaWidth, float areaHeight, uint32_t colour, float alpha);
    // Frame of an image index: rounded down, wrapped into the frames.
    int32_t FrameOf(float imageIndex) const;

    // ---- Precise collision (world pixels; angles in degrees; frame = truncated image index) ----
    bool PointInMask(float x, float y, const uint8_t* mask, float xscale, float yscale, bool floorFlag) const;
    bool PreciseCollideSprite(int32_t frameA, const CollisionBox& boxA, float xa, float ya, float xscaleA,
                              float yscaleA, float angleA, const CSprite* b, int32_t frameB, const CollisionBox& boxB,
                              float xb, float yb, float xscaleB, float yscaleB, float angleB) const;
    bool PreciseCollideSpriteRounded(int32_t frameA, const CollisionBox& boxA, float xa, float ya, float xscaleA,
                                     float yscaleA, float angleA, const CSprite* b, int32_t frameB,
                                     const CollisionBox& boxB, float xb, float yb, float xscaleB, float yscaleB,
                                     float angleB) const;
    bool PreciseCollidePoint(int32_t frame, float x, float y, float xscale, float yscale, float angle, float px,
                             float py) const;
    bool PreciseCollidePointRounded(int32_t frame, float x, float y, float xscale, float yscale, float angle,
                                    float px, float py) const;
    bool PreciseCollideRect(int32_t frame, const CollisionBox& box, float x, float y, float xscale, float yscale,
                            float angle, const CollisionBox& rect) const;
    bool PreciseCollideRectRounded(int32_t frame, const CollisionBox& box, float x, float y, float xscale,
                                   float yscale, float angle, const CollisionBox& rect) const;
    bool PreciseCollideLine(int32_t frame, const CollisionBox& box, float x, float y, float xscale, float yscale,
                            float angle, float x1, float y1, float x2, float y2) const;
    bool PreciseCollideLineRounded(int32_t frame, const CollisionBox& box, float x, float y, float xscale,
                                   float yscale, float angle, float x1, float y1, float x2, float y2) const;
    bool PreciseCollideEllipse(int32_t frame, const CollisionBox& box, float x, float y, float xscale, float yscale,
                               float angle, const CollisionBox& ellipse) const;
    // Tile quad: world corners (top-left, top-right, bottom-right, bottom-left) and the matching
    // points in the tile set sprite's frame.
    struct TileQuad {
        float x[4], y[4];
        float sx[4], sy[4];
    };
    bool PreciseCollideTileInstance(int32_t frame, const CollisionBox& box, float x, float y, float xscale,
                                    float yscale, float angle, const TileQuad& tile, const uint8_t* tileMask,
                                    const CSprite* tileSprite) const;
    bool PreciseCollideTileRect(const uint8_t* tileMask, const TileQuad& tile, float x1, float y1, float x2,
                                float y2) const;
    bool PreciseCollideTileLine(const uint8_t* tileMask, const TileQuad& tile, float x1, float y1, float x2,
                                float y2) const;
    bool PreciseCollideTileEllipse(const uint8_t* tileMask, const TileQuad& tile, float x1, float y1, float x2,
                                   float y2) const;
};

// Sprites are not culled against the view while set (0 at start).
extern uint8_t g_SpriteCullOff;
// The instance on whose behalf a skeleton frame is being drawn.
extern CInstance* g_DrawingInstance;

void SpriteDraw(CSprite* sprite, float imageIndex, float x, float y, float xscale, float yscale, float angle,
                uint32_t colour, float alpha);
void SpriteDrawSimple(CSprite* sprite, float imageIndex, float x, float y);
// A sphere against the view frustum (through the world matrix): false when wholly outside.
bool Sprite_SphereInView(float x, float y, float z, float radius);

bool Collision_EllipseMeetsBox(const CSprite::TileQuad& tile, float x1, float y1, float x2, float y2);
// A line against a tile's box (corners 0 and 2 give left, top and right, bottom); x1 <= x2.
bool LineIntersectsTileBox(const float* boxX, const float* boxY, float x1, float y1, float x2, float y2);
