// Nine-slice drawing: a frame cut by its four borders into a 3x3 grid. The corners keep their
// size; the edges and the centre fill the drawn box by their tile modes. All-stretch settings
// write their nine quads straight into the batch; tiled settings build a mesh once per size,
// frame and sprite and only transform it afterwards.
#include <algorithm>
#include <cmath>

#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TextureLoad.h"
#include "Files/Graphics/TexturePageItem.h"
#include "Files/Graphics_API/DirectX11/Graphics_FunctionsM.h"
#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"
#include "Files/Graphics_API/Graphics_Depth.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_NineSlice.h"

namespace {

constexpr float kDegToRad = 0.017453292f;

struct Vertex {
    float u, v;
    uint32_t colour;
    float x, y, z;
};

// The frame's texture and where its pixels lie: the trimmed rectangle inside the frame
// (tx, ty, tw, th) and its source rectangle on the page.
struct FrameTexture {
    GR_Texture* slot = nullptr;
    float tx = 0, ty = 0, tw = 0, th = 0;
    float sx0 = 0, sy0 = 0, sw = 0, sh = 0;
    float U(float e) const { return (sx0 + (e - tx) * sw / tw) * slot->texelWidth; }
    float V(float e) const { return (sy0 + (e - ty) * sh / th) * slot->texelHeight; }
};

bool GetFrameTexture(const CSprite* s, int32_t f, FrameTexture* out) {
    if (s->frames) {
        const TexturePageItem* item = s->frames[f];
        if (!item) return false;
        out->slot = GR_Texture_Get(item->texture, false, false, false, true);
        out->tx = item->targetX, out->ty = item->targetY, out->tw = item->targetWidth, out->th = item->targetHeight;
        out->sx0 = item->sourceX, out->sy0 = item->sourceY, out->sw = item->sourceWidth, out->sh = item->sourceHeight;
    } else {
        if (f >= s->textureCount || s->textureIds[f] < 0) return false;
        int32_t id = s->textureIds[f];
        if (!GR_Texture_EnsureLoaded(id, false, false, false, true)) return false;
        out->slot = GR_Texture_Get(id, false, false, false, true);
        out->tw = out->sw = static_cast<float>(s->width);
        out->th = out->sh = static_cast<float>(s->height);
    }
    return out->slot && out->slot->texture && out->tw > 0 && out->th > 0;
}

// Source and destination edges of one axis (before the sign of the drawn size).
struct Axis {
    float e[4], d[4];
    float scale; // of the middle, when it is stretched
    void Place() {
        d[0] = e[0];
        d[1] = e[1];
        d[2] = e[1] + (e[2] - e[1]) * scale;
        d[3] = d[2] + (e[3] - e[2]);
    }
};

Axis Layout(float lo, float hi, float size, float drawn) {
    Axis a;
    float s = 0;
    if (lo > drawn) {
        a.e[0] = 0, a.e[1] = drawn, a.e[2] = drawn, a.e[3] = drawn;
    } else if (lo + hi > drawn) {
        a.e[0] = 0, a.e[1] = lo, a.e[2] = size - hi, a.e[3] = size - hi + drawn - lo;
    } else {
        a.e[0] = 0, a.e[1] = lo, a.e[2] = size - hi, a.e[3] = size;
        float middle = size - lo - hi;
        s = middle > 0 ? (drawn - lo - hi) / middle : 0;
    }
    a.scale = s;
    a.Place();
    return a;
}

// A trimmed frame's margins are not on the page: its edges are kept inside the trimmed
// rectangle and the destination edges follow them.
void Crop(Axis* a, float lo, float hi) {
    for (float& e : a->e) e = std::clamp(e, lo, hi);
    a->Place();
}

uint32_t Colour(uint32_t colour, float alpha) {
    int64_t a = static_cast<int64_t>(alpha * 255.0f);
    return (colour & 0xFFFFFFu) | static_cast<uint32_t>(std::clamp<int64_t>(a, 0, 255)) << 24;
}

int32_t RegionMode(const CNineSliceData* n, int32_t row, int32_t column) {
    if (row != 1 && column != 1) return NINESLICE_STRETCH;
    if (row == 1) return n->tileModes[column == 0 ? NINESLICE_LEFT : column == 2 ? NINESLICE_RIGHT : NINESLICE_CENTRE];
    return n->tileModes[row == 0 ? NINESLICE_TOP : NINESLICE_BOTTOM];
}

// A point of the box (after mirroring) placed on screen.
struct Transform {
    float x, y, ox, oy, c, s;
    bool rotated;
    Transform(float px, float py, float originX, float originY, float angle)
        : x(px), y(py), ox(originX), oy(originY), c(1), s(0), rotated(angle != 0) {
        if (rotated) {
            float r = angle * kDegToRad;
            c = std::cos(r);
            s = std::sin(r);
        }
    }
    void Apply(float px, float py, float* outX, float* outY) const {
        px -= ox;
        py -= oy;
        if (rotated) {
            *outX = px * c + py * s + x;
            *outY = -px * s + py * c + y;
        } else {
            *outX = px + x;
            *outY = py + y;
        }
    }
};

} // namespace

void CNineSliceData::Draw(float x, float y, float drawnWidth, float drawnHeight, float angle, uint32_t colour,
                          float alpha, int32_t frame, const CSprite* sprite, bool noOrigin) {
    if (sprite->type != SPRITE_BITMAP || sprite->frameCount <= 0) return;
    int32_t f = frame % sprite->frameCount;
    if (f < 0) f += sprite->frameCount;
    if (tileModes[0] || tileModes[1] || tileModes[2] || tileModes[3] || tileModes[4]) {
        if (changed || cachedWidth != drawnWidth || cachedHeight != drawnHeight || cachedFrame != f ||
            cachedSprite != sprite->index)
            BuildMesh(drawnWidth, drawnHeight, f, sprite);
        DrawMesh(x, y, angle, colour, alpha, sprite, noOrigin);
        return;
    }
    FrameTexture t;
    if (!GetFrameTexture(sprite, f, &t)) return;
    float W = static_cast<float>(sprite->width), H = static_cast<float>(sprite->height);
    float signX = drawnWidth < 0 ? -1.0f : 1.0f, signY = drawnHeight < 0 ? -1.0f : 1.0f;
    Axis ax = Layout(static_cast<float>(left), static_cast<float>(right), W, std::fabs(drawnWidth));
    Axis ay = Layout(static_cast<float>(top), static_cast<float>(bottom), H, std::fabs(drawnHeight));
    Crop(&ax, t.tx, t.tx + t.tw);
    Crop(&ay, t.ty, t.ty + t.th);
    float originX = noOrigin ? 0 : std::fabs(drawnWidth) / W * static_cast<float>(sprite->xOrigin) * signX;
    float originY = noOrigin ? 0 : std::fabs(drawnHeight) / H * static_cast<float>(sprite->yOrigin) * signY;
    Transform tr(x, y, originX, originY, angle);
    float px[4][4], py[4][4];
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) tr.Apply(ax.d[i] * signX, ay.d[j] * signY, &px[j][i], &py[j][i]);
    float u[4], v[4];
    for (int k = 0; k < 4; ++k) u[k] = t.U(ax.e[k]), v[k] = t.V(ay.e[k]);
    auto* out = static_cast<Vertex*>(GR_Batch_Reserve(PrimType_TriangleList, t.slot->texture, 24, 54));
    if (!out) return;
    uint32_t c = Colour(colour, alpha);
    float z = g_GR_Depth;
    bool mirrored = (drawnWidth < 0) != (drawnHeight < 0);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            Vertex tl{u[i], v[j], c, px[j][i], py[j][i], z}, tr2{u[i + 1], v[j], c, px[j][i + 1], py[j][i + 1], z};
            Vertex bl{u[i], v[j + 1], c, px[j + 1][i], py[j + 1][i], z};
            Vertex br{u[i + 1], v[j + 1], c, px[j + 1][i + 1], py[j + 1][i + 1], z};
            if (mirrored) {
                out[0] = bl, out[1] = tr2, out[2] = tl, out[3] = br, out[4] = tr2, out[5] = bl;
            } else {
                out[0] = tl, out[1] = tr2, out[2] = bl, out[3] = bl, out[4] = tr2, out[5] = br;
            }
            out += 6;
        }
}

namespace {
// One quad of the mesh from a source rectangle (frame pixels, possibly reversed on an axis for
// mirrored copies) onto a destination rectangle, clipped to the trimmed area.
struct MeshQuad {
    float s1, s2, d1, d2; // x: source edge at d1, source edge at d2
    float t1, t2, e1, e2; // y likewise
};

// Clips one axis so that the source stays within [lo, hi]; false when nothing is left.
bool ClipAxis(float* s1, float* s2, float* d1, float* d2, float lo, float hi) {
    float a = std::min(*s1, *s2), b = std::max(*s1, *s2);
    if (b <= lo || a >= hi || b <= a) return false;
    float ca = std::max(a, lo), cb = std::min(b, hi);
    float span = *s2 - *s1, dspan = *d2 - *d1;
    auto dest = [&](float s) { return *d1 + (s - *s1) / span * dspan; };
    float n1, n2, m1, m2;
    if (*s1 < *s2) n1 = ca, n2 = cb;
    else n1 = cb, n2 = ca;
    m1 = dest(n1);
    m2 = dest(n2);
    *s1 = n1, *s2 = n2, *d1 = m1, *d2 = m2;
    return true;
}
} // namespace

void CNineSliceData::BuildMesh(float a, float b, int32_t frame, const CSprite* sprite) {
    cachedWidth = a;
    cachedHeight = b;
    cachedFrame = frame;
    cachedSprite = sprite->index;
    vertexCount = 0;
    changed = 0;
    FrameTexture t;
    if (!GetFrameTexture(sprite, frame, &t)) return;
    float signX = a < 0 ? -1.0f : 1.0f, signY = b < 0 ? -1.0f : 1.0f;
    float W = static_cast<float>(sprite->width), H = static_cast<float>(sprite->height);
    Axis ax = Layout(static_cast<float>(left), static_cast<float>(right), W, std::fabs(a));
    Axis ay = Layout(static_cast<float>(top), static_cast<float>(bottom), H, std::fabs(b));
    cachedOriginX = std::fabs(a) / W * static_cast<float>(sprite->xOrigin) * signX;
    cachedOriginY = std::fabs(b) / H * static_cast<float>(sprite->yOrigin) * signY;
    bool mirrored = (a < 0) != (b < 0);
    auto emit = [&](MeshQuad q) {
        if (!ClipAxis(&q.s1, &q.s2, &q.d1, &q.d2, t.tx, t.tx + t.tw)) return;
        if (!ClipAxis(&q.t1, &q.t2, &q.e1, &q.e2, t.ty, t.ty + t.th)) return;
        float x1 = q.d1 * signX, x2 = q.d2 * signX, y1 = q.e1 * signY, y2 = q.e2 * signY;
        float u1 = t.U(q.s1), u2 = t.U(q.s2), v1 = t.V(q.t1), v2 = t.V(q.t2);
        if (mirrored) {
            AddVertex(x1, y2, u1, v2);
            AddVertex(x2, y1, u2, v1);
            AddVertex(x1, y1, u1, v1);
            AddVertex(x2, y2, u2, v2);
            AddVertex(x2, y1, u2, v1);
            AddVertex(x1, y2, u1, v2);
        } else {
            AddVertex(x1, y1, u1, v1);
            AddVertex(x2, y1, u2, v1);
            AddVertex(x1, y2, u1, v2);
            AddVertex(x1, y2, u1, v2);
            AddVertex(x2, y1, u2, v1);
            AddVertex(x2, y2, u2, v2);
        }
    };
    for (int32_t row = 0; row < 3; ++row)
        for (int32_t column = 0; column < 3; ++column) {
            int32_t mode = RegionMode(this, row, column);
            float sx1 = ax.e[column], sx2 = ax.e[column + 1], sy1 = ay.e[row], sy2 = ay.e[row + 1];
            float dx1 = ax.d[column], dx2 = ax.d[column + 1], dy1 = ay.d[row], dy2 = ay.d[row + 1];
            if (mode == NINESLICE_HIDE || sx2 <= sx1 || sy2 <= sy1) continue;
            if (sx2 <= t.tx || sx1 >= t.tx + t.tw || sy2 <= t.ty || sy1 >= t.ty + t.th) continue;
            if (mode == NINESLICE_STRETCH) {
                emit({sx1, sx2, dx1, dx2, sy1, sy2, dy1, dy2});
                continue;
            }
            float cw = sx2 - sx1, ch = sy2 - sy1;
            bool tiled = mode == NINESLICE_REPEAT || mode == NINESLICE_MIRROR;
            int32_t columns = tiled ? static_cast<int32_t>(std::ceil((dx2 - dx1) / cw)) : 1;
            int32_t rows = tiled ? static_cast<int32_t>(std::ceil((dy2 - dy1) / ch)) : 1;
            for (int32_t r = 0; r < rows; ++r)
                for (int32_t k = 0; k < columns; ++k) {
                    float qx1 = dx1 + static_cast<float>(k) * cw, qy1 = dy1 + static_cast<float>(r) * ch;
                    float qx2 = std::min(qx1 + cw, dx2), qy2 = std::min(qy1 + ch, dy2);
                    if (qx2 <= qx1 || qy2 <= qy1) continue;
                    bool flipX = mode == NINESLICE_MIRROR && (k & 1), flipY = mode == NINESLICE_MIRROR && (r & 1);
                    float lenX = qx2 - qx1, lenY = qy2 - qy1;
                    MeshQuad q{flipX ? sx2 : sx1, flipX ? sx2 - lenX : sx1 + lenX, qx1, qx2,
                               flipY ? sy2 : sy1, flipY ? sy2 - lenY : sy1 + lenY, qy1, qy2};
                    emit(q);
                }
        }
}

void CNineSliceData::DrawMesh(float x, float y, float angle, uint32_t colour, float alpha, const CSprite* sprite,
                              bool noOrigin) {
    FrameTexture t;
    if (!GetFrameTexture(sprite, cachedFrame, &t)) return;
    uint32_t c = Colour(colour, alpha);
    Transform tr(x, y, noOrigin ? 0 : cachedOriginX, noOrigin ? 0 : cachedOriginY, angle);
    float z = g_GR_Depth;
    int32_t total = vertexCount / 3 * 3;
    constexpr int32_t kChunk = 5461 * 3;
    for (int32_t start = 0; start < total; start += kChunk) {
        int32_t n = std::min(kChunk, total - start);
        auto* out = static_cast<Vertex*>(GR_Batch_Reserve(PrimType_TriangleList, t.slot->texture, 24, n));
        if (!out) return;
        for (int32_t k = 0; k < n; ++k) {
            int32_t i = start + k;
            float px, py;
            tr.Apply(positions[2 * i], positions[2 * i + 1], &px, &py);
            out[k] = {texcoords[2 * i], texcoords[2 * i + 1], c, px, py, z};
        }
    }
}
