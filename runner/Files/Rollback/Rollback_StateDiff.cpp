// The rollback state diff (being built).
#include "Files/Rollback/Rollback_StateDiff.h"

void StateDiff::Run(const uint8_t*, int32_t, const uint8_t*, int32_t) {}
void StateDiff::CompareInstances(int32_t, CInstance*, CInstance*) {}
void StateDiff::CompareValues(int32_t, const char*, const std::string&, RValue*, RValue*) {}
void StateDiff::CompareArrays(int32_t, const char*, const std::string&, RValueArray*, RValueArray*) {}
void StateDiff::CompareObjects(int32_t, const char*, const std::string&, RValue*, RValue*) {}
void StateDiff::CompareVarMaps(int32_t, const char*, const std::string&, MemberMap*, MemberMap*) {}
void StateDiff::CompareCurves(int32_t, const char*, const std::string&, CAnimCurve*, CAnimCurve*) {}
void StateDiff::CompareCurveChannels(int32_t, const char*, const std::string&, CAnimCurveChannel*,
                                     CAnimCurveChannel*) {}
void StateDiff::CompareCurvePoints(int32_t, const char*, const std::string&, CCurvePoint*, CCurvePoint*) {}
void StateDiff::CompareTexts(int32_t, const char*, const std::string&, const char*, const char*) {}
void StateDiff::CompareInts(int32_t, const char*, const std::string&, int32_t, int32_t) {}
void StateDiff::CompareFloats(int32_t, const char*, const std::string&, float, float) {}
void StateDiff::CompareWords(int32_t, const char*, const std::string&, uint64_t, uint64_t) {}
