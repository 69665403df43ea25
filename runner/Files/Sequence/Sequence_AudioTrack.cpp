// Audio tracks play their keys' sounds on emitters of their own, placed and driven by the track's
// node; a voice starts at the point of the sound matching the head inside the key, restarts when
// the head runs against it and stops when its key ends. An audio track's bus holds the effects of
// its audio-effect sub-tracks in slots 7 downwards; those sub-tracks also animate the parameters
// of the bus or of their effect.
#include <cstring>
#include <vector>

#include "Files/Base/GC_Main.h"
#include "Files/Code/Code_Error.h"
#include "Files/Sequence/Sequence_Class.h"
#include "Files/Sequence/Sequence_Track.h"
#include "Files/Sequence/Sequence_TrackEval.h"
#include "Files/Sound/Audio_BusStruct.h"
#include "Files/Sound/Audio_EffectStruct.h"
#include "Files/Sound/Audio_Interface.h"
#include "VXAL/src/AudioVoice.h"

namespace {

// The effect type of each audio-effect parameter id from 35.
constexpr int32_t kEffectTypes[] = {0, 11, 1, 2, 8, 3, 9, 4, 7, 5, 6};
constexpr const char* kAssignMessage =
    "Failed to assign effect to bus. Audio tracks cannot hold more than %d audio effect tracks\n";

AudioBusStruct* BusOf(CSequenceAudioTrack* track, bool create) {
    if (!track->audioBus && create) {
        if (AudioBusStruct* bus = Audio_BusCreate()) {
            track->audioBus = bus;
            GC_WriteBarrier(track, bus);
        }
    }
    return static_cast<AudioBusStruct*>(track->audioBus);
}

// Each channel i evaluated into value i (kept when nothing comes), then every value set again.
template <typename Struct>
void DriveParameters(CSequenceParameterTrack* s, Struct* target, std::vector<float> values, float head, float length) {
    for (size_t i = 0; i < values.size(); ++i) {
        s->EvaluateLinked(static_cast<int32_t>(i), head, length, &values[i]);
        target->SetParameter(static_cast<int32_t>(i), values[i]);
    }
}

void StopVoice(SequenceAudioVoice& r, CSequenceAudioTrack* track) {
    Audio_SoundStop(r.voice);
    r.voice = -1;
    if (AudioBusStruct* bus = BusOf(track, false)) Audio_BusClearEmitters(bus);
}

// The effects of the audio-effect sub-tracks into slots 7 downwards, the rest of the slots
// emptied, and the emitter routed through the bus.
void AssignEffects(CSequenceAudioTrack* track, int32_t emitter) {
    int32_t slot = 7;
    for (CSequenceBaseTrack* u = track->firstChild; u; u = u->next) {
        if (u->type != TRACK_AUDIOEFFECT) continue;
        auto* effect = static_cast<AudioEffectStruct*>(static_cast<CSequenceAudioEffectTrack*>(u)->audioEffect);
        if (!effect) continue;
        AudioBusStruct* bus = BusOf(track, true);
        if (slot < 0) {
            RaiseRuntimeError(kAssignMessage, kAudioBusSlots);
            break;
        }
        if (bus && bus->GetEffect(slot) != effect) bus->SetEffect(slot, effect);
        --slot;
    }
    AudioBusStruct* bus = BusOf(track, false);
    if (!bus) return;
    for (int32_t s = slot; s >= 0; --s)
        if (bus->GetEffect(s)) bus->SetEffect(s, nullptr);
    if (Audio_EmitterGetBus(emitter) != bus) Audio_EmitterSetBus(emitter, bus);
}

} // namespace

void TrackEval_AudioEffectParameters(CSequenceBaseTrack* effectTrack, float head, float length) {
    auto* s = static_cast<CSequenceAudioEffectTrack*>(effectTrack);
    VXObjectBase* parentObject = s->parent;
    auto* parentTrack = parentObject && parentObject->m_objectKind == OBJECT_KIND_SEQUENCE_TRACK
                            ? static_cast<CSequenceBaseTrack*>(parentObject)
                            : nullptr;
    if (s->subType == 34) {
        if (!parentTrack) {
            RaiseRuntimeError("Error: eT_AudioEffect_Bus sequence track has NULL parent");
            return;
        }
        // Only audio tracks hold a bus; under any other parent the track does nothing.
        if (parentTrack->type != TRACK_AUDIO) return;
        AudioBusStruct* bus = BusOf(static_cast<CSequenceAudioTrack*>(parentTrack), true);
        if (!bus) return;
        const double* current = bus->GetParameterValues();
        DriveParameters(s, bus, {static_cast<float>(current[0]), static_cast<float>(current[1])}, head, length);
        return;
    }
    if (!parentTrack || parentTrack->type != TRACK_AUDIO) return;
    auto* effect = static_cast<AudioEffectStruct*>(s->audioEffect);
    if (!effect) {
        effect = Audio_EffectStructCreate(kEffectTypes[s->subType - 35], nullptr);
        if (!effect) return;
        s->audioEffect = effect;
        GC_WriteBarrier(s, effect);
        if (AudioBusStruct* bus = BusOf(static_cast<CSequenceAudioTrack*>(parentTrack), true)) {
            int32_t slot = 7;
            while (slot >= 0 && bus->GetEffect(slot)) --slot;
            if (slot >= 0) bus->SetEffect(slot, effect);
            else
                RaiseRuntimeError("Failed to push effect to bus. Audio tracks cannot hold more than %d audio effect tracks\n",
                                  kAudioBusSlots);
        }
    }
    std::vector<float> values;
    for (double value : effect->GetParameterValues()) values.push_back(static_cast<float>(value));
    DriveParameters(s, effect, std::move(values), head, length);
}

void TrackEval_AudioTrack(const TrackEvalContext& c, TrackEvalValues* values, CSequenceAudioTrack* track) {
    TrackEvalValues& v = *values;
    v.kindValues.words[0] = -1;
    v.kindValues.words[1] = -1;
    CKeyFrameStoreBase* store = track->GetLinkedKeyframeStore();
    if (!store) return;
    CSequenceInstance* instance = c.instance;
    const CSequence* played = c.sequence;
    const float x = c.world[12], y = c.world[13];
    const float gain = v.gain * instance->volume * played->volume;
    int32_t active = store->FindActiveKey(c.head, played->length);
    if (instance->finished || instance->paused || !track->IsVisible()) active = -1;
    for (int32_t i = 0; i < store->count; ++i) {
        CKeyframeBase* keyframe = store->keyframes[i];
        SequenceTrackStackGuard keyframeLevel(keyframe);
        for (int32_t bucket = 0; bucket < keyframe->channels->Capacity(); ++bucket) {
            if (!keyframe->channels->Occupied(bucket)) continue;
            auto* e = dynamic_cast<CAudioTrackKey*>(keyframe->channels->At(bucket).value);
            if (!e) continue;
            SequenceTrackStackGuard keyLevel(e);
            PtrArray path = PtrArray_Copy(SequenceTrackStack);
            SequenceAudioVoice* r = instance->audioVoices.Find(path);
            PtrArray_Free(path);
            if (!r) continue;
            if (i != active) {
                if (r->voice != -1) StopVoice(*r, track);
                continue;
            }
            if (r->voice != -1 && (static_cast<float>(r->direction) * c.direction < 0 ||
                                   (c.head - c.prevHead) * static_cast<float>(r->direction) < 0))
                StopVoice(*r, track);
            if (r->voice == -1) {
                r->direction = static_cast<int32_t>(c.direction);
                if (AudioBusStruct* bus = BusOf(track, false)) Audio_EmitterSetBus(r->emitter, bus);
                SoundPlayParams params;
                params.mode = 2;
                params.sound = e->soundIndex;
                params.priority = 1.0;
                params.loop = e->playbackMode == 1;
                params.emitter = r->emitter;
                float o = r->direction > 0 ? c.head - keyframe->frame : keyframe->frame + keyframe->length - 1 - c.head;
                if (r->direction <= 0 && o < 0) o = 0;
                const float j = instance->speedScale * played->playbackSpeed;
                params.offset = j > 0 ? o / j : o;
                Audio_EmitterSetPosition(r->emitter, x, y, 0);
                r->voice = Audio_SoundPlay(params);
            }
            if (r->voice != -1 && Audio_EmitterExists(r->emitter)) {
                Audio_EmitterSetGain(r->emitter, gain, 0);
                Audio_EmitterSetPitch(r->emitter, v.pitch);
                Audio_EmitterSetFalloff(r->emitter, v.falloffRef, v.falloffMax, v.falloffFactor);
                Audio_EmitterSetPosition(r->emitter, x, y, 0);
                AssignEffects(track, r->emitter);
            }
            v.kindValues.words[0] = r->emitter;
            v.kindValues.words[1] = r->voice;
        }
    }
}
