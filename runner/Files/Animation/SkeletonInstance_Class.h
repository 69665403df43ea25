#pragma once
// The skeleton state of one instance (or a temporary one made for a single draw): its posed
// skeleton, bounding polygons, animation tracks, skin, the attachments it made from sprites and
// the draw-collision flag. The skeleton-animation layer implements it over its kit; the sprite's
// skeleton data makes one (CSkeletonSprite::CreateInstance). Names are UTF-8 texts; lists and
// maps are ds_list and ds_map ids. Main thread only.
#include <cstdint>
#include <vector>

class CInstance;
class CSprite;
class VXObjectBase;

class CSkeletonInstance {
public:
    virtual ~CSkeletonInstance() = default;

    // ---- Animations and tracks ----
    // Poses the skeleton at the instance's image index (plus its carried fraction, then cleared),
    // sprite, scale and angle, as drawing would.
    virtual void UpdateForInstance(CInstance* instance) = 0;
    // The animation on track 0: false without skeleton data or such an animation, or when the
    // change takes effect at once (no mix); true while it is mixed.
    virtual bool SetAnimation(const char* name, bool loop, CInstance* instance) = 0;
    // The same on a given track; false for any track other than 0.
    virtual bool SetAnimationExt(const char* name, int32_t track, bool loop, CInstance* instance) = 0;
    // The track's animation name; "" for a negative, missing or empty track.
    virtual const char* GetAnimation(int32_t track) = 0;
    virtual void SetMix(const char* from, const char* to, float duration) = 0;
    // With reset the track gets the empty animation with that mix duration, else it is cleared.
    virtual void ClearTrack(int32_t track, bool reset, float duration) = 0;
    // The length of the track's animation in frames (at the sprite's playback speed when a sprite
    // is given whose speed is not per game frame, else the game speed); 0 without an entry.
    virtual float GetFrame(CSprite* sprite, int32_t track) = 0;
    // The track's current frame, wrapped into its length; 0 without an entry.
    virtual float GetPosition(int32_t track) = 0;
    // Wraps the frame into the track's length and marks the skeleton for a new pose.
    virtual void SetFrame(int32_t track, float frame) = 0;
    virtual bool IsFinished(int32_t track) = 0;
    virtual bool IsLooping(int32_t track) = 0;
    // Of the skeleton data: the animation's duration in seconds and its length in frames at the
    // game speed; 0 with a warning for a name that no animation has.
    virtual float GetAnimationDuration(const char* name) = 0;
    virtual int32_t GetAnimationFrames(const char* name) = 0;
    // The frames at which the animation fires the event, in key order (warnings, and none,
    // when the animation, its timelines or the event are missing).
    virtual std::vector<float> GetEventFrames(const char* animation, const char* event) = 0;

    // ---- Skins and attachments ----
    // Null: the data's default skin. Drops a held skin struct first.
    virtual void SetSkinByName(const char* name) = 0;
    // A skin struct (object kind 23) made by CreateSkin; the state keeps a reference on it.
    virtual void SetSkinStruct(VXObjectBase* skin) = 0;
    // The current skin's name, "" without one.
    virtual const char* GetSkin() = 0;
    // A new skin struct holding the content of each named skin ("Skin %s not found in
    // skeleton\n" on the error console for a name that is no skin).
    virtual VXObjectBase* CreateSkin(const char* name, const char* const* skins, int32_t count) = 0;
    // A region attachment from a sprite frame (colour 0xBBGGRR).
    virtual void CreateSpriteAttachment(const char* name, CSprite* sprite, int32_t frame, float xOffset,
                                        float yOffset, float xScale, float yScale, float angle, uint32_t colour,
                                        float alpha, bool replace) = 0;
    // False when the state made no attachment of that name.
    virtual bool DestroyAttachment(const char* name) = 0;
    // The name when found, else null: unless madeOnly, first any skin's attachment of that name
    // for the slot (null: any slot), then the attachments made from sprites.
    virtual const char* FindAttachment(const char* slot, const char* name, bool madeOnly) = 0;
    // The attachment the slot shows; "" when none or no such slot.
    virtual const char* GetAttachment(const char* slot) = 0;
    // Null clears the slot.
    virtual void SetAttachment(const char* slot, const char* name) = 0;
    virtual void SetDrawCollision(bool on) = 0;

    // ---- Bones and slots ----
    // False when there is no such bone.
    virtual bool GetBoneData(const char* bone, int32_t map) = 0;
    virtual bool SetBoneData(const char* bone, int32_t map) = 0;
    virtual bool GetBoneState(CInstance* instance, const char* bone, int32_t map) = 0;
    virtual bool SetBoneState(CInstance* instance, const char* bone, int32_t map) = 0;
    // 0xFFBBGGRR; 0xFFFFFFFF for a slot that does not exist.
    virtual uint32_t GetSlotColour(const char* slot) = 0;
    // 1 for a slot that does not exist.
    virtual float GetSlotAlpha(const char* slot) = 0;
    // Red, green and blue from 0xBBGGRR (alpha kept), or alpha alone; unknown slots are left alone.
    virtual void SetSlotColour(const char* slot, int32_t colour) = 0;
    virtual void SetSlotAlpha(const char* slot, float alpha) = 0;
    // Appends one map per slot with the attachment it shows now.
    virtual void GetSlotData(int32_t list) = 0;

    // ---- Bounding polygons ----
    virtual int32_t GetNumBounds() = 0;
    // False for a negative or missing index; points (x, y pairs) only when asked for.
    virtual bool GetBounds(int32_t index, const char** name, int32_t* count, std::vector<float>* points) = 0;
    // False without polygons.
    virtual bool GetMinMax(float* minX, float* minY, float* maxX, float* maxY) = 0;

    // Skeleton_DrawInstance: draws a temporary copy of this state with that animation and skin,
    // leaving this state unchanged.
    virtual void DrawInstance(const char* animation, const char* skin, float frame, float x, float y, float xScale,
                              float yScale, float angle, uint32_t colour, float alpha) = 0;
};
