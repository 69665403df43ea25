#pragma once
// The skin struct scripts get from skeleton_skin_create: a collected object (kind 23) that wraps
// one kit skin merged from skins of a skeleton. The skeleton instances showing it are its users;
// while it has any it stays in the collector's keep-alive set, so a script may drop its last
// reference without the skin going away under them. Main thread only.
#include <cstdint>
#include <vector>

#include "Files/Base/VXObjectBase_Class.h"

class CSkeletonInstance;
namespace kit {
struct Skin;
struct SkeletonData;
}

class CSkeletonSkin : public VXObjectBase {
public:
    // Takes the kit skin, merged from skins of `source`; disposes it with the struct when
    // ownsSkin.
    CSkeletonSkin(kit::Skin* kitSkin, bool owns, const kit::SkeletonData* source);
    ~CSkeletonSkin() override;
    void Free(bool keepMap) override;
    void ThreadFree(bool keepMap, GCHandBackLists* batch) override;
    // Disposes the kit skin (when owned): the collector detaches a struct only once no skeleton
    // instance shows it.
    void Detach() override;

    // A skeleton instance starts or stops showing this skin: the first user puts the struct in
    // the keep-alive set, the last takes it out.
    void AddUser(CSkeletonInstance* user);
    void RemoveUser(CSkeletonInstance* user);

    // A skeleton's data is going: the skins made from it lose their users and their kit skins
    // (whose attachments lean on that data's bones and atlas), and can be shown no more.
    static void ForgetSkeletonData(const kit::SkeletonData* data);

    kit::Skin* skin;
    bool ownsSkin;
    // The skeleton data the skin was merged from; only its skeletons may show it (its meshes
    // name bones by index, its regions lie in that data's atlas). Null once that data is gone.
    const kit::SkeletonData* source;
    int32_t useCount = 0;

private:
    // Users still there when the struct is deleted wholesale (the object table torn down at the
    // end) lose their pointers to it, so that their own freeing later touches nothing dead.
    void ForgetUsers();
    void DisposeSkin();
    std::vector<CSkeletonInstance*> m_users;
};
