// room_get_info: a whole room as a tree of script structs (settings, views, layers with their
// elements and tile map cells, and placed instances). Member names are turned into slot ids
// once, on first use.
#include <cstdint>
#include <vector>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/GC_Main.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Code/Code_String.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Function/Function_Math.h"
#include "Files/Function/Function_Math_Internal.h"
#include "Files/Function/Function_StructBuilder.h"
#include "Files/Function/Function_Resource_Asset.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Variable/Variable_Names.h"

namespace {


#define ROOM_INFO_MEMBERS(X)                                                                                        \
    X(width) X(height) X(persistent) X(creationCode) X(physicsWorld) X(physicsGravityX) X(physicsGravityY)          \
    X(physicsPixToMeters) X(enableViews) X(clearViewportBackground) X(views) X(layers) X(instances) X(visible)     \
    X(xview) X(yview) X(wview) X(hview) X(xport) X(yport) X(wport) X(hport) X(hborder) X(vborder) X(hspeed)       \
    X(vspeed) X(object) X(cameraID) X(id) X(name) X(depth) X(xoffset) X(yoffset) X(beginScript) X(endScript)      \
    X(effect) X(effectEnabled) X(effectToBeEnabled) X(shaderID) X(effectInfo) X(singleLayerOnly) X(effectParams)  \
    X(values) X(elements) X(type) X(sprite_index) X(htiled) X(vtiled) X(xscale) X(yscale) X(stretch)              \
    X(blendColour) X(blendAlpha) X(image_index) X(image_speed) X(speed_type) X(inst_id) X(image_xscale)           \
    X(image_yscale) X(image_angle) X(image_blend) X(image_alpha) X(x) X(y) X(data_mask) X(tileset_index) X(tiles) \
    X(ps) X(angle) X(blend) X(alpha) X(xo) X(yo) X(seq_id) X(speedType) X(head_position) X(font_index)            \
    X(xorigin) X(yorigin) X(origin) X(text) X(h_align) X(v_align) X(char_spacing) X(line_spacing)                 \
    X(paragraph_spacing) X(frame_width) X(frame_height) X(wrap) X(wrap_mode) X(object_index) X(creation_code)     \
    X(pre_creation_code) X(colour)

enum Member : int32_t {
#define ROOM_INFO_ENUM(name) M_##name,
    ROOM_INFO_MEMBERS(ROOM_INFO_ENUM)
#undef ROOM_INFO_ENUM
        kMemberCount
};

// Slot ids of the member names, looked up on the first call (and again only when the name
// tables were made anew).
const int32_t* Slots() {
    static const char* const kNames[kMemberCount] = {
#define ROOM_INFO_NAME(name) #name,
        ROOM_INFO_MEMBERS(ROOM_INFO_NAME)
#undef ROOM_INFO_NAME
    };
    static MemberSlots slots(kNames, kMemberCount);
    return slots.Get();
}

class Builder : public StructBuilder {
public:
    explicit Builder(RValue* out) : StructBuilder(out, Slots()) {}
};

// A new array value of n elements, each filled by fill(element, i).
template <typename Fill>
void MakeArray(RValue* out, int32_t n, Fill fill) {
    out->flags = 0;
    RValue_InitUndefined(out);
    RValueArray* array = NewResultArray(out);
    if (!array) return;
    ArrayResize(array, n);
    GCContainerScope scope(array->owner);
    for (int32_t i = 0; i < array->length; ++i) fill(&array->items[i], i);
}

int32_t FunctionIdOfCode(int32_t codeIndex) { return codeIndex < 0 ? -1 : FUNCTION_ID_SCRIPT_BASE + codeIndex; }

// The function id of a method value (layer scripts and effect), else -1.
int32_t MethodId(const RValue* value) {
    return RValue_Kind(value) == VALUE_OBJECT && value->obj && value->obj->IsMethod() ? GetMethodScriptIndex(value)
                                                                                       : -1;
}

void ViewStruct(RValue* out, const RoomView& view) {
    Builder b(out);
    b.Bool(M_visible, view.visible);
    b.Real(M_xview, view.xview);
    b.Real(M_yview, view.yview);
    b.Real(M_wview, view.wview);
    b.Real(M_hview, view.hview);
    b.Real(M_xport, view.xport);
    b.Real(M_yport, view.yport);
    b.Real(M_wport, view.wport);
    b.Real(M_hport, view.hport);
    b.Real(M_hborder, view.hborder);
    b.Real(M_vborder, view.vborder);
    b.Real(M_hspeed, view.hspeed);
    b.Real(M_vspeed, view.vspeed);
    // Values from 100000 are instance ids.
    const int32_t tag = view.object < 100000 ? REFTAG_OBJECT : REFTAG_INSTANCE;
    b.Int64(M_object, Ref_MakePayload(tag, static_cast<uint32_t>(view.object)));
    b.Real(M_cameraID, view.cameraID);
}

// The cells of a tile map, decoded when they are still run-length coded in the data file. The
// count is width x height, checked to fit 32 bits.
void TileCells(RValue* out, const TilemapElement* map) {
    int64_t n = map->width > 0 && map->height > 0 ? static_cast<int64_t>(map->width) * map->height : 0;
    if (n > INT32_MAX || !map->cells) n = 0;
    std::vector<uint32_t> cells(static_cast<size_t>(n));
    if (n > 0 && GameData_Contains(map->cells))
        TileData_DecodeRLE(reinterpret_cast<const uint8_t*>(map->cells), g_GameData + g_GameDataSize, cells.data(),
                           static_cast<int32_t>(n));
    else if (n > 0)
        cells.assign(map->cells, map->cells + n);
    MakeArray(out, static_cast<int32_t>(n), [&](RValue* item, int32_t i) {
        RValue_InitInt64(item, static_cast<int64_t>(cells[static_cast<size_t>(i)]));
    });
}

void ElementMembers(Builder& b, const LayerElement* element, bool withCells) {
    switch (element->Kind()) {
    case LAYER_ELEMENT_BACKGROUND: {
        const BackgroundRecord* r = static_cast<const BackgroundElement*>(element)->record;
        if (!r) break;
        b.Bool(M_visible, r->visible);
        b.Asset(M_sprite_index, ASSET_SPRITE, r->sprite);
        b.Bool(M_htiled, r->htiled);
        b.Bool(M_vtiled, r->vtiled);
        b.Real(M_xscale, r->xscale);
        b.Real(M_yscale, r->yscale);
        b.Bool(M_stretch, r->stretch);
        b.Real(M_blendColour, r->blend);
        b.Real(M_blendAlpha, r->alpha);
        b.Real(M_image_index, r->imageIndex);
        b.Real(M_image_speed, r->imageSpeed);
        b.Real(M_speed_type, r->speedType);
        break;
    }
    case LAYER_ELEMENT_INSTANCE:
        b.Ref(M_inst_id, REFTAG_INSTANCE, static_cast<const InstanceElement*>(element)->instanceId);
        break;
    case LAYER_ELEMENT_SPRITE: {
        const auto* s = static_cast<const SpriteElement*>(element);
        b.Asset(M_sprite_index, ASSET_SPRITE, s->sprite);
        b.Real(M_image_index, s->imageIndex);
        b.Real(M_image_speed, s->imageSpeed);
        b.Real(M_speed_type, s->speedType);
        b.Real(M_image_xscale, s->xscale);
        b.Real(M_image_yscale, s->yscale);
        b.Real(M_image_angle, s->angle);
        b.Real(M_image_blend, s->blend);
        b.Real(M_image_alpha, s->alpha);
        b.Real(M_x, s->x);
        b.Real(M_y, s->y);
        break;
    }
    case LAYER_ELEMENT_TILEMAP: {
        const auto* t = static_cast<const TilemapElement*>(element);
        b.Real(M_x, t->x);
        b.Real(M_y, t->y);
        b.Real(M_width, t->width);
        b.Real(M_height, t->height);
        b.Real(M_data_mask, t->tileMask);
        b.Asset(M_tileset_index, ASSET_TILESET, t->tileSet);
        if (withCells) {
            RValue cells;
            TileCells(&cells, t);
            b.Value(M_tiles, &cells);
        }
        break;
    }
    case LAYER_ELEMENT_PARTICLES: {
        const auto* p = static_cast<const ParticleElement*>(element);
        b.Real(M_x, p->x);
        b.Real(M_y, p->y);
        b.Asset(M_ps, ASSET_PARTICLESYSTEM, p->systemAsset);
        b.Real(M_xscale, p->xscale);
        b.Real(M_yscale, p->yscale);
        b.Real(M_angle, p->angle);
        b.Real(M_blend, p->blend);
        b.Real(M_alpha, p->alpha);
        break;
    }
    case LAYER_ELEMENT_TILE: {
        const auto* t = static_cast<const TileElement*>(element);
        b.Bool(M_visible, t->tileVisible);
        b.Asset(M_sprite_index, ASSET_SPRITE, t->sprite);
        b.Real(M_x, t->x);
        b.Real(M_y, t->y);
        b.Real(M_width, t->width);
        b.Real(M_height, t->height);
        b.Real(M_image_xscale, t->xscale);
        b.Real(M_image_yscale, t->yscale);
        b.Real(M_image_angle, t->unused);
        b.Real(M_image_blend, t->blend);
        b.Real(M_image_alpha, static_cast<int32_t>(t->alpha));
        b.Real(M_xo, t->left);
        b.Real(M_yo, t->top);
        break;
    }
    case LAYER_ELEMENT_SEQUENCE: {
        const auto* s = static_cast<const SequenceElement*>(element);
        b.Asset(M_seq_id, ASSET_SEQUENCE, s->sequence);
        b.Real(M_image_speed, s->speedScale);
        b.Real(M_speedType, s->speedType);
        b.Real(M_image_xscale, s->xscale);
        b.Real(M_image_yscale, s->yscale);
        b.Real(M_image_angle, s->angle);
        b.Real(M_image_blend, s->blend);
        b.Real(M_image_alpha, static_cast<int32_t>(s->alpha));
        b.Real(M_x, static_cast<int32_t>(s->x));
        b.Real(M_y, static_cast<int32_t>(s->y));
        b.Real(M_head_position, static_cast<int32_t>(s->headPosition));
        break;
    }
    case LAYER_ELEMENT_TEXT: {
        const auto* t = static_cast<const TextElement*>(element);
        b.Real(M_x, t->x);
        b.Real(M_y, t->y);
        b.Asset(M_font_index, ASSET_FONT, t->font);
        b.Real(M_xscale, t->xscale);
        b.Real(M_yscale, t->yscale);
        b.Real(M_angle, t->angle);
        b.Real(M_blend, t->blend);
        b.Real(M_alpha, t->alpha);
        b.Real(M_xorigin, t->xorigin);
        b.Real(M_yorigin, t->yorigin);
        b.Real(M_origin, t->origin);
        b.String(M_text, t->text);
        b.Real(M_h_align, t->alignment & 0xFF);
        b.Real(M_v_align, (t->alignment >> 8) & 0xFF);
        b.Real(M_char_spacing, t->charSpacing);
        b.Real(M_line_spacing, t->lineSpacing);
        b.Real(M_paragraph_spacing, t->paragraphSpacing);
        b.Real(M_frame_width, t->frameWidth);
        b.Real(M_frame_height, t->frameHeight);
        b.Bool(M_wrap, t->wrap);
        b.Real(M_wrap_mode, t->wrapMode);
        break;
    }
    default: break;
    }
}

void ElementStruct(RValue* out, const LayerElement* element, bool withCells) {
    Builder b(out);
    if (element->name) b.String(M_name, element->name);
    b.Real(M_id, element->id);
    b.Real(M_type, element->Kind());
    ElementMembers(b, element, withCells);
}

void EffectParamValues(RValue* out, const LayerEffectParam& param) {
    MakeArray(out, param.values ? param.count : 0, [&](RValue* item, int32_t i) {
        switch (param.type) {
        case 1: RValue_InitReal(item, static_cast<const float*>(param.values)[i]); break;
        case 2: RValue_InitInt32(item, static_cast<const int32_t*>(param.values)[i]); break;
        case 3: RValue_InitBool(item, static_cast<const uint8_t*>(param.values)[i]); break;
        case 4: RValue_InitString(item, static_cast<char* const*>(param.values)[i]); break;
        default: RValue_InitUndefined(item); break;
        }
    });
}

void EffectInfoStruct(RValue* out, const LayerEffectParams* info) {
    Builder b(out);
    b.String(M_name, info->effectType);
    b.Bool(M_singleLayerOnly, info->singleLayer);
    RValue params;
    MakeArray(&params, info->params ? info->count : 0, [&](RValue* item, int32_t i) {
        Builder p(item);
        p.String(M_name, info->params[i].name);
        RValue values;
        EffectParamValues(&values, info->params[i]);
        p.Value(M_values, &values);
    });
    b.Value(M_effectParams, &params);
}

void LayerStruct(RValue* out, const CRoomLayer* layer, bool withElements, bool withCells) {
    Builder b(out);
    b.Real(M_id, layer->id);
    b.String(M_name, layer->name);
    b.Real(M_depth, layer->depth);
    b.Real(M_xoffset, layer->x);
    b.Real(M_yoffset, layer->y);
    b.Real(M_hspeed, layer->hspeed);
    b.Real(M_vspeed, layer->vspeed);
    b.Bool(M_visible, layer->visible);
    b.Real(M_beginScript, MethodId(&layer->scriptBegin));
    b.Real(M_endScript, MethodId(&layer->scriptEnd));
    // The effect is read the way the scripts are: an effect struct gives -1.
    b.Real(M_effect, MethodId(&layer->effect));
    b.Bool(M_effectEnabled, layer->effectEnabled);
    b.Bool(M_effectToBeEnabled, layer->effectEnabledRequested);
    b.Asset(M_shaderID, ASSET_SHADER, layer->shader);
    if (layer->effectParams) {
        RValue info;
        info.flags = 0;
        RValue_InitUndefined(&info);
        EffectInfoStruct(&info, layer->effectParams);
        b.Value(M_effectInfo, &info);
    }
    if (!withElements) return;
    std::vector<const LayerElement*> elements;
    for (const LayerElement* e = layer->elements.first; e; e = e->next) elements.push_back(e);
    RValue list;
    MakeArray(&list, static_cast<int32_t>(elements.size()),
              [&](RValue* item, int32_t i) { ElementStruct(item, elements[static_cast<size_t>(i)], withCells); });
    b.Value(M_elements, &list);
}

void InstanceStruct(RValue* out, const RoomInstanceRecord& record) {
    Builder b(out);
    b.Real(M_x, record.x);
    b.Real(M_y, record.y);
    // A record may name an object that does not exist (room_instance_add takes any index).
    const char* object = Object_Exists(record.object_index) ? Object_GetName(record.object_index) : nullptr;
    b.String(M_object_index, object ? object : "<undefined>");
    b.Real(M_creation_code, FunctionIdOfCode(record.creation_code));
    b.Real(M_pre_creation_code, FunctionIdOfCode(record.pre_creation_code));
    b.Real(M_xscale, record.xscale);
    b.Real(M_yscale, record.yscale);
    b.Real(M_image_speed, record.image_speed);
    b.Real(M_image_index, record.image_index);
    b.Real(M_colour, record.colour);
    b.Real(M_angle, record.angle);
    b.Ref(M_id, REFTAG_INSTANCE, static_cast<int32_t>(record.id));
}

bool Flag(int argc, const RValue* args, int32_t i, bool absent) {
    if (argc <= i || RValue_Kind(&args[i]) == VALUE_UNDEFINED) return absent;
    return Arg_GetBool(args, i);
}

} // namespace

void F_room_get_info(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Slots();
    PaddedArgs<1> padded;
    RValue* first = padded.Get(argc, args);
    int32_t index = Arg_GetRefIndex(first, 0, REFTAG_ROOM, Room_Count(), nullptr, false, false);
    const bool views = Flag(argc, args, 1, true), instances = Flag(argc, args, 2, true),
               layers = Flag(argc, args, 3, true), elements = Flag(argc, args, 4, true),
               cells = Flag(argc, args, 5, true), live = Flag(argc, args, 6, false);
    CRoom* room = Room_GetByIndex(index);
    if (live) {
        if (index == g_CurrentRoomIndex && g_CurrentRoom) room = g_CurrentRoom;
        else if (CRoom* kept = Run_GetLiveRoom(index)) room = kept;
    }
    RValue_Release(&result);
    RValue_InitUndefined(&result);
    if (!room) return;

    Builder b(&result);
    GCContainerScope scope(result.obj);
    b.Real(M_width, room->width);
    b.Real(M_height, room->height);
    b.Bool(M_persistent, room->persistent);
    b.Real(M_creationCode, FunctionIdOfCode(room->creationCodeId));
    b.Bool(M_physicsWorld, room->physicsWorld);
    b.Real(M_physicsGravityX, room->physicsGravityX);
    b.Real(M_physicsGravityY, room->physicsGravityY);
    b.Real(M_physicsPixToMeters, room->physicsPixToMeters);
    b.Bool(M_enableViews, room->enableViews);
    b.Bool(M_clearViewportBackground, room->clearViewportBackground);
    if (views) {
        RValue list;
        MakeArray(&list, ROOM_VIEW_COUNT, [&](RValue* item, int32_t i) { ViewStruct(item, room->views[i]); });
        b.Value(M_views, &list);
    }
    if (layers) {
        std::vector<const CRoomLayer*> list;
        for (const CRoomLayer* l = room->layers.list.first; l; l = l->next) list.push_back(l);
        RValue array;
        MakeArray(&array, static_cast<int32_t>(list.size()), [&](RValue* item, int32_t i) {
            LayerStruct(item, list[static_cast<size_t>(i)], elements, cells);
        });
        b.Value(M_layers, &array);
    }
    if (instances) {
        static const std::vector<RoomInstanceRecord> kNone;
        const std::vector<RoomInstanceRecord>& records = room->instanceRecords ? *room->instanceRecords : kNone;
        RValue array;
        MakeArray(&array, static_cast<int32_t>(records.size()),
                  [&](RValue* item, int32_t i) { InstanceStruct(item, records[static_cast<size_t>(i)]); });
        b.Value(M_instances, &array);
    }
}
