// Sequence and animation-curve built-ins: scripts create, find, destroy and assemble sequences,
// tracks, keyframes, keys, curves, channels and points. The objects handed out are the
// collected sequence objects themselves, with their script properties.
#include <cstring>

#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Code/Code_String.h"
#include "Files/Function/Function_Math_Internal.h"
#include "Files/Function/Function_Resource_Asset.h"
#include "Files/Function/Function_Resource_Internal.h"
#include "Files/Object/Object_Main.h"
#include "Files/Sequence/AnimCurve_Class.h"
#include "Files/Sequence/Sequence_Class.h"
#include "Files/Sequence/Sequence_Main.h"
#include "Files/Sequence/Sequence_Manager.h"
#include "Files/Sequence/Sequence_Track.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int32_t kCurveTag = REFTAG_ASSET_FAMILY | ASSET_ANIMCURVE;
constexpr int32_t kSequenceTag = REFTAG_ASSET_FAMILY | ASSET_SEQUENCE;

void SetReal(RValue& result, double value) {
    RValue_Release(&result);
    RValue_InitReal(&result, value);
}

// The argument as an object of the kind, or null.
template <typename T>
T* ObjectArg(const RValue* value, int32_t kind) {
    return RValue_Kind(value) == VALUE_OBJECT && value->obj && value->obj->m_objectKind == kind
               ? static_cast<T*>(value->obj)
               : nullptr;
}

// A sequence or curve of the table (one that left it is no longer valid).
CSequence* RegisteredSequence(const RValue* args) {
    auto* s = static_cast<CSequence*>(Sequence_FromValue(args, 0));
    return g_SequenceManager.Contains(s) ? s : nullptr;
}
CAnimCurve* RegisteredCurve(const RValue* args) {
    auto* c = static_cast<CAnimCurve*>(AnimCurve_FromValue(args, 0));
    return g_AnimCurveManager.Contains(c) ? c : nullptr;
}

// ---- sequences

KW_BUILTIN(F_sequence_create) {
    (void)self, (void)other, (void)argc, (void)args;
    SetReal(result, -1);
    CSequence* s = g_SequenceManager.CreateSequence();
    if (!s) {
        RaiseRuntimeError("sequence_create() - could not create new sequence");
        return;
    }
    RValue_AssignObject(&result, s);
}

KW_BUILTIN(F_sequence_destroy) {
    (void)self, (void)other;
    SetReal(result, -1);
    if (argc != 1) {
        RaiseRuntimeError("sequence_destroy() - requires a sequence ID or object");
        return;
    }
    CSequence* s = RegisteredSequence(args);
    if (!s) {
        RaiseRuntimeError("sequence_destroy() - specified sequence not valid");
        return;
    }
    if (s->fromDataFile) {
        RaiseRuntimeError("sequence_destroy() - can't delete a sequence created in the IDE");
        return;
    }
    g_SequenceManager.DestroySequence(s);
}

KW_BUILTIN(F_sequence_exists) {
    (void)self, (void)other;
    SetReal(result, -1);
    if (argc != 1) {
        RaiseRuntimeError("sequence_exists() - requires a sequence ID or struct");
        return;
    }
    if (RValue_Kind(&args[0]) == VALUE_OBJECT) {
        SetReal(result, g_SequenceManager.Contains(ObjectArg<CSequence>(&args[0], OBJECT_KIND_SEQUENCE)) ? 1 : 0);
        return;
    }
    resourcefn::ExistsQuery(result, args, kSequenceTag, Sequence_Count(), Sequence_Exists);
}

KW_BUILTIN(F_sequence_get) {
    (void)self, (void)other;
    SetReal(result, -1);
    if (argc != 1) {
        RaiseRuntimeError("sequence_get() - requires a sequence ID");
        return;
    }
    VXObjectBase* s = Sequence_FromValue(args, 0);
    if (!s) {
        RaiseRuntimeError("sequence_get() - specified sequence not valid");
        return;
    }
    RValue_AssignObject(&result, s);
}

KW_BUILTIN(F_sequence_get_objects) {
    (void)self, (void)other;
    SetReal(result, -1);
    if (argc != 1) {
        RaiseRuntimeError("sequence_get_objects() - wrong number of arguments");
        return;
    }
    auto* s = static_cast<CSequence*>(Sequence_FromValue(args, 0));
    if (!s) return;
    int32_t count = 0;
    int32_t* objects = s->GetObjects(&count);
    RValue_Release(&result);
    RValue_InitUndefined(&result);
    RValueArray* record = RValue_MakeNewArray(&result);
    if (record && count > 0 && RValueArray_Reserve(record, count)) {
        record->length = count;
        for (int32_t i = 0; i < count; ++i) AssetRef_Init(&record->items[i], ASSET_OBJECT, objects[i]);
    }
    MemoryManager_Free(objects);
}

KW_BUILTIN(F_sequence_instance_override_object) {
    (void)self, (void)other;
    SetReal(result, -1);
    if (argc != 3) {
        RaiseRuntimeError("sequence_instance_override_object() - wrong number of arguments");
        return;
    }
    auto* in = ObjectArg<CSequenceInstance>(&args[0], OBJECT_KIND_SEQUENCE_INSTANCE);
    CSequence* s = in ? g_SequenceManager.GetSequence(in->sequenceIndex) : nullptr;
    if (!s) {
        RaiseRuntimeError("sequence_instance_override_object() - specified sequence instance is not valid");
        return;
    }
    const int32_t object = Arg_GetRefIndex(args, 1, REFTAG_OBJECT, Object_Count(), nullptr, false, false);
    const int32_t id = Arg_GetInt32(args, 2);
    SequenceTrackStackGuard sequenceLevel(s);
    in->CreateTrackInstances(s->firstTrack, object, id, -1);
}

// The key class of a keyframe or key type; null for a type without keys.
CTrackKeyBase* NewKey(int32_t type) {
    switch (type) {
    case TRACK_GRAPHIC: return new CGraphicTrackKey();
    case TRACK_AUDIO: return new CAudioTrackKey();
    case TRACK_REAL: return new CRealTrackKey();
    case TRACK_COLOUR: return new CColorTrackKey();
    case TRACK_BOOL: return new CBoolTrackKey();
    case TRACK_STRING: return new CStringTrackKey();
    case TRACK_SEQUENCE: return new CSequenceTrackKey();
    case TRACK_SPRITEFRAMES: return new CSpriteFramesTrackKey();
    case TRACK_INSTANCE: return new CInstanceTrackKey();
    case 15: return new CMessageEventKey();
    case 16: return new CMomentEventKey();
    case TRACK_TEXT: return new CTextTrackKey();
    case TRACK_PARTICLE: return new CParticleTrackKey();
    default: return nullptr;
    }
}

CKeyframeBase* NewKeyframe(int32_t type) {
    switch (type) {
    case TRACK_GRAPHIC: return new Keyframe<CGraphicTrackKey>();
    case TRACK_AUDIO: return new Keyframe<CAudioTrackKey>();
    case TRACK_REAL: return new Keyframe<CRealTrackKey>();
    case TRACK_COLOUR: return new Keyframe<CColorTrackKey>();
    case TRACK_BOOL: return new Keyframe<CBoolTrackKey>();
    case TRACK_STRING: return new Keyframe<CStringTrackKey>();
    case TRACK_SEQUENCE: return new Keyframe<CSequenceTrackKey>();
    case TRACK_SPRITEFRAMES: return new Keyframe<CSpriteFramesTrackKey>();
    case TRACK_INSTANCE: return new Keyframe<CInstanceTrackKey>();
    case 15: return new Keyframe<CMessageEventKey>();
    case 16: return new Keyframe<CMomentEventKey>();
    case TRACK_TEXT: return new Keyframe<CTextTrackKey>();
    case TRACK_PARTICLE: return new Keyframe<CParticleTrackKey>();
    default: return nullptr;
    }
}

// The three constructors: a type argument, the object, or -1 with the error.
template <typename Make>
void Construct(RValue& result, int argc, const RValue* args, const char* countError, const char* typeError, Make make) {
    SetReal(result, -1);
    if (argc != 1) {
        RaiseRuntimeError("%s", countError);
        return;
    }
    VXObjectBase* made = make(Arg_GetInt32(args, 0));
    if (!made) {
        RaiseRuntimeError("%s", typeError);
        return;
    }
    RValue_AssignObject(&result, made);
}

KW_BUILTIN(F_sequence_keyframe_new) {
    (void)self, (void)other;
    // The message keeps the function's older name.
    Construct(result, argc, args, "sequencekeyframe_new() - requires a type parameter", "Unsupported keyframe type",
              NewKeyframe);
}

KW_BUILTIN(F_sequence_keyframedata_new) {
    (void)self, (void)other;
    Construct(result, argc, args, "sequencekeyframedata_new() - requires a type parameter", "Unsupported keyframe type",
              NewKey);
}

KW_BUILTIN(F_sequence_track_new) {
    (void)self, (void)other;
    Construct(result, argc, args, "sequencetrack_new() - requires a type parameter", "Unsupported track type",
              SequenceTrack_Create);
}

// ---- animation curves

KW_BUILTIN(F_animcurve_create) {
    (void)self, (void)other, (void)argc, (void)args;
    SetReal(result, -1);
    CAnimCurve* c = g_AnimCurveManager.CreateCurve();
    if (!c) {
        RaiseRuntimeError("animcurve_create() - could not create new curve");
        return;
    }
    RValue_AssignObject(&result, c);
}

KW_BUILTIN(F_animcurve_destroy) {
    (void)self, (void)other;
    SetReal(result, -1);
    if (argc != 1) {
        RaiseRuntimeError("animcurve_destroy() - requires a curve ID or object");
        return;
    }
    CAnimCurve* c = RegisteredCurve(args);
    if (!c) {
        RaiseRuntimeError("animcurve_destroy() - specified curve not valid");
        return;
    }
    if (c->fromDataFile) {
        RaiseRuntimeError("animcurve_destroy() - can't delete a curve created in the IDE");
        return;
    }
    g_AnimCurveManager.Destroy(c);
}

KW_BUILTIN(F_animcurve_exists) {
    (void)self, (void)other;
    SetReal(result, -1);
    if (argc != 1) {
        RaiseRuntimeError("animcurve_exists() - requires an animcurve ID or struct");
        return;
    }
    if (RValue_Kind(&args[0]) == VALUE_OBJECT) {
        SetReal(result, g_AnimCurveManager.Contains(ObjectArg<CAnimCurve>(&args[0], OBJECT_KIND_ANIMCURVE)) ? 1 : 0);
        return;
    }
    resourcefn::ExistsQuery(result, args, kCurveTag, AnimCurve_Count(), AnimCurve_Exists);
}

KW_BUILTIN(F_animcurve_get) {
    (void)self, (void)other;
    SetReal(result, -1);
    if (argc != 1) {
        RaiseRuntimeError("animcurve_get() - requires a curve ID");
        return;
    }
    VXObjectBase* c = AnimCurve_FromValue(args, 0);
    if (!c) {
        RaiseRuntimeError("animcurve_get() - specified curve not valid");
        return;
    }
    RValue_AssignObject(&result, c);
}

// The first channel of that name, byte for byte; -1 when none.
int32_t ChannelNamed(const CAnimCurve* c, const char* name) {
    for (int32_t i = 0; i < c->channelCount; ++i)
        if (c->channels[i] && c->channels[i]->name && std::strcmp(c->channels[i]->name, name) == 0) return i;
    return -1;
}

KW_BUILTIN(F_animcurve_get_channel) {
    (void)self, (void)other;
    SetReal(result, -1);
    if (argc != 2) {
        RaiseRuntimeError("animcurve_get_channel() - wrong number of arguments");
        return;
    }
    CAnimCurve* c = nullptr;
    if (RValue_Kind(&args[0]) == VALUE_OBJECT) {
        c = ObjectArg<CAnimCurve>(&args[0], OBJECT_KIND_ANIMCURVE);
        if (!c) {
            RaiseRuntimeError(
                "animcurve_get_channel() - invalid object specified as curve object (either null or wrong type)");
            return;
        }
    } else {
        c = g_AnimCurveManager.GetCurve(static_cast<int32_t>(Arg_GetRefOrIndex(args, 0, kCurveTag, true)));
        if (!c) return;
    }
    if (RValue_Kind(&args[1]) == VALUE_STRING) {
        const int32_t i = ChannelNamed(c, RValue_StringOrEmpty(&args[1]));
        if (i >= 0) RValue_AssignObject(&result, c->channels[i]);
        return;
    }
    const int32_t i = Arg_GetInt32(args, 1);
    if (i < 0 || i >= c->channelCount) {
        RaiseRuntimeError("animcurve_get_channel() - specified channel index out of range");
        return;
    }
    if (!c->channels[i]) {
        RaiseRuntimeError("animcurve_get_channel() - specified channel is invalid");
        return;
    }
    RValue_AssignObject(&result, c->channels[i]);
}

KW_BUILTIN(F_animcurve_get_channel_index) {
    (void)self, (void)other;
    SetReal(result, -1);
    if (argc != 2) {
        RaiseRuntimeError("animcurve_get_channel_index() - wrong number of arguments");
        return;
    }
    auto* c = static_cast<CAnimCurve*>(AnimCurve_FromValue(args, 0));
    if (!c) {
        // The message names animcurve_get, as it always has.
        RaiseRuntimeError("animcurve_get() - specified curve not valid");
        return;
    }
    if (RValue_Kind(&args[1]) != VALUE_STRING) {
        RaiseRuntimeError("animcurve_get_channel() - second parameter must be channel name");
        return;
    }
    SetReal(result, ChannelNamed(c, RValue_StringOrEmpty(&args[1])));
}

KW_BUILTIN(F_animcurve_channel_new) {
    (void)self, (void)other, (void)argc, (void)args;
    RValue_AssignObject(&result, new CAnimCurveChannel());
}

KW_BUILTIN(F_animcurve_point_new) {
    (void)self, (void)other, (void)argc, (void)args;
    RValue_AssignObject(&result, new CCurvePoint());
}

KW_BUILTIN(F_animcurve_channel_evaluate) {
    (void)self, (void)other;
    SetReal(result, 0);
    if (argc != 2) {
        RaiseRuntimeError("animcurve_channel_evaluate() - wrong number of arguments");
        return;
    }
    auto* channel = ObjectArg<CAnimCurveChannel>(&args[0], OBJECT_KIND_ANIMCURVE_CHANNEL);
    if (!channel) {
        RaiseRuntimeError("animcurve_channel_evaluate() - first parameter is not valid animation curve channel");
        return;
    }
    SetReal(result, channel->Evaluate(static_cast<float>(RValue_ToReal(&args[1]))));
}

const resourcefn::Row kCurveSequenceRows[] = {
    {"animcurve_get", F_animcurve_get, 1},
    {"animcurve_get_channel", F_animcurve_get_channel, 2},
    {"animcurve_get_channel_index", F_animcurve_get_channel_index, 2},
    {"animcurve_channel_evaluate", F_animcurve_channel_evaluate, 2},
    {"sequence_create", F_sequence_create, 0},
    {"sequence_destroy", F_sequence_destroy, 1},
    {"sequence_get", F_sequence_get, 1},
    {"sequence_exists", F_sequence_exists, 1},
    {"animcurve_create", F_animcurve_create, 0},
    {"animcurve_destroy", F_animcurve_destroy, 1},
    {"animcurve_exists", F_animcurve_exists, 1},
    {"animcurve_channel_new", F_animcurve_channel_new, 0},
    {"animcurve_point_new", F_animcurve_point_new, 0},
    {"sequence_keyframe_new", F_sequence_keyframe_new, 1},
    {"sequence_keyframedata_new", F_sequence_keyframedata_new, 1},
    {"sequence_track_new", F_sequence_track_new, 1},
    {"sequence_get_objects", F_sequence_get_objects, 1},
    {"sequence_instance_override_object", F_sequence_instance_override_object, 3},
};

} // namespace

namespace resourcefn {
RowList CurveSequenceRows() { return graphicsfn::Rows(kCurveSequenceRows); }
} // namespace resourcefn
