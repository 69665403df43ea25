#pragma once
// Tracks: the timeline rows of a sequence. Every track has an id from a global counter (never
// reused) under which the track registry finds it, a parent (the sequence or the track whose
// list holds it), its sub-tracks, its tags (link, invisible, disabled), the animation curves it
// owns and, for the kinds with keys, a keyframe store of its key class.
#include <cstdint>

#include "Files/Base/GC_Main.h"
#include "Files/Sequence/Sequence_HashMap.h"
#include "Files/Sequence/Sequence_KeyframeStore.h"

class CAnimCurve;
class CSequence;
class CSequenceBaseTrack;

enum SequenceTrackType : int32_t {
    TRACK_GRAPHIC = 1,
    TRACK_AUDIO = 2,
    TRACK_REAL = 3,
    TRACK_COLOUR = 4,
    TRACK_BOOL = 5,
    TRACK_STRING = 6,
    TRACK_SEQUENCE = 7,
    TRACK_CLIPMASK = 8,
    TRACK_CLIPMASK_MASK = 9,
    TRACK_CLIPMASK_SUBJECT = 10,
    TRACK_GROUP = 11,
    TRACK_SPRITEFRAMES = 13,
    TRACK_INSTANCE = 14,
    TRACK_TEXT = 17,
    TRACK_PARTICLE = 18,
    TRACK_AUDIOEFFECT = 19,
};

// Tags are plain objects owned by their track's tag map, one per kind.
enum TrackTagKind : int32_t { TAG_LINK = 0, TAG_INVISIBLE = 1, TAG_DISABLE = 2 };

struct TrackTag {
    explicit TrackTag(int32_t tagKind) : kind(tagKind) {}
    virtual ~TrackTag() = default;
    int32_t kind;
};
struct TagLink : TrackTag {
    explicit TagLink(int32_t id) : TrackTag(TAG_LINK), linkedTrackId(id) {}
    ~TagLink() override { cachedTrack = nullptr; }
    int32_t linkedTrackId;
    CSequenceBaseTrack* cachedTrack = nullptr; // not a reference the collector sees
};
struct TagInvisible : TrackTag {
    TagInvisible() : TrackTag(TAG_INVISIBLE) {}
};
struct TagDisable : TrackTag {
    TagDisable() : TrackTag(TAG_DISABLE) {}
};
using TrackTagMap = SequenceHashMap<int32_t, TrackTag*>;

// The track counter: the next track's id.
extern int32_t g_SequenceTrackCounter;

class CSequenceBaseTrack : public CSequenceBaseClass {
public:
    // Kind 10, everything zero; takes the next id and enters the track registry.
    CSequenceBaseTrack();
    ~CSequenceBaseTrack() override;
    bool Mark(uint32_t* bitmap, int32_t bitCount) override;
    // Gives back the owned curves and the registry entry, then clears weak references.
    void Detach() override;

    virtual void SetupProperties();
    // The address of the track's store field; null for a kind without keys.
    virtual CKeyFrameStoreBase** GetKeyframeStoreField() { return nullptr; }
    CKeyFrameStoreBase* GetKeyframeStore() {
        CKeyFrameStoreBase** field = GetKeyframeStoreField();
        return field ? *field : nullptr;
    }

    // The owned curves leave the curve table (when still there), the id leaves the registry.
    void ReleaseOwned();

    // The track named by the link tag, resolved through the registry and cached; null without.
    CSequenceBaseTrack* GetLinkedTrack();
    // The store of the last track of the link chain from this track; a chain that comes back on
    // itself ends at the last track before the first repeat.
    CKeyFrameStoreBase* GetLinkedKeyframeStore();
    int32_t GetNumKeyframes();
    // subType from the name, compared without regard to case; 0 for no name or an unknown one.
    void SetSubTypeFromName();
    bool IsVisible() const { return !FindTag(TAG_INVISIBLE); }
    bool IsEnabled() const { return !FindTag(TAG_DISABLE); }

    TrackTag* FindTag(int32_t kind) const;
    // Owns the tag; replaces (and deletes) a tag of the same kind.
    void SetTag(TrackTag* tag);
    void RemoveTag(int32_t kind);
    // Appends to the owned curves (the list doubles from 1).
    void AddOwnedCurve(CAnimCurve* curve);
    // Takes a sub-track out of this track's list; nothing when this is not its parent.
    void UnlinkTrack(CSequenceBaseTrack* track);

    int32_t trackId;
    int32_t type = 0;
    char* name = nullptr; // owned
    int32_t subType = 0;
    int32_t traits = 0;
    bool creationOnly = false;
    int32_t curveCount = 0;
    int32_t curveCapacity = 0;
    CAnimCurve** curves = nullptr;
    VXObjectBase* parent = nullptr;
    CSequenceBaseTrack* firstChild = nullptr;
    CSequenceBaseTrack* lastChild = nullptr;
    TrackTagMap* tags = nullptr;
    CSequenceBaseTrack* next = nullptr;
    CSequenceBaseTrack* prev = nullptr;
};

// A point of a parameter track's cached rows.
struct SamplePoint {
    float x;
    float value;
};

// Real, colour and audio-effect tracks: values evaluated through cached sample rows, one row
// per channel.
class CSequenceParameterTrack : public CSequenceBaseTrack {
public:
    ~CSequenceParameterTrack() override;
    void SetupProperties() override;

    // The value of one channel at a head position, from the channel's cached row (rebuilt when
    // the keys changed; length is the sequence length, used only to build). Real and audio-effect
    // tracks write a float; colour tracks write the packed 0xAABBGGRR word of rows 0 to 3.
    // False (out untouched) for a disabled track, one without keys, or a row without points.
    bool Evaluate(int32_t channel, float head, float length, void* out);
    // Evaluate on the last track of this track's link chain.
    bool EvaluateLinked(int32_t channel, float head, float length, void* out);
    // One row's value at head, rebuilding the rows first when they are stale.
    bool EvaluateRow(int32_t row, float head, float length, float* out);
    // Refills one row from the keyframes of the effective (linked) store.
    void BuildRow(int32_t row, float length);
    // The area under a row between two positions; the row must have been evaluated before.
    bool IntegrateRow(int32_t row, float from, float to, float* out);
    // A new point {0, 0} at the end of a row that exists.
    SamplePoint* AppendSample(int32_t row);
    bool KeyframesChangedSince(int32_t stamp);
    int32_t KeyframesChangeStamp();

    int32_t interpolation = 0;
    int32_t rowCount = 0;
    int32_t* rowPointCount = nullptr; // -1: row not built
    int32_t* rowCapacity = nullptr;
    SamplePoint*** rows = nullptr;
};

// A kind with keys: its store is made with the track.
template <typename Key, typename Base = CSequenceBaseTrack>
class TSequenceKeyedTrack : public Base {
public:
    explicit TSequenceKeyedTrack(int32_t trackType) {
        this->type = trackType;
        keyframeStore = new CKeyFrameStore<Key>();
        GC_WriteBarrier(this, keyframeStore);
    }
    CKeyFrameStoreBase** GetKeyframeStoreField() override { return &keyframeStore; }
    // The own store as its key class's, or null when a script gave the track another.
    CKeyFrameStore<Key>* Store() const { return dynamic_cast<CKeyFrameStore<Key>*>(keyframeStore); }

    CKeyFrameStoreBase* keyframeStore = nullptr;
};

#define KW_KEYED_TRACK(Class, Key, Type)                                                          \
    class Class : public TSequenceKeyedTrack<Key> {                                               \
    public:                                                                                       \
        Class() : TSequenceKeyedTrack<Key>(Type) { SetupProperties(); }                           \
    };
KW_KEYED_TRACK(CSequenceGraphicTrack, CGraphicTrackKey, TRACK_GRAPHIC)
KW_KEYED_TRACK(CSequenceBoolTrack, CBoolTrackKey, TRACK_BOOL)
KW_KEYED_TRACK(CSequenceStringTrack, CStringTrackKey, TRACK_STRING)
KW_KEYED_TRACK(CSequenceSequenceTrack, CSequenceTrackKey, TRACK_SEQUENCE)
KW_KEYED_TRACK(CSequenceInstanceTrack, CInstanceTrackKey, TRACK_INSTANCE)
KW_KEYED_TRACK(CSequenceTextTrack, CTextTrackKey, TRACK_TEXT)
KW_KEYED_TRACK(CSequenceParticleTrack, CParticleTrackKey, TRACK_PARTICLE)
#undef KW_KEYED_TRACK

class CSequenceSpriteFramesTrack : public TSequenceKeyedTrack<CSpriteFramesTrackKey> {
public:
    CSequenceSpriteFramesTrack() : TSequenceKeyedTrack<CSpriteFramesTrackKey>(TRACK_SPRITEFRAMES) { SetupProperties(); }
    // The image index at a time, moving toward the next key's index across a keyframe; -1 when
    // no keyframe covers the time.
    float GetFrameAtTime(float time) const;
    // The image index of the keyframe holding a time, without moving toward the next one (a
    // room sprite element shows whole frames); the last keyframe also holds a time equal to its
    // end when that is the sequence's end. -1 when no keyframe holds it.
    float GetKeyframeImageAt(float time, float sequenceLength) const;
    // The sprite-frames track that drives an embedded sequence's frames: its first track when
    // that is one, else null.
    static CSequenceSpriteFramesTrack* OfSequence(const CSequence* sequence);
};

class CSequenceAudioTrack : public TSequenceKeyedTrack<CAudioTrackKey> {
public:
    CSequenceAudioTrack() : TSequenceKeyedTrack<CAudioTrackKey>(TRACK_AUDIO) { SetupProperties(); }
    bool Mark(uint32_t* bitmap, int32_t bitCount) override;
    VXObjectBase* audioBus = nullptr; // made by audio-effect evaluation
};

class CSequenceRealTrack : public TSequenceKeyedTrack<CRealTrackKey, CSequenceParameterTrack> {
public:
    CSequenceRealTrack();
};

class CSequenceColorTrack : public TSequenceKeyedTrack<CColorTrackKey, CSequenceParameterTrack> {
public:
    CSequenceColorTrack();
};

class CSequenceAudioEffectTrack : public TSequenceKeyedTrack<CAudioEffectTrackKey, CSequenceParameterTrack> {
public:
    CSequenceAudioEffectTrack();
    bool Mark(uint32_t* bitmap, int32_t bitCount) override;
    VXObjectBase* audioEffect = nullptr; // made by evaluation
};

class CSequenceClipMaskTrack : public CSequenceBaseTrack {
public:
    CSequenceClipMaskTrack() {
        type = TRACK_CLIPMASK;
        SetupProperties();
    }
    void SetupProperties() override;
};

#define KW_PLAIN_TRACK(Class, Type)                                                               \
    class Class : public CSequenceBaseTrack {                                                     \
    public:                                                                                       \
        Class() {                                                                                 \
            type = Type;                                                                          \
            SetupProperties();                                                                    \
        }                                                                                         \
    };
KW_PLAIN_TRACK(CSequenceClipMask_MaskTrack, TRACK_CLIPMASK_MASK)
KW_PLAIN_TRACK(CSequenceClipMask_SubjectTrack, TRACK_CLIPMASK_SUBJECT)
KW_PLAIN_TRACK(CSequenceGroupTrack, TRACK_GROUP)
#undef KW_PLAIN_TRACK

// A new track of a kind, or null for a number that names none.
CSequenceBaseTrack* SequenceTrack_Create(int32_t type);

// Moves a track to the front (last false) or the end of a sequence's or a track's list; a
// current parent that is neither raises "Sequence track has invalid parent".
void Sequence_AttachTrack(CSequence* parent, CSequenceBaseTrack* track, bool last);
void SequenceTrack_AttachTrack(CSequenceBaseTrack* parent, CSequenceBaseTrack* track, bool last);
