// The walk over a sequence's track tree, the parameter step, the local matrices and the
// combination of a node's values with its parent's.
#include "Files/Sequence/Sequence_TrackEval.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <strings.h>

#include "Files/Base/GC_Main.h"
#include "Files/Graphics_API/Graphics_Math.h"
#include "Files/Sequence/Sequence_Class.h"
#include "Files/Sequence/Sequence_Track.h"
#include "Files/Sprite/Sprite_Class.h"

namespace {

constexpr uint64_t Bit(int32_t p) { return uint64_t{1} << p; }

bool IsParameterKind(int32_t type) {
    return type == TRACK_REAL || type == TRACK_COLOUR || type == TRACK_BOOL || type == TRACK_STRING ||
           type == TRACK_AUDIOEFFECT;
}

// The parameter ids of the track names, in the order the names are searched.
struct SubTypeName {
    const char* name;
    int32_t id;
};
const SubTypeName kSubTypeNames[] = {
    {"position", 14},
    {"scale", 15},
    {"gain", 5},
    {"pitch", 6},
    {"falloff", 7},
    {"rotation", 8},
    {"blend_add", 9},
    {"blend_multiply", 10},
    {"mask", 12},
    {"subject", 13},
    {"origin", 16},
    {"image_speed", 17},
    {"image_index", 18},
    {"image_angle", 8},
    {"image_blend", 10},
    {"frameSize", 20},
    {"characterSpacing", 21},
    {"lineSpacing", 22},
    {"paragraphSpacing", 23},
    {"frame_size", 20},
    {"character_spacing", 21},
    {"line_spacing", 22},
    {"paragraph_spacing", 23},
    {"texteffect_thickness", 24},
    {"texteffect_coreColour", 25},
    {"texteffect_glowStart", 26},
    {"texteffect_glowEnd", 27},
    {"texteffect_glowColour", 28},
    {"texteffect_outlineDist", 29},
    {"texteffect_outlineColour", 30},
    {"textEffect_shadowSoftness", 31},
    {"textEffect_shadowOffset", 32},
    {"textEffect_shadowColour", 33},
    {"audioEffect_bus", 34},
    {"audioEffect_bitcrusher", 35},
    {"audioEffect_compressor", 36},
    {"audioEffect_delay", 37},
    {"audioEffect_gain", 38},
    {"audioEffect_hishelf", 39},
    {"audioEffect_hpf2", 40},
    {"audioEffect_loshelf", 41},
    {"audioEffect_lpf2", 42},
    {"audioEffect_peakeq", 43},
    {"audioEffect_reverb1", 44},
    {"audioEffect_tremolo", 45},
};

void Translation(float m[16], float x, float y) {
    Matrix_Identity(m);
    m[12] = x;
    m[13] = y;
}

// Evaluates channels into floats; each channel that gives nothing leaves its field as it was.
void EvaluateInto(CSequenceParameterTrack* s, float head, float length, std::initializer_list<float*> fields) {
    int32_t channel = 0;
    for (float* field : fields) s->EvaluateLinked(channel++, head, length, field);
}

// A packed colour (0xAABBGGRR) from channel 0, `fallback` when nothing comes.
uint32_t EvaluateColour(CSequenceParameterTrack* s, float head, float length, uint32_t fallback) {
    uint32_t packed = fallback;
    s->EvaluateLinked(0, head, length, &packed);
    return packed;
}

void Unpack(uint32_t packed, float out[4]) {
    for (int32_t i = 0; i < 4; ++i) out[i] = static_cast<float>(static_cast<double>((packed >> (8 * i)) & 0xFF) / 255.0);
}

float AlphaOf(uint32_t packed) { return static_cast<float>(static_cast<double>(packed >> 24) / 255.0); }

// Applies one parameter sub-track; false when the track is of the wrong kind for its id.
bool ApplyParameter(CSequenceBaseTrack* track, CSequenceParameterTrack* s, int32_t p, float head, float length,
                    TrackEvalValues* v) {
    const bool anyKind = s->type == TRACK_REAL || s->type == TRACK_COLOUR || s->type == TRACK_AUDIOEFFECT;
    const bool real = s->type == TRACK_REAL;
    const bool colour = s->type == TRACK_COLOUR;
    TextEffectValues& fx = *v->textEffects;
    switch (p) {
    case 14: if (!anyKind) return false; EvaluateInto(s, head, length, {&v->posx, &v->posy}); break;
    case 15: if (!anyKind) return false; EvaluateInto(s, head, length, {&v->scalex, &v->scaley}); break;
    case 5: if (!real) return false; EvaluateInto(s, head, length, {&v->gain}); break;
    case 6: if (!real) return false; EvaluateInto(s, head, length, {&v->pitch}); break;
    case 7:
        if (!real) return false;
        EvaluateInto(s, head, length, {&v->falloffRef, &v->falloffMax, &v->falloffFactor});
        break;
    case 8: if (!anyKind) return false; EvaluateInto(s, head, length, {&v->rotation}); break;
    case 9: if (!anyKind) return false; Unpack(EvaluateColour(s, head, length, 0), v->coloradd); break;
    case 10: if (!anyKind) return false; Unpack(EvaluateColour(s, head, length, 0xFFFFFFFFu), v->colormultiply); break;
    case 16: if (!anyKind) return false; EvaluateInto(s, head, length, {&v->xorigin, &v->yorigin}); break;
    case 17: {
        if (!real) return false;
        EvaluateInto(s, head, length, {&v->imagespeed});
        v->overrideFlags |= 4;
        v->integratedFrame = -1;
        if (track->type == TRACK_GRAPHIC || track->type == TRACK_INSTANCE) {
            const int32_t k = TrackEval_ActiveKey(track, head, length);
            CKeyFrameStoreBase* store = track->GetLinkedKeyframeStore();
            float area = 0;
            if (k >= 0 && s->IntegrateRow(0, store->keyframes[k]->frame, head, &area)) v->integratedFrame = area;
        }
        break;
    }
    case 18:
        if (!real) return false;
        EvaluateInto(s, head, length, {&v->imageindex});
        v->overrideFlags |= 8;
        break;
    case 20:
        if (!real) return false;
        EvaluateInto(s, head, length, {&v->kindValues.floats[0], &v->kindValues.floats[1]});
        break;
    case 21: if (!real) return false; EvaluateInto(s, head, length, {&v->kindValues.floats[2]}); break;
    case 22: if (!real) return false; EvaluateInto(s, head, length, {&v->kindValues.floats[3]}); break;
    case 23: if (!real) return false; EvaluateInto(s, head, length, {&v->kindValues.floats[4]}); break;
    case 24: if (!real) return false; EvaluateInto(s, head, length, {&fx.thickness}); break;
    case 26: if (!real) return false; EvaluateInto(s, head, length, {&fx.glowStart}); break;
    case 27: if (!real) return false; EvaluateInto(s, head, length, {&fx.glowEnd}); break;
    case 29: if (!real) return false; EvaluateInto(s, head, length, {&fx.outlineDist}); break;
    case 31: if (!real) return false; EvaluateInto(s, head, length, {&fx.shadowSoftness}); break;
    case 32: if (!real) return false; EvaluateInto(s, head, length, {&fx.shadowOffsetX, &fx.shadowOffsetY}); break;
    case 25:
    case 28:
    case 30:
    case 33: {
        if (!colour) return false;
        int32_t* field = p == 25 ? &fx.coreColour : p == 28 ? &fx.glowColour : p == 30 ? &fx.outlineColour : &fx.shadowColour;
        float* alpha = p == 25 ? &fx.coreAlpha : p == 28 ? &fx.glowAlpha : p == 30 ? &fx.outlineAlpha : &fx.shadowAlpha;
        const auto packed = EvaluateColour(s, head, length, static_cast<uint32_t>(*field));
        *field = static_cast<int32_t>(packed);
        *alpha = AlphaOf(packed);
        break;
    }
    default: return false;
    }
    return true;
}

// The node's values combined with its parent's: parameters only the parent set are copied,
// those both set are multiplied or added; transforms combine through the matrices.
void CombineWithParent(TrackEvalValues& n, const TrackEvalValues& p) {
    const uint64_t own = n.passMask;
    const uint64_t inherited = p.passMask;
    const uint64_t onlyParent = inherited & ~own;
    n.passMask = own | inherited;
    auto combine = [&](int32_t bit, float* mine, const float* theirs, int32_t count, bool add) {
        if (!((own | inherited) & Bit(bit))) return;
        for (int32_t i = 0; i < count; ++i) {
            if (onlyParent & Bit(bit)) mine[i] = theirs[i];
            else mine[i] = add ? mine[i] + theirs[i] : mine[i] * theirs[i];
        }
    };
    combine(10, n.colormultiply, p.colormultiply, 4, false);
    combine(9, n.coloradd, p.coloradd, 4, true);
    combine(5, &n.gain, &p.gain, 1, false);
    combine(6, &n.pitch, &p.pitch, 1, false);
    combine(7, &n.falloffRef, &p.falloffRef, 1, false);
    combine(7, &n.falloffMax, &p.falloffMax, 1, false);
    combine(7, &n.falloffFactor, &p.falloffFactor, 1, false);
    combine(17, &n.imagespeed, &p.imagespeed, 1, false);
    combine(18, &n.imageindex, &p.imageindex, 1, true);
}

} // namespace

void CSequenceBaseTrack::SetSubTypeFromName() {
    subType = 0;
    if (!name) return;
    for (const SubTypeName& entry : kSubTypeNames) {
        if (strcasecmp(name, entry.name) == 0) {
            subType = entry.id;
            return;
        }
    }
}

void TrackEvalValues::BuildMatrix(float x, float y, float xscale, float yscale, float rotationDegrees, float xorig,
                                  float yorig) {
    float local[16], step[16];
    Translation(local, -xorig, -yorig);
    Matrix_Identity(step);
    step[0] = xscale;
    step[5] = yscale;
    Matrix_Multiply(local, local, step);
    Matrix_BuildRotationZ(step, rotationDegrees);
    Matrix_Multiply(local, local, step);
    Translation(step, x, y);
    Matrix_Multiply(local, local, step);
    Matrix_Multiply(matrix, matrix, local);
}

int32_t CKeyFrameStoreBase::FindActiveKey(float head, float end) const {
    const int32_t n = count;
    if (n == 0) return -1;
    auto spanEnd = [&](int32_t i) {
        const CKeyframeBase* k = keyframes[i];
        if (!k->stretch) return k->frame + k->length;
        return i + 1 < n ? keyframes[i + 1]->frame : INFINITY;
    };
    auto holds = [&](int32_t i) { return keyframes[i]->frame <= head && head < spanEnd(i); };
    int32_t lo = 0, hi = n, mid = n / 2;
    while (mid != lo) {
        if (holds(mid)) return mid;
        if (keyframes[mid]->frame <= head) lo = mid;
        else hi = mid;
        mid = (lo + hi) / 2;
    }
    if (holds(mid)) return mid;
    if (mid == n - 1 && head == end && spanEnd(mid) == end) return mid;
    return -1;
}

int32_t TrackEval_ActiveKey(CSequenceBaseTrack* track, float head, float end) {
    CKeyFrameStoreBase* store = track->GetLinkedKeyframeStore();
    return store ? store->FindActiveKey(head, end) : -1;
}

float TrackEval_IntoTimeline(float t, int32_t loopMode, float length, float* direction) {
    switch (loopMode) {
    case 0: return t <= 0 ? 0 : std::fmin(t, length);
    case 1: return t < 0 || t >= length ? WrapFloat(t, length) : t;
    case 2: {
        if (!(t < 0 || t >= length)) return t;
        t = std::fabs(t);
        const auto c = static_cast<int32_t>(t / length);
        t = WrapFloat(t, length);
        if (c % 2 != 0) t = length - t;
        if (direction) *direction = c % 2 != 0 ? -1.0f : 1.0f;
        return t;
    }
    default: return t;
    }
}

void TrackEval_ApplyParameterTracks(CSequenceBaseTrack* track, float head, float length, TrackEvalValues* values,
                                    uint64_t parentMask) {
    values->xorigin = values->yorigin = 0;
    values->passMask = 0;
    values->overrideFlags = 0;
    const uint64_t m = parentMask & ~Bit(16);
    values->creationAppliedMask &= m;
    uint64_t applied = values->creationAppliedMask;
    for (CSequenceBaseTrack* s = track->firstChild; s; s = s->next) {
        if (!IsParameterKind(s->type) || !s->IsEnabled()) continue;
        const int32_t p = s->subType;
        const bool bitInRange = p >= 0 && p < 64;
        const uint64_t bit = bitInRange ? Bit(p) : 0;
        if (s->creationOnly) {
            if (applied & bit) continue;
            if (!(values->passMask & bit)) applied |= bit;
        } else {
            applied &= ~bit;
        }
        if (s->creationOnly && (values->passMask & bit)) continue;
        if (s->type == TRACK_BOOL || s->type == TRACK_STRING) continue;
        auto* parameterTrack = static_cast<CSequenceParameterTrack*>(s);
        if (p >= 34 && p <= 45) {
            if (s->type == TRACK_AUDIOEFFECT) TrackEval_AudioEffectParameters(s, head, length);
            continue;
        }
        if (ApplyParameter(track, parameterTrack, p, head, length, values)) values->passMask |= bit;
    }
    values->creationAppliedMask = m & applied;
}

void TrackEval_WalkTracks(SequenceElement* element, CSequence* sequence, CSequenceInstance* instance,
                          TrackEvalNode** slot, VXObjectBase* owner, float world[16], CSequenceBaseTrack* parentTrack,
                          CSequenceBaseTrack* firstTrack, float head, float prevHead, float direction, bool force) {
    const TrackEvalContext context{element, sequence, instance, head, prevHead, direction, world};
    for (CSequenceBaseTrack* t = firstTrack; t; t = t->next) {
        if (IsParameterKind(t->type) || !t->IsEnabled()) continue;
        SequenceTrackStackGuard trackLevel(t);
        TrackEvalNode* n = *slot;
        if (!n) {
            n = new TrackEvalNode();
            if (owner && owner->m_objectKind == OBJECT_KIND_SEQUENCE_OTHER) n->parent = static_cast<TrackEvalNode*>(owner);
            GC_WriteBarrier(owner, n);
            *slot = n;
        }
        if (n->track != t) {
            n->track = t;
            GC_WriteBarrier(n, t);
        }
        TrackEvalValues& v = n->values;
        const bool reevaluate = force || head != v.lastHeadPosition;
        if (reevaluate) {
            const uint64_t parentMask =
                n->parent ? (~n->parent->values.passMask | n->parent->values.creationAppliedMask) : ~uint64_t{0};
            TrackEval_ApplyParameterTracks(t, head, sequence->length, &v, parentMask);
            v.lastHeadPosition = head;
        }
        switch (t->type) {
        case TRACK_GRAPHIC: TrackEval_GraphicTrack(context, n, t, reevaluate); break;
        case TRACK_SEQUENCE: TrackEval_SequenceTrack(context, n, t, false, reevaluate); break;
        case TRACK_TEXT: TrackEval_TextTrack(&v, t, head, sequence->length, reevaluate); break;
        default: break;
        }
        if (reevaluate) {
            Matrix_Identity(v.matrix);
            v.BuildMatrix(v.posx, v.posy, v.scalex, v.scaley, v.rotation, v.xorigin, v.yorigin);
            if (TrackEvalNode* p = n->parent) {
                // A parent's origin shift does not move its children unless the parent says so.
                if (!(parentTrack && (parentTrack->traits & 1))) {
                    float shift[16];
                    Translation(shift, p->values.xorigin, p->values.yorigin);
                    Matrix_Multiply(v.matrix, v.matrix, shift);
                }
                CombineWithParent(v, p->values);
            }
        }
        float saved[16];
        std::memcpy(saved, world, sizeof(saved));
        Matrix_Multiply(world, v.matrix, world);
        switch (t->type) {
        case TRACK_AUDIO: TrackEval_AudioTrack(context, &v, static_cast<CSequenceAudioTrack*>(t)); break;
        case TRACK_SEQUENCE: TrackEval_SequenceTrack(context, n, t, true, reevaluate); break;
        case TRACK_INSTANCE: TrackEval_InstanceTrack(context, &v, t); break;
        case TRACK_PARTICLE: TrackEval_ParticleTrack(context, &v, t); break;
        default: break;
        }
        if (t->firstChild)
            TrackEval_WalkTracks(element, sequence, instance, &n->firstChild, n, world, t, t->firstChild, head, prevHead,
                                 direction, reevaluate);
        std::memcpy(world, saved, sizeof(saved));
        slot = &n->next;
    }
}
