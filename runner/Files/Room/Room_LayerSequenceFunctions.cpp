// Built-ins of sequence elements: their placement, and the playback of the sequence instance
// each one plays through the sequence manager.
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Function/Function_Resource_Asset.h"
#include "Files/Room/Room_LayerBuiltins.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "Files/Room/Room_SequenceServices.h"
#include "Files/Sequence/Sequence_Class.h"
#include "Files/Sequence/Sequence_Main.h"
#include "Files/Sequence/Sequence_Manager.h"

namespace {

// Properties that scripts changed, which the sequence's evaluation then takes from the element.
constexpr uint64_t kDirtyAngle = 0x100;
constexpr uint64_t kDirtyColour = 0x400;
constexpr uint64_t kDirtyPosition = 0x4000;
constexpr uint64_t kDirtyScale = 0x8000;
constexpr uint64_t kDirtyHeadPosition = 0x1000000000000ull;

constexpr int32_t kEventDestroy = 1;

// The placement setters warn on every miss, a wrong count aside.
SequenceElement* PlacementFrame(RValue& result, const char* name, int argc, const RValue* args) {
    RValue_AssignReal(&result, -1);
    if (argc != 2) {
        RaiseRuntimeError("%s() - wrong number of arguments", name);
        return nullptr;
    }
    auto* e = static_cast<SequenceElement*>(Layer_ElementArgument(args, LAYER_ELEMENT_SEQUENCE));
    if (!e) ReportWarning("%s() - invalid sequence element specified", name);
    return e;
}

struct Playing {
    SequenceElement* element = nullptr;
    CSequenceInstance* instance = nullptr;
};

Playing InstanceFrame(RValue& result, const char* name, int argc, int count, const RValue* args, double preset) {
    auto* e = Layer_ElementFrameAs<SequenceElement>(result, name, argc, count, args, LAYER_ELEMENT_SEQUENCE, preset, preset);
    if (!e) return {};
    return {e, g_SequenceManager.GetInstance(e->instanceId)};
}

} // namespace

LAYER_BUILTIN(layer_sequence_create) {
    RValue_AssignReal(&result, -1);
    CRoom* room = nullptr;
    CRoomLayer* layer = Layer_CreateTarget(argc, 4, "layer_sequence_create() - wrong number of arguments", args,
                                           "layer_sequence_create() - could not find specified layer in current room",
                                           false, &room);
    if (!layer) return;
    VXObjectBase* sequence = Sequence_FromValue(args, 3);
    if (!sequence) {
        RaiseRuntimeError("layer_sequence_create() - couldn't find specified sequence\n");
        return;
    }
    SequenceElement* e = Layer_NewSequenceElement();
    e->x = static_cast<float>(Arg_GetReal(args, 1));
    e->y = static_cast<float>(Arg_GetReal(args, 2));
    e->sequence = Sequence_IndexOf(sequence);
    RValue_AssignReal(&result, Layer_AddElement(room, layer, e, room == g_CurrentRoom));
}

LAYER_BUILTIN(layer_sequence_destroy) {
    RValue_AssignReal(&result, -1);
    if (!Layer_CountIs(argc, 1, "layer_sequence_destroy() - wrong number of arguments")) return;
    int32_t id = Arg_GetInt32(args, 0);
    CRoom* room = Layer_GetTargetRoom();
    if (!room) return;
    LayerElement* e = Layer_FindElement(room, id, nullptr);
    bool sequence = e && e->kind == LAYER_ELEMENT_SEQUENCE;
    if (sequence) {
        int32_t instanceId = static_cast<SequenceElement*>(e)->instanceId;
        if (CSequenceInstance* instance = g_SequenceManager.GetInstance(instanceId))
            g_SequenceManager.PerformEvent(instance, kEventDestroy, 0);
    }
    // In another room an element of any kind with the id goes at once.
    if (room != g_CurrentRoom) Layer_RemoveElementById(room, id, true, false, true);
    else if (sequence) Layer_QueueElementRemoval(e);
}

LAYER_BUILTIN(layer_sequence_exists) {
    RValue_AssignReal(&result, 0);
    if (!Layer_CountIs(argc, 2, "layer_sequence_exists() - wrong number of arguments")) return;
    CRoom* room = Layer_GetTargetRoom();
    CRoomLayer* layer = room ? Layer_FromArgument(room, args, 0) : nullptr;
    if (!layer || RValue_Kind(&args[1]) == VALUE_UNDEFINED) return;
    if (Layer_HoldsAs(layer, Arg_GetInt32(args, 1), LAYER_ELEMENT_SEQUENCE)) RValue_AssignReal(&result, 1);
}

#define SEQUENCE_PLACE(name, statement, bit)                                                                      \
    LAYER_BUILTIN(name) {                                                                                          \
        SequenceElement* e = PlacementFrame(result, #name, argc, args);                                           \
        if (!e) return;                                                                                           \
        statement;                                                                                                \
        e->dirtyFlags |= bit;                                                                                     \
    }
SEQUENCE_PLACE(layer_sequence_x, e->x = Arg_GetFloat(args, 1), kDirtyPosition)
SEQUENCE_PLACE(layer_sequence_y, e->y = Arg_GetFloat(args, 1), kDirtyPosition)
SEQUENCE_PLACE(layer_sequence_xscale, e->xscale = Arg_GetFloat(args, 1), kDirtyScale)
SEQUENCE_PLACE(layer_sequence_yscale, e->yscale = Arg_GetFloat(args, 1), kDirtyScale)
SEQUENCE_PLACE(layer_sequence_angle, e->angle = Arg_GetFloat(args, 1), kDirtyAngle)
SEQUENCE_PLACE(layer_sequence_alpha, e->alpha = Arg_GetFloat(args, 1), kDirtyColour)
SEQUENCE_PLACE(layer_sequence_blend, e->blend = Arg_GetInt32(args, 1), kDirtyColour)
#undef SEQUENCE_PLACE

#define WITH_INSTANCE(name, count, preset)                                                                        \
    Playing playing = InstanceFrame(result, #name, argc, count, args, preset);                                    \
    CSequenceInstance* instance = playing.instance;                                                                \
    if (!instance) return

LAYER_BUILTIN(layer_sequence_headpos) {
    WITH_INSTANCE(layer_sequence_headpos, 2, -1);
    float value = Arg_GetFloat(args, 1);
    float length = 0;
    if (!(value > 0)) value = 0;
    else if (Sequence_GetLength(instance->sequenceIndex, &length) && value >= length) value = length;
    if (instance->headPosition == value && instance->prevHeadPosition == value) return;
    instance->headPosition = instance->prevHeadPosition = value;
    playing.element->dirtyFlags |= kDirtyHeadPosition;
}

LAYER_BUILTIN(layer_sequence_headdir) {
    WITH_INSTANCE(layer_sequence_headdir, 2, -1);
    float value = Arg_GetFloat(args, 1);
    if (value > 0) instance->headDirection = 1;
    else if (value < 0) instance->headDirection = -1;
}

LAYER_BUILTIN(layer_sequence_speedscale) {
    WITH_INSTANCE(layer_sequence_speedscale, 2, -1);
    instance->speedScale = Arg_GetFloat(args, 1);
}

LAYER_BUILTIN(layer_sequence_pause) {
    WITH_INSTANCE(layer_sequence_pause, 1, -1);
    instance->Pause();
}

// A finished instance starts again from its end in the direction it plays.
LAYER_BUILTIN(layer_sequence_play) {
    WITH_INSTANCE(layer_sequence_play, 1, -1);
    instance->Play();
    if (!instance->finished) return;
    float length = 0;
    if (instance->headDirection >= 0) instance->headPosition = instance->prevHeadPosition = 0;
    else if (Sequence_GetLength(instance->sequenceIndex, &length))
        instance->headPosition = instance->prevHeadPosition = length - 1;
    instance->finished = false;
}

#define SEQUENCE_GETTER(name, value)                                                                              \
    LAYER_BUILTIN(name) {                                                                                          \
        auto* e = Layer_ElementFrameAs<SequenceElement>(result, #name, argc, 1, args, LAYER_ELEMENT_SEQUENCE, -1, -1);                                     \
        if (e) RValue_AssignReal(&result, value);                                                                 \
    }
SEQUENCE_GETTER(layer_sequence_get_x, e->x)
SEQUENCE_GETTER(layer_sequence_get_y, e->y)
SEQUENCE_GETTER(layer_sequence_get_xscale, e->xscale)
SEQUENCE_GETTER(layer_sequence_get_yscale, e->yscale)
SEQUENCE_GETTER(layer_sequence_get_angle, e->angle)
#undef SEQUENCE_GETTER

#define INSTANCE_GETTER(name, preset, value)                                                                      \
    LAYER_BUILTIN(name) {                                                                                          \
        WITH_INSTANCE(name, 1, preset);                                                                           \
        RValue_AssignReal(&result, value);                                                                        \
    }
INSTANCE_GETTER(layer_sequence_get_headpos, -1, instance->headPosition)
INSTANCE_GETTER(layer_sequence_get_headdir, 1, instance->headDirection)
INSTANCE_GETTER(layer_sequence_get_speedscale, -1, instance->speedScale)
INSTANCE_GETTER(layer_sequence_is_paused, -1, instance->paused ? 1 : 0)
INSTANCE_GETTER(layer_sequence_is_finished, -1, instance->finished ? 1 : 0)
#undef INSTANCE_GETTER

LAYER_BUILTIN(layer_sequence_get_length) {
    WITH_INSTANCE(layer_sequence_get_length, 1, -1);
    float length = 0;
    if (Sequence_GetLength(instance->sequenceIndex, &length)) RValue_AssignReal(&result, length);
}

LAYER_BUILTIN(layer_sequence_get_instance) {
    WITH_INSTANCE(layer_sequence_get_instance, 1, -1);
    RValue_AssignObject(&result, instance);
}

LAYER_BUILTIN(layer_sequence_get_sequence) {
    WITH_INSTANCE(layer_sequence_get_sequence, 1, -1);
    if (VXObjectBase* sequence = Sequence_GetByIndex(instance->sequenceIndex)) RValue_AssignObject(&result, sequence);
}

#undef WITH_INSTANCE

// An element waiting for removal still counts until it goes.
LAYER_BUILTIN(sequence_instance_exists) {
    RValue_AssignBool(&result, false);
    if (!Layer_CountIs(argc, 1, "sequence_instance_exists() - wrong number of arguments")) return;
    int32_t sequence = Arg_GetInt32(args, 0);
    CRoom* room = Layer_GetTargetRoom();
    if (!room) return;
    for (int32_t id : room->sequenceElementIds) {
        LayerElement* e = Layer_FindElement(room, id, nullptr);
        // The list holds sequence elements only; the kind is read without the removal flag.
        if (e && e->Kind() == LAYER_ELEMENT_SEQUENCE && static_cast<SequenceElement*>(e)->sequence == sequence) {
            RValue_AssignBool(&result, true);
            return;
        }
    }
}
