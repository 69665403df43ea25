// Playback of sequence instances: the head's advance and loop modes, the evaluation of the tracks
// at the new head, the message and moment keyframes passed (queued, then dispatched as "sequence
// event" async maps with a Broadcast Message pass, and as moment method calls), the sequences'
// own event methods, pausing and resuming.
#include <cmath>
#include <vector>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/Instance_Class.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Method.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Graphics_API/Graphics_Math.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Dispatch.h"
#include "Files/Run/Run_EventInstances.h"
#include "Files/Run/Run_Main.h"
#include "Files/Sequence/Sequence_Class.h"
#include "Files/Sequence/Sequence_Manager.h"
#include "Files/Sequence/Sequence_Track.h"
#include "Files/Sequence/Sequence_TrackEval.h"
#include "Files/Sound/Audio_BusStruct.h"
#include "Files/Sound/Audio_Interface.h"
#include "Files/Room/Room_SequenceServices.h"
#include "Files/Sprite/Sprite_Class.h"

namespace {

struct PendingMessage {
    CKeyframeBase* keyframe;
    int32_t elementId;
};
struct PendingMoment {
    CKeyframeBase* keyframe;
    CSequenceInstance* instance;
};

// The events passed in this step; the storage is kept from step to step.
std::vector<PendingMessage> PendingMessageEvents;
std::vector<PendingMoment> PendingMomentEvents;
std::vector<PendingMessage> PendingSpriteMessageEvents;

constexpr int32_t kBroadcastType = 7, kBroadcastSubtype = 76;

// The advance of one update in frames: frames per step, or frames per second over the game speed.
float StepOf(const CSequence* s, double fps) {
    if (s->playbackSpeedType != 0) return s->playbackSpeed;
    return static_cast<float>(static_cast<double>(s->playbackSpeed) / fps);
}

// The keyframes of a store passed between two heads, in the order passed, handed to `add`.
template <typename Add>
void CollectPassed(CKeyFrameStoreBase* store, const CSequence* s, double fps, float speedScale, float direction,
                   float prevHead, float head, bool wrapped, Add add) {
    if (!store || store->GetNumKeyframes() == 0) return;
    float step = StepOf(s, fps);
    if (speedScale != 0) step *= speedScale;
    if (step < 0) {
        step = -step;
        direction = -direction;
    }
    int32_t firsts[2], lasts[2];
    if (!store->FindKeysPassed(s->loopmode, 1.0f / step, s->length, prevHead, head, direction, firsts, lasts, true,
                               wrapped))
        return;
    for (int32_t run = 0; run < 2; ++run) {
        if (firsts[run] == -1) continue;
        const int32_t by = firsts[run] <= lasts[run] ? 1 : -1;
        for (int32_t i = firsts[run];; i += by) {
            if (CKeyframeBase* k = store->At(i)) add(k);
            if (i == lasts[run]) break;
        }
    }
}

// The method in an object's own member, or null.
CScriptRef* MethodIn(VXObjectBase* object, const char* member) {
    RValue* value = object ? VXObjectBase_FindNamedMember(object, member) : nullptr;
    if (!value || RValue_Kind(value) != VALUE_OBJECT || !value->obj || value->obj->m_objectKind != OBJECT_KIND_METHOD)
        return nullptr;
    return static_cast<CScriptRef*>(value->obj);
}

// Calls a method with the sequence instance as self: its bound self is cleared first.
void CallWithInstance(CScriptRef* method, CSequenceInstance* instance) {
    RValue_AssignReal(&method->m_boundSelf, 0);
    RValue methodValue, result;
    methodValue.flags = result.flags = 0;
    RValue_InitObject(&methodValue, method);
    RValue_InitUndefined(&result);
    Method_CallWithSelf(reinterpret_cast<CInstance*>(instance), &result, &methodValue, 0, nullptr);
    RValue_Release(&result);
    RValue_Release(&methodValue);
}

const char* EventMethodName(int32_t type, int32_t subtype, bool roomWide) {
    if (!roomWide) {
        if (type == 0) return "event_create";
        if (type == 1) return "event_destroy";
        if (type == 12) return "event_clean_up";
    }
    if (type == 3) {
        if (subtype == 0) return "event_step";
        if (subtype == 1) return "event_step_begin";
        if (subtype == 2) return "event_step_end";
    }
    if (roomWide && type == 7) {
        if (subtype == 75) return "event_async_system";
        if (subtype == 76) return "event_broadcast_message";
    }
    return nullptr;
}

void RunEventMethod(CSequenceInstance* instance, const char* name) {
    if (!instance || !name) return;
    if (CScriptRef* method = MethodIn(g_SequenceManager.GetSequence(instance->sequenceIndex), name))
        CallWithInstance(method, instance);
}

CSequenceInstance* InstanceOf(const SequenceElement* e) {
    return e ? g_SequenceManager.GetInstance(e->instanceId) : nullptr;
}

// The element's transform: origin, scale, rotation, then the element's place plus the layer's.
void ElementMatrix(const SequenceElement* e, const CSequence* s, float out[16]) {
    const float lx = e->layer ? e->layer->x : 0, ly = e->layer ? e->layer->y : 0;
    Matrix_Identity(out);
    if (s->xorigin == 0 && s->yorigin == 0 && e->x == 0 && e->y == 0 && e->angle == 0 && lx == 0 && ly == 0 &&
        e->xscale == 1 && e->yscale == 1)
        return;
    TrackEvalValues placement{};
    std::copy(out, out + 16, placement.matrix);
    placement.BuildMatrix(e->x + lx, e->y + ly, e->xscale, e->yscale, e->angle, s->xorigin, s->yorigin);
    std::copy(placement.matrix, placement.matrix + 16, out);
}

void Dispatch(std::vector<PendingMessage>& list, const char* eventType) {
    for (size_t i = 0; i < list.size(); ++i) {
        const PendingMessage entry = list[i];
        auto* key = entry.keyframe ? dynamic_cast<CMessageEventKey*>(entry.keyframe->GetFirstChannelKey()) : nullptr;
        if (!key) continue;
        for (int32_t m = 0; m < key->messageCount; ++m) {
            const char* message = key->messages[m] ? key->messages[m] : "";
            CurrentAsyncMap = BuildDsMap(3, "event_type", 0.0, eventType, "element_id",
                                         static_cast<double>(entry.elementId), nullptr, "message", 0.0, message);
            g_SequenceManager.PerformRoomEvents(g_CurrentRoom, kBroadcastType, kBroadcastSubtype);
            const int64_t stamp = g_PassCounter++;
            ForEventInstances(kBroadcastType, kBroadcastSubtype, stamp, INSTANCE_NOT_LIVE,
                              [](CInstance* i) { PerformInstanceEvent(i, i, kBroadcastType, kBroadcastSubtype); });
            if (CurrentAsyncMap >= 0) DsMap_DestroyIndex(CurrentAsyncMap);
            CurrentAsyncMap = -1;
        }
    }
}

} // namespace

void CSequence::WrapHeadPosition(CSequence* sequence, float* head, float* direction, bool* finished, bool* wrapped) {
    *finished = false;
    if (!sequence || std::isnan(*head)) return;
    const float l = sequence->length;
    switch (sequence->loopmode) {
    case 0:
        if (*head <= 0) {
            *head = 0;
            if (*direction < 0) *finished = *wrapped = true;
        } else if (*head >= l) {
            *head = l;
            if (*direction > 0) *finished = *wrapped = true;
        }
        break;
    case 1:
        if (*head < 0 || *head >= l) {
            *wrapped = true;
            *head = WrapFloat(*head, l);
        }
        break;
    case 2:
        if (*head < 0 || *head >= l) {
            if (*head < 0) *head = -*head;
            const float r = WrapFloat(*head, l);
            const auto n = static_cast<int64_t>(*head / l);
            if (n % 2 != 0) {
                *head = l - r;
                *direction = -1;
            } else {
                *head = r;
                *direction = 1;
            }
            *wrapped = true;
        }
        break;
    default: break;
    }
}

void CSequence::CollectMessageEvents(int32_t elementId, double fps, float speedScale, float direction, float prevHead,
                                     float head) {
    CollectPassed(messageEventKeyframes, this, fps, speedScale, direction, prevHead, head, false,
                  [&](CKeyframeBase* k) { PendingSpriteMessageEvents.push_back({k, elementId}); });
}

void CSequenceInstance::CollectMessageEvents(CSequence* sequence, int32_t elementId, double fps) {
    if (!sequence) return;
    CollectPassed(sequence->messageEventKeyframes, sequence, fps, speedScale, headDirection, prevHeadPosition,
                  headPosition, wrapped, [&](CKeyframeBase* k) { PendingMessageEvents.push_back({k, elementId}); });
}

void CSequenceInstance::CollectMomentEvents(CSequence* sequence, int32_t, double fps) {
    if (!sequence) return;
    CollectPassed(sequence->momentKeyframes, sequence, fps, speedScale, headDirection, prevHeadPosition, headPosition,
                  wrapped, [&](CKeyframeBase* k) { PendingMomentEvents.push_back({k, this}); });
}

void CSequenceInstance::Pause() {
    if (paused) return;
    paused = true;
    for (int32_t b = 0; b < audioVoices.Capacity(); ++b) {
        if (!audioVoices.Occupied(b)) continue;
        const int32_t voice = audioVoices.At(b).value.voice;
        if (voice != -1 && !Audio_SoundIsPaused(voice)) Audio_SoundPause(voice);
    }
    DetachTrackInstances();
}

void CSequenceInstance::Play() {
    if (!paused) return;
    paused = false;
    for (int32_t b = 0; b < audioVoices.Capacity(); ++b) {
        if (!audioVoices.Occupied(b)) continue;
        const int32_t voice = audioVoices.At(b).value.voice;
        if (voice != -1 && Audio_SoundIsPaused(voice)) Audio_SoundResume(voice);
    }
}

void SequenceManager::UpdateInstance(SequenceElement* element, bool drawOnly) {
    CSequenceInstance* instance = InstanceOf(element);
    if (!instance) return;
    if (element->dirtyFlags == 0 && (drawOnly || (instance->paused && instance->started) || instance->finished)) return;
    const double fps = GameSpeed_GetFPS();
    instance->wrapped = false;
    if (!instance->started) {
        if (CSequence* s = GetSequence(instance->sequenceIndex)) {
            SequenceTrackStackGuard top(s);
            instance->CreateTrackInstances(s->firstTrack, -1, -1, element->layer ? element->layer->id : -1);
            instance->CreateAudioEmitters(s->firstTrack);
        }
        instance->started = true;
    }
    CSequence* s = GetSequence(instance->sequenceIndex);
    if (!s) return;
    SequenceTrackStackGuard top(s);
    const bool playing = !drawOnly && !instance->paused && !instance->finished;
    instance->prevHeadPosition = instance->headPosition;
    if (playing) {
        const float step = StepOf(s, fps);
        instance->headPosition = (instance->speedScale * instance->headDirection) * step + instance->headPosition;
    }
    bool finishedNow = false;
    CSequence::WrapHeadPosition(s, &instance->headPosition, &instance->headDirection, &finishedNow, &instance->wrapped);
    float world[16];
    ElementMatrix(element, s, world);
    TrackEval_WalkTracks(element, s, instance, &instance->evalRoot, instance, world, nullptr, s->firstTrack,
                         instance->headPosition, instance->prevHeadPosition, instance->headDirection, false);
    if (playing) {
        instance->CollectMessageEvents(s, element->id, fps);
        instance->CollectMomentEvents(s, element->id, fps);
    }
    if (finishedNow) {
        instance->DetachTrackInstances();
        AudioBusStruct* mainBus = GetMainAudioBusStruct();
        for (int32_t b = 0; b < instance->audioVoices.Capacity(); ++b) {
            if (!instance->audioVoices.Occupied(b)) continue;
            SequenceAudioVoice& r = instance->audioVoices.At(b).value;
            Audio_SoundStop(r.voice);
            AudioBusStruct* bus = Audio_EmitterGetBus(r.emitter);
            if (bus && bus != mainBus) Audio_BusClearEmitters(bus);
            r.voice = -1;
        }
    }
    instance->finished = finishedNow;
    element->dirtyFlags = 0;
}

void SequenceManager::UpdateInstances(CRoom* room) {
    if (!room) return;
    PendingMessageEvents.clear();
    PendingMomentEvents.clear();
    // A copy: an element's update may run scripts that add or remove elements.
    const std::vector<int32_t> ids = room->sequenceElementIds;
    for (int32_t id : ids) {
        LayerElement* e = Layer_FindElement(room, id, nullptr);
        if (e && e->Kind() == LAYER_ELEMENT_SEQUENCE) UpdateInstance(static_cast<SequenceElement*>(e), false);
    }
    DispatchMessageEvents();
    for (size_t i = 0; i < PendingMomentEvents.size(); ++i) {
        const PendingMoment entry = PendingMomentEvents[i];
        if (!entry.keyframe || !entry.instance) continue;
        if (CScriptRef* method = MethodIn(entry.keyframe->GetFirstChannelKey(), "event"))
            CallWithInstance(method, entry.instance);
    }
}

void SequenceManager::DispatchMessageEvents() { Dispatch(PendingMessageEvents, "sequence event"); }

void Sequence_DispatchSpriteMessageEvents() { Dispatch(PendingSpriteMessageEvents, "sprite event"); }

void Sequence_ClearMessageEvents() { PendingSpriteMessageEvents.clear(); }

void SequenceManager::PerformEvent(CSequenceInstance* instance, int32_t type, int32_t subtype) {
    RunEventMethod(instance, EventMethodName(type, subtype, false));
}

void SequenceManager::PerformRoomEvents(CRoom* room, int32_t type, int32_t subtype) {
    const char* name = EventMethodName(type, subtype, true);
    if (!room || !name) return;
    const std::vector<int32_t> ids = room->sequenceElementIds;
    for (int32_t id : ids) {
        LayerElement* e = Layer_FindElement(room, id, nullptr);
        if (!e || e->Kind() != LAYER_ELEMENT_SEQUENCE) continue;
        CSequenceInstance* instance = InstanceOf(static_cast<SequenceElement*>(e));
        if (!instance || instance->paused || instance->finished) continue;
        RunEventMethod(instance, name);
    }
}

bool Sequence_SetupElement(SequenceElement* element) {
    CSequenceInstance* instance = g_SequenceManager.CreateInstance();
    if (!instance) {
        ReportWarning("Couldn't create new sequence instance for layer element\n");
        return false;
    }
    instance->sequenceIndex = element->sequence;
    instance->headPosition = element->headPosition;
    if (CSequence* s = g_SequenceManager.GetSequence(element->sequence)) {
        GC_WriteBarrier(instance, s);
        instance->speedScale = element->speedScale;
    }
    element->instanceId = instance->id;
    g_SequenceManager.PerformEvent(instance, 0, 0);
    return true;
}

void Sequence_TeardownElement(SequenceElement* element) {
    CSequenceInstance* instance = InstanceOf(element);
    if (!instance) return;
    g_SequenceManager.PerformEvent(instance, 12, 0);
    // The clean-up method may have destroyed it already.
    if ((instance = InstanceOf(element))) g_SequenceManager.DestroyInstance(instance);
    element->instanceId = -1;
}

bool Sequence_SpriteFramesTime(const CSequence* sequence, float index, float* wrapped, float* frameTime) {
    CSequenceBaseTrack* first = sequence ? sequence->firstTrack : nullptr;
    if (!first || first->type != TRACK_SPRITEFRAMES) return false;
    CKeyFrameStoreBase* store = first->GetKeyframeStore();
    const int32_t n = store ? store->GetNumKeyframes() : 0;
    if (n <= 0) return false;
    const float value = WrapFloat(index, static_cast<float>(n));
    const int32_t k = static_cast<int32_t>(value);
    const CKeyframeBase* keyframe = store->At(k < n ? k : n - 1);
    *wrapped = value;
    *frameTime = (value - static_cast<float>(k)) * keyframe->length + keyframe->frame;
    return true;
}

bool Sequence_GetLength(int32_t sequenceIndex, float* length) {
    CSequence* s = g_SequenceManager.GetSequence(sequenceIndex);
    if (!s) return false;
    *length = s->length;
    return true;
}

int32_t Sequence_IndexOf(const VXObjectBase* sequence) {
    if (!sequence || sequence->m_objectKind != OBJECT_KIND_SEQUENCE) return -1;
    const auto* s = static_cast<const CSequence*>(sequence);
    return g_SequenceManager.GetSequence(s->index) == s ? s->index : -1;
}
