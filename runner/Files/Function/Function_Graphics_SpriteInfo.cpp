// sprite_get_info (a sprite described as a script struct) and sprite_get_texture. Member names
// are turned into slot ids once, on first use.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Files/Animation/Kit/Kit.h"
#include "Files/Animation/SkeletonSprite_Class.h"
#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/GC_Main.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_String.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Function/Function_Graphics_Internal.h"
#include "Files/Function/Function_Graphics_Sprite.h"
#include "Files/Function/Function_Math_Internal.h"
#include "Files/Function/Function_StructBuilder.h"
#include "Files/Graphics/TexturePageItem.h"
#include "Files/Sequence/Sequence_Class.h"
#include "Files/Sequence/Sequence_KeyframeStore.h"
#include "Files/Sequence/Sequence_Keys.h"
#include "Files/Sequence/Sequence_Track.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Sprite/Sprite_NineSlice.h"
#include "Files/Variable/Variable_Names.h"

namespace {

constexpr int32_t kSpriteTag = 0x1000001;
constexpr int32_t kSkeletonNumber = 2147483647;

#define SPRITE_INFO_MEMBERS(X)                                                                                      \
    X(width) X(height) X(xoffset) X(yoffset) X(transparent) X(smooth) X(preload) X(type) X(bbox_left) X(bbox_top)   \
    X(bbox_right) X(bbox_bottom) X(name) X(num_subimages) X(frame_speed) X(frame_type) X(use_mask)                  \
    X(rotated_bounds) X(num_masks) X(frames) X(x) X(y) X(w) X(h) X(x_offset) X(y_offset) X(crop_width)              \
    X(crop_height) X(original_width) X(original_height) X(texture) X(nineslice) X(frame_info) X(messages)        \
    X(num_atlas) X(atlas_textures) X(premultiplied) X(animation_names) X(skin_names) X(bones) X(slots) X(parent)   \
    X(index) X(length) X(rotation) X(scale_x) X(scale_y) X(shear_x) X(shear_y) X(transform_mode) X(bone)         \
    X(attachment) X(red) X(green) X(blue) X(alpha) X(blend_mode) X(dark_red) X(dark_green) X(dark_blue)          \
    X(dark_alpha) X(attachments) X(frame) X(message) X(duration) X(image_index)

enum Member : int32_t {
#define SPRITE_INFO_ENUM(name) M_##name,
    SPRITE_INFO_MEMBERS(SPRITE_INFO_ENUM)
#undef SPRITE_INFO_ENUM
        kMemberCount
};

const int32_t* Slots() {
    static const char* const kNames[kMemberCount] = {
#define SPRITE_INFO_NAME(name) #name,
        SPRITE_INFO_MEMBERS(SPRITE_INFO_NAME)
#undef SPRITE_INFO_NAME
    };
    static MemberSlots slots(kNames, kMemberCount);
    return slots.Get();
}

class Builder : public StructBuilder {
public:
    explicit Builder(RValue* out) : StructBuilder(out, Slots()) {}
};

void FrameStruct(RValue* out, const TexturePageItem* item) {
    Builder b(out);
    TexturePageItem r = item ? *item : TexturePageItem{};
    if (!item) r.texture = -1;
    b.Real(M_x, int16_t(r.sourceX));
    b.Real(M_y, int16_t(r.sourceY));
    b.Real(M_w, int16_t(r.sourceWidth));
    b.Real(M_h, int16_t(r.sourceHeight));
    b.Real(M_x_offset, r.targetX);
    b.Real(M_y_offset, r.targetY);
    b.Real(M_crop_width, r.targetWidth);
    b.Real(M_crop_height, r.targetHeight);
    b.Real(M_original_width, int16_t(r.boundingWidth));
    b.Real(M_original_height, int16_t(r.boundingHeight));
    b.Real(M_texture, r.texture);
}

// "frames": one struct per frame, filled from the last; the number 0 when there is none.
void FramesValue(RValue* out, const CSprite* s, int32_t count) {
    out->flags = 0;
    if (count <= 0 || !s->frames) {
        RValue_InitReal(out, 0);
        return;
    }
    RValue_InitUndefined(out);
    RValueArray* array = NewResultArray(out);
    if (!array) return;
    ArrayResize(array, count);
    GCContainerScope scope(array->owner);
    for (int32_t i = count - 1; i >= 0; --i) FrameStruct(&array->items[i], s->frames[i]);
}

// An array of `count` values made by fill(item, index), filled from the last; 0 when empty.
template <typename Fill>
void ListValue(RValue* out, int32_t count, Fill fill) {
    out->flags = 0;
    if (count <= 0) {
        RValue_InitReal(out, 0);
        return;
    }
    RValue_InitUndefined(out);
    RValueArray* array = NewResultArray(out);
    if (!array) return;
    ArrayResize(array, count);
    GCContainerScope scope(array->owner);
    for (int32_t i = count - 1; i >= 0; --i) fill(&array->items[i], i);
}

template <typename T>
void NamesValue(RValue* out, const std::vector<std::unique_ptr<T>>& items) {
    ListValue(out, int32_t(items.size()), [&](RValue* item, int32_t i) { RValue_InitString(item, items[size_t(i)]->name.c_str()); });
}

void BoneStruct(RValue* out, const kit::BoneData& bone) {
    Builder b(out);
    if (bone.parent) b.String(M_parent, bone.parent->name.c_str());
    else b.Undefined(M_parent);
    b.String(M_name, bone.name.c_str());
    b.Real(M_index, bone.index);
    b.Real(M_length, bone.length);
    b.Real(M_x, bone.x);
    b.Real(M_y, bone.y);
    b.Real(M_rotation, bone.rotation);
    b.Real(M_scale_x, bone.scaleX);
    b.Real(M_scale_y, bone.scaleY);
    // The kit's bones have no shear and always inherit their parent's whole transform.
    b.Real(M_shear_x, 0);
    b.Real(M_shear_y, 0);
    b.Real(M_transform_mode, 0);
}

// The embedded sequence's timing: "messages", one {frame, message} per message text of each
// message key in key order, and "frame_info", one {frame, duration, image_index} per key of its
// sprite-frames track; each undefined when the sequence lacks that store or track.
void SequenceMembers(Builder& b, const CSequence& sequence) {
    if (const CKeyFrameStoreBase* store = sequence.messageEventKeyframes) {
        std::vector<std::pair<float, const char*>> messages;
        for (int32_t k = 0; k < store->GetNumKeyframes(); ++k) {
            const CKeyframeBase* keyframe = store->At(k);
            const auto* key = keyframe ? dynamic_cast<const CMessageEventKey*>(keyframe->GetFirstChannelKey()) : nullptr;
            for (int32_t m = 0; key && m < key->messageCount; ++m)
                messages.emplace_back(keyframe->frame, key->messages[m] ? key->messages[m] : "");
        }
        RValue list;
        ListValue(&list, int32_t(messages.size()), [&](RValue* item, int32_t i) {
            item->flags = 0;
            RValue_InitUndefined(item);
            Builder entry(item);
            entry.Real(M_frame, messages[size_t(i)].first);
            entry.String(M_message, messages[size_t(i)].second);
        });
        b.Value(M_messages, &list);
    } else {
        b.Undefined(M_messages);
    }
    const CSequenceSpriteFramesTrack* track = CSequenceSpriteFramesTrack::OfSequence(&sequence);
    if (!track) {
        b.Undefined(M_frame_info);
        return;
    }
    const CKeyFrameStoreBase* frames = track->keyframeStore;
    RValue list;
    ListValue(&list, frames ? frames->GetNumKeyframes() : 0, [&](RValue* item, int32_t i) {
        const CKeyframeBase* keyframe = frames->At(i);
        const auto* key = dynamic_cast<const CSpriteFramesTrackKey*>(keyframe->GetFirstChannelKey());
        item->flags = 0;
        RValue_InitUndefined(item);
        Builder entry(item);
        entry.Real(M_frame, keyframe->frame);
        entry.Real(M_duration, keyframe->length);
        entry.Real(M_image_index, key ? key->imageIndex : 0);
    });
    b.Value(M_frame_info, &list);
}

void SlotStruct(RValue* out, const CSkeletonSprite& skeleton, const kit::SlotData& slot) {
    Builder b(out);
    b.String(M_name, slot.name.c_str());
    b.Real(M_index, slot.index);
    b.String(M_bone, slot.bone ? slot.bone->name.c_str() : "(none)");
    b.String(M_attachment, slot.attachmentName.c_str());
    b.Real(M_red, slot.colour.r);
    b.Real(M_green, slot.colour.g);
    b.Real(M_blue, slot.colour.b);
    b.Real(M_alpha, slot.colour.a);
    b.Real(M_blend_mode, double(static_cast<int32_t>(slot.blendMode)));
    if (slot.hasDark) {
        b.Real(M_dark_red, slot.dark.r);
        b.Real(M_dark_green, slot.dark.g);
        b.Real(M_dark_blue, slot.dark.b);
        b.Real(M_dark_alpha, slot.dark.a);
    }
    std::vector<std::string> names = skeleton.GetSkinInfo(slot.name.c_str());
    RValue attachments;
    attachments.flags = 0;
    RValue_InitUndefined(&attachments);
    RValueArray* array = NewResultArray(&attachments);
    if (array) {
        ArrayResize(array, int32_t(names.size()));
        GCContainerScope scope(array->owner);
        for (size_t i = names.size(); i-- > 0;) RValue_InitString(&array->items[i], names[i].c_str());
    }
    b.Value(M_attachments, &attachments);
}

void SkeletonMembers(Builder& b, const CSkeletonSprite& skeleton) {
    int32_t pages = skeleton.GetAtlasPageCount();
    b.Real(M_num_atlas, pages);
    RValue textures;
    ListValue(&textures, pages, [&](RValue* item, int32_t i) { RValue_InitReal(item, skeleton.GetAtlasPageTexture(i)); });
    b.Value(M_atlas_textures, &textures);
    b.Bool(M_premultiplied, skeleton.IsPremultiplied());
    const kit::SkeletonData* data = skeleton.skeletonData;
    if (!data) return;
    RValue value;
    NamesValue(&value, data->animations);
    b.Value(M_animation_names, &value);
    NamesValue(&value, data->skins);
    b.Value(M_skin_names, &value);
    ListValue(&value, int32_t(data->bones.size()),
              [&](RValue* item, int32_t i) { BoneStruct(item, *data->bones[size_t(i)]); });
    b.Value(M_bones, &value);
    ListValue(&value, int32_t(data->slots.size()),
              [&](RValue* item, int32_t i) { SlotStruct(item, skeleton, *data->slots[size_t(i)]); });
    b.Value(M_slots, &value);
}

KW_BUILTIN(F_sprite_get_info) {
    (void)self, (void)other;
    KW_ARGS(1);
    int32_t index = Arg_GetRefIndex(args, 0, kSpriteTag, g_SpriteCount, reinterpret_cast<void* const*>(g_SpriteTable),
                                    false, false);
    const CSprite* s = Sprite_GetByIndex(index);
    if (!s) return;
    RValue_Release(&result);
    Builder b(&result);
    b.Real(M_width, s->width);
    b.Real(M_height, s->height);
    b.Real(M_xoffset, s->xOrigin);
    b.Real(M_yoffset, s->yOrigin);
    b.Bool(M_transparent, s->transparent);
    b.Bool(M_smooth, s->smooth);
    b.Bool(M_preload, s->preload);
    b.Real(M_type, s->type);
    b.Real(M_bbox_left, s->bboxLeft);
    b.Real(M_bbox_top, s->bboxTop);
    b.Real(M_bbox_right, s->bboxRight);
    b.Real(M_bbox_bottom, s->bboxBottom);
    b.String(M_name, Sprite_GetName(index));
    int32_t subimages = s->type == SPRITE_SKELETON ? kSkeletonNumber : s->frameCount;
    if (s->type == SPRITE_BITMAP && (!s->frames || !s->frames[0])) subimages = 0;
    b.Real(M_num_subimages, subimages);
    // A sprite that plays its embedded sequence runs at the sequence's speed.
    b.Real(M_frame_speed, s->sequence ? s->sequence->playbackSpeed : s->playbackSpeed);
    b.Real(M_frame_type, s->sequence ? s->sequence->playbackSpeedType : s->playbackSpeedType);
    b.Bool(M_use_mask, s->collisionKind == SPRITE_COLLISION_PRECISE);
    b.Bool(M_rotated_bounds, s->collisionKind == SPRITE_COLLISION_ROTATED_RECT);
    b.Real(M_num_masks, s->masksBuilt || s->maskCount > 0 ? s->maskCount : s->fileMaskCount);
    if (s->type == SPRITE_BITMAP) {
        RValue frames;
        FramesValue(&frames, s, subimages);
        b.Value(M_frames, &frames);
    }
    if (s->type == SPRITE_SKELETON && s->skeleton) SkeletonMembers(b, *s->skeleton);
    if (s->nineSlice) {
        RValue settings;
        settings.flags = 0;
        RValue_InitUndefined(&settings);
        RValue_AssignObject(&settings, s->nineSlice);
        b.Value(M_nineslice, &settings);
    } else {
        b.Undefined(M_nineslice);
    }
    if (s->sequence) {
        SequenceMembers(b, *s->sequence);
    } else {
        b.Undefined(M_frame_info);
        b.Undefined(M_messages);
    }
}

KW_BUILTIN(F_sprite_get_texture) {
    (void)self, (void)other;
    KW_ARGS(2);
    int32_t index = Arg_GetRefIndex(args, 0, kSpriteTag, g_SpriteCount, reinterpret_cast<void* const*>(g_SpriteTable),
                                    false, false);
    int32_t frame = int32_t(Arg_GetReal(args, 1));
    const CSprite* s = Sprite_GetByIndex(index);
    if (s && s->type != SPRITE_BITMAP) {
        RValue_Release(&result);
        RValue_InitReal(&result, -1);
    }
    Fast_sprite_get_texture(&result, index, frame);
}

using graphicsfn::Row;

const Row kSpriteInfo[] = {
    {"sprite_get_info", F_sprite_get_info, 1},
    {"sprite_get_texture", F_sprite_get_texture, 2},
};

}  // namespace

namespace graphicsfn {
RowList SpriteInfoRows() { return Rows(kSpriteInfo); }
}  // namespace graphicsfn
