#pragma once
// The skeleton data of a skeleton sprite (the sprite's `skeleton`): animations, bones, slots,
// skins and events, and the atlas. The skeleton-animation layer implements it over its kit.
// Lists are ds_list ids (nothing is appended to a missing list). Main thread only.
#include <cstdint>

class CInstance;
class CSkeletonInstance;
class CSprite;

class CSkeletonSprite {
public:
    virtual ~CSkeletonSprite() = default;

    // CSkeletonInstance::Init: a new state in the set-up pose, owned by the caller.
    virtual CSkeletonInstance* CreateInstance() = 0;
    // The names, as strings, in the data's order.
    virtual void ListAnimations(int32_t list) = 0;
    virtual void ListSkins(int32_t list) = 0;
    virtual void ListBones(int32_t list) = 0;
    virtual void ListSlots(int32_t list) = 0;
    // One new map per slot {"name", "bone", "attachment" (setup, or "(none)")}.
    virtual void GetSlotData(int32_t list) = 0;
    // Empties the list, poses the state's skeleton at the frame with the scales and angle, and
    // appends the names of the slots whose bounding attachments hold the point (relative to the
    // instance).
    virtual void FindSlotsAtPoint(CSkeletonInstance* state, float frame, float xScale, float yScale, float angle,
                                  float x, float y, int32_t list) = 0;

    // The skeleton drawers. Skeleton_Draw: on the instance's state when one is given, else on a
    // temporary state; the animation (track 0, looping) and skin change only when they differ.
    virtual void Draw(const char* animation, const char* skin, float frame, float x, float y, float xScale,
                      float yScale, float angle, uint32_t colour, float alpha, CInstance* instance,
                      CSprite* sprite) = 0;
    // Skeleton_DrawTime: a time in seconds, always on a temporary state.
    virtual void DrawTime(const char* animation, const char* skin, float time, float x, float y, float xScale,
                          float yScale, float angle, uint32_t colour, float alpha) = 0;
    // Skeleton_DrawCollision: the outlines of the bounding polygons of a temporary pose.
    virtual void DrawCollision(const char* animation, float frame, float x, float y, float xScale, float yScale,
                               float angle, uint32_t colour) = 0;
};
