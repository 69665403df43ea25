// Timelines, animations and the animation state: tracks applied bottom first (track 0 from the
// setup pose, the others over the pose below), an entry cross-fading from the one it replaced
// over its mix duration, and key events delivered once the pose is complete.
#include <algorithm>
#include <cmath>

#include "Files/Animation/Kit/Kit.h"

namespace kit {

namespace {

float Lerp(float from, float to, float alpha) { return alpha >= 1 ? to : from + (to - from) * alpha; }

// The shortest turn from one angle to another.
float LerpAngle(float from, float to, float alpha) {
    if (alpha >= 1) return to;
    float diff = to - from;
    diff -= 360.0f * std::floor((diff + 180.0f) / 360.0f);
    return from + diff * alpha;
}

// Index of the last key at or before time (times are sorted); -1 before the first.
int32_t KeyAt(const std::vector<float>& times, float time) {
    auto it = std::upper_bound(times.begin(), times.end(), time);
    return int32_t(it - times.begin()) - 1;
}

// Maximum number of tracks: a script asking for track 10^9 must not allocate for it.
constexpr int32_t kMaxTracks = 4096;

} // namespace

// ---- Timelines --------------------------------------------------------------------------------

bool CurveTimeline::Sample(float time, float* out) const {
    int32_t i = KeyAt(times, time);
    if (i < 0) return false;
    size_t s = size_t(stride);
    const float* a = &values[size_t(i) * s];
    if (size_t(i) + 1 >= times.size() || stepped[size_t(i)]) {
        std::copy(a, a + s, out);
        return true;
    }
    float span = times[size_t(i) + 1] - times[size_t(i)];
    float t = span > 0 ? (time - times[size_t(i)]) / span : 0;
    const float* b = a + s;
    for (size_t k = 0; k < s; ++k) out[k] = a[k] + (b[k] - a[k]) * t;
    return true;
}

void CurveTimeline::Apply(Skeleton& skeleton, float time, float alpha, MixBlend blend) const {
    float v[7];
    bool keyed = Sample(time, v);
    if (!keyed && blend == MixBlend::Current) return;
    switch (type) {
    case TimelineType::Rotate: {
        Bone& bone = skeleton.bones[size_t(index)];
        float setup = bone.data->rotation;
        float base = blend == MixBlend::Setup ? setup : bone.rotation;
        bone.rotation = keyed ? LerpAngle(base, setup + v[0], alpha) : setup;
        break;
    }
    case TimelineType::Translate: {
        Bone& bone = skeleton.bones[size_t(index)];
        float bx = blend == MixBlend::Setup ? bone.data->x : bone.x;
        float by = blend == MixBlend::Setup ? bone.data->y : bone.y;
        bone.x = keyed ? Lerp(bx, bone.data->x + v[0], alpha) : bone.data->x;
        bone.y = keyed ? Lerp(by, bone.data->y + v[1], alpha) : bone.data->y;
        break;
    }
    case TimelineType::Scale: {
        Bone& bone = skeleton.bones[size_t(index)];
        float bx = blend == MixBlend::Setup ? bone.data->scaleX : bone.scaleX;
        float by = blend == MixBlend::Setup ? bone.data->scaleY : bone.scaleY;
        bone.scaleX = keyed ? Lerp(bx, bone.data->scaleX * v[0], alpha) : bone.data->scaleX;
        bone.scaleY = keyed ? Lerp(by, bone.data->scaleY * v[1], alpha) : bone.data->scaleY;
        break;
    }
    case TimelineType::Colour:
    case TimelineType::TwoColour: {
        Slot& slot = skeleton.slots[size_t(index)];
        const Colour& setup = slot.data->colour;
        Colour base = blend == MixBlend::Setup ? setup : slot.colour;
        if (!keyed) {
            slot.colour = setup;
            if (type == TimelineType::TwoColour && slot.data->hasDark) slot.dark = slot.data->dark;
            break;
        }
        slot.colour = {Lerp(base.r, v[0], alpha), Lerp(base.g, v[1], alpha), Lerp(base.b, v[2], alpha),
                       Lerp(base.a, v[3], alpha)};
        if (type == TimelineType::TwoColour) {
            Colour dark = blend == MixBlend::Setup ? slot.data->dark : slot.dark;
            slot.dark = {Lerp(dark.r, v[4], alpha), Lerp(dark.g, v[5], alpha), Lerp(dark.b, v[6], alpha), 1};
            slot.hasDark = true;
        }
        break;
    }
    default: break;
    }
}

void CurveTimeline::Reset(Skeleton& skeleton) const {
    switch (type) {
    case TimelineType::Rotate: skeleton.bones[size_t(index)].rotation = skeleton.bones[size_t(index)].data->rotation; break;
    case TimelineType::Translate: {
        Bone& bone = skeleton.bones[size_t(index)];
        bone.x = bone.data->x;
        bone.y = bone.data->y;
        break;
    }
    case TimelineType::Scale: {
        Bone& bone = skeleton.bones[size_t(index)];
        bone.scaleX = bone.data->scaleX;
        bone.scaleY = bone.data->scaleY;
        break;
    }
    case TimelineType::Colour:
    case TimelineType::TwoColour: {
        Slot& slot = skeleton.slots[size_t(index)];
        slot.colour = slot.data->colour;
        slot.hasDark = slot.data->hasDark;
        slot.dark = slot.data->dark;
        break;
    }
    default: break;
    }
}

// Discrete timelines switch when the entry holds at least half of the pose.
void AttachmentTimeline::Apply(Skeleton& skeleton, float time, float alpha, MixBlend blend) const {
    if (alpha < 0.5f) return;
    int32_t i = KeyAt(times, time);
    if (i < 0) {
        if (blend == MixBlend::Setup) Reset(skeleton);
        return;
    }
    Slot& slot = skeleton.slots[size_t(index)];
    const std::string& n = names[size_t(i)];
    slot.attachment = n.empty() ? nullptr : skeleton.GetAttachment(index, n);
}

void AttachmentTimeline::Reset(Skeleton& skeleton) const {
    Slot& slot = skeleton.slots[size_t(index)];
    const std::string& n = slot.data->attachmentName;
    slot.attachment = n.empty() ? nullptr : skeleton.GetAttachment(index, n);
}

void DrawOrderTimeline::Apply(Skeleton& skeleton, float time, float alpha, MixBlend blend) const {
    if (alpha < 0.5f) return;
    int32_t i = KeyAt(times, time);
    if (i < 0) {
        if (blend == MixBlend::Setup) Reset(skeleton);
        return;
    }
    const std::vector<int32_t>& order = orders[size_t(i)];
    if (order.empty()) {
        Reset(skeleton);
        return;
    }
    for (size_t k = 0; k < order.size(); ++k) skeleton.drawOrder[k] = &skeleton.slots[size_t(order[k])];
}

void DrawOrderTimeline::Reset(Skeleton& skeleton) const {
    for (size_t k = 0; k < skeleton.slots.size(); ++k) skeleton.drawOrder[k] = &skeleton.slots[k];
}

void EventTimeline::Collect(float lastTime, float time, std::vector<const Event*>* out) const {
    for (size_t k = 0; k < times.size(); ++k)
        if (times[k] > lastTime && times[k] <= time) out->push_back(&events[k]);
}

// ---- Animations -------------------------------------------------------------------------------

void Animation::Apply(Skeleton& skeleton, float time, bool loop, float alpha, MixBlend blend) const {
    if (loop && duration > 0) time = std::fmod(time, duration);
    for (const auto& timeline : timelines) timeline->Apply(skeleton, time, alpha, blend);
}

void Animation::Reset(Skeleton& skeleton) const {
    for (const auto& timeline : timelines) timeline->Reset(skeleton);
}

const EventTimeline* Animation::FirstEventTimeline() const {
    for (const auto& timeline : timelines)
        if (timeline->type == TimelineType::Event) return static_cast<const EventTimeline*>(timeline.get());
    return nullptr;
}

// ---- Mix data ---------------------------------------------------------------------------------

bool AnimationStateData::SetMix(const std::string& from, const std::string& to, float duration) {
    const Animation* a = skeletonData->FindAnimation(from);
    const Animation* b = skeletonData->FindAnimation(to);
    if (!a || !b) return false;
    SetMix(a, b, duration);
    return true;
}

void AnimationStateData::SetMix(const Animation* from, const Animation* to, float duration) {
    m_mixes[{from, to}] = duration;
}

float AnimationStateData::GetMix(const Animation* from, const Animation* to) const {
    auto it = m_mixes.find({from, to});
    return it == m_mixes.end() ? defaultMix : it->second;
}

// ---- Animation state --------------------------------------------------------------------------

TrackEntry::~TrackEntry() { delete mixingFrom; }

AnimationState::AnimationState(AnimationStateData* stateData) : data(stateData) {}

AnimationState::~AnimationState() { ClearTracks(); }

const Animation* AnimationState::EmptyAnimation() {
    static const Animation empty;
    return &empty;
}

TrackEntry* AnimationState::GetCurrent(int32_t track) const {
    return track >= 0 && size_t(track) < tracks.size() ? tracks[size_t(track)] : nullptr;
}

void AnimationState::UpdateEntry(TrackEntry* entry, float delta) {
    entry->trackTime += delta * entry->timeScale;
    TrackEntry* from = entry->mixingFrom;
    if (!from) return;
    UpdateEntry(from, delta);
    entry->mixTime += delta;
    if (entry->mixTime >= entry->mixDuration) {
        // The mix is over: what only the old entries keyed returns to the setup pose.
        for (TrackEntry* e = from; e; e = e->mixingFrom) m_resets.push_back(e->animation);
        delete from;
        entry->mixingFrom = nullptr;
    }
}

void AnimationState::Update(float delta) {
    for (TrackEntry*& entry : tracks) {
        if (!entry) continue;
        UpdateEntry(entry, delta);
        // An empty animation that has mixed out leaves the track empty.
        if (entry->animation == EmptyAnimation() && !entry->mixingFrom) {
            delete entry;
            entry = nullptr;
        }
    }
}

void AnimationState::ApplyEntry(Skeleton& skeleton, TrackEntry* entry, float alpha, MixBlend blend, bool) {
    TrackEntry* from = entry->mixingFrom;
    if (!from) {
        entry->animation->Apply(skeleton, entry->trackTime, entry->loop, alpha, blend);
        return;
    }
    float mix = entry->mixDuration > 0 ? std::min(1.0f, entry->mixTime / entry->mixDuration) : 1.0f;
    if (entry->animation == EmptyAnimation()) {
        // Mixing out: the old pose fades towards what lies below it.
        ApplyEntry(skeleton, from, alpha * (1 - mix), blend, false);
        return;
    }
    ApplyEntry(skeleton, from, alpha, blend, false);
    entry->animation->Apply(skeleton, entry->trackTime, entry->loop, alpha * mix, MixBlend::Current);
}

namespace {

// The key events of one entry between the last delivered track time and now, once each; a
// loop that wrapped delivers the rest of the old cycle and the start of the new one.
void CollectEvents(TrackEntry* entry, std::vector<const Event*>* out) {
    float last = entry->eventLast, now = entry->trackTime;
    entry->eventLast = now;
    if (now < last) return;  // moved backwards: nothing is replayed
    float duration = entry->animation->duration;
    for (const auto& timeline : entry->animation->timelines) {
        if (timeline->type != TimelineType::Event) continue;
        const auto* events = static_cast<const EventTimeline*>(timeline.get());
        if (!entry->loop || duration <= 0) {
            if (last < duration || duration <= 0) events->Collect(last, std::min(now, std::max(duration, 0.0f)), out);
            continue;
        }
        float lastCycle = last < 0 ? 0 : std::floor(last / duration);
        float nowCycle = std::floor(now / duration);
        float lastTime = last < 0 ? -1 : last - lastCycle * duration;
        float nowTime = now - nowCycle * duration;
        if (nowCycle == lastCycle) {
            events->Collect(lastTime, nowTime, out);
        } else {
            events->Collect(lastTime, duration, out);
            events->Collect(-1, nowTime, out);
        }
    }
}

} // namespace

void AnimationState::Apply(Skeleton& skeleton) {
    for (const Animation* animation : m_resets) animation->Reset(skeleton);
    m_resets.clear();
    struct Pending {
        TrackEntry snapshot;
        std::vector<const Event*> events;
    };
    std::vector<Pending> pending;
    for (size_t i = 0; i < tracks.size(); ++i) {
        TrackEntry* entry = tracks[i];
        if (!entry) continue;
        ApplyEntry(skeleton, entry, 1.0f, i == 0 ? MixBlend::Setup : MixBlend::Current, true);
        std::vector<const Event*> events;
        CollectEvents(entry, &events);
        if (events.empty() || !listener) continue;
        pending.emplace_back();
        Pending& p = pending.back();
        p.snapshot.animation = entry->animation;
        p.snapshot.loop = entry->loop;
        p.snapshot.trackIndex = entry->trackIndex;
        p.snapshot.trackTime = entry->trackTime;
        p.snapshot.timeScale = entry->timeScale;
        p.snapshot.mixTime = entry->mixTime;
        p.snapshot.mixDuration = entry->mixDuration;
        p.events = std::move(events);
    }
    // Delivered after posing, on copies of the entries: a listener may change the tracks.
    for (Pending& p : pending)
        for (const Event* event : p.events) listener(this, kEventEvent, &p.snapshot, event);
}

TrackEntry* AnimationState::SetAnimation(int32_t track, const Animation* animation, bool loop) {
    if (track < 0 || track >= kMaxTracks || !animation) return nullptr;
    if (size_t(track) >= tracks.size()) tracks.resize(size_t(track) + 1, nullptr);
    TrackEntry* current = tracks[size_t(track)];
    auto* entry = new TrackEntry();
    entry->animation = animation;
    entry->loop = loop;
    entry->trackIndex = track;
    if (current) entry->mixDuration = data->GetMix(current->animation, animation);
    return Replace(track, current, entry);
}

TrackEntry* AnimationState::SetEmptyAnimation(int32_t track, float mixDuration) {
    TrackEntry* current = GetCurrent(track);
    if (!current) return nullptr;
    auto* entry = new TrackEntry();
    entry->animation = EmptyAnimation();
    entry->trackIndex = track;
    entry->mixDuration = mixDuration;
    return Replace(track, current, entry);
}

TrackEntry* AnimationState::Replace(int32_t track, TrackEntry* current, TrackEntry* entry) {
    if (current && entry->mixDuration > 0) {
        entry->mixingFrom = current;
    } else {
        for (TrackEntry* e = current; e; e = e->mixingFrom) m_resets.push_back(e->animation);
        delete current;
    }
    tracks[size_t(track)] = entry;
    return entry;
}

void AnimationState::ClearTrack(int32_t track) {
    TrackEntry* current = GetCurrent(track);
    if (!current) return;
    delete current;
    tracks[size_t(track)] = nullptr;
}

void AnimationState::ClearTracks() {
    for (TrackEntry*& entry : tracks) {
        delete entry;
        entry = nullptr;
    }
    tracks.clear();
}

} // namespace kit
