// The skeleton animation built-ins: the instance built-ins work on the calling instance's
// skeleton state and answer their defaults without one; the sprite built-ins and the skeleton
// drawers work on a skeleton sprite's data.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "Files/Animation/SkeletonInstance_Class.h"
#include "Files/Animation/SkeletonSprite_Class.h"
#include "Files/Base/Instance_Class.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Lookup.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_String.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Function/Function_Graphics_Arrays.h"
#include "Files/Function/Function_Graphics_Internal.h"
#include "Files/Function/Function_Math_Internal.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Platform/MemoryManager.h"

namespace {

using graphicsfn::Row;

constexpr int32_t kSpriteTag = 0x1000001;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// The calling instance's skeleton state: raises unless self is an instance; null without state.
CSkeletonInstance* StateOf(CInstance* self) {
    RequireInstanceSelf(self);
    return self && self->m_objectKind == OBJECT_KIND_INSTANCE ? self->GetSkeletonInstance() : nullptr;
}

// The sprite argument checked against the sprite table (a bad one raises there).
CSprite* SpriteArgument(const RValue* args, int32_t i) {
    int32_t index = Arg_GetRefIndex(args, i, kSpriteTag, g_SpriteCount, reinterpret_cast<void* const*>(g_SpriteTable),
                                    false, false);
    return Sprite_GetByIndex(index);
}
CSkeletonSprite* SkeletonData(const CSprite* sprite) {
    return sprite && sprite->type == SPRITE_SKELETON ? sprite->skeleton : nullptr;
}

// A list argument: false after "Data structure with index does not exist.".
bool ListExists(const RValue* args, int32_t i) { return GetDsList(Arg_GetInt32(args, i)) != nullptr; }

void AnswerText(RValue& result, const char* text) {
    RValue_Release(&result);
    RValue_InitString(&result, text ? text : "");
}

#define SKELETON_BUILTIN(name, count) \
    void F_##name([[maybe_unused]] RValue& result, [[maybe_unused]] CInstance* self, CInstance*,             \
                  [[maybe_unused]] int argc, [[maybe_unused]] RValue* args)

// ---- Animations ---------------------------------------------------------------------------------

// A change that takes effect at once restarts the instance's animation at its first frame.
void RestartWithoutMix(CInstance* self, CSkeletonInstance* state) {
    self->image_index = 0;
    self->imageIndexCarry = 0;
    state->SetFrame(0, 0);
}

SKELETON_BUILTIN(skeleton_animation_set, 1) {
    KW_ARGS(2);
    RValue_AssignReal(&result, 0);
    CSkeletonInstance* state = StateOf(self);
    if (!state) return;
    bool loop = argc > 1 && RValue_Kind(&args[1]) != VALUE_UNDEFINED ? Arg_GetBool(args, 1) : true;
    if (!state->SetAnimation(Arg_GetString(args, 0), loop, self)) RestartWithoutMix(self, state);
    RValue_AssignReal(&result, 1);
}

SKELETON_BUILTIN(skeleton_animation_set_ext, 2) {
    KW_ARGS(3);
    RValue_AssignReal(&result, -1);
    CSkeletonInstance* state = StateOf(self);
    if (!state) return;
    int32_t track = Arg_GetInt32(args, 1);
    bool loop = argc > 2 && RValue_Kind(&args[2]) != VALUE_UNDEFINED ? Arg_GetBool(args, 2) : true;
    if (!state->SetAnimationExt(Arg_GetString(args, 0), track, loop, self) && track == 0) RestartWithoutMix(self, state);
    RValue_AssignReal(&result, 1);
}

SKELETON_BUILTIN(skeleton_animation_get, 0) {
    AnswerText(result, "");
    if (CSkeletonInstance* state = StateOf(self)) AnswerText(result, state->GetAnimation(0));
}

SKELETON_BUILTIN(skeleton_animation_get_ext, 1) {
    KW_ARGS(1);
    AnswerText(result, "");
    if (CSkeletonInstance* state = StateOf(self)) AnswerText(result, state->GetAnimation(Arg_GetInt32(args, 0)));
}

SKELETON_BUILTIN(skeleton_animation_mix, 3) {
    KW_ARGS(3);
    RValue_AssignReal(&result, -1);
    CSkeletonInstance* state = StateOf(self);
    if (!state) return;
    state->SetMix(Arg_GetString(args, 0), Arg_GetString(args, 1), Arg_GetFloat(args, 2));
    RValue_AssignReal(&result, 1);
}

SKELETON_BUILTIN(skeleton_animation_clear, 1) {
    KW_ARGS(3);
    RValue_AssignReal(&result, 0);
    CSkeletonInstance* state = StateOf(self);
    if (!state) return;
    bool reset = argc > 1 && RValue_Kind(&args[1]) != VALUE_UNDEFINED ? Arg_GetBool(args, 1) : false;
    float duration = argc > 2 && RValue_Kind(&args[2]) != VALUE_UNDEFINED ? Arg_GetFloat(args, 2) : 0.0f;
    state->ClearTrack(Arg_GetInt32(args, 0), reset, duration);
}

SKELETON_BUILTIN(skeleton_animation_get_frame, 1) {
    KW_ARGS(1);
    RValue_AssignReal(&result, -1);
    CSkeletonInstance* state = StateOf(self);
    if (!state) return;
    state->UpdateForInstance(self);
    RValue_AssignReal(&result, state->GetPosition(Arg_GetInt32(args, 0)));
}

SKELETON_BUILTIN(skeleton_animation_set_frame, 2) {
    KW_ARGS(2);
    RValue_AssignReal(&result, 0);
    if (CSkeletonInstance* state = StateOf(self)) state->SetFrame(Arg_GetInt32(args, 0), Arg_GetFloat(args, 1));
}

SKELETON_BUILTIN(skeleton_animation_get_position, 1) {
    KW_ARGS(1);
    RValue_AssignReal(&result, -1);
    CSkeletonInstance* state = StateOf(self);
    if (!state) return;
    int32_t track = Arg_GetInt32(args, 0);
    state->UpdateForInstance(self);
    double frames = std::trunc(state->GetFrameCount(nullptr, track));
    double frame = std::trunc(state->GetPosition(track));
    if (frames != 0) RValue_AssignReal(&result, std::clamp(frame / frames, 0.0, 1.0));
}

SKELETON_BUILTIN(skeleton_animation_set_position, 2) {
    KW_ARGS(2);
    RValue_AssignReal(&result, 0);
    CSkeletonInstance* state = StateOf(self);
    if (!state) return;
    int32_t track = Arg_GetInt32(args, 0);
    double position = Arg_GetReal(args, 1);
    double fraction = position - std::trunc(position);
    if (fraction < 0) fraction += 1;
    double frames = std::trunc(state->GetFrameCount(nullptr, track));
    if (frames == 0) return;
    state->SetFrame(track, float(std::clamp(std::trunc(frames * fraction), 0.0, frames - 1)));
}

SKELETON_BUILTIN(skeleton_animation_is_finished, 1) {
    KW_ARGS(1);
    RValue_AssignBool(&result, false);
    CSkeletonInstance* state = StateOf(self);
    if (!state) return;
    state->UpdateForInstance(self);
    RValue_AssignBool(&result, state->IsFinished(Arg_GetInt32(args, 0)));
}

SKELETON_BUILTIN(skeleton_animation_is_looping, 1) {
    KW_ARGS(1);
    RValue_AssignBool(&result, false);
    if (CSkeletonInstance* state = StateOf(self)) RValue_AssignBool(&result, state->IsLooping(Arg_GetInt32(args, 0)));
}

SKELETON_BUILTIN(skeleton_animation_get_duration, 1) {
    KW_ARGS(1);
    RValue_AssignReal(&result, 0);
    if (CSkeletonInstance* state = StateOf(self))
        RValue_AssignReal(&result, state->GetAnimationDuration(Arg_GetString(args, 0)));
}

SKELETON_BUILTIN(skeleton_animation_get_frames, 1) {
    KW_ARGS(1);
    RValue_AssignReal(&result, 0);
    if (CSkeletonInstance* state = StateOf(self))
        RValue_AssignReal(&result, state->GetAnimationFrames(Arg_GetString(args, 0)));
}

SKELETON_BUILTIN(skeleton_animation_get_event_frames, 2) {
    KW_ARGS(2);
    std::vector<double> frames;
    if (CSkeletonInstance* state = StateOf(self))
        for (float f : state->GetEventFrames(Arg_GetString(args, 0), Arg_GetString(args, 1))) frames.push_back(f);
    if (frames.empty()) frames.push_back(-1);
    Array_CreateFromRealList(&result, frames.data(), int32_t(frames.size()));
}

// ---- Skins --------------------------------------------------------------------------------------

bool IsSkinStruct(const RValue* v) {
    return RValue_Kind(v) == VALUE_OBJECT && v->obj && v->obj->m_objectKind == OBJECT_KIND_SKELETON_SKIN;
}

SKELETON_BUILTIN(skeleton_skin_set, 2) {
    KW_ARGS(1);
    RValue_AssignReal(&result, -1);
    CSkeletonInstance* state = StateOf(self);
    if (!state) return;
    if (IsSkinStruct(&args[0])) {
        state->SetSkinStruct(args[0].obj);
        return;
    }
    state->SetSkinByName(Arg_GetString(args, 0));
    RValue_AssignReal(&result, 1);
}

SKELETON_BUILTIN(skeleton_skin_get, 2) {
    AnswerText(result, "");
    if (CSkeletonInstance* state = StateOf(self)) AnswerText(result, state->GetSkin());
}

SKELETON_BUILTIN(skeleton_skin_create, 2) {
    KW_ARGS(2);
    RValue_AssignUndefined(&result);
    CSkeletonInstance* state = StateOf(self);
    const RValue* names = &args[1];
    if (RValue_Kind(names) != VALUE_ARRAY || !names->arr) {
        RaiseRuntimeError("skeleton_skin_create argument 2 incorrect type (%s) expecting an Array", RValue_KindName(names));
        return;
    }
    const char* name = Arg_GetString(args, 0);
    std::vector<const char*> skins;
    for (int32_t k = 0; k < names->arr->length; ++k) {
        const RValue* element = &names->arr->items[k];
        if (RValue_Kind(element) != VALUE_STRING) {
            RaiseRuntimeError("skeleton_skin_create argument 2 [array element %d] incorrect type (%s) expecting a String",
                              k, RValue_KindName(element));
            continue;
        }
        skins.push_back(RValue_StringOrEmpty(element));
    }
    if (!state) return;
    if (VXObjectBase* skin = state->CreateSkin(name, skins.data(), int32_t(skins.size())))
        RValue_AssignObject(&result, skin);
}

// ---- Attachments --------------------------------------------------------------------------------

SKELETON_BUILTIN(skeleton_attachment_set, 2) {
    KW_ARGS(2);
    RValue_AssignReal(&result, -1);
    CSkeletonInstance* state = StateOf(self);
    if (!state) return;
    const char* slot = Arg_GetString(args, 0);
    const RValue* attachment = &args[1];
    uint32_t kind = RValue_Kind(attachment);
    const char* name = nullptr;
    if (kind == VALUE_STRING) {
        name = RValue_StringOrEmpty(attachment);
    } else if ((kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64) && RValue_ToReal(attachment) == -1) {
        name = nullptr;  // clears the slot
    } else if (CSprite* sprite = SpriteArgument(args, 1)) {
        // A sprite shows as an attachment of its own name, made from its first frame once.
        name = sprite->name;
        if (!state->FindAttachment(slot, name, false))
            state->CreateSpriteAttachment(name, sprite, 0, float(sprite->xOrigin), float(sprite->yOrigin), 1, 1, 0,
                                          kWhite, 1, false);
    } else {
        return;
    }
    state->SetAttachment(slot, name);
    RValue_AssignReal(&result, 1);
}

SKELETON_BUILTIN(skeleton_attachment_get, 2) {
    KW_ARGS(1);
    AnswerText(result, "");
    if (CSkeletonInstance* state = StateOf(self)) AnswerText(result, state->GetAttachment(Arg_GetString(args, 0)));
}

SKELETON_BUILTIN(skeleton_attachment_exists, 1) {
    KW_ARGS(1);
    RValue_AssignUndefined(&result);
    if (CSkeletonInstance* state = StateOf(self))
        RValue_AssignBool(&result, state->FindAttachment(nullptr, Arg_GetString(args, 0), true) != nullptr);
}

// The create and replace forms, with or without colour.
template <bool Colour, bool Replace>
SKELETON_BUILTIN(AttachmentFromSprite, 8) {
    KW_ARGS(Colour ? 10 : 8);
    RValue_AssignReal(&result, -1);
    CSkeletonInstance* state = StateOf(self);
    if (!state) return;
    CSprite* sprite = SpriteArgument(args, 1);
    int32_t frame = Arg_GetInt32(args, 2);
    if (!sprite || frame < 0) return;
    if (sprite->type != SPRITE_BITMAP) {
        g_OutputConsole.Output("ERROR: Sprite '%s' is not valid for use as an attachment (must be a bitmap)\n",
                               sprite->name ? sprite->name : "");
        return;
    }
    uint32_t colour = Colour ? uint32_t(Arg_GetInt32(args, 8)) : kWhite;
    float alpha = Colour ? Arg_GetFloat(args, 9) : 1.0f;
    state->CreateSpriteAttachment(Arg_GetString(args, 0), sprite, frame, Arg_GetFloat(args, 3), Arg_GetFloat(args, 4),
                                  Arg_GetFloat(args, 5), Arg_GetFloat(args, 6), Arg_GetFloat(args, 7), colour, alpha,
                                  Replace);
    RValue_AssignReal(&result, 1);
}

SKELETON_BUILTIN(skeleton_attachment_destroy, 1) {
    KW_ARGS(1);
    RValue_AssignUndefined(&result);
    CSkeletonInstance* state = StateOf(self);
    if (!state) return;
    const char* name = Arg_GetString(args, 0);
    if (!state->DestroyAttachment(name))
        g_DebugConsole.Output("skeleton_attachment_destroy: Attempted to destroy non-existant attachment '%s'\n", name);
}

SKELETON_BUILTIN(skeleton_collision_draw_set, 1) {
    KW_ARGS(1);
    RValue_AssignReal(&result, -1);
    CSkeletonInstance* state = StateOf(self);
    if (!state) return;
    state->SetDrawCollision(Arg_GetBool(args, 0));
    RValue_AssignReal(&result, 1);
}

// ---- Bones and slots ----------------------------------------------------------------------------

enum class Bone { DataGet, DataSet, StateGet, StateSet };

template <Bone Which>
SKELETON_BUILTIN(BoneMap, 2) {
    KW_ARGS(2);
    RValue_AssignReal(&result, -1);
    CSkeletonInstance* state = StateOf(self);
    if (!state) return;
    const char* bone = Arg_GetString(args, 0);
    int32_t map = Arg_GetInt32(args, 1);
    bool done = false;
    switch (Which) {
        case Bone::DataGet: done = state->GetBoneData(bone, map); break;
        case Bone::DataSet: done = state->SetBoneData(bone, map); break;
        case Bone::StateGet: done = state->GetBoneState(self, bone, map); break;
        case Bone::StateSet: done = state->SetBoneState(self, bone, map); break;
    }
    RValue_AssignReal(&result, done ? 1 : 0);
}

SKELETON_BUILTIN(skeleton_slot_colour_get, 1) {
    KW_ARGS(1);
    RValue_AssignReal(&result, -1);
    if (CSkeletonInstance* state = StateOf(self))
        RValue_AssignReal(&result, double(state->GetSlotColour(Arg_GetString(args, 0))));
}

SKELETON_BUILTIN(skeleton_slot_colour_set, 3) {
    KW_ARGS(3);
    RValue_AssignReal(&result, -1);
    CSkeletonInstance* state = StateOf(self);
    if (!state) return;
    const char* slot = Arg_GetString(args, 0);
    state->SetSlotColour(slot, Arg_GetInt32(args, 1));
    state->SetSlotAlpha(slot, Arg_GetFloat(args, 2));
    RValue_AssignReal(&result, 1);
}

SKELETON_BUILTIN(skeleton_slot_alpha_get, 1) {
    KW_ARGS(1);
    RValue_AssignReal(&result, -1);
    if (CSkeletonInstance* state = StateOf(self)) RValue_AssignReal(&result, state->GetSlotAlpha(Arg_GetString(args, 0)));
}

SKELETON_BUILTIN(skeleton_slot_data_instance, 1) {
    KW_ARGS(1);
    RValue_AssignReal(&result, -1);
    CSkeletonInstance* state = StateOf(self);
    if (!state || !ListExists(args, 0)) return;
    state->GetSlotData(Arg_GetInt32(args, 0));
    RValue_AssignReal(&result, 1);
}

// ---- Bounds -------------------------------------------------------------------------------------

SKELETON_BUILTIN(skeleton_get_num_bounds, 0) {
    RValue_AssignReal(&result, 0);
    if (CSkeletonInstance* state = StateOf(self)) RValue_AssignReal(&result, state->GetNumBounds());
}

SKELETON_BUILTIN(skeleton_get_bounds, 1) {
    KW_ARGS(1);
    CSkeletonInstance* state = StateOf(self);
    const char* name = nullptr;
    int32_t count = 0;
    std::vector<float> points;
    if (!state || !state->GetBounds(Arg_GetInt32(args, 0), &name, &count, &points)) {
        Array_CreateFromPairs(&result, 2, 0.0, static_cast<const char*>(nullptr), 0.0, "");
        return;
    }
    // n, the polygon's name, then each point offset by the instance's position.
    std::vector<double> values{double(count), 0.0};
    for (int32_t k = 0; k < count && size_t(2 * k + 1) < points.size(); ++k) {
        values.push_back(double(points[size_t(2 * k)]) + self->x);
        values.push_back(double(points[size_t(2 * k + 1)]) + self->y);
    }
    Array_CreateFromRealList(&result, values.data(), int32_t(values.size()));
    if (RValue_Kind(&result) == VALUE_ARRAY && result.arr && result.arr->length > 1)
        RValue_SetString(&result.arr->items[1], name ? name : "");
}

SKELETON_BUILTIN(skeleton_get_minmax, 0) {
    CSkeletonInstance* state = StateOf(self);
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    if (state && state->GetMinMax(&minX, &minY, &maxX, &maxY)) {
        Array_CreateFromReals(&result, 4, double(minX) + self->x, double(minY) + self->y, double(maxX) + self->x,
                              double(maxY) + self->y);
        return;
    }
    Array_CreateFromReals(&result, 4, 0.0, 0.0, 0.0, 0.0);
}

SKELETON_BUILTIN(skeleton_find_slot, 3) {
    KW_ARGS(3);
    // The slot names reach the script through the list; the result stays undefined.
    RValue_AssignUndefined(&result);
    RequireInstanceSelf(self);
    if (!self || self->m_objectKind != OBJECT_KIND_INSTANCE || !ListExists(args, 2)) return;
    CSprite* sprite = Sprite_GetByIndex(self->sprite_index);
    CSkeletonSprite* data = SkeletonData(sprite);
    CSkeletonInstance* state = data ? self->GetSkeletonInstance() : nullptr;
    if (!state) return;
    // The image index wrapped into track 0's frames, as the pose the instance shows.
    float frame = self->image_index;
    float count = state->GetFrameCount(sprite, 0);
    if (count > 0 && (frame < 0 || frame >= count)) {
        frame = std::fmod(frame, count);
        if (frame < 0) frame = std::fmod(frame + count, count);
    }
    data->FindSlotsAtPoint(self, nullptr, nullptr, frame, self->image_xscale, self->image_yscale, self->image_angle,
                           Arg_GetFloat(args, 0) - self->x, Arg_GetFloat(args, 1) - self->y, Arg_GetInt32(args, 2));
}

// ---- Sprite built-ins ---------------------------------------------------------------------------

template <void (CSkeletonSprite::*List)(int32_t)>
void ListFromSprite(RValue& result, RValue* args, int argc, const char* notSkeleton, double done) {
    KW_ARGS(2);
    RValue_AssignReal(&result, -1);
    CSkeletonSprite* data = SkeletonData(SpriteArgument(args, 0));
    if (!data) {
        RaiseRuntimeError("%s", notSkeleton);
        return;
    }
    if (!ListExists(args, 1)) return;
    (data->*List)(Arg_GetInt32(args, 1));
    RValue_AssignReal(&result, done);
}

SKELETON_BUILTIN(skeleton_animation_list, 2) {
    ListFromSprite<&CSkeletonSprite::ListAnimations>(result, args, argc, "skeleton_animation_list: Sprite is not a Skeleton", -1);
}
SKELETON_BUILTIN(skeleton_skin_list, 2) {
    ListFromSprite<&CSkeletonSprite::ListSkins>(result, args, argc, "skeleton_skin_list: Sprite is not a Skeleton", -1);
}
SKELETON_BUILTIN(skeleton_bone_list, 2) {
    ListFromSprite<&CSkeletonSprite::ListBones>(result, args, argc, "skeleton_bone_list: Sprite is not a Skeleton", -1);
}
SKELETON_BUILTIN(skeleton_slot_list, 2) {
    ListFromSprite<&CSkeletonSprite::ListSlots>(result, args, argc, "skeleton_slot_list: Sprite is not a Skeleton", -1);
}
SKELETON_BUILTIN(skeleton_slot_data, 2) {
    ListFromSprite<&CSkeletonSprite::GetSlotData>(result, args, argc, "skeleton_slot_map: Sprite is not a Skeleton", 1);
}

// ---- Drawing ------------------------------------------------------------------------------------

SKELETON_BUILTIN(draw_skeleton, 11) {
    KW_ARGS(11);
    RValue_AssignReal(&result, -1);
    int32_t index = Arg_GetRefIndex(args, 0, kSpriteTag, g_SpriteCount, reinterpret_cast<void* const*>(g_SpriteTable),
                                    false, false);
    CSprite* sprite = Sprite_GetByIndex(index);
    CSkeletonSprite* data = SkeletonData(sprite);
    if (!data) return;
    // The calling instance's own state is used only when it shows this very sprite.
    CInstance* instance =
        self && self->m_objectKind == OBJECT_KIND_INSTANCE && self->sprite_index == index ? self : nullptr;
    data->Draw(Arg_GetString(args, 1), Arg_GetString(args, 2), Arg_GetFloat(args, 3), Arg_GetFloat(args, 4),
               Arg_GetFloat(args, 5), Arg_GetFloat(args, 6), Arg_GetFloat(args, 7), Arg_GetFloat(args, 8),
               uint32_t(Arg_GetInt32(args, 9)), Arg_GetFloat(args, 10), instance, sprite);
}

SKELETON_BUILTIN(draw_skeleton_time, 11) {
    KW_ARGS(11);
    RValue_AssignReal(&result, -1);
    CSkeletonSprite* data = SkeletonData(SpriteArgument(args, 0));
    if (!data) return;
    data->DrawTime(Arg_GetString(args, 1), Arg_GetString(args, 2), Arg_GetFloat(args, 3), Arg_GetFloat(args, 4),
                   Arg_GetFloat(args, 5), Arg_GetFloat(args, 6), Arg_GetFloat(args, 7), Arg_GetFloat(args, 8),
                   uint32_t(Arg_GetInt32(args, 9)), Arg_GetFloat(args, 10));
}

SKELETON_BUILTIN(draw_skeleton_collision, 9) {
    KW_ARGS(9);
    RValue_AssignReal(&result, -1);
    CSkeletonSprite* data = SkeletonData(SpriteArgument(args, 0));
    if (!data) return;
    data->DrawCollision(Arg_GetString(args, 1), Arg_GetFloat(args, 2), Arg_GetFloat(args, 3), Arg_GetFloat(args, 4),
                        Arg_GetFloat(args, 5), Arg_GetFloat(args, 6), Arg_GetFloat(args, 7),
                        uint32_t(Arg_GetInt32(args, 8)));
}

SKELETON_BUILTIN(draw_skeleton_instance, 4) {
    KW_ARGS(11);
    RValue_AssignReal(&result, -1);
    int32_t id = Arg_GetInt32(args, 0);
    CInstance* instance = id >= 0 ? Instance_FindById(id) : nullptr;
    if (!instance) {
        g_DebugConsole.Output("skeleton_draw_instance: could not find specified instance %d\n", id);
        return;
    }
    CSkeletonInstance* state = instance->GetSkeletonInstance();
    if (!state) {
        g_DebugConsole.Output("skeleton_draw_instance: specified instance %d does not have skeleton data\n", id);
        return;
    }
    if (!SkeletonData(Sprite_GetByIndex(instance->sprite_index))) return;
    state->DrawInstance(Arg_GetString(args, 1), Arg_GetString(args, 2), Arg_GetFloat(args, 3), Arg_GetFloat(args, 4),
                        Arg_GetFloat(args, 5), Arg_GetFloat(args, 6), Arg_GetFloat(args, 7), Arg_GetFloat(args, 8),
                        uint32_t(Arg_GetInt32(args, 9)), Arg_GetFloat(args, 10));
}

#undef SKELETON_BUILTIN

const Row kSkeletonDraw[] = {
    {"draw_skeleton", F_draw_skeleton, 11},
    {"draw_skeleton_time", F_draw_skeleton_time, 11},
    {"draw_skeleton_collision", F_draw_skeleton_collision, 9},
    {"draw_skeleton_instance", F_draw_skeleton_instance, 4},
};

const Row kSkeleton[] = {
    {"skeleton_animation_set", F_skeleton_animation_set, 1},
    {"skeleton_animation_set_ext", F_skeleton_animation_set_ext, 2},
    {"skeleton_animation_get", F_skeleton_animation_get, 0},
    {"skeleton_animation_get_ext", F_skeleton_animation_get_ext, 1},
    {"skeleton_animation_mix", F_skeleton_animation_mix, 3},
    {"skeleton_animation_clear", F_skeleton_animation_clear, 1},
    {"skeleton_animation_get_frame", F_skeleton_animation_get_frame, 1},
    {"skeleton_animation_set_frame", F_skeleton_animation_set_frame, 2},
    {"skeleton_animation_get_position", F_skeleton_animation_get_position, 1},
    {"skeleton_animation_set_position", F_skeleton_animation_set_position, 2},
    {"skeleton_animation_is_finished", F_skeleton_animation_is_finished, 1},
    {"skeleton_animation_is_looping", F_skeleton_animation_is_looping, 1},
    {"skeleton_animation_get_duration", F_skeleton_animation_get_duration, 1},
    {"skeleton_animation_get_frames", F_skeleton_animation_get_frames, 1},
    {"skeleton_animation_get_event_frames", F_skeleton_animation_get_event_frames, 2},
    {"skeleton_skin_set", F_skeleton_skin_set, 2},
    {"skeleton_skin_get", F_skeleton_skin_get, 2},
    {"skeleton_skin_create", F_skeleton_skin_create, 2},
    {"skeleton_attachment_set", F_skeleton_attachment_set, 2},
    {"skeleton_attachment_get", F_skeleton_attachment_get, 2},
    {"skeleton_attachment_exists", F_skeleton_attachment_exists, 1},
    {"skeleton_attachment_create", F_AttachmentFromSprite<false, false>, 8},
    {"skeleton_attachment_create_colour", F_AttachmentFromSprite<true, false>, 10},
    {"skeleton_attachment_create_color", F_AttachmentFromSprite<true, false>, 10},
    {"skeleton_attachment_replace", F_AttachmentFromSprite<false, true>, 8},
    {"skeleton_attachment_replace_colour", F_AttachmentFromSprite<true, true>, 10},
    {"skeleton_attachment_replace_color", F_AttachmentFromSprite<true, true>, 10},
    {"skeleton_attachment_destroy", F_skeleton_attachment_destroy, 1},
    {"skeleton_collision_draw_set", F_skeleton_collision_draw_set, 1},
    {"skeleton_bone_data_get", F_BoneMap<Bone::DataGet>, 2},
    {"skeleton_bone_data_set", F_BoneMap<Bone::DataSet>, 2},
    {"skeleton_bone_state_get", F_BoneMap<Bone::StateGet>, 2},
    {"skeleton_bone_state_set", F_BoneMap<Bone::StateSet>, 2},
    {"skeleton_slot_colour_get", F_skeleton_slot_colour_get, 1},
    {"skeleton_slot_color_get", F_skeleton_slot_colour_get, 1},
    {"skeleton_slot_colour_set", F_skeleton_slot_colour_set, 3},
    {"skeleton_slot_color_set", F_skeleton_slot_colour_set, 3},
    {"skeleton_slot_alpha_get", F_skeleton_slot_alpha_get, 1},
    {"skeleton_slot_data_instance", F_skeleton_slot_data_instance, 1},
    {"skeleton_get_num_bounds", F_skeleton_get_num_bounds, 0},
    {"skeleton_get_bounds", F_skeleton_get_bounds, 1},
    {"skeleton_get_minmax", F_skeleton_get_minmax, 0},
    {"skeleton_find_slot", F_skeleton_find_slot, 3},
    {"skeleton_animation_list", F_skeleton_animation_list, 2},
    {"skeleton_skin_list", F_skeleton_skin_list, 2},
    {"skeleton_bone_list", F_skeleton_bone_list, 2},
    {"skeleton_slot_list", F_skeleton_slot_list, 2},
    {"skeleton_slot_data", F_skeleton_slot_data, 2},
};

}  // namespace

namespace graphicsfn {
RowList SkeletonDrawRows() { return Rows(kSkeletonDraw); }
RowList SkeletonRows() { return Rows(kSkeleton); }
}  // namespace graphicsfn
