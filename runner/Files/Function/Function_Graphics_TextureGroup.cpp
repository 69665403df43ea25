// Run-time texture groups: texturegroup_add makes a dynamic group from image files or buffers and
// a definition (a struct, or JSON text) placing sprites on those images; texturegroup_delete
// removes such a group with its textures and sprites. The definition is walked in the order of
// each struct's member map, every member name compared as a slot id; problems with a member
// print one line and leave the rest applied.
#include "Files/Function/Function_Graphics_TextureGroup.h"

#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/GC_Main.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_String.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Function/Function_Graphics_Internal.h"
#include "Files/Function/Function_Json.h"
#include "Files/Function/Function_Math_Internal.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TextureGroup.h"
#include "Files/Graphics/TexturePageItem.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Files/Sequence/Sequence_Class.h"
#include "Files/Sequence/Sequence_Keys.h"
#include "Files/Sequence/Sequence_KeyframeStore.h"
#include "Files/Sequence/Sequence_Track.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Sprite/Sprite_NineSlice.h"
#include "Files/Variable/Variable_Names.h"
#include "Platform/MemoryManager.h"

namespace {

#define TEXTUREGROUP_KEYS(X)                                                                                        \
    X(sprites) X(frames) X(width) X(height) X(xoffset) X(yoffset) X(tp) X(x) X(y) X(w) X(h) X(x_offset) X(y_offset) \
    X(crop_width) X(crop_height) X(original_width) X(original_height) X(texture) X(bbox_left) X(bbox_top)          \
    X(bbox_right) X(bbox_bottom) X(frame_speed) X(frame_type) X(rotated_bounds) X(nineslice) X(left) X(right)      \
    X(top) X(bottom) X(tilemode_left) X(tilemode_right) X(tilemode_top) X(tilemode_bottom) X(tilemode_centre)      \
    X(messages) X(frame) X(message) X(duration) X(image_index) X(frame_info) X(collision_mask) X(collision_masks)  \
    X(bbox_kind)

enum Key : int32_t {
#define TEXTUREGROUP_ENUM(name) K_##name,
    TEXTUREGROUP_KEYS(TEXTUREGROUP_ENUM)
#undef TEXTUREGROUP_ENUM
        kKeyCount,
    K_none = -1
};

// The slot ids of the format's names, looked up on first use (again after the variable tables
// are rebuilt).
const int32_t* Slots() {
    static int32_t slots[kKeyCount];
    static bool ready = false;
    static uint32_t generation = 0;
    if (!ready || generation != g_VariableTablesGeneration) {
        static const char* const kNames[kKeyCount] = {
#define TEXTUREGROUP_NAME(name) #name,
            TEXTUREGROUP_KEYS(TEXTUREGROUP_NAME)
#undef TEXTUREGROUP_NAME
        };
        for (int32_t i = 0; i < kKeyCount; ++i) slots[i] = Variable_SlotForName(kNames[i]);
        ready = true;
        generation = g_VariableTablesGeneration;
    }
    return slots;
}

Key KeyOf(int32_t slot) {
    const int32_t* slots = Slots();
    for (int32_t i = 0; i < kKeyCount; ++i)
        if (slots[i] == slot) return Key(i);
    return K_none;
}

const char* NameOf(int32_t slot) {
    const char* name = Variable_NameOfSlot(slot);
    return name ? name : "";
}

VXObjectBase* AsStruct(const RValue* v) {
    if (RValue_Kind(v) != VALUE_OBJECT || !v->obj || v->obj->m_objectKind != OBJECT_KIND_STRUCT) return nullptr;
    return v->obj;
}

bool IsArray(const RValue* v) { return v && RValue_Kind(v) == VALUE_ARRAY && v->arr; }
int32_t ArrayLength(const RValue* v) { return IsArray(v) ? v->arr->length : 0; }
const RValue* ArrayItem(const RValue* v, int32_t i) { return &v->arr->items[i]; }

// Visits the members of a struct in the order of its member map.
template <class F>
void ForEachMember(VXObjectBase* object, F visit) {
    for (int32_t k = 0; object && object->m_members && k < object->m_members->capacity; ++k) {
        const MemberMapEntry& e = object->m_members->entries[k];
        if (e.hash <= 0 || RValue_Kind(e.value) == VALUE_UNSET) continue;
        visit(e.key, e.value);
    }
}

bool HasMembers(VXObjectBase* object) {
    bool any = false;
    ForEachMember(object, [&](int32_t, const RValue*) { any = true; });
    return any;
}

// The largest box side a mask is made for: the largest texture side the back end makes.
constexpr double kMaxMaskSide = 16384;
// Box sides further out than this cannot be walked in pixels.
constexpr float kMaxMaskPlace = 1 << 30;

class DefinitionParser {
public:
    DefinitionParser(TextureGroup* group, std::vector<int32_t>* sprites) : m_group(group), m_sprites(sprites) {}

    bool Parse(VXObjectBase* definition) {
        if (!definition || !HasMembers(definition)) return true;
        ForEachMember(definition, [&](int32_t slot, const RValue* value) {
            if (KeyOf(slot) != K_sprites) {
                Line("unknown texture group style key %s", NameOf(slot));
                m_failed = true;
                return;
            }
            VXObjectBase* sprites = AsStruct(value);
            if (!sprites) return;
            ForEachMember(sprites, [&](int32_t spriteSlot, const RValue* spriteValue) {
                const char* name = NameOf(spriteSlot);
                if (VXObjectBase* sprite = AsStruct(spriteValue)) MakeSprite(name, sprite);
                else Line("sprite definition for \"%s\" must be a struct", name);
            });
        });
        return !m_failed;
    }

    const std::string& LastMessage() const { return m_last; }

private:
    struct SpriteDefinition {
        int32_t width = -1, height = -1, xoffset = 0, yoffset = 0;
        const RValue* frames = nullptr;
        float bbox[4] = {0, 0, 0, 0};
        bool bboxGiven[4] = {false, false, false, false};
        double frameSpeed = 30;
        int32_t frameType = 0;
        bool rotatedBounds = false;
        int32_t bboxKind = -1;
        std::vector<const RValue*> masks;
        VXObjectBase* nineslice = nullptr;
        const RValue* messages = nullptr;
        const RValue* frameInfo = nullptr;
    };

    // One definition line on the error console; it becomes the last message.
    void Line(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        char text[1024];
        va_list list;
        va_start(list, format);
        std::vsnprintf(text, sizeof text, format, list);
        va_end(list);
        m_last = text;
        g_DebugConsole.Output("%s\n", text);
    }

    void MakeSprite(const char* name, VXObjectBase* members) {
        if (!HasMembers(members)) return;
        SpriteDefinition d;
        ForEachMember(members, [&](int32_t slot, const RValue* v) { Collect(name, slot, v, &d); });
        for (int32_t side = 0; side < 4; ++side) {
            // The largest float is what an editor writes for a side it leaves open.
            if (d.bboxGiven[side] && d.bbox[side] == FLT_MAX) d.bboxGiven[side] = false;
        }
        float defaults[4] = {0, 0, float(int64_t(d.width) - 1), float(int64_t(d.height) - 1)};
        for (int32_t side = 0; side < 4; ++side)
            if (!d.bboxGiven[side]) d.bbox[side] = defaults[side];
        if (d.bbox[0] > d.bbox[2]) std::swap(d.bbox[0], d.bbox[2]);
        if (d.bbox[1] > d.bbox[3]) std::swap(d.bbox[1], d.bbox[3]);

        std::vector<TexturePageItem*> frames;
        for (int32_t i = 0; i < ArrayLength(d.frames); ++i)
            if (VXObjectBase* frame = AsStruct(ArrayItem(d.frames, i))) frames.push_back(MakeFrame(name, frame, d));

        int32_t index = Sprite_AddEmpty(name);
        m_sprites->push_back(index);
        CSprite* s = Sprite_GetByIndex(index);
        s->width = d.width;
        s->height = d.height;
        s->xOrigin = d.xoffset;
        s->yOrigin = d.yoffset;
        s->frameCount = int32_t(frames.size());
        s->bboxLeft = d.bbox[0];
        s->bboxTop = d.bbox[1];
        s->bboxRight = d.bbox[2];
        s->bboxBottom = d.bbox[3];
        s->playbackSpeed = float(d.frameSpeed);
        s->playbackSpeedType = d.frameType;
        s->collisionKind = d.rotatedBounds ? SPRITE_COLLISION_ROTATED_RECT : SPRITE_COLLISION_RECT;
        if (!frames.empty()) {
            s->frames = static_cast<TexturePageItem**>(
                MemoryManager_Alloc(frames.size() * sizeof(TexturePageItem*), __FILE__, __LINE__, false));
            std::memcpy(s->frames, frames.data(), frames.size() * sizeof(TexturePageItem*));
            s->ownsFrames = 1;
            s->ownedFrameCount = s->frameCount;
        }
        s->ComputeCullRadius();
        MakeMasks(name, s, d);
        if (d.nineslice && HasMembers(d.nineslice)) CSprite::SetNineSlice(s, MakeNineSlice(name, d.nineslice));
        MakeSequence(name, s, d);
    }

    void Collect(const char* name, int32_t slot, const RValue* v, SpriteDefinition* d) {
        Key key = KeyOf(slot);
        switch (key) {
        case K_width: d->width = RValue_ToInt32(v); break;
        case K_height: d->height = RValue_ToInt32(v); break;
        case K_xoffset: d->xoffset = RValue_ToInt32(v); break;
        case K_yoffset: d->yoffset = RValue_ToInt32(v); break;
        case K_frames:
            if (IsArray(v)) d->frames = v;
            else Line("sprite \"%s\" frames entry should be an array", name);
            break;
        case K_bbox_left:
        case K_bbox_top:
        case K_bbox_right:
        case K_bbox_bottom: {
            int32_t side = key - K_bbox_left;
            d->bbox[side] = float(RValue_ToReal(v));
            d->bboxGiven[side] = true;
            break;
        }
        case K_frame_speed: d->frameSpeed = RValue_ToReal(v); break;
        case K_frame_type: d->frameType = RValue_ToInt32(v); break;
        case K_rotated_bounds: d->rotatedBounds = RValue_ToBool(v); break;
        case K_bbox_kind: d->bboxKind = RValue_ToInt32(v); break;
        case K_collision_mask:
            if (IsArray(v)) d->masks.push_back(v);
            else Line("sprite \"%s\" collision_mask entry should be an array", name);
            break;
        case K_collision_masks:
            if (!IsArray(v)) {
                Line("sprite \"%s\" collision_masks entry should be an array", name);
                break;
            }
            for (int32_t i = 0; i < ArrayLength(v); ++i) {
                if (IsArray(ArrayItem(v, i))) d->masks.push_back(ArrayItem(v, i));
                else Line("sprite \"%s\" collision_masks entry should be an array", name);
            }
            break;
        case K_nineslice:
            if (VXObjectBase* nineslice = AsStruct(v)) d->nineslice = nineslice;
            else Line("sprite \"%s\" nineslice entry should be a struct", name);
            break;
        case K_messages:
            if (IsArray(v)) d->messages = v;
            else Line("sprite \"%s\" messages entry should be an array", name);
            break;
        case K_frame_info:
            if (IsArray(v)) d->frameInfo = v;
            else Line("sprite \"%s\" frame_info entry should be an array", name);
            break;
        default: Line("unknown sprite definition key \"%s\" for sprite \"%s\"", NameOf(slot), name); break;
        }
    }

    // A frame field: the value when it fits the item's 16-bit field, else the default with a line.
    int32_t Field(const char* sprite, int32_t slot, const RValue* v, bool isSigned, int32_t fallback) {
        int64_t value = RValue_ToInt64(v);
        int64_t low = isSigned ? INT16_MIN : 0, high = isSigned ? INT16_MAX : UINT16_MAX;
        if (value >= low && value <= high) return int32_t(value);
        Line("frame definition key \"%s\" for sprite \"%s\" has value %lld outside %lld to %lld", NameOf(slot), sprite,
             static_cast<long long>(value), static_cast<long long>(low), static_cast<long long>(high));
        return fallback;
    }

    TexturePageItem* MakeFrame(const char* name, VXObjectBase* members, const SpriteDefinition& d) {
        int32_t x = 0, y = 0, w = d.width, h = d.height, xo = 0, yo = 0;
        int32_t cw = d.width, ch = d.height, ow = d.width, oh = d.height;
        bool haveTexture = m_group->textureCount > 0;
        int32_t texture = haveTexture ? m_group->textures[0] : -1;
        bool textureGiven = false;
        ForEachMember(members, [&](int32_t slot, const RValue* v) {
            switch (KeyOf(slot)) {
            case K_x: x = Field(name, slot, v, false, x); break;
            case K_y: y = Field(name, slot, v, false, y); break;
            case K_w: w = Field(name, slot, v, false, w); break;
            case K_h: h = Field(name, slot, v, false, h); break;
            case K_x_offset: xo = Field(name, slot, v, true, xo); break;
            case K_y_offset: yo = Field(name, slot, v, true, yo); break;
            case K_crop_width: cw = Field(name, slot, v, true, cw); break;
            case K_crop_height: ch = Field(name, slot, v, true, ch); break;
            case K_original_width: ow = Field(name, slot, v, false, ow); break;
            case K_original_height: oh = Field(name, slot, v, false, oh); break;
            case K_texture:
                texture = Field(name, slot, v, true, texture);
                textureGiven = true;
                break;
            case K_tp: {
                int32_t tp = RValue_ToInt32(v);
                textureGiven = true;
                if (tp >= 0 && tp < m_group->textureCount) {
                    texture = m_group->textures[tp];
                } else {
                    Line("frame texture index %d for sprite \"%s\" is outside the group's %d textures", tp, name,
                         m_group->textureCount);
                    texture = -1;
                }
                break;
            }
            default: Line("unknown frame definition key \"%s\" for sprite \"%s\"", NameOf(slot), name); break;
            }
        });
        if (!haveTexture && !textureGiven) Line("frame of sprite \"%s\" has no texture: the group has none", name);
        TexturePageItem* item = TexturePageItem_Make();
        item->sourceX = uint16_t(x);
        item->sourceY = uint16_t(y);
        item->sourceWidth = uint16_t(w);
        item->sourceHeight = uint16_t(h);
        item->targetX = int16_t(xo);
        item->targetY = int16_t(yo);
        item->targetWidth = int16_t(cw);
        item->targetHeight = int16_t(ch);
        item->boundingWidth = uint16_t(ow);
        item->boundingHeight = uint16_t(oh);
        item->texture = int16_t(texture);
        return item;
    }

    void MakeMasks(const char* name, CSprite* s, const SpriteDefinition& d) {
        const std::vector<const RValue*>& given = d.masks;
        if (d.bboxKind < 0 && given.empty()) return;
        float left = s->bboxLeft, top = s->bboxTop, right = s->bboxRight, bottom = s->bboxBottom;
        // Sizes from f32 differences, counted in 64 bits: a huge box must not wrap or ask for
        // unbounded memory.
        double columns = std::trunc(double(right - left + 1.0f));
        double rows = std::trunc(double(bottom - top + 1.0f));
        if (!(columns > 0) || !(rows > 0)) return;
        bool placed = std::fabs(left) < kMaxMaskPlace && std::fabs(top) < kMaxMaskPlace &&
                      std::fabs(right) < kMaxMaskPlace && std::fabs(bottom) < kMaxMaskPlace;
        if (columns > kMaxMaskSide || rows > kMaxMaskSide || !placed) {
            Line("sprite \"%s\" bounding box of %.0f x %.0f pixels is too large for a collision mask", name, columns,
                 rows);
            return;
        }
        int64_t stride = (int64_t(columns) + 7) / 8;
        int64_t size = stride * int64_t(rows);
        bool fromArrays = d.bboxKind == -1 || d.bboxKind == 0;
        int32_t count = fromArrays && given.size() > 1 ? s->frameCount : 1;
        if (count <= 0) return;
        s->FreeMasks();
        s->masks = static_cast<SpriteMask*>(MemoryManager_Alloc(sizeof(SpriteMask) * size_t(count), __FILE__, __LINE__, true));
        s->maskCount = count;
        for (int32_t i = 0; i < count; ++i) {
            s->masks[i].size = int32_t(size);
            s->masks[i].bits = static_cast<uint8_t*>(MemoryManager_Alloc(size_t(size), __FILE__, __LINE__, true));
        }
        s->separateMasks = count > 1 ? 1 : 0;
        s->masksBuilt = 1;
        if (fromArrays) {
            if (int64_t(given.size()) != count)
                Line("error unexpected number of masks for sprite \"%s\" expected %d got %d", name, count,
                     int32_t(given.size()));
            for (int32_t i = 0; i < count && i < int32_t(given.size()); ++i) {
                int32_t length = ArrayLength(given[size_t(i)]);
                if (length > size)
                    Line("error unexpected size of mask %d for sprite \"%s\" expected %d got %d", i, name, int32_t(size),
                         length);
                for (int32_t j = 0; j < length && j < size; ++j)
                    s->masks[i].bits[j] = uint8_t(RValue_ToInt32(ArrayItem(given[size_t(i)], j)));
            }
        } else if (d.bboxKind == 2 || d.bboxKind == 3) {
            Shape(s->masks[0].bits, size, stride, left, top, right, bottom, d.bboxKind == 3);
        } else if (d.bboxKind == 4) {
            Line("error unable to set a spine collision for sprite \"%s\"", name);
        }
    }

    // An ellipse (or a diamond) filling the box.
    static void Shape(uint8_t* bits, int64_t size, int64_t stride, float left, float top, float right, float bottom,
                      bool diamond) {
        float cx = (left + right) * 0.5f, rx = cx - left + 0.5f;
        float cy = (top + bottom) * 0.5f, ry = cy - top + 0.5f;
        if (!(rx > 0) || !(ry > 0)) return;
        for (int32_t y = int32_t(top); y <= int32_t(bottom); ++y)
            for (int32_t x = int32_t(left); x <= int32_t(right); ++x) {
                float u = (float(x) - cx) / rx, v = (float(y) - cy) / ry;
                bool inside = diamond ? std::fabs(u) + std::fabs(v) < 1 : u * u + v * v < 1;
                if (!inside) continue;
                int32_t dx = int32_t(float(x) - left), dy = int32_t(float(y) - top);
                int64_t at = int64_t(dy) * stride + (dx >> 3);
                if (dx >= 0 && dy >= 0 && at < size) bits[at] |= uint8_t(1u << (7 - (dx & 7)));
            }
    }

    CNineSliceData* MakeNineSlice(const char* name, VXObjectBase* members) {
        auto* settings = new CNineSliceData();
        settings->enabled = 1;
        settings->left = settings->top = settings->right = settings->bottom = -1;
        ForEachMember(members, [&](int32_t slot, const RValue* v) {
            switch (KeyOf(slot)) {
            case K_left: settings->left = RValue_ToInt32(v); break;
            case K_top: settings->top = RValue_ToInt32(v); break;
            case K_right: settings->right = RValue_ToInt32(v); break;
            case K_bottom: settings->bottom = RValue_ToInt32(v); break;
            case K_tilemode_left: settings->tileModes[0] = RValue_ToInt32(v); break;
            case K_tilemode_top: settings->tileModes[1] = RValue_ToInt32(v); break;
            case K_tilemode_right: settings->tileModes[2] = RValue_ToInt32(v); break;
            case K_tilemode_bottom: settings->tileModes[3] = RValue_ToInt32(v); break;
            case K_tilemode_centre: settings->tileModes[4] = RValue_ToInt32(v); break;
            default: Line("unknown nineslice definition key \"%s\" for sprite \"%s\"", NameOf(slot), name); break;
            }
        });
        settings->changed = 1;
        return settings;
    }

    // The sprite's own sequence: its broadcast messages (a run of messages at one frame makes
    // one key) and a sprite-frames track, from the frame-info structs or one key per frame.
    void MakeSequence(const char* name, CSprite* s, const SpriteDefinition& d) {
        struct Message {
            float frame = 0;
            const char* text = nullptr;
        };
        struct FrameKey {
            float frame, duration;
            int32_t image;
        };
        std::vector<Message> messages;
        std::vector<FrameKey> frameKeys;
        for (int32_t i = 0; i < ArrayLength(d.messages); ++i) {
            VXObjectBase* members = AsStruct(ArrayItem(d.messages, i));
            if (!members) continue;
            Message m;
            ForEachMember(members, [&](int32_t slot, const RValue* v) {
                Key key = KeyOf(slot);
                if (key == K_frame) m.frame = float(RValue_ToReal(v));
                else if (key == K_message) m.text = RValue_Kind(v) == VALUE_STRING ? RValue_StringOrEmpty(v) : nullptr;
                else Line("unknown broadcast message definition key \"%s\" for sprite \"%s\"", NameOf(slot), name);
            });
            messages.push_back(m);
        }
        for (int32_t i = 0; i < ArrayLength(d.frameInfo); ++i) {
            VXObjectBase* members = AsStruct(ArrayItem(d.frameInfo, i));
            if (!members) continue;
            // Members left out: the key of the struct's own place, one frame long.
            FrameKey k{float(i), 1.0f, i};
            ForEachMember(members, [&](int32_t slot, const RValue* v) {
                Key key = KeyOf(slot);
                if (key == K_frame) k.frame = float(RValue_ToReal(v));
                else if (key == K_duration) k.duration = float(RValue_ToReal(v));
                else if (key == K_image_index) k.image = RValue_ToInt32(v);
                else Line("unknown frame info definition key \"%s\" for sprite \"%s\"", NameOf(slot), name);
            });
            frameKeys.push_back(k);
        }
        if (messages.empty() && frameKeys.empty()) return;

        auto* sequence = new CSequence();
        if (GCEnabled) GC_AddToKeepAlive(sequence);
        sequence->loopmode = 1;
        sequence->playbackSpeed = s->playbackSpeed;
        sequence->playbackSpeedType = s->playbackSpeedType;
        sequence->length = float(s->frameCount);
        sequence->xorigin = float(s->xOrigin);
        sequence->yorigin = float(s->yOrigin);
        sequence->volume = 1;
        sequence->width = float(s->width);
        sequence->height = float(s->height);
        for (size_t i = 0; i < messages.size();) {
            size_t run = i + 1;
            while (run < messages.size() && messages[run].frame == messages[i].frame) ++run;
            auto* key = new CMessageEventKey();
            key->channel = int32_t(messages[i].frame);
            key->SetMessageCount(int32_t(run - i));
            for (size_t m = i; m < run; ++m)
                key->messages[m - i] = messages[m].text ? MemoryManager_Strdup(messages[m].text) : nullptr;
            AddKey(sequence->messageEventKeyframes, messages[i].frame, 0, key);
            i = run;
        }
        auto* track = new CSequenceSpriteFramesTrack();
        if (frameKeys.empty())
            for (int32_t f = 0; f < s->frameCount; ++f) frameKeys.push_back({float(f), 1.0f, f});
        for (const FrameKey& k : frameKeys) {
            auto* key = new CSpriteFramesTrackKey();
            key->channel = 0;
            key->imageIndex = k.image;
            AddKey(track->keyframeStore, k.frame, k.duration, key);
        }
        Sequence_AttachTrack(sequence, track, true);
        s->sequence = sequence;
    }

    // A keyframe holding one key on channel 0; a time that has a keyframe already keeps it, and
    // the refused key is left to the collector as the data file's are.
    static void AddKey(CKeyFrameStoreBase* store, float time, float length, CTrackKeyBase* key) {
        KeyframeChannelMap* map = KeyframeChannelMap_Create();
        map->Insert(0, key);
        if (!store || !store->AddKeyframe(time, length, false, false, map)) delete map;
    }

    TextureGroup* m_group;
    std::vector<int32_t>* m_sprites;
    std::string m_last;
    bool m_failed = false;
};

// Hands the sprites made so far to the group however the call ends, so that deleting the
// group removes them.
class SpriteListScope {
public:
    explicit SpriteListScope(int32_t group) : m_group(group) {}
    ~SpriteListScope() {
        TextureGroup* group = TextureGroup_Get(m_group);
        if (!group || sprites.empty()) return;
        auto* list = static_cast<int32_t*>(MemoryManager_Alloc(sprites.size() * sizeof(int32_t), __FILE__, __LINE__, false));
        std::memcpy(list, sprites.data(), sprites.size() * sizeof(int32_t));
        if (group->ownsLists) MemoryManager_Free(const_cast<int32_t*>(group->sprites));
        group->sprites = list;
        group->spriteCount = int32_t(sprites.size());
    }
    SpriteListScope(const SpriteListScope&) = delete;
    SpriteListScope& operator=(const SpriteListScope&) = delete;
    std::vector<int32_t> sprites;

private:
    int32_t m_group;
};

template <class T>
T* NewZeroed(int32_t count) {
    return static_cast<T*>(MemoryManager_Alloc(sizeof(T) * size_t(count > 0 ? count : 1), __FILE__, __LINE__, true));
}

bool BufferExists(int32_t id) { return GetBufferByIndex(id) != nullptr; }

// Adds source i to the group: a buffer (referenced until the group is deleted) or a file found
// in the save area or the game's bundle, and the texture slot its pixels will load into.
bool AddSource(int32_t groupIndex, int32_t i, const RValue* source) {
    TextureGroup* group = TextureGroup_Get(groupIndex);
    if (RValue_Kind(source) == VALUE_REF) {
        int32_t id = Arg_GetRefIndexChecked(source, 0, REFTAG_BUFFER, BufferExists, true, false);
        IBuffer* buffer = GetBufferByIndex(id);
        if (!buffer) {
            RaiseRuntimeErrorText("invalid buffer reference");
            return false;
        }
        ++buffer->m_RefCount;
        group->buffers[i] = buffer;
    } else {
        char* name = RValue_PrintToNewText(source);
        // The load resolves the name again the same way: the save area first, then the bundle.
        if (!name || (!FileExistsInSaveArea(name) && !FileExistsInBundle(name))) {
            std::string text = name ? name : "";
            MemoryManager_Free(name);
            RaiseRuntimeError("unable to find texture %s\n", text.c_str());
            return false;
        }
        group->fileNames[i] = MemoryManager_Strdup(name);
        MemoryManager_Free(name);
    }
    int32_t id = GR_Texture_AddPage(nullptr, 0, false);
    if (GR_Texture* slot = GR_Texture_Exists(id)) {
        slot->group = groupIndex;
        slot->pageIndex = -2;
    }
    group->textures[i] = id;
    group->textureCount = i + 1;
    return true;
}

KW_BUILTIN(F_texturegroup_add) {
    (void)self, (void)other;
    KW_ARGS(3);
    RValue_AssignUndefined(&result);
    TextureGroup_AddFromDefinition(&args[0], &args[1], &args[2]);
}

KW_BUILTIN(F_texturegroup_delete) {
    (void)self, (void)other;
    KW_ARGS(1);
    RValue_AssignBool(&result, false);
    char* name = RValue_PrintToNewText(&args[0]);
    int32_t index = -1;
    bool found = TextureGroup_FindByName(name ? name : "", &index) != nullptr;
    MemoryManager_Free(name);
    if (found) RValue_AssignBool(&result, TextureGroup_Delete(index));
}

const graphicsfn::Row kTextureGroup[] = {
    {"texturegroup_add", F_texturegroup_add, 3},
    {"texturegroup_delete", F_texturegroup_delete, 1},
};

} // namespace

int32_t TextureGroup_AddFromDefinition(const RValue* nameValue, const RValue* sources, const RValue* definition) {
    Slots();
    std::string name;
    {
        char* text = RValue_PrintToNewText(nameValue);
        name = text ? text : "";
        MemoryManager_Free(text);
    }
    if (TextureGroup_FindByName(name.c_str())) {
        RaiseRuntimeError("texturegroup_add(): error - texture group with name \"%s\" already exists\n", name.c_str());
        return -1;
    }

    int32_t sourceCount = IsArray(sources) ? ArrayLength(sources) : 1;
    int32_t index = -1;
    TextureGroup* group = TextureGroup_Add(&index);
    group->name = MemoryManager_Strdup(name.c_str());
    group->ownsText = true;
    group->ownsLists = true;
    group->loadType = TextureGroup_Added;
    group->fileNames = NewZeroed<char*>(sourceCount);
    group->buffers = NewZeroed<IBuffer*>(sourceCount);
    group->textures = NewZeroed<int32_t>(sourceCount);
    for (int32_t i = 0; i < sourceCount; ++i)
        if (!AddSource(index, i, IsArray(sources) ? ArrayItem(sources, i) : sources)) return index;

    ScopedValue parsed;
    VXObjectBase* root = AsStruct(definition);
    if (!root) {
        char* text = RValue_PrintToNewText(definition);
        bool ok = JsonParseText(&parsed.v, text);
        MemoryManager_Free(text);
        if (!ok) {
            RaiseRuntimeError("json parsing error - %s", g_JsonLastError ? g_JsonLastError : "");
            return index;
        }
        root = AsStruct(&parsed.v);
    }
    SpriteListScope list(index);
    DefinitionParser parser(TextureGroup_Get(index), &list.sprites);
    if (!parser.Parse(root)) RaiseRuntimeError("%s", parser.LastMessage().c_str());
    return index;
}

namespace graphicsfn {
RowList TextureGroupRows() { return Rows(kTextureGroup); }
} // namespace graphicsfn
