// A skeleton instance's skin by name and its draw-collision flag. Skin structs, attachments
// made from sprites, bone and slot maps and slot colours come with the skin and attachment
// layer: until then these answer their empty values and change nothing.
#include "Files/Animation/Kit/Kit.h"
#include "Files/Animation/SkeletonInstance_Class.h"

void CSkeletonInstance::SetSkinByName(const char* name) {
    ReleaseSkinStruct();
    if (!skeleton || !skeletonData) return;
    std::string wanted;
    if (name) wanted = name;
    else if (skeletonData->defaultSkin) wanted = skeletonData->defaultSkin->name;
    else return;
    if (skeleton->skin && skeleton->skin->name == wanted) return;
    if (skeleton->SetSkinByName(wanted)) skeleton->SetSlotsToSetupPose();
}

const char* CSkeletonInstance::GetSkin() { return skeleton && skeleton->skin ? skeleton->skin->name.c_str() : ""; }

void CSkeletonInstance::SetDrawCollision(bool on) { drawCollision = on; }

void CSkeletonInstance::SetSkinStruct(VXObjectBase*) {}
VXObjectBase* CSkeletonInstance::CreateSkin(const char*, const char* const*, int32_t) { return nullptr; }
void CSkeletonInstance::CreateSpriteAttachment(const char*, CSprite*, int32_t, float, float, float, float, float,
                                               uint32_t, float, bool) {}
bool CSkeletonInstance::DestroyAttachment(const char*) { return false; }
const char* CSkeletonInstance::FindAttachment(const char*, const char*, bool) { return nullptr; }
const char* CSkeletonInstance::GetAttachment(const char* slot) {
    kit::Slot* s = skeleton && slot ? skeleton->FindSlot(slot) : nullptr;
    return s && s->attachment ? s->attachment->name.c_str() : "";
}
void CSkeletonInstance::SetAttachment(const char*, const char*) {}
bool CSkeletonInstance::GetBoneData(const char*, int32_t) { return false; }
bool CSkeletonInstance::SetBoneData(const char*, int32_t) { return false; }
bool CSkeletonInstance::GetBoneState(CInstance*, const char*, int32_t) { return false; }
bool CSkeletonInstance::SetBoneState(CInstance*, const char*, int32_t) { return false; }
uint32_t CSkeletonInstance::GetSlotColour(const char*) { return 0xFFFFFFFFu; }
float CSkeletonInstance::GetSlotAlpha(const char*) { return 1; }
void CSkeletonInstance::SetSlotColour(const char*, int32_t) {}
void CSkeletonInstance::SetSlotAlpha(const char*, float) {}
void CSkeletonInstance::GetSlotData(int32_t) {}
