#pragma once
// The dangling-reference check: warns about every instance reference held (however deep) by a
// persistent managed instance whose target is not a live managed instance of the room, before
// the state writer turns it into undefined. Reads only. Main thread only.
#include <cstdint>
#include <unordered_set>
#include <vector>

class CInstance;
class VXObjectBase;
struct RValue;
struct MemberMap;

class DanglingRefCheck {
public:
    explicit DanglingRefCheck(const std::vector<CInstance*>& instances);

    void CheckInstance(CInstance* instance);
    void CheckMembers(CInstance* root, MemberMap* members);
    void CheckValue(CInstance* root, int32_t slot, const RValue* value);
    bool IsVisited(CInstance* root, const void* object) const;

private:
    std::unordered_set<int32_t> m_ids;
    std::unordered_set<const void*> m_visited;
    int32_t m_depth = 0;
};

void Rollback_CheckDanglingReferences();
