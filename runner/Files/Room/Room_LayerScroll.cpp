// The once-per-step advance of everything on a room's layers that moves by itself: layer
// offsets by their speeds, the frames of background and sprite elements and the animation
// frame of tilemaps.
#include <cmath>

#include "Files/Background/Background_Class.h"
#include "Files/Background/Background_Main.h"
#include "Files/Base/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Sequence/Sequence_Class.h"
#include "Files/Sequence/Sequence_Track.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"

namespace {

// One wrap per step, so a frame far out of range comes back gradually.
void WrapFrame(float* imageIndex, int32_t sprite) {
    auto n = static_cast<float>(Sprite_GetFrameCount(sprite));
    if (*imageIndex >= n) *imageIndex -= n;
    else if (*imageIndex < 0) *imageIndex += n;
}

void AdvanceBackground(BackgroundElement* e, double speed) {
    BackgroundRecord* r = e->record;
    if (!r) return;
    if (r->speedType == 1) r->imageIndex += r->imageSpeed;
    else if (speed != 0) r->imageIndex += static_cast<float>(r->imageSpeed / speed);
    WrapFrame(&r->imageIndex, r->sprite);
}

// A sprite whose frames its sequence drives: the element's head moves through the sequence at
// the sprite's speed, the sequence's loop mode keeps it in range, the keyframe under the head
// gives the frame, and the messages the head passed are queued for this element.
void AdvanceBySequence(SpriteElement* e, const CSprite* sprite, double speed) {
    CSequence* sequence = sprite->sequence;
    const double rate = sprite->playbackSpeedType == 0 ? speed : 1.0;
    const float previous = e->frameTime, direction = e->headDirection;
    e->frameTime += static_cast<float>(sprite->playbackSpeed / rate * e->headDirection * e->imageSpeed);
    bool finished = false, wrapped = false;
    CSequence::WrapHeadPosition(sequence, &e->frameTime, &e->headDirection, &finished, &wrapped);
    if (const CSequenceSpriteFramesTrack* track = CSequenceSpriteFramesTrack::OfSequence(sequence))
        if (track->keyframeStore) e->imageIndex = track->GetKeyframeImageAt(e->frameTime, sequence->length);
    sequence->CollectMessageEvents(e->id, speed, e->imageSpeed, direction, previous, e->frameTime);
}

void AdvanceSprite(SpriteElement* e, double speed) {
    const CSprite* sprite = Sprite_GetByIndex(e->sprite);
    if (sprite && sprite->sequence) {
        AdvanceBySequence(e, sprite, speed);
        return;
    }
    if (speed != 0 && sprite) {
        double rate = sprite->playbackSpeedType != 0 ? 1.0 : speed;
        e->imageIndex += static_cast<float>(sprite->playbackSpeed / rate * e->imageSpeed);
    }
    WrapFrame(&e->imageIndex, e->sprite);
}

void AdvanceTilemap(TilemapElement* e, double speed) {
    const CBackground* tileSet = Background_GetByIndex(e->tileSet);
    if (!tileSet || tileSet->framesPerTile <= 0) return;
    // A frame length or speed of 0 leaves the frame where it is.
    if (tileSet->frameLength == 0 || speed == 0) return;
    e->frame += static_cast<float>(1000000.0 / static_cast<double>(tileSet->frameLength) / speed);
    e->frame = std::fmod(e->frame, static_cast<float>(tileSet->framesPerTile));
}

} // namespace

void CRoom::UpdateLayerScroll() {
    for (CRoomLayer* layer = layers.list.first; layer; layer = layer->next) {
        layer->x += layer->hspeed;
        layer->y += layer->vspeed;
        double speed = g_GameSpeed.fps.load();
        for (LayerElement* e = layer->elements.first; e; e = e->next) {
            switch (e->Kind()) {
            case LAYER_ELEMENT_BACKGROUND: AdvanceBackground(static_cast<BackgroundElement*>(e), speed); break;
            case LAYER_ELEMENT_SPRITE: AdvanceSprite(static_cast<SpriteElement*>(e), speed); break;
            case LAYER_ELEMENT_TILEMAP: AdvanceTilemap(static_cast<TilemapElement*>(e), speed); break;
            case LAYER_ELEMENT_INSTANCE: {
                // Room layers keep the elements of deactivated instances at the end: the scan
                // stops at the first one.
                CInstance* instance = static_cast<InstanceElement*>(e)->instance;
                if (layer->kind == LAYER_KIND_ROOM && instance && (instance->instanceFlags & INSTANCE_DEACTIVATED))
                    goto nextLayer;
                break;
            }
            default: break;
            }
        }
    nextLayer:;
    }
}
