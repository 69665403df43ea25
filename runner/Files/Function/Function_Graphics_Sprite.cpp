// The sprite drawing built-ins, their typed fast entries, and the sprite queries of drawing.
#include "Files/Function/Function_Graphics_Sprite.h"

#include "Files/Function/Function_Graphics_Internal.h"

#include <cmath>
#include <string>
#include <vector>

#include "Files/Base/Instance_Class.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_Array.h"
#include "Files/Function/Function_Math_Internal.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/TexturePageItem.h"
#include "Files/Graphics_API/Graphics_Matrix.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Sprite/Sprite_ConvexHull.h"
#include "Files/Sprite/Sprite_Main.h"

namespace {

constexpr int32_t kSpriteTag = 0x1000001;
constexpr uint32_t kWhite = 0xFFFFFF;

bool IsInstance(const CInstance* self) { return self && self->m_objectKind == OBJECT_KIND_INSTANCE; }

// The sprite argument checked against the table: a bad reference raises there; while errors
// are suppressed the caller gets null and reports its own message.
CSprite* SpriteArg(const RValue* args, int32_t i) {
    int32_t index = Arg_GetRefIndex(args, i, kSpriteTag, g_SpriteCount, reinterpret_cast<void* const*>(g_SpriteTable),
                                    false, false);
    return Sprite_GetByIndex(index);
}
int32_t SpriteIndexArg(const RValue* args, int32_t i) {
    return Arg_GetRefIndex(args, i, kSpriteTag, g_SpriteCount, reinterpret_cast<void* const*>(g_SpriteTable), false,
                           false);
}

// A negative image index from an instance is the instance's own.
float ImageArg(CInstance* self, const RValue* args, int32_t i) {
    float subimg = Arg_GetFloat(args, i);
    return subimg < 0 && IsInstance(self) ? self->image_index : subimg;
}

uint32_t ColourArg(const RValue* args, int32_t i) { return static_cast<uint32_t>(Arg_GetInt32(args, i)); }

bool RefuseType(const CSprite* s, const char* vector, const char* skeleton) {
    if (s->type == SPRITE_VECTOR || s->type == SPRITE_VECTOR_FRAMES) {
        if (vector) {
            RaiseRuntimeErrorText(vector);
            return true;
        }
    } else if (s->type == SPRITE_SKELETON) {
        RaiseRuntimeErrorText(skeleton);
        return true;
    }
    return false;
}

void DrawSelf(CInstance* self) {
    if (!IsInstance(self)) {
        RaiseRuntimeErrorText("draw_self() can only be called from an instance\n");
        return;
    }
    CSprite* s = Sprite_GetByIndex(self->sprite_index);
    if (!s) return;
    float index = self->image_index + self->imageIndexCarry;
    self->imageIndexCarry = 0;
    g_DrawingInstance = self;
    SpriteDraw(s, index, self->x, self->y, self->image_xscale, self->image_yscale, self->image_angle,
               self->image_blend, self->image_alpha);
    g_DrawingInstance = nullptr;
}

void DrawExt(CInstance* self, int32_t index, CSprite* s, float subimg, float x, float y, float sx, float sy, float rot,
             uint32_t colour, float alpha) {
    CInstance* saved = g_DrawingInstance;
    g_DrawingInstance = IsInstance(self) && self->sprite_index == index ? self : nullptr;
    SpriteDraw(s, subimg, x, y, sx, sy, rot, colour, alpha);
    g_DrawingInstance = saved;
}

void F_draw_self(RValue&, CInstance* self, CInstance*, int, RValue*) { DrawSelf(self); }

void F_draw_sprite(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    int32_t index = SpriteIndexArg(args, 0);
    float subimg = ImageArg(self, args, 1), x = Arg_GetFloat(args, 2), y = Arg_GetFloat(args, 3);
    CSprite* s = Sprite_GetByIndex(index);
    if (!s) {
        RaiseRuntimeError("Unable to render sprite %d\n", index);
        return;
    }
    SpriteDrawSimple(s, subimg, x, y);
}

void F_draw_sprite_ext(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    int32_t index = SpriteIndexArg(args, 0);
    float subimg = ImageArg(self, args, 1);
    float x = Arg_GetFloat(args, 2), y = Arg_GetFloat(args, 3), sx = Arg_GetFloat(args, 4), sy = Arg_GetFloat(args, 5);
    float rot = Arg_GetFloat(args, 6);
    uint32_t colour = ColourArg(args, 7);
    float alpha = Arg_GetFloat(args, 8);
    CSprite* s = Sprite_GetByIndex(index);
    if (!s) {
        RaiseRuntimeError("Unable to render sprite %d\n", index);
        return;
    }
    DrawExt(self, index, s, subimg, x, y, sx, sy, rot, colour, alpha);
}

void F_draw_sprite_general(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    int32_t index = SpriteIndexArg(args, 0);
    CSprite* s = Sprite_GetByIndex(index);
    float subimg = ImageArg(self, args, 1);
    float v[8];
    for (int k = 0; k < 8; ++k) v[k] = Arg_GetFloat(args, 2 + k);
    float rot = Arg_GetFloat(args, 10);
    uint32_t c1 = ColourArg(args, 11), c2 = ColourArg(args, 12), c3 = ColourArg(args, 13), c4 = ColourArg(args, 14);
    float alpha = Arg_GetFloat(args, 15);
    // Under suppressed errors a missing sprite answers as its twins do, without reading it.
    if (!s) {
        RaiseRuntimeError("Unable to render sprite %d\n", index);
        return;
    }
    if (RefuseType(s, "draw_sprite_general: not supported for vector sprites",
                   "draw_sprite_general: not supported for skeleton based sprites"))
        return;
    s->DrawGeneral(subimg, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], rot, c1, c2, c3, c4, alpha);
}

void DrawPartBuiltin(CInstance* self, RValue* args, bool ext) {
    const char* name = ext ? "draw_sprite_part_ext" : "draw_sprite_part";
    int32_t index = SpriteIndexArg(args, 0);
    CSprite* s = Sprite_GetByIndex(index);
    float subimg = ImageArg(self, args, 1);
    float v[6];
    for (int k = 0; k < 6; ++k) v[k] = Arg_GetFloat(args, 2 + k);
    float sx = 1, sy = 1, alpha = GR_GetDrawAlpha();
    uint32_t colour = kWhite;
    if (ext) {
        sx = Arg_GetFloat(args, 8);
        sy = Arg_GetFloat(args, 9);
        colour = ColourArg(args, 10);
        alpha = Arg_GetFloat(args, 11);
    }
    if (!s) {
        RaiseRuntimeError("Unable to render sprite %d\n", index);
        return;
    }
    std::string vector = std::string(name) + ": not supported for vector sprites";
    std::string skeleton = std::string(name) + ": not supported for skeleton based sprites";
    if (RefuseType(s, vector.c_str(), skeleton.c_str())) return;
    s->DrawPart(subimg, v[0], v[1], v[2], v[3], v[4], v[5], sx, sy, colour, alpha);
}

void F_draw_sprite_part(RValue&, CInstance* self, CInstance*, int, RValue* args) { DrawPartBuiltin(self, args, false); }
void F_draw_sprite_part_ext(RValue&, CInstance* self, CInstance*, int, RValue* args) { DrawPartBuiltin(self, args, true); }

void F_draw_sprite_pos(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    CSprite* s = SpriteArg(args, 0);
    float subimg = ImageArg(self, args, 1);
    float p[8];
    for (int k = 0; k < 8; ++k) p[k] = Arg_GetFloat(args, 2 + k);
    float alpha = Arg_GetFloat(args, 10);
    if (!s) {
        RaiseRuntimeErrorText("Trying to draw non-existing sprite.");
        return;
    }
    if (RefuseType(s, "draw_sprite_pos: not supported for vector sprites",
                   "draw_sprite_pos: not supported for skeleton based sprites"))
        return;
    s->DrawPos(subimg, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], kWhite, alpha);
}

void DrawStretchedBuiltin(CInstance* self, RValue* args, bool ext) {
    int32_t index = SpriteIndexArg(args, 0);
    CSprite* s = Sprite_GetByIndex(index);
    float subimg = ImageArg(self, args, 1);
    float x = Arg_GetFloat(args, 2), y = Arg_GetFloat(args, 3), w = Arg_GetFloat(args, 4), h = Arg_GetFloat(args, 5);
    uint32_t colour = ext ? ColourArg(args, 6) : kWhite;
    float alpha = ext ? Arg_GetFloat(args, 7) : GR_GetDrawAlpha();
    if (!s) {
        RaiseRuntimeError("Unable to render sprite %d\n", index);
        return;
    }
    // Drawn afterwards while errors are suppressed.
    if (s->type == SPRITE_SKELETON)
        RaiseRuntimeErrorText(ext ? "draw_sprite_stretched_ext: not supported for skeleton based sprites"
                                  : "draw_sprite_stretched: not supported for skeleton based sprites");
    s->DrawStretched(subimg, x, y, w, h, colour, alpha);
}

void F_draw_sprite_stretched(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    DrawStretchedBuiltin(self, args, false);
}
void F_draw_sprite_stretched_ext(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    DrawStretchedBuiltin(self, args, true);
}

void DrawTiledBuiltin(CInstance* self, RValue* args, bool ext) {
    int32_t index = SpriteIndexArg(args, 0);
    CSprite* s = Sprite_GetByIndex(index);
    float subimg = ImageArg(self, args, 1);
    float x = Arg_GetFloat(args, 2), y = Arg_GetFloat(args, 3);
    float sx = ext ? Arg_GetFloat(args, 4) : 1, sy = ext ? Arg_GetFloat(args, 5) : 1;
    uint32_t colour = ext ? ColourArg(args, 6) : kWhite;
    float alpha = ext ? Arg_GetFloat(args, 7) : GR_GetDrawAlpha();
    if (!g_CurrentRoom) return;
    if (!s) {
        RaiseRuntimeError("Unable to render sprite %d\n", index);
        return;
    }
    if (s->type == SPRITE_SKELETON)
        RaiseRuntimeErrorText(ext ? "draw_sprite_tiled_ext: not supported for skeleton based sprites"
                                  : "draw_sprite_tiled: not supported for skeleton based sprites");
    s->DrawTiled(subimg, x, y, sx, sy, true, true, 0, 0, static_cast<float>(g_CurrentRoom->width),
                 static_cast<float>(g_CurrentRoom->height), colour, alpha);
}

void F_draw_sprite_tiled(RValue&, CInstance* self, CInstance*, int, RValue* args) { DrawTiledBuiltin(self, args, false); }
void F_draw_sprite_tiled_ext(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    DrawTiledBuiltin(self, args, true);
}

void F_sprite_get_uvs(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    int32_t index = SpriteIndexArg(args, 0);
    int32_t subimg = static_cast<int32_t>(Arg_GetFloat(args, 1));
    if (subimg < 0) {
        if (!IsInstance(self)) {
            RaiseRuntimeErrorText("sprite_get_uvs() can only be called with a negative index from an instance\n");
            return;
        }
        subimg = static_cast<int32_t>(std::floor(self->image_index));
    }
    CSprite* s = Sprite_GetByIndex(index);
    if (!s) {
        RaiseRuntimeErrorText("Trying to get texture from non-existing sprite.");
        return;
    }
    if (s->type != SPRITE_BITMAP) {
        RaiseRuntimeErrorText("sprite_get_uvs: not supported for non-bitmap sprites");
        return;
    }
    float uvs[8] = {0, 0, 1, 1, 0, 0, 1, 1};
    if (s->frames && s->frameCount > 0) {
        int32_t f = subimg % s->frameCount;
        const TexturePageItem* item = s->frames[f < 0 ? f + s->frameCount : f];
        GR_Texture* slot = item ? GR_Texture_Get(item->texture, false, false, false, true) : nullptr;
        if (slot && slot->width > 0 && slot->height > 0) {
            float iw = 1.0f / static_cast<float>(slot->width), ih = 1.0f / static_cast<float>(slot->height);
            uvs[0] = static_cast<float>(item->sourceX) * iw;
            uvs[1] = static_cast<float>(item->sourceY) * ih;
            uvs[2] = static_cast<float>(item->sourceX + item->sourceWidth) * iw;
            uvs[3] = static_cast<float>(item->sourceY + item->sourceHeight) * ih;
            uvs[4] = item->targetX;
            uvs[5] = item->targetY;
            uvs[6] = static_cast<float>(item->targetWidth) / static_cast<float>(item->boundingWidth);
            uvs[7] = static_cast<float>(item->targetHeight) / static_cast<float>(item->boundingHeight);
        }
    }
    RValueArray* record = NewResultArray(&result);
    if (!record) return;
    ArrayResize(record, 8);
    for (int32_t i = 0; i < 8 && i < record->length; ++i) RValue_InitReal(&record->items[i], uvs[i]);
}

bool ArgGiven(int argc, const RValue* args, int32_t i) {
    return i < argc && RValue_Kind(&args[i]) != VALUE_UNDEFINED;
}

void F_sprite_get_convex_hull(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1 || argc > 3) {
        RaiseRuntimeError("sprite_get_convex_hull takes 1,2 or 3 parameters, called with %d\n", argc);
        return;
    }
    int32_t index = SpriteIndexArg(args, 0);
    int32_t maxPoints = ArgGiven(argc, args, 1) ? Arg_GetInt32(args, 1) : -1;
    int32_t frame = ArgGiven(argc, args, 2) ? Arg_GetInt32(args, 2) : 0;
    std::vector<float> points;
    Sprite_ConvexHull(Sprite_GetByIndex(index), maxPoints, frame, &points);
    RValueArray* record = NewResultArray(&result);
    if (!record) return;
    ArrayResize(record, static_cast<int32_t>(points.size()));
    for (int32_t i = 0; i < record->length; ++i) RValue_InitReal(&record->items[i], points[static_cast<size_t>(i)]);
}

const graphicsfn::Row kSpriteDraw[] = {
    {"draw_self", F_draw_self, 0},
    {"draw_sprite", F_draw_sprite, 4},
    {"draw_sprite_ext", F_draw_sprite_ext, 9},
    {"draw_sprite_general", F_draw_sprite_general, 16},
    {"draw_sprite_part", F_draw_sprite_part, 8},
    {"draw_sprite_part_ext", F_draw_sprite_part_ext, 12},
    {"draw_sprite_pos", F_draw_sprite_pos, 11},
    {"draw_sprite_stretched", F_draw_sprite_stretched, 6},
    {"draw_sprite_stretched_ext", F_draw_sprite_stretched_ext, 8},
    {"draw_sprite_tiled", F_draw_sprite_tiled, 4},
    {"draw_sprite_tiled_ext", F_draw_sprite_tiled_ext, 8},
};

const graphicsfn::Row kSpriteQuery[] = {
    {"sprite_get_uvs", F_sprite_get_uvs, 2},
    {"sprite_get_convex_hull", F_sprite_get_convex_hull, -1},
};

} // namespace

namespace graphicsfn {
RowList SpriteDrawRows() { return Rows(kSpriteDraw); }
RowList SpriteQueryRows() { return Rows(kSpriteQuery); }
} // namespace graphicsfn

void F_sphere_is_visible(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    float x = Arg_GetFloat(args, 0), y = Arg_GetFloat(args, 1), z = Arg_GetFloat(args, 2), r = Arg_GetFloat(args, 3);
    bool visible = true;
    for (const auto& p : GR_GetFrustumPlanes().plane)
        if (p[0] * x + p[1] * y + p[2] * z + p[3] < -r) visible = false;
    RValue_InitBool(&result, visible);
}

void Fast_draw_self(CInstance* self) { DrawSelf(self); }

namespace {

// The sprite a fast draw entry names, with a negative frame taken from the calling instance;
// null after raising the entry's error.
CSprite* FastSprite(CInstance* self, int32_t sprite, float& subimg, const char* entry) {
    if (subimg < 0) {
        if (!IsInstance(self)) {
            RaiseRuntimeError("%s() can only be called with a negative index from an instance\n", entry);
            return nullptr;
        }
        subimg = self->image_index;
    }
    CSprite* s = Sprite_GetByIndex(sprite);
    if (!s) RaiseRuntimeError("Unable to render sprite %d\n", sprite);
    return s;
}

} // namespace

void Fast_draw_sprite(CInstance* self, int32_t sprite, float subimg, float x, float y) {
    CSprite* s = FastSprite(self, sprite, subimg, "draw_sprite");
    if (!s) return;
    SpriteDrawSimple(s, subimg, x, y);
}

void Fast_draw_sprite_ext(CInstance* self, int32_t sprite, float subimg, float x, float y, float xscale, float yscale,
                          float rot, int32_t colour, float alpha) {
    CSprite* s = FastSprite(self, sprite, subimg, "draw_sprite_ext");
    if (!s) return;
    DrawExt(self, sprite, s, subimg, x, y, xscale, yscale, rot, static_cast<uint32_t>(colour) & 0xFFFFFFu, alpha);
}

void Fast_draw_sprite_part(CInstance* self, int32_t sprite, float subimg, float left, float top, float width,
                           float height, float x, float y) {
    CSprite* s = FastSprite(self, sprite, subimg, "draw_sprite_part");
    if (!s) return;
    s->DrawPart(subimg, left, top, width, height, x, y, 1, 1, kWhite, GR_GetDrawAlpha());
}

void Fast_sprite_get_texture(RValue* result, int32_t sprite, int32_t frame) {
    CSprite* s = Sprite_GetByIndex(sprite);
    if (!s) {
        RaiseRuntimeErrorText("Trying to get texture from non-existing sprite.");
        return;
    }
    if (RefuseType(s, "sprite_get_texture: not supported for vector sprites",
                   "sprite_get_texture: not supported for skeleton based sprites"))
        return;
    RValue_Release(result);
    result->ptr = reinterpret_cast<void*>(s->GetFrameTexture(frame));
    result->kind = VALUE_PTR;
}
