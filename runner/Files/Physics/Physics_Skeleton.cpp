#include "Files/Physics/Physics_Skeleton.h"

#include "Files/Animation/SkeletonInstance_Class.h"
#include "Files/Animation/SkeletonSprite_Class.h"
#include "Files/Animation/Skeleton_Draw.h"
#include "Files/Base/Instance_Class.h"
#include "Files/Sprite/Sprite_Class.h"

void Skeleton_DrawSprite(CSprite* sprite, float imageIndex, float x, float y, float xscale, float yscale, float angle,
                         uint32_t colour, float alpha) {
    if (!sprite || !sprite->skeleton) return;
    Skeleton_PrepareKit();
    CInstance* owner = g_DrawingInstance;
    if (CSkeletonInstance* state = owner ? owner->GetSkeletonInstance() : nullptr) {
        if (!state->skeleton) return;
        CInstance* saved = Skeleton_CurrentInstance;
        Skeleton_CurrentInstance = owner;
        state->Update(imageIndex, xscale, yscale, angle, owner, sprite);
        Skeleton_CurrentInstance = saved;
        Skeleton_Render(sprite->skeleton, state->skeleton, x, y, colour, alpha, angle);
        if (state->drawCollision) Skeleton_DrawBounds(state->rotatedBounds, x, y);
        return;
    }
    sprite->skeleton->Draw(nullptr, nullptr, imageIndex, x, y, xscale, yscale, angle, colour, alpha, nullptr, sprite);
}
