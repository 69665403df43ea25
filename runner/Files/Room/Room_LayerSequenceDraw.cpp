// Drawing a sequence element: its instance's tracks in track order through the world matrix,
// each drawable track multiplying its evaluated local matrix onto the world, drawing its content
// and its sub-tracks, then restoring the matrix. Clip masks draw their subject through the
// stencil marks of their mask; nested clip masks use one stencil reference more per level.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Files/Base/Instance_Class.h"
#include "Files/Code/Code_Lookup.h"
#include "Files/Font/Font_Class.h"
#include "Files/Graphics_API/DirectX11/RenderStateManagerM.h"
#include "Files/Graphics_API/Graphics_Matrix.h"
#include "Files/Particle/Particle_Simulation.h"
#include "Files/Room/Room_LayerRender.h"
#include "Files/Room/Room_LayerTextDraw.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Sequence/Sequence_Class.h"
#include "Files/Sequence/Sequence_Manager.h"
#include "Files/Sequence/Sequence_Track.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Sprite/Sprite_NineSlice.h"

namespace {

// Render-state values in the state manager's numbering.
constexpr uint32_t kFuncEqual = 3, kFuncGreater = 5;
constexpr uint32_t kOpKeep = 1, kOpIncrement = 7, kOpDecrement = 8;

// Nesting depth of the clip masks being drawn.
int32_t g_ClipMaskDepth = 0;

struct DrawContext {
    const float* rect;
    CRoomLayer* layer;
    SequenceElement* element;
    CSequenceInstance* instance;
};

void DrawTracks(const DrawContext& c, TrackEvalNode* nodes, float head, float prevHead, float direction,
                CSequenceBaseTrack* first, CSequence* sequence);

// Saves the world matrix and puts `local` x world in its place; restores on destruction.
class WorldScope {
public:
    explicit WorldScope(const float* local) {
        GR_GetMatrix(MATRIX_WORLD, saved);
        if (!local) return;
        float product[16];
        Matrix_Multiply(product, local, saved);
        GR_SetMatrix(MATRIX_WORLD, product);
    }
    ~WorldScope() { GR_SetMatrix(MATRIX_WORLD, saved); }
    WorldScope(const WorldScope&) = delete;
    WorldScope& operator=(const WorldScope&) = delete;

private:
    float saved[16];
};

bool IsParameterKind(int32_t type) { return (type >= TRACK_REAL && type <= TRACK_STRING) || type == TRACK_AUDIOEFFECT; }

// The active keyframe of a track at head, with its span; null for none.
CKeyframeBase* ActiveKey(CSequenceBaseTrack* track, float head, float length, float* start, float* span) {
    CKeyFrameStoreBase* store = track->GetLinkedKeyframeStore();
    const int32_t k = store ? store->FindActiveKey(head, length) : -1;
    if (k < 0) return nullptr;
    CKeyframeBase* key = store->keyframes[k];
    *start = key->frame;
    *span = key->length;
    if (key->stretch) *span = k + 1 < store->count ? store->keyframes[k + 1]->frame - key->frame : 3.4028235e38f;
    return key;
}

// The element's blend times the track's colour multiply plus add, per channel; the alpha likewise.
void TrackColour(const DrawContext& c, const TrackEvalValues& v, uint32_t* colour, float* alpha) {
    const auto blend = static_cast<uint32_t>(c.element->blend);
    uint32_t out = 0;
    for (int32_t i = 0; i < 3; ++i) {
        const float channel = static_cast<float>((blend >> (8 * i)) & 0xFF) * (v.colormultiply[i] + v.coloradd[i]);
        out |= static_cast<uint32_t>(std::clamp(channel, 0.0f, 255.0f)) << (8 * i);
    }
    *colour = out;
    *alpha = std::clamp((v.colormultiply[3] + v.coloradd[3]) * c.element->alpha, 0.0f, 1.0f);
}

float ImageIndex(const CSprite* sprite, const TrackEvalValues& v, const CSequence* sequence, float head,
                 float prevHead, float start, float span) {
    const int32_t n = sprite->frameCount;
    if (n < 2) return 0;
    const float t = std::clamp(head, start, start + span) - start;
    CSequence* q = sprite->sequence;
    float r;
    if (q) {
        float speed = q->playbackSpeed;
        if (q->playbackSpeedType != 0) speed = static_cast<float>(speed * GameSpeed_GetFPS());
        r = speed / sequence->playbackSpeed;
    } else if (sprite->playbackSpeedType != 0) {
        r = sprite->playbackSpeed;
    } else {
        r = sequence->playbackSpeed != 0 ? sprite->playbackSpeed / sequence->playbackSpeed : sprite->playbackSpeed;
    }
    float f = r * t;
    if ((v.overrideFlags & 4) && v.integratedFrame >= 0) f = v.integratedFrame * r;
    if (v.overrideFlags & 8) return std::clamp(v.imageindex, 0.0f, static_cast<float>(n - 1));
    if (q) {
        float direction = prevHead > head ? -1.0f : 1.0f;
        bool finished = false, wrapped = false;
        CSequence::WrapHeadPosition(q, &f, &direction, &finished, &wrapped);
        CSequenceBaseTrack* frames = q->firstTrack;
        CKeyFrameStoreBase* store = frames && frames->type == TRACK_SPRITEFRAMES ? frames->GetKeyframeStore() : nullptr;
        if (!store || store->count == 0) return 0;
        const int32_t k = store->FindActiveKey(f, q->length);
        auto* key = k >= 0 ? dynamic_cast<CSpriteFramesTrackKey*>(store->keyframes[k]->GetFirstChannelKey()) : nullptr;
        return key ? static_cast<float>(key->imageIndex) : -1.0f;
    }
    const auto i = static_cast<int64_t>(f);
    if (i >= 0) return static_cast<float>(i % n);
    const int64_t m = (-i) % n;
    return static_cast<float>(m < 1 ? m : n - m);
}

void DrawGraphicTrack(const DrawContext& c, TrackEvalNode* node, CSequenceBaseTrack* track, float head, float prevHead,
                      CSequence* sequence) {
    float start = 0, span = 0;
    CKeyframeBase* keyframe = ActiveKey(track, head, sequence->length, &start, &span);
    auto* key = keyframe ? dynamic_cast<CGraphicTrackKey*>(keyframe->GetFirstChannelKey()) : nullptr;
    CSprite* sprite = key ? Sprite_GetByIndex(key->spriteIndex) : nullptr;
    if (!sprite) return;
    const TrackEvalValues& v = node->values;
    const float index = ImageIndex(sprite, v, sequence, head, prevHead, start, span);
    uint32_t colour = 0;
    float alpha = 1;
    TrackColour(c, v, &colour, &alpha);
    const float lx = c.layer ? c.layer->x : 0, ly = c.layer ? c.layer->y : 0;
    const auto ox = static_cast<float>(sprite->xOrigin), oy = static_cast<float>(sprite->yOrigin);
    if (sprite->nineSlice && sprite->nineSlice->enabled) {
        // The world's scale is taken out so that the nine-slice stretches instead of scaling
        // its corners.
        float world[16];
        GR_GetMatrix(MATRIX_WORLD, world);
        const float sx = std::sqrt(world[0] * world[0] + world[1] * world[1]);
        const float sy = std::sqrt(world[4] * world[4] + world[5] * world[5]);
        if ((std::fabs(sx - 1) > 0.001f || std::fabs(sy - 1) > 0.001f) && sx != 0 && sy != 0) {
            WorldScope restore(nullptr);
            float unscaled[16];
            std::memcpy(unscaled, world, sizeof(unscaled));
            for (int32_t k = 0; k < 4; ++k) {
                unscaled[k] /= sx;
                unscaled[4 + k] /= sy;
            }
            GR_SetMatrix(MATRIX_WORLD, unscaled);
            SpriteDraw(sprite, index, ox * sx + lx, oy * sy + ly, sx, sy, 0, colour, alpha);
            return;
        }
    }
    SpriteDraw(sprite, index, ox + lx, oy + ly, 1, 1, 0, colour, alpha);
}

void DrawRoot(const DrawContext& c, TrackEvalNode* nodes, float head, float prevHead, float direction,
              CSequence* sequence, bool nested) {
    if (nested || (sequence->xorigin == 0 && sequence->yorigin == 0)) {
        DrawTracks(c, nodes, head, prevHead, direction, sequence->firstTrack, sequence);
        return;
    }
    float shift[16];
    Matrix_Identity(shift);
    shift[12] = -sequence->xorigin;
    shift[13] = -sequence->yorigin;
    WorldScope scope(shift);
    DrawTracks(c, nodes, head, prevHead, direction, sequence->firstTrack, sequence);
}

void DrawSequenceTrack(const DrawContext& c, TrackEvalNode* node, CSequenceBaseTrack* track, float head,
                       float prevHead, CSequence* sequence) {
    float start = 0, span = 0;
    CKeyframeBase* keyframe = ActiveKey(track, head, sequence->length, &start, &span);
    auto* key = keyframe ? dynamic_cast<CSequenceTrackKey*>(keyframe->GetFirstChannelKey()) : nullptr;
    CSequence* nested = key ? g_SequenceManager.GetSequence(key->sequence) : nullptr;
    if (!nested) return;
    float d = 1;
    if (sequence->playbackSpeed != 0)
        d = sequence->playbackSpeedType != 0 ? nested->playbackSpeed : nested->playbackSpeed / sequence->playbackSpeed;
    if (node->values.overrideFlags & 4) d *= node->values.imagespeed;
    // The local head stops one frame before the key's end.
    const float last = start + span - 1;
    float local = (std::clamp(head, start, std::max(start, last)) - start) * d;
    const float localPrev = (std::clamp(prevHead, start, std::max(start, last)) - start) * d;
    float direction = head < prevHead ? -1.0f : 1.0f;
    bool finished = false, wrapped = false;
    CSequence::WrapHeadPosition(nested, &local, &direction, &finished, &wrapped);
    // The path the evaluation keyed the nested tracks' instances and systems under.
    SequenceTrackStackGuard keyframeLevel(keyframe);
    SequenceTrackStackGuard keyLevel(key);
    SequenceTrackStackGuard sequenceLevel(nested);
    DrawRoot(c, node->firstChild, local, localPrev, direction, nested, true);
}

// The sub-tracks of a mask or subject track, drawn through its own node.
void DrawPart(const DrawContext& c, CSequenceBaseTrack* part, TrackEvalNode* node, float head, float prevHead,
              float direction, CSequence* sequence) {
    if (!part || !node) return;
    SequenceTrackStackGuard level(part);
    WorldScope scope(node->values.matrix);
    DrawTracks(c, node->firstChild, head, prevHead, direction, part->firstChild, sequence);
}

void SetState(int32_t index, uint32_t value) { g_RenderStateManager.SetRenderState(index, value); }

void MaskStates() {
    SetState(RS_ALPHATESTENABLE, 1);
    SetState(RS_ALPHAREF, 0);
    SetState(RS_ALPHAFUNC, kFuncGreater);
    SetState(RS_COLORWRITEENABLE, 0);
    SetState(RS_ZWRITEENABLE, 0);
}

void DrawClipMaskTrack(const DrawContext& c, TrackEvalNode* node, CSequenceBaseTrack* track, float head,
                       float prevHead, float direction, CSequence* sequence) {
    // The mask and subject among the sub-tracks, each with the node paired by position.
    CSequenceBaseTrack *mask = nullptr, *subject = nullptr;
    TrackEvalNode *maskNode = nullptr, *subjectNode = nullptr;
    TrackEvalNode* cursor = node->firstChild;
    for (CSequenceBaseTrack* t = track->firstChild; t; t = t->next) {
        if (IsParameterKind(t->type) || !t->IsEnabled()) continue;
        if (t->type == TRACK_CLIPMASK_MASK && !mask) {
            mask = t;
            maskNode = cursor;
        } else if (t->type == TRACK_CLIPMASK_SUBJECT && !subject) {
            subject = t;
            subjectNode = cursor;
        }
        cursor = cursor ? cursor->next : nullptr;
    }
    const bool outermost = g_ClipMaskDepth == 0;
    if (outermost) g_RenderStateManager.SaveStates();
    // Pass 1: the mask raises the stencil where it covers.
    MaskStates();
    SetState(RS_STENCILENABLE, 1);
    SetState(RS_STENCILFUNC, kFuncEqual);
    SetState(RS_STENCILREF, static_cast<uint32_t>(g_ClipMaskDepth));
    SetState(RS_STENCILPASS, kOpIncrement);
    ++g_ClipMaskDepth;
    DrawPart(c, mask, maskNode, head, prevHead, direction, sequence);
    --g_ClipMaskDepth;
    if (outermost)
        for (int32_t index : {RS_COLORWRITEENABLE, RS_ZWRITEENABLE, RS_ALPHATESTENABLE, RS_ALPHAREF, RS_ALPHAFUNC})
            SetState(index, g_RenderStateManager.PeekPrevState(index));
    // Pass 2: the subject where the stencil was raised.
    SetState(RS_STENCILREF, static_cast<uint32_t>(g_ClipMaskDepth + 1));
    SetState(RS_STENCILPASS, kOpKeep);
    DrawPart(c, subject, subjectNode, head, prevHead, direction, sequence);
    // Pass 3: the mask again, lowering the stencil back.
    SetState(RS_STENCILPASS, kOpDecrement);
    MaskStates();
    ++g_ClipMaskDepth;
    DrawPart(c, mask, maskNode, head, prevHead, direction, sequence);
    --g_ClipMaskDepth;
    if (outermost) g_RenderStateManager.RestoreStates(false);
}

void DrawOwnedInstance(CInstance* instance) {
    const uint32_t flags = instance->instanceFlags;
    if (!(flags & INSTANCE_DRAWN_BY_SEQUENCE) || !(flags & INSTANCE_VISIBLE) ||
        (flags & (INSTANCE_NOT_LIVE | INSTANCE_DEACTIVATED)))
        return;
    Layer_DrawInstanceContent(instance);
}

void DrawInstanceTrack(const DrawContext& c, CSequenceBaseTrack* track, float head, CSequence* sequence) {
    float start = 0, span = 0;
    CKeyframeBase* keyframe = ActiveKey(track, head, sequence->length, &start, &span);
    if (!keyframe) return;
    // Instances place themselves in the room: they draw without the track's matrix.
    WorldScope scope(nullptr);
    float identity[16];
    Matrix_Identity(identity);
    GR_SetMatrix(MATRIX_WORLD, identity);
    SequenceTrackStackGuard keyframeLevel(keyframe);
    for (int32_t b = 0; b < keyframe->channels->Capacity(); ++b) {
        if (!keyframe->channels->Occupied(b)) continue;
        SequenceTrackStackGuard keyLevel(keyframe->channels->At(b).value);
        PtrArray path = PtrArray_Copy(SequenceTrackStack);
        const SequenceTrackInstance* record = c.instance->trackInstances.Find(path);
        PtrArray_Free(path);
        CInstance* instance = record ? Instance_FindById(record->instanceId) : nullptr;
        if (instance) DrawOwnedInstance(instance);
    }
}

FontEffectParams EffectsOf(const TextEffectValues& fx) {
    FontEffectParams p;
    p.effectsEnabled = fx.effectsEnabled;
    p.thickness = fx.thickness;
    p.coreColour = static_cast<uint32_t>(fx.coreColour);
    p.coreAlpha = fx.coreAlpha;
    p.glowEnable = fx.glowEnabled;
    p.glowStart = fx.glowStart;
    p.glowEnd = fx.glowEnd;
    p.glowColour = static_cast<uint32_t>(fx.glowColour);
    p.glowAlpha = fx.glowAlpha;
    p.outlineEnable = fx.outlineEnabled;
    p.outlineDistance = fx.outlineDist;
    p.outlineColour = static_cast<uint32_t>(fx.outlineColour);
    p.outlineAlpha = fx.outlineAlpha;
    p.dropShadowEnable = fx.dropShadowEnabled;
    p.dropShadowSoftness = fx.shadowSoftness;
    p.dropShadowOffsetX = fx.shadowOffsetX;
    p.dropShadowOffsetY = fx.shadowOffsetY;
    p.dropShadowColour = static_cast<uint32_t>(fx.shadowColour);
    p.dropShadowAlpha = fx.shadowAlpha;
    return p;
}

void DrawTextTrack(const DrawContext& c, TrackEvalNode* node, CSequenceBaseTrack* track, float head,
                   CSequence* sequence) {
    float start = 0, span = 0;
    CKeyframeBase* keyframe = ActiveKey(track, head, sequence->length, &start, &span);
    auto* key = keyframe ? dynamic_cast<CTextTrackKey*>(keyframe->GetFirstChannelKey()) : nullptr;
    if (!key || !key->text) return;
    const TrackEvalValues& v = node->values;
    uint32_t colour = 0;
    float alpha = 1;
    TrackColour(c, v, &colour, &alpha);
    auto set = [&](int32_t bit) { return (v.passMask & (uint64_t{1} << bit)) != 0; };
    const float* f = v.kindValues.floats;
    const int32_t width = set(20) ? static_cast<int32_t>(f[0]) : -1;
    const int32_t height = set(20) ? static_cast<int32_t>(f[1]) : -1;
    const FontEffectParams effects = EffectsOf(*v.textEffects);
    Text_DrawInFrame(key->text, key->fontIndex, static_cast<int32_t>(colour), alpha, width, height, key->alignment,
                     key->wrap, key->wrapMode, set(21) ? f[2] : 0, set(22) ? f[3] : 0, set(23) ? f[4] : 0, &effects,
                     false);
}

void DrawParticleTrack(const DrawContext& c, TrackEvalNode* node, CSequenceBaseTrack* track) {
    // Pushed a second time, as the evaluation keyed the system.
    SequenceTrackStackGuard again(track);
    PtrArray path = PtrArray_Copy(SequenceTrackStack);
    const SequenceParticleSystem* record = c.instance->particleSystems.Find(path);
    PtrArray_Free(path);
    if (!record || record->systemId == -1) return;
    uint32_t colour = 0;
    float alpha = 1;
    TrackColour(c, node->values, &colour, &alpha);
    ParticleSystem_Draw(record->systemId, static_cast<int32_t>(colour), alpha);
}

void DrawTracks(const DrawContext& c, TrackEvalNode* nodes, float head, float prevHead, float direction,
                CSequenceBaseTrack* first, CSequence* sequence) {
    TrackEvalNode* cursor = nodes;
    for (CSequenceBaseTrack* t = first; t; t = t->next) {
        // Parameter and disabled tracks have no node; an invisible track still uses its node.
        if (IsParameterKind(t->type) || !t->IsEnabled()) continue;
        TrackEvalNode* node = cursor;
        cursor = cursor ? cursor->next : nullptr;
        if (!t->IsVisible()) continue;
        SequenceTrackStackGuard level(t);
        if (t->type == TRACK_CLIPMASK_MASK || t->type == TRACK_CLIPMASK_SUBJECT || !node) continue;
        WorldScope scope(node->values.matrix);
        switch (t->type) {
        case TRACK_GRAPHIC: DrawGraphicTrack(c, node, t, head, prevHead, sequence); break;
        case TRACK_SEQUENCE: DrawSequenceTrack(c, node, t, head, prevHead, sequence); break;
        case TRACK_CLIPMASK: DrawClipMaskTrack(c, node, t, head, prevHead, direction, sequence); break;
        case TRACK_INSTANCE: DrawInstanceTrack(c, t, head, sequence); break;
        case TRACK_TEXT: DrawTextTrack(c, node, t, head, sequence); break;
        case TRACK_PARTICLE: DrawParticleTrack(c, node, t); break;
        default: break;
        }
        if (t->firstChild) DrawTracks(c, node->firstChild, head, prevHead, direction, t->firstChild, sequence);
    }
}

} // namespace

void Layer_DrawSequence(const float rect[4], CRoomLayer* layer, LayerElement* element) {
    auto* e = static_cast<SequenceElement*>(element);
    g_SequenceManager.UpdateInstance(e, true);
    CSequenceInstance* instance = g_SequenceManager.GetInstance(e->instanceId);
    CSequence* sequence = instance ? g_SequenceManager.GetSequence(instance->sequenceIndex) : nullptr;
    if (!sequence || !instance->evalRoot) return;
    float placement[16];
    const bool placed = e->x != 0 || e->y != 0 || e->angle != 0 || e->xscale != 1 || e->yscale != 1;
    if (placed) {
        float scale[16];
        Matrix_Identity(scale);
        scale[0] = e->xscale;
        scale[5] = e->yscale;
        Matrix_BuildRotationZ(placement, e->angle);
        Matrix_Multiply(placement, scale, placement);
        placement[12] = e->x;
        placement[13] = e->y;
    }
    WorldScope scope(placed ? placement : nullptr);
    SequenceTrackStackGuard top(sequence);
    const DrawContext c{rect, layer, e, instance};
    DrawRoot(c, instance->evalRoot, instance->headPosition, instance->prevHeadPosition, instance->headDirection,
             sequence, false);
}
