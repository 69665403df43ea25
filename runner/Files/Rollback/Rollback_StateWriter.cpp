// The rollback state writer (being built).
#include "Files/Rollback/Rollback_State.h"

RollbackStateWriter::RollbackStateWriter(const std::vector<CInstance*>&) {}
RollbackStateWriter::RollbackStateWriter() = default;
bool RollbackStateWriter::WriteInstance(IBuffer*, CInstance*) { return true; }
void RollbackStateWriter::WriteMembers(IBuffer*, CInstance*, MemberMap*, int32_t*) {}
void RollbackStateWriter::WriteValue(IBuffer*, CInstance*, const RValue*) {}
bool RollbackStateWriter::WriteReferenceHeader(IBuffer*, CInstance*, const void*) { return true; }
void RollbackStateWriter::WriteObject(IBuffer*, CInstance*, const RValue*) {}
bool RollbackStateWriter::WriteCurveChannel(IBuffer*, CInstance*, CAnimCurveChannel*) { return true; }
bool RollbackStateWriter::WriteCurvePoint(IBuffer*, CInstance*, CCurvePoint*) { return true; }
bool RollbackState_SaveInstances(IBuffer*, int32_t**, int32_t*, int32_t*) { return false; }
