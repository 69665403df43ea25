#include "Files/Sequence/Sequence_KeyframeStore.h"

#include "Files/Base/GC_Main.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Sequence/AnimCurve_Class.h"
#include "Files/Sequence/Sequence_Properties.h"
#include "Platform/MemoryManager.h"

namespace {

// The last index in [0, count) whose time is <= x (or < x when not inclusive); -1 when none.
int32_t LastAtOrBefore(CKeyframeBase* const* keys, int32_t count, float x, bool inclusive) {
    int32_t lo = 0, hi = count;
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        const float t = keys[mid]->frame;
        if (t < x || (inclusive && t == x)) lo = mid + 1;
        else hi = mid;
    }
    return lo - 1;
}

} // namespace

KeyframeChannelMap* KeyframeChannelMap_Create() { return new KeyframeChannelMap(1); }

void SequenceKeyframe_SetupProperties(CKeyframeBase* keyframe) { Sequence_SetupClass(keyframe, kKeyframeClass); }

CKeyframeBase::CKeyframeBase() : channels(KeyframeChannelMap_Create()) {
    m_objectKind = OBJECT_KIND_KEYFRAME;
    SequenceKeyframe_SetupProperties(this);
}

CKeyframeBase::~CKeyframeBase() { delete channels; }

bool CKeyframeBase::Mark(uint32_t* bitmap, int32_t bitCount) {
    if (!VXObjectBase::Mark(bitmap, bitCount)) return false;
    for (int32_t i = 0; i < channels->Capacity(); ++i)
        if (channels->Occupied(i) && channels->At(i).value) GC_QueueForMark(channels->At(i).value, false, this);
    return true;
}

void CKeyframeBase::RefreshFromChildren() {
    const int32_t since = changeStamp;
    for (int32_t i = 0; i < channels->Capacity(); ++i)
        if (channels->Occupied(i)) Sequence_RaiseFrom(this, channels->At(i).value, since);
}

void CCurveKeyframeBase::RefreshFromChildren() {
    const int32_t since = changeStamp;
    for (int32_t i = 0; i < channels->Capacity(); ++i) {
        if (!channels->Occupied(i)) continue;
        auto* key = dynamic_cast<CCurveTrackKey*>(channels->At(i).value);
        if (key) Sequence_RaiseFrom(this, g_AnimCurveManager.GetCurve(key->curveIndex), since);
    }
}

void CKeyframeBase::AddChannelKeyRefs() {
    for (int32_t i = 0; i < channels->Capacity(); ++i)
        if (channels->Occupied(i)) GC_WriteBarrier(this, channels->At(i).value);
}

CTrackKeyBase* CKeyframeBase::GetFirstChannelKey() const {
    for (int32_t i = 0; i < channels->Capacity(); ++i)
        if (channels->Occupied(i)) return channels->At(i).value;
    return nullptr;
}

CTrackKeyBase* CKeyframeBase::FindChannelKey(int32_t channel) const {
    const int32_t slot = channels->FindSlot(channel);
    return slot < 0 ? nullptr : channels->At(slot).value;
}

IKeyframeStore::IKeyframeStore() {
    m_objectKind = OBJECT_KIND_KEYFRAME_STORE;
    RValue self;
    self.flags = 0;
    RValue_InitObject(&self, this);
    InitStructObject(&self);
    GC_WriteBarrier(this, m_prototype);
    m_className = "SequenceKeyframeStore";
}

CKeyFrameStoreBase::CKeyFrameStoreBase() {
    VXObjectBase* accessor = PropertyObject_Create(this, SequenceStore_GetKeyframes, SequenceStore_SetKeyframes);
    if (accessor) {
        AddNamedObject("keyframes", accessor, 0);
        GC_WriteBarrier(this, accessor);
    }
}

CKeyFrameStoreBase::~CKeyFrameStoreBase() {
    MemoryManager_Free(keyframes);
    keyframes = nullptr;
    count = 0;
}

bool CKeyFrameStoreBase::Mark(uint32_t* bitmap, int32_t bitCount) {
    if (!VXObjectBase::Mark(bitmap, bitCount)) return false;
    for (int32_t i = 0; i < count; ++i)
        if (keyframes[i]) GC_QueueForMark(keyframes[i], false, this);
    return true;
}

void CKeyFrameStoreBase::RefreshFromChildren() {
    const int32_t since = changeStamp;
    for (int32_t i = 0; i < count; ++i) Sequence_RaiseFrom(this, keyframes[i], since);
}

bool CKeyFrameStoreBase::AddKeyframe(float time, float keyLength, bool keyStretch, bool keyDisabled,
                                     KeyframeChannelMap* map) {
    for (int32_t i = 0; i < count; ++i)
        if (keyframes[i]->frame == time) return false;
    if (count + 1 > capacity) {
        const int32_t grown = capacity ? capacity * 2 : 1;
        keyframes = static_cast<CKeyframeBase**>(MemoryManager_Realloc(
            keyframes, sizeof(CKeyframeBase*) * static_cast<size_t>(grown), __FILE__, __LINE__, false));
        capacity = grown;
    }
    int32_t at = count;
    for (int32_t i = 0; i < count; ++i) {
        if (keyframes[i]->frame > time) {
            at = i;
            break;
        }
    }
    CKeyframeBase* keyframe = NewKeyframe();
    keyframe->frame = time;
    keyframe->length = keyLength;
    keyframe->stretch = keyStretch;
    keyframe->disabled = keyDisabled;
    if (map) {
        delete keyframe->channels;
        keyframe->channels = map;
    }
    keyframe->AddChannelKeyRefs();
    for (int32_t i = count; i > at; --i) keyframes[i] = keyframes[i - 1];
    keyframes[at] = keyframe;
    ++count;
    GC_WriteBarrier(this, keyframe);
    keyframe->SetChanged();
    SetChanged();
    return true;
}

float CKeyFrameStoreBase::GetKeyDuration(int32_t index, float end) const {
    if (index < 0 || index >= count) return 0;
    const CKeyframeBase* k = keyframes[index];
    if (!k->stretch) return k->length;
    if (index + 1 < count) return keyframes[index + 1]->frame - k->frame - 1.0f;
    return end - k->frame - 1.0f;
}

bool CKeyFrameStoreBase::FindKeysInSpan(float a, float b, int32_t* first, int32_t* last, float direction,
                                        bool clampEnds, float endTime) const {
    if (count <= 0) return false;
    const float lo = a < b ? a : b;
    const float hi = a < b ? b : a;
    const bool reversed = a > b;
    bool loInclusive, hiInclusive;
    if (direction > 0) {
        loInclusive = true;
        hiInclusive = clampEnds && hi == endTime;
    } else {
        hiInclusive = true;
        loInclusive = clampEnds && lo == 0;
    }
    const float firstTime = keyframes[0]->frame;
    if (!(firstTime < hi || (hiInclusive && firstTime == hi))) return false;
    const CKeyframeBase* tail = keyframes[count - 1];
    if (!tail->stretch) {
        const float end = tail->frame + tail->length;
        if (end < lo || (end == lo && !loInclusive)) return false;
    }
    int32_t m = LastAtOrBefore(keyframes, count, lo, true);
    if (m < 0) m = 0;
    const float mEnd = keyframes[m]->frame + keyframes[m]->length;
    if (mEnd < lo || (mEnd == lo && !loInclusive)) ++m;
    const int32_t e = LastAtOrBefore(keyframes, count, hi, hiInclusive);
    if (e < m) return false;
    *first = reversed ? e : m;
    *last = reversed ? m : e;
    return true;
}

bool CKeyFrameStoreBase::FindKeysPassed(int32_t loopMode, float stepInverse, float length, float from, float to,
                                        float direction, int32_t firsts[2], int32_t lasts[2], bool clampEnds,
                                        bool wrapped) {
    firsts[0] = firsts[1] = lasts[0] = lasts[1] = -1;
    auto span = [&](int32_t run, float x, float y, float d, bool clamp) {
        FindKeysInSpan(x, y, &firsts[run], &lasts[run], d, clamp, length);
    };
    const bool forward = direction > 0;
    switch (loopMode) {
    case 0: span(0, from, to, direction, clampEnds); break;
    case 1:
        if (forward) {
            if (!wrapped && from <= to) {
                span(0, from, to, direction, clampEnds);
            } else {
                if (!(clampEnds && from == length)) span(0, from, length, direction, clampEnds);
                span(1, 0, to, direction, clampEnds);
            }
        } else {
            if (!wrapped && to <= from) {
                span(0, from, to, direction, clampEnds);
            } else {
                if (!(clampEnds && from == 0)) span(0, from, 0, direction, clampEnds);
                span(1, length, to, direction, clampEnds);
            }
        }
        break;
    case 2: {
        const float step = stepInverse > 0 ? 1.0f / stepInverse : 0.0f;
        const float nearStep = 0.99f * step;
        if (forward) {
            if (!wrapped && from <= to && nearStep <= to - from) {
                span(0, from, to, direction, false);
            } else {
                if (!(clampEnds && from <= 0)) span(0, from, 0, -direction, false);
                span(1, 0, to, direction, clampEnds);
            }
        } else {
            if (!wrapped && to <= from && nearStep <= from - to) {
                span(0, from, to, direction, false);
            } else {
                if (!(clampEnds && from >= length)) span(0, from, length, -direction, false);
                span(1, length, to, direction, clampEnds);
            }
        }
        break;
    }
    default: return false;
    }
    return firsts[0] != -1 || firsts[1] != -1;
}
