#include "Files/Sequence/Sequence_Track.h"

#include <algorithm>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Sequence/AnimCurve_Class.h"
#include "Files/Sequence/Sequence_Class.h"
#include "Files/Sequence/Sequence_Manager.h"
#include "Files/Sequence/Sequence_Properties.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"

int32_t g_SequenceTrackCounter = 0;

namespace {

// One list algorithm for a sequence's tracks and a track's sub-tracks.
void UnlinkFromList(VXObjectBase* owner, CSequenceBaseTrack*& first, CSequenceBaseTrack*& last,
                    CSequenceBaseTrack* track) {
    if (!track || track->parent != owner) return;
    if (first == track) first = track->next;
    if (last == track) last = track->prev;
    if (track->prev) track->prev->next = track->next;
    if (track->next) track->next->prev = track->prev;
    track->parent = nullptr;
    track->prev = nullptr;
    track->next = nullptr;
}

void AttachToList(VXObjectBase* owner, CSequenceBaseTrack*& first, CSequenceBaseTrack*& last,
                  CSequenceBaseTrack* track, bool append) {
    if (!track) return;
    if (VXObjectBase* old = track->parent) {
        if (old->m_objectKind == OBJECT_KIND_SEQUENCE_TRACK) {
            static_cast<CSequenceBaseTrack*>(old)->UnlinkTrack(track);
        } else if (old->m_objectKind == OBJECT_KIND_SEQUENCE) {
            static_cast<CSequence*>(old)->UnlinkTrack(track);
        } else {
            RaiseRuntimeError("Sequence track has invalid parent");
            return;
        }
    }
    track->parent = owner;
    GC_WriteBarrier(track, owner);
    const bool wasEmpty = first == nullptr;
    if (wasEmpty) {
        first = last = track;
        track->prev = track->next = nullptr;
    } else if (append) {
        last->next = track;
        track->prev = last;
        track->next = nullptr;
        last = track;
    } else {
        track->next = first;
        first->prev = track;
        track->prev = nullptr;
        first = track;
    }
    if (!wasEmpty && append) {
        GC_WriteBarrier(track, track->prev);
        GC_WriteBarrier(track->prev, track);
    }
    if (track->next) {
        GC_WriteBarrier(track, track->next);
        GC_WriteBarrier(track->next, track);
    }
    GC_WriteBarrier(owner, track);
}

} // namespace

CSequenceBaseTrack::CSequenceBaseTrack() : trackId(g_SequenceTrackCounter++) {
    m_objectKind = OBJECT_KIND_SEQUENCE_TRACK;
    g_SequenceManager.trackRegistry.Insert(trackId, this);
}

CSequenceBaseTrack::~CSequenceBaseTrack() {
    // A track deleted with every other object (shutdown, restart) must not stay registered; on
    // the collector's thread Detach has already taken it out on the main thread.
    if (IsMainThread()) {
        CSequenceBaseTrack** registered = g_SequenceManager.trackRegistry.Find(trackId);
        if (registered && *registered == this) g_SequenceManager.trackRegistry.Remove(trackId);
    }
    MemoryManager_Free(name);
    MemoryManager_Free(curves);
    if (tags) {
        tags->Clear([](const int32_t&, TrackTag*& tag) { delete tag; });
        delete tags;
    }
}

void CSequenceBaseTrack::SetupProperties() { Sequence_SetupClass(this, kTrackClass); }

bool CSequenceBaseTrack::Mark(uint32_t* bitmap, int32_t bitCount) {
    if (!VXObjectBase::Mark(bitmap, bitCount)) return false;
    for (int32_t i = 0; i < curveCount; ++i)
        if (curves[i]) GC_QueueForMark(curves[i], false, this);
    if (parent) GC_QueueForMark(parent, false, this);
    for (CSequenceBaseTrack* child = firstChild; child; child = child->next) GC_QueueForMark(child, false, this);
    for (CSequenceBaseTrack* sibling = next; sibling; sibling = sibling->next) GC_QueueForMark(sibling, false, this);
    CSequenceBaseTrack* linked = GetLinkedTrack();
    CKeyFrameStoreBase* store = linked ? linked->GetLinkedKeyframeStore() : GetKeyframeStore();
    if (store) GC_QueueForMark(store, false, this);
    if (linked) GC_QueueForMark(linked, false, this);
    return true;
}

void CSequenceBaseTrack::ReleaseOwned() {
    for (int32_t i = 0; i < curveCount; ++i)
        if (curves[i]) g_AnimCurveManager.Destroy(curves[i]);
    CSequenceBaseTrack** registered = g_SequenceManager.trackRegistry.Find(trackId);
    if (registered && *registered == this) g_SequenceManager.trackRegistry.Remove(trackId);
}

void CSequenceBaseTrack::Detach() {
    ReleaseOwned();
    VXObjectBase::Detach();
}

TrackTag* CSequenceBaseTrack::FindTag(int32_t kind) const {
    if (!tags) return nullptr;
    TrackTag** tag = tags->Find(kind);
    return tag ? *tag : nullptr;
}

void CSequenceBaseTrack::SetTag(TrackTag* tag) {
    if (!tag) return;
    if (!tags) tags = new TrackTagMap(8);
    if (TrackTag** old = tags->Find(tag->kind)) {
        delete *old;
        *old = tag;
        return;
    }
    tags->Insert(tag->kind, tag);
}

void CSequenceBaseTrack::RemoveTag(int32_t kind) {
    if (!tags) return;
    if (TrackTag** old = tags->Find(kind)) {
        delete *old;
        tags->Remove(kind);
    }
}

void CSequenceBaseTrack::AddOwnedCurve(CAnimCurve* curve) {
    if (curveCount == curveCapacity) {
        const int32_t grown = curveCapacity ? curveCapacity * 2 : 1;
        curves = static_cast<CAnimCurve**>(
            MemoryManager_Realloc(curves, sizeof(CAnimCurve*) * static_cast<size_t>(grown), __FILE__, __LINE__, false));
        curveCapacity = grown;
    }
    curves[curveCount++] = curve;
    GC_WriteBarrier(this, curve);
}

CSequenceBaseTrack* CSequenceBaseTrack::GetLinkedTrack() {
    auto* link = static_cast<TagLink*>(FindTag(TAG_LINK));
    if (!link) return nullptr;
    if (link->cachedTrack) return link->cachedTrack;
    CSequenceBaseTrack** found = g_SequenceManager.trackRegistry.Find(link->linkedTrackId);
    if (!found || !*found) return nullptr;
    link->cachedTrack = *found;
    GC_WriteBarrier(this, *found);
    return *found;
}

CKeyFrameStoreBase* CSequenceBaseTrack::GetLinkedKeyframeStore() {
    // Most tracks have no link: their own store, without the walk's bookkeeping.
    if (!FindTag(TAG_LINK)) return GetKeyframeStore();
    // Chains are short; one that comes back on itself is cut at the first track met twice.
    std::vector<CSequenceBaseTrack*> visited{this};
    CSequenceBaseTrack* track = this;
    while (CSequenceBaseTrack* linked = track->GetLinkedTrack()) {
        if (std::find(visited.begin(), visited.end(), linked) != visited.end()) break;
        visited.push_back(linked);
        track = linked;
    }
    return track->GetKeyframeStore();
}

int32_t CSequenceBaseTrack::GetNumKeyframes() {
    CSequenceBaseTrack* linked = GetLinkedTrack();
    CKeyFrameStoreBase* store = linked ? linked->GetLinkedKeyframeStore() : GetKeyframeStore();
    return store ? store->GetNumKeyframes() : 0;
}

void CSequenceBaseTrack::UnlinkTrack(CSequenceBaseTrack* track) { UnlinkFromList(this, firstChild, lastChild, track); }

CSequenceParameterTrack::~CSequenceParameterTrack() {
    for (int32_t r = 0; r < rowCount; ++r) {
        for (int32_t p = 0; p < rowPointCount[r]; ++p) MemoryManager_Free(rows[r][p]);
        MemoryManager_Free(rows[r]);
    }
    MemoryManager_Free(rowPointCount);
    MemoryManager_Free(rowCapacity);
    MemoryManager_Free(rows);
}

void CSequenceParameterTrack::SetupProperties() {
    // Set up as a track first, then as its own class, whose name and prototype it keeps.
    CSequenceBaseTrack::SetupProperties();
    switch (type) {
    case TRACK_REAL: Sequence_SetupClass(this, kRealTrackClass); break;
    case TRACK_COLOUR: Sequence_SetupClass(this, kColourTrackClass); break;
    case TRACK_AUDIOEFFECT: Sequence_SetupClass(this, kAudioEffectTrackClass); break;
    default: break;
    }
}

CSequenceRealTrack::CSequenceRealTrack() : TSequenceKeyedTrack(TRACK_REAL) { SetupProperties(); }

CSequenceColorTrack::CSequenceColorTrack() : TSequenceKeyedTrack(TRACK_COLOUR) { SetupProperties(); }

CSequenceAudioEffectTrack::CSequenceAudioEffectTrack() : TSequenceKeyedTrack(TRACK_AUDIOEFFECT) {
    SetupProperties();
}

bool CSequenceAudioTrack::Mark(uint32_t* bitmap, int32_t bitCount) {
    if (!CSequenceBaseTrack::Mark(bitmap, bitCount)) return false;
    if (audioBus) GC_QueueForMark(audioBus, false, this);
    return true;
}

bool CSequenceAudioEffectTrack::Mark(uint32_t* bitmap, int32_t bitCount) {
    if (!CSequenceBaseTrack::Mark(bitmap, bitCount)) return false;
    if (audioEffect) GC_QueueForMark(audioEffect, false, this);
    return true;
}

void CSequenceClipMaskTrack::SetupProperties() { Sequence_SetupClass(this, kClipMaskTrackClass); }

CSequenceBaseTrack* SequenceTrack_Create(int32_t type) {
    switch (type) {
    case TRACK_GRAPHIC: return new CSequenceGraphicTrack();
    case TRACK_AUDIO: return new CSequenceAudioTrack();
    case TRACK_REAL: return new CSequenceRealTrack();
    case TRACK_COLOUR: return new CSequenceColorTrack();
    case TRACK_BOOL: return new CSequenceBoolTrack();
    case TRACK_STRING: return new CSequenceStringTrack();
    case TRACK_SEQUENCE: return new CSequenceSequenceTrack();
    case TRACK_CLIPMASK: return new CSequenceClipMaskTrack();
    case TRACK_CLIPMASK_MASK: return new CSequenceClipMask_MaskTrack();
    case TRACK_CLIPMASK_SUBJECT: return new CSequenceClipMask_SubjectTrack();
    case TRACK_GROUP: return new CSequenceGroupTrack();
    case TRACK_SPRITEFRAMES: return new CSequenceSpriteFramesTrack();
    case TRACK_INSTANCE: return new CSequenceInstanceTrack();
    case TRACK_TEXT: return new CSequenceTextTrack();
    case TRACK_PARTICLE: return new CSequenceParticleTrack();
    case TRACK_AUDIOEFFECT: return new CSequenceAudioEffectTrack();
    default: return nullptr;
    }
}

void Sequence_AttachTrack(CSequence* parent, CSequenceBaseTrack* track, bool last) {
    if (parent) AttachToList(parent, parent->firstTrack, parent->lastTrack, track, last);
}

void SequenceTrack_AttachTrack(CSequenceBaseTrack* parent, CSequenceBaseTrack* track, bool last) {
    if (parent) AttachToList(parent, parent->firstChild, parent->lastChild, track, last);
}

void CSequence::UnlinkTrack(CSequenceBaseTrack* track) { UnlinkFromList(this, firstTrack, lastTrack, track); }

namespace {

bool Covers(const CKeyFrameStoreBase* store, int32_t i, float x) {
    const CKeyframeBase* k = store->keyframes[i];
    if (x < k->frame) return false;
    if (!k->stretch) return x < k->frame + k->length;
    if (i + 1 < store->count) return x < store->keyframes[i + 1]->frame;
    return x < k->frame + 3.4028235e38f;
}

// The keyframe of the n in `store` that covers frame x, found by bisection; when none does, the
// last one the search stood on (the caller checks it with Covers).
int32_t BisectKeyframes(const CKeyFrameStoreBase* store, int32_t n, float x) {
    int32_t lo = 0, hi = n, mid = n / 2;
    while (mid != lo) {
        if (Covers(store, mid, x)) return mid;
        if (store->keyframes[mid]->frame <= x) lo = mid;
        else hi = mid;
        mid = (lo + hi) / 2;
    }
    return mid;
}

int32_t FirstImageIndex(const CKeyframeBase* keyframe, bool* found) {
    auto* key = dynamic_cast<CSpriteFramesTrackKey*>(keyframe->GetFirstChannelKey());
    *found = key != nullptr;
    return key ? key->imageIndex : 0;
}

} // namespace

float CSequenceSpriteFramesTrack::GetKeyframeImageAt(float x, float sequenceLength) const {
    const CKeyFrameStoreBase* store = keyframeStore;
    const int32_t n = store ? store->count : 0;
    if (n == 0) return -1;
    const int32_t mid = BisectKeyframes(store, n, x);
    if (!Covers(store, mid, x)) {
        const CKeyframeBase* k = store->keyframes[mid];
        const float end = k->stretch ? 3.4028235e38f : k->frame + k->length;
        if (mid != n - 1 || x != sequenceLength || end != x) return -1;
    }
    bool found = false;
    const int32_t image = FirstImageIndex(store->keyframes[mid], &found);
    return found ? static_cast<float>(image) : -1.0f;
}

CSequenceSpriteFramesTrack* CSequenceSpriteFramesTrack::OfSequence(const CSequence* sequence) {
    CSequenceBaseTrack* first = sequence ? sequence->firstTrack : nullptr;
    if (!first || first->type != TRACK_SPRITEFRAMES) return nullptr;
    return dynamic_cast<CSequenceSpriteFramesTrack*>(first);
}

float CSequenceSpriteFramesTrack::GetFrameAtTime(float x) const {
    const CKeyFrameStoreBase* store = keyframeStore;
    const int32_t n = store ? store->count : 0;
    if (n == 0) return -1;
    const int32_t mid = BisectKeyframes(store, n, x);
    if (!Covers(store, mid, x)) return -1;
    const CKeyframeBase* k = store->keyframes[mid];
    const CKeyframeBase* next = mid + 1 < n ? store->keyframes[mid + 1] : nullptr;
    bool hasA = false, hasB = false;
    const int32_t a = FirstImageIndex(k, &hasA);
    const int32_t b = next ? FirstImageIndex(next, &hasB) : 0;
    if (hasA && hasB)
        return static_cast<float>(a) + (x - k->frame) / (next->frame - k->frame) * static_cast<float>(b - a);
    if (hasA) {
        const float end = k->length != 0 ? k->frame + k->length : k->frame + 1;
        return static_cast<float>(a) + (x - k->frame) / (end - k->frame);
    }
    return hasB ? static_cast<float>(b) : -1.0f;
}
