#pragma once
// The skeleton state of one instance (or a temporary one made for a single draw or query): its
// posed skeleton, animation tracks and mixes, the bounding polygons (skeleton space and rotated
// about the instance), skin, the attachments it made from sprites and the draw-collision flag.
// It is driven by frames: Update shows a frame number, moving the tracks by the time between
// the frame shown and the new one. Names are UTF-8 texts; lists and maps are ds_list and ds_map
// ids. Main thread only.
//
// The operations are virtual so that the built-ins' tests can stand in a recording state.
#include <cstdint>
#include <vector>

class CInstance;
class CSkeletonSprite;
class CSprite;
class VXObjectBase;
namespace kit {
class Skeleton;
class SkeletonBounds;
struct Animation;
class AnimationState;
class AnimationStateData;
struct SkeletonData;
struct Attachment;
struct Atlas;
struct Colour;
struct TrackEntry;
struct Event;
}

class CSkeletonInstance {
public:
    CSkeletonInstance() = default;
    virtual ~CSkeletonInstance();
    CSkeletonInstance(const CSkeletonInstance&) = delete;
    CSkeletonInstance& operator=(const CSkeletonInstance&) = delete;

    float time = 0;
    int32_t direction = 0;
    float eventFrame = -1;
    bool drawCollision = false;
    bool dirty = false;
    float angle = 0;
    int32_t customCount = 0;
    kit::Attachment** customAttachments = nullptr;
    kit::Atlas** customAtlases = nullptr;
    kit::Skeleton* skeleton = nullptr;
    kit::SkeletonBounds* bounds = nullptr;
    kit::SkeletonBounds* rotatedBounds = nullptr;
    const kit::Animation* currentAnimation = nullptr;
    kit::AnimationState* state = nullptr;
    kit::AnimationStateData* mixData = nullptr;
    const kit::SkeletonData* skeletonData = nullptr;
    VXObjectBase* skinStruct = nullptr;

    // ---- Lifecycle ----
    // Clears every field, then builds from the sprite's skeleton data when it has some.
    void Init(const CSkeletonSprite* sprite);
    void Build(const kit::SkeletonData* data);
    void Free();
    // Free, then deletes this object.
    void Destroy();
    void CopyFrom(CSkeletonInstance* source);

    // ---- Animations and tracks ----
    // Poses the skeleton at the instance's image index (plus its pending frame offset, then
    // cleared), sprite, scales and angle, with the instance as the skeleton's owner.
    virtual void UpdateForInstance(CInstance* instance);
    // Shows frame t; false (and no kit work) when nothing changed. With an instance, raises its
    // Other event 58 after posing.
    bool Update(float t, float xscale, float yscale, float angle, CInstance* instance, CSprite* sprite);
    // The animation on track 0 (null: the first): false without skeleton data or such an
    // animation, or when the change takes effect at once (no mix); true while it is mixed.
    virtual bool SetAnimation(const char* name, bool loop, CInstance* instance);
    // The same on a given track; false for any track other than 0.
    virtual bool SetAnimationExt(const char* name, int32_t track, bool loop, CInstance* instance);
    // The track's animation name; "" for a negative, missing or empty track.
    virtual const char* GetAnimation(int32_t track);
    virtual void SetMix(const char* from, const char* to, float duration);
    // With mixOut the track gets the empty animation with that mix duration, else it is cleared.
    virtual void ClearTrack(int32_t track, bool mixOut, float duration);
    // The length of the track's animation in frames (at the sprite's playback speed when a sprite
    // is given whose speed is in frames per second, else the game speed); 0 without an entry.
    virtual float GetFrameCount(CSprite* sprite, int32_t track);
    // The track's current frame at the game speed, wrapped into its length; 0 without an entry.
    virtual float GetPosition(int32_t track);
    // Wraps the frame into the track's length and marks the skeleton for a new pose.
    virtual void SetFrame(int32_t track, float frame);
    virtual bool IsFinished(int32_t track);
    virtual bool IsLooping(int32_t track);
    // Of the skeleton data: the animation's duration in seconds and its length in frames at the
    // game speed; 0 with a warning for a name that no animation has.
    virtual float GetAnimationDuration(const char* name);
    virtual int32_t GetAnimationFrames(const char* name);
    // The frames at which the animation fires the event, in key order (warnings, and none,
    // when the animation, its timelines or the event are missing).
    virtual std::vector<float> GetEventFrames(const char* animation, const char* event);

    // ---- Skins and attachments ----
    // Null: the data's default skin. Drops a held skin struct first.
    virtual void SetSkinByName(const char* name);
    // A skin struct (object kind 23) made by CreateSkin; the state keeps a reference on it.
    virtual void SetSkinStruct(VXObjectBase* skin);
    // The current skin's name, "" without one.
    virtual const char* GetSkin();
    // A new skin struct holding the content of each named skin ("Skin %s not found in
    // skeleton\n" on the error console for a name that is no skin).
    virtual VXObjectBase* CreateSkin(const char* name, const char* const* skins, int32_t count);
    // A custom region attachment over a rectangle (u, v)-(u2, v2) of a texture that it borrows,
    // on a one-page atlas of its own. A name already used raises the script error unless
    // replacing, which puts the new one in its place and on every slot that showed the old one.
    void CreateAttachment(const char* name, const char* pageName, int32_t textureId, int32_t width, int32_t height,
                          float u, float v, float u2, float v2, float x, float y, float scaleX, float scaleY,
                          float rotation, const kit::Colour& colour, bool replace);
    // A custom attachment from a sprite frame (frame modulo the frame count, colour 0xBBGGRR).
    virtual void CreateSpriteAttachment(const char* name, CSprite* sprite, int32_t frame, float xOffset,
                                        float yOffset, float xScale, float yScale, float angle, uint32_t colour,
                                        float alpha, bool replace);
    // False when the state made no attachment of that name.
    virtual bool DestroyAttachment(const char* name);
    // The name when found, else null: unless madeOnly, first any skin's attachment of that name
    // for the slot (null: any slot), then the attachments made from sprites.
    virtual const char* FindAttachment(const char* slot, const char* name, bool madeOnly);
    // The attachment the slot shows; "" when none or no such slot.
    virtual const char* GetAttachment(const char* slot);
    // Null clears the slot; else the current skin's attachment of that name for the slot, then
    // another skin's, then a custom one (only the custom ones with customOnly).
    virtual void SetAttachment(const char* slot, const char* name, bool customOnly = false);
    // Every slot showing oldAttachment shows newAttachment.
    void ReplaceSlotAttachment(const kit::Attachment* oldAttachment, kit::Attachment* newAttachment);
    virtual void SetDrawCollision(bool on);

    // ---- Bones and slots ----
    // False when there is no such bone.
    virtual bool GetBoneData(const char* bone, int32_t map);
    virtual bool SetBoneData(const char* bone, int32_t map);
    virtual bool GetBoneState(CInstance* instance, const char* bone, int32_t map);
    virtual bool SetBoneState(CInstance* instance, const char* bone, int32_t map);
    // 0xFFBBGGRR; 0xFFFFFFFF for a slot that does not exist.
    virtual uint32_t GetSlotColour(const char* slot);
    // 1 for a slot that does not exist.
    virtual float GetSlotAlpha(const char* slot);
    // Red, green and blue from 0xBBGGRR (alpha kept), or alpha alone; unknown slots are left alone.
    virtual void SetSlotColour(const char* slot, int32_t colour);
    virtual void SetSlotAlpha(const char* slot, float alpha);
    // Appends one map per slot with the attachment it shows now.
    virtual void GetSlotData(int32_t list);

    // ---- Bounding polygons ----
    // World transforms, then both polygon sets, the rotated one turned by `angle`.
    void UpdateBounds();
    // Poses, then the instance's box from the rotated polygons; false without polygons.
    bool ComputeBoundingBox(float out[4], float frame, float x, float y, float xscale, float yscale, float angle);
    virtual int32_t GetNumBounds();
    // False for a negative or missing index; points (x, y pairs) only when asked for.
    virtual bool GetBounds(int32_t index, const char** name, int32_t* count, std::vector<float>* points);
    // False without polygons.
    virtual bool GetMinMax(float* minX, float* minY, float* maxX, float* maxY);
    // The collision tests: room coordinates; each poses first (no instance, no sprite).
    bool ContainsPoint(float frame, float x, float y, float xscale, float yscale, float angle, float px, float py);
    bool IntersectsSegment(float frame, float x, float y, float xscale, float yscale, float angle, float x1, float y1,
                           float x2, float y2);
    bool IntersectsRectangle(float frame, float x, float y, float xscale, float yscale, float angle, float x1,
                             float y1, float x2, float y2);
    bool IntersectsEllipse(float frame, float x, float y, float xscale, float yscale, float angle, float x1, float y1,
                           float x2, float y2);
    bool IntersectsBox(float frame, float x, float y, float xscale, float yscale, float angle,
                       CSkeletonInstance* other, float otherFrame, float ox, float oy, float oxscale, float oyscale,
                       float oangle);
    // Against the other sprite's precise mask; box = the other instance's bounding box
    // (left, top, right, bottom).
    bool CollideWithInstance(float frame, float x, float y, float xscale, float yscale, float angle,
                             CSprite* otherSprite, const float box[4], float otherFrame, float ox, float oy,
                             float oxscale, float oyscale, float oangle);

    // Skeleton_DrawInstance: draws a temporary copy of this state with that animation and skin,
    // leaving this state unchanged.
    virtual void DrawInstance(const char* animation, const char* skin, float frame, float x, float y, float xScale,
                              float yScale, float angle, uint32_t colour, float alpha);

private:
    void ReleaseSkinStruct();
    kit::TrackEntry* Track(int32_t track) const;
};

// The instance that owns the skeleton being updated (events go to it); set by callers around
// work on an instance's own sprite, saved and restored.
extern CInstance* Skeleton_CurrentInstance;
// Set while an update shows the frame events were last raised for.
extern bool Skeleton_EventsSuppressed;

// The draw order becomes the slot order; every slot takes its setup colours and its setup
// attachment (current skin, then the default skin).
void Skeleton_SetSlotsToSetupPose(kit::Skeleton* skeleton);
// Disposes a custom attachment's atlas: its page record goes, the borrowed texture stays.
void Skeleton_DisposeCustomAtlas(kit::Atlas* atlas);

// Moves the entries an entry mixes from back by delta seconds (delta < 0).
void Skeleton_RewindMixingFrom(kit::TrackEntry* entry, float delta);
// The kit's listener: key events (type 5) become Other event 59 of the current instance with
// their values in the event_data map.
void Skeleton_AnimationStateListener(kit::AnimationState* state, int32_t type, kit::TrackEntry* entry,
                                     const kit::Event* event);
