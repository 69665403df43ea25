// Reading vector payloads: the type-1 movie (items, timeline, masks) and the type-3 frame list,
// the embedded bitmaps and the gradient ramps. The payload carries no record lengths, so a
// damaged record cannot be skipped: every read is checked against the payload's end, every
// count against the bytes left before anything is allocated, and every index against what it
// indexes. A payload that fails a check fails the load and leaves the sprite without vector data.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "Files/Code/Code_Error.h"
#include "Files/Graphics/Graphics_PNG.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/DirectX11/TexturesM.h"
#include "Files/Graphics_API/JPEG_Main.h"
#include "Files/Sprite/Sprite_Vector.h"
#include "Files/Sprite/Sprite_VectorCache.h"
#include "Files/Support/Support_Stream.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr const char* kUnit = "Files/Sprite/Sprite_Class";
constexpr float kTwip = 0.05f;

template <class T>
T* NewArray(uint64_t count) {
    if (count == 0) return nullptr;
    return static_cast<T*>(MemoryManager_Alloc(sizeof(T) * count, kUnit, __LINE__, true));
}

// Little-endian words from [at, end). A read past the end clears `ok` and answers 0.
class PayloadReader {
public:
    PayloadReader(const uint8_t* data, uint64_t size) : at(data), end(data + size) {}
    bool ok = true;

    uint64_t Left() const { return static_cast<uint64_t>(end - at); }
    uint32_t U32() {
        if (!ok || Left() < 4) return Fail(), 0u;
        uint32_t v;
        std::memcpy(&v, at, 4);
        at += 4;
        return v;
    }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    float F32() {
        uint32_t w = U32();
        float f;
        std::memcpy(&f, &w, 4);
        return f;
    }
    // A bound in pixels: sizes, masks and cull radii are made from it in integers, so a value
    // that is not finite or lies beyond 2^24 pixels is damage.
    float Bound(float scale = 1.0f) {
        float f = F32() * scale;
        if (!(std::fabs(f) <= 16777216.0f)) Fail();
        return f;
    }
    // True when `count` records of `words` words each can still follow.
    bool Holds(uint64_t count, uint64_t words) {
        if (ok && count * words * 4 > Left()) Fail();
        return ok;
    }
    // `n` bytes padded to a word boundary; null (and not ok) when they are not all there.
    const uint8_t* Bytes(uint64_t n) {
        uint64_t padded = (n + 3) & ~uint64_t(3);
        if (!ok || padded > Left()) return Fail(), nullptr;
        const uint8_t* p = at;
        at += padded;
        return p;
    }
    void Fail() { ok = false; }

private:
    const uint8_t* at;
    const uint8_t* end;
};

// Nine words of a 3 x 3 matrix (a, b, tx; c, d, ty; three skipped) as a row-vector 4 x 4.
void ReadMatrix(PayloadReader& r, float m[16]) {
    float w[9];
    for (float& v : w) v = r.F32();
    std::memset(m, 0, sizeof(float) * 16);
    m[0] = w[0], m[1] = w[3];
    m[4] = w[1], m[5] = w[4];
    m[10] = 1;
    m[12] = w[2], m[13] = w[5], m[15] = 1;
}

// Indices stored one per word; the low half is the index, which must lie below `limit`.
uint16_t* ReadIndices(PayloadReader& r, uint64_t count, uint32_t limit) {
    if (!r.Holds(count, 1)) return nullptr;
    uint16_t* out = NewArray<uint16_t>(count);
    for (uint64_t i = 0; i < count; ++i) {
        out[i] = static_cast<uint16_t>(r.U32() & 0xFFFFu);
        if (out[i] >= limit) r.Fail();
    }
    return out;
}

float* ReadFloats(PayloadReader& r, uint64_t count) {
    if (!r.Holds(count, 1)) return nullptr;
    float* out = NewArray<float>(count);
    for (uint64_t i = 0; i < count; ++i) out[i] = r.F32();
    return out;
}

struct ShapeContext {
    bool type1;
    int32_t version;        // data version (type 1) or frame-list version (type 3)
    int32_t pageCount;      // entries of the sprite's frames that page-item indices may name
    VectorItem** items;     // type 1: the items read so far
    int32_t itemsBefore;
};

// Truncation toward zero that stays defined for values no int holds (NaN gives 0).
int32_t Truncate(float v) {
    if (!(v > -2147483648.0f)) return v == v ? INT32_MIN : 0;
    if (v >= 2147483648.0f) return INT32_MAX;
    return static_cast<int32_t>(v);
}

void FreeStyle(VectorFillStyle* style) {
    if (!style) return;
    MemoryManager_Free(style->stops);
    if (style->rampTextureId >= 0) GR_Texture_Free(style->rampTextureId);
    MemoryManager_Free(style);
}

void FreeMesh(VectorMesh& m) {
    MemoryManager_Free(m.vertices);
    MemoryManager_Free(m.colours);
    MemoryManager_Free(m.pairs);
    MemoryManager_Free(m.triangles);
    MemoryManager_Free(m.lineVertices);
    MemoryManager_Free(m.lineTriangles);
    MemoryManager_Free(m.fillEdges);
    MemoryManager_Free(m.fillOffsets);
    MemoryManager_Free(m.lineEdges);
    MemoryManager_Free(m.lineOffsets);
}

void MakeRamp(VectorFillStyle* style) {
    style->rampTextureId = -1;
    style->rampTexture = nullptr;
    if (style->gradientKind != 0 && style->gradientKind != 1) return;
    int32_t w = style->gradientKind == 0 ? 256 : 64, h = style->gradientKind == 0 ? 1 : 64;
    uint32_t* pixels = NewArray<uint32_t>(uint64_t(w) * uint64_t(h));
    if (style->gradientKind == 0) {
        for (int32_t i = 0; i < 256; ++i) pixels[i] = VectorGradient_Sample(style, i);
    } else {
        for (int32_t r = 0; r < 64; ++r)
            for (int32_t c = 0; c < 64; ++c) {
                float dr = static_cast<float>(r - 31), dc = static_cast<float>(c - 31);
                float d = std::sqrt(dr * dr + dc * dc);
                pixels[r * 64 + c] = VectorGradient_Sample(style, Truncate(d / 31.0f * 255.0f));
            }
    }
    style->rampTextureId = GR_Texture_CreateFromPixels(w, h, pixels, w * h * 4, eSurfaceFormat_RGBA8, 0);
    style->rampTexture = style->rampTextureId >= 0 ? GR_Texture_Get(style->rampTextureId, false, false, false, true)
                                                   : nullptr;
    MemoryManager_Free(pixels);
}

VectorFillStyle* ReadFillStyle(PayloadReader& r, const ShapeContext& ctx) {
    int32_t kind = r.I32();
    if (!r.ok || kind < VECTOR_FILL_SOLID || kind > VECTOR_FILL_BITMAP) return nullptr;
    auto* s = NewArray<VectorFillStyle>(1);
    s->kind = kind;
    s->pageItem = -1;
    s->rampTextureId = -1;
    s->itemIndex = -1;
    if (kind == VECTOR_FILL_SOLID) {
        s->colour = r.U32();
    } else if (kind == VECTOR_FILL_GRADIENT) {
        s->gradientKind = r.I32();
        if (!ctx.type1 || ctx.version >= 8) s->pageItem = r.I32();
        if (s->pageItem < -1 || s->pageItem >= ctx.pageCount) r.Fail();
        ReadMatrix(r, s->matrix);
        s->stopCount = r.I32();
        if (s->stopCount < 0 || !r.Holds(uint64_t(s->stopCount), 2)) {
            s->stopCount = 0;
            r.Fail();
            return s;
        }
        s->stops = NewArray<VectorGradientStop>(uint64_t(s->stopCount));
        for (int32_t i = 0; i < s->stopCount; ++i) {
            s->stops[i].ratio = r.I32();
            s->stops[i].colour = r.U32();
        }
        if (ctx.type1 && r.ok) MakeRamp(s);
    } else {
        s->bitmapFlags = r.I32();
        s->bitmapId = r.I32();
        ReadMatrix(r, s->matrix);
        if (ctx.type1)
            for (int32_t j = 0; j < ctx.itemsBefore; ++j)
                if (ctx.items[j] && ctx.items[j]->id == s->bitmapId) {
                    s->itemIndex = j;
                    break;
                }
    }
    return s;
}

void ReadMesh(PayloadReader& r, const ShapeContext& ctx, const VectorSubshape& sub, VectorMesh& m) {
    m.spare = r.I32();
    m.fillIndex = r.I32();
    m.lineIndex = r.I32();
    m.vertexCount = r.U32();
    m.colourCount = r.U32();
    m.pairCount = r.U32();
    m.triangleCount = r.U32();
    m.lineVertexCount = r.U32();
    m.lineTriangleCount = r.U32();
    if (!ctx.type1 || ctx.version >= 5) {
        m.fillEdgeCount = r.U32();
        m.fillOffsetCount = r.U32();
    }
    if (!ctx.type1 || ctx.version >= 6) {
        m.lineEdgeCount = r.U32();
        m.lineOffsetCount = r.U32();
    }
    if (!r.ok) return;
    if (m.fillIndex >= 0 && uint32_t(m.fillIndex) >= sub.fillStyleCount) return r.Fail();
    if (m.lineIndex >= 0 && uint32_t(m.lineIndex) >= sub.lineColourCount) return r.Fail();
    // Fill colours are looked up by vertex index: with colours, an index must name one too.
    uint32_t fillLimit = m.vertexCount;
    if (m.colourCount > 0 && m.colourCount < fillLimit) fillLimit = m.colourCount;
    m.vertices = ReadFloats(r, uint64_t(m.vertexCount) * 2);
    if (r.Holds(m.colourCount, 1)) {
        m.colours = NewArray<uint32_t>(m.colourCount);
        for (uint32_t i = 0; i < m.colourCount; ++i) m.colours[i] = r.U32();
    }
    m.pairs = ReadIndices(r, uint64_t(m.pairCount) * 2, 0x10000);
    m.triangles = ReadIndices(r, uint64_t(m.triangleCount) * 3, fillLimit);
    m.lineVertices = ReadFloats(r, uint64_t(m.lineVertexCount) * 2);
    m.lineTriangles = ReadIndices(r, uint64_t(m.lineTriangleCount) * 3, m.lineVertexCount);
    m.fillEdges = ReadIndices(r, uint64_t(m.fillEdgeCount) * 2, fillLimit);
    m.fillOffsets = ReadFloats(r, uint64_t(m.fillOffsetCount) * 2);
    m.lineEdges = ReadIndices(r, uint64_t(m.lineEdgeCount) * 2, m.lineVertexCount);
    m.lineOffsets = ReadFloats(r, uint64_t(m.lineOffsetCount) * 2);
}

void ReadShape(PayloadReader& r, const ShapeContext& ctx, VectorShape& shape) {
    shape.xmin = r.Bound();
    shape.xmax = r.Bound();
    shape.ymin = r.Bound();
    shape.ymax = r.Bound();
    uint32_t count = r.U32();
    // Every subshape takes at least its three count words.
    if (!r.Holds(count, 3)) return;
    shape.subshapes = NewArray<VectorSubshape>(count);
    shape.subshapeCount = count;
    for (uint32_t s = 0; s < count && r.ok; ++s) {
        VectorSubshape& sub = shape.subshapes[s];
        uint32_t styles = r.U32(), lines = r.U32(), meshes = r.U32();
        if (!r.Holds(uint64_t(styles) + lines + uint64_t(meshes) * 9, 1)) return;
        sub.fillStyles = NewArray<VectorFillStyle*>(styles);
        sub.fillStyleCount = styles;
        for (uint32_t i = 0; i < styles && r.ok; ++i) sub.fillStyles[i] = ReadFillStyle(r, ctx);
        sub.lineColours = NewArray<uint32_t>(lines);
        sub.lineColourCount = lines;
        for (uint32_t i = 0; i < lines; ++i) sub.lineColours[i] = r.U32();
        sub.meshes = NewArray<VectorMesh>(meshes);
        sub.meshCount = meshes;
        for (uint32_t i = 0; i < meshes && r.ok; ++i) ReadMesh(r, ctx, sub, sub.meshes[i]);
    }
    shape.tintMap = nullptr;
    VectorShape_CountVertices(&shape);
}

// The M masks after the width and height words: pointers into the payload and their lengths.
bool ReadMasks(PayloadReader& r, int32_t count, const uint8_t*** streams, int32_t** sizes) {
    *streams = nullptr;
    *sizes = nullptr;
    if (count <= 0) return r.ok;
    if (!r.Holds(uint64_t(count), 1)) return false;
    *streams = NewArray<const uint8_t*>(uint64_t(count));
    *sizes = NewArray<int32_t>(uint64_t(count));
    for (int32_t i = 0; i < count && r.ok; ++i) {
        int32_t b = r.I32();
        if (b < 0) r.Fail();
        (*sizes)[i] = b;
        (*streams)[i] = r.Bytes(uint64_t(b < 0 ? 0 : b));
    }
    return r.ok;
}

void FreeItem(VectorItem* item) {
    if (!item) return;
    if (item->kind == VECTOR_ITEM_SHAPE) VectorShape_Free(&item->shape);
    if (item->kind == VECTOR_ITEM_BITMAP && item->bitmap.textureId >= 0) GR_Texture_Free(item->bitmap.textureId);
    MemoryManager_Free(item);
}

void FreeTimeline(VectorTimeline* t) {
    if (!t) return;
    for (int32_t f = 0; f < t->frameCount; ++f) MemoryManager_Free(t->frames[f].placements);
    MemoryManager_Free(t->frames);
    MemoryManager_Free(t);
}

// Bytes a palette or direct-pixel bitmap needs in block 1 (and block 3); -1 when the size is
// not one a bitmap can have.
int64_t DirectBytes(int32_t kind, int32_t width, int32_t height) {
    if (width <= 0 || height <= 0 || width > kDecodedImageMaxSide || height > kDecodedImageMaxSide) return -1;
    if (kind == 5 || kind == 8) return int64_t((width + 3) & ~3) * height;
    return int64_t(width) * height * 4;
}

uint8_t* DecodeJpeg(const uint8_t* data, uint32_t length, int32_t* w, int32_t* h) {
    // A broken image leaves the bitmap without texture instead of raising during a load.
    bool suppressed = ErrorSuppressed;
    ErrorSuppressed = true;
    uint8_t* pixels = ReadJPEG(data, length, w, h);
    ErrorSuppressed = suppressed;
    return pixels;
}

} // namespace

void VectorShape_Free(VectorShape* shape) {
    if (!shape) return;
    VectorShape_FreeCache(shape);
    for (uint32_t s = 0; s < shape->subshapeCount; ++s) {
        VectorSubshape& sub = shape->subshapes[s];
        for (uint32_t i = 0; i < sub.fillStyleCount; ++i) FreeStyle(sub.fillStyles[i]);
        for (uint32_t i = 0; i < sub.meshCount; ++i) FreeMesh(sub.meshes[i]);
        MemoryManager_Free(sub.fillStyles);
        MemoryManager_Free(sub.lineColours);
        MemoryManager_Free(sub.meshes);
    }
    MemoryManager_Free(shape->subshapes);
    shape->subshapes = nullptr;
    shape->subshapeCount = 0;
}

bool VectorSprite_Bounds(const CSprite* sprite, float* left, float* top, float* right, float* bottom) {
    if (sprite->type == SPRITE_VECTOR) {
        const VectorTimeline* t = VectorTimelineOf(sprite);
        if (!t) return false;
        *left = t->xmin, *top = t->ymin, *right = t->xmax, *bottom = t->ymax;
        return true;
    }
    VectorShape** shapes = VectorFrameShapes(sprite);
    if (sprite->type != SPRITE_VECTOR_FRAMES || !shapes || sprite->vectorFrameCount <= 0) return false;
    *left = shapes[0]->xmin, *right = shapes[0]->xmax, *top = shapes[0]->ymin, *bottom = shapes[0]->ymax;
    for (int32_t s = 1; s < sprite->vectorFrameCount; ++s) {
        *left = std::min(*left, shapes[s]->xmin);
        *top = std::min(*top, shapes[s]->ymin);
        *right = std::max(*right, shapes[s]->xmax);
        *bottom = std::max(*bottom, shapes[s]->ymax);
    }
    return true;
}

void CSprite::FreeVectorItems() {
    VectorItem** items = VectorItems(this);
    for (int32_t i = 0; items && i < vectorItemCount; ++i) FreeItem(items[i]);
    MemoryManager_Free(items);
    FreeTimeline(VectorTimelineOf(this));
    vectorItems = nullptr;
    vectorTimeline = nullptr;
    vectorItemCount = 0;
}

void CSprite::FreeVectorFrames() {
    VectorShape** shapes = VectorFrameShapes(this);
    for (int32_t i = 0; shapes && i < vectorFrameCount; ++i) {
        VectorShape_Free(shapes[i]);
        MemoryManager_Free(shapes[i]);
    }
    MemoryManager_Free(shapes);
    vectorFrames = nullptr;
    vectorFrameCount = 0;
    MemoryManager_Free(vectorFrameMap);
    vectorFrameMap = nullptr;
}

void CSprite::DecodeVectorBitmap(VectorBitmap* bitmap, int32_t kind, int32_t width, int32_t height, int32_t l1,
                                 int32_t l2, int32_t l3, const uint8_t* block1, const uint8_t* block2,
                                 const uint8_t* block3, const uint8_t* jpegTables, int32_t jpegTableLength) {
    if (kind < 0 || kind > 9) return;
    uint8_t* pixels = nullptr;
    int32_t w = -1, h = -1;
    enum class Owner { Memory, Jpeg, Gif, Png } owner = Owner::Memory;
    switch (kind) {
    case 0:
        if (jpegTables && jpegTableLength > 0 && block1 && l1 > 0) {
            uint8_t* joined = NewArray<uint8_t>(uint64_t(jpegTableLength) + uint64_t(l1));
            std::memcpy(joined, jpegTables, size_t(jpegTableLength));
            std::memcpy(joined + jpegTableLength, block1, size_t(l1));
            pixels = DecodeJpeg(joined, uint32_t(jpegTableLength + l1), &w, &h);
            MemoryManager_Free(joined);
        } else if (block1 && l1 > 0) {
            pixels = DecodeJpeg(block1, uint32_t(l1), &w, &h);
        }
        owner = Owner::Jpeg;
        break;
    case 1:
    case 2:
        if (block1 && l1 > 0) pixels = DecodeJpeg(block1, uint32_t(l1), &w, &h);
        owner = Owner::Jpeg;
        if (pixels && kind == 2 && block2 && l2 > 0) {
            // The alpha block is a plain zlib stream; ZDecompressStream wants it length-prefixed.
            ByteStream prefixed(0);
            prefixed.WriteInt32(l2);
            prefixed.WriteBytes(block2, l2);
            prefixed.Seek(0, 0);
            if (ByteStream* alpha = ZDecompressStream(&prefixed)) {
                int64_t n = std::min<int64_t>(int64_t(w) * h, alpha->Size());
                for (int64_t i = 0; i < n; ++i) pixels[i * 4 + 3] = alpha->Data()[i];
                delete alpha;
            }
        }
        break;
    case 3:
        if (block1 && l1 > 0) pixels = DecodePNG(block1, uint32_t(l1), &w, &h, false);
        owner = Owner::Png;
        break;
    case 4:
        if (block1 && l1 > 0) pixels = ReadGIF(block1, uint32_t(l1), &w, &h, false, false);
        owner = Owner::Gif;
        break;
    default: {
        int64_t need = DirectBytes(kind, width, height);
        if (need < 0 || !block1 || l1 < need) break;
        w = width, h = height;
        pixels = NewArray<uint8_t>(uint64_t(w) * uint64_t(h) * 4);
        if (kind == 5 || kind == 8) {
            int32_t stride = (width + 3) & ~3;
            int32_t entries = block3 && l3 > 0 ? l3 / 4 : 0;
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x) {
                    int32_t e = block1[int64_t(y) * stride + x];
                    uint8_t* p = pixels + (int64_t(y) * w + x) * 4;
                    // An index past the palette is transparent black (the block is zeroed).
                    if (e >= entries) continue;
                    const uint8_t* c = block3 + e * 4;
                    p[0] = c[2], p[1] = c[1], p[2] = c[0], p[3] = c[3];
                }
        } else {
            for (int64_t i = 0; i < int64_t(w) * h; ++i) {
                const uint8_t* c = block1 + i * 4;
                uint8_t* p = pixels + i * 4;
                p[0] = c[2], p[1] = c[1], p[2] = c[0], p[3] = c[3];
            }
        }
        break;
    }
    }
    if (pixels && w > 0 && h > 0) {
        bitmap->textureId = GR_Texture_CreateFromPixels(w, h, pixels, w * h * 4, eSurfaceFormat_RGBA8, 0);
        bitmap->texture =
            bitmap->textureId >= 0 ? GR_Texture_Get(bitmap->textureId, false, false, false, true) : nullptr;
        bitmap->width = w;
        bitmap->height = h;
    }
    switch (owner) {
    case Owner::Jpeg: FreeJPEGPixels(pixels); break;
    case Owner::Gif: FreeGIFPixels(pixels); break;
    case Owner::Png: break;  // the shared reader keeps its pixels
    case Owner::Memory: MemoryManager_Free(pixels); break;
    }
}

bool CSprite::LoadVectorData(const uint8_t* payload, uint32_t size, int32_t pageCount, int32_t xOrigin_,
                             int32_t yOrigin_) {
    if (!payload) return false;
    PayloadReader r(payload, size);
    uint32_t v = r.U32();
    int32_t version = 4;
    uint32_t tableLength = v;
    if (v & 0x80000000u) {
        tableLength = v & 0x7FFFFFFFu;
        version = r.I32();
    }
    const uint8_t* tables = tableLength ? r.Bytes(tableLength) : nullptr;
    int32_t itemCount = r.I32();
    // An item takes at least its kind and id.
    if (itemCount < 0 || !r.Holds(uint64_t(itemCount), 2)) return false;
    auto** items = NewArray<VectorItem*>(uint64_t(itemCount));
    type = SPRITE_VECTOR;
    vectorItems = items;
    vectorItemCount = itemCount;
    ShapeContext ctx{true, version, pageCount, items, 0};
    for (int32_t j = 0; j < itemCount && r.ok; ++j) {
        auto* item = NewArray<VectorItem>(1);
        items[j] = item;
        item->kind = r.I32();
        item->id = r.I32();
        item->bitmap = {-1, nullptr, -1, 0, 0};
        if (item->kind == VECTOR_ITEM_SHAPE) {
            ctx.itemsBefore = j;
            ReadShape(r, ctx, item->shape);
        } else if (item->kind == VECTOR_ITEM_BITMAP) {
            int32_t kind = r.I32(), w = r.I32(), h = r.I32();
            if (version >= 8) {
                item->bitmap.pageItem = r.I32();
                if (item->bitmap.pageItem < -1 || item->bitmap.pageItem >= pageCount) r.Fail();
                item->bitmap.width = w;
                item->bitmap.height = h;
            } else {
                int32_t l1 = r.I32(), l2 = r.I32(), l3 = r.I32();
                int64_t total = int64_t(l1 > 0 ? l1 : 0) + (l2 > 0 ? l2 : 0) + (l3 > 0 ? l3 : 0);
                const uint8_t* block = r.Bytes(uint64_t(total));
                if (!r.ok) break;
                const uint8_t* b1 = l1 > 0 ? block : nullptr;
                const uint8_t* b2 = l2 > 0 ? block + (l1 > 0 ? l1 : 0) : nullptr;
                const uint8_t* b3 = l3 > 0 ? block + (l1 > 0 ? l1 : 0) + (l2 > 0 ? l2 : 0) : nullptr;
                // Palette and direct pixels must be all there; other kinds decode or stay blank.
                if (kind >= 5 && kind <= 9) {
                    int64_t need = DirectBytes(kind, w, h);
                    if (need < 0 || l1 < need) r.Fail();
                }
                if (r.ok)
                    DecodeVectorBitmap(&item->bitmap, kind, w, h, l1, l2, l3, b1, b2, b3, tables,
                                       int32_t(tableLength));
            }
        }
    }
    if (!r.ok) return FreeVectorItems(), false;

    auto* timeline = NewArray<VectorTimeline>(1);
    vectorTimeline = timeline;
    timeline->spare = r.I32();
    int32_t frames = r.I32();
    timeline->xmin = r.Bound(kTwip);
    timeline->xmax = r.Bound(kTwip);
    timeline->ymin = r.Bound(kTwip);
    timeline->ymax = r.Bound(kTwip);
    int32_t maskTotal = r.I32(), maskWidth = r.I32(), maskHeight = r.I32();
    if (frames < 0 || maskTotal < 0 || !r.Holds(uint64_t(frames), 5)) return FreeVectorItems(), false;
    timeline->frames = NewArray<VectorFrame>(uint64_t(frames));
    timeline->frameCount = frames;
    for (int32_t f = 0; f < frames && r.ok; ++f) {
        VectorFrame& frame = timeline->frames[f];
        int32_t count = r.I32();
        for (float& b : frame.bounds) b = r.F32() * kTwip;
        if (count < 0 || !r.Holds(uint64_t(count), 25)) break;
        frame.placements = NewArray<VectorPlacement>(uint64_t(count));
        frame.placementCount = count;
        for (int32_t p = 0; p < count; ++p) {
            VectorPlacement& pl = frame.placements[p];
            pl.present = r.I32();
            pl.item = r.I32();
            pl.depth = r.I32();
            pl.clipDepth = r.I32();
            if (pl.item < 0 || pl.item >= itemCount) r.Fail();
            static constexpr int kStoredChannel[4] = {2, 1, 0, 3};
            for (int c : kStoredChannel) pl.transform.mult[c] = r.I32();
            for (int c : kStoredChannel) pl.transform.add[c] = r.I32();
            for (float& b : pl.bounds) b = r.F32() * kTwip;
            ReadMatrix(r, pl.matrix);
        }
    }
    const uint8_t** streams = nullptr;
    int32_t* sizes = nullptr;
    if (!r.ok || !ReadMasks(r, maskTotal, &streams, &sizes)) {
        MemoryManager_Free(streams);
        MemoryManager_Free(sizes);
        return FreeVectorItems(), false;
    }

    if (!fromGameData) {
        bboxMode = 0;
        preload = 1;
        bboxLeft = timeline->xmin;
        bboxRight = timeline->xmax;
        bboxTop = timeline->ymin;
        bboxBottom = timeline->ymax;
        xOrigin = xOrigin_;
        yOrigin = yOrigin_;
    }
    if (maskTotal > 0) {
        width = maskWidth;
        height = maskHeight;
        if (!fromGameData) collisionKind = SPRITE_COLLISION_PRECISE;
        MasksFromRunLengths(streams, sizes, maskTotal);
    } else {
        width = Truncate(timeline->xmax);
        height = Truncate(timeline->ymax);
        if (!fromGameData) collisionKind = 0;
    }
    MemoryManager_Free(streams);
    MemoryManager_Free(sizes);
    frameCount = frames;
    transparent = 1;
    float ox = static_cast<float>(xOrigin), oy = static_cast<float>(yOrigin);
    float best = 0;
    for (float cx : {bboxLeft, bboxRight})
        for (float cy : {bboxTop, bboxBottom}) {
            float dx = cx - ox, dy = cy - oy;
            best = std::max(best, std::sqrt(dx * dx + dy * dy));
        }
    cullRadius = Truncate(best);
    return true;
}

bool CSprite::LoadFrameListData(const uint8_t* payload, uint32_t size, int32_t pageCount, int32_t xOrigin_,
                                int32_t yOrigin_, int32_t version) {
    if (!payload) return false;
    PayloadReader r(payload, size);
    type = SPRITE_VECTOR_FRAMES;
    int32_t frames = 1, shapes = 1;
    if (version >= 4) {
        frames = r.I32();
        if (frames < 0 || !r.Holds(uint64_t(frames), 1)) return false;
        vectorFrameMap = NewArray<int32_t>(uint64_t(frames));
        for (int32_t f = 0; f < frames; ++f) vectorFrameMap[f] = r.I32();
        shapes = r.I32();
        // A shape takes at least its four bounds and its subshape count.
        if (shapes < 0 || !r.Holds(uint64_t(shapes), 5)) return FreeVectorFrames(), false;
        for (int32_t f = 0; f < frames; ++f)
            if (vectorFrameMap[f] < 0 || vectorFrameMap[f] >= shapes) return FreeVectorFrames(), false;
    } else {
        vectorFrameMap = NewArray<int32_t>(1);
    }
    auto** list = NewArray<VectorShape*>(uint64_t(shapes));
    vectorFrames = list;
    vectorFrameCount = shapes;
    ShapeContext ctx{false, version, pageCount, nullptr, 0};
    for (int32_t s = 0; s < shapes && r.ok; ++s) {
        list[s] = NewArray<VectorShape>(1);
        ReadShape(r, ctx, *list[s]);
    }
    int32_t maskTotal = r.I32(), maskWidth = r.I32(), maskHeight = r.I32();
    const uint8_t** streams = nullptr;
    int32_t* sizes = nullptr;
    if (!r.ok || maskTotal < 0 || !ReadMasks(r, maskTotal, &streams, &sizes)) {
        MemoryManager_Free(streams);
        MemoryManager_Free(sizes);
        return FreeVectorFrames(), false;
    }
    if (!fromGameData) {
        bboxMode = 0;
        preload = 1;
        VectorSprite_Bounds(this, &bboxLeft, &bboxTop, &bboxRight, &bboxBottom);
        xOrigin = xOrigin_;
        yOrigin = yOrigin_;
    }
    if (maskTotal > 0) {
        width = maskWidth;
        height = maskHeight;
        if (!fromGameData) collisionKind = SPRITE_COLLISION_PRECISE;
        MasksFromRunLengths(streams, sizes, maskTotal);
    } else {
        if (shapes > 0) {
            int32_t w = 0, h = 0;
            for (int32_t s = 0; s < shapes; ++s) {
                w = std::max(w, Truncate(list[s]->xmax - list[s]->xmin));
                h = std::max(h, Truncate(list[s]->ymax - list[s]->ymin));
            }
            width = w, height = h;
        }
        if (!fromGameData) collisionKind = 0;
    }
    MemoryManager_Free(streams);
    MemoryManager_Free(sizes);
    frameCount = frames;
    transparent = 1;
    int32_t radius = 0;
    float ox = static_cast<float>(xOrigin), oy = static_cast<float>(yOrigin);
    for (int32_t s = 0; s < shapes; ++s) {
        float best = 0;
        for (float cx : {list[s]->xmin, list[s]->xmax})
            for (float cy : {list[s]->ymin, list[s]->ymax}) {
                float dx = cx - ox, dy = cy - oy;
                best = std::max(best, std::sqrt(dx * dx + dy * dy));
            }
        radius = std::max(radius, Truncate(std::ceil(best)));
    }
    cullRadius = radius;
    return true;
}
