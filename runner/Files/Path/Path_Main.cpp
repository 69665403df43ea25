#include "Files/Path/Path_Main.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "Files/Base/Instance_Class.h"
#include "Files/Run/Run_Trace.h"

namespace {
std::vector<CTimeLine> g_TimeLines;
std::vector<std::unique_ptr<CPathAsset>> g_Paths;
} // namespace

int32_t TimeLine_Define(std::vector<int32_t> moments) {
    g_TimeLines.push_back(CTimeLine{std::move(moments)});
    return static_cast<int32_t>(g_TimeLines.size()) - 1;
}

CTimeLine* TimeLine_GetByIndex(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(g_TimeLines.size())) return nullptr;
    return &g_TimeLines[static_cast<size_t>(index)];
}

void TimeLine_PerformMoment(CInstance* self, CInstance*, int32_t timeline, int32_t moment) {
    RunTrace("moment %d %d %d", timeline, moment, self ? static_cast<int>(self->id) : -1);
}

void TimeLine_FreeAll() { g_TimeLines.clear(); }

float CPathAsset::GetLength() const {
    float length = 0;
    for (size_t i = 1; i < points.size(); ++i)
        length += std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
    return length;
}

void CPathAsset::GetPosition(float t, float* x, float* y, float* speed) const {
    if (points.empty()) {
        *x = *y = 0;
        *speed = 100;
        return;
    }
    const CPathPoint* a = &points.front();
    const CPathPoint* b = a;
    float local = 0;
    float total = GetLength();
    if (total > 0) {
        float target = std::clamp(t, 0.0f, 1.0f) * total;
        for (size_t i = 1; i < points.size(); ++i) {
            float segment = std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
            a = &points[i - 1];
            b = &points[i];
            if (target <= segment || i + 1 == points.size()) {
                local = segment > 0 ? std::min(target / segment, 1.0f) : 0;
                break;
            }
            target -= segment;
        }
    }
    *x = a->x + (b->x - a->x) * local;
    *y = a->y + (b->y - a->y) * local;
    *speed = a->speed + (b->speed - a->speed) * local;
}

float CPathAsset::GetX(float t) const {
    float x, y, s;
    GetPosition(t, &x, &y, &s);
    return x;
}

float CPathAsset::GetY(float t) const {
    float x, y, s;
    GetPosition(t, &x, &y, &s);
    return y;
}

int32_t Path_Define(std::vector<CPathPoint> points) {
    auto path = std::make_unique<CPathAsset>();
    path->points = std::move(points);
    g_Paths.push_back(std::move(path));
    return static_cast<int32_t>(g_Paths.size()) - 1;
}

CPathAsset* Path_GetByIndex(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(g_Paths.size())) return nullptr;
    return g_Paths[static_cast<size_t>(index)].get();
}

void Path_FreeAll() { g_Paths.clear(); }
