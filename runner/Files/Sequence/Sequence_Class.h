#pragma once
// A sequence (object kind 8): playback settings, its message-event and moment stores, its list
// of top-level tracks and its event methods. A sequence instance (object kind 9): one playing
// of a sequence on a room layer, with the voices, game instances and particle systems it made,
// each kept under the track path of the key or track that made it.
#include <cstdint>

#include "Files/Sequence/Sequence_HashMap.h"
#include "Files/Sequence/Sequence_KeyframeStore.h"

class CSequenceBaseTrack;
struct SequenceChunkCursor;

class CSequence : public CSequenceBaseClass {
public:
    // Speed 30, volume 1, two empty stores, no tracks; the eight event members hold -1.
    CSequence();
    ~CSequence() override;
    bool Mark(uint32_t* bitmap, int32_t bitCount) override;
    // Takes a track out of this sequence's list; nothing when this is not its parent.
    void UnlinkTrack(CSequenceBaseTrack* track);
    // The object indices the instance tracks use, in first-met order, nested sequences
    // included (each walked once); a MemoryManager block the caller frees, null for none.
    int32_t* GetObjects(int32_t* count);
    // Fills the sequence from its record at the cursor; false when the record is damaged.
    bool LoadFromChunk(SequenceChunkCursor& c);
    // Applies the loop mode to a head: play once stops at the ends (finished when moving out),
    // loop wraps, ping-pong bounces and turns. Always sets *finished; sets *wrapped only to true.
    static void WrapHeadPosition(CSequence* sequence, float* head, float* direction, bool* finished, bool* wrapped);
    // The message keyframes a sprite-embedded sequence passed from prevHead to head, queued as
    // "sprite event"s.
    void CollectMessageEvents(int32_t elementId, double fps, float speedScale, float direction, float prevHead,
                              float head);

    int32_t index = 0;
    char* name = nullptr; // owned
    int32_t loopmode = 0;
    float playbackSpeed = 30.0f;
    int32_t playbackSpeedType = 0;
    float length = 0;
    float xorigin = 0, yorigin = 0;
    float volume = 1.0f;
    // The record's words 32 and 36: the sequence's own size, by which UI layers measure it.
    float width = 0, height = 0;
    bool fromDataFile = false;
    CKeyFrameStore<CMessageEventKey>* messageEventKeyframes = nullptr;
    CKeyFrameStore<CMomentEventKey>* momentKeyframes = nullptr;
    CSequenceBaseTrack* firstTrack = nullptr;
    CSequenceBaseTrack* lastTrack = nullptr;
    int32_t eventFunctionCount = 0;
    SequenceHashMap<int32_t, int32_t> eventFunctions{8}; // event number -> function id
};

struct SequenceAudioVoice {
    int32_t voice = -1;
    int32_t direction = 1;
    int32_t emitter = -1;
};
struct SequenceTrackInstance {
    CInstanceTrackKey* key = nullptr;
    int32_t overrideObject = -1;
    int32_t instanceId = -1;
    bool owned = false;
};
struct SequenceParticleSystem {
    CParticleTrackKey* key = nullptr;
    int32_t systemId = -1;
};
template <typename Value>
using TrackPathMap = SequenceHashMap<PtrArray, Value, TrackPathKeyOps>;

class TrackEvalNode;

class CSequenceInstance : public CSequenceBaseClass {
public:
    CSequenceInstance();
    ~CSequenceInstance() override;
    bool Mark(uint32_t* bitmap, int32_t bitCount) override;
    // Stops the voices and frees the emitters of audioVoices, empties it, then clears the weak
    // references to the instance.
    void Detach() override;

    // The bucket of trackInstances holding the path, or -1.
    int32_t FindTrackInstance(const PtrArray& path) const { return trackInstances.FindSlot(path); }
    // Game instances of trackInstances let go: flags 0x20000 and 0x800000 and the back-reference
    // cleared, owned ones destroyed with their events, every id -1.
    void ReleaseTrackInstances();
    void DestroyParticleSystems();
    // One game instance per instance-track key path (nested sequences included), made once;
    // filter -1 makes what is missing, an object index or -3 re-points keys at `replacement`.
    void CreateTrackInstances(CSequenceBaseTrack* first, int32_t filter, int32_t replacement, int32_t layerId);
    // One emitter per audio key path with a sound, made once.
    void CreateAudioEmitters(CSequenceBaseTrack* first);
    // The game instances stay but are no longer driven: flags 0x20000 and 0x800000 and the
    // back-reference cleared.
    void DetachTrackInstances();
    // The message and moment keyframes the last update passed, queued for dispatch.
    void CollectMessageEvents(CSequence* sequence, int32_t elementId, double fps);
    void CollectMomentEvents(CSequence* sequence, int32_t elementId, double fps);
    // Pause stops the voices and lets the track instances go; Play resumes the voices (the next
    // evaluation takes the instances back).
    void Pause();
    void Play();

    int32_t id = -1;
    TrackEvalNode* evalRoot = nullptr;
    int32_t sequenceIndex = -1;
    float headPosition = 0, prevHeadPosition = 0;
    float headDirection = 1.0f, speedScale = 1.0f, volume = 1.0f;
    bool paused = false, finished = false, started = false, wrapped = false;
    int32_t elementID = -1;
    TrackPathMap<SequenceAudioVoice> audioVoices{8};
    TrackPathMap<SequenceTrackInstance> trackInstances{8};
    TrackPathMap<SequenceParticleSystem> particleSystems{8};
};

// An array value holding the objects in order.
struct RValue;
void Sequence_ObjectsToArray(RValue& result, VXObjectBase* const* objects, int32_t count);
