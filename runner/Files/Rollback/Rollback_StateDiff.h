#pragma once
// The state diff of the local sync test: decodes two saved states of the same frame and prints
// on the error console every difference, field by field and variable by variable. It changes
// nothing in the running game. Main thread only.
#include <cstdint>
#include <string>
#include <unordered_set>

class VXObjectBase;
class CInstance;
class CAnimCurve;
class CAnimCurveChannel;
class CCurvePoint;
struct RValue;
struct RValueArray;
struct MemberMap;

class StateDiff {
public:
    void Run(const uint8_t* base, int32_t baseLength, const uint8_t* rollback, int32_t rollbackLength);

    void CompareInstances(int32_t position, CInstance* base, CInstance* rollback);
    void CompareValues(int32_t position, const char* objectName, const std::string& path, RValue* base,
                       RValue* rollback);
    void CompareArrays(int32_t position, const char* objectName, const std::string& path, RValueArray* base,
                       RValueArray* rollback);
    void CompareObjects(int32_t position, const char* objectName, const std::string& path, RValue* base,
                        RValue* rollback);
    void CompareVarMaps(int32_t position, const char* objectName, const std::string& path, MemberMap* base,
                        MemberMap* rollback);
    void CompareCurves(int32_t position, const char* objectName, const std::string& path, CAnimCurve* base,
                       CAnimCurve* rollback);
    void CompareCurveChannels(int32_t position, const char* objectName, const std::string& path,
                              CAnimCurveChannel* base, CAnimCurveChannel* rollback);
    void CompareCurvePoints(int32_t position, const char* objectName, const std::string& path, CCurvePoint* base,
                            CCurvePoint* rollback);
    void CompareTexts(int32_t position, const char* objectName, const std::string& path, const char* base,
                      const char* rollback);
    void CompareInts(int32_t position, const char* objectName, const std::string& path, int32_t base,
                     int32_t rollback);
    void CompareFloats(int32_t position, const char* objectName, const std::string& path, float base,
                       float rollback);
    void CompareWords(int32_t position, const char* objectName, const std::string& path, uint64_t base,
                      uint64_t rollback);

private:
    // CompareValues with or without the visited-cell bookkeeping (temporaries take no part).
    void CompareCells(int32_t position, const char* objectName, const std::string& path, RValue* base,
                      RValue* rollback, bool track);

    std::unordered_set<const RValue*> m_visited;
    int32_t m_depth = 0;
};
