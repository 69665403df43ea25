// The dangling-reference check (being built).
#include "Files/Rollback/Rollback_Dangling.h"

DanglingRefCheck::DanglingRefCheck(const std::vector<CInstance*>&) {}
void DanglingRefCheck::CheckInstance(CInstance*) {}
void DanglingRefCheck::CheckMembers(CInstance*, MemberMap*) {}
void DanglingRefCheck::CheckValue(CInstance*, int32_t, const RValue*) {}
bool DanglingRefCheck::IsVisited(CInstance*, const void*) const { return false; }
void Rollback_CheckDanglingReferences() {}
