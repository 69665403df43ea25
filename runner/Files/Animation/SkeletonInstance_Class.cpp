// A skeleton instance's lifecycle, tracks and frame-driven update, and its animation events.
#include "Files/Animation/SkeletonInstance_Class.h"

#include <cmath>
#include <string>

#include "Files/Animation/Kit/Kit.h"
#include "Files/Animation/SkeletonSkin_Class.h"
#include "Files/Animation/SkeletonSprite_Class.h"
#include "Files/Base/Instance_Class.h"
#include "Files/Code/Code_Compare.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Sequence/Sequence_Main.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"

CInstance* Skeleton_CurrentInstance = nullptr;
bool Skeleton_EventsSuppressed = false;

namespace {

constexpr int32_t kOtherEvent = 7;
constexpr int32_t kAnimationUpdate = 58;
constexpr int32_t kAnimationEvent = 59;

// Frames per second of a sprite's animation: its playback speed when given per second, else
// the game speed.
double SpriteRate(const CSprite* sprite) {
    if (sprite && sprite->playbackSpeedType != 1) return double(sprite->playbackSpeed);
    return GameSpeed_GetFPS();
}

// The game speed truncated to whole frames per second.
int32_t GameRate() { return int32_t(GameSpeed_GetFPS()); }

float Duration(const kit::TrackEntry* entry) { return entry && entry->animation ? entry->animation->duration : 0; }

} // namespace

// A fresh instance plays the first animation on track 0 (Build), and GetFrameCount reports its
// duration at the sprite's rate.
float CSkeletonSprite::DefaultAnimationFrameCount(const CSprite* sprite) const {
    return float(double(FirstAnimationDuration()) * SpriteRate(sprite));
}

// ---- Lifecycle --------------------------------------------------------------------------------

CSkeletonInstance::~CSkeletonInstance() { Free(); }

void CSkeletonInstance::Init(const CSkeletonSprite* sprite) {
    Free();
    time = 0;
    direction = 0;
    eventFrame = -1;
    drawCollision = false;
    dirty = false;
    angle = 0;
    currentAnimation = nullptr;
    skeletonData = nullptr;
    if (sprite && sprite->skeletonData) Build(sprite->skeletonData);
}

void CSkeletonInstance::Build(const kit::SkeletonData* data) {
    Skeleton_PrepareKit();
    skeletonData = data;
    if (!data) return;
    skeleton = new kit::Skeleton(data);
    mixData = new kit::AnimationStateData(data);
    state = new kit::AnimationState(mixData);
    state->owner = this;
    state->listener = Skeleton_AnimationStateListener;
    if (!data->animations.empty()) SetAnimation(nullptr, true, nullptr);
    SetSkinByName(nullptr);
    bounds = new kit::SkeletonBounds();
    rotatedBounds = new kit::SkeletonBounds();
    // Posed in the set-up pose now: a skeleton without animations shown at frame 0, scale 1 and
    // angle 0 is never re-applied by Update, and would otherwise draw with no world transforms.
    UpdateBounds();
}

void CSkeletonInstance::Free() {
    ReleaseSkinStruct();
    if (state) {
        delete state;
        state = nullptr;
        delete mixData;
        mixData = nullptr;
    }
    delete bounds;
    bounds = nullptr;
    delete rotatedBounds;
    rotatedBounds = nullptr;
    delete skeleton;
    skeleton = nullptr;
    for (int32_t i = 0; i < customCount; ++i) {
        Skeleton_DisposeCustomAtlas(customAtlases[i]);
        delete customAttachments[i];
    }
    delete[] customAttachments;
    delete[] customAtlases;
    customAttachments = nullptr;
    customAtlases = nullptr;
    customCount = 0;
    currentAnimation = nullptr;
}

void CSkeletonInstance::Destroy() { delete this; }

void CSkeletonInstance::ReleaseSkinStruct() {
    if (!skinStruct) return;
    auto* held = static_cast<CSkeletonSkin*>(skinStruct);
    skinStruct = nullptr;
    if (skeleton) skeleton->SetSkin(nullptr);
    held->RemoveUser(this);
}

void CSkeletonInstance::CopyFrom(CSkeletonInstance* source) {
    Free();
    if (!source) return;
    Build(source->skeletonData);
    if (!skeleton || !source->state) return;
    // Animations, track by track, with the mix check of SetAnimationExt.
    for (size_t i = 0; i < source->state->tracks.size(); ++i) {
        const kit::TrackEntry* entry = source->state->tracks[i];
        if (!entry || !entry->animation || entry->animation == kit::AnimationState::EmptyAnimation()) continue;
        SetAnimationExt(entry->animation->name.c_str(), int32_t(i), true, nullptr);
    }
    // Skin: a skin struct is shared (one more user); else by name (or the default). Slots go
    // back to the setup pose either way.
    if (source->skinStruct) {
        SetSkinStruct(source->skinStruct);
    } else if (source->skeleton && source->skeleton->skin) {
        const std::string& name = source->skeleton->skin->name;
        if (name.empty()) SetSkinByName(nullptr);
        else if (!skeleton->skin || skeleton->skin->name != name) SetSkinByName(name.c_str());
    }
    Skeleton_SetSlotsToSetupPose(skeleton);
    // Custom attachments made again over the same textures and rectangles.
    for (int32_t i = 0; i < source->customCount; ++i) {
        const auto* from = static_cast<const kit::RegionAttachment*>(source->customAttachments[i]);
        const kit::AtlasRegion* region = from->region;
        const kit::AtlasPage* page = region ? region->page : nullptr;
        const auto* record = page ? static_cast<const SkeletonPageTexture*>(page->rendererObject) : nullptr;
        if (!record) continue;
        CreateAttachment(from->name.c_str(), page->name.c_str(), record->textureId, region->width, region->height,
                         region->u, region->v, region->u2, region->v2, from->x, from->y, from->scaleX, from->scaleY,
                         from->rotation, from->colour, false);
    }
    // The attachments the source's slots show, by name, found as SetAttachment finds them.
    if (source->skeleton)
        for (const kit::Slot& from : source->skeleton->slots)
            SetAttachment(from.data->name.c_str(), from.attachment ? from.attachment->name.c_str() : nullptr);
    for (const auto& mix : source->mixData->Mixes()) mixData->SetMix(mix.first.first, mix.first.second, mix.second);
    drawCollision = source->drawCollision;
    float sx = 1, sy = 1;
    if (source->skeleton && !source->skeleton->bones.empty()) {
        sx = source->skeleton->bones[0].scaleX;
        sy = source->skeleton->bones[0].scaleY;
    }
    Update(source->time, sx, sy, source->angle, nullptr, nullptr);
    direction = 0;
    dirty = false;
}

// ---- Tracks -----------------------------------------------------------------------------------

kit::TrackEntry* CSkeletonInstance::Track(int32_t track) const { return state ? state->GetCurrent(track) : nullptr; }

bool CSkeletonInstance::SetAnimationExt(const char* name, int32_t track, bool loop, CInstance* instance) {
    if (!skeletonData || !state || track < 0) return false;
    const kit::Animation* animation = nullptr;
    if (name) animation = skeletonData->FindAnimation(name);
    else if (track == 0 && !skeletonData->animations.empty()) animation = skeletonData->animations.front().get();
    if (!animation) return false;
    // A change that does not mix restarts the animation cleanly from the empty animation.
    kit::TrackEntry* current = state->GetCurrent(track);
    if (current && current->animation && mixData->GetMix(current->animation, animation) == 0) {
        state->SetEmptyAnimation(track, 0);
        if (instance && instance->image_speed == 0) state->Update(0.001f);
    }
    kit::TrackEntry* entry = state->SetAnimation(track, animation, loop);
    if (!entry) return false;
    if (track != 0) return false;
    currentAnimation = animation;
    if (entry->mixDuration == 0) {
        time = 0;
        dirty = true;
        return false;
    }
    return true;
}

bool CSkeletonInstance::SetAnimation(const char* name, bool loop, CInstance* instance) {
    return SetAnimationExt(name, 0, loop, instance);
}

const char* CSkeletonInstance::GetAnimation(int32_t track) {
    const kit::TrackEntry* entry = Track(track);
    return entry && entry->animation ? entry->animation->name.c_str() : "";
}

void CSkeletonInstance::SetMix(const char* from, const char* to, float duration) {
    if (mixData && from && to) mixData->SetMix(from, to, duration);
}

void CSkeletonInstance::ClearTrack(int32_t track, bool mixOut, float duration) {
    if (!Track(track)) return;
    if (mixOut) state->SetEmptyAnimation(track, duration);
    else state->ClearTrack(track);
}

float CSkeletonInstance::GetFrameCount(CSprite* sprite, int32_t track) {
    const kit::TrackEntry* entry = Track(track);
    if (!entry || !entry->animation) return 0;
    return float(double(entry->animation->duration) * SpriteRate(sprite));
}

float CSkeletonInstance::GetPosition(int32_t track) {
    const kit::TrackEntry* entry = Track(track);
    int32_t r = GameRate();
    if (!entry || r <= 0) return 0;
    return WrapFloat(float(r) * entry->trackTime, float(r) * Duration(entry));
}

void CSkeletonInstance::SetFrame(int32_t track, float frame) {
    kit::TrackEntry* entry = Track(track);
    int32_t r = GameRate();
    if (!entry || r <= 0) return;
    entry->trackTime = WrapFloat(frame, float(r) * Duration(entry)) / float(r);
    dirty = true;
}

bool CSkeletonInstance::IsFinished(int32_t track) {
    const kit::TrackEntry* entry = Track(track);
    return entry && !entry->loop && entry->trackTime >= Duration(entry);
}

bool CSkeletonInstance::IsLooping(int32_t track) {
    const kit::TrackEntry* entry = Track(track);
    return entry && entry->loop;
}

float CSkeletonInstance::GetAnimationDuration(const char* name) { return Skeleton_AnimationDuration(skeletonData, name); }
int32_t CSkeletonInstance::GetAnimationFrames(const char* name) { return Skeleton_AnimationFrames(skeletonData, name); }

std::vector<float> CSkeletonInstance::GetEventFrames(const char* animationName, const char* event) {
    std::vector<float> frames;
    const char* name = animationName ? animationName : "";
    const kit::Animation* animation = skeletonData ? skeletonData->FindAnimation(name) : nullptr;
    if (!animation) {
        g_DebugConsole.Output("WARNING: Could not find animation \"%s\"\n", name);
        return frames;
    }
    if (animation->timelines.empty()) {
        g_DebugConsole.Output("WARNING: Animation \"%s\" has no timelines\n", name);
        return frames;
    }
    const kit::EventTimeline* events = animation->FirstEventTimeline();
    if (!events) {
        g_DebugConsole.Output("WARNING: Could not find any events in animation \"%s\"\n", name);
        return frames;
    }
    double rate = GameSpeed_GetFPS();
    for (size_t k = 0; k < events->events.size(); ++k)
        if (event && events->events[k].data->name == event) frames.push_back(float(rate * double(events->times[k])));
    if (frames.empty())
        g_DebugConsole.Output("WARNING: Could not find event with name \"%s\" in animation \"%s\"\n", event ? event : "",
                              name);
    return frames;
}

// ---- Update -----------------------------------------------------------------------------------

void Skeleton_RewindMixingFrom(kit::TrackEntry* entry, float delta) {
    kit::TrackEntry* from = entry->mixingFrom;
    if (!from) return;
    Skeleton_RewindMixingFrom(from, delta);
    from->trackTime += delta * from->timeScale;
    if (from->trackTime < 0) from->trackTime = 0;
    entry->mixTime += std::fabs(delta);
}

bool CSkeletonInstance::Update(float t, float xscale, float yscale, float newAngle, CInstance* instance,
                               CSprite* sprite) {
    if (!skeleton) return false;
    bool changed = std::fabs(double(time) - double(t)) > MathEpsilon;
    bool result = false;
    if (!dirty && !changed && skeleton->scaleX == xscale && skeleton->scaleY == yscale && angle == newAngle) {
        if (!instance) return false;
    } else {
        Skeleton_PrepareKit();
        if (!sprite && instance) sprite = Sprite_GetByIndex(instance->sprite_index);
        double rate = SpriteRate(sprite);
        double secondsPerFrame = rate != 0 ? 1.0 / rate : 0.0;
        const kit::TrackEntry* track0 = Track(0);
        float D = track0 && track0->animation && secondsPerFrame != 0
                      ? float(double(track0->animation->duration) / secondsPerFrame)
                      : 0.0f;
        if (Skeleton_CurrentInstance) {
            if (dirty || eventFrame != t) {
                eventFrame = t;
                Skeleton_EventsSuppressed = false;
            } else {
                Skeleton_EventsSuppressed = true;
            }
        }
        float prev = time;
        if (dirty && D == 0) {
            state->Update(1.0f);
        } else if (changed && prev != t) {
            int32_t newDirection = 0;
            if (D * 0.5f > std::fabs(t - prev)) newDirection = t > prev ? 1 : -1;
            float target = t;
            if (direction > 0 && prev > t) target = t + D;       // wrapped forwards
            else if (direction < 0 && t > prev) prev = prev + D; // wrapped backwards
            float delta = float(double(target - prev) * secondsPerFrame);
            if (delta < 0) {
                // Going backwards: the kit only moves forwards, so the tracks are set back here.
                for (kit::TrackEntry* entry : state->tracks) {
                    if (!entry) continue;
                    entry->trackTime += delta;
                    Skeleton_RewindMixingFrom(entry, delta);
                    if (entry->trackTime < 0) {
                        float duration = Duration(entry);
                        entry->trackTime = entry->loop && duration > 0
                                               ? duration - std::fmod(-entry->trackTime, duration)
                                               : 0.0f;
                    }
                }
                delta = 0;
            }
            state->Update(delta);
            time = WrapFloat(t, D);
            direction = newDirection;
        } else if (dirty && prev == t) {
            state->Update(0);
        }
        state->Apply(*skeleton);
        skeleton->x = 0;
        skeleton->y = 0;
        skeleton->scaleX = xscale;
        skeleton->scaleY = yscale;
        dirty = false;
        angle = newAngle;
        result = true;
    }
    if (instance && instance->m_objectKind == OBJECT_KIND_INSTANCE)
        PerformInstanceEvent(instance, instance, kOtherEvent, kAnimationUpdate);
    UpdateBounds();
    return result;
}

void CSkeletonInstance::UpdateForInstance(CInstance* instance) {
    if (!instance) return;
    CInstance* saved = Skeleton_CurrentInstance;
    Skeleton_CurrentInstance = instance;
    float frame = instance->image_index + instance->imageIndexCarry;
    instance->imageIndexCarry = 0;
    Update(frame, instance->image_xscale, instance->image_yscale, instance->image_angle, nullptr,
           Sprite_GetByIndex(instance->sprite_index));
    Skeleton_CurrentInstance = saved;
}

// ---- Events -----------------------------------------------------------------------------------

void Skeleton_AnimationStateListener(kit::AnimationState*, int32_t type, kit::TrackEntry* entry,
                                     const kit::Event* event) {
    if (type != kit::kEventEvent || !event || !event->data || !Skeleton_CurrentInstance || Skeleton_EventsSuppressed)
        return;
    const kit::EventData& data = *event->data;
    const char* text = event->hasString ? event->stringValue.c_str() : data.stringValue.c_str();
    int32_t map = BuildDsMap(5, "name", 0.0, data.name.c_str(), "track", double(entry ? entry->trackIndex : 0), nullptr,
                             "integer", double(event->intValue), nullptr, "float", double(event->floatValue), nullptr,
                             "string", 0.0, text);
    // The map is shared with sequence message events: set around the event, then put back.
    CurrentEventDataMap = map;
    PerformInstanceEvent(Skeleton_CurrentInstance, Skeleton_CurrentInstance, kOtherEvent, kAnimationEvent);
    if (CurrentEventDataMap >= 0) {
        DsMutexLock lock;
        DsMap_DestroyIndex(CurrentEventDataMap);
    }
    CurrentEventDataMap = -1;
}
