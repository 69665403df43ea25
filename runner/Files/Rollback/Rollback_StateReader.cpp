// The rollback state reader (being built).
#include "Files/Rollback/Rollback_State.h"

RollbackStateReader::RollbackStateReader(const std::vector<int32_t>& mapping) : m_mapping(mapping) {}
RollbackStateReader::RollbackStateReader() = default;
RollbackStateReader::~RollbackStateReader() = default;
bool RollbackStateReader::Fail() { return false; }
bool RollbackStateReader::ReadInstance(IBuffer*, CInstance*, bool) { return false; }
bool RollbackStateReader::ReadValue(IBuffer*, CInstance*, VXObjectBase*, RValue*) { return false; }
bool RollbackStateReader::ReadReferenceHeader(IBuffer*, CInstance*, VXObjectBase*, RValue*, int32_t, bool*) {
    return false;
}
VXObjectBase* RollbackStateReader::CreateObject(int32_t, RValue*, VXObjectBase*) { return nullptr; }
bool RollbackStateReader::ReadObject(IBuffer*, CInstance*, VXObjectBase*, RValue*) { return false; }
bool RollbackStateReader::ReadMember(IBuffer*, CInstance*, VXObjectBase*) { return false; }
bool RollbackStateReader::ReadCurve(IBuffer*, CInstance*, CAnimCurve*) { return false; }
bool RollbackStateReader::ReadCurveChannel(IBuffer*, CInstance*, CAnimCurveChannel*) { return false; }
bool RollbackStateReader::ReadCurvePoint(IBuffer*, CInstance*, CCurvePoint*) { return false; }
bool RollbackStateReader::ResolvePendingInstances() { return true; }
bool RollbackStateReader::ReadObjectBody(IBuffer*, CInstance*, VXObjectBase*, int32_t) { return false; }
bool RollbackStateReader::ReadMethodHeader(IBuffer*, CInstance*, VXObjectBase*, RValue*, int32_t) { return false; }
bool RollbackState_LoadInstances(IBuffer*, const int32_t*, int32_t) { return false; }
void ReadStateInstances(IBuffer*, std::vector<CInstance*>*) {}
