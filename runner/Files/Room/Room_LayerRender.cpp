#include "Files/Room/Room_LayerRender.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Files/Background/Background_Class.h"
#include "Files/Background/Background_Main.h"
#include "Files/Base/Instance_Class.h"
#include "Files/Code/Code_Error.h"
#include "Files/Function/Function_Graphics_Shader.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TextureLoad.h"
#include "Files/Graphics/TexturePageItem.h"
#include "Files/Graphics_API/DirectX11/Graphics_DisplayM.h"
#include "Files/Graphics_API/DirectX11/Graphics_FunctionsM.h"
#include "Files/Graphics_API/DirectX11/Graphics_TargetsM.h"
#include "Files/Graphics_API/DirectX11/RenderStateManagerM.h"
#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"
#include "Files/Graphics_API/Graphics_Depth.h"
#include "Files/Graphics_API/Graphics_Frame.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics_API/Graphics_Matrix.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "Files/Room/Room_Tilemap.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"

namespace {

constexpr int32_t kDraw = 8;

// The batcher's 24-byte textured 2-D vertex.
struct TileVertex {
    float u, v;
    uint32_t colour;
    float x, y, z;
};
static_assert(sizeof(TileVertex) == 24, "the batcher's 2-D vertex");

// How a tile set's image tiles map to texture coordinates in the batched path.
struct TileSetTexture {
    D3DTexture* texture = nullptr;
    float uStep, uStart, uSize, vStep, vStart, vSize;
};

// The tile set's texture as one texture, or false when the tiles must be drawn one by one (a
// trimmed page item, or one whose texture is not loaded yet).
bool BatchTexture(const CBackground* set, TileSetTexture* out) {
    float tw = float(set->tileWidth), th = float(set->tileHeight), bx = float(set->borderX), by = float(set->borderY);
    if (const TexturePageItem* item = set->pageItem) {
        bool trimmed = item->targetX != 0 || item->targetY != 0 || item->targetWidth != int16_t(item->boundingWidth) ||
                       item->targetHeight != int16_t(item->boundingHeight);
        if (trimmed || item->boundingWidth == 0 || item->boundingHeight == 0) return false;
        // A page still loading (or lent a placeholder) goes tile by tile until it is there.
        if (!GR_Texture_EnsureLoaded(item->texture, false, false, false, true)) return false;
        GR_Texture* slot = GR_Texture_Get(item->texture, false, false, false, true);
        if (!slot || !slot->texture || slot->borrowed) return false;
        float rx = float(item->sourceWidth) / float(item->boundingWidth) * slot->texelWidth;
        float ry = float(item->sourceHeight) / float(item->boundingHeight) * slot->texelHeight;
        out->texture = slot->texture;
        out->uStep = (2 * bx + tw) * rx, out->uStart = bx * rx + float(item->sourceX) * slot->texelWidth, out->uSize = tw * rx;
        out->vStep = (2 * by + th) * ry, out->vStart = by * ry + float(item->sourceY) * slot->texelHeight, out->vSize = th * ry;
        return true;
    }
    if (set->textureId < 0 || !GR_Texture_EnsureLoaded(set->textureId, false, false, false, true)) return false;
    GR_Texture* slot = GR_Texture_Get(set->textureId, false, false, false, true);
    if (!slot || !slot->texture || slot->borrowed || set->width <= 0 || set->height <= 0) return false;
    float w = float(set->width), h = float(set->height);
    out->texture = slot->texture;
    out->uStep = (2 * bx + tw) / w, out->uStart = bx / w, out->uSize = tw / w;
    out->vStep = (2 * by + th) / h, out->vStart = by / h, out->vSize = th / h;
    return true;
}

// A tile set that can show tiles: a mend for sets of no frames or no columns, which would
// divide by zero.
bool Drawable(const CBackground* set) {
    return set && set->framesPerTile > 0 && set->columns > 0 && set->tileWidth > 0 && set->tileHeight > 0;
}

// The image tile a cell shows in a frame; 0 for none.
uint32_t ImageTile(const CBackground* set, uint32_t value, int32_t frame) {
    uint32_t index = value & TILE_INDEX_MASK;
    if (index == 0) return 0;
    return set->GetFrameTileId(int32_t(index), frame);
}

// One cell's two triangles: mirror and flip swap the image's edges, and rotate turns it a
// quarter turn clockwise.
void WriteTile(TileVertex* v, const TileSetTexture& t, int32_t columns, uint32_t tile, uint32_t value, float x, float y,
               float w, float h, float z, const uint32_t colours[4]) {
    float u0 = float(tile % uint32_t(columns)) * t.uStep + t.uStart, v0 = float(tile / uint32_t(columns)) * t.vStep + t.vStart;
    float u1 = u0 + t.uSize, v1 = v0 + t.vSize;
    if (value & TILE_MIRROR) std::swap(u0, u1);
    if (value & TILE_FLIP) std::swap(v0, v1);
    // The image's corners: top-left, top-right, bottom-right, bottom-left.
    float iu[4] = {u0, u1, u1, u0}, iv[4] = {v0, v0, v1, v1};
    // The cell's corners show, without rotate, the same corners; with it, BL, TL, TR, BR.
    int32_t shown[4] = {0, 1, 2, 3};
    if (value & TILE_ROTATE) shown[0] = 3, shown[1] = 0, shown[2] = 1, shown[3] = 2;
    const float cx[4] = {x, x + w, x + w, x}, cy[4] = {y, y, y + h, y + h};
    TileVertex c[4];
    for (int i = 0; i < 4; ++i) c[i] = {iu[shown[i]], iv[shown[i]], colours[i], cx[i], cy[i], z};
    v[0] = c[0], v[1] = c[1], v[2] = c[2], v[3] = c[0], v[4] = c[2], v[5] = c[3];
}

// The per-tile path: one general draw per cell, in the tile set's image space.
void DrawTileGeneral(CBackground* set, uint32_t tile, uint32_t value, float x, float y, uint32_t colour, float alpha) {
    const TexturePageItem* item = set->pageItem;
    float rx = 1, ry = 1;
    if (item && item->boundingWidth != 0 && item->boundingHeight != 0) {
        rx = float(item->sourceWidth) / float(item->boundingWidth);
        ry = float(item->sourceHeight) / float(item->boundingHeight);
    }
    float tw = float(set->tileWidth), th = float(set->tileHeight);
    int32_t column = int32_t(tile % uint32_t(set->columns)), row = int32_t(tile / uint32_t(set->columns));
    float left = (float(column) * (2 * float(set->borderX) + tw) + float(set->borderX)) * rx;
    float top = (float(row) * (2 * float(set->borderY) + th) + float(set->borderY)) * ry;
    bool mirror = value & TILE_MIRROR, flip = value & TILE_FLIP, rotate = value & TILE_ROTATE;
    float ax, ay;
    if (!rotate) ax = mirror ? tw : 0, ay = flip ? th : 0;
    else ax = flip ? 0 : th, ay = mirror ? tw : 0;
    uint32_t c = colour & 0xFFFFFF;
    set->DrawGeneral(left, top, tw * rx, th * ry, x + ax, y + ay, (mirror ? -1.0f : 1.0f) / rx,
                     (flip ? -1.0f : 1.0f) / ry, rotate ? -90.0f : 0.0f, c, c, c, c, alpha);
}

// Cells of a tilemap inside [column0, column1) x [row0, row1), written into the batch in chunks
// the batch can hold; quads left over for empty cells are given back.
void DrawCellsBatched(const CBackground* set, const TileSetTexture& t, const TilemapElement* e, uint32_t mask,
                      int32_t frame, float x, float y, float z, int32_t column0, int32_t column1, int32_t row0,
                      int32_t row1) {
    uint32_t white[4];
    GR_MakeQuadColours(0xFFFFFF, 1.0f, white);
    float tw = float(set->tileWidth), th = float(set->tileHeight);
    int32_t across = column1 - column0;
    int64_t left = int64_t(across) * int64_t(row1 - row0);
    const int32_t chunkQuads = GR_Batch_MaxVertices() / 6;
    int32_t column = column0, row = row0;
    while (left > 0) {
        int32_t quads = int32_t(std::min<int64_t>(left, chunkQuads));
        auto* v = static_cast<TileVertex*>(GR_Batch_Reserve(PrimType_TriangleList, t.texture, 24, quads * 6));
        if (!v) return;
        int32_t written = 0;
        for (int32_t n = 0; n < quads; ++n) {
            uint32_t value = e->cells[size_t(row) * size_t(e->width) + size_t(column)] & mask;
            uint32_t tile = ImageTile(set, value, frame);
            if (tile != 0) {
                WriteTile(v + written * 6, t, set->columns, tile, value, x + float(column) * tw, y + float(row) * th, tw,
                          th, z, white);
                ++written;
            }
            if (++column == column1) column = column0, ++row;
        }
        if (written < quads) GR_Batch_Unreserve((quads - written) * 6);
        left -= quads;
    }
}

// The legacy and single-tile visibility test: the tile's rectangle, either corner the smaller,
// against the visible rectangle in layer coordinates.
bool TileVisible(float x, float y, float w, float h, float xscale, float yscale) {
    float x2 = x + w * xscale, y2 = y + h * yscale;
    float minX = std::min(x, x2), maxX = std::max(x, x2), minY = std::min(y, y2), maxY = std::max(y, y2);
    return g_VisibleRect[2] >= minX && g_VisibleRect[3] >= minY && maxX >= g_VisibleRect[0] && maxY >= g_VisibleRect[1];
}

// A kind-4 layer's corner through the current world-view transform into back-buffer pixels
// (the GUI view is centred on the back buffer).
void ViewTransform(float x, float y, float* sx, float* sy) {
    const float* m = GR_GetMatrixPointer(MATRIX_WORLD_VIEW);
    float vx = x, vy = y;
    if (m) vx = x * m[0] + y * m[4] + m[12], vy = x * m[1] + y * m[5] + m[13];
    *sx = vx + float(GR_D3D_BackBufferWidth()) / 2;
    *sy = vy + float(GR_D3D_BackBufferHeight()) / 2;
}

// A float as an integer, held to the int32 range (NaN as 0).
int32_t ClampToInt(float v) {
    if (!(v == v)) return 0;
    if (v >= 2147483520.0f) return 2147483520;
    if (v <= -2147483648.0f) return -2147483647 - 1;
    return int32_t(v);
}

// A scissor position or size as an integer (NaN as 0), held far beyond any target but near
// enough that position plus size cannot overflow: a clip rectangle reaching past the int32
// range still covers the whole target.
constexpr float kScissorReach = 536870912.0f;  // 2^29
int32_t ScissorInt(float v, float reach) {
    if (!(v == v)) return 0;
    return int32_t(std::clamp(v, -reach, reach));
}

// The element clip rectangle in force while a layer draws.
struct ClipState {
    bool active = false;
    float rect[4] = {0, 0, 0, 0};
    int32_t saved[4] = {0, 0, 0, 0};

    void Restore() {
        if (!active) return;
        GR_Batch_Flush();
        GR_SetScissor(saved[0], saved[1], saved[2], saved[3]);
        active = false;
    }
    void Apply(const CRoomLayer* layer, const float* clip) {
        if (active && std::memcmp(rect, clip, sizeof rect) == 0) return;
        float sx = 1, sy = 1, ox = 0, oy = 0;
        CViewCamera* camera = CViewCameraManager::GetActiveCamera();
        if (layer->kind == LAYER_KIND_UI_VIEW && camera && camera->GetViewWidth() != 0 && camera->GetViewHeight() != 0) {
            sx = float(g_ViewportRect[2]) / camera->GetViewWidth();
            sy = float(g_ViewportRect[3]) / camera->GetViewHeight();
        }
        if (g_CurrentRoom && g_CurrentRoom->enableViews) ox = float(g_ViewportRect[0]), oy = float(g_ViewportRect[1]);
        float x = clip[0] * sx + ox, y = clip[1] * sy + oy;
        float w = (clip[2] - clip[0] + 1) * sx, h = (clip[3] - clip[1] + 1) * sy;
        if (layer->kind == LAYER_KIND_UI_SCREEN) {
            float x1, y1, x2, y2;
            ViewTransform(x, y, &x1, &y1);
            ViewTransform(x + w, y + h, &x2, &y2);
            x = x1, y = y1, w = x2 - x1, h = y2 - y1;
        }
        GR_Batch_Flush();
        GR_SetScissor(ScissorInt(x, kScissorReach), ScissorInt(y, kScissorReach), ScissorInt(w, 2 * kScissorReach),
                      ScissorInt(h, 2 * kScissorReach));
        std::memcpy(rect, clip, sizeof rect);
        active = true;
    }
};

void DrawInstance(CInstance* instance) {
    uint32_t flags = instance->instanceFlags;
    if (!(flags & INSTANCE_VISIBLE) || (flags & INSTANCE_NOT_LIVE)) return;
    if ((flags & INSTANCE_SEQUENCE_TAKEN) && (flags & INSTANCE_DRAWN_BY_SEQUENCE)) return;
    Layer_DrawInstanceContent(instance);
}

void DrawSpriteElement(const CRoomLayer* layer, const SpriteElement* e) {
    CSprite* sprite = Sprite_GetByIndex(e->sprite);
    if (!sprite) return;
    float x = e->x + layer->x, y = e->y + layer->y;
    if (e->htiled || e->vtiled)
        sprite->DrawTiled(e->imageIndex, x, y, e->xscale, e->yscale, e->htiled, e->vtiled, e->tileRect[0], e->tileRect[1],
                          e->tileRect[2], e->tileRect[3], uint32_t(e->blend), e->alpha);
    else SpriteDraw(sprite, e->imageIndex, x, y, e->xscale, e->yscale, e->angle, uint32_t(e->blend), e->alpha);
}

void DrawTileElement(const CRoomLayer* layer, const TileElement* e) {
    if (!e->tileVisible) return;
    CSprite* sprite = Sprite_GetByIndex(e->sprite);
    if (!sprite || !TileVisible(e->x, e->y, float(e->width), float(e->height), e->xscale, e->yscale)) return;
    sprite->DrawPart(0, float(e->left), float(e->top), float(e->width), float(e->height), layer->x + e->x,
                     layer->y + e->y, e->xscale, e->yscale, uint32_t(e->blend), e->alpha);
}

// A background without a sprite: the colour over the whole target, whatever the view.
void FillTarget(const BackgroundRecord* b) {
    int32_t alphaByte = std::clamp(int32_t(b->alpha * 255.0f), 0, 255);
    uint32_t colour = (uint32_t(alphaByte) << 24) | (uint32_t(b->blend) & 0xFFFFFF);
    float world[16], view[16], projection[16], identity[16];
    GR_GetMatrix(MATRIX_WORLD, world);
    GR_GetMatrix(MATRIX_VIEW, view);
    GR_GetMatrix(MATRIX_PROJECTION, projection);
    Matrix_Identity(identity);
    GR_SetViewProjection(identity, identity, identity);
    g_RenderStateManager.SaveStates();
    g_RenderStateManager.SetRenderState(RS_CULLMODE, 0);
    g_RenderStateManager.SetRenderState(RS_FOGENABLE, 0);
    D3DTexture* white = g_WhiteTexture.record ? g_WhiteTexture.record->texture : nullptr;
    if (auto* v = static_cast<TileVertex*>(GR_Batch_Reserve(PrimType_TriangleStrip, white, 24, 4))) {
        v[0] = {0, 0, colour, -1, -1, 1};
        v[1] = {0, 1, colour, -1, 1, 1};
        v[2] = {1, 0, colour, 1, -1, 1};
        v[3] = {1, 1, colour, 1, 1, 1};
    }
    GR_Batch_Flush();
    GR_SetViewProjection(world, view, projection);
    g_RenderStateManager.RestoreStates(false);
}

void DrawLayerElements(const float rect[4], CRoomLayer* layer, ClipState* clip) {
    for (LayerElement* e = layer->elements.first; e; e = e->next) {
        if (!e->visible) continue;
        if (e->clipRect) clip->Apply(layer, e->clipRect);
        else clip->Restore();
        switch (e->Kind()) {
        case LAYER_ELEMENT_BACKGROUND: Layer_DrawBackground(rect, layer, e); break;
        case LAYER_ELEMENT_INSTANCE: {
            CInstance* instance = static_cast<InstanceElement*>(e)->instance;
            if (!instance) break;
            if (instance->instanceFlags & INSTANCE_DEACTIVATED) {
                if (layer->kind == LAYER_KIND_ROOM) return;
                break;
            }
            DrawInstance(instance);
            break;
        }
        case LAYER_ELEMENT_SPRITE: DrawSpriteElement(layer, static_cast<SpriteElement*>(e)); break;
        case LAYER_ELEMENT_TILEMAP: Tilemap_Draw(layer, static_cast<TilemapElement*>(e), 0, 0, g_GR_Depth); break;
        case LAYER_ELEMENT_PARTICLES: Layer_DrawParticleSystem(static_cast<ParticleElement*>(e)); break;
        case LAYER_ELEMENT_TILE: DrawTileElement(layer, static_cast<TileElement*>(e)); break;
        case LAYER_ELEMENT_SEQUENCE: Layer_DrawSequence(rect, layer, e); break;
        case LAYER_ELEMENT_TEXT: Layer_DrawText(rect, layer, e); break;
        default: break; // legacy tile lists: nothing makes one
        }
    }
}

} // namespace

void Layer_DrawInstanceContent(CInstance* instance) {
    if (instance->objectDef && Object_HasEvent(instance->objectDef, kDraw, 0)) {
        g_DrawingInstance = instance;
        PerformInstanceEvent(instance, instance, kDraw, 0);
        g_DrawingInstance = nullptr;
        return;
    }
    CSprite* sprite = Sprite_GetByIndex(instance->sprite_index);
    if (!sprite) return;
    if (instance->instanceFlags & INSTANCE_SIMPLE_DRAW) sprite->DrawSimpleForInstance(instance);
    else sprite->DrawForInstance(instance);
}

void DrawLayers(const float rect[4], int32_t mask) {
    std::memmove(g_VisibleRect, rect, sizeof g_VisibleRect);
    CRoom* room = g_CurrentRoom;
    if (!room) return;
    ClipState clip;
    clip.saved[0] = g_ScissorX, clip.saved[1] = g_ScissorY, clip.saved[2] = g_ScissorW, clip.saved[3] = g_ScissorH;
    for (CRoomLayer* layer = room->layers.list.last; layer; layer = layer->prev) {
        if (!layer->visible || !(layer->kind & mask)) continue;
        if (g_ForceLayerDepth) g_GR_Depth = g_ForcedLayerDepth;
        else SetCurrentDrawDepth(float(layer->depth));
        Layer_PushViewSpace(layer);
        Layer_CallEffectMethod(layer, "layer_begin", kDraw, 0);
        Layer_ApplyShader(layer->shader);
        Layer_RunScript(layer->id, &layer->scriptBegin, kDraw, 0);
        DrawLayerElements(g_VisibleRect, layer, &clip);
        clip.Restore();
        Layer_RunScript(layer->id, &layer->scriptEnd, kDraw, 0);
        if (layer->shader != -1) Fast_shader_reset();
        Layer_CallEffectMethod(layer, "layer_end", kDraw, 0);
        Layer_PopViewSpace(layer);
    }
    GR_Batch_Flush();
}

void Layer_DrawBackground(const float rect[4], CRoomLayer* layer, LayerElement* element) {
    const BackgroundRecord* b = static_cast<BackgroundElement*>(element)->record;
    if (!b || !b->visible) return;
    if (b->sprite < 0 || !Sprite_GetByIndex(b->sprite)) {
        FillTarget(b);
        return;
    }
    CSprite* sprite = Sprite_GetByIndex(b->sprite);
    if (sprite->NineSliceEnabled()) {
        RaiseRuntimeError("Background can't draw sprites that have nine-slice drawing enabled\n");
        return;
    }
    float xscale = b->xscale, yscale = b->yscale;
    if (b->stretch && g_CurrentRoom && sprite->width > 0 && sprite->height > 0) {
        xscale = float(g_CurrentRoom->width) / float(sprite->width);
        yscale = float(g_CurrentRoom->height) / float(sprite->height);
    }
    // Tiled from the layer's offset: the sprite's origin plays no part.
    int32_t originX = sprite->xOrigin, originY = sprite->yOrigin;
    sprite->xOrigin = sprite->yOrigin = 0;
    sprite->DrawTiled(std::trunc(b->imageIndex), layer->x, layer->y, xscale, yscale, b->htiled, b->vtiled, rect[0], rect[1],
                      rect[2] - rect[0], rect[3] - rect[1], uint32_t(b->blend), b->alpha);
    sprite->xOrigin = originX, sprite->yOrigin = originY;
}

void Tilemap_Draw(const CRoomLayer* layer, TilemapElement* element, float x, float y, float depth) {
    if (!element) return;
    TilemapElement_DecodeCells(element);
    if (!element->cells) return;
    CBackground* set = Background_GetByIndex(element->tileSet);
    if (!Drawable(set) || element->width <= 0 || element->height <= 0) return;
    if (layer) x = element->x + layer->x, y = element->y + layer->y, depth = g_GR_Depth;
    uint32_t mask = element->tileMask & g_TileGlobalMask;
    int32_t frame = int32_t(element->frame);
    float savedDepth = g_GR_Depth;
    g_GR_Depth = depth;
    TileSetTexture texture;
    if (BatchTexture(set, &texture)) {
        int32_t column0 = 0, column1 = element->width, row0 = 0, row1 = element->height;
        if (!g_SpriteCullOff) {
            float tw = float(set->tileWidth), th = float(set->tileHeight);
            float ix = std::trunc(x), iy = std::trunc(y);
            column0 = std::max(0, ClampToInt((g_VisibleRect[0] - ix) / tw));
            column1 = std::min(element->width, ClampToInt((g_VisibleRect[2] - ix + tw) / tw));
            row0 = std::max(0, ClampToInt((g_VisibleRect[1] - iy) / th));
            row1 = std::min(element->height, ClampToInt((g_VisibleRect[3] - iy + th) / th));
        }
        if (column0 < column1 && row0 < row1)
            DrawCellsBatched(set, texture, element, mask, frame, x, y, depth, column0, column1, row0, row1);
    } else {
        float tw = float(set->tileWidth), th = float(set->tileHeight);
        for (int32_t row = 0; row < element->height; ++row)
            for (int32_t column = 0; column < element->width; ++column) {
                uint32_t value = element->cells[size_t(row) * size_t(element->width) + size_t(column)] & mask;
                uint32_t tile = ImageTile(set, value, frame);
                if (tile != 0) DrawTileGeneral(set, tile, value, x + float(column) * tw, y + float(row) * th, 0xFFFFFF, 1.0f);
            }
    }
    g_GR_Depth = savedDepth;
}

void Tile_DrawFromTileSet(const CBackground* tileSet, uint32_t tile, int32_t frame, float x, float y, float depth) {
    if (!Drawable(tileSet)) return;
    CBackground* set = const_cast<CBackground*>(tileSet);
    uint32_t value = tile & g_TileGlobalMask;
    frame %= set->framesPerTile;
    if (frame < 0) frame += set->framesPerTile;
    uint32_t imageTile = ImageTile(set, value, frame);
    if (imageTile == 0) return;
    uint32_t colour = GR_GetDrawColour();
    float alpha = GR_GetDrawAlpha();
    float savedDepth = g_GR_Depth;
    g_GR_Depth = depth;
    TileSetTexture texture;
    if (BatchTexture(set, &texture)) {
        uint32_t colours[4];
        GR_MakeQuadColours(int32_t(colour), alpha, colours);
        if (auto* v = static_cast<TileVertex*>(GR_Batch_Reserve(PrimType_TriangleList, texture.texture, 24, 6)))
            WriteTile(v, texture, set->columns, imageTile, value, x, y, float(set->tileWidth), float(set->tileHeight), depth,
                      colours);
    } else {
        DrawTileGeneral(set, imageTile, value, x, y, colour, alpha);
    }
    g_GR_Depth = savedDepth;
}

void Layer_GetElementAnchor(float out[2], const float rect[4], float dx, float dy, int32_t alignment) {
    if (alignment < 0 || alignment > 8) {
        out[0] = dx, out[1] = dy;
        return;
    }
    const float x0 = rect[0], y0 = rect[1], x1 = rect[2], y1 = rect[3];
    const float columns[3] = {x0, x0 + (x1 - x0 + 1) / 2, x1}, rows[3] = {y0, y0 + (y1 - y0 + 1) / 2, y1};
    out[0] = columns[alignment % 3] + dx;
    out[1] = rows[alignment / 3] + dy;
}
