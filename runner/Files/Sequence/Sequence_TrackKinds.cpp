// What the track kinds that drive something do during a walk: a graphic track picks the sprite
// of its active key, a text track takes its origin from the text's anchor and switches its text
// effects, a sequence track walks the nested sequence in its own time, an instance track shows,
// hides and moves its instances, a particle track places and steps its particle system.
#include <cmath>

#include "Files/Base/GC_Main.h"
#include "Files/Base/Instance_Class.h"
#include "Files/Code/Code_Lookup.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Particle/Particle_Emitter.h"
#include "Files/Particle/Particle_Simulation.h"
#include "Files/Particle/Particle_System.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Run/Run_Main.h"
#include "Files/Sequence/Sequence_Class.h"
#include "Files/Sequence/Sequence_Manager.h"
#include "Files/Sequence/Sequence_Track.h"
#include "Files/Sequence/Sequence_TrackEval.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"

namespace {

constexpr uint64_t Bit(int32_t p) { return uint64_t{1} << p; }
constexpr uint32_t kInstanceBit25 = 0x2000000;

// The sprite message events of a graphic track whose sprite has its own frame sequence: the
// frame sequence's keys passed in the time the sprite has played inside the active key.
void TrackEval_SpriteMessageEvents(const TrackEvalContext& c, TrackEvalValues& v, CKeyFrameStoreBase* store,
                                   const CSprite* sprite) {
    CSequence* q = sprite->sequence;
    if (!q || sprite->frameCount < 2 || (v.overrideFlags & 8)) return;
    // The reference sequence is the sprite's own frame sequence, as the graphic track passes it.
    const CSequence* s = q;
    const float e = s->length, r = s->playbackSpeed;
    const int32_t k = store->FindActiveKey(c.head, e);
    if (k < 0) return;
    const float start = store->keyframes[k]->frame;
    const float d = store->GetKeyDuration(k, e);
    float t = std::fmin(std::fmax(c.head, start), start + d) - start;
    const float ratio = q->playbackSpeedType == 0
                            ? q->playbackSpeed / r
                            : static_cast<float>(q->playbackSpeed * GameSpeed_GetFPS() / r);
    if ((v.overrideFlags & 4) && v.integratedFrame >= 0) t = v.integratedFrame * ratio;
    else t *= ratio;
    t = TrackEval_IntoTimeline(t, q->loopmode, q->length, nullptr);
    if (q->firstTrack && q->firstTrack->type == TRACK_SPRITEFRAMES)
        q->CollectMessageEvents(c.instance->id, static_cast<double>(g_FPS), r, c.direction, c.prevHead, t);
}

// Shows or hides an instance.
void SetVisible(CInstance* instance, bool on) {
    if (on) instance->instanceFlags |= INSTANCE_VISIBLE;
    else instance->instanceFlags &= ~INSTANCE_VISIBLE;
}

uint32_t ChannelByte(float value) { return static_cast<uint32_t>(static_cast<int32_t>(value * 255.0f)) & 0xFF; }

} // namespace

void TrackEval_GraphicTrack(const TrackEvalContext& c, TrackEvalNode* node, CSequenceBaseTrack* track, bool reevaluate) {
    TrackEvalValues& v = node->values;
    v.kindValues.words[0] = -1;
    CKeyFrameStoreBase* store = track->GetLinkedKeyframeStore();
    if (!store) return;
    const int32_t k = store->FindActiveKey(c.head, c.sequence->length);
    if (k < 0) return;
    auto* key = dynamic_cast<CGraphicTrackKey*>(store->keyframes[k]->GetFirstChannelKey());
    if (!key || !Sprite_Exists(key->spriteIndex)) return;
    v.kindValues.words[0] = key->spriteIndex;
    const CSprite* sprite = Sprite_GetByIndex(key->spriteIndex);
    if (reevaluate) {
        if (!(v.overrideFlags & 1)) v.xorigin += static_cast<float>(sprite->xOrigin);
        if (!(v.overrideFlags & 2)) v.yorigin += static_cast<float>(sprite->yOrigin);
    }
    TrackEval_SpriteMessageEvents(c, v, store, sprite);
}

void TrackEval_TextTrack(TrackEvalValues* values, CSequenceBaseTrack* track, float head, float length, bool reevaluate) {
    CKeyFrameStoreBase* store = track->GetLinkedKeyframeStore();
    if (!store || store->count == 0) return;
    const int32_t k = store->FindActiveKey(head, length);
    if (k < 0) return;
    TrackEvalValues& v = *values;
    auto* key = dynamic_cast<CTextTrackKey*>(store->keyframes[k]->GetFirstChannelKey());
    const int32_t a = key ? key->origin : 0;
    if (a != 0 && reevaluate) {
        float w = v.kindValues.floats[0], h = v.kindValues.floats[1];
        if (!key->wrap)
            Text_GetExtents(key->text ? key->text : "", key->fontIndex, v.kindValues.floats[2], v.kindValues.floats[3],
                            v.kindValues.floats[4], &w, &h);
        if (!(v.overrideFlags & 1)) v.xorigin += static_cast<float>(a % 3) * w * 0.5f;
        if (!(v.overrideFlags & 2)) v.yorigin += static_cast<float>(a / 3) * h * 0.5f;
    }
    TextEffectValues& fx = *v.textEffects;
    fx.effectsEnabled = false;
    const uint64_t m = v.passMask;
    if (!(m & (((Bit(34) - 1) >> 24) << 24))) return;
    if ((m & Bit(24)) && fx.thickness != 0) fx.effectsEnabled = true;
    if ((m & Bit(25)) && ((static_cast<uint32_t>(fx.coreColour) & 0xFFFFFF) != 0xFFFFFF || fx.coreAlpha != 1))
        fx.effectsEnabled = true;
    fx.glowEnabled = ((m & Bit(26)) && fx.glowStart != 0) || ((m & Bit(27)) && fx.glowEnd != 0);
    fx.outlineEnabled = (m & Bit(29)) && fx.outlineDist != 0;
    fx.dropShadowEnabled = ((m & Bit(31)) && fx.shadowSoftness != 0) ||
                           ((m & Bit(32)) && (fx.shadowOffsetX != 0 || fx.shadowOffsetY != 0));
    if (fx.glowEnabled || fx.outlineEnabled || fx.dropShadowEnabled) fx.effectsEnabled = true;
}

void TrackEval_SequenceTrack(const TrackEvalContext& c, TrackEvalNode* node, CSequenceBaseTrack* track, bool after,
                             bool reevaluate) {
    TrackEvalValues& v = node->values;
    v.kindValues.nested.sequence = nullptr;
    v.kindValues.nested.sequenceID = -1;
    CKeyFrameStoreBase* store = track->GetLinkedKeyframeStore();
    if (!store) return;
    const CSequence* played = c.sequence;
    float speed = played->playbackSpeed, dir = c.direction;
    if (speed < 0) {
        speed = -speed;
        dir = -dir;
    }
    int32_t firsts[2], lasts[2];
    if (!store->FindKeysPassed(played->loopmode, speed, played->length, c.prevHead, c.head, dir, firsts, lasts, false,
                               false))
        return;
    const int32_t run = firsts[0] != -1 ? 0 : (firsts[1] != -1 ? 1 : -1);
    if (run < 0) return;
    const int32_t step = firsts[run] <= lasts[run] ? 1 : -1;
    for (int32_t i = firsts[run];; i += step) {
        CKeyframeBase* keyframe = store->At(i);
        auto* e = keyframe ? dynamic_cast<CSequenceTrackKey*>(keyframe->GetFirstChannelKey()) : nullptr;
        CSequence* nested = e ? g_SequenceManager.GetSequence(e->sequence) : nullptr;
        if (nested) {
            SequenceTrackStackGuard keyframeLevel(keyframe);
            SequenceTrackStackGuard keyLevel(e);
            SequenceTrackStackGuard sequenceLevel(nested);
            const float start = keyframe->frame;
            float span = keyframe->length;
            if (keyframe->stretch) {
                CKeyframeBase* next = store->At(i + 1);
                span = (next ? next->frame : played->length) - start;
            }
            const auto h = static_cast<float>(static_cast<int64_t>(c.head));
            if (start <= h && h < start + span) {
                if (!after) {
                    if (reevaluate) {
                        if (!(v.overrideFlags & 1)) v.xorigin += nested->xorigin;
                        if (!(v.overrideFlags & 2)) v.yorigin += nested->yorigin;
                    }
                } else {
                    v.kindValues.nested.sequenceID = nested->index;
                    v.kindValues.nested.sequence = nested;
                    GC_WriteBarrier(node, nested);
                    float l = std::fmin(std::fmax(c.head, start), start + span) - start;
                    float m = std::fmin(std::fmax(c.prevHead, start), start + span) - start;
                    float ratio = 1;
                    if (played->playbackSpeed != 0)
                        ratio = played->playbackSpeedType == 0 ? nested->playbackSpeed / played->playbackSpeed
                                                               : nested->playbackSpeed;
                    l *= ratio;
                    m *= ratio;
                    float nestedDirection = c.prevHead > c.head ? -1.0f : 1.0f;
                    l = TrackEval_IntoTimeline(l, nested->loopmode, nested->length, &nestedDirection);
                    TrackEval_WalkTracks(c.element, nested, c.instance, &node->firstChild, node, c.world, track,
                                         nested->firstTrack, l, m, nestedDirection, reevaluate);
                }
            }
        }
        if (i == lasts[run]) break;
    }
}

void TrackEval_InstanceTrack(const TrackEvalContext& c, TrackEvalValues* values, CSequenceBaseTrack* track) {
    TrackEvalValues& v = *values;
    v.kindValues.words[0] = -4;
    CKeyFrameStoreBase* store = track->GetLinkedKeyframeStore();
    if (!store) return;
    const float* w = c.world;
    const float a = w[0], b = w[1], cc = w[4], d = w[5], x = w[12], y = w[13];
    float angle = std::atan2(b, a) * -57.2957764f;
    float xs = std::sqrt(a * a + b * b), ys = std::sqrt(cc * cc + d * d);
    if (a * d - cc * b < 0) {
        if (std::fabs(angle - v.rotation) > 0.0001f) {
            xs = -xs;
            angle -= 180;
        } else {
            ys = -ys;
        }
    }
    const int32_t active = store->FindActiveKey(c.head, c.sequence->length);
    const SequenceElement* element = c.element;
    const uint64_t changed = element ? element->dirtyFlags : 0;
    const CRoomLayer* layer = element ? element->layer : nullptr;
    const bool layerOffset = layer && (layer->x != 0 || layer->y != 0);
    const uint32_t elementColour = element ? static_cast<uint32_t>(element->blend) & 0xFFFFFF : 0xFFFFFF;
    const float elementAlpha = element ? element->alpha : 1.0f;
    for (int32_t i = 0; i < store->count; ++i) {
        CKeyframeBase* keyframe = store->keyframes[i];
        SequenceTrackStackGuard keyframeLevel(keyframe);
        for (int32_t bucket = 0; bucket < keyframe->channels->Capacity(); ++bucket) {
            if (!keyframe->channels->Occupied(bucket)) continue;
            CTrackKeyBase* key = keyframe->channels->At(bucket).value;
            SequenceTrackStackGuard keyLevel(key);
            PtrArray path = PtrArray_Copy(SequenceTrackStack);
            const SequenceTrackInstance* record = c.instance->trackInstances.Find(path);
            PtrArray_Free(path);
            if (!record || record->instanceId < 0) continue;
            CInstance* instance = Instance_FindById(record->instanceId);
            if (!instance) continue;
            instance->instanceFlags |= INSTANCE_IN_SEQUENCE | INSTANCE_SEQUENCE_TAKEN;
            instance->sequenceInstance = c.instance;
            GC_WriteBarrier(instance, c.instance);
            if (i != active) {
                SetVisible(instance, false);
                continue;
            }
            v.kindValues.words[0] = instance->id;
            SetVisible(instance, true);
            if ((instance->instanceFlags & kInstanceBit25) || (v.passMask & Bit(14)) || (changed & Bit(14)) ||
                layerOffset)
                instance->SetPosition(x, y);
            if ((v.passMask & Bit(8)) || (changed & Bit(8))) instance->SetImageAngle(angle);
            if ((v.passMask & Bit(15)) || (changed & Bit(15))) {
                instance->SetImageXScale(xs);
                instance->SetImageYScale(ys);
            }
            if ((v.passMask & Bit(10)) || elementColour != 0xFFFFFF || elementAlpha != 1) {
                float rgb[3] = {v.colormultiply[0], v.colormultiply[1], v.colormultiply[2]};
                if (elementColour != 0xFFFFFF)
                    for (int32_t k = 0; k < 3; ++k)
                        rgb[k] *= static_cast<float>((elementColour >> (8 * k)) & 0xFF) / 255.0f;
                instance->image_blend = ChannelByte(rgb[2]) << 16 | ChannelByte(rgb[1]) << 8 | ChannelByte(rgb[0]);
                instance->UpdateSimpleDrawFlag();
                instance->image_alpha = elementAlpha * v.colormultiply[3];
                instance->UpdateSimpleDrawFlag();
            }
            if (v.passMask & Bit(17)) {
                instance->image_speed = v.imagespeed;
                const CSprite* sprite = Sprite_GetByIndex(instance->sprite_index);
                CSequence* q = sprite ? sprite->sequence : nullptr;
                if (!(v.passMask & Bit(18)) && q) {
                    const float played = c.sequence->playbackSpeed;
                    const float ratio = q->playbackSpeedType == 0
                                            ? q->playbackSpeed / played
                                            : static_cast<float>(q->playbackSpeed * GameSpeed_GetFPS() / played);
                    if (v.integratedFrame >= 0) {
                        const float f = TrackEval_IntoTimeline(v.integratedFrame * ratio, q->loopmode, q->length, nullptr);
                        CSequenceBaseTrack* first = q->firstTrack;
                        CKeyFrameStoreBase* frames = first && first->type == TRACK_SPRITEFRAMES ? first->GetKeyframeStore() : nullptr;
                        if (frames) {
                            const int32_t fk = frames->FindActiveKey(f, q->length);
                            auto* fkey = fk >= 0 ? dynamic_cast<CSpriteFramesTrackKey*>(frames->keyframes[fk]->GetFirstChannelKey())
                                                 : nullptr;
                            instance->image_index = fkey ? static_cast<float>(fkey->imageIndex) : -1.0f;
                        }
                    }
                }
            }
            if (v.passMask & Bit(18)) instance->image_index = v.imageindex;
        }
    }
}

void TrackEval_ParticleTrack(const TrackEvalContext& c, TrackEvalValues* values, CSequenceBaseTrack* track) {
    TrackEvalValues& v = *values;
    v.kindValues.words[0] = -1;
    CParticleTrackKey* e = nullptr;
    if (CKeyFrameStoreBase* store = track->GetLinkedKeyframeStore()) {
        const int32_t k = store->FindActiveKey(c.head, c.sequence->length);
        if (k >= 0) e = dynamic_cast<CParticleTrackKey*>(store->keyframes[k]->GetFirstChannelKey());
    }
    // The track goes on the stack a second time: drawing finds the system under the same path.
    SequenceTrackStackGuard again(track);
    PtrArray path = PtrArray_Copy(SequenceTrackStack);
    TrackPathMap<SequenceParticleSystem>& systems = c.instance->particleSystems;
    SequenceParticleSystem* r = systems.Find(path);
    if (r && r->systemId != -1 && r->key != e) {
        ParticleSystem_Destroy(r->systemId);
        r->systemId = -1;
    }
    if (!e || e->particleSystemIndex == -1) {
        PtrArray_Free(path);
        return;
    }
    if (!r) {
        systems.Insert(path, SequenceParticleSystem{});
        r = systems.Find(path);
    } else {
        PtrArray_Free(path);
    }
    if (r->systemId == -1) {
        const int32_t id = ParticleSystem_Create(e->particleSystemIndex, -1, false, nullptr, -1);
        if (id != -1) {
            ParticleSystem_SetAutomaticDraw(id, false);
            ParticleSystem_SetAutomaticUpdate(id, false);
        }
        r->systemId = id;
    }
    r->key = e;
    const int32_t id = r->systemId;
    if (id == -1) return;
    v.kindValues.words[0] = id;
    ParticleSystem_SetMatrix(id, c.world);
    if (c.instance->wrapped) {
        if (ParticleSystem* system = ParticleSystem_Get(id)) {
            for (int32_t i = 0; i < system->emitterCount; ++i) {
                ParticleEmitter* emitter = system->emitters[i];
                if (!emitter) continue;
                ParticleEmitter_RollDelay(emitter);
                if (emitter->inUse && emitter->enabled && emitter->mode == EMITTER_MODE_BURST && emitter->delayRemaining <= 0)
                    ParticleEmitter_Burst(id, i, emitter->particleType, emitter->number);
            }
        }
    }
    ParticleSystem_Update(id);
}
