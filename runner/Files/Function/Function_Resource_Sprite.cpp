// Sprite resource built-ins: queries and changes of the sprite table's sprites, collision
// masks, run-time creation, copying and saving, texture prefetch and flush, and the nine-slice
// settings; with the registration rows of the sprite family.
#include "Files/Function/Function_Resource_Sprite.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "Files/Animation/SkeletonSprite_Class.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Function/Function_Math_Internal.h"
#include "Files/Function/Function_Resource_Asset.h"
#include "Files/Function/Function_Resource_Internal.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics/Graphics_PNG.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TextureGroup.h"
#include "Files/Graphics/TexturePageItem.h"
#include "Files/Graphics_API/DirectX11/TexturesM.h"
#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Edit.h"
#include "Files/Sprite/Sprite_Load.h"
#include "Files/Sequence/Sequence_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Sprite/Sprite_NineSlice.h"
#include "Platform/MemoryManager.h"
#include "Platform/TBitmap.h"

namespace {

constexpr int32_t kSpriteTag = 0x1000001;

// The sprite argument checked as a reference: a bad one raises there; while errors are
// suppressed the index comes back and the caller reports the missing sprite itself.
int32_t SpriteIndexArg(const RValue* args, int32_t i) {
    return Arg_GetRefIndex(args, i, kSpriteTag, g_SpriteCount, reinterpret_cast<void* const*>(g_SpriteTable), false,
                           false);
}

void ReturnMinusOne(RValue& result) {
    RValue_Release(&result);
    RValue_InitReal(&result, -1.0);
}

} // namespace

void F_sprite_nineslice_create(RValue& result, CInstance*, CInstance*, int, RValue*) {
    RValue_AssignObject(&result, new CNineSliceData());
}

void F_sprite_get_nineslice(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc != 1) {
        RaiseRuntimeError("Invalid number of arguments to sprite_get_nineslice() - should be 1 argument");
        return;
    }
    int32_t index = SpriteIndexArg(args, 0);
    CSprite* sprite = Sprite_GetByIndex(index);
    if (!sprite) {
        g_DebugConsole.Output("Sprite id %d not found\n", index);
        ReturnMinusOne(result);
        return;
    }
    if (!sprite->nineSlice) CSprite::SetNineSlice(sprite, new CNineSliceData());
    RValue_AssignObject(&result, sprite->nineSlice);
}

void F_sprite_set_nineslice(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc != 2) {
        RaiseRuntimeError("Invalid number of arguments passed to sprite_set_nineslice() - should be 2 arguments");
        return;
    }
    ReturnMinusOne(result);
    int32_t index = SpriteIndexArg(args, 0);
    CSprite* sprite = Sprite_GetByIndex(index);
    if (!sprite) {
        g_DebugConsole.Output("Sprite id %d not found\n", index);
        return;
    }
    const RValue* settings = &args[1];
    if (RValue_Kind(settings) == VALUE_OBJECT) {
        if (settings->obj && settings->obj->m_objectKind == OBJECT_KIND_NINESLICE) {
            CSprite::SetNineSlice(sprite, static_cast<CNineSliceData*>(settings->obj));
            return;
        }
    } else if (Arg_GetInt32(args, 1) == -1) {
        CSprite::SetNineSlice(sprite, nullptr);
        return;
    }
    g_DebugConsole.Output("Invalid second argument passed to sprite_set_nineslice() - should be a nineslice object\n");
}

namespace {

constexpr int32_t kSurfaceTag = 0x8000004;
constexpr int32_t kSkeletonNumber = 2147483647;

// A sprite argument that is not checked: a missing sprite is answered by the built-in itself.
int32_t AnySpriteArg(const RValue* args, int32_t i) {
    return Arg_GetRefIndex(args, i, kSpriteTag, g_SpriteCount, nullptr, true, false);
}

void SpriteRef(RValue& result, int32_t index) {
    RValue_Release(&result);
    result.v64 = Ref_MakePayload(kSpriteTag, static_cast<uint32_t>(index));
    result.kind = VALUE_REF;
}

void ReturnReal(RValue& result, double value) {
    RValue_Release(&result);
    RValue_InitReal(&result, value);
}

bool IsVector(const CSprite* s) { return s->type == SPRITE_VECTOR || s->type == SPRITE_VECTOR_FRAMES; }

bool SurfaceExists(int32_t id) { return Surface_Exists(id); }
int32_t SurfaceArg(const RValue* args, int32_t i) {
    return Arg_GetRefIndexChecked(args, i, kSurfaceTag, SurfaceExists, false, false);
}

// A getter of a validated sprite: the value, or nothing when errors are suppressed.
template <double (*Get)(const CSprite*)>
KW_BUILTIN(SpriteQuery) {
    (void)self, (void)other, (void)result;
    KW_ARGS(1);
    if (const CSprite* s = Sprite_GetByIndex(SpriteIndexArg(args, 0))) ReturnReal(result, Get(s));
}

double Height(const CSprite* s) { return s->height; }
double XOffset(const CSprite* s) { return s->xOrigin; }
double YOffset(const CSprite* s) { return s->yOrigin; }
double BBoxMode(const CSprite* s) { return s->bboxMode; }
double BBoxLeft(const CSprite* s) { return s->bboxLeft; }
double BBoxRight(const CSprite* s) { return s->bboxRight; }
double BBoxTop(const CSprite* s) { return s->bboxTop; }
double BBoxBottom(const CSprite* s) { return s->bboxBottom; }

bool SpriteExists(int32_t index) { return Sprite_Exists(index); }

KW_BUILTIN(F_sprite_exists) {
    (void)self, (void)other, (void)result;
    KW_ARGS(1);
    resourcefn::ExistsQuery(result, args, kSpriteTag, g_SpriteCount, SpriteExists);
}

KW_BUILTIN(F_sprite_get_name) {
    (void)self, (void)other, (void)result;
    KW_ARGS(1);
    resourcefn::NameQuery(result, args, kSpriteTag, g_SpriteCount, Sprite_GetName);
}

KW_BUILTIN(F_sprite_get_number) {
    (void)self, (void)other, (void)result;
    KW_ARGS(1);
    const CSprite* s = Sprite_GetByIndex(AnySpriteArg(args, 0));
    ReturnReal(result, !s ? -1 : s->type == SPRITE_SKELETON ? kSkeletonNumber : s->frameCount);
}

KW_BUILTIN(F_sprite_get_width) {
    (void)self, (void)other, (void)result;
    KW_ARGS(1);
    const CSprite* s = Sprite_GetByIndex(AnySpriteArg(args, 0));
    ReturnReal(result, s ? s->width : -1);
}

// The sprite of the speed built-ins; a missing one is reported and answered with -1.
CSprite* SpeedSprite(RValue& result, const RValue* args) {
    int32_t index = SpriteIndexArg(args, 0);
    CSprite* s = Sprite_GetByIndex(index);
    if (!s) {
        g_DebugConsole.Output("Sprite id %d not found\n", index);
        ReturnMinusOne(result);
    }
    return s;
}

// A sprite that plays its embedded sequence runs at the sequence's speed.
KW_BUILTIN(F_sprite_get_speed) {
    (void)self, (void)other, (void)result;
    KW_ARGS(1);
    if (const CSprite* s = SpeedSprite(result, args))
        ReturnReal(result, s->sequence ? s->sequence->playbackSpeed : s->playbackSpeed);
}

KW_BUILTIN(F_sprite_get_speed_type) {
    (void)self, (void)other, (void)result;
    KW_ARGS(1);
    if (const CSprite* s = SpeedSprite(result, args))
        ReturnReal(result, s->sequence ? s->sequence->playbackSpeedType : s->playbackSpeedType);
}

KW_BUILTIN(F_sprite_set_speed) {
    (void)self, (void)other, (void)result;
    KW_ARGS(3);
    if (CSprite* s = SpeedSprite(result, args)) {
        s->playbackSpeed = Arg_GetFloat(args, 1);
        s->playbackSpeedType = Arg_GetInt32(args, 2);
        if (s->sequence) {
            s->sequence->playbackSpeed = s->playbackSpeed;
            s->sequence->playbackSpeedType = s->playbackSpeedType;
        }
    }
}

KW_BUILTIN(F_sprite_set_offset) {
    (void)self, (void)other, (void)result;
    KW_ARGS(3);
    int32_t index = SpriteIndexArg(args, 0);
    CSprite* s = Sprite_GetByIndex(index);
    if (!s) return;
    s->xOrigin = Arg_GetInt32(args, 1);
    s->yOrigin = Arg_GetInt32(args, 2);
    s->ComputeCullRadius();
    Sprite_InvalidateInstances(index);
}

KW_BUILTIN(F_sprite_set_bbox) {
    (void)self, (void)other, (void)result;
    KW_ARGS(5);
    int32_t index = SpriteIndexArg(args, 0);
    CSprite* s = Sprite_GetByIndex(index);
    if (!s) return;
    s->SetBBox(BitmapRect{Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), Arg_GetFloat(args, 3), Arg_GetFloat(args, 4)});
    Sprite_InvalidateInstances(index);
}

KW_BUILTIN(F_sprite_set_bbox_mode) {
    (void)self, (void)other, (void)result;
    KW_ARGS(2);
    int32_t index = SpriteIndexArg(args, 0);
    CSprite* s = Sprite_GetByIndex(index);
    if (!s) return;
    int32_t mode = Arg_GetInt32(args, 1);
    if (s->type == SPRITE_SKELETON && mode == 0) {
        RaiseRuntimeError("sprite_set_bbox_mode: bboxmode_automatic cannot be set on Spine sprites (except via the IDE)");
        return;
    }
    s->SetBBoxMode(mode);
    Sprite_InvalidateInstances(index);
}

KW_BUILTIN(F_sprite_collision_mask) {
    (void)self, (void)other, (void)result;
    KW_ARGS(9);
    int32_t index = SpriteIndexArg(args, 0);
    bool separate = Arg_GetInt32(args, 1) > 0;
    int32_t mode = Arg_GetInt32(args, 2);
    float left = Arg_GetFloat(args, 3), top = Arg_GetFloat(args, 4);
    float right = Arg_GetFloat(args, 5), bottom = Arg_GetFloat(args, 6);
    int32_t kind = Arg_GetInt32(args, 7), tolerance = Arg_GetInt32(args, 8);
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    CSprite* s = Sprite_GetByIndex(index);
    if (!s || s->frameCount <= 0) return;
    BitmapRect box{left, top, right, bottom};
    if (s->type == SPRITE_SKELETON) {
        if (mode != 1 && mode != 2) {
            RaiseRuntimeError("sprite_collision_mask: bboxmode must be bboxmode_fullimage or bboxmode_manual for Spine sprites");
            return;
        }
        if (kind != 1 && kind != 4) {
            RaiseRuntimeError("sprite_collision_mask: kind must be bboxkind_rectangular or bboxkind_spine for Spine sprites");
            return;
        }
        s->SetBBoxMode(mode);
        s->SetBBox(box);
        s->ComputeBoundingBox();
        s->collisionKind = kind == 1 ? SPRITE_COLLISION_RECT : SPRITE_COLLISION_SKELETON;
    } else if (IsVector(s)) {
        RaiseRuntimeError("sprite_collision_mask: not supported for this sprite type");
        return;
    } else {
        if (kind == 4) {
            RaiseRuntimeError("sprite_collision_mask: kind cannot be bboxkind_spine for bitmap sprites");
            if (!ErrorSuppressed) return;
        }
        s->collisionKind = kind == 1 ? SPRITE_COLLISION_RECT : SPRITE_COLLISION_PRECISE;
        s->CollisionMask(separate, mode, box, kind, tolerance << 24);
    }
    Sprite_InvalidateInstances(index);
}

KW_BUILTIN(F_sprite_get_tpe) {
    (void)self, (void)other, (void)result;
    KW_ARGS(2);
    SpriteIndexArg(args, 0);
    if (RValue_Kind(&args[1]) != VALUE_REAL) RaiseRuntimeError("%s argument %d should be a Real!", "sprite_get_tpe", 1);
    ReturnReal(result, 0);
}

KW_BUILTIN(F_sprite_set_cache_size) {
    (void)self, (void)other, (void)argc, (void)args;
    ReturnReal(result, 0);
}

KW_BUILTIN(F_sprite_add) {
    (void)self, (void)other, (void)result;
    KW_ARGS(6);
    const char* name = Arg_GetString(args, 0);
    SpriteRef(result, Sprite_Add(name, Arg_GetInt32(args, 1), false, Arg_GetInt32(args, 2) > 0,
                                 Arg_GetInt32(args, 3) > 0, Arg_GetInt32(args, 4), Arg_GetInt32(args, 5)));
}

KW_BUILTIN(F_sprite_add_ext) {
    (void)self, (void)other, (void)result;
    KW_ARGS(5);
    const char* name = Arg_GetString(args, 0);
    SpriteRef(result, Sprite_AddExt(name, Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), Arg_GetInt32(args, 3),
                                    Arg_GetBool(args, 4)));
}

KW_BUILTIN(F_sprite_replace) {
    (void)self, (void)other, (void)result;
    KW_ARGS(7);
    int32_t index = SpriteIndexArg(args, 0);
    if (!Sprite_Exists(index)) {
        SpriteRef(result, -1);
        return;
    }
    bool loaded = Sprite_Replace(index, Arg_GetString(args, 1), Arg_GetInt32(args, 2), true, Arg_GetInt32(args, 3) > 0,
                                 Arg_GetInt32(args, 4) > 0, Arg_GetInt32(args, 5), Arg_GetInt32(args, 6));
    SpriteRef(result, loaded ? 1 : 0);
}

KW_BUILTIN(F_sprite_create_from_surface) {
    (void)self, (void)other, (void)result;
    KW_ARGS(9);
    int32_t surface = SurfaceArg(args, 0);
    int32_t x = Arg_GetInt32(args, 1), y = Arg_GetInt32(args, 2), w = Arg_GetInt32(args, 3), h = Arg_GetInt32(args, 4);
    int32_t removeBack = Arg_GetInt32(args, 5), smooth = Arg_GetInt32(args, 6);
    int32_t xOrigin = Arg_GetInt32(args, 7), yOrigin = Arg_GetInt32(args, 8);
    if (w <= 0 || h <= 0) {
        SpriteRef(result, -1);
        return;
    }
    int32_t index = Sprite_AddEmpty(nullptr);
    std::unique_ptr<TBitmap> image(GR_Surface_Screenshot_Part(surface, x, y, w, h));
    if (image)
        Sprite_GetByIndex(index)->SetFromBitmap(image.get(), SPRITE_COLLISION_PRECISE, removeBack > 0, smooth > 0, false,
                                                xOrigin, yOrigin, removeBack <= 0);
    SpriteRef(result, index);
}

KW_BUILTIN(F_sprite_add_from_surface) {
    (void)self, (void)other, (void)result;
    KW_ARGS(8);
    int32_t index = SpriteIndexArg(args, 0);
    int32_t surface = SurfaceArg(args, 1);
    CSprite* s = Sprite_GetByIndex(index);
    if (!s) return;
    if (s->type != SPRITE_BITMAP) {
        RaiseRuntimeError("sprite_add_from_surface: not supported with vector sprites");
        return;
    }
    if (s->bitmapCount == 0) {
        RaiseRuntimeError("sprite_add_from_surface() requires the destination sprite to have been duplicated");
        return;
    }
    int32_t removeBack = Arg_GetInt32(args, 6);
    std::unique_ptr<TBitmap> image(GR_Surface_Screenshot_Part(surface, Arg_GetInt32(args, 2), Arg_GetInt32(args, 3),
                                                              Arg_GetInt32(args, 4), Arg_GetInt32(args, 5)));
    if (image) s->AddFrameFromBitmap(image.get(), removeBack > 0, Arg_GetInt32(args, 7) > 0, removeBack <= 0);
}

KW_BUILTIN(F_sprite_delete) {
    (void)self, (void)other, (void)result;
    KW_ARGS(1);
    int32_t index = SpriteIndexArg(args, 0);
    if (Sprite_Exists(index) && index >= g_GameDataSpriteCount && Sprite_Delete(index)) ReturnReal(result, 1);
    else ReturnReal(result, -1);
}

KW_BUILTIN(F_sprite_duplicate) {
    (void)self, (void)other, (void)result;
    KW_ARGS(1);
    int32_t index = SpriteIndexArg(args, 0);
    const CSprite* s = Sprite_GetByIndex(index);
    if (s && IsVector(s)) {
        RaiseRuntimeError("sprite_duplicate: not supported for vector sprites");
        return;
    }
    if (s && s->type == SPRITE_SKELETON) {
        RaiseRuntimeError("sprite_duplicate: not supported for skeleton based sprites");
        return;
    }
    SpriteRef(result, Sprite_Duplicate(index));
}

// The checks sprite_assign and sprite_merge share, in their order; false after a raised error.
bool CopyAllowed(const char* builtin, const char* verb, const CSprite* destination, const CSprite* source) {
    if (!destination || !source) {
        RaiseRuntimeError("Cannot %s to or from non-existing sprite", verb);
        return false;
    }
    const char* problem = nullptr;
    if (IsVector(destination)) problem = "not supported for vector sprites - destination sprite is a vector sprite";
    else if (IsVector(source)) problem = "not supported for vector sprites - source sprite is a vector sprite";
    else if (destination->type == SPRITE_SKELETON)
        problem = "not supported for skeleton based sprites - destination sprite is a skeleton sprite";
    else if (source->type == SPRITE_SKELETON)
        problem = "not supported for skeleton based sprites - source sprite is a skeleton sprite";
    if (problem) RaiseRuntimeError("%s: %s", builtin, problem);
    return !problem;
}

KW_BUILTIN(F_sprite_assign) {
    (void)self, (void)other, (void)result;
    KW_ARGS(2);
    int32_t destination = SpriteIndexArg(args, 0), source = SpriteIndexArg(args, 1);
    if (!CopyAllowed("sprite_assign", "assign", Sprite_GetByIndex(destination), Sprite_GetByIndex(source))) return;
    if (!Sprite_Assign(destination, source)) RaiseRuntimeError("Error assigning a sprite.");
}

KW_BUILTIN(F_sprite_merge) {
    (void)self, (void)other, (void)result;
    KW_ARGS(2);
    CSprite* destination = Sprite_GetByIndex(SpriteIndexArg(args, 0));
    const CSprite* source = Sprite_GetByIndex(SpriteIndexArg(args, 1));
    if (CopyAllowed("sprite_merge", "merge", destination, source)) destination->Merge(source);
}

KW_BUILTIN(F_sprite_set_alpha_from_sprite) {
    (void)self, (void)other, (void)result;
    KW_ARGS(2);
    CSprite* destination = Sprite_GetByIndex(SpriteIndexArg(args, 0));
    const CSprite* source = Sprite_GetByIndex(SpriteIndexArg(args, 1));
    if (!destination || !source) return;
    if (destination->type != SPRITE_BITMAP) {
        RaiseRuntimeError("sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to change is a vector sprite");
        return;
    }
    if (source->type != SPRITE_BITMAP) {
        RaiseRuntimeError("sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to derive transparency "
                          "from is a vector sprite");
        return;
    }
    destination->SetAlphaFromSprite(source);
}

KW_BUILTIN(F_sprite_save) {
    (void)self, (void)other, (void)result;
    KW_ARGS(3);
    const CSprite* s = Sprite_GetByIndex(SpriteIndexArg(args, 0));
    int32_t frame = Arg_GetInt32(args, 1);
    const char* file = Arg_GetString(args, 2);
    if (!s) return;
    if (s->type != SPRITE_BITMAP) {
        RaiseRuntimeError("sprite_save: not supported for vector sprites");
        return;
    }
    const CBitmap32* b = s->bitmaps && frame >= 0 && frame < s->bitmapCount ? s->bitmaps[frame] : nullptr;
    if (!b || !b->IsValid()) {
        g_DebugConsole.Output("sprite_save() failed - no bitmap data available\n");
        return;
    }
    // Bitmaps hold the device's bytes (red, green, blue, alpha), which is what the PNG takes.
    write_png_file(file, reinterpret_cast<const uint8_t*>(b->GetBits()), b->GetWidth(), b->GetHeight());
}

KW_BUILTIN(F_sprite_save_strip) {
    (void)self, (void)other, (void)result;
    KW_ARGS(2);
    const CSprite* s = Sprite_GetByIndex(SpriteIndexArg(args, 0));
    const char* file = Arg_GetString(args, 1);
    if (!s || !file || !*file) return;
    if (s->type != SPRITE_BITMAP) {
        RaiseRuntimeError("sprite_save_strip: not supported for vector sprites");
        return;
    }
    if (s->frameCount <= 0) return;
    int32_t w = s->width, h = s->height, n = s->frameCount;
    std::vector<uint32_t> strip(size_t(w) * size_t(n) * size_t(h), 0xFF000000u);
    for (int32_t i = 0; i < n; ++i) {
        const CBitmap32* b = s->bitmaps && i < s->bitmapCount ? s->bitmaps[i] : nullptr;
        if (!b || !b->IsValid()) {
            g_DebugConsole.Output("sprite_save_strip() failed - Missing bitmap data\n");
            return;
        }
        int32_t rows = std::min(h, b->GetHeight()), cols = std::min(w, b->GetWidth());
        for (int32_t y = 0; y < rows; ++y)
            std::copy_n(b->GetBits() + size_t(y) * size_t(b->GetWidth()), cols,
                        strip.begin() + std::ptrdiff_t(size_t(y) * size_t(w) * size_t(n) + size_t(i) * size_t(w)));
    }
    write_png_file(file, reinterpret_cast<const uint8_t*>(strip.data()), w * n, h);
}

// ---- Prefetch and flush ----

enum class Outcome { Done, Missing, Stop };

// One sprite of sprite_prefetch(_multi) or sprite_flush(_multi); `name` is the built-in's.
Outcome FetchOrFlush(const char* name, int32_t index, bool prefetch) {
    const CSprite* s = Sprite_GetByIndex(index);
    if (!s) {
        g_DebugConsole.Output("%s: Sprite id %d not found\n", name, index);
        return Outcome::Missing;
    }
    if (IsVector(s)) {
        g_DebugConsole.Output("%s: not supported for vector sprites (sprite id %d)\n", name, index);
        return Outcome::Stop;
    }
    if (s->type == SPRITE_SKELETON) {
        if (!s->skeleton) {
            g_DebugConsole.Output("%s: spine sprite does not have skeleton (sprite id %d)\n", name, index);
            return Outcome::Stop;
        }
        for (int32_t p = 0; p < s->skeleton->GetAtlasPageCount(); ++p) {
            int32_t id = s->skeleton->GetAtlasPageTexture(p);
            if (id < 0) {
                g_DebugConsole.Output("%s: spine sprite atlas texture not valid (sprite id %d)\n", name, index);
                continue;
            }
            if (prefetch) {
                GR_Texture* slot = GR_Texture_Get(id, false, true, true, false);
                if (slot && slot->texture) {
                    D3DTexture_Prefetch(slot->texture);
                    TextureGroup_Prefetch(slot->group);
                }
            } else if (D3DTexture* texture = GR_Texture_GetHandle(id)) {
                if (!(texture->flags & kTexPersistent)) D3DTexture_ReleaseGPU(texture);
            }
        }
        return Outcome::Stop;
    }
    int32_t group = -1; // the texture group of the last frame fetched
    for (int32_t f = 0; f < s->frameCount; ++f) {
        intptr_t value = s->GetFrameTexture(f);
        int32_t id = s->frames ? (s->frames[f] ? s->frames[f]->texture : -1) : int32_t(value);
        if (id < 0) continue;
        if (prefetch) {
            GR_Texture* slot = GR_Texture_Get(id, false, true, true, false);
            if (slot && slot->texture) {
                D3DTexture_Prefetch(slot->texture);
                group = slot->group;
            }
        } else if (D3DTexture* texture = GR_Texture_GetHandle(id)) {
            if (!(texture->flags & kTexPersistent)) D3DTexture_ReleaseGPU(texture);
        }
    }
    if (prefetch) TextureGroup_Prefetch(group);
    return Outcome::Done;
}

void PrefetchOrFlush(RValue& result, RValue* args, bool prefetch) {
    const char* name = prefetch ? "sprite_prefetch" : "sprite_flush";
    int32_t index = SpriteIndexArg(args, 0);
    if (!prefetch) GR_Batch_Flush();
    switch (FetchOrFlush(name, index, prefetch)) {
    case Outcome::Missing: ReturnReal(result, 0); break;
    case Outcome::Stop: ReturnReal(result, -1); break;
    case Outcome::Done: ReturnReal(result, 0); break;
    }
}

void PrefetchOrFlushMulti(RValue& result, RValue* args, bool prefetch) {
    const char* name = prefetch ? "sprite_prefetch_multi" : "sprite_flush_multi";
    ReturnReal(result, -1);
    if (RValue_Kind(&args[0]) != VALUE_ARRAY) {
        g_DebugConsole.Output("%s: parameter should be array of sprite indices\n", name);
        return;
    }
    RValueArray* array = args[0].arr;
    if (!array || !array->items) {
        g_DebugConsole.Output("%s: array parameter invalid\n", name);
        return;
    }
    if (!prefetch) GR_Batch_Flush();
    for (int32_t i = 0; i < array->length; ++i) {
        int32_t index = Arg_GetRefIndex(array->items, i, kSpriteTag, g_SpriteCount,
                                        reinterpret_cast<void* const*>(g_SpriteTable), false, false);
        if (FetchOrFlush(name, index, prefetch) == Outcome::Stop) return;
    }
    ReturnReal(result, 0);
}

KW_BUILTIN(F_sprite_prefetch) {
    (void)self, (void)other, (void)result;
    KW_ARGS(1);
    PrefetchOrFlush(result, args, true);
}
KW_BUILTIN(F_sprite_flush) {
    (void)self, (void)other, (void)result;
    KW_ARGS(1);
    PrefetchOrFlush(result, args, false);
}
KW_BUILTIN(F_sprite_prefetch_multi) {
    (void)self, (void)other, (void)result;
    KW_ARGS(1);
    PrefetchOrFlushMulti(result, args, true);
}
KW_BUILTIN(F_sprite_flush_multi) {
    (void)self, (void)other, (void)result;
    KW_ARGS(1);
    PrefetchOrFlushMulti(result, args, false);
}

const resourcefn::Row kSpriteRows[] = {
    {"sprite_exists", F_sprite_exists, 1},
    {"sprite_get_name", F_sprite_get_name, 1},
    {"sprite_get_number", F_sprite_get_number, 1},
    {"sprite_get_width", F_sprite_get_width, 1},
    {"sprite_get_height", SpriteQuery<Height>, 1},
    {"sprite_get_xoffset", SpriteQuery<XOffset>, 1},
    {"sprite_get_yoffset", SpriteQuery<YOffset>, 1},
    {"sprite_get_bbox_mode", SpriteQuery<BBoxMode>, 1},
    {"sprite_get_bbox_left", SpriteQuery<BBoxLeft>, 1},
    {"sprite_get_bbox_right", SpriteQuery<BBoxRight>, 1},
    {"sprite_get_bbox_top", SpriteQuery<BBoxTop>, 1},
    {"sprite_get_bbox_bottom", SpriteQuery<BBoxBottom>, 1},
    {"sprite_collision_mask", F_sprite_collision_mask, 9},
    {"sprite_set_cache_size", F_sprite_set_cache_size, 2},
    {"sprite_set_cache_size_ext", F_sprite_set_cache_size, 3},
};

const resourcefn::Row kSpriteEditRows[] = {
    {"sprite_get_tpe", F_sprite_get_tpe, 2},
    {"sprite_set_offset", F_sprite_set_offset, 3},
    {"sprite_set_bbox_mode", F_sprite_set_bbox_mode, 2},
    {"sprite_set_bbox", F_sprite_set_bbox, 5},
    {"sprite_set_alpha_from_sprite", F_sprite_set_alpha_from_sprite, 2},
    {"sprite_add", F_sprite_add, 6},
    {"sprite_add_ext", F_sprite_add_ext, 5},
    {"sprite_create_from_surface", F_sprite_create_from_surface, 9},
    {"sprite_add_from_surface", F_sprite_add_from_surface, 8},
    {"sprite_replace", F_sprite_replace, 7},
    {"sprite_save_strip", F_sprite_save_strip, 2},
    {"sprite_delete", F_sprite_delete, 1},
    {"sprite_duplicate", F_sprite_duplicate, 1},
    {"sprite_assign", F_sprite_assign, 2},
    {"sprite_merge", F_sprite_merge, 2},
    {"sprite_save", F_sprite_save, 3},
    {"sprite_prefetch", F_sprite_prefetch, 1},
    {"sprite_prefetch_multi", F_sprite_prefetch_multi, 1},
    {"sprite_flush", F_sprite_flush, 1},
    {"sprite_flush_multi", F_sprite_flush_multi, 1},
    {"sprite_set_speed", F_sprite_set_speed, 3},
    {"sprite_get_speed_type", F_sprite_get_speed_type, 1},
    {"sprite_get_speed", F_sprite_get_speed, 1},
    {"sprite_get_nineslice", F_sprite_get_nineslice, 1},
    {"sprite_set_nineslice", F_sprite_set_nineslice, 2},
    {"sprite_nineslice_create", F_sprite_nineslice_create, 0},
};

} // namespace

namespace resourcefn {
RowList SpriteRows() { return graphicsfn::Rows(kSpriteRows); }
RowList SpriteEditRows() { return graphicsfn::Rows(kSpriteEditRows); }
} // namespace resourcefn
