// The script-visible skin struct and its keep-alive accounting.
#include "Files/Animation/SkeletonSkin_Class.h"

#include <algorithm>
#include <vector>

#include "Files/Animation/Kit/Kit.h"
#include "Files/Animation/SkeletonInstance_Class.h"
#include "Files/Base/GCObjects_Class.h"

namespace {
// Every skin struct alive, so that freeing a skeleton's data can reach those made from it.
// Main thread only, like the structs.
std::vector<CSkeletonSkin*>& LiveSkins() {
    static std::vector<CSkeletonSkin*> live;
    return live;
}
}  // namespace

CSkeletonSkin::CSkeletonSkin(kit::Skin* kitSkin, bool owns, const kit::SkeletonData* from)
    : VXObjectBase(OBJECT_KIND_SKELETON_SKIN), skin(kitSkin), ownsSkin(owns), source(from) {
    LiveSkins().push_back(this);
}

CSkeletonSkin::~CSkeletonSkin() {
    std::erase(LiveSkins(), this);
    ForgetUsers();
    DisposeSkin();
}

void CSkeletonSkin::DisposeSkin() {
    if (ownsSkin) delete skin;
    skin = nullptr;
}

void CSkeletonSkin::ForgetSkeletonData(const kit::SkeletonData* data) {
    if (!data) return;
    for (CSkeletonSkin* s : LiveSkins()) {
        if (s->source != data) continue;
        if (s->useCount > 0) GC_RemoveFromKeepAlive(s);
        s->ForgetUsers();
        s->DisposeSkin();
        s->source = nullptr;
    }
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
    DisposeSkin();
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
