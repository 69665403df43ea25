#include "Files/Sequence/AnimCurve_Class.h"

#include <cmath>
#include <cstring>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/GC_Main.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Sequence/Sequence_Main.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"

AnimCurveManager g_AnimCurveManager;

void AnimCurve_SetupPoint(CCurvePoint* point);
void AnimCurve_SetupChannel(CAnimCurveChannel* channel);
void AnimCurve_SetupCurve(CAnimCurve* curve);

namespace {

// The catmull-rom sampler's scratch pairs: one buffer for the process, grown, never shrunk.
std::vector<SequenceChannelSample> g_CatmullRomScratch;

// A cleared array of count pointers; null for none.
template <typename T>
T** NewArray(int32_t count) {
    if (count <= 0) return nullptr;
    return static_cast<T**>(MemoryManager_Alloc(sizeof(T*) * static_cast<size_t>(count), __FILE__, __LINE__, true));
}

} // namespace

CCurvePoint::CCurvePoint() {
    m_objectKind = OBJECT_KIND_ANIMCURVE_POINT;
    AnimCurve_SetupPoint(this);
}

CAnimCurveChannel::CAnimCurveChannel() {
    m_objectKind = OBJECT_KIND_ANIMCURVE_CHANNEL;
    AnimCurve_SetupChannel(this);
}

CAnimCurveChannel::~CAnimCurveChannel() {
    MemoryManager_Free(name);
    MemoryManager_Free(points);
    MemoryManager_Free(samples);
}

bool CAnimCurveChannel::Mark(uint32_t* bitmap, int32_t bitCount) {
    if (!VXObjectBase::Mark(bitmap, bitCount)) return false;
    for (int32_t i = 0; i < pointCount; ++i)
        if (points[i]) GC_QueueForMark(points[i], false, this);
    return true;
}

void CAnimCurveChannel::RefreshFromChildren() {
    for (int32_t i = 0; i < pointCount; ++i) {
        if (points[i] && points[i]->HasChangedSince(changeStamp)) {
            RebuildSamples();
            return;
        }
    }
}

void CAnimCurveChannel::SetPointCount(int32_t count) {
    MemoryManager_Free(points);
    points = NewArray<CCurvePoint>(count);
    pointCount = count > 0 ? count : 0;
}

void CAnimCurveChannel::SetPoint(int32_t i, CCurvePoint* point) {
    if (i < 0 || i >= pointCount) return;
    points[i] = point;
    GC_WriteBarrier(this, point);
}

SequenceChannelSample* CAnimCurveChannel::AddSample() {
    if (sampleCount == sampleCapacity) {
        const int32_t grown = sampleCapacity ? sampleCapacity * 2 : 1;
        samples = static_cast<SequenceChannelSample*>(MemoryManager_Realloc(
            samples, sizeof(SequenceChannelSample) * static_cast<size_t>(grown), __FILE__, __LINE__, false));
        sampleCapacity = grown;
    }
    SequenceChannelSample* s = &samples[sampleCount++];
    s->x = 0;
    s->y = 0;
    return s;
}

bool CAnimCurveChannel::SamplesStale() {
    if (sampleCount == 0) return true;
    if (refreshStamp >= g_SequenceChangeStamp) return false;
    for (int32_t i = 0; i < pointCount; ++i) {
        if (points[i] && points[i]->HasChangedSince(changeStamp)) {
            refreshStamp = g_SequenceChangeStamp;
            return true;
        }
    }
    refreshStamp = g_SequenceChangeStamp;
    return false;
}

void CAnimCurveChannel::RefreshSamples() {
    if (!SamplesStale()) return;
    RebuildSamples();
    // The newest stamp handed out so far, not the next one: a point changed right after this
    // takes the next stamp, which must count as newer than the table.
    if (g_SequenceChangeStamp - 1 > changeStamp) changeStamp = g_SequenceChangeStamp - 1;
}

void CAnimCurveChannel::RebuildSamples() {
    sampleCount = 0;
    if (type == CATMULL_ROM) {
        SampleCatmullRom();
    } else if (type == BEZIER) {
        SampleBezier();
    } else {
        for (int32_t i = 0; i < pointCount; ++i) {
            if (!points[i]) continue;
            SequenceChannelSample* s = AddSample();
            s->x = points[i]->posx;
            s->y = points[i]->value;
        }
    }
    for (int32_t i = 0; i < pointCount; ++i)
        if (points[i] && points[i]->changeStamp > changeStamp) changeStamp = points[i]->changeStamp;
}

void CAnimCurveChannel::SampleBezier() {
    const int32_t n = pointCount;
    if (n < 2) {
        g_OutputConsole.Output("Cannot evaluate bezier animation curve, a minimum of 2 points is required");
        return;
    }
    for (int32_t i = 0; i < n; ++i)
        if (!points[i]) return;
    const int32_t steps = 2 * iterations;
    const float step = 1.0f / static_cast<float>(steps);
    for (int32_t s = 0; s + 1 < n; ++s) {
        const CCurvePoint* p = points[s];
        const CCurvePoint* q = points[s + 1];
        const float p0x = p->posx, p0y = p->value, p3x = q->posx, p3y = q->value;
        const float c1x = p0x + p->outHandleX, c1y = p0y + p->outHandleY;
        const float c2x = p3x + q->inHandleX, c2y = p3y + q->inHandleY;
        for (int32_t j = 0; j < steps; ++j) {
            const float t = static_cast<float>(j) * step;
            const float u = 1.0f - t;
            const float b0 = u * u * u, b1 = 3.0f * u * u * t, b2 = 3.0f * u * t * t, b3 = t * t * t;
            SequenceChannelSample* out = AddSample();
            out->x = b0 * p0x + b1 * c1x + b2 * c2x + b3 * p3x;
            out->y = b0 * p0y + b1 * c1y + b2 * c2y + b3 * p3y;
        }
    }
    SequenceChannelSample* last = AddSample();
    last->x = points[n - 1]->posx;
    last->y = points[n - 1]->value;
}

namespace {

struct Pair {
    float x, y;
};

Pair Blend(double wa, Pair a, double wb, Pair b) {
    return Pair{static_cast<float>(wa * a.x + wb * b.x), static_cast<float>(wa * a.y + wb * b.y)};
}

double KnotStep(Pair a, Pair b) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    float g = dx * dx + dy * dy;
    if (g == 0.0f) g = 0.0001f;
    return std::pow(std::sqrt(static_cast<double>(g)), 0.5);
}

} // namespace

void CAnimCurveChannel::SampleCatmullRom() {
    const int32_t n = pointCount;
    if (n < 2) {
        g_OutputConsole.Output("Cannot evaluate catmull-rom animation curve, a minimum of 2 points is required");
        return;
    }
    for (int32_t i = 0; i < n; ++i)
        if (!points[i]) return;
    float lo = 3.4028235e38f;
    float hi = 1.1754944e-38f;
    for (int32_t i = 0; i < n; ++i) {
        if (points[i]->value < lo) lo = points[i]->value;
        if (points[i]->value > hi) hi = points[i]->value;
    }
    float range = hi - lo;
    if (!(range > 1.0f)) range = 1.0f;
    const float inverse = 1.0f / range;
    if (g_CatmullRomScratch.size() < static_cast<size_t>(n) + 2) g_CatmullRomScratch.resize(static_cast<size_t>(n) + 2);
    SequenceChannelSample* scratch = g_CatmullRomScratch.data();
    for (int32_t i = 0; i < n; ++i) scratch[i + 1] = {points[i]->posx, (points[i]->value - lo) * inverse};
    scratch[0] = scratch[1];
    scratch[n + 1] = scratch[n];
    for (int32_t s = 0; s + 1 < n; ++s) {
        const Pair p0{scratch[s].x, scratch[s].y}, p1{scratch[s + 1].x, scratch[s + 1].y};
        const Pair p2{scratch[s + 2].x, scratch[s + 2].y}, p3{scratch[s + 3].x, scratch[s + 3].y};
        const double t0 = 0;
        const double t1 = t0 + KnotStep(p0, p1);
        const double t2 = t1 + KnotStep(p1, p2);
        const double t3 = t2 + KnotStep(p2, p3);
        float k = p1.x;
        for (int32_t j = 0; j < iterations; ++j) {
            const double t = t1 + j * (t2 - t1) / iterations;
            const Pair a1 = Blend((t1 - t) / (t1 - t0), p0, (t - t0) / (t1 - t0), p1);
            const Pair a2 = Blend((t2 - t) / (t2 - t1), p1, (t - t1) / (t2 - t1), p2);
            const Pair a3 = Blend((t3 - t) / (t3 - t2), p2, (t - t2) / (t3 - t2), p3);
            const Pair b1 = Blend((t2 - t) / (t2 - t0), a1, (t - t0) / (t2 - t0), a2);
            const Pair b2 = Blend((t3 - t) / (t3 - t1), a2, (t - t1) / (t3 - t1), a3);
            const Pair c = Blend((t2 - t) / (t2 - t1), b1, (t - t1) / (t2 - t1), b2);
            // x stays monotonic inside the segment: never behind the last sample nor past its end.
            float x = c.x > k ? c.x : k;
            if (!(p2.x > x)) x = p2.x;
            k = x;
            SequenceChannelSample* out = AddSample();
            out->x = x;
            out->y = c.y * range + lo;
        }
    }
    SequenceChannelSample* last = AddSample();
    last->x = points[n - 1]->posx;
    last->y = points[n - 1]->value;
}

float CAnimCurveChannel::Evaluate(float x) {
    RefreshSamples();
    if (sampleCount == 0) return 0;
    if (sampleCount == 1) return samples[0].y;
    x = x > 0.0f ? x : 0.0f;
    x = x < 1.0f ? x : 1.0f;
    int32_t lo = 0, hi = sampleCount - 1, mid = hi / 2;
    while (mid != lo) {
        if (samples[mid].x <= x) lo = mid;
        else hi = mid;
        mid = (lo + hi) / 2;
    }
    const SequenceChannelSample& a = samples[mid];
    const SequenceChannelSample& b = samples[mid + 1];
    if (a.x == b.x) return a.y;
    return a.y + (x - a.x) / (b.x - a.x) * (b.y - a.y);
}

CAnimCurve::CAnimCurve() {
    m_objectKind = OBJECT_KIND_ANIMCURVE;
    AnimCurve_SetupCurve(this);
}

CAnimCurve::~CAnimCurve() {
    // A curve deleted with every other object must not stay in the table.
    if (IsMainThread() && index >= 0 && index < g_AnimCurveManager.capacity && g_AnimCurveManager.slots[index] == this) {
        g_AnimCurveManager.slots[index] = nullptr;
        --g_AnimCurveManager.count;
    }
    MemoryManager_Free(name);
    MemoryManager_Free(channels);
}

bool CAnimCurve::Mark(uint32_t* bitmap, int32_t bitCount) {
    if (!VXObjectBase::Mark(bitmap, bitCount)) return false;
    for (int32_t i = 0; i < channelCount; ++i)
        if (channels[i]) GC_QueueForMark(channels[i], false, this);
    return true;
}

void CAnimCurve::Detach() {
    g_AnimCurveManager.Destroy(this);
    VXObjectBase::Detach();
}

void CAnimCurve::RefreshFromChildren() {
    const int32_t since = changeStamp;
    for (int32_t i = 0; i < channelCount; ++i) Sequence_RaiseFrom(this, channels[i], since);
}

void CAnimCurve::SetChannelCount(int32_t count) {
    MemoryManager_Free(channels);
    channels = NewArray<CAnimCurveChannel>(count);
    channelCount = count > 0 ? count : 0;
}

void CAnimCurve::SetChannel(int32_t i, CAnimCurveChannel* channel) {
    if (i < 0 || i >= channelCount) return;
    channels[i] = channel;
    GC_WriteBarrier(this, channel);
}

bool AnimCurveManager::Register(CAnimCurve* curve) {
    if (count == capacity) {
        const int32_t grown = capacity ? capacity * 2 : 1;
        slots = static_cast<CAnimCurve**>(
            MemoryManager_Realloc(slots, sizeof(CAnimCurve*) * static_cast<size_t>(grown), __FILE__, __LINE__, false));
        for (int32_t i = capacity; i < grown; ++i) slots[i] = nullptr;
        capacity = grown;
    }
    for (int32_t i = 0; i < capacity; ++i) {
        if (slots[i]) continue;
        slots[i] = curve;
        curve->index = i;
        ++count;
        GC_AddToKeepAlive(curve);
        return true;
    }
    return false;
}

CAnimCurve* AnimCurveManager::CreateCurve() {
    auto* curve = new CAnimCurve();
    if (Register(curve)) return curve;
    GCObjectTable::Remove(curve);
    delete curve;
    return nullptr;
}

void AnimCurveManager::Destroy(CAnimCurve* curve) {
    if (!curve) return;
    for (int32_t i = 0; i < capacity; ++i) {
        if (slots[i] != curve) continue;
        slots[i] = nullptr;
        --count;
        GC_RemoveFromKeepAlive(curve);
        return;
    }
}

bool AnimCurveManager::Contains(const CAnimCurve* curve) const {
    for (int32_t i = 0; curve && i < capacity; ++i)
        if (slots[i] == curve) return true;
    return false;
}

void AnimCurveManager::GetIds(std::vector<int32_t>* ids) const {
    for (int32_t i = 0; i < capacity; ++i)
        if (slots[i]) ids->push_back(i);
}

void AnimCurveManager::Reset(int32_t n) {
    FreeAll();
    if (n <= 0) return;
    slots = static_cast<CAnimCurve**>(
        MemoryManager_Alloc(sizeof(CAnimCurve*) * static_cast<size_t>(n), __FILE__, __LINE__, true));
    count = capacity = n;
}

void AnimCurveManager::FreeAll() {
    for (int32_t i = 0; i < capacity; ++i)
        if (slots[i]) GC_RemoveFromKeepAlive(slots[i]);
    MemoryManager_Free(slots);
    slots = nullptr;
    count = capacity = 0;
}

int32_t AnimCurve_Count() { return g_AnimCurveManager.capacity; }

bool AnimCurve_Exists(int32_t index) { return g_AnimCurveManager.GetCurve(index) != nullptr; }

const char* AnimCurve_GetName(int32_t index) {
    CAnimCurve* curve = g_AnimCurveManager.GetCurve(index);
    return curve ? curve->name : nullptr;
}

int32_t AnimCurve_Find(const char* name) {
    if (!name) return -1;
    for (int32_t i = 0; i < g_AnimCurveManager.capacity; ++i) {
        CAnimCurve* curve = g_AnimCurveManager.slots[i];
        if (curve && curve->name && std::strcmp(curve->name, name) == 0) return curve->index;
    }
    return -1;
}

void AnimCurve_GetIds(std::vector<int32_t>* ids) { g_AnimCurveManager.GetIds(ids); }

VXObjectBase* AnimCurve_GetByIndex(int32_t index) { return g_AnimCurveManager.GetCurve(index); }
