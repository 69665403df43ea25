// Parameter tracks (real, colour, audio effect): each channel's keyframes are expanded once into
// a row of sample points, which evaluation then searches. A row is rebuilt only when the keys
// changed since it was built; a curve key lays its curve's samples over the keyframe's span.
#include <cmath>

#include "Files/Debug/Debug_Console.h"
#include "Files/Sequence/AnimCurve_Class.h"
#include "Files/Sequence/Sequence_Track.h"
#include "Files/Sound/Audio_BusStruct.h"
#include "Files/Sound/Audio_EffectStruct.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr float kColourScale = 0.003921569f; // 1 / 255

void EmptyRow(CSequenceParameterTrack* t, int32_t row) {
    for (int32_t p = 0; p < t->rowPointCount[row]; ++p) MemoryManager_Free(t->rows[row][p]);
    t->rowPointCount[row] = 0;
}

// Grows the three per-row arrays to hold `row`; new rows are marked never built.
void GrowRows(CSequenceParameterTrack* t, int32_t row) {
    if (row < t->rowCount) return;
    const int32_t n = row + 1;
    const size_t count = static_cast<size_t>(n);
    t->rowPointCount = static_cast<int32_t*>(
        MemoryManager_Realloc(t->rowPointCount, sizeof(int32_t) * count, __FILE__, __LINE__, false));
    t->rowCapacity =
        static_cast<int32_t*>(MemoryManager_Realloc(t->rowCapacity, sizeof(int32_t) * count, __FILE__, __LINE__, false));
    t->rows = static_cast<SamplePoint***>(
        MemoryManager_Realloc(t->rows, sizeof(SamplePoint**) * count, __FILE__, __LINE__, false));
    for (int32_t r = t->rowCount; r < n; ++r) {
        t->rowPointCount[r] = -1;
        t->rowCapacity[r] = 0;
        t->rows[r] = nullptr;
    }
    t->rowCount = n;
}

void Append(CSequenceParameterTrack* t, int32_t row, float x, float value) {
    SamplePoint* p = t->AppendSample(row);
    p->x = x;
    p->value = value;
}

float ColourChannel(int32_t colour, int32_t channel) {
    const auto c = static_cast<uint32_t>(colour);
    uint32_t byte = 0;
    switch (channel) {
    case 0: byte = c >> 24; break;
    case 1: byte = c & 0xFF; break;
    case 2: byte = (c >> 8) & 0xFF; break;
    case 3: byte = (c >> 16) & 0xFF; break;
    default: break;
    }
    return static_cast<float>(byte) / 255.0f;
}

// The row's point index whose x is the last at or before head (the bisection every lookup uses).
int32_t Bisect(SamplePoint* const* s, int32_t n, float head) {
    int32_t lo = 0, hi = n, mid = n / 2;
    while (mid != lo) {
        if (s[mid]->x <= head) lo = mid;
        else hi = mid;
        mid = (lo + hi) / 2;
    }
    return mid;
}

// The descriptor of an audio-effect channel: the bus table for the bus track, else its effect's.
const AudioParameterRow* EffectRow(CSequenceParameterTrack* t, int32_t channel) {
    int32_t count = 0;
    const AudioParameterRow* table = nullptr;
    if (t->subType == 34) {
        table = AudioBusStruct::GetParameterTable(&count);
    } else if (auto* effect = static_cast<AudioEffectStruct*>(static_cast<CSequenceAudioEffectTrack*>(t)->audioEffect)) {
        table = effect->GetParameterTable(&count);
    }
    return table && channel >= 0 && channel < count ? &table[channel] : nullptr;
}

bool IsDisabledOrEmpty(CSequenceParameterTrack* t) {
    if (!t->IsEnabled()) return true;
    CKeyFrameStoreBase* own = t->GetKeyframeStore();
    return !own || own->count == 0;
}

} // namespace

void CAnimCurve::AppendChannelSamples(CSequenceParameterTrack* track, int32_t channelIndex, int32_t row,
                                      float start, float spanLength, float scale) {
    CAnimCurveChannel* ch = channels[channelIndex];
    if (!ch) return;
    if (ch->SamplesStale()) {
        ch->RebuildSamples();
        ch->changeStamp = g_SequenceChangeStamp;
    }
    for (int32_t i = 0; i < ch->sampleCount; ++i)
        Append(track, row, start + ch->samples[i].x * spanLength, scale * ch->samples[i].y);
}

SamplePoint* CSequenceParameterTrack::AppendSample(int32_t row) {
    if (rowPointCount[row] < 0) rowPointCount[row] = 0;
    if (rowPointCount[row] == rowCapacity[row]) {
        const int32_t grown = rowCapacity[row] ? rowCapacity[row] * 2 : 1;
        rows[row] = static_cast<SamplePoint**>(
            MemoryManager_Realloc(rows[row], sizeof(SamplePoint*) * static_cast<size_t>(grown), __FILE__, __LINE__, false));
        rowCapacity[row] = grown;
    }
    auto* point = static_cast<SamplePoint*>(MemoryManager_Alloc(sizeof(SamplePoint), __FILE__, __LINE__, false));
    *point = SamplePoint{0, 0};
    rows[row][rowPointCount[row]++] = point;
    return point;
}

bool CSequenceParameterTrack::KeyframesChangedSince(int32_t stamp) {
    CKeyFrameStoreBase* store = GetKeyframeStore();
    return store && store->HasChangedSince(stamp);
}

int32_t CSequenceParameterTrack::KeyframesChangeStamp() {
    CKeyFrameStoreBase* store = GetKeyframeStore();
    return store ? store->changeStamp : -1;
}

void CSequenceParameterTrack::BuildRow(int32_t c, float length) {
    const float x = length + 1;
    GrowRows(this, c);
    EmptyRow(this, c);
    CKeyFrameStoreBase* store = GetLinkedKeyframeStore();
    const int32_t n = store ? store->count : 0;
    const bool colour = type == TRACK_COLOUR;
    for (int32_t i = 0; i < n; ++i) {
        CKeyframeBase* k = store->keyframes[i];
        auto* key = dynamic_cast<CCurveTrackKey*>(k->FindChannelKey(c));
        if (!key) {
            // Another channel's key feeds this one only through its curve; colour keys always.
            key = dynamic_cast<CCurveTrackKey*>(k->GetFirstChannelKey());
            if (key && !colour && key->curveIndex == -1 && !key->embeddedCurve) key = nullptr;
        }
        if (!key) continue;
        const bool last = i == n - 1;
        CKeyframeBase* next = last ? nullptr : store->keyframes[i + 1];
        if (key->curveIndex != -1 || key->embeddedCurve) {
            auto span = static_cast<float>(static_cast<int32_t>(k->length));
            if (k->stretch) {
                if (last) {
                    if (x <= 0) continue;
                    span = static_cast<float>(static_cast<int32_t>(x - k->frame));
                } else if (next->frame > k->frame) {
                    span = static_cast<float>(static_cast<int32_t>(next->frame - k->frame));
                }
            }
            CAnimCurve* curve = key->GetCurve();
            if (!curve) {
                g_OutputConsole.Output("Could not find anim curve.\n");
                continue;
            }
            const int32_t cc = c < curve->channelCount ? c : curve->channelCount - 1;
            if (cc < 0) continue;
            curve->AppendChannelSamples(this, cc, c, k->frame, span, colour ? kColourScale : 1.0f);
            continue;
        }
        float v = 0;
        if (colour) v = ColourChannel(static_cast<CColorTrackKey*>(key)->colour, c);
        else if (auto* real = dynamic_cast<CRealTrackKey*>(key)) v = real->value;
        else if (auto* effect = dynamic_cast<CAudioEffectTrackKey*>(key)) v = effect->value;
        Append(this, c, k->frame, v);
        // The hold: a colour key ramps into the next over its last frame, a real key jumps.
        const float early = colour ? 1.0f : 0.0f;
        if (!k->stretch) {
            if (k->length > 1) Append(this, c, k->frame + k->length - early, v);
        } else if (!last) {
            if (next->frame > k->frame + 1) Append(this, c, next->frame - early, v);
        } else if (x - k->frame > 1) {
            Append(this, c, x, v);
        }
    }
}

bool CSequenceParameterTrack::EvaluateRow(int32_t c, float head, float length, float* out) {
    if (!out || c < 0) return false;
    bool rebuild = c >= rowCount || rowPointCount[c] == 0;
    if (!rebuild && refreshStamp < g_SequenceChangeStamp) {
        rebuild = KeyframesChangedSince(changeStamp);
        refreshStamp = g_SequenceChangeStamp;
    }
    if (rebuild) {
        const int32_t upTo = rowCount > c + 1 ? rowCount : c + 1;
        for (int32_t i = 0; i < upTo; ++i)
            if (i >= rowCount || rowPointCount[i] != -1) BuildRow(i, length);
        const int32_t keys = KeyframesChangeStamp();
        if (keys > changeStamp) changeStamp = keys;
    }
    const int32_t n = rowPointCount[c];
    if (n <= 0) return false;
    SamplePoint* const* s = rows[c];
    if (type == TRACK_AUDIOEFFECT) {
        const AudioParameterRow* d = EffectRow(this, c);
        const float fallback = d ? static_cast<float>(d->defaultValue) : 0.0f;
        if (head > s[n - 1]->x) {
            *out = s[n - 1]->value;
            return true;
        }
        const int32_t mid = Bisect(s, n, head);
        if (interpolation && mid != n - 1) {
            SamplePoint a = *s[mid], b = *s[mid + 1];
            if (head < s[0]->x) {
                a = SamplePoint{0, fallback};
                b = *s[0];
            }
            if (c == 0) {
                *out = a.value;
            } else {
                const float g = (head - a.x) / (b.x - a.x);
                float v = (1 - g) * a.value + g * b.value;
                if (d && d->integer) v = std::floor(v);
                *out = v;
            }
        } else {
            *out = head < s[0]->x ? fallback : s[mid]->value;
        }
        return true;
    }
    if (head < s[0]->x) {
        *out = s[0]->value;
        return true;
    }
    if (head > s[n - 1]->x) {
        *out = s[n - 1]->value;
        return true;
    }
    const int32_t mid = Bisect(s, n, head);
    if (interpolation && mid != n - 1) {
        const float d = s[mid + 1]->x - s[mid]->x;
        const float g = d > 0 ? (head - s[mid]->x) / d : 0.0f;
        *out = (1 - g) * s[mid]->value + g * s[mid + 1]->value;
    } else {
        *out = s[mid]->value;
    }
    return true;
}

bool CSequenceParameterTrack::Evaluate(int32_t channel, float head, float length, void* out) {
    if (IsDisabledOrEmpty(this)) return false;
    if (type != TRACK_COLOUR) return EvaluateRow(channel, head, length, static_cast<float*>(out));
    uint32_t bytes[4];
    for (int32_t r = 0; r < 4; ++r) {
        float v = 0;
        if (!EvaluateRow(r, head, length, &v)) return false;
        // Truncated, then limited to a byte; an overshooting curve below 0 packs to 0.
        const int32_t scaled = static_cast<int32_t>(v * 255.0f);
        bytes[r] = scaled < 0 ? 0u : (scaled >= 255 ? 255u : static_cast<uint32_t>(scaled));
    }
    const uint32_t packed = bytes[0] << 24 | bytes[3] << 16 | bytes[2] << 8 | bytes[1];
    *static_cast<int32_t*>(out) = static_cast<int32_t>(packed);
    return true;
}

bool CSequenceParameterTrack::EvaluateLinked(int32_t channel, float head, float length, void* out) {
    CSequenceBaseTrack* last = this;
    // Chains are short; one that comes back on itself stops before its first repeat.
    for (int32_t steps = 0; steps < 64; ++steps) {
        CSequenceBaseTrack* linked = last->GetLinkedTrack();
        if (!linked || linked == this) break;
        last = linked;
    }
    auto* target = dynamic_cast<CSequenceParameterTrack*>(last);
    return target && target->Evaluate(channel, head, length, out);
}

bool CSequenceParameterTrack::IntegrateRow(int32_t c, float a, float b, float* out) {
    if (!out || IsDisabledOrEmpty(this) || !rows || c < 0 || c >= rowCount || rowPointCount[c] <= 0) return false;
    const int32_t n = rowPointCount[c];
    SamplePoint* const* s = rows[c];
    if (b - a <= 0) {
        *out = 0;
        return true;
    }
    if (n == 1) {
        *out = (b - a) * s[0]->value;
        return true;
    }
    float area = 0;
    const float before = std::fmin(s[0]->x, b) - a;
    if (before > 0) area += before * s[0]->value;
    int32_t lastReached = 0;
    for (int32_t i = 0; i + 1 < n; ++i) {
        const SamplePoint p = *s[i], q = *s[i + 1];
        lastReached = i + 1;
        if (!(a < q.x)) continue;
        const float h = std::fmin(q.x, b) - p.x;
        if (h > 0) {
            const float d = a - p.x;
            const float l = d > 0 ? h - d : h;
            if (interpolation == 1) {
                const float slope = (q.value - p.value) / (q.x - p.x);
                area += slope * 0.5f * l * l + (d > 0 ? p.value + slope * d : p.value) * l;
            } else {
                area += l * p.value;
            }
        }
        if (q.x >= b) break;
    }
    const float after = b - s[lastReached]->x;
    if (after > 0) area += after * s[lastReached]->value;
    *out = area < 0 ? 0 : area;
    return true;
}
