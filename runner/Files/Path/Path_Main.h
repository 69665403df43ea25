#pragma once
// Stand-in for the path and timeline tables until the PATH and TMLN readers land: what the
// frame, path following and the timeline pass need of them. Tests define paths and timelines
// directly; a timeline moment is reported through the run trace as "moment <timeline> <moment>
// <instance id>".
#include <cstdint>
#include <vector>

class CInstance;

// Timelines: moment times ascending.
struct CTimeLine {
    std::vector<int32_t> moments;
};
int32_t TimeLine_Define(std::vector<int32_t> moments);
CTimeLine* TimeLine_GetByIndex(int32_t index);
void TimeLine_PerformMoment(CInstance* self, CInstance* other, int32_t timeline, int32_t moment);
void TimeLine_FreeAll();

// Paths: a polyline through points with a speed factor (a percentage) at each.
struct CPathPoint {
    float x, y, speed;
};
struct CPathAsset {
    std::vector<CPathPoint> points;
    float GetLength() const;
    // x, y and speed factor at relative position t in 0..1.
    void GetPosition(float t, float* x, float* y, float* speed) const;
    float GetX(float t) const;
    float GetY(float t) const;
};
int32_t Path_Define(std::vector<CPathPoint> points);
CPathAsset* Path_GetByIndex(int32_t index);
void Path_FreeAll();
