// What a playing sequence instance makes in the game world, under the track path of the key
// that made it: one game instance per instance-track key (nested sequences included) and one
// audio emitter per audio key with a sound. Both walks push and pop the track stack below the
// sequence their caller pushed, and leave it as they found it.
#include "Files/Base/GC_Main.h"
#include "Files/Base/Instance_Class.h"
#include "Files/Code/Code_Lookup.h"
#include "Files/Run/Run_Command.h"
#include "Files/Sequence/Sequence_Class.h"
#include "Files/Sequence/Sequence_Manager.h"
#include "Files/Sequence/Sequence_Track.h"
#include "Files/Sound/Audio_Interface.h"

namespace {

// The override's replacement: below 10000 an object to create, from 10000 an instance id.
constexpr int32_t kInstanceIdBase = 10000;

CInstance* CreateFor(CSequenceInstance* owner, int32_t object, int32_t layerId) {
    return layerId == -1 ? Command_CreateInstanceDepth(object, 0, 0, 0, owner, nullptr)
                         : Command_CreateInstanceLayer(object, 0, 0, layerId, owner, nullptr);
}

// The keys of every keyframe of a track's own store, each visited with keyframe and key pushed.
template <typename Key, typename Track, typename Visit>
void ForEachKey(CSequenceBaseTrack* t, Visit&& visit) {
    CKeyFrameStore<Key>* store = static_cast<Track*>(t)->Store();
    if (!store) return;
    for (int32_t k = 0; k < store->count; ++k) {
        Keyframe<Key>* keyframe = store->KeyframeAt(k);
        SequenceTrackStackGuard keyframeLevel(keyframe);
        for (int32_t b = 0; b < keyframe->channels->Capacity(); ++b) {
            Key* key = keyframe->KeyAt(b);
            if (!key) continue;
            visit(key);
        }
    }
}

// The sequences that a sequence track's keys name, each with its first track, walked by `walk`.
template <typename Walk>
void ForEachNestedSequence(CSequenceBaseTrack* t, Walk&& walk) {
    ForEachKey<CSequenceTrackKey, CSequenceSequenceTrack>(t, [&](CSequenceTrackKey* key) {
        if (key->sequence == -1) return;
        SequenceTrackStackGuard keyLevel(key);
        CSequence* nested = g_SequenceManager.GetSequence(key->sequence);
        if (!nested) return;
        // A sequence already on the path is not entered again: its walk would never end.
        for (int32_t i = 0; i < SequenceTrackStack.count - 1; ++i)
            if (SequenceTrackStack.items[i] == nested) return;
        SequenceTrackStackGuard sequenceLevel(nested);
        walk(nested->firstTrack);
    });
}

} // namespace

void CSequenceInstance::CreateTrackInstances(CSequenceBaseTrack* first, int32_t filter, int32_t replacement,
                                             int32_t layerId) {
    for (CSequenceBaseTrack* t = first; t; t = t->next) {
        SequenceTrackStackGuard trackLevel(t);
        if (t->type == TRACK_INSTANCE) {
            ForEachKey<CInstanceTrackKey, CSequenceInstanceTrack>(t, [&](CInstanceTrackKey* c) {
                if (c->objectIndex == -1) return;
                SequenceTrackStackGuard keyLevel(c);
                PtrArray path = PtrArray_Copy(SequenceTrackStack);
                const int32_t slot = trackInstances.FindSlot(path);
                if (filter == -3 || filter == c->objectIndex) {
                    if (slot >= 0) {
                        const SequenceTrackInstance& old = trackInstances.At(slot).value;
                        CInstance* made = old.owned && old.instanceId >= 0 ? Instance_FindById(old.instanceId) : nullptr;
                        if (made) Command_DestroyInstance(made, true);
                        trackInstances.RemoveAt(trackInstances.FindSlot(path));
                    }
                    SequenceTrackInstance record;
                    record.key = c;
                    if (replacement < kInstanceIdBase) {
                        record.overrideObject = replacement;
                        record.owned = true;
                    } else {
                        record.instanceId = replacement;
                    }
                    trackInstances.Insert(path, record);
                    return;
                }
                if (slot < 0) {
                    CInstance* made = CreateFor(this, c->objectIndex, layerId);
                    if (made) {
                        trackInstances.Insert(path, SequenceTrackInstance{c, -1, made->id, true});
                        GC_WriteBarrier(this, made);
                        return;
                    }
                } else {
                    SequenceTrackInstance& record = trackInstances.At(slot).value;
                    if (record.overrideObject != -1 && record.instanceId == -1) {
                        if (CInstance* made = CreateFor(this, record.overrideObject, layerId)) {
                            // Creation may have run events that changed the map: find the record again.
                            if (SequenceTrackInstance* again = trackInstances.Find(path)) again->instanceId = made->id;
                            GC_WriteBarrier(this, made);
                        }
                    }
                }
                PtrArray_Free(path);
            });
        } else if (t->type == TRACK_SEQUENCE) {
            ForEachNestedSequence(t, [&](CSequenceBaseTrack* nestedFirst) {
                CreateTrackInstances(nestedFirst, filter, replacement, layerId);
            });
        }
        CreateTrackInstances(t->firstChild, filter, replacement, layerId);
    }
}

void CSequenceInstance::CreateAudioEmitters(CSequenceBaseTrack* first) {
    for (CSequenceBaseTrack* t = first; t; t = t->next) {
        SequenceTrackStackGuard trackLevel(t);
        if (t->type == TRACK_AUDIO) {
            ForEachKey<CAudioTrackKey, CSequenceAudioTrack>(t, [&](CAudioTrackKey* key) {
                if (key->soundIndex == -1) return;
                SequenceTrackStackGuard keyLevel(key);
                PtrArray path = PtrArray_Copy(SequenceTrackStack);
                if (audioVoices.FindSlot(path) < 0) {
                    const int32_t emitter = Audio_EmitterCreate();
                    if (Audio_EmitterExists(emitter)) {
                        audioVoices.Insert(path, SequenceAudioVoice{-1, 1, emitter});
                        return;
                    }
                }
                PtrArray_Free(path);
            });
        } else if (t->type == TRACK_CLIPMASK) {
            for (int32_t part : {TRACK_CLIPMASK_MASK, TRACK_CLIPMASK_SUBJECT}) {
                CSequenceBaseTrack* from = t->firstChild;
                while (from && from->type != part) from = from->next;
                CreateAudioEmitters(from);
            }
        } else if (t->type == TRACK_SEQUENCE) {
            ForEachNestedSequence(t, [&](CSequenceBaseTrack* nestedFirst) { CreateAudioEmitters(nestedFirst); });
        }
        CreateAudioEmitters(t->firstChild);
    }
}
