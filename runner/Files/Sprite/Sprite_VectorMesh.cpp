// Tessellation of vector shapes: vertex counts, colour transforms, gradient samples, and the
// expansion of a mesh (fringe quads along its edges, then its triangles) into the batcher's
// vertex formats, either into one GPU buffer in shape units (the cached path) or transformed on
// the processor straight into the batch (the immediate path, which also draws texture fills).
// Expansion works in fixed scratch tables: mesh indices are 16-bit, so no more than 65536
// vertices, colours or offsets of a mesh are ever addressed.
#include <algorithm>
#include <cstring>
#include <new>

#include "Files/Code/Code_Nursery.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/TexturePageItem.h"
#include "Files/Graphics_API/DirectX11/RenderStateManagerM.h"
#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"
#include "Files/Graphics_API/Graphics_Depth.h"
#include "Files/Graphics_API/Graphics_Frame.h"
#include "Files/Graphics_API/Graphics_Math.h"
#include "Files/Sprite/Sprite_Vector.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr const char* kUnit = "Files/Sprite/Sprite_Class";
constexpr const char* kTooManyVerts = "SWF/Vector subshape has too many verts!!";
constexpr const char* kTooManyAAVerts = "SWF/Vector subshape has too many aa verts!!";
constexpr uint32_t kMax = kVectorMeshMaxVertices;
constexpr uint32_t kEdgeChunk = uint32_t(GR_Batch_MaxVertices() / 6);
constexpr uint32_t kTriangleChunk = uint32_t(GR_Batch_MaxVertices() / 3);

struct ColourVertex {
    float x, y, z;
    uint32_t colour;
};
struct TexturedVertex {
    float u, v;
    uint32_t colour;
    float x, y, z;
};
static_assert(sizeof(ColourVertex) == 16 && sizeof(TexturedVertex) == 24, "the batcher's vertex formats");

// Scratch tables of the expansion (main thread only).
float s_fillPos[kMax * 2], s_fillOuter[kMax * 2], s_linePos[kMax * 2], s_lineOuter[kMax * 2];
uint32_t s_colours[kMax];

// Fringe quads (six vertices per edge), then the triangles; `reserve(n)` hands out room for n
// vertices (null stops), `put(at, index, outer)` writes one and answers the next place.
template <class Put, class Reserve>
int32_t Emit(const uint16_t* edges, uint32_t edgeCount, const uint16_t* triangles, uint32_t triangleCount,
             bool fringes, const Put& put, const Reserve& reserve) {
    int32_t written = 0;
    for (uint32_t at = 0; fringes && at < edgeCount;) {
        uint32_t n = std::min(edgeCount - at, kEdgeChunk);
        uint8_t* d = reserve(int32_t(n * 6));
        if (!d) return written;
        for (uint32_t k = at; k < at + n; ++k) {
            uint16_t i0 = edges[2 * k], i1 = edges[2 * k + 1];
            d = put(d, i0, false);
            d = put(d, i1, false);
            d = put(d, i0, true);
            d = put(d, i0, true);
            d = put(d, i1, false);
            d = put(d, i1, true);
        }
        written += int32_t(2 * n);
        at += n;
    }
    for (uint32_t at = 0; at < triangleCount;) {
        uint32_t n = std::min(triangleCount - at, kTriangleChunk);
        uint8_t* d = reserve(int32_t(n * 3));
        if (!d) return written;
        for (uint32_t k = at * 3; k < (at + n) * 3; ++k) d = put(d, triangles[k], false);
        written += int32_t(n);
        at += n;
    }
    return written;
}

uint8_t* PutColour(uint8_t* at, float x, float y, uint32_t colour) {
    ColourVertex v{x, y, g_GR_Depth, colour};
    std::memcpy(at, &v, sizeof v);
    return at + sizeof v;
}
uint8_t* PutTextured(uint8_t* at, float x, float y, uint32_t colour, float u, float v) {
    TexturedVertex t{u, v, colour, x, y, g_GR_Depth};
    std::memcpy(at, &t, sizeof t);
    return at + sizeof t;
}

// Positions of `count` points into `out`: as they are, or through the matrix's 2-D part.
const float* Positions(const float* points, uint32_t count, const float* m, float* out) {
    if (!m) return points;
    count = std::min(count, kMax);
    for (uint32_t i = 0; i < count; ++i) {
        float x = points[2 * i], y = points[2 * i + 1];
        out[2 * i] = m[0] * x + m[4] * y + m[12];
        out[2 * i + 1] = m[1] * x + m[5] * y + m[13];
    }
    return out;
}

// Outer fringe points: each position plus its offset scaled by w (and turned by the matrix);
// points past the offsets get none.
void Outer(const float* pos, uint32_t count, const float* offsets, uint32_t offsetCount, float w, const float* m,
           float* out) {
    count = std::min(count, kMax);
    for (uint32_t i = 0; i < count; ++i) {
        float ox = 0, oy = 0;
        if (i < offsetCount) ox = w * offsets[2 * i], oy = w * offsets[2 * i + 1];
        if (m) {
            float tx = m[0] * ox + m[4] * oy, ty = m[1] * ox + m[5] * oy;
            ox = tx, oy = ty;
        }
        out[2 * i] = pos[2 * i] + ox;
        out[2 * i + 1] = pos[2 * i + 1] + oy;
    }
}

bool IsTextureFill(const VectorFillStyle* style, const VectorMesh& m) {
    return style->kind == VECTOR_FILL_BITMAP || (style->kind == VECTOR_FILL_GRADIENT && m.colourCount == 0);
}

const VectorFillStyle* DrawnFill(const VectorSubshape& sub, const VectorMesh& m) {
    if (m.fillIndex < 0 || m.triangleCount == 0 || uint32_t(m.fillIndex) >= sub.fillStyleCount) return nullptr;
    return sub.fillStyles[m.fillIndex];
}

// Where the vertices of one expansion go, and in which format.
struct Target {
    bool textured;
    float u, v;
    const float* matrix;  // null: shape units
    // Texture fills are drawn only by the immediate path, with their own texture and UVs.
    D3DTexture* fillTexture;
    const float* fillUV;  // the UV matrix of the texture fill, null when it cannot be drawn
};

enum class MeshResult { Drawn, Skipped };

template <class Reserve, class FillReserve>
MeshResult ExpandMesh(const VectorMesh& m, const VectorSubshape& sub, float w, bool fringes, const int32_t e[4],
                      const int32_t a[4], const Target& t, const Reserve& reserve, const FillReserve& fillReserve,
                      int32_t* triangles) {
    const VectorFillStyle* style = DrawnFill(sub, m);
    if (style && style->kind >= VECTOR_FILL_SOLID && style->kind <= VECTOR_FILL_BITMAP) {
        bool hasOuter = fringes && m.fillOffsetCount > 0 && m.vertexCount > 0;
        if (hasOuter && m.fillOffsetCount > kMax) {
            g_DebugConsole.Output("%s", kTooManyAAVerts);
            return MeshResult::Skipped;
        }
        if (t.matrix && m.vertexCount > kMax) {
            g_DebugConsole.Output("%s", kTooManyVerts);
            return MeshResult::Skipped;
        }
        bool textureFill = IsTextureFill(style, m);
        if (!textureFill || (t.matrix && t.fillUV)) {
            const float* pos = Positions(m.vertices, m.vertexCount, t.matrix, s_fillPos);
            if (fringes) Outer(pos, m.vertexCount, m.fillOffsets, m.fillOffsetCount, w, t.matrix, s_fillOuter);
            if (textureFill) {
                uint32_t c = 0;
                for (int i = 0; i < 4; ++i) c |= uint32_t(std::clamp(e[i] + a[i], 0, 255)) << (8 * i);
                const float* U = t.fillUV;
                const float* base = m.vertices;
                const float* off = m.fillOffsets;
                uint32_t offCount = m.fillOffsetCount;
                auto put = [&](uint8_t* at, uint16_t i, bool outer) {
                    float px = base[2 * i], py = base[2 * i + 1];
                    if (outer && i < offCount) px += w * off[2 * i], py += w * off[2 * i + 1];
                    const float* p = outer ? s_fillOuter : pos;
                    return PutTextured(at, p[2 * i], p[2 * i + 1], outer ? VectorColour_Fringe(c) : c,
                                       U[0] * px + U[4] * py + U[12], U[1] * px + U[5] * py + U[13]);
                };
                *triangles += Emit(m.fillEdges, m.fillEdgeCount, m.triangles, m.triangleCount, fringes, put,
                                   fillReserve);
            } else {
                bool solid = style->kind == VECTOR_FILL_SOLID;
                uint32_t single = solid ? VectorColour_Transform(style->colour, e, a) : 0;
                if (!solid) {
                    uint32_t n = std::min(m.colourCount, kMax);
                    for (uint32_t i = 0; i < n; ++i) s_colours[i] = VectorColour_Transform(m.colours[i], e, a);
                }
                auto put = [&](uint8_t* at, uint16_t i, bool outer) {
                    uint32_t c = solid ? single : s_colours[i];
                    if (outer) c = VectorColour_Fringe(c);
                    const float* p = outer ? s_fillOuter : pos;
                    return t.textured ? PutTextured(at, p[2 * i], p[2 * i + 1], c, t.u, t.v)
                                      : PutColour(at, p[2 * i], p[2 * i + 1], c);
                };
                *triangles += Emit(m.fillEdges, m.fillEdgeCount, m.triangles, m.triangleCount, fringes, put, reserve);
            }
        }
    }
    if (m.lineIndex >= 0 && m.lineTriangleCount > 0 && uint32_t(m.lineIndex) < sub.lineColourCount) {
        const float* pos = Positions(m.lineVertices, m.lineVertexCount, t.matrix, s_linePos);
        if (fringes)
            Outer(pos, m.lineVertexCount, m.lineOffsets, std::min(m.lineOffsetCount, kMax), w, t.matrix, s_lineOuter);
        uint32_t c = VectorColour_Transform(sub.lineColours[m.lineIndex], e, a), fringe = VectorColour_Fringe(c);
        auto put = [&](uint8_t* at, uint16_t i, bool outer) {
            const float* p = outer ? s_lineOuter : pos;
            return t.textured ? PutTextured(at, p[2 * i], p[2 * i + 1], outer ? fringe : c, t.u, t.v)
                              : PutColour(at, p[2 * i], p[2 * i + 1], outer ? fringe : c);
        };
        *triangles += Emit(m.lineEdges, m.lineEdgeCount, m.lineTriangles, m.lineTriangleCount, fringes, put, reserve);
    }
    return MeshResult::Drawn;
}

D3DTexture* White() { return g_WhiteTexture.record ? g_WhiteTexture.record->texture : nullptr; }

void Scale(float m[16], float sx, float sy) {
    Matrix_Identity(m);
    m[0] = sx, m[5] = sy;
}
void Translate(float m[16], float tx, float ty) {
    Matrix_Identity(m);
    m[12] = tx, m[13] = ty;
}

// The texture and UV matrix of a texture fill; false when the fill's page texture is not
// loaded (the rest of the subshape is then not drawn). A fill with nothing to sample gets a
// null texture.
bool TextureFill(const CSprite* sprite, const VectorFillStyle* style, const float B[16], D3DTexture** texture,
                 float U[16]) {
    float s[16], tr[16];
    *texture = nullptr;
    if (style->kind == VECTOR_FILL_GRADIENT) {
        Matrix_Multiply(U, style->matrix, B);
        if (style->pageItem < 0) {
            if (style->rampTexture) *texture = style->rampTexture->texture;
            return true;
        }
        const TexturePageItem* item = sprite->frames ? sprite->frames[style->pageItem] : nullptr;
        if (!item) return true;
        GR_Texture* page = GR_Texture_Get(item->texture, false, false, false, true);
        if (!page || page->width <= 0 || page->height <= 0) return false;
        float pw = page->width, ph = page->height;
        Scale(s, (item->sourceWidth - 1) / pw, (item->sourceHeight - 1) / ph);
        Matrix_Multiply(U, U, s);
        Translate(tr, item->sourceX / pw, item->sourceY / ph);
        Matrix_Multiply(U, U, tr);
        *texture = page->texture;
        return true;
    }
    VectorItem** items = VectorItems(sprite);
    if (style->itemIndex < 0 || !items || items[style->itemIndex]->kind != VECTOR_ITEM_BITMAP) return true;
    const VectorBitmap& bitmap = items[style->itemIndex]->bitmap;
    if (bitmap.pageItem >= 0) {
        const TexturePageItem* item = sprite->frames ? sprite->frames[bitmap.pageItem] : nullptr;
        if (!item) return true;
        GR_Texture* page = GR_Texture_Get(item->texture, false, false, false, true);
        if (!page || page->width <= 0 || page->height <= 0) return false;
        float rx = item->boundingWidth ? float(item->sourceWidth) / float(item->boundingWidth) : 1.0f;
        float ry = item->boundingHeight ? float(item->sourceHeight) / float(item->boundingHeight) : 1.0f;
        Translate(tr, item->sourceX / rx, item->sourceY / ry);
        Matrix_Multiply(U, style->matrix, tr);
        Scale(s, rx / page->width, ry / page->height);
        Matrix_Multiply(U, U, s);
        *texture = page->texture;
        return true;
    }
    if (!bitmap.texture || bitmap.texture->width <= 0 || bitmap.texture->height <= 0) return true;
    Scale(s, 1.0f / bitmap.texture->width, 1.0f / bitmap.texture->height);
    Matrix_Multiply(U, style->matrix, s);
    *texture = bitmap.texture->texture;
    return true;
}

} // namespace

uint32_t VectorGradient_Sample(const VectorFillStyle* style, int32_t position) {
    if (!style || style->stopCount <= 0) return 0;
    int32_t p = std::clamp(position, 0, 255);
    const VectorGradientStop* stops = style->stops;
    if (p < stops[0].ratio) return stops[0].colour;
    int32_t i = 1;
    while (i < style->stopCount && stops[i].ratio < p) ++i;
    if (i >= style->stopCount) return stops[style->stopCount - 1].colour;
    int32_t r0 = stops[i - 1].ratio, r1 = stops[i].ratio;
    uint32_t c0 = stops[i - 1].colour, c1 = stops[i].colour;
    // In 64 bits: a damaged payload's ratios may lie anywhere in 32 bits.
    int64_t w = r1 == r0 ? 0 : ((int64_t(p) - r0) * 256) / (int64_t(r1) - r0);
    uint32_t out = 0;
    for (int b = 0; b < 4; ++b) {
        int64_t x0 = (c0 >> (8 * b)) & 0xFF, x1 = (c1 >> (8 * b)) & 0xFF;
        // Floor division: w lies in 0..256 for well-ordered stops, outside it for others.
        auto floorDiv = [](int64_t n) { return n >= 0 ? n / 256 : -((-n + 255) / 256); };
        int64_t v = floorDiv(w * x1) + floorDiv((256 - w) * x0);
        out |= uint32_t(v & 0xFF) << (8 * b);
    }
    return out;
}

uint32_t VectorColour_Transform(uint32_t s, const int32_t m[4], const int32_t a[4]) {
    uint32_t out = 0;
    for (int i = 0; i < 4; ++i) {
        uint32_t product = ((s >> (8 * i)) & 0xFFu) * uint32_t(m[i]);
        int64_t v = int64_t(product >> 8) + a[i];
        out |= uint32_t(std::clamp<int64_t>(v, 0, 255)) << (8 * i);
    }
    return out;
}

bool VectorShape_CountVertices(VectorShape* shape) {
    if (!shape) return false;
    int64_t T = 0, E = 0;
    shape->textureFill = 0;
    for (uint32_t s = 0; s < shape->subshapeCount; ++s) {
        const VectorSubshape& sub = shape->subshapes[s];
        for (uint32_t k = 0; k < sub.meshCount; ++k) {
            const VectorMesh& m = sub.meshes[k];
            if (const VectorFillStyle* style = DrawnFill(sub, m)) {
                if (style->kind >= VECTOR_FILL_SOLID && style->kind <= VECTOR_FILL_BITMAP) {
                    T += m.triangleCount;
                    E += 2 * int64_t(m.fillEdgeCount);
                    if (IsTextureFill(style, m)) shape->textureFill = 1;
                }
            }
            if (m.lineIndex >= 0 && m.lineTriangleCount > 0) {
                T += m.lineTriangleCount;
                E += 2 * int64_t(m.lineEdgeCount);
            }
        }
    }
    // Counts beyond what one buffer can hold keep such a shape off the cached path.
    shape->triangleVertexCount = int32_t(std::min<int64_t>(3 * T, INT32_MAX / 32));
    shape->fullVertexCount = int32_t(std::min<int64_t>(3 * T + 3 * E, INT32_MAX / 32));
    return true;
}

bool VectorShape_BuildVertexBuffer(VertexBufferGPU** out, int32_t count, VectorShape* shape, float w, bool fringes,
                                   bool textured, const int32_t mult[4], const int32_t add[4], float u, float v) {
    int32_t stride = textured ? 24 : 16;
    size_t bytes = size_t(std::max(count, 0)) * size_t(stride);
    auto* block = static_cast<uint8_t*>(Nursery_Alloc(bytes ? bytes : 8));
    uint8_t* cursor = block;
    uint8_t* end = block + bytes;
    auto reserve = [&](int32_t n) -> uint8_t* {
        if (end - cursor < ptrdiff_t(n) * stride) return nullptr;
        uint8_t* at = cursor;
        cursor += ptrdiff_t(n) * stride;
        return at;
    };
    Target t{textured, u, v, nullptr, nullptr, nullptr};
    int32_t triangles = 0;
    for (uint32_t s = 0; s < shape->subshapeCount; ++s) {
        const VectorSubshape& sub = shape->subshapes[s];
        for (uint32_t k = 0; k < sub.meshCount; ++k)
            ExpandMesh(sub.meshes[k], sub, w, fringes, mult, add, t, reserve, reserve, &triangles);
    }
    int32_t written = int32_t((cursor - block) / stride);
    auto* record = static_cast<VertexBufferGPU*>(MemoryManager_Alloc(sizeof(VertexBufferGPU), kUnit, __LINE__, true));
    new (record) VertexBufferGPU();
    VertexBuffer_CreateGPU(record, stride, written, 0);
    VertexBuffer_UploadGPU(record, block, written * stride);
    Nursery_ReleaseLast(block);
    *out = record;
    return true;
}

int32_t VectorShape_DrawImmediate(const CSprite* sprite, const VectorShape* shape, const float M[16], float w,
                                  bool fringes, bool textured, const float B[16], const int32_t e[4],
                                  const int32_t a[4], D3DTexture* texture, float u, float v) {
    int32_t stride = textured ? 24 : 16;
    D3DTexture* batchTexture = textured ? texture : White();
    auto reserve = [&](int32_t n) {
        return static_cast<uint8_t*>(GR_Batch_Reserve(PrimType_TriangleList, batchTexture, stride, n));
    };
    int32_t triangles = 0;
    for (uint32_t s = 0; s < shape->subshapeCount; ++s) {
        const VectorSubshape& sub = shape->subshapes[s];
        for (uint32_t k = 0; k < sub.meshCount; ++k) {
            const VectorMesh& m = sub.meshes[k];
            const VectorFillStyle* style = DrawnFill(sub, m);
            Target t{textured, u, v, M, nullptr, nullptr};
            float U[16];
            if (style && IsTextureFill(style, m)) {
                if (!TextureFill(sprite, style, B, &t.fillTexture, U)) break;
                if (t.fillTexture) {
                    t.fillUV = U;
                    uint32_t mode = style->kind == VECTOR_FILL_GRADIENT ? 1u : ((style->bitmapFlags & ~2) ? 1u : 0u);
                    g_RenderStateManager.SetSamplerState(0, SS_ADDRESSU, mode);
                    g_RenderStateManager.SetSamplerState(0, SS_ADDRESSV, mode);
                }
            }
            D3DTexture* fillTexture = t.fillTexture;
            auto fillReserve = [&](int32_t n) {
                return static_cast<uint8_t*>(GR_Batch_Reserve(PrimType_TriangleList, fillTexture, 24, n));
            };
            ExpandMesh(m, sub, w, fringes, e, a, t, reserve, fillReserve, &triangles);
        }
    }
    return triangles;
}
