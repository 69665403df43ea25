// Built-ins of background, sprite and particle-system elements. Every one follows the element frame: preset,
// count, miss value, room acted on, element of argument 0 through the last-found element, kind;
// setters read their value only once the element is found.
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_Result.h"
#include "Files/Room/Room_LayerBuiltins.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Particle/Particle_System.h"
#include "Files/Room/Room_Main.h"
#include "Files/Room/Room_SequenceServices.h"
#include "Files/Room/Room_UILayerSeam.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"

namespace {

constexpr int32_t kTagSprite = 0x1000001;
constexpr int kNoCount = -1;

// ---- Backgrounds ----

BackgroundRecord* BackgroundFrame(RValue& result, const char* name, int argc, int count, const RValue* args,
                                  double preset, double miss) {
    auto* e = Layer_ElementFrameAs<BackgroundElement>(result, name, argc, count, args, LAYER_ELEMENT_BACKGROUND, preset,
                                                      miss);
    return e ? e->record : nullptr;
}

} // namespace

#define WITH_BACKGROUND(name, count, miss)                                                                        \
    BackgroundRecord* b = BackgroundFrame(result, #name, argc, count, args, -1, miss);                            \
    if (!b) return

LAYER_BUILTIN(layer_background_create) {
    RValue_AssignReal(&result, -1);
    CRoom* room = nullptr;
    CRoomLayer* layer = Layer_CreateTarget(argc, 2, "layer_background_create() - wrong number of arguments", args,
                                           "layer_background_create() - could not find specified layer in current room",
                                           false, &room);
    if (!layer) return;
    auto* e = static_cast<BackgroundElement*>(Layer_NewElement(LAYER_ELEMENT_BACKGROUND));
    e->record = new BackgroundRecord{1, 0, Arg_GetInt32(args, 1), 0, 0, 1, 1, 0, -1, 1, 0, 1, 0};
    RValue_AssignReal(&result, Layer_AddElement(room, layer, e, room == g_CurrentRoom));
}

LAYER_BUILTIN(layer_background_destroy) { Layer_DestroyBuiltin(result, "layer_background_destroy", argc, args); }

LAYER_BUILTIN(layer_background_exists) {
    Layer_ExistsBuiltin(result, "layer_background_exists", argc, args, LAYER_ELEMENT_BACKGROUND);
}

LAYER_BUILTIN(layer_background_get_id) {
    RValue_AssignReal(&result, -1);
    if (!Layer_CountIs(argc, 1, "layer_background_get_id() - wrong number of arguments")) return;
    CRoom* room = Layer_GetTargetRoom();
    CRoomLayer* layer = room ? Layer_FromArgument(room, args, 0) : nullptr;
    if (!layer) return;
    // A background from the data file carries its layer's name; else the one nearest the end.
    int32_t id = Layer_NamedElementId(layer, layer->name, LAYER_ELEMENT_BACKGROUND);
    for (LayerElement* e = layer->elements.last; e && id == -1; e = e->prev)
        if (e->kind == LAYER_ELEMENT_BACKGROUND) id = e->id;
    if (id != -1) RValue_AssignReal(&result, id);
}

#define BACKGROUND_SETTER(name, statement)                                                                        \
    LAYER_BUILTIN(name) {                                                                                          \
        WITH_BACKGROUND(name, 2, -1);                                                                             \
        statement;                                                                                                \
    }
BACKGROUND_SETTER(layer_background_visible, b->visible = Arg_GetBool(args, 1) ? 1 : 0)
BACKGROUND_SETTER(layer_background_htiled, b->htiled = Arg_GetBool(args, 1) ? 1 : 0)
BACKGROUND_SETTER(layer_background_vtiled, b->vtiled = Arg_GetBool(args, 1) ? 1 : 0)
BACKGROUND_SETTER(layer_background_stretch, b->stretch = Arg_GetBool(args, 1) ? 1 : 0)
BACKGROUND_SETTER(layer_background_xscale, b->xscale = Arg_GetFloat(args, 1))
BACKGROUND_SETTER(layer_background_yscale, b->yscale = Arg_GetFloat(args, 1))
BACKGROUND_SETTER(layer_background_blend, b->blend = Arg_GetInt32(args, 1))
BACKGROUND_SETTER(layer_background_alpha, b->alpha = Arg_GetFloat(args, 1))
BACKGROUND_SETTER(layer_background_speed, b->imageSpeed = Arg_GetFloat(args, 1))
BACKGROUND_SETTER(layer_background_index,
                  b->imageIndex = WrapFloat(Arg_GetFloat(args, 1), static_cast<float>(Sprite_GetFrameCount(b->sprite))))
// Also registered as layer_background_change; the frame index stays.
BACKGROUND_SETTER(layer_background_sprite, b->sprite = Arg_GetRefIndexChecked(args, 1, kTagSprite, nullptr, true, false))
#undef BACKGROUND_SETTER

#define BACKGROUND_GETTER(name, miss, value)                                                                      \
    LAYER_BUILTIN(name) {                                                                                          \
        WITH_BACKGROUND(name, 1, miss);                                                                           \
        RValue_AssignReal(&result, value);                                                                        \
    }
BACKGROUND_GETTER(layer_background_get_visible, 1, b->visible ? 1 : 0)
BACKGROUND_GETTER(layer_background_get_htiled, 0, b->htiled ? 1 : 0)
BACKGROUND_GETTER(layer_background_get_vtiled, 0, b->vtiled ? 1 : 0)
BACKGROUND_GETTER(layer_background_get_stretch, 0, b->stretch ? 1 : 0)
BACKGROUND_GETTER(layer_background_get_xscale, 1, b->xscale)
BACKGROUND_GETTER(layer_background_get_yscale, 1, b->yscale)
BACKGROUND_GETTER(layer_background_get_blend, 0, Layer_Colour(b->blend))
BACKGROUND_GETTER(layer_background_get_alpha, 0, b->alpha)
BACKGROUND_GETTER(layer_background_get_index, -1, b->imageIndex)
BACKGROUND_GETTER(layer_background_get_speed, 0, b->imageSpeed)
#undef BACKGROUND_GETTER

LAYER_BUILTIN(layer_background_get_sprite) {
    Result_SetRef(&result, kTagSprite, -1);
    if (!Layer_CountIs(argc, 1, "layer_background_get_sprite() - wrong number of arguments")) return;
    auto* e = static_cast<BackgroundElement*>(Layer_ElementArgument(args, LAYER_ELEMENT_BACKGROUND));
    if (e && e->record) Result_SetRef(&result, kTagSprite, e->record->sprite);
}

#undef WITH_BACKGROUND

// ---- Sprites ----

namespace {

// Placed by a UI layer: the placing item moves after a fresh layout; the element takes its new
// place at the next layout.
void PlaceSprite(SpriteElement* s, int32_t axis, float value) {
    float& field = axis == 0 ? s->x : s->y;
    if (s->layer && s->layer->kind != LAYER_KIND_ROOM && s->uiItem)
        UILayer_MoveItem(s->layer, s->uiItem, axis, value - field);
    else field = value;
}

} // namespace

#define WITH_SPRITE(name, count, preset, miss)                                                                    \
    auto* s = Layer_ElementFrameAs<SpriteElement>(result, #name, argc, count, args, LAYER_ELEMENT_SPRITE, preset, miss);                               \
    if (!s) return

LAYER_BUILTIN(layer_sprite_create) {
    RValue_AssignReal(&result, -1);
    CRoom* room = nullptr;
    CRoomLayer* layer = Layer_CreateTarget(argc, 4, "layer_sprite_create() - wrong number of arguments", args,
                                           "layer_sprite_create() - could not find specified layer in current room\n",
                                           false, &room);
    if (!layer) return;
    SpriteElement* s = Layer_NewSpriteElement();
    s->sprite = Arg_GetInt32(args, 3);
    s->x = Arg_GetFloat(args, 1);
    s->y = Arg_GetFloat(args, 2);
    RValue_AssignReal(&result, Layer_AddElement(room, layer, s, room == g_CurrentRoom));
}

LAYER_BUILTIN(layer_sprite_destroy) { Layer_DestroyBuiltin(result, "layer_sprite_destroy", argc, args); }

LAYER_BUILTIN(layer_sprite_exists) {
    Layer_ExistsBuiltin(result, "layer_sprite_exists", argc, args, LAYER_ELEMENT_SPRITE);
}

LAYER_BUILTIN(layer_sprite_get_id) {
    Layer_NamedIdBuiltin(result, "layer_sprite_get_id", argc, args, LAYER_ELEMENT_SPRITE);
}

LAYER_BUILTIN(layer_sprite_index) {
    WITH_SPRITE(layer_sprite_index, 2, 0, 0);
    float value = Arg_GetFloat(args, 1);
    // Frames that come from a sequence wrap, and the frame time follows the keyframe.
    const CSprite* sprite = Sprite_GetByIndex(s->sprite);
    float wrapped = value, frameTime = 0;
    if (sprite && sprite->sequence && Sequence_SpriteFramesTime(sprite->sequence, value, &wrapped, &frameTime)) {
        value = wrapped;
        s->frameTime = frameTime;
    }
    s->imageIndex = value;
}

LAYER_BUILTIN(layer_sprite_x) {
    WITH_SPRITE(layer_sprite_x, kNoCount, 0, 0);
    PlaceSprite(s, 0, Arg_GetFloat(args, 1));
}
LAYER_BUILTIN(layer_sprite_y) {
    WITH_SPRITE(layer_sprite_y, kNoCount, 0, 0);
    PlaceSprite(s, 1, Arg_GetFloat(args, 1));
}

#define SPRITE_SETTER(name, statement)                                                                            \
    LAYER_BUILTIN(name) {                                                                                          \
        WITH_SPRITE(name, 2, -1, -1);                                                                             \
        statement;                                                                                                \
    }
SPRITE_SETTER(layer_sprite_change, s->sprite = Arg_GetInt32(args, 1))
SPRITE_SETTER(layer_sprite_speed, s->imageSpeed = Arg_GetFloat(args, 1))
SPRITE_SETTER(layer_sprite_xscale, s->xscale = Arg_GetFloat(args, 1))
SPRITE_SETTER(layer_sprite_yscale, s->yscale = Arg_GetFloat(args, 1))
SPRITE_SETTER(layer_sprite_angle, s->angle = Arg_GetFloat(args, 1))
SPRITE_SETTER(layer_sprite_blend, s->blend = Arg_GetInt32(args, 1))
SPRITE_SETTER(layer_sprite_alpha, s->alpha = Arg_GetFloat(args, 1))
#undef SPRITE_SETTER

#define SPRITE_GETTER(name, miss, value)                                                                          \
    LAYER_BUILTIN(name) {                                                                                          \
        WITH_SPRITE(name, 1, -1, miss);                                                                           \
        RValue_AssignReal(&result, value);                                                                        \
    }
SPRITE_GETTER(layer_sprite_get_sprite, -1, s->sprite)
SPRITE_GETTER(layer_sprite_get_index, -1, s->imageIndex)
SPRITE_GETTER(layer_sprite_get_speed, 0, s->imageSpeed)
SPRITE_GETTER(layer_sprite_get_xscale, 1, s->xscale)
SPRITE_GETTER(layer_sprite_get_yscale, 1, s->yscale)
SPRITE_GETTER(layer_sprite_get_angle, 0, s->angle)
SPRITE_GETTER(layer_sprite_get_blend, 0, Layer_Colour(s->blend))
SPRITE_GETTER(layer_sprite_get_alpha, 0, s->alpha)
SPRITE_GETTER(layer_sprite_get_x, 0, s->x)
SPRITE_GETTER(layer_sprite_get_y, 0, s->y)
#undef SPRITE_GETTER

#undef WITH_SPRITE

// ---- Particle systems ----

namespace {

constexpr int32_t kTagSystemInstance = 0x4000004;
constexpr int32_t kTagSystemAsset = 0x100000b;

} // namespace

#define WITH_PARTICLES(name, count, miss)                                                                         \
    auto* p = Layer_ElementFrameAs<ParticleElement>(result, #name, argc, count, args, LAYER_ELEMENT_PARTICLES, -1, miss);                                   \
    if (!p) return

LAYER_BUILTIN(layer_particle_get_id) {
    Layer_NamedIdBuiltin(result, "layer_particle_get_id", argc, args, LAYER_ELEMENT_PARTICLES);
}

// The values show from the system's next update; they are kept even when the system is gone.
#define PARTICLE_SETTER(name, statement)                                                                          \
    LAYER_BUILTIN(name) {                                                                                          \
        WITH_PARTICLES(name, 2, -1);                                                                              \
        statement;                                                                                                \
    }
PARTICLE_SETTER(layer_particle_x, p->x = Arg_GetFloat(args, 1))
PARTICLE_SETTER(layer_particle_y, p->y = Arg_GetFloat(args, 1))
PARTICLE_SETTER(layer_particle_xscale, p->xscale = Arg_GetFloat(args, 1))
PARTICLE_SETTER(layer_particle_yscale, p->yscale = Arg_GetFloat(args, 1))
PARTICLE_SETTER(layer_particle_angle, p->angle = Arg_GetFloat(args, 1))
PARTICLE_SETTER(layer_particle_blend, p->blend = Arg_GetInt32(args, 1))
PARTICLE_SETTER(layer_particle_alpha, p->alpha = Arg_GetFloat(args, 1))
#undef PARTICLE_SETTER

#define PARTICLE_GETTER(name, miss, value)                                                                        \
    LAYER_BUILTIN(name) {                                                                                          \
        WITH_PARTICLES(name, 1, miss);                                                                            \
        RValue_AssignReal(&result, value);                                                                        \
    }
PARTICLE_GETTER(layer_particle_get_x, 0, p->x)
PARTICLE_GETTER(layer_particle_get_y, 0, p->y)
PARTICLE_GETTER(layer_particle_get_xscale, 1, p->xscale)
PARTICLE_GETTER(layer_particle_get_yscale, 1, p->yscale)
PARTICLE_GETTER(layer_particle_get_angle, 0, p->angle)
PARTICLE_GETTER(layer_particle_get_blend, 0, Layer_Colour(p->blend))
PARTICLE_GETTER(layer_particle_get_alpha, 0, p->alpha)
#undef PARTICLE_GETTER

#undef WITH_PARTICLES

// The handle, whether or not the system still exists.
LAYER_BUILTIN(layer_particle_get_instance) {
    Result_SetRef(&result, kTagSystemInstance, -1);
    if (!Layer_CountIs(argc, 1, "layer_particle_get_instance() - wrong number of arguments")) return;
    if (auto* p = static_cast<ParticleElement*>(Layer_ElementArgument(args, LAYER_ELEMENT_PARTICLES)))
        Result_SetRef(&result, kTagSystemInstance, p->systemId);
}

// The asset the element's live system was built from.
LAYER_BUILTIN(layer_particle_get_system) {
    Result_SetRef(&result, kTagSystemAsset, -1);
    if (!Layer_CountIs(argc, 1, "layer_particle_get_system() - wrong number of arguments")) return;
    auto* p = static_cast<ParticleElement*>(Layer_ElementArgument(args, LAYER_ELEMENT_PARTICLES));
    if (!p || p->systemId == -1) return;
    if (const ParticleSystem* system = ParticleSystem_Get(p->systemId))
        Result_SetRef(&result, kTagSystemAsset, system->asset);
}
