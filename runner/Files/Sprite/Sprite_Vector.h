#pragma once
// Vector sprite data: shapes made of already triangulated meshes (fills and lines, with the
// outward offsets a soft fringe is grown from), the item table and timeline of type-1 sprites
// and the shape list of type-3 sprites. Loading copies everything out of the payload, so the
// records never point into the data image or a file's bytes. Expansion turns one mesh into the
// batcher's vertex formats with colours, colour transforms and fringes applied.
#include <cstdint>

struct GR_Texture;
class D3DTexture;
class VectorTintMap;
class CSprite;
struct VertexBufferGPU;

struct VectorColourTransform {
    int32_t mult[4];  // 256 means 1.0; channel 0 is the colour's low byte
    int32_t add[4];
};

struct VectorGradientStop {
    int32_t ratio;  // 0..255
    uint32_t colour;
};

enum VectorFillKind : int32_t { VECTOR_FILL_SOLID = 1, VECTOR_FILL_GRADIENT = 2, VECTOR_FILL_BITMAP = 3 };

// One record for every kind; the fields of the other kinds stay zero.
struct VectorFillStyle {
    int32_t kind;
    uint32_t colour;           // solid
    int32_t gradientKind;      // gradient: 0 linear, 1 radial, other values have no ramp
    int32_t pageItem;          // gradient: index into the sprite's frames, -1 none
    float matrix[16];          // gradient and bitmap fill matrix (row vectors)
    int32_t stopCount;
    VectorGradientStop* stops;
    int32_t rampTextureId;     // -1 none
    GR_Texture* rampTexture;
    int32_t bitmapFlags;       // bitmap: any bit other than bit 1 clamps, else repeats
    int32_t bitmapId;
    int32_t itemIndex;         // the item holding the bitmap, -1 unresolved
};

struct VectorMesh {
    float* vertices;           // pairs
    uint32_t* colours;
    uint16_t* pairs;           // kept, not drawn
    uint16_t* triangles;       // triples
    float* lineVertices;
    uint16_t* lineTriangles;
    uint16_t* fillEdges;       // pairs
    float* fillOffsets;        // pairs, one per vertex
    uint16_t* lineEdges;
    float* lineOffsets;
    int32_t spare;
    int32_t fillIndex;         // -1 none
    int32_t lineIndex;         // -1 none
    uint32_t vertexCount, colourCount, pairCount, triangleCount, lineVertexCount, lineTriangleCount, fillEdgeCount,
        fillOffsetCount, lineEdgeCount, lineOffsetCount;
};

struct VectorSubshape {
    VectorMesh* meshes;
    VectorFillStyle** fillStyles;  // null entries for unknown kinds
    uint32_t* lineColours;
    uint32_t meshCount, fillStyleCount, lineColourCount;
};

struct VectorShape {
    VectorSubshape* subshapes;
    float xmin, xmax, ymin, ymax;
    uint32_t subshapeCount;
    int32_t triangleVertexCount, fullVertexCount;
    uint8_t textureFill;
    VectorTintMap* tintMap;  // the shape's cached vertex buffers; null until first cached draw
};

struct VectorBitmap {
    int32_t textureId;  // -1 none
    GR_Texture* texture;
    int32_t pageItem;   // -1 none; index into the sprite's frames
    int32_t width, height;
};

enum VectorItemKind : int32_t { VECTOR_ITEM_SHAPE = 1, VECTOR_ITEM_BITMAP = 2 };

struct VectorItem {
    int32_t kind;
    int32_t id;
    VectorShape shape;    // kind 1
    VectorBitmap bitmap;  // kind 2
};

struct VectorPlacement {
    int32_t present;
    int32_t item;
    int32_t depth;
    int32_t clipDepth;  // above 0: a clip layer over the placements up to this depth
    VectorColourTransform transform;
    float bounds[4];
    float matrix[16];   // twentieths of a pixel
};

struct VectorFrame {
    VectorPlacement* placements;
    float bounds[4];
    int32_t placementCount;
};

struct VectorTimeline {
    VectorFrame* frames;
    int32_t spare;
    float xmin, xmax, ymin, ymax;  // pixels
    int32_t frameCount;
};

// Typed views of the sprite's vector fields.
inline VectorItem** VectorItems(const CSprite* sprite);
inline VectorTimeline* VectorTimelineOf(const CSprite* sprite);
inline VectorShape** VectorFrameShapes(const CSprite* sprite);

// The colour at a ramp position 0..255 (clamped); 0 without stops.
uint32_t VectorGradient_Sample(const VectorFillStyle* style, int32_t position);
// Fills the shape's vertex counts and texture-fill flag; false for a null shape.
bool VectorShape_CountVertices(VectorShape* shape);
// Channel i: ((byte i of s) * m[i]) >> 8 unsigned, plus a[i], clamped to 0..255.
uint32_t VectorColour_Transform(uint32_t s, const int32_t m[4], const int32_t a[4]);
// The same word with its top byte (alpha) cleared.
inline uint32_t VectorColour_Fringe(uint32_t c) { return c & 0x00FFFFFFu; }
// The shape expanded in shape units into a new GPU buffer (24-byte vertices when textured, at
// texel (u, v); else 16-byte). `count` is the room the shape's counts gave; the buffer's
// vertex count may be lower when a mesh was skipped.
bool VectorShape_BuildVertexBuffer(VertexBufferGPU** out, int32_t count, VectorShape* shape, float fringeWidth,
                                   bool fringes, bool textured, const int32_t mult[4], const int32_t add[4], float u,
                                   float v);
// The immediate path: every mesh transformed by `matrix` on the processor and written into the
// batch, texture fills included (their UVs through the fill matrix and `uvBase`). Effective
// multipliers `mult`, additive terms `add`; the number of triangles written.
int32_t VectorShape_DrawImmediate(const CSprite* sprite, const VectorShape* shape, const float matrix[16],
                                  float fringeWidth, bool fringes, bool textured, const float uvBase[16],
                                  const int32_t mult[4], const int32_t add[4], D3DTexture* texture, float u, float v);
// Frees everything the shape owns, including its cached buffers; the record itself stays.
void VectorShape_Free(VectorShape* shape);

// The largest count of vertices, colours or offsets of one mesh that expansion addresses.
constexpr uint32_t kVectorMeshMaxVertices = 65536;

#include "Files/Sprite/Sprite_Class.h"
inline VectorItem** VectorItems(const CSprite* sprite) { return static_cast<VectorItem**>(sprite->vectorItems); }
inline VectorTimeline* VectorTimelineOf(const CSprite* sprite) {
    return static_cast<VectorTimeline*>(sprite->vectorTimeline);
}
inline VectorShape** VectorFrameShapes(const CSprite* sprite) { return static_cast<VectorShape**>(sprite->vectorFrames); }
