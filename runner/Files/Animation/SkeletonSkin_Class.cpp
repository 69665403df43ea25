// The script-visible skin struct and its keep-alive accounting.
#include "Files/Animation/SkeletonSkin_Class.h"

#include <algorithm>

#include "Files/Animation/Kit/Kit.h"
#include "Files/Animation/SkeletonInstance_Class.h"
#include "Files/Base/GCObjects_Class.h"

CSkeletonSkin::CSkeletonSkin(kit::Skin* kitSkin, bool owns)
    : VXObjectBase(OBJECT_KIND_SKELETON_SKIN), skin(kitSkin), ownsSkin(owns) {}

CSkeletonSkin::~CSkeletonSkin() {
    ForgetUsers();
    if (ownsSkin) delete skin;
    skin = nullptr;
}

void CSkeletonSkin::Free(bool keepMap) {
    VXObjectBase::Free(keepMap);
    delete this;
}

void CSkeletonSkin::ThreadFree(bool keepMap, GCHandBackLists* batch) {
    VXObjectBase::ThreadFree(keepMap, batch);
    delete this;
}

void CSkeletonSkin::Detach() {
    VXObjectBase::Detach();
    ForgetUsers();
    if (ownsSkin) delete skin;
    skin = nullptr;
}

void CSkeletonSkin::AddUser(CSkeletonInstance* user) {
    if (useCount == 0) GC_AddToKeepAlive(this);
    ++useCount;
    m_users.push_back(user);
}

void CSkeletonSkin::RemoveUser(CSkeletonInstance* user) {
    auto it = std::find(m_users.begin(), m_users.end(), user);
    if (it == m_users.end()) return;
    m_users.erase(it);
    if (--useCount == 0) GC_RemoveFromKeepAlive(this);
}

void CSkeletonSkin::ForgetUsers() {
    for (CSkeletonInstance* user : m_users) {
        if (user->skeleton && skin && user->skeleton->skin == skin) user->skeleton->skin = nullptr;
        user->skinStruct = nullptr;
    }
    m_users.clear();
    useCount = 0;
}
