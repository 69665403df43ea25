// The SEQN chunk: {not read, N, N sequence-record offsets (0: empty slot)}. A sequence record
// holds its settings, message-event keyframes, tracks (recursively, each with tags, owned curves,
// sub-tracks and a keyframe list aligned to 4 bytes from the file start), event functions and
// moment keyframes. Every offset, count and string is checked against the file: a damaged chunk
// fails the load. No object keeps a pointer into the file image, and nothing is written to it.
#include <cstring>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Code/Code_Function.h"
#include "Files/Runner/Runner_ChunkReaders.h"
#include "Files/Sequence/AnimCurve_Chunk.h"
#include "Files/Sequence/AnimCurve_Class.h"
#include "Files/Sequence/Sequence_Class.h"
#include "Files/Sequence/Sequence_Load.h"
#include "Files/Sequence/Sequence_Manager.h"
#include "Files/Sequence/Sequence_Track.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr uint32_t kKeyframeHeaderBytes = 20;
constexpr uint32_t kTrackHeaderBytes = 32;
constexpr uint32_t kMinKeyBytes = 8;
// Nesting beyond this is taken as damage: the reader recurses once per level.
constexpr int32_t kMaxTrackDepth = 4096;

struct ModelName {
    const char* name;
    int32_t type;
};
const ModelName kModels[] = {
    {"GraphicTrack", TRACK_GRAPHIC},         {"AudioTrack", TRACK_AUDIO},
    {"RealTrack", TRACK_REAL},               {"ColourTrack", TRACK_COLOUR},
    {"BoolTrack", TRACK_BOOL},               {"StringTrack", TRACK_STRING},
    {"SequenceTrack", TRACK_SEQUENCE},       {"ClipMaskTrack", TRACK_CLIPMASK},
    {"ClipMask_Mask", TRACK_CLIPMASK_MASK},  {"ClipMask_Subject", TRACK_CLIPMASK_SUBJECT},
    {"GroupTrack", TRACK_GROUP},             {"SpriteFramesTrack", TRACK_SPRITEFRAMES},
    {"InstanceTrack", TRACK_INSTANCE},       {"TextTrack", TRACK_TEXT},
    {"ParticleTrack", TRACK_PARTICLE},       {"AudioEffectTrack", TRACK_AUDIOEFFECT},
};

// The kind a model name selects (its first two characters are not examined), 0 for none.
int32_t TrackTypeOf(const char* model) {
    if (!model || std::strlen(model) < 2) return 0;
    for (const ModelName& m : kModels)
        if (std::strcmp(model + 2, m.name) == 0) return m.type;
    return 0;
}

char* Copy(const char* text) { return text ? MemoryManager_Strdup(text) : nullptr; }

struct KeyframeHeader {
    float frame;
    float length;
    bool stretch;
    bool disabled;
    int32_t keys;
};

bool ReadHeader(SequenceChunkCursor& c, KeyframeHeader* h) {
    h->frame = c.F32();
    h->length = c.F32();
    h->stretch = c.U32() != 0;
    h->disabled = c.U32() != 0;
    h->keys = c.I32();
    return c.Fits(h->keys, kMinKeyBytes);
}

// A message or moment frame just short of the end is the end.
float SnapToLength(float frame, float length) { return length - 0.0002f < frame && frame < length ? length : frame; }

void AddOrDrop(CKeyFrameStoreBase* store, const KeyframeHeader& h, float frame, float length, KeyframeChannelMap* map) {
    // Dropped keyframes leave their keys to the collector.
    if (!store || !store->AddKeyframe(frame, length, h.stretch, h.disabled, map)) delete map;
}

template <typename Key>
Key* NewKey(SequenceChunkCursor& c, KeyframeChannelMap* map) {
    auto* key = new Key();
    key->channel = c.I32();
    map->Insert(key->channel, key);
    return key;
}

void ReadCurveRef(SequenceChunkCursor& c, CCurveTrackKey* key) {
    key->useEmbeddedCurve = c.U32() != 0 ? 1 : 0;
    key->curveIndex = c.I32();
    if (!key->useEmbeddedCurve || !c.ok) return;
    key->embeddedCurve = AnimCurve_LoadRecord(c, false);
    GC_WriteBarrier(key, key->embeddedCurve);
}

void ReadKey(SequenceChunkCursor& c, int32_t type, KeyframeChannelMap* map) {
    switch (type) {
    case TRACK_GRAPHIC: {
        auto* key = NewKey<CGraphicTrackKey>(c, map);
        key->spriteIndex = c.I32();
        break;
    }
    case TRACK_AUDIO: {
        auto* key = NewKey<CAudioTrackKey>(c, map);
        key->soundIndex = c.I32();
        key->emitterIndex = c.I32();
        key->playbackMode = c.I32();
        break;
    }
    case TRACK_REAL: {
        auto* key = NewKey<CRealTrackKey>(c, map);
        key->value = c.F32();
        ReadCurveRef(c, key);
        break;
    }
    case TRACK_AUDIOEFFECT: {
        auto* key = NewKey<CAudioEffectTrackKey>(c, map);
        key->value = c.F32();
        ReadCurveRef(c, key);
        break;
    }
    case TRACK_COLOUR: {
        auto* key = NewKey<CColorTrackKey>(c, map);
        key->colour = c.I32();
        ReadCurveRef(c, key);
        break;
    }
    case TRACK_BOOL: {
        auto* key = NewKey<CBoolTrackKey>(c, map);
        key->value = (c.U32() & 0xFFu) != 0;
        break;
    }
    case TRACK_STRING: {
        auto* key = NewKey<CStringTrackKey>(c, map);
        key->value = Copy(c.String());
        break;
    }
    case TRACK_SEQUENCE: {
        auto* key = NewKey<CSequenceTrackKey>(c, map);
        key->sequence = c.I32();
        break;
    }
    case TRACK_SPRITEFRAMES: {
        auto* key = NewKey<CSpriteFramesTrackKey>(c, map);
        key->imageIndex = c.I32();
        break;
    }
    case TRACK_INSTANCE: {
        auto* key = NewKey<CInstanceTrackKey>(c, map);
        key->objectIndex = c.I32();
        break;
    }
    case TRACK_PARTICLE: {
        auto* key = NewKey<CParticleTrackKey>(c, map);
        key->particleSystemIndex = c.I32();
        break;
    }
    case TRACK_TEXT: {
        auto* key = NewKey<CTextTrackKey>(c, map);
        key->text = Copy(c.String());
        key->wrap = c.U32() == 1;
        key->alignment = c.I32();
        key->fontIndex = c.I32();
        key->wrapMode = c.I32();
        key->origin = c.I32();
        break;
    }
    default: c.ok = false; break;
    }
}

CSequenceBaseTrack* LoadTrack(SequenceChunkCursor& c, int32_t depth);

} // namespace

bool SequenceTrack_LoadKeyframes(CSequenceBaseTrack* track, SequenceChunkCursor& c) {
    c.Align4();
    // Keys of a track linked to an earlier one go to the store at the end of the link chain;
    // a link to a track without keys leaves them in the track's own store.
    CKeyFrameStoreBase* store = nullptr;
    if (CSequenceBaseTrack* linked = track->GetLinkedTrack()) store = linked->GetLinkedKeyframeStore();
    if (!store) store = track->GetKeyframeStore();
    if (track->type == TRACK_REAL || track->type == TRACK_COLOUR || track->type == TRACK_AUDIOEFFECT)
        static_cast<CSequenceParameterTrack*>(track)->interpolation = c.I32();
    const int32_t count = c.I32();
    if (!c.Fits(count, kKeyframeHeaderBytes)) return false;
    for (int32_t k = 0; k < count && c.ok; ++k) {
        KeyframeHeader h;
        if (!ReadHeader(c, &h)) return false;
        KeyframeChannelMap* map = KeyframeChannelMap_Create();
        for (int32_t i = 0; i < h.keys && c.ok; ++i) ReadKey(c, track->type, map);
        if (!c.ok) {
            delete map;
            return false;
        }
        AddOrDrop(store, h, h.frame, h.length, map);
    }
    return c.ok;
}

CSequenceBaseTrack* SequenceTrack_LoadFromChunk(SequenceChunkCursor& c) { return LoadTrack(c, 0); }

namespace {

CSequenceBaseTrack* LoadTrack(SequenceChunkCursor& c, int32_t depth) {
    if (depth > kMaxTrackDepth || !c.Need(kTrackHeaderBytes)) {
        c.ok = false;
        return nullptr;
    }
    // A model name that is none of the kinds leaves the record's length unknown: damage.
    const int32_t type = TrackTypeOf(c.String());
    if (!c.ok || type == 0) {
        c.ok = false;
        return nullptr;
    }
    CSequenceBaseTrack* track = SequenceTrack_Create(type);
    const char* name = c.String();
    track->name = Copy(name);
    track->subType = c.I32();
    track->traits = c.I32();
    track->creationOnly = c.U32() != 0;
    const int32_t tags = c.I32(), owned = c.I32(), subTracks = c.I32();
    if (!c.ok || !c.Fits(tags, 4)) return nullptr;
    for (int32_t i = 0; i < tags && c.ok; ++i) {
        const int32_t kind = c.I32();
        if (kind == TAG_LINK) track->SetTag(new TagLink(c.I32()));
        else if (kind == TAG_INVISIBLE) track->SetTag(new TagInvisible());
        else if (kind == TAG_DISABLE) track->SetTag(new TagDisable());
    }
    if (!c.Fits(owned, 4)) return nullptr;
    for (int32_t i = 0; i < owned && c.ok; ++i) {
        const char* model = c.String();
        if (c.ok && model && std::strcmp(model, "KWAnimCurve") == 0) track->AddOwnedCurve(AnimCurve_LoadRecord(c, true));
    }
    if (!c.Fits(subTracks, kTrackHeaderBytes)) return nullptr;
    for (int32_t i = 0; i < subTracks && c.ok; ++i) {
        CSequenceBaseTrack* sub = LoadTrack(c, depth + 1);
        if (!sub) return nullptr;
        SequenceTrack_AttachTrack(track, sub, false);
    }
    if (!c.ok) return nullptr;
    if (track->GetKeyframeStore() && !SequenceTrack_LoadKeyframes(track, c)) return nullptr;
    return track;
}

// Message or moment keyframes into a sequence's store.
bool LoadEventKeyframes(SequenceChunkCursor& c, CSequence* s, bool moments) {
    const int32_t count = c.I32();
    if (!c.Fits(count, kKeyframeHeaderBytes)) return false;
    CKeyFrameStoreBase* store = moments ? static_cast<CKeyFrameStoreBase*>(s->momentKeyframes)
                                        : static_cast<CKeyFrameStoreBase*>(s->messageEventKeyframes);
    for (int32_t k = 0; k < count; ++k) {
        KeyframeHeader h;
        if (!ReadHeader(c, &h)) return false;
        KeyframeChannelMap* map = KeyframeChannelMap_Create();
        for (int32_t i = 0; i < h.keys && c.ok; ++i) {
            if (moments) {
                auto* key = NewKey<CMomentEventKey>(c, map);
                // At most one name, whatever the count says.
                if (c.I32() > 0) key->scriptName = Copy(c.String());
            } else {
                auto* key = NewKey<CMessageEventKey>(c, map);
                const int32_t messages = c.I32();
                if (!c.Fits(messages, 4)) break;
                key->SetMessageCount(messages);
                for (int32_t m = 0; m < messages; ++m) key->messages[m] = Copy(c.String());
            }
        }
        if (!c.ok) {
            delete map;
            return false;
        }
        AddOrDrop(store, h, SnapToLength(h.frame, s->length), 0, map);
    }
    return true;
}

} // namespace

bool CSequence::LoadFromChunk(SequenceChunkCursor& c) {
    const char* recordName = c.String();
    name = Copy(recordName);
    loopmode = c.I32();
    playbackSpeed = c.F32();
    playbackSpeedType = c.I32();
    length = c.F32();
    xorigin = static_cast<float>(c.I32());
    yorigin = static_cast<float>(c.I32());
    volume = c.F32();
    width = c.F32();
    height = c.F32();
    if (!c.ok || !LoadEventKeyframes(c, this, false)) return false;
    const int32_t tracks = c.I32();
    if (!c.Fits(tracks, kTrackHeaderBytes)) return false;
    for (int32_t i = 0; i < tracks; ++i) {
        CSequenceBaseTrack* track = SequenceTrack_LoadFromChunk(c);
        if (!track) return false;
        Sequence_AttachTrack(this, track, false);
    }
    const int32_t functions = c.I32();
    if (!c.Fits(functions, 8)) return false;
    eventFunctionCount = 0;
    for (int32_t i = 0; i < functions; ++i) {
        const int32_t event = c.I32();
        const char* function = c.String();
        if (!c.ok) return false;
        if (!function || !*function) continue;
        int32_t id = -1;
        if (event != -1 && Function_Find(function, &id) && id != -1) eventFunctions.Insert(event, id);
        ++eventFunctionCount;
    }
    return LoadEventKeyframes(c, this, true) && c.ok;
}

bool Sequence_LoadChunk(const uint8_t* payload, uint32_t length, const uint8_t* image) {
    const uint32_t at = static_cast<uint32_t>(payload - image);
    const int32_t n = length >= 4 ? Chunk_RecordCount(payload + 4, length - 4) : -1;
    if (n < 0) return SequenceChunk_Damaged("SEQN", "the sequence count or offsets", at);
    g_SequenceManager.ResetSequences(n);
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t offset = Chunk_RecordOffset(payload + 4, i);
        if (offset == 0) continue;
        auto* sequence = new CSequence();
        g_SequenceManager.sequences[i] = sequence;
        sequence->index = i;
        sequence->fromDataFile = true;
        GC_AddToKeepAlive(sequence);
        SequenceChunkCursor c{offset};
        if (!sequence->LoadFromChunk(c)) return SequenceChunk_Damaged("SEQN", "a sequence record", offset);
    }
    return true;
}
