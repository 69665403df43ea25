// The asynchronous skeleton load of sprite_add.
#include "Files/Animation/Skeleton_Load.h"

#include "Files/Animation/SkeletonSprite_Class.h"

void Skeleton_RecordAsyncPage(kit::AtlasPage*, const char*) {}

bool CSkeletonSprite::LoadAsync(const std::string&, const std::string&, int32_t) { return false; }
